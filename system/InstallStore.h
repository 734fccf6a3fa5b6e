#pragma once
// Putting bytes at a name inside the Install directory, for the whole installation. Everyone may
// write in that folder, so nothing there is reached by path once it has been checked: the
// Install directory is opened and checked once and held; the folders below it are opened (or
// made) relative to it and held; every file is created, renamed and deleted relative to a held
// folder or through its own handle. A file put in place stays open, shared for reading only,
// until the store goes (the end of the installation), so what the system later runs from the
// folder is what was downloaded. A rename, replace or delete that an on-access scanner or
// indexer briefly blocks is tried again for a while.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/Handles.h"

// How storing a file went.
enum class StoreResult {
  Stored,
  // Not stored, and nothing is lost: nothing came, the name leaves the Install directory, a
  // folder on its way is not (or no longer) a real folder of ours, the previous copy could not
  // be set aside, or someone else's file took the name. The previous copy is back.
  NotStored,
  CannotCreate,  // the new file could not be created or put in place (the thread's last error says why)
  CannotWrite,   // writing the new file failed
};

// Bounds of the retry for a file another program briefly holds (sharing violation, access denied).
constexpr DWORD kInUseRetryTimeMs = 10000;
constexpr DWORD kInUseRetryStepMs = 50;

class InstallStore {
 public:
  InstallStore() = default;
  InstallStore(const InstallStore&) = delete;
  InstallStore& operator=(const InstallStore&) = delete;

  // Opens and holds dir (with its trailing backslash, as the installer names it); true when it
  // is a real folder of ours. Every store fails until it is.
  bool Open(const std::string& dir);
  // dir + name, as the messages name a file.
  std::string PathOf(const std::string& name) const { return dir_ + name; }

  // Stores the bytes that fetch gives at name (relative to the Install directory, sub-folders
  // made): a regular file there is first renamed to name.old, an older name.old deleted (or,
  // when it cannot be, renamed to the first free name.oldN and deleted at restart); fetch is not
  // called when the previous copy cannot be set aside. The bytes go into a fresh file beside
  // the name, which then takes the name, replacing whatever stands there (a link included)
  // without writing through it. On success name.old is deleted (or deleted at restart); on every
  // failure the previous copy is put back.
  StoreResult Store(const std::string& name, const std::function<std::string_view()>& fetch);
  // Stores bytes at name the same way, without keeping a previous copy.
  StoreResult Replace(const std::string& name, std::string_view bytes);
  // The bytes of the regular file at name; empty for a missing name and for a link or a file
  // with another name (whose bytes are not ours to carry over). False when name is anything
  // else or cannot be read.
  bool ReadOwnFile(const std::string& name, std::string& bytes);

 private:
  struct Place;
  bool Locate(const std::string& name, Place& place);
  HANDLE HeldFolder(const std::string& relative);
  bool FoldersInPlace(const Place& place) const;
  StoreResult PutInPlace(const Place& place, std::string_view bytes);
  void Release(const std::string& relative);

  std::string dir_;   // as given, for messages
  std::string root_;  // its full path without the trailing backslash
  UniqueHandle rootHandle_;
  // Held folders and stored files, by their path relative to the Install directory.
  std::vector<std::pair<std::string, UniqueHandle>> folders_;
  std::vector<std::pair<std::string, UniqueHandle>> files_;
};

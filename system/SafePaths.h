#pragma once
// The Install directory, the folders below it and the files in them, as they really are. Anyone
// may create folders beside the Install directory and write inside it, so a name there may be a
// link (to another program's folder, to a file of the system) or a folder someone else made.
// Every check here opens the name without following a link and compares the path Windows
// resolves for the handle with the place the name would have if it were no link (its folder's
// resolved path and its own name); whatever is deleted or renamed is deleted or renamed through
// the handle that was checked. Files inside the Install directory are stored by InstallStore.
#include <windows.h>

#include <string>

#include "system/Handles.h"

// The full path Windows makes of path (drive and current folder filled in, "." and ".." taken
// out); empty when it cannot.
std::string FullPathOf(const std::string& path);

// What stands at a name, judged on a handle that does not follow links.
enum class NameKind {
  Missing,    // nothing (or a link to nothing, where the system does not show such links)
  Folder,     // a real folder
  File,       // a real file (it may have further hard links)
  Link,       // a link or junction at this very name
  Elsewhere,  // the name resolves to another place without showing as a link
  Unreadable  // could not be opened for another reason
};
NameKind InspectName(const std::string& path);
// Opens path itself, never what a link there leads to (OPEN_EXISTING; folders too).
UniqueHandle OpenWithoutFollowing(const std::string& path, DWORD access, DWORD share);
// The judgement of InspectName on a handle that OpenWithoutFollowing gave for path.
NameKind KindOfOpenedHandle(HANDLE handle, const std::string& path);

// Names reached through handles, never by a path from the root of the drive. Opens name
// relative to folder (FILE_OPEN_REPARSE_POINT among options keeps a link there from being
// followed).
UniqueHandle OpenRelative(HANDLE folder, const std::string& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                          ULONG options);
// Renames what file stands on to newName: relative to folder, or, with no folder, a full name in
// the system's form ("\??\C:\..."); over an existing name only when replace is set.
bool RenameThroughHandle(HANDLE file, HANDLE folder, const std::string& newName, bool replace);
// Deletes what file stands on (a link itself, never what it leads to).
bool DeleteThroughHandle(HANDLE file);

// Equal paths, letters compared in either case.
bool SamePath(const std::string& a, const std::string& b);

// Owners a folder of the installer may have: Administrators, SYSTEM, whoever owns the Windows
// system folder (TrustedInstaller; where a system keeps no owners, the one owner it shows for
// everything), and the owner this process gives what it creates (Administrators when elevated,
// unless the machine's policy makes it the user), so a folder the installer made is its own.
bool IsTrustedOwner(PSID owner, PSID systemFolderOwner, PSID ownDefaultOwner);

// The state of the Install directory (dir with or without its trailing backslash).
enum class InstallFolderState {
  Ours,          // a real folder at its own path with a trusted owner
  Missing,
  Link,          // a link or junction stands at its name
  ForeignOwner,  // a real folder someone else made
  Inaccessible,  // something this process may not open (its access list shuts us out) or that
                 // someone holds without sharing it
  Unusable       // a file, a path that leads elsewhere, or unreadable for another reason
};
InstallFolderState CheckInstallFolder(const std::string& dir);
// The same judgement on a handle that OpenWithoutFollowing gave for dir.
InstallFolderState CheckOpenedInstallFolder(HANDLE folder, const std::string& dir);

// Moves the real folder at path (no trailing backslash) out of the way, through the handle that
// checked it, under the first free name "path.N"; the backup, restore and take-ownership
// privileges are on for this alone. False when it is no real folder or cannot be moved (a file
// below it is open, its access list shuts us out even so).
[[nodiscard]] bool MoveFolderAside(const std::string& path);

// The creation step: missing parents are made; a link at dir is removed as a link (its target
// is never touched); a folder of another owner, or one we may not open, is moved aside under a
// free name; then dir is created already holding the Everyone entry of GrantEveryoneAccess, so
// no moment exists in which it is ours but not yet granted. A folder that is ours is left as it
// is. True when dir is then ours.
[[nodiscard]] bool MakeInstallFolder(const std::string& dir);

// Storing files in the Install directory through the folder handles it holds.
#include "system/InstallStore.h"

#include "system/SafePaths.h"

namespace {
// Free names tried for a fresh file (name.tmp0 to name.tmp999) and for a backup that cannot be
// deleted (name.old0 to name.old999).
constexpr int kFreeNameAttempts = 1000;
constexpr char kBackupSuffix[] = ".old";
constexpr char kFreshSuffix[] = ".tmp";
// Bytes handed to one WriteFile.
constexpr DWORD kWriteChunk = 0x10000000;
// Bytes read at a time when a stored file is compared with what was written.
constexpr DWORD kReadChunk = 65536;

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A held folder can be listed and read (its owner too) but neither renamed nor removed.
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// A stored file: readable by everyone, changed by no one.
constexpr ACCESS_MASK kHeldFileAccess = FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kHeldFileShare = FILE_SHARE_READ;
constexpr ULONG kFileOptions = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT;

bool NameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }
bool NotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }
// What another program's open handle gives us: a scanner or indexer lets go after a moment.
bool InUse(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

// Repeats step while it fails because another program has the file open, up to the retry time.
template <typename Step>
bool RetryWhileInUse(Step step) {
  const DWORD started = GetTickCount();
  for (;;) {
    if (step()) return true;
    const DWORD error = GetLastError();
    if (!InUse(error) || GetTickCount() - started >= kInUseRetryTimeMs) {
      SetLastError(error);
      return false;
    }
    Sleep(kInUseRetryStepMs);
  }
}

// Keeps the thread's last error across clean-up that may change it.
template <typename Action>
void PreservingLastError(Action action) {
  const DWORD error = GetLastError();
  action();
  SetLastError(error);
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// The held folder still stands at its own path as a real folder: it has not become a link, and
// its name has not been given to something else (where the system lets a held folder go).
bool StillInPlace(HANDLE held, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(held, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  const UniqueHandle named =
      OpenWithoutFollowing(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  return named && SameFile(named.get(), held) && KindOfOpenedHandle(named.get(), path) == NameKind::Folder;
}

// What stands at name in folder, judged on the handle opened there without following a link.
NameKind KindAt(HANDLE opened, const std::string& fullPath, DWORD* links = nullptr) {
  const NameKind kind = KindOfOpenedHandle(opened, fullPath);
  if (links) {
    BY_HANDLE_FILE_INFORMATION info{};
    *links = GetFileInformationByHandle(opened, &info) ? info.nNumberOfLinks : 0;
  }
  return kind;
}

bool ReadWhole(HANDLE file, std::string& bytes) {
  bytes.clear();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart > 0x7FFFFFFF) return false;
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(kReadChunk, bytes.size() - done));
    DWORD got = 0;
    if (!ReadFile(file, bytes.data() + done, want, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

// The file holds exactly these bytes (read from its start through the handle given).
bool HoldsExactly(HANDLE file, std::string_view bytes) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) != bytes.size()) return false;
  std::vector<char> block(kReadChunk);
  for (std::size_t done = 0; done < bytes.size();) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(kReadChunk, bytes.size() - done));
    DWORD got = 0;
    if (!ReadFile(file, block.data(), want, &got, nullptr) || got == 0) return false;
    if (bytes.substr(done, got) != std::string_view(block.data(), got)) return false;
    done += got;
  }
  return true;
}
}  // namespace

// Where a name of the Install directory lies: its held folder and its last segment.
struct InstallStore::Place {
  std::string relative;  // relative to the Install directory, as the system makes it
  std::string leaf;
  std::string full;
  HANDLE folder = nullptr;
  std::vector<std::pair<HANDLE, std::string>> chain;  // the held folders down to it, with their paths
};

bool InstallStore::Open(const std::string& dir) {
  dir_ = dir;
  root_ = FullPathOf(dir);
  while (root_.size() > 3 && root_.back() == '\\') root_.pop_back();
  folders_.clear();
  files_.clear();
  rootHandle_ = OpenWithoutFollowing(root_, kFolderAccess, kFolderShare);
  if (rootHandle_ && CheckOpenedInstallFolder(rootHandle_.get(), root_) != InstallFolderState::Ours) rootHandle_.reset();
  return static_cast<bool>(rootHandle_);
}

HANDLE InstallStore::HeldFolder(const std::string& relative) {
  for (const auto& [name, handle] : folders_) {
    if (SamePath(name, relative)) return handle.get();
  }
  // Made and opened relative to its held parent; a link at its name is never followed.
  const std::size_t slash = relative.find_last_of('\\');
  HANDLE parent = rootHandle_.get();
  if (slash != std::string::npos) {
    parent = HeldFolder(relative.substr(0, slash));
    if (!parent) return nullptr;
  }
  UniqueHandle folder =
      OpenRelative(parent, relative.substr(slash == std::string::npos ? 0 : slash + 1), kFolderAccess, kFolderShare,
                   FILE_OPEN_IF, FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT);
  if (!folder || KindOfOpenedHandle(folder.get(), root_ + "\\" + relative) != NameKind::Folder) return nullptr;
  folders_.emplace_back(relative, std::move(folder));
  return folders_.back().second.get();
}

bool InstallStore::Locate(const std::string& name, Place& place) {
  if (!rootHandle_) return false;
  const std::string full = FullPathOf(dir_ + name);
  if (full.size() <= root_.size() + 1 || full[root_.size()] != '\\' || !SamePath(full.substr(0, root_.size()), root_)) {
    return false;
  }
  place.full = full;
  place.relative = full.substr(root_.size() + 1);
  // A segment ending in a dot or a blank is a name the system's own path handling never reaches
  // (it trims them), so a file there could not be what a later step is given by path.
  for (std::size_t start = 0; start <= place.relative.size();) {
    std::size_t end = place.relative.find('\\', start);
    if (end == std::string::npos) end = place.relative.size();
    if (end == start || place.relative[end - 1] == '.' || place.relative[end - 1] == ' ') return false;
    start = end + 1;
  }
  const std::size_t slash = place.relative.find_last_of('\\');
  place.leaf = place.relative.substr(slash == std::string::npos ? 0 : slash + 1);
  if (place.leaf.empty()) return false;
  place.chain = {{rootHandle_.get(), root_}};
  place.folder = rootHandle_.get();
  for (std::size_t at = place.relative.find('\\'); at != std::string::npos; at = place.relative.find('\\', at + 1)) {
    const std::string folder = place.relative.substr(0, at);
    place.folder = HeldFolder(folder);
    if (!place.folder) return false;
    place.chain.emplace_back(place.folder, root_ + "\\" + folder);
  }
  return true;
}

bool InstallStore::FoldersInPlace(const Place& place) const {
  for (const auto& [handle, path] : place.chain) {
    if (!StillInPlace(handle, path)) return false;
  }
  return true;
}

void InstallStore::Release(const std::string& relative) {
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (SamePath(it->first, relative)) {
      files_.erase(it);
      return;
    }
  }
}

StoreResult InstallStore::PutInPlace(const Place& place, std::string_view bytes) {
  const DWORD started = GetTickCount();
  for (;;) {
    if (!FoldersInPlace(place)) return StoreResult::NotStored;
    UniqueHandle fresh;
    for (int number = 0; number < kFreeNameAttempts && !fresh; ++number) {
      fresh = OpenRelative(place.folder, place.leaf + kFreshSuffix + std::to_string(number),
                           GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0, FILE_CREATE,
                           FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT);
      if (!fresh && !NameTaken(GetLastError())) break;
    }
    if (!fresh) return FoldersInPlace(place) ? StoreResult::CannotCreate : StoreResult::NotStored;

    const auto discard = [&fresh](StoreResult result) {
      PreservingLastError([&] {
        DeleteThroughHandle(fresh.get());
        fresh.reset();
      });
      return result;
    };
    for (std::size_t done = 0; done < bytes.size();) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(kWriteChunk, bytes.size() - done));
      DWORD written = 0;
      if (!WriteFile(fresh.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
        return discard(StoreResult::CannotWrite);
      }
      done += written;
    }
    // Checked again right before the name is taken: a folder that changed meanwhile gets nothing.
    if (!FoldersInPlace(place)) return discard(StoreResult::NotStored);
    if (!RetryWhileInUse([&] { return RenameThroughHandle(fresh.get(), place.folder, place.leaf, true); })) {
      return discard(FoldersInPlace(place) ? StoreResult::CannotCreate : StoreResult::NotStored);
    }
    fresh.reset();

    // From here on the file is held for reading only. Between the writer's close and this open
    // someone else may have changed or replaced it: what is held is compared with what was
    // written, and written again while there is time.
    UniqueHandle held;
    RetryWhileInUse([&] {
      held = OpenRelative(place.folder, place.leaf, kHeldFileAccess, kHeldFileShare, FILE_OPEN, kFileOptions);
      return static_cast<bool>(held);
    });
    DWORD links = 0;
    if (held && KindAt(held.get(), place.full, &links) == NameKind::File && links == 1 &&
        HoldsExactly(held.get(), bytes)) {
      files_.emplace_back(place.relative, std::move(held));
      return StoreResult::Stored;
    }
    held.reset();
    if (GetTickCount() - started >= kInUseRetryTimeMs) return StoreResult::NotStored;
  }
}

StoreResult InstallStore::Store(const std::string& name, const std::function<std::string_view()>& fetch) {
  Place place;
  if (!Locate(name, place)) return StoreResult::NotStored;
  Release(place.relative);
  const std::string backup = place.leaf + kBackupSuffix;

  // The previous copy: only a regular file at the name; a link there is left alone and replaced
  // when the new file takes the name.
  UniqueHandle previous;
  const bool opened = RetryWhileInUse([&] {
    previous = OpenRelative(place.folder, place.leaf, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll, FILE_OPEN,
                            FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT);
    return static_cast<bool>(previous);
  });
  if (!opened && !NotFound(GetLastError())) return StoreResult::NotStored;
  if (previous && KindAt(previous.get(), place.full) != NameKind::File) previous.reset();

  if (previous) {
    // Clear the backup's name: delete what is there, or move it to a free numbered name that
    // goes at restart. Only a regular file there is deleted or renamed.
    UniqueHandle older = OpenRelative(place.folder, backup, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                                      FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT);
    if (!older && !NotFound(GetLastError())) return StoreResult::NotStored;
    if (older) {
      if (KindAt(older.get(), place.full + kBackupSuffix) != NameKind::File) return StoreResult::NotStored;
      if (!DeleteThroughHandle(older.get())) {
        bool moved = false;
        for (int number = 0; number < kFreeNameAttempts && !moved; ++number) {
          const std::string numbered = backup + std::to_string(number);
          moved = RetryWhileInUse([&] { return RenameThroughHandle(older.get(), place.folder, numbered, false); });
          if (moved) {
            MoveFileExA((place.full + kBackupSuffix + std::to_string(number)).c_str(), nullptr,
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
          } else if (!NameTaken(GetLastError())) {
            return StoreResult::NotStored;
          }
        }
        if (!moved) return StoreResult::NotStored;
      }
    }
    if (!RetryWhileInUse([&] { return RenameThroughHandle(previous.get(), place.folder, backup, false); })) {
      return StoreResult::NotStored;
    }
  }
  // Puts the previous copy back under its name; where the name has been taken meanwhile, it
  // stays beside it as the backup.
  const auto giveBack = [&] {
    if (!previous) return;
    PreservingLastError([&] {
      RetryWhileInUse([&] { return RenameThroughHandle(previous.get(), place.folder, place.leaf, false); });
    });
  };

  const std::string_view bytes = fetch();
  if (bytes.empty()) {
    giveBack();
    return StoreResult::NotStored;
  }
  const StoreResult result = PutInPlace(place, bytes);
  if (result != StoreResult::Stored) {
    giveBack();
    return result;
  }
  if (previous && !RetryWhileInUse([&] { return DeleteThroughHandle(previous.get()); })) {
    MoveFileExA((place.full + kBackupSuffix).c_str(), nullptr, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  return StoreResult::Stored;
}

StoreResult InstallStore::Replace(const std::string& name, std::string_view bytes) {
  Place place;
  if (!Locate(name, place)) return StoreResult::NotStored;
  Release(place.relative);
  return PutInPlace(place, bytes);
}

bool InstallStore::ReadOwnFile(const std::string& name, std::string& bytes) {
  bytes.clear();
  Place place;
  if (!Locate(name, place)) return false;
  for (const auto& [relative, handle] : files_) {
    if (SamePath(relative, place.relative)) {
      LARGE_INTEGER start{};
      return SetFilePointerEx(handle.get(), start, nullptr, FILE_BEGIN) && ReadWhole(handle.get(), bytes);
    }
  }
  const UniqueHandle file =
      OpenRelative(place.folder, place.leaf, FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                   FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT);
  if (!file) return NotFound(GetLastError());
  DWORD links = 0;
  switch (KindAt(file.get(), place.full, &links)) {
    case NameKind::File:
      return links > 1 || ReadWhole(file.get(), bytes);
    case NameKind::Link:
    case NameKind::Elsewhere:
      return true;
    default:
      return false;
  }
}

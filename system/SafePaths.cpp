// The Install directory and the names below it, checked on handles that do not follow links.
#include "system/SafePaths.h"

#include <aclapi.h>
#include <winternl.h>

#include <vector>

#include "system/DynamicFunctions.h"
#include "system/NTSecurityU.h"
#include "system/Privileges.h"
#include "system/SysDir.h"
#include "system/WideText.h"

namespace {
// Free names tried for a folder moved aside (dir.1 to dir.999).
constexpr int kFreeNameAttempts = 1000;
// Every access a check needs; FILE_LIST_DIRECTORY/FILE_READ_DATA makes the system record the
// handle's sharing, which is what keeps a held folder from being renamed.
constexpr DWORD kInspectAccess = FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// "C:\a\" and "C:\a" name the same folder; a drive's root keeps its backslash.
std::string WithoutTrailingBackslash(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

bool IsNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The path Windows resolves for an open handle, in the "C:\..." form (UNC as "\\server\...").
std::string FinalPathOf(HANDLE handle) {
  char buffer[MAX_PATH * 2] = {};
  const auto finalPathOf = Dynamic().GetFinalPathNameByHandleA;
  const DWORD length = finalPathOf ? finalPathOf(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED) : 0;
  if (length == 0 || length >= sizeof buffer) return {};
  std::string path(buffer, length);
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// Where a name lies when it is no link: in the place its folder resolves to, under its own name.
// The folders above may lead elsewhere (an administrator may have moved the application-data
// folder to another drive); the name itself must not. Empty when its folder cannot be opened.
std::string UnlinkedPathOf(const std::string& path) {
  const std::string full = WithoutTrailingBackslash(FullPathOf(path));
  const std::size_t slash = full.find_last_of('\\');
  if (full.size() <= 3 || slash == std::string::npos) return full;  // a drive's root
  const std::string folder = full.substr(0, slash < 3 ? 3 : slash);
  const UniqueHandle opened = OwnHandle(CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!opened) return {};
  const std::string resolved = WithoutTrailingBackslash(FinalPathOf(opened.get()));
  if (resolved.empty()) return {};
  return resolved + (resolved.back() == '\\' ? "" : "\\") + full.substr(slash + 1);
}

// What the open handle stands on, for the name it was opened by. A link shows on the handle
// itself where the system opens links as links; where it follows them anyway, the resolved path
// gives the link away, and the name's own attributes tell whether it is marked as one.
NameKind KindOfOpened(HANDLE handle, const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  if (!GetFileInformationByHandle(handle, &info)) return NameKind::Unreadable;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return NameKind::Link;
  const std::string expected = UnlinkedPathOf(path);
  const std::string resolved = FinalPathOf(handle);
  if (expected.empty() || resolved.empty()) return NameKind::Unreadable;
  if (!SamePath(WithoutTrailingBackslash(resolved), expected)) {
    const DWORD nameAttributes = GetFileAttributesA(path.c_str());
    const bool nameIsLink =
        nameAttributes != INVALID_FILE_ATTRIBUTES && (nameAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    return nameIsLink ? NameKind::Link : NameKind::Elsewhere;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? NameKind::Folder : NameKind::File;
}

NameKind KindOfOpened(HANDLE handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  return KindOfOpened(handle, path, info);
}

// Sets the thread's last error from an NT status and tells whether it is a success.
bool Succeeded(NTSTATUS status) {
  if (status >= 0) return true;
  const auto toDos = Dynamic().RtlNtStatusToDosError;
  SetLastError(toDos ? toDos(status) : ERROR_GEN_FAILURE);
  return false;
}

// A drive path in the system's own form, "\??\C:\...", which a rename through a handle takes
// as it is (Windows 7 does not convert a "C:\..." path there); empty for anything else.
std::string SystemFormOf(const std::string& path) {
  const std::string drivePath = FullPathOf(path);
  return drivePath.size() >= 3 && drivePath[1] == ':' ? "\\??\\" + drivePath : std::string();
}

bool NameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// The owner of the Windows system folder, read once.
PSID SystemFolderOwner() {
  static UniqueLocal descriptor;
  static PSID owner = [] {
    const std::string folder = SystemFolder();
    PSID found = nullptr;
    if (folder.empty()) return found;
    if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &found, nullptr, nullptr,
                              nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put())) != ERROR_SUCCESS) {
      found = nullptr;
    }
    return found;
  }();
  return owner;
}

// The owner this process gives what it creates, read once.
PSID OwnDefaultOwner() {
  static std::vector<std::uint8_t> buffer;
  static PSID owner = [] {
    PSID found = nullptr;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return found;
    const UniqueHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenOwner, nullptr, 0, &size);
    buffer.resize(size);
    if (size > 0 && GetTokenInformation(token, TokenOwner, buffer.data(), size, &size)) {
      found = reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    }
    return found;
  }();
  return owner;
}

bool HasTrustedOwner(HANDLE folder) {
  PSID owner = nullptr;
  UniqueLocal descriptor;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put())) != ERROR_SUCCESS) {
    return false;
  }
  return owner && IsTrustedOwner(owner, SystemFolderOwner(), OwnDefaultOwner());
}

InstallFolderState StateOfOpened(HANDLE folder, const std::string& dir) {
  switch (KindOfOpened(folder, dir)) {
    case NameKind::Folder:
      return HasTrustedOwner(folder) ? InstallFolderState::Ours : InstallFolderState::ForeignOwner;
    case NameKind::Link:
      return InstallFolderState::Link;
    default:
      return InstallFolderState::Unusable;
  }
}

// Removes the link at path itself: only through a handle that stands on the link, never on
// what it leads to.
bool RemoveLink(const std::string& path) {
  UniqueHandle link = OpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES, kShareAll);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!link || !GetFileInformationByHandle(link.get(), &info)) return false;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return DeleteThroughHandle(link.get());
}

}  // namespace

bool MoveFolderAside(const std::string& path) {
  // A folder whose access list shuts Administrators out opens only through the backup and
  // restore privileges, which the elevated token holds but keeps disabled: on for this alone.
  const ScopedPrivileges privileges({SE_BACKUP_NAME, SE_RESTORE_NAME, SE_TAKE_OWNERSHIP_NAME});
  UniqueHandle folder = OpenWithoutFollowing(path, DELETE | kInspectAccess, kShareAll);
  if (!folder || KindOfOpened(folder.get(), path) != NameKind::Folder) return false;
  for (int number = 1; number < kFreeNameAttempts; ++number) {
    if (RenameThroughHandle(folder.get(), nullptr, SystemFormOf(path + "." + std::to_string(number)), false)) return true;
    if (!NameTaken(GetLastError())) return false;
  }
  return false;
}

namespace {

void CreateMissingParents(const std::string& path) {
  for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  }
}

// Creates the folder with Everyone's entry in the descriptor it is born with; entries the
// parent passes on are added by the system as for any new folder.
bool CreateGrantedFolder(const std::string& path) {
  std::vector<std::uint8_t> acl;
  if (!BuildEveryoneFolderAcl(acl)) return false;
  SECURITY_DESCRIPTOR descriptor{};
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  return CreateDirectoryA(path.c_str(), &attributes);
}
}  // namespace

bool SamePath(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

UniqueHandle OpenWithoutFollowing(const std::string& path, DWORD access, DWORD share) {
  return OwnHandle(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

std::string FullPathOf(const std::string& path) {
  char full[MAX_PATH * 2] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return {};
  return std::string(full, length);
}

UniqueHandle OpenRelative(HANDLE folder, const std::string& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                          ULONG options) {
  const auto create = Dynamic().NtCreateFile;
  if (!create) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return {};
  }
  std::wstring wide = WideText(name);
  if (wide.empty() || wide.size() > 0x7FFF) {
    SetLastError(ERROR_INVALID_NAME);
    return {};
  }
  UNICODE_STRING unicode{static_cast<USHORT>(wide.size() * sizeof(wchar_t)),
                         static_cast<USHORT>(wide.size() * sizeof(wchar_t)), wide.data()};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE opened = nullptr;
  if (!Succeeded(create(&opened, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition, options,
                        nullptr, 0))) {
    return {};
  }
  return UniqueHandle(opened);
}

bool RenameThroughHandle(HANDLE file, HANDLE folder, const std::string& newName, bool replace) {
  const auto setInformation = Dynamic().NtSetInformationFile;
  if (!setInformation) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  const std::wstring wide = WideText(newName);
  if (wide.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const std::size_t bytes = sizeof(FILE_RENAME_INFORMATION) + wide.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(bytes, 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = replace;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<ULONG>(wide.size() * sizeof(wchar_t));
  wide.copy(rename->FileName, wide.size());
  IO_STATUS_BLOCK io{};
  return Succeeded(setInformation(file, &io, rename, static_cast<ULONG>(bytes), FileRenameInformation));
}

bool DeleteThroughHandle(HANDLE file) {
  const auto setInformation = Dynamic().NtSetInformationFile;
  if (!setInformation) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  FILE_DISPOSITION_INFORMATION disposition{TRUE};
  IO_STATUS_BLOCK io{};
  return Succeeded(setInformation(file, &io, &disposition, sizeof disposition,
                                  static_cast<FILE_INFORMATION_CLASS>(13 /* FileDispositionInformation */)));
}

NameKind InspectName(const std::string& path) {
  const UniqueHandle opened = OpenWithoutFollowing(path, kInspectAccess, kShareAll);
  if (!opened) return IsNotFound(GetLastError()) ? NameKind::Missing : NameKind::Unreadable;
  return KindOfOpened(opened.get(), path);
}

NameKind KindOfOpenedHandle(HANDLE handle, const std::string& path) { return KindOfOpened(handle, path); }

bool IsTrustedOwner(PSID owner, PSID systemFolderOwner, PSID ownDefaultOwner) {
  if (!owner || !IsValidSid(owner)) return false;
  if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid)) return true;
  for (PSID trusted : {systemFolderOwner, ownDefaultOwner}) {
    if (trusted && IsValidSid(trusted) && EqualSid(owner, trusted)) return true;
  }
  return false;
}

InstallFolderState CheckOpenedInstallFolder(HANDLE folder, const std::string& dir) { return StateOfOpened(folder, dir); }

InstallFolderState CheckInstallFolder(const std::string& dir) {
  const UniqueHandle folder = OpenWithoutFollowing(dir, kInspectAccess, kShareAll);
  if (!folder) {
    const DWORD error = GetLastError();
    if (IsNotFound(error)) return InstallFolderState::Missing;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return InstallFolderState::Inaccessible;
    return InstallFolderState::Unusable;
  }
  return StateOfOpened(folder.get(), dir);
}

bool MakeInstallFolder(const std::string& dir) {
  const std::string path = WithoutTrailingBackslash(FullPathOf(dir));
  if (path.empty()) return false;
  switch (CheckInstallFolder(path)) {
    case InstallFolderState::Ours:
      return true;
    case InstallFolderState::Link:
      if (!RemoveLink(path)) return false;
      break;
    case InstallFolderState::ForeignOwner:
    case InstallFolderState::Inaccessible:
      if (!MoveFolderAside(path)) return false;
      break;
    case InstallFolderState::Missing:
      break;
    case InstallFolderState::Unusable:
      return false;
  }
  CreateMissingParents(path);
  CreateGrantedFolder(path);
  return CheckInstallFolder(path) == InstallFolderState::Ours;
}

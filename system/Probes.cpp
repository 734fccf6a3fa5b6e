// Questions about the machine (version, architecture, processes, names), machine-wide actions.
#include "system/Probes.h"

#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <cwchar>
#include <optional>
#include <vector>

#include "system/DynamicFunctions.h"
#include "system/ExeName.h"
#include "system/Handles.h"
#include "system/NativeMachine.h"
#include "system/PendingRenames.h"
#include "system/Registry.h"
#include "system/SafePaths.h"
#include "system/WideText.h"

// The structure sizes Windows expects in their size fields.
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(RTL_OSVERSIONINFOW) == 276);
static_assert(sizeof(SYSTEM_INFO) == 36);
static_assert(sizeof(PROCESSENTRY32) == 296);
static_assert(sizeof(TOKEN_PRIVILEGES) == 16);

namespace {

// The size field is filled before the call, as GetVersionExA requires; when the call fails, both
// numbers keep their zero defaults, and WindowsVersion then hands out those zeros.
WindowsVersionNumbers ReadWindowsVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  WindowsVersionNumbers numbers;
  if (GetVersionExA(&info)) {
    numbers.major = static_cast<std::int32_t>(info.dwMajorVersion);
    numbers.minor = static_cast<std::int32_t>(info.dwMinorVersion);
  }
  return numbers;
}

// Read during the program's static initialisation, before any window exists.
const WindowsVersionNumbers kWindowsVersion = ReadWindowsVersion();

// The one value shared by DisableFsRedirection and RevertFsRedirection.
void* g_savedRedirection = nullptr;

// Both keys are opened under HKEY_LOCAL_MACHINE: the first for the version texts, the second for
// the restart's list of file operations.
constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRenamesValueW[] = L"PendingFileRenameOperations";
// The buffer size for GetComputerNameA in bytes, with the terminating zero included.
constexpr std::size_t kComputerNameBufferSize = 256;

}  // namespace

// Returns a reference to the value read at static initialisation, so every call sees the same
// numbers without asking Windows again.
const WindowsVersionNumbers& WindowsVersion() { return kWindowsVersion; }

// RtlGetVersion is looked up at run time; the result is false when the function is missing or when
// it returns a nonzero status.
bool IsWindows10() {
  const auto rtlGetVersion = Dynamic().RtlGetVersion;
  if (!rtlGetVersion) return false;
  RTL_OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  return rtlGetVersion(&info) == 0 && info.dwMajorVersion == 10;
}

std::uint16_t GetNativeArchitecture() {
  // Both looked up at run time: IsWow64Process2 is there from Windows 10 1511 on, and the program
  // still starts where GetNativeSystemInfo is missing.
  std::optional<std::uint16_t> nativeMachine;
  if (const auto isWow64Process2 = Dynamic().IsWow64Process2) {
    USHORT processMachine = 0;
    USHORT machine = 0;
    // Only the native machine is kept, since processMachine receives the process's own type; a
    // failed call leaves nativeMachine empty.
    if (isWow64Process2(GetCurrentProcess(), &processMachine, &machine)) nativeMachine = machine;
  }
  // This stays kArchitectureUnknown when GetNativeSystemInfo is missing, and NativeArchitecture
  // returns it when IsWow64Process2 gave no known machine either.
  std::uint16_t systemInfoArchitecture = kArchitectureUnknown;
  if (const auto getNativeSystemInfo = Dynamic().GetNativeSystemInfo) {
    SYSTEM_INFO info{};
    getNativeSystemInfo(&info);
    systemInfoArchitecture = info.wProcessorArchitecture;
  }
  return NativeArchitecture(nativeMachine, systemInfoArchitecture);
}

bool IsProcessRunning(const std::string& exeName) { return IsAnyProcessRunning({exeName}); }

bool IsAnyProcessRunning(std::initializer_list<std::string_view> exeNames) {
  const DynamicFunctions& toolHelp = Dynamic();
  // Without all three tool-help functions no process can be listed, so the answer is false rather
  // than an error.
  if (!toolHelp.CreateToolhelp32Snapshot || !toolHelp.Process32First || !toolHelp.Process32Next) return false;
  const UniqueHandle snapshot = OwnHandle(toolHelp.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  // Walks one snapshot; the loop ends as soon as Process32First or Process32Next returns FALSE,
  // which is also what happens at the end of the list.
  for (BOOL more = toolHelp.Process32First(snapshot.get(), &entry); more;
       more = toolHelp.Process32Next(snapshot.get(), &entry)) {
    for (const std::string_view name : exeNames) {
      // The first process that matches any of the names ends the search.
      if (SameExeName(entry.szExeFile, name)) return true;
    }
  }
  return false;
}

std::string GetComputerNameText() {
  char name[kComputerNameBufferSize] = {};
  DWORD size = sizeof name;
  // size goes in as the buffer length; when the call fails, the result is empty text rather than
  // part of a name.
  if (!GetComputerNameA(name, &size)) return {};
  // strnlen bounds the length by the buffer, so even a name without a terminating zero yields at
  // most 256 characters.
  return std::string(name, strnlen(name, sizeof name));
}

std::string GetOsVersionText() {
  UniqueHkey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_ALL_ACCESS, key.put()) !=
      ERROR_SUCCESS) {
    return {};
  }
  const std::string productName = ReadRegistryText(key.get(), "ProductName");
  const std::string releaseId = ReadRegistryText(key.get(), "ReleaseId");
  const std::string currentBuild = ReadRegistryText(key.get(), "CurrentBuild");
  // Example: ProductName "Windows 10 Pro", ReleaseId "2009" and CurrentBuild "19045" give "Windows
  // 10 Pro 2009 (19045)".
  return productName + " " + releaseId + " (" + currentBuild + ")";
}

std::string NewGuidText() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  UniqueCoTaskMem text;
  // StringFromCLSID writes the braced, dashed form of the GUID; if either COM call fails, the
  // result is empty text.
  if (FAILED(StringFromCLSID(guid, reinterpret_cast<LPOLESTR*>(text.put())))) return {};
  std::string digits;
  // Skips the braces and dashes and narrows each remaining wide character; those are all
  // hexadecimal digits, so 38 characters become 32 without loss.
  for (const wchar_t* c = static_cast<const wchar_t*>(text.get()); *c; ++c) {
    if (*c != L'-' && *c != L'{' && *c != L'}') digits += static_cast<char>(*c);
  }
  return digits;
}

// The previous redirection state goes into the shared g_savedRedirection, so a second disable
// before a revert overwrites it. Where the function could not be looked up, nothing happens and
// the result is still true.
bool DisableFsRedirection() {
  try {
    if (const auto disable = Dynamic().Wow64DisableWow64FsRedirection) {
      disable(&g_savedRedirection);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Hands back the value the last DisableFsRedirection saved; the result is also true when the
// function could not be looked up.
bool RevertFsRedirection() {
  try {
    if (const auto revert = Dynamic().Wow64RevertWow64FsRedirection) {
      revert(g_savedRedirection);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Reads the whole value in UTF-16 and lets WithoutEntriesInside decide whether to rewrite it,
// delete it or leave it; every failed step returns quietly and leaves the value as it was.
void ClearPendingFileRenames(const std::string& installDir) {
  UniqueHkey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_ALL_ACCESS, key.put()) !=
      ERROR_SUCCESS) {
    return;
  }
  // The value is read and written as the system keeps it, in UTF-16: through the code page,
  // another program's paths would not come back byte for byte.
  const std::wstring folder = WideText(FullPathOf(installDir));
  // WithoutEntriesInside would keep the value for an empty folder anyway; returning here only
  // skips the registry reads.
  if (folder.empty()) return;
  // Each wchar_t is copied unit for unit into a char16_t; on Windows both are UTF-16 code units,
  // so the path is unchanged.
  const std::u16string wideFolder(folder.begin(), folder.end());

  DWORD type = 0;
  DWORD size = 0;
  // The first query asks only for the type and the byte size; a value of any type other than
  // REG_MULTI_SZ is no list and is left alone.
  if (RegQueryValueExW(key.get(), kPendingRenamesValueW, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ) {
    return;
  }
  std::vector<std::uint8_t> value(size);
  // A zero-size value skips the second read and reaches WithoutEntriesInside empty; an empty list
  // has no entries, so it is kept.
  if (size > 0 &&
      RegQueryValueExW(key.get(), kPendingRenamesValueW, nullptr, &type, value.data(), &size) != ERROR_SUCCESS) {
    return;
  }
  // The second read reports the bytes it actually wrote, and the parser must see exactly those
  // bytes.
  value.resize(size);
  const PendingRenamesEdit edit = WithoutEntriesInside(value, wideFolder);
  switch (edit.action) {
    case PendingRenamesEdit::Action::Keep:
      break;
    case PendingRenamesEdit::Action::Rewrite:
      // The edited bytes already carry the list's own ending, so they are written back as they
      // are, with their exact size.
      RegSetValueExW(key.get(), kPendingRenamesValueW, 0, REG_MULTI_SZ, edit.data.data(),
                     static_cast<DWORD>(edit.data.size()));
      break;
    case PendingRenamesEdit::Action::Delete:
      RegDeleteValueW(key.get(), kPendingRenamesValueW);
      break;
  }
}

// Enables SeShutdownPrivilege on the process token first, since ExitWindowsEx needs it to restart;
// if the token or the privilege cannot be had, the restart is still requested.
void RestartWindows() {
  UniqueHandle token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) {
    TOKEN_PRIVILEGES privileges{};
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      // No previous state is asked for, so the privilege is not put back afterwards, unlike with
      // ScopedPrivileges.
      AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr);
    }
  }
  ExitWindowsEx(EWX_REBOOT, 0);
}

#include "system/Probes.h"

#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <cwchar>
#include <optional>

#include "system/ExeName.h"
#include "system/Handles.h"
#include "system/NativeMachine.h"
#include "system/Registry.h"

// The structure sizes Windows expects in their size fields.
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(RTL_OSVERSIONINFOW) == 276);
static_assert(sizeof(SYSTEM_INFO) == 36);
static_assert(sizeof(PROCESSENTRY32) == 296);
static_assert(sizeof(TOKEN_PRIVILEGES) == 16);

namespace {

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

// Tool Help is looked up by name once, on the first process test, and kept.
struct ToolHelp {
  decltype(&CreateToolhelp32Snapshot) createSnapshot = nullptr;
  decltype(&Process32First) first = nullptr;
  decltype(&Process32Next) next = nullptr;
};

template <typename Function>
Function LookUp(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const ToolHelp& ToolHelpFunctions() {
  static const ToolHelp functions = [] {
    ToolHelp found;
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return found;
    found.createSnapshot = LookUp<decltype(found.createSnapshot)>(kernel, "CreateToolhelp32Snapshot");
    found.first = LookUp<decltype(found.first)>(kernel, "Process32First");
    found.next = LookUp<decltype(found.next)>(kernel, "Process32Next");
    return found;
  }();
  return functions;
}

// The one value shared by DisableFsRedirection and RevertFsRedirection.
void* g_savedRedirection = nullptr;

template <typename Function>
Function KernelFunction(const char* name) {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel ? LookUp<Function>(kernel, name) : nullptr;
}

constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingRenamesValue[] = "PendingFileRenameOperations";
constexpr std::size_t kComputerNameBufferSize = 256;

}  // namespace

const WindowsVersionNumbers& WindowsVersion() { return kWindowsVersion; }

bool IsWindows10() {
  using RtlGetVersionFunction = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  const auto rtlGetVersion = ntdll ? LookUp<RtlGetVersionFunction>(ntdll, "RtlGetVersion") : nullptr;
  if (!rtlGetVersion) return false;
  RTL_OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  return rtlGetVersion(&info) == 0 && info.dwMajorVersion == 10;
}

std::uint16_t GetNativeArchitecture() {
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  UniqueModule loaded;
  if (!kernel) {
    loaded.reset(LoadLibraryA("KERNEL32.DLL"));
    kernel = loaded.get();
  }
  if (!kernel) return kArchitectureUnknown;
  // Both looked up at run time: IsWow64Process2 is there from Windows 10 1511 on, and the program
  // still starts where GetNativeSystemInfo is missing.
  using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  std::optional<std::uint16_t> nativeMachine;
  if (const auto isWow64Process2 = LookUp<IsWow64Process2Function>(kernel, "IsWow64Process2")) {
    USHORT processMachine = 0;
    USHORT machine = 0;
    if (isWow64Process2(GetCurrentProcess(), &processMachine, &machine)) nativeMachine = machine;
  }
  std::uint16_t systemInfoArchitecture = kArchitectureUnknown;
  if (const auto getNativeSystemInfo = LookUp<decltype(&GetNativeSystemInfo)>(kernel, "GetNativeSystemInfo")) {
    SYSTEM_INFO info{};
    getNativeSystemInfo(&info);
    systemInfoArchitecture = info.wProcessorArchitecture;
  }
  return NativeArchitecture(nativeMachine, systemInfoArchitecture);
}

bool IsProcessRunning(const std::string& exeName) {
  const ToolHelp& toolHelp = ToolHelpFunctions();
  if (!toolHelp.createSnapshot || !toolHelp.first || !toolHelp.next) return false;
  const UniqueHandle snapshot = OwnHandle(toolHelp.createSnapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = toolHelp.first(snapshot.get(), &entry); more;
       more = toolHelp.next(snapshot.get(), &entry)) {
    if (SameExeName(entry.szExeFile, exeName)) return true;
  }
  return false;
}

std::string GetComputerNameText() {
  char name[kComputerNameBufferSize] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return {};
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
  return productName + " " + releaseId + " (" + currentBuild + ")";
}

std::string NewGuidText() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  UniqueCoTaskMem text;
  if (FAILED(StringFromCLSID(guid, reinterpret_cast<LPOLESTR*>(text.put())))) return {};
  std::string digits;
  for (const wchar_t* c = static_cast<const wchar_t*>(text.get()); *c; ++c) {
    if (*c != L'-' && *c != L'{' && *c != L'}') digits += static_cast<char>(*c);
  }
  return digits;
}

bool DisableFsRedirection() {
  try {
    using Function = BOOL(WINAPI*)(void**);
    if (const auto disable = KernelFunction<Function>("Wow64DisableWow64FsRedirection")) {
      disable(&g_savedRedirection);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool RevertFsRedirection() {
  try {
    using Function = BOOL(WINAPI*)(void*);
    if (const auto revert = KernelFunction<Function>("Wow64RevertWow64FsRedirection")) {
      revert(g_savedRedirection);
    }
    return true;
  } catch (...) {
    return false;
  }
}

void ClearPendingFileRenames() {
  UniqueHkey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_ALL_ACCESS, key.put()) !=
      ERROR_SUCCESS) {
    return;
  }
  if (RegQueryValueExA(key.get(), kPendingRenamesValue, nullptr, nullptr, nullptr, nullptr) ==
      ERROR_SUCCESS) {
    RegDeleteValueA(key.get(), kPendingRenamesValue);
  }
}

void RestartWindows() {
  UniqueHandle token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) {
    TOKEN_PRIVILEGES privileges{};
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr);
    }
  }
  ExitWindowsEx(EWX_REBOOT, 0);
}

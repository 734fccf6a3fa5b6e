// The table of system functions looked up by name, filled once.
#include "system/DynamicFunctions.h"

namespace {
DynamicFunctions LookUpAll() {
  DynamicFunctions table;
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  LookUpFunction(kernel, "SetDefaultDllDirectories", table.SetDefaultDllDirectories);
  LookUpFunction(kernel, "IsWow64Process2", table.IsWow64Process2);
  LookUpFunction(kernel, "GetNativeSystemInfo", table.GetNativeSystemInfo);
  LookUpFunction(kernel, "Wow64DisableWow64FsRedirection", table.Wow64DisableWow64FsRedirection);
  LookUpFunction(kernel, "Wow64RevertWow64FsRedirection", table.Wow64RevertWow64FsRedirection);
  LookUpFunction(kernel, "CreateToolhelp32Snapshot", table.CreateToolhelp32Snapshot);
  LookUpFunction(kernel, "Process32First", table.Process32First);
  LookUpFunction(kernel, "Process32Next", table.Process32Next);
  LookUpFunction(kernel, "GetTickCount64", table.GetTickCount64);
  LookUpFunction(kernel, "GetFinalPathNameByHandleA", table.GetFinalPathNameByHandleA);
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  LookUpFunction(ntdll, "RtlGetVersion", table.RtlGetVersion);
  LookUpFunction(ntdll, "NtCreateFile", table.NtCreateFile);
  LookUpFunction(ntdll, "NtSetInformationFile", table.NtSetInformationFile);
  LookUpFunction(ntdll, "RtlNtStatusToDosError", table.RtlNtStatusToDosError);
  return table;
}
}  // namespace

const DynamicFunctions& Dynamic() {
  static const DynamicFunctions table = LookUpAll();
  return table;
}

ULONGLONG TickCount64() {
  const auto tickCount64 = Dynamic().GetTickCount64;
  return tickCount64 ? tickCount64() : GetTickCount();
}

// The thread library under the C++ runtime (its timed waits) calls GetTickCount64 through the
// import slot of that name. Defined here, the slot is never taken from kernel32's import
// library, so the program does not import the function; it leads to the looked-up one.
namespace {
ULONGLONG WINAPI LookedUpTickCount64() { return TickCount64(); }
}  // namespace
extern "C" ULONGLONG(WINAPI* const vlt_GetTickCount64_slot)() __asm__("__imp__GetTickCount64@0");
extern "C" ULONGLONG(WINAPI* const vlt_GetTickCount64_slot)() = LookedUpTickCount64;

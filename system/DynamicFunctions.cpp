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

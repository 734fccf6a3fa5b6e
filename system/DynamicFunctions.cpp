// The table of system functions looked up by name, filled once.
#include "system/DynamicFunctions.h"

namespace {
template <typename Function>
void LookUp(HMODULE module, const char* name, Function& slot) {
  if (module) slot = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

DynamicFunctions LookUpAll() {
  DynamicFunctions table;
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  LookUp(kernel, "SetDefaultDllDirectories", table.SetDefaultDllDirectories);
  LookUp(kernel, "IsWow64Process2", table.IsWow64Process2);
  LookUp(kernel, "GetNativeSystemInfo", table.GetNativeSystemInfo);
  LookUp(kernel, "Wow64DisableWow64FsRedirection", table.Wow64DisableWow64FsRedirection);
  LookUp(kernel, "Wow64RevertWow64FsRedirection", table.Wow64RevertWow64FsRedirection);
  LookUp(kernel, "CreateToolhelp32Snapshot", table.CreateToolhelp32Snapshot);
  LookUp(kernel, "Process32First", table.Process32First);
  LookUp(kernel, "Process32Next", table.Process32Next);
  LookUp(GetModuleHandleA("ntdll.dll"), "RtlGetVersion", table.RtlGetVersion);
  return table;
}
}  // namespace

const DynamicFunctions& Dynamic() {
  static const DynamicFunctions table = LookUpAll();
  return table;
}

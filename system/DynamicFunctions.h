#pragma once
// The one table of system functions the program looks up by name at run time instead of
// importing them: not every Windows it runs on has them (IsWow64Process2 from Windows 10 on,
// SetDefaultDllDirectories on Windows 7 only with its security update, the file-system
// redirection switches only where there is a 64-bit Windows under a 32-bit program), or the
// import would tie the program to a DLL it must not load from its start folder. RtlGetVersion
// tells the true version where GetVersionEx is told otherwise. kernel32 and ntdll are in every
// process from its start, so the table is filled on first use, once; a missing function is null.
// (Winsock, which only the installation needs, has a table of its own: cloud/socket_win32.cpp.)
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

struct DynamicFunctions {
  // kernel32
  BOOL(WINAPI* SetDefaultDllDirectories)(DWORD flags) = nullptr;
  BOOL(WINAPI* IsWow64Process2)(HANDLE process, USHORT* processMachine, USHORT* nativeMachine) = nullptr;
  decltype(&::GetNativeSystemInfo) GetNativeSystemInfo = nullptr;
  BOOL(WINAPI* Wow64DisableWow64FsRedirection)(void** oldValue) = nullptr;
  BOOL(WINAPI* Wow64RevertWow64FsRedirection)(void* oldValue) = nullptr;
  decltype(&::CreateToolhelp32Snapshot) CreateToolhelp32Snapshot = nullptr;
  decltype(&::Process32First) Process32First = nullptr;
  decltype(&::Process32Next) Process32Next = nullptr;
  // ntdll
  LONG(WINAPI* RtlGetVersion)(RTL_OSVERSIONINFOW* info) = nullptr;
  // ntdll: names opened and renamed relative to a folder handle (the Install directory's
  // files), which kernel32 has no call for; the program imports nothing from ntdll.
  decltype(&::NtCreateFile) NtCreateFile = nullptr;
  decltype(&::NtSetInformationFile) NtSetInformationFile = nullptr;
  decltype(&::RtlNtStatusToDosError) RtlNtStatusToDosError = nullptr;
};

const DynamicFunctions& Dynamic();

// Fills slot with the module's function of that name; false (and null) when it has none.
template <typename Function>
bool LookUpFunction(HMODULE module, const char* name, Function& slot) {
  slot = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
  return slot != nullptr;
}

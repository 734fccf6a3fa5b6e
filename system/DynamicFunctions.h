#pragma once
// The one table of system functions the program looks up by name at run time instead of
// importing them: not every Windows it runs on has them (IsWow64Process2 from Windows 10 on,
// SetDefaultDllDirectories on Windows 7 only with its security update, the file-system
// redirection switches only where there is a 64-bit Windows under a 32-bit program), or the
// import would tie the program to a DLL it must not load from its start folder. RtlGetVersion
// tells the true version where GetVersionEx is told otherwise. GetTickCount64 and
// GetFinalPathNameByHandleA come with Vista: imported, they would keep Windows XP from starting
// the program at all, and the version check could never tell the user why. kernel32 and ntdll
// are in every process from its start, so the table is filled on first use, once; a missing
// function is null.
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
  // kernel32, from Vista on
  ULONGLONG(WINAPI* GetTickCount64)() = nullptr;
  DWORD(WINAPI* GetFinalPathNameByHandleA)(HANDLE file, LPSTR path, DWORD size, DWORD flags) = nullptr;
  // ntdll
  LONG(WINAPI* RtlGetVersion)(RTL_OSVERSIONINFOW* info) = nullptr;
  // ntdll: names opened, renamed and deleted through handles, relative to a folder handle where
  // kernel32 has no call for it; the program imports nothing from ntdll.
  decltype(&::NtCreateFile) NtCreateFile = nullptr;
  decltype(&::NtSetInformationFile) NtSetInformationFile = nullptr;
  decltype(&::RtlNtStatusToDosError) RtlNtStatusToDosError = nullptr;
};

const DynamicFunctions& Dynamic();

// Milliseconds since the system started: GetTickCount64 where the system has it; before Vista
// (where the program goes no further than the version warning) the 32-bit count, widened.
ULONGLONG TickCount64();

// Fills slot with the module's function of that name; false (and null) when it has none.
template <typename Function>
bool LookUpFunction(HMODULE module, const char* name, Function& slot) {
  slot = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
  return slot != nullptr;
}

// Start-up: DLL search order, start folder, single-instance flag, the client brought forward.
#include "app/Startup.h"

#include "app/Texts.h"
#include "system/DynamicFunctions.h"
#include "system/SysDir.h"

void RestrictDllSearchToSystemFolder() {
  // SetDefaultDllDirectories is on Windows 7 only with its security update: looked up.
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  if (const auto setDefault = Dynamic().SetDefaultDllDirectories) setDefault(kSearchSystem32);
  // Takes the current folder out of the search order where the call above is missing.
  SetDllDirectoryA("");
}

void StartInSystemFolder() {
  const std::string folder = SystemFolder();
  if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
}

bool AnotherInstallerIsRunning() {
  // The handle is kept open on purpose for the life of the process: it is the machine-wide flag.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, texts::kSingleInstanceMutex);
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS) return false;  // a failed creation runs as the first instance
  ReleaseMutex(mutex);
  return true;
}

void BringClientWindowForward() {
  HWND client = FindWindowA(texts::kClientWindowClass, nullptr);
  if (!client) return;
  HWND popup = GetLastActivePopup(client);
  BringWindowToTop(popup);
  if (IsWindowVisible(popup)) {
    SetForegroundWindow(popup);
  } else {
    HWND owner = GetWindow(popup, GW_OWNER);
    ShowWindow(owner ? owner : popup, SW_RESTORE);
  }
}

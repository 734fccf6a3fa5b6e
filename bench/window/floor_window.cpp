// The floor of the window benchmark: a bare window of the installer's size that does, before
// its first paint, what the installer must do before its own: the single-instance mutex, COM
// initialised as a single-threaded apartment, the all-users application data folder through
// the shell, and a layered start at alpha 0 that a 30 ms timer makes visible. What the installer
// needs beyond this is its own cost.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

namespace {
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT kShowAfterMs = 30;

LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_TIMER:
      if (wparam == kShowTimer) {
        KillTimer(window, kShowTimer);
        SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, msg, wparam, lparam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // A name of its own, so that the benchmark never meets the installer's instance check.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "VltWindowBenchFloor");
  if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  char commonAppData[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, commonAppData, CSIDL_COMMON_APPDATA, FALSE);

  WNDCLASSA wc{};
  wc.lpfnWndProc = Procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "TVltFloorWindow";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_LAYERED, wc.lpszClassName, commonAppData, WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 325, 382, nullptr, nullptr, instance, nullptr);
  SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetTimer(window, kShowTimer, kShowAfterMs, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  CloseHandle(mutex);
  return 0;
}

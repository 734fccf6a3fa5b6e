// Stand-in for the product client, part of the demo product: a window of the client's class
// "TFrm_VltClientMain". At start it leaves the mark HKLM\SOFTWARE\VltDemo\ClientStarted = 1.
#include <windows.h>

namespace {
void LeaveMark() {
  HKEY key = nullptr;
  // Opens or creates the key with set-value access only; if that fails, no mark is left, but the
  // window still opens.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VltDemo", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD one = 1;
  // Stores the value as a 4-byte REG_DWORD 1.
  RegSetValueExA(key, "ClientStarted", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
  RegCloseKey(key);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Posting the quit message makes GetMessageA return 0, ending the loop in WinMain.
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, msg, wparam, lparam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  LeaveMark();
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProcedure;
  wc.hInstance = instance;
  // A system colour index plus one is used as a class brush, as Windows expects for the
  // background.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "TFrm_VltClientMain";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "VeltraDRM", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                480, 320, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, show);
  MSG msg;
  // The loop ends on WM_QUIT (0) and also on a GetMessageA failure (-1).
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

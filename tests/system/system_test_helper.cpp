// system_test_helper.exe - a throwaway process for the system tests.
//
//   system_test_helper idle MS         stays alive for MS milliseconds (a process to look for)
//   system_test_helper report          prints "version MAJOR.MINOR win10 0|1 arch N" and the OS
//                                      version text on the next line
//   system_test_helper restart LOG     opens a window, calls RestartWindows and records in LOG
//                                      the end-session messages it receives: "restart called",
//                                      "queryendsession", "endsession 0|1", "destroyed"
//   anything else                      appends its command line to <own path without .exe>.ran
//                                      and exits: copies of it planted under a system program's
//                                      name show whether they were run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system/Probes.h"

namespace {

std::string g_logPath;

void AppendLine(const std::string& path, const std::string& line) {
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

constexpr UINT kRestartNow = WM_APP + 1;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRestartNow:
      AppendLine(g_logPath, "restart called");
      RestartWindows();
      return 0;
    case WM_QUERYENDSESSION:
      AppendLine(g_logPath, "queryendsession");
      return TRUE;
    case WM_ENDSESSION:
      AppendLine(g_logPath, std::string("endsession ") + (wParam ? "1" : "0"));
      return 0;
    case WM_DESTROY:
      AppendLine(g_logPath, "destroyed");
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int Restart(const char* logPath) {
  g_logPath = logPath;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "VltRestartProbe";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowA("VltRestartProbe", "restart probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) return 3;
  PostMessageA(window, kRestartNow, 0, 0);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  AppendLine(g_logPath, "loop ended");
  return 0;
}

int Report() {
  const WindowsVersionNumbers& version = WindowsVersion();
  std::printf("version %d.%d win10 %d arch %u\n%s\n", version.major, version.minor, IsWindows10() ? 1 : 0,
              static_cast<unsigned>(GetNativeArchitecture()), GetOsVersionText().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "idle") == 0) {
    Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "report") == 0) return Report();
  if (argc == 3 && std::strcmp(argv[1], "restart") == 0) return Restart(argv[2]);
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string ran = path;
  const std::size_t dot = ran.find_last_of('.');
  if (dot != std::string::npos) ran.resize(dot);
  AppendLine(ran + ".ran", GetCommandLineA());
  return 0;
}

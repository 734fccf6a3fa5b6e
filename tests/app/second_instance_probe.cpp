// second_instance_probe.exe INSTALLER - holds the installer's single-instance mutex, starts the
// installer as a second instance and returns its exit code (3 when it cannot be started, 4 when it
// does not end within 30 s). A second instance ends at once, so whatever the installer does
// before its single-instance check can be watched without a window.
#include <windows.h>

#include <string>

namespace {
constexpr char kSingleInstanceMutex[] = "VeltraDRM\xB0\xB2\xD7\xB0\xB3\xCC\xD0\xF2";
constexpr DWORD kExitTimeoutMs = 30000;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kSingleInstanceMutex);
  if (!mutex) return 2;
  std::string command = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA startup{sizeof startup};
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return 3;
  }
  DWORD code = 4;
  if (WaitForSingleObject(process.hProcess, kExitTimeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 4);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(mutex);
  return static_cast<int>(code);
}

// vlt_testsvc.exe - a small Windows service program, test data of this tree.
//
// It runs as an own-process service under whatever name it was installed with; copies of it
// stand in for the product's services (VltLocSvc.exe, VltSyncSvc.exe, the stand-in VltGuard).
//
// Behaviour, read at every start from <its folder>\<its base name>.ini, section [Service]; the
// arguments of the start request (StartServiceA) take precedence over the file:
//   StartDelayMs=N   --start-delay=N    stay START_PENDING for N ms, then report RUNNING
//   FailStart=1      --fail             end the start at once: STOPPED, service-specific code 1
//   AnswerPort=P     --answer-port=P    while running, listen on 127.0.0.1:P and answer every
//                                       HTTP request with status 200 and the body "OK"
//                                       (as the product's local service on port 8848)
//   AcceptStarts=N   (file only)        once N starts are in the log, every later start request
//                                       is refused: the program logs "refused" and ends before
//                                       it reaches the service control manager, which then fails
//                                       the request (a service that never starts again)
// Events are appended, one line each, to <its folder>\<its base name>.log, each followed by a tab
// and the wall-clock time in ms since 1970: "start <service name>", "running", "failed", "stop",
// "refused".
// Started directly instead of by the service control manager it exits with code 2.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr DWORD kPendingReportIntervalMs = 500;
constexpr DWORD kStopWaitHintMs = 3000;
constexpr DWORD kFailedStartCode = 1;
constexpr DWORD kFailedStartAfterMs = 200;
constexpr int kRequestByteLimit = 16384;
constexpr DWORD kRequestReadTimeoutMs = 2000;
constexpr DWORD kExitNotAService = 2;
constexpr DWORD kExitRefused = 3;
// 100-ns intervals between 1601 (the system's time base) and 1970.
constexpr ULONGLONG kUnixEpochIn100ns = 116444736000000000ULL;

struct Behaviour {
  DWORD startDelayMs = 0;
  bool failStart = false;
  int answerPort = 0;
  int acceptStarts = -1;  // no limit
};

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
HANDLE g_stopEvent = nullptr;
SERVICE_STATUS g_status{};

// The program's own path without its extension: the base of the .ini and .log names.
std::string OwnPathBase() {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string base = path;
  const std::size_t dot = base.find_last_of('.');
  const std::size_t slash = base.find_last_of('\\');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  return base;
}

std::string LogPath() { return OwnPathBase() + ".log"; }

// The wall clock, which the component server on the Linux side reads too.
ULONGLONG MillisecondsSinceEpoch() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - kUnixEpochIn100ns) / 10000;
}

void Log(const std::string& event) {
  HANDLE file = CreateFileA(LogPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = event + "\t" + std::to_string(MillisecondsSinceEpoch()) + "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

Behaviour ReadBehaviour(DWORD argc, char** argv) {
  const std::string ini = OwnPathBase() + ".ini";
  Behaviour b;
  b.startDelayMs = GetPrivateProfileIntA("Service", "StartDelayMs", 0, ini.c_str());
  b.failStart = GetPrivateProfileIntA("Service", "FailStart", 0, ini.c_str()) != 0;
  b.answerPort = static_cast<int>(GetPrivateProfileIntA("Service", "AnswerPort", 0, ini.c_str()));
  b.acceptStarts = static_cast<int>(GetPrivateProfileIntA("Service", "AcceptStarts", -1, ini.c_str()));
  for (DWORD i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--start-delay=", 0) == 0) b.startDelayMs = std::strtoul(arg.c_str() + 14, nullptr, 10);
    if (arg == "--fail") b.failStart = true;
    if (arg.rfind("--answer-port=", 0) == 0) b.answerPort = std::atoi(arg.c_str() + 14);
  }
  return b;
}

void Report(DWORD state, DWORD exitCode = NO_ERROR, DWORD specificCode = 0, DWORD waitHint = 0) {
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  g_status.dwWin32ExitCode = exitCode;
  g_status.dwServiceSpecificExitCode = specificCode;
  g_status.dwWaitHint = waitHint;
  g_status.dwCheckPoint = (state == SERVICE_RUNNING || state == SERVICE_STOPPED) ? 0 : g_status.dwCheckPoint + 1;
  SetServiceStatus(g_statusHandle, &g_status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      Report(SERVICE_STOP_PENDING, NO_ERROR, 0, kStopWaitHintMs);
      SetEvent(g_stopEvent);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

// Answers one HTTP request: reads up to the blank line that ends its head, then "200 OK".
void Answer(SOCKET client) {
  const DWORD timeout = kRequestReadTimeoutMs;
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  std::string request;
  char buffer[1024];
  while (request.find("\r\n\r\n") == std::string::npos &&
         request.size() < static_cast<std::size_t>(kRequestByteLimit)) {
    const int n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  static const char kResponse[] =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK";
  send(client, kResponse, static_cast<int>(sizeof kResponse - 1), 0);
  shutdown(client, SD_SEND);
  closesocket(client);
}

// Accepts until the listening socket is closed by the stop.
void Serve(SOCKET listener) {
  for (;;) {
    const SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    Answer(client);
  }
}

SOCKET Listen(int port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, SOMAXCONN) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

void WINAPI ServiceMain(DWORD argc, char** argv) {
  const std::string name = argc > 0 && argv[0] ? argv[0] : "";
  g_statusHandle = RegisterServiceCtrlHandlerExA(name.c_str(), Control, nullptr);
  if (!g_statusHandle) return;
  g_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Log("start " + name);
  const Behaviour behaviour = ReadBehaviour(argc, argv);
  Report(SERVICE_START_PENDING, NO_ERROR, 0, behaviour.startDelayMs + kPendingReportIntervalMs);
  if (behaviour.failStart) {
    Log("failed");
    // Under Wine, a service that stops before its dispatcher has answered the start request can
    // end the process first, and the start then fails for the caller, where Windows reports it
    // started. A start that fails at once is still this: stopped a moment after it began.
    Sleep(kFailedStartAfterMs);
    Report(SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR, kFailedStartCode);
    return;
  }
  for (DWORD waited = 0; waited < behaviour.startDelayMs; waited += kPendingReportIntervalMs) {
    Sleep(kPendingReportIntervalMs);
    Report(SERVICE_START_PENDING, NO_ERROR, 0, kPendingReportIntervalMs * 2);
  }
  SOCKET listener = INVALID_SOCKET;
  std::thread server;
  if (behaviour.answerPort > 0) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener = Listen(behaviour.answerPort);
    if (listener != INVALID_SOCKET) server = std::thread(Serve, listener);
  }
  Report(SERVICE_RUNNING);
  Log("running");
  WaitForSingleObject(g_stopEvent, INFINITE);
  if (listener != INVALID_SOCKET) closesocket(listener);
  if (server.joinable()) server.join();
  Log("stop");
  Report(SERVICE_STOPPED);
}

}  // namespace

// Starts so far: the "start" lines of the log.
int StartsLogged() {
  HANDLE file = CreateFileA(LogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  int starts = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, 6, "start ") == 0) ++starts;
    const std::size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return starts;
}

int main() {
  const int acceptStarts = ReadBehaviour(0, nullptr).acceptStarts;
  if (acceptStarts >= 0 && StartsLogged() >= acceptStarts) {
    Log("refused");
    return static_cast<int>(kExitRefused);
  }
  // An own-process service: the dispatcher ignores the name, so one table serves every copy.
  char emptyName[] = "";
  SERVICE_TABLE_ENTRYA table[] = {{emptyName, ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherA(table)) return static_cast<int>(kExitNotAService);
  return 0;
}

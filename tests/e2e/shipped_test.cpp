// The installer as shipped: the release tree's exe, its own bytes (or a signed copy of them),
// talking to the cloud service under the product's own host name, which the runner resolves to
// the scenario's loopback (e2e-run --shipped).
//
// ShippedBench.DISABLED_WineSteps is no test: after an installation it times, in the same
// prefix, the Windows steps the installation waits on (a trivial service created, started and
// stopped, a trivial RUNDLL32 and Regsvr32 run), for `make bench-install`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "tests/e2e/Scenario.h"

namespace e2e {
namespace {
constexpr DWORD kBoxTimeoutMs = 180000;
constexpr char kCloudPort[] = "5679";

std::string CloudHost() {
  char host[256] = {};
  const DWORD length = GetEnvironmentVariableA("VLT_E2E_CLOUD_HOST", host, sizeof(host));
  return length < sizeof(host) ? std::string(host, length) : std::string();
}

// How many requests reached the server, and the Host header each of them carried (empty when
// one carried none).
struct RequestHosts {
  int requests = 0;
  std::vector<std::string> hosts;
};

RequestHosts ReadRequestHosts() {
  RequestHosts seen;
  std::istringstream log(ReadFileText(ScenarioDir() + "\\requests.log"));
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("REQUEST ", 0) == 0) {
      ++seen.requests;
      seen.hosts.emplace_back();
    } else if (line.size() > 13 && !seen.hosts.empty() && _strnicmp(line.c_str(), "HEADER Host: ", 13) == 0) {
      seen.hosts.back() = line.substr(13);
    }
  }
  return seen;
}

void ExpectEveryRequestNamedTheProductHost(int expected_requests) {
  const std::string host = CloudHost();
  ASSERT_FALSE(host.empty()) << "the runner named no cloud host";
  const RequestHosts seen = ReadRequestHosts();
  EXPECT_EQ(seen.requests, expected_requests);
  for (const std::string& header : seen.hosts) EXPECT_EQ(header, host + ":" + kCloudPort);
}

TEST(Shipped, InstallsOnWindows7x64) {
  Installer installer;
  ASSERT_TRUE(installer.Start());
  ASSERT_TRUE(installer.TickAgreement());
  const ULONGLONG started = GetTickCount64();
  ASSERT_TRUE(installer.ClickInstall());
  uidriver::MessageBoxSeen box;
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs)) << "no message box";
  // The question counts from the moment its box is on the screen (reading its icon comes after).
  const ULONGLONG elapsed = box.FoundAt - started;
  EXPECT_EQ(box.Text, kRunNow);
  EXPECT_TRUE(installer.ProgressSeen());

  const std::vector<std::string> files{"files.txt",       "VltLocSvc.exe",   "VltLocSvc.ini",       "VltSyncSvc.exe",
                                       "VltSyncSvc.ini",  "VltLauncher.exe", "VltClient.exe",       "VltShellRestart.bat",
                                       "VltGuard.exe",    "VltDocExt64.dll", "VltOverlay64.dll",    "Vlt64.inf"};
  EXPECT_EQ(RequestedFiles(), files);
  for (const char* service : {"VltGuard", "VltLocSvc", "VltSyncSvc"}) {
    EXPECT_EQ(ServiceState(service), static_cast<DWORD>(SERVICE_RUNNING)) << service;
  }
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  // Every file and the report went to the product's host by name.
  ExpectEveryRequestNamedTheProductHost(static_cast<int>(files.size()) + 1);

  ASSERT_TRUE(installer.Answer(box, IDNO));
  DWORD code = 99;
  ASSERT_TRUE(installer.WaitForExit(15000, code)) << "the installer did not end";
  EXPECT_EQ(code, 0u);

  // Figures for `make bench-install` (the waits the run prescribes: 3 sections x 500 ms, 2000 ms
  // after the INF, 4 x 500 ms around creating the two services).
  const ULONGLONG prescribed = 3 * 500 + 2000 + 4 * 500;
  std::printf("installation: %llu ms from the click to the last question; prescribed waits %llu ms\n", elapsed,
              prescribed);
  if (installer.InfoSeenAt() && installer.ReportSeenAt()) {
    std::printf("phases: downloads %llu ms (prescribed 1500), Windows steps %llu ms (prescribed 4000), "
                "to the question %llu ms (prescribed 0)\n",
                installer.InfoSeenAt() - started, installer.ReportSeenAt() - installer.InfoSeenAt(),
                started + elapsed - installer.ReportSeenAt());
  }
}

TEST(Shipped, TellsWhenTheCloudServiceCannotBeReached) {
  Installer installer;
  ASSERT_TRUE(installer.Start());
  ASSERT_TRUE(installer.TickAgreement());
  ASSERT_TRUE(installer.ClickInstall());
  uidriver::MessageBoxSeen box;
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs)) << "no message box";
  EXPECT_EQ(box.Text, DownloadFailed("files.txt"));
  ASSERT_TRUE(installer.Answer(box, IDOK));
  EXPECT_TRUE(installer.InstallEnabled());
  EXPECT_EQ(RequestedFiles(), (std::vector<std::string>(4, "files.txt")));
  ExpectEveryRequestNamedTheProductHost(4);
  EXPECT_FALSE(PathExists(std::string(kInstallDir) + "files.txt"));
}

// Milliseconds a step takes.
template <typename Step>
double Time(Step step) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  step();
  QueryPerformanceCounter(&end);
  return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool WaitForServiceState(SC_HANDLE service, DWORD state) {
  const ULONGLONG deadline = GetTickCount64() + 30000;
  SERVICE_STATUS status{};
  while (QueryServiceStatus(service, &status) && status.dwCurrentState != state) {
    if (GetTickCount64() > deadline) return false;
    Sleep(1);
  }
  return status.dwCurrentState == state;
}

// WinExec as the installer calls it: it returns when the program is up (or has ended).
double TimeWinExec(const std::string& command) {
  UINT result = 0;
  const double ms = Time([&] { result = WinExec(command.c_str(), SW_HIDE); });
  EXPECT_GT(result, 31u) << command;
  return ms;
}

TEST(ShippedBench, DISABLED_WineSteps) {
  const std::string dir = ScenarioDir() + "\\bench";
  CreateDirectoryA(dir.c_str(), nullptr);
  char system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryA(system, sizeof(system)), 0u);

  // A trivial service: the demo product's service program, with nothing to do but run.
  const std::string service_exe = dir + "\\BenchSvc.exe";
  ASSERT_TRUE(CopyFileA((std::string(kInstallDir) + "VltSyncSvc.exe").c_str(), service_exe.c_str(), FALSE));
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE service = nullptr;
  const double create = Time([&] {
    service = CreateServiceA(manager, "VltBenchSvc", "VltBenchSvc", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                             SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, service_exe.c_str(), nullptr, nullptr,
                             nullptr, nullptr, nullptr);
  });
  ASSERT_NE(service, nullptr);
  const double start = Time([&] { StartServiceA(service, 0, nullptr); });
  bool running = false, stopped = false;
  const double to_running = Time([&] { running = WaitForServiceState(service, SERVICE_RUNNING); });
  SERVICE_STATUS status{};
  const double stop = Time([&] {
    stopped = ControlService(service, SERVICE_CONTROL_STOP, &status) && WaitForServiceState(service, SERVICE_STOPPED);
  });
  EXPECT_TRUE(running);
  EXPECT_TRUE(stopped);
  DeleteService(service);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);

  // A trivial INF through RUNDLL32, and Regsvr32 on the product's (trivial) COM server.
  const std::string inf = dir + "\\Bench.inf";
  {
    HANDLE file = CreateFileA(inf.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const char text[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n\r\n[DefaultInstall]\r\n";
    DWORD written = 0;
    WriteFile(file, text, sizeof(text) - 1, &written, nullptr);
    CloseHandle(file);
  }
  const double rundll32 = TimeWinExec(std::string(system) + "\\RUNDLL32.EXE SETUPAPI.DLL,InstallHinfSection "
                                      "DefaultInstall 132 " + inf);
  const double regsvr32 = TimeWinExec(std::string(system) + "\\Regsvr32 /s \"" + kInstallDir + "VltDocExt64.dll\"");

  // What the installation waits on: two services created and started, a third one (the INF's)
  // started, one INF, two registrations (the services' own start and the INF's work run beside
  // the prescribed waits).
  const double share = 2 * create + 3 * start + rundll32 + 2 * regsvr32;
  std::printf("wine steps: service create %.1f ms, start %.1f ms, to running %.1f ms, stop %.1f ms; rundll32 %.1f ms; "
              "regsvr32 %.1f ms\n",
              create, start, to_running, stop, rundll32, regsvr32);
  std::printf("wine share: %.1f ms\n", share);
}

}  // namespace
}  // namespace e2e

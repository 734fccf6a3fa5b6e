// End-to-end scenarios: the real installer, driven only from outside (the UI driver and the
// component server), each in a fresh Windows prefix, checked as a user and an administrator
// would check the machine afterwards.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <sstream>

#include "tests/e2e/Scenario.h"

namespace e2e {
namespace {
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VeltraDRM";
constexpr char kMarksKey[] = "SOFTWARE\\VltTestPieces";

std::vector<std::string> SectionFiles(std::initializer_list<std::vector<std::string>> sections) {
  std::vector<std::string> files{"files.txt"};
  for (const auto& s : sections) files.insert(files.end(), s.begin(), s.end());
  return files;
}
const std::vector<std::string> kNormal{"VltLocSvc.exe",   "VltLocSvc.ini", "VltSyncSvc.exe",      "VltSyncSvc.ini",
                                       "VltLauncher.exe", "VltClient.exe", "VltShellRestart.bat", "VltGuard.exe"};
const std::vector<std::string> kX64{"VltDocExt64.dll", "VltOverlay64.dll"};
const std::vector<std::string> kX86{"VltDocExt.dll", "VltOverlay.dll"};

constexpr char kDriverFailed[] = "\xB0\xB2\xD7\xB0\xC7\xFD\xB6\xAF\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xD3\xEB\xB3\xA7\xC9\xCC\xC1\xAA\xCF\xB5\xA1\xA3";
constexpr char kLocSvcInstallFailed[] = "VltLocSvc\xB7\xFE\xCE\xF1\xB0\xB2\xD7\xB0\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xD3\xEB\xB3\xA7\xC9\xCC\xC1\xAA\xCF\xB5\xA1\xA3";
constexpr char kSyncSvcInstallFailed[] = "VltSyncSvc\xB7\xFE\xCE\xF1\xB0\xB2\xD7\xB0\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xD3\xEB\xB3\xA7\xC9\xCC\xC1\xAA\xCF\xB5\xA1\xA3";

using uidriver::MessageBoxIcon;

// After a failure from the driver on: Install stays disabled, the installing label is hidden and
// the window stays open, with nothing of the later steps done.
void ExpectFailureTail(const Installer& installer) {
  EXPECT_FALSE(installer.InstallEnabled());
  EXPECT_FALSE(installer.InfoVisible());
  EXPECT_TRUE(IsWindow(installer.Window()));
  EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion"), "");
  EXPECT_TRUE(Reports().empty());
}

std::string RegisteredMark(const std::string& dll) {
  return RegistryValue(HKEY_LOCAL_MACHINE, std::string(kMarksKey) + "\\Registered", std::string(kInstallDir) + dll);
}

// What a successful installation leaves on a machine, whatever its kind.
void ExpectInstalled(const std::string& inf, const std::vector<std::string>& extensions, REGSAM driver_view) {
  EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, kMarksKey, "GuardInf", driver_view), inf);
  for (const char* service : {"VltGuard", "VltLocSvc", "VltSyncSvc"}) {
    EXPECT_EQ(ServiceState(service), static_cast<DWORD>(SERVICE_RUNNING)) << service;
  }
  for (const std::string& dll : extensions) EXPECT_EQ(RegisteredMark(dll), "registered") << dll;

  EXPECT_TRUE(PathExists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\VeltraDRM.lnk"));
  EXPECT_TRUE(PathExists(SpecialFolder(CSIDL_PROGRAMS) + "\\VeltraDRM\\VeltraDRM.lnk"));

  DWORD type = 0;
  EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, "VersionMajor", 0, &type), "1");
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, "VersionMinor"), "20");
  EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion"), "1.20.2.1");

  // The GUID in Config.ini is the one the cloud service was told.
  char guid[64] = {};
  GetPrivateProfileStringA("Info", "GUID", "", guid, sizeof(guid), (std::string(kInstallDir) + "Config.ini").c_str());
  EXPECT_EQ(std::string(guid).size(), 32u);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(std::string("GUID=") + guid), std::string::npos) << reports[0];

  // The batch file is started, not waited for.
  (void)vlttest::WaitUntil([] { return PathExists(std::string(kInstallDir) + "VltShellRestart.mark"); }, 10000);
  EXPECT_TRUE(PathExists(std::string(kInstallDir) + "VltShellRestart.mark")) << "the shell-restart batch did not run";
}

// Answers the last question and checks that the window closes and the program ends with 0.
void FinishWith(Installer& installer, const uidriver::MessageBoxSeen& box, int answer) {
  ExpectBox(installer, box, kRunNow, MessageBoxIcon::Information);
  ASSERT_TRUE(installer.Answer(box, answer));
  DWORD code = 99;
  ASSERT_TRUE(installer.WaitForExit(15000, code)) << "the installer did not end";
  EXPECT_EQ(code, 0u);
}

// A service the installer started may take a while under a loaded Wine.
bool WaitForServiceState(const char* name, DWORD state) {
  return vlttest::WaitForServiceState(name, state, 20000);
}

bool StopServiceAndWait(const char* name) {
  UniqueScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueScHandle service(manager ? OpenServiceA(manager.get(), name, SERVICE_STOP) : nullptr);
  SERVICE_STATUS status{};
  return service && ControlService(service.get(), SERVICE_CONTROL_STOP, &status) &&
         WaitForServiceState(name, SERVICE_STOPPED);
}

// Renames a program of the machine's native system folder (this scenario's prefix is its own).
bool MoveNativeSystemProgramAway(const std::string& name) {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, sizeof folder);
  const std::string path = std::string(folder) + "\\" + name;
  void* redirection = nullptr;
  Wow64DisableWow64FsRedirection(&redirection);
  const bool moved = MoveFileA(path.c_str(), (path + ".away").c_str()) != FALSE;
  Wow64RevertWow64FsRedirection(redirection);
  return moved;
}

// Arrival time at the component server (ms since 1970, wall clock) of the first and of the last
// request for a file.
struct RequestTimes {
  long long first = -1, last = -1;
};
RequestTimes TimesOfRequestsFor(const std::string& file) {
  RequestTimes times;
  std::istringstream log(ReadFileText(ScenarioDir() + "\\requests.log"));
  long long arrived = -1;
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("TIME ", 0) == 0) arrived = std::stoll(line.substr(5));
    if (line == "MESSAGE FileName=" + file) {
      if (times.first < 0) times.first = arrived;
      times.last = arrived;
    }
  }
  return times;
}

// The events a test service in the Install directory logged, with their wall-clock times.
std::vector<std::pair<std::string, long long>> ServiceEvents(const std::string& service) {
  std::vector<std::pair<std::string, long long>> events;
  std::istringstream log(ReadFileText(std::string(kInstallDir) + service + ".log"));
  for (std::string line; std::getline(log, line);) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) events.emplace_back(line.substr(0, tab), std::stoll(line.substr(tab + 1)));
  }
  return events;
}

long long FirstStartOf(const std::string& service) {
  for (const auto& [event, ms] : ServiceEvents(service)) {
    if (event.rfind("start ", 0) == 0) return ms;
  }
  return -1;
}

// The waits the run prescribes, as lower bounds (a loaded machine only makes them longer): 500 ms
// after each section before the next one's first request; after the last section that pause,
// 2000 ms after starting the INF command and 500 ms before and after creating the local service
// before its start; 500 ms before and after creating the synchronisation service.
void ExpectPrescribedWaits(const std::vector<std::vector<std::string>>& sections) {
  for (std::size_t i = 1; i < sections.size(); ++i) {
    const long long before = TimesOfRequestsFor(sections[i - 1].back()).last;
    const long long after = TimesOfRequestsFor(sections[i].front()).first;
    ASSERT_GE(before, 0) << sections[i - 1].back();
    ASSERT_GE(after, 0) << sections[i].front();
    EXPECT_GE(after - before, 500) << "no pause between the sections ending in " << sections[i - 1].back();
  }
  const long long lastRequest = TimesOfRequestsFor(sections.back().back()).last;
  const long long localStart = FirstStartOf("VltLocSvc");
  const long long syncStart = FirstStartOf("VltSyncSvc");
  ASSERT_GE(localStart, 0);
  ASSERT_GE(syncStart, 0);
  EXPECT_GE(localStart - lastRequest, 500 + 2000 + 500 + 500) << "from the last file to the local service's start";
  EXPECT_GE(syncStart - localStart, 500 + 500) << "between the two services' starts";
}

bool ClientStarted() {
  return vlttest::WaitUntil(
      [] { return RegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\VltDemo", "ClientStarted") == "1"; }, 10000);
}

TEST(Scenario, InstallsOnWindows7x64AndStartsTheClient) {
  Installer installer;
  ASSERT_TRUE(installer.Start());
  ASSERT_TRUE(installer.TickAgreement());
  const ULONGLONG started = GetTickCount64();
  ASSERT_TRUE(installer.ClickInstall());
  uidriver::MessageBoxSeen box;
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs));
  const ULONGLONG elapsed = GetTickCount64() - started;
  EXPECT_TRUE(installer.ProgressSeen());
  EXPECT_EQ(RequestedFiles(), SectionFiles({kNormal, kX64, {"Vlt64.inf"}}));
  ExpectInstalled("Vlt64.inf", kX64, KEY_WOW64_64KEY);
  ExpectPrescribedWaits({kNormal, kX64, {"Vlt64.inf"}});
  FinishWith(installer, box, IDYES);
  EXPECT_TRUE(ClientStarted());
  // The waits the run prescribes: 3 sections x 500 ms, 2000 ms after the INF, 4 x 500 ms around
  // creating the two services; the services answered at once and the local service on the first poll.
  const ULONGLONG prescribed = 3 * 500 + 2000 + 4 * 500;
  std::printf("installation: %llu ms from the click to the last question; prescribed waits %llu ms; ratio %.2f\n",
              elapsed, prescribed, static_cast<double>(elapsed) / prescribed);
  if (installer.InfoSeenAt() && installer.ReportSeenAt()) {
    std::printf("  downloads (click to the installing label): %llu ms, prescribed 1500\n"
                "  Windows steps (to the report): %llu ms, prescribed 4000\n"
                "  local-service poll, shell restart (to the question): %llu ms, prescribed 0\n",
                installer.InfoSeenAt() - started, installer.ReportSeenAt() - installer.InfoSeenAt(),
                started + elapsed - installer.ReportSeenAt());
  }
}

TEST(Scenario, InstallsAndLeavesTheClientAloneOnNo) {
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectInstalled("Vlt64.inf", kX64, KEY_WOW64_64KEY);
  FinishWith(installer, box, IDNO);
  Sleep(2000);
  EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\VltDemo", "ClientStarted"), "");
}

TEST(Scenario, InstallsOnWindows10x64) {
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  EXPECT_EQ(RequestedFiles(), SectionFiles({kNormal, kX64, {"Vlt64ms.inf"}}));
  ExpectInstalled("Vlt64ms.inf", kX64, KEY_WOW64_64KEY);
  FinishWith(installer, box, IDNO);
}

TEST(Scenario, InstallsOnA32BitMachine) {
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  EXPECT_EQ(RequestedFiles(), SectionFiles({kNormal, kX86, {"Vlt32.inf"}}));
  ExpectInstalled("Vlt32.inf", kX86, 0);
  FinishWith(installer, box, IDNO);
}

TEST(Scenario, ClosingDuringTheDownloadsEndsTheRunWithNothingHalfWritten) {
  // A product of many small files keeps the downloads going for a while.
  std::string manifest = "[Info]\r\nVersion=1.20.2.1\r\n[Normal]\r\n";
  for (int i = 0; i < 300; ++i) {
    const std::string name = "pad" + std::to_string(i) + ".dat";
    WriteProductFile(name, std::string(1000 + i, static_cast<char>('a' + i % 26)));
    manifest += name + "=1\r\n";
  }
  WriteProductFile("files.txt", manifest);
  Installer installer;
  ASSERT_TRUE(installer.Start());
  ASSERT_TRUE(installer.TickAgreement());
  ASSERT_TRUE(installer.ClickInstall());
  (void)vlttest::WaitUntil([&] { return installer.ProgressVisible(); }, 60000);
  ASSERT_TRUE(installer.ProgressVisible());
  // While the files come: untick and tick the box, click Install, close the window. The window
  // sees them all after the file it is busy with.
  ASSERT_TRUE(uidriver::ClickAt(installer.Window(), 88, 244));
  ASSERT_TRUE(uidriver::ClickAt(installer.Window(), 88, 244));
  ASSERT_TRUE(installer.ClickInstall());
  PostMessageA(installer.Window(), WM_CLOSE, 0, 0);
  DWORD code = 99;
  ASSERT_TRUE(installer.WaitForExit(20000, code));
  EXPECT_EQ(code, 0u);
  // Every file that arrived is whole, and the run went no further than the downloads.
  const auto requested = RequestedFiles();
  for (const std::string& name : requested) {
    EXPECT_EQ(ReadFileText(std::string(kInstallDir) + name), ReadFileText(ProductFile(name))) << name;
    EXPECT_FALSE(PathExists(std::string(kInstallDir) + name + ".old")) << name;
  }
  EXPECT_EQ(std::count(requested.begin(), requested.end(), std::string("files.txt")), 1) << "a second run started";
  EXPECT_EQ(ServiceState("VltGuard"), 0u);
  EXPECT_EQ(ServiceState("VltLocSvc"), 0u);
}

TEST(Scenario, RefusesWindowsVista) {
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectBox(installer, box, kNeedsWindows7, MessageBoxIcon::Warning);
  ASSERT_TRUE(installer.Answer(box, IDOK));
  EXPECT_EQ(RequestCount(), 0);
  EXPECT_TRUE(installer.InstallEnabled());
  uidriver::MessageBoxSeen none;
  EXPECT_FALSE(uidriver::WaitForMessageBox(installer.ProcessId(), 1000, none));
}

TEST(Scenario, SaysWhenTheProductIsAlreadyInstalled) {
  {
    Installer first;
    const uidriver::MessageBoxSeen box = RunUntilFirstBox(first);
    FinishWith(first, box, IDNO);
  }
  const int requests = RequestCount();
  Installer second;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(second);
  ExpectBox(second, box, kAlreadyInstalled, MessageBoxIcon::Information);
  ASSERT_TRUE(second.Answer(box, IDOK));
  EXPECT_EQ(RequestCount(), requests);
  EXPECT_TRUE(second.InstallEnabled());
  // One installer at a time: the next one would leave at once while this one is open.
  PostMessageA(second.Window(), WM_CLOSE, 0, 0);
  DWORD code = 99;
  ASSERT_TRUE(second.WaitForExit(15000, code));

  // Installed but stopped: the check starts the three services and the product counts as installed.
  for (const char* service : {"VltGuard", "VltLocSvc", "VltSyncSvc"}) {
    ASSERT_TRUE(StopServiceAndWait(service)) << service;
  }
  Installer third;
  const uidriver::MessageBoxSeen stopped_box = RunUntilFirstBox(third);
  ExpectBox(third, stopped_box, kAlreadyInstalled, MessageBoxIcon::Information);
  for (const char* service : {"VltGuard", "VltLocSvc", "VltSyncSvc"}) {
    EXPECT_TRUE(WaitForServiceState(service, SERVICE_RUNNING)) << service;
  }
  ASSERT_TRUE(third.Answer(stopped_box, IDOK));
  EXPECT_EQ(RequestCount(), requests);
}

TEST(Scenario, AsksAboutSecuritySoftwareInOrder) {
  uidriver::ChildProcess tray360, kingsoft;
  ASSERT_TRUE(StartProcessNamed("360Tray.exe", tray360));
  ASSERT_TRUE(StartProcessNamed("KSafeTray.exe", kingsoft));
  Sleep(500);
  Installer installer;
  // No to the first question ends the run, Install stays enabled.
  uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectBox(installer, box, kAsk360, MessageBoxIcon::Information);
  ASSERT_TRUE(installer.Answer(box, IDNO));
  Sleep(500);
  EXPECT_TRUE(installer.InstallEnabled());
  EXPECT_EQ(RequestCount(), 0);
  // Yes, then No to the second.
  ASSERT_TRUE(installer.ClickInstall());
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs));
  ExpectBox(installer, box, kAsk360, MessageBoxIcon::Information);
  ASSERT_TRUE(installer.Answer(box, IDYES));
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs));
  ExpectBox(installer, box, kAskKingsoft, MessageBoxIcon::Information);
  ASSERT_TRUE(installer.Answer(box, IDNO));
  Sleep(500);
  EXPECT_TRUE(installer.InstallEnabled());
  EXPECT_EQ(RequestCount(), 0);
  // Yes to both installs.
  ASSERT_TRUE(installer.ClickInstall());
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs));
  ASSERT_TRUE(installer.Answer(box, IDYES));
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs));
  ExpectBox(installer, box, kAskKingsoft, MessageBoxIcon::Information);
  ASSERT_TRUE(installer.Answer(box, IDYES));
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs));
  FinishWith(installer, box, IDNO);
  EXPECT_EQ(ServiceState("VltLocSvc"), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST(Scenario, TellsWhenTheCloudServiceCannotBeReached) {
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectBox(installer, box, DownloadFailed("files.txt"), MessageBoxIcon::Warning);
  ASSERT_TRUE(installer.Answer(box, IDOK));
  EXPECT_TRUE(installer.InstallEnabled());
  EXPECT_EQ(RequestedFiles(), (std::vector<std::string>(4, "files.txt")));
  EXPECT_FALSE(PathExists(std::string(kInstallDir) + "files.txt"));
}

TEST(Scenario, NamesTheFileThatFailedAndSucceedsOnTheNextClick) {
  Installer installer;
  uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectBox(installer, box, DownloadFailed("VltLocSvc.ini"), MessageBoxIcon::Warning);
  EXPECT_FALSE(installer.ProgressVisible());
  EXPECT_TRUE(installer.InstallEnabled());
  const auto requested = RequestedFiles();
  EXPECT_EQ(std::count(requested.begin(), requested.end(), "VltLocSvc.ini"), 4);
  EXPECT_EQ(std::count(requested.begin(), requested.end(), "VltSyncSvc.exe"), 0) << "the third file was requested";
  ASSERT_TRUE(installer.Answer(box, IDOK));
  // The server fails that file four times only: the second run goes through, from the start.
  ASSERT_TRUE(installer.ClickInstall());
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs));
  FinishWith(installer, box, IDNO);
  const auto all = RequestedFiles();
  EXPECT_EQ(std::count(all.begin(), all.end(), std::string("files.txt")), 2);
}

TEST(Scenario, NeverWritesOutsideTheInstallDirectoryForHostileNames) {
  // An ordinary sub-folder key works; the first hostile one stops the run.
  WriteProductFile("files.txt", "[Info]\r\nVersion=1.20.2.1\r\n[Normal]\r\nsub\\ok.dat=1\r\n..\\evil.dll=1\r\n"
                                "C:\\x.dll=1\r\nsub\\..\\..\\y.dll=1\r\n");
  CreateDirectoryA(ProductFile("sub").c_str(), nullptr);
  WriteProductFile("sub\\ok.dat", "in a sub-folder");
  WriteProductFile("evil.dll", "evil");
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectBox(installer, box, DownloadFailed("..\\evil.dll"), MessageBoxIcon::Warning);
  ASSERT_TRUE(installer.Answer(box, IDOK));
  EXPECT_TRUE(installer.InstallEnabled());
  EXPECT_EQ(RequestedFiles(), (std::vector<std::string>{"files.txt", "sub\\ok.dat"}));
  EXPECT_EQ(ReadFileText(std::string(kInstallDir) + "sub\\ok.dat"), "in a sub-folder");
  EXPECT_FALSE(PathExists("C:\\ProgramData\\evil.dll"));
  EXPECT_FALSE(PathExists("C:\\x.dll"));
  EXPECT_FALSE(PathExists("C:\\ProgramData\\y.dll"));
}

TEST(Scenario, AsksToRestartWhenTheLocalServiceNeverAnswers) {
  WriteProductFile("VltLocSvc.ini", "[Service]\r\n");  // runs, but answers nobody
  Installer installer;
  uidriver::MessageBoxSeen box;
  ASSERT_TRUE(installer.Start());
  ASSERT_TRUE(installer.TickAgreement());
  ASSERT_TRUE(installer.ClickInstall());
  // The report is the last request before the polls begin.
  (void)vlttest::WaitUntil([] { return !Reports().empty(); }, kBoxTimeoutMs);
  const ULONGLONG polls_started = GetTickCount64();
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs));
  const ULONGLONG polling = GetTickCount64() - polls_started;
  ExpectBox(installer, box, kRestartNeeded, MessageBoxIcon::Information);
  EXPECT_GE(polling, 10000u) << "five stop/start cycles sleep at least 10 s";
  std::printf("local-service polls: %llu ms until the restart question\n", polling);
  ASSERT_TRUE(installer.Answer(box, IDOK));
  // Wine carries out the restart request by ending the program.
  DWORD code = 0;
  EXPECT_TRUE(installer.WaitForExit(20000, code)) << "the restart request did not end the installer";
}

TEST(Scenario, ReportsAServiceThatWillNotStart) {
  // The start request of its creation is accepted and it stops at once; it refuses every later one.
  WriteProductFile("VltSyncSvc.ini", "[Service]\r\nFailStart=1\r\nAcceptStarts=1\r\n");
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectBox(installer, box, kSyncStartFailed, MessageBoxIcon::Warning);
  ASSERT_TRUE(installer.Answer(box, IDOK));
  ExpectFailureTail(installer);
  // Three tries, the first right after the creation's start, then two more with the prescribed
  // 2 s at least before each. The first comes while the stand-in's accepted start is still
  // ending (it stops a moment after it began), so the service manager refuses that one itself
  // and it never reaches the stand-in: then the stand-in sees two, the first of them at least
  // 2 s after its start.
  std::vector<long long> tries;
  long long accepted = -1;
  int starts = 0;
  for (const auto& [event, ms] : ServiceEvents("VltSyncSvc")) {
    if (event == "refused") tries.push_back(ms);
    if (event.rfind("start ", 0) == 0) {
      ++starts;
      accepted = ms;
    }
  }
  EXPECT_EQ(starts, 1);
  ASSERT_TRUE(tries.size() == 2u || tries.size() == 3u) << tries.size() << " tries reached the service";
  if (tries.size() == 2u) {
    EXPECT_GE(tries[0] - accepted, 2000) << "a try is missing";
  }
  for (std::size_t i = 1; i < tries.size(); ++i) EXPECT_GE(tries[i] - tries[i - 1], 2000);
}

TEST(Scenario, TellsWhenTheDriverPackageCannotBeInstalled) {
  // Without the system's RUNDLL32 (the native one, which a 64-bit machine's package needs) the
  // INF command cannot be started.
  ASSERT_TRUE(MoveNativeSystemProgramAway("rundll32.exe"));
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectBox(installer, box, kDriverFailed, MessageBoxIcon::Warning);
  ASSERT_TRUE(installer.Answer(box, IDOK));
  ExpectFailureTail(installer);
  EXPECT_EQ(ServiceState("VltGuard"), 0u);
  EXPECT_EQ(ServiceState("VltLocSvc"), 0u);
}

// A product whose manifest leaves one service's program out: the service is created, but Windows
// refuses to start it.
void ExpectServiceInstallFailure(const std::string& missing_program, const char* message) {
  std::string manifest = ReadFileText(ProductFile("files.txt"));
  const std::string line = missing_program + "=1\r\n";
  const std::size_t at = manifest.find(line);
  ASSERT_NE(at, std::string::npos);
  WriteProductFile("files.txt", manifest.erase(at, line.size()));
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectBox(installer, box, message, MessageBoxIcon::Warning);
  ASSERT_TRUE(installer.Answer(box, IDOK));
  ExpectFailureTail(installer);
}

TEST(Scenario, TellsWhenTheLocalServiceCannotBeInstalled) {
  ExpectServiceInstallFailure("VltLocSvc.exe", kLocSvcInstallFailed);
  EXPECT_NE(ServiceState("VltGuard"), 0u) << "the driver package was not installed";
  EXPECT_EQ(ServiceState("VltSyncSvc"), 0u) << "the next service was created";
}

TEST(Scenario, TellsWhenTheSynchronisationServiceCannotBeInstalled) {
  ExpectServiceInstallFailure("VltSyncSvc.exe", kSyncSvcInstallFailed);
  EXPECT_TRUE(WaitForServiceState("VltLocSvc", SERVICE_RUNNING));
  EXPECT_EQ(ServiceState("VltSyncSvc"), static_cast<DWORD>(SERVICE_STOPPED));
}
}  // namespace
}  // namespace e2e

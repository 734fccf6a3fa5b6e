// Services, the driver package and COM server registration against Wine's real service control
// manager and Setup API. Runs in a scratch prefix: it creates services.
#include <gtest/gtest.h>

#include "system/Probes.h"
#include "system/Services.h"
#include "tests/support/ImportSpy.h"
#include "tests/system/SystemTestSupport.h"

using namespace systest;

namespace {

constexpr DWORD kCreationPausesMs = 1000;  // two pauses of 500 ms
constexpr DWORD kInfPauseMs = 2000;

// The pauses the code under test asks for, taken at its calls of Sleep (and passed on), while the
// object lives: whether an operation paused does not hang on how busy the machine is.
std::vector<DWORD> g_pauses;
decltype(&Sleep) g_sleep = nullptr;
void WINAPI RecordedSleep(DWORD ms) {
  g_pauses.push_back(ms);
  g_sleep(ms);
}
class PauseSpy {
 public:
  PauseSpy() {
    g_pauses.clear();
    g_sleep = spy_.Original<decltype(&Sleep)>();
  }
  bool Installed() const { return spy_.Installed(); }
  std::vector<DWORD> Pauses() const { return g_pauses; }

 private:
  vlttest::ImportSpy spy_{"kernel32.dll", "Sleep", reinterpret_cast<void*>(&RecordedSleep)};
};

// The pauses of one call, and its duration.
std::vector<DWORD> PausesOf(const std::function<void()>& action, ULONGLONG* ms = nullptr) {
  PauseSpy spy;
  EXPECT_TRUE(spy.Installed());
  const ULONGLONG took = ElapsedMs(action);
  if (ms) *ms = took;
  return spy.Pauses();
}

std::string ServiceProgramCopy(const std::string& folder, const std::string& name) {
  return CopyInto(TestPiece("vlt_testsvc.exe"), folder, name + ".exe");
}

// Starts counted in the test service's own log beside its program.
int StartsLogged(const std::string& program) {
  return CountOccurrences(ReadFileText(program.substr(0, program.size() - 4) + ".log"), "start ");
}

// Switches the current folder to one holding copies of the helper named like the two system
// programs the installer starts, so that a search-path lookup would find them first.
class PlantedSystemPrograms {
 public:
  PlantedSystemPrograms() {
    GetCurrentDirectoryA(sizeof saved_, saved_);
    CopyInto(TestHelper(), kFolder, "RUNDLL32.EXE");
    CopyInto(TestHelper(), kFolder, "Regsvr32.exe");
    SetCurrentDirectoryA(kFolder);
  }
  ~PlantedSystemPrograms() { SetCurrentDirectoryA(saved_); }
  static bool Ran(const char* program) { return PathExists(std::string(kFolder) + "\\" + program + ".ran"); }

  static constexpr char kFolder[] = "C:\\VltTest\\planted";

 private:
  char saved_[MAX_PATH + 1] = {};
};

// Puts the logging helper in the system folder in place of RUNDLL32.EXE and Regsvr32.exe, for
// the life of the object: each records the command line it was started with.
class LoggingSystemPrograms {
 public:
  LoggingSystemPrograms() {
    for (const char* program : kPrograms) {
      const std::string path = PathOf(program);
      MoveFileA(path.c_str(), (path + ".real").c_str());
      CopyFileA(TestHelper().c_str(), path.c_str(), FALSE);
    }
  }
  ~LoggingSystemPrograms() {
    for (const char* program : kPrograms) {
      const std::string path = PathOf(program);
      DeleteFileA(path.c_str());
      DeleteFileA(LogOf(program).c_str());
      MoveFileA((path + ".real").c_str(), path.c_str());
    }
  }
  // The command line the stand-in was started with, waiting for it a while; empty when it was not.
  static std::string CommandLineOf(const char* program) {
    WaitUntil([&] { return PathExists(LogOf(program)); }, 10000);
    std::string text = ReadFileText(LogOf(program));
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
  }
  static std::string SystemFolder() {
    char folder[MAX_PATH + 1] = {};
    GetSystemDirectoryA(folder, sizeof folder);
    return folder;
  }

 private:
  static constexpr const char* kPrograms[] = {"RUNDLL32", "Regsvr32"};
  static std::string PathOf(const char* program) { return SystemFolder() + "\\" + program + ".exe"; }
  static std::string LogOf(const char* program) { return SystemFolder() + "\\" + program + ".ran"; }
};

}  // namespace

TEST(Services, NewServiceIsCreatedStartedAndControlled) {
  const std::string program = ServiceProgramCopy("C:\\VltTest\\new", "VltNewSvc");
  ASSERT_FALSE(ServiceExists("VltNewSvc"));

  bool created = false;
  ULONGLONG ms = 0;
  EXPECT_EQ(PausesOf([&] { created = CreateAndStartService("VltNewSvc", "VltNewSvc", program); }, &ms),
            (std::vector<DWORD>{500, 500}));
  EXPECT_TRUE(created);
  EXPECT_GE(ms, kCreationPausesMs);
  EXPECT_TRUE(ServiceExists("VltNewSvc"));
  // Without a space the path is stored exactly as given.
  EXPECT_EQ(ServiceBinaryPath("VltNewSvc"), program);
  ASSERT_TRUE(WaitForServiceState("VltNewSvc", SERVICE_RUNNING));
  EXPECT_EQ(StartsLogged(program), 1);

  // Running: no start request (Windows would refuse a second start, giving false).
  EXPECT_TRUE(StartServiceIfStopped("VltNewSvc"));
  EXPECT_EQ(StartsLogged(program), 1);

  EXPECT_TRUE(StopServiceIfRunning("VltNewSvc"));
  ASSERT_TRUE(WaitForServiceState("VltNewSvc", SERVICE_STOPPED));
  // Stopped: no control is sent (a stop sent to a stopped service is refused, giving false).
  EXPECT_TRUE(StopServiceIfRunning("VltNewSvc"));

  EXPECT_TRUE(StartServiceIfStopped("VltNewSvc"));
  ASSERT_TRUE(WaitForServiceState("VltNewSvc", SERVICE_RUNNING));
  EXPECT_EQ(StartsLogged(program), 2);
  EXPECT_TRUE(StopServiceIfRunning("VltNewSvc"));
  EXPECT_TRUE(WaitForServiceState("VltNewSvc", SERVICE_STOPPED));
}

TEST(Services, ExistingStoppedServiceIsLeftAloneWithoutPauses) {
  const std::string program = ServiceProgramCopy("C:\\VltTest\\existing", "VltOldSvc");
  ASSERT_TRUE(CreateServiceDirectly("VltOldSvc", program));

  bool result = false;
  EXPECT_EQ(PausesOf([&] { result = CreateAndStartService("VltOldSvc", "VltOldSvc", "C:\\other.exe"); }),
            std::vector<DWORD>{});
  EXPECT_TRUE(result);
  Sleep(1500);  // a start request would have run the program by now
  EXPECT_EQ(ServiceState("VltOldSvc"), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(StartsLogged(program), 0);
  EXPECT_EQ(ServiceBinaryPath("VltOldSvc"), program);
}

TEST(Services, MissingService) {
  EXPECT_FALSE(ServiceExists("VltNoSuchSvc"));
  EXPECT_FALSE(StartServiceIfStopped("VltNoSuchSvc"));
  EXPECT_TRUE(StopServiceIfRunning("VltNoSuchSvc"));
  EXPECT_FALSE(ServiceExists("VltNoSuchSvc"));
}

TEST(Services, StartingServiceRefusesASecondStart) {
  const std::string program = ServiceProgramCopy("C:\\VltTest\\slow", "VltSlowSvc");
  ASSERT_TRUE(CreateServiceDirectly("VltSlowSvc", program));
  const char* args[] = {"--start-delay=4000"};
  ASSERT_TRUE(StartServiceDirectly("VltSlowSvc", 1, args));
  ASSERT_TRUE(WaitForServiceState("VltSlowSvc", SERVICE_START_PENDING, 3000));
  EXPECT_FALSE(StartServiceIfStopped("VltSlowSvc"));
  ASSERT_TRUE(WaitForServiceState("VltSlowSvc", SERVICE_RUNNING));
  EXPECT_EQ(StartsLogged(program), 1);
  EXPECT_TRUE(StopServiceIfRunning("VltSlowSvc"));
  EXPECT_TRUE(WaitForServiceState("VltSlowSvc", SERVICE_STOPPED));
}

TEST(Services, ProgramPathWithSpacesIsQuotedAndRuns) {
  const std::string program = ServiceProgramCopy("C:\\Vlt Test\\service dir", "VltSpacedSvc");
  // A program planted where an unquoted path is cut at its first space. For a service stored
  // with the unquoted path, Wine's service manager starts the planted one, as Windows does.
  const std::string planted = ServiceProgramCopy("C:", "Vlt");
  ASSERT_TRUE(CreateServiceDirectly("VltUnquotedSvc", program));
  ASSERT_TRUE(StartServiceDirectly("VltUnquotedSvc"));
  ASSERT_TRUE(WaitUntil([&] { return StartsLogged(planted) == 1; }, 10000));
  EXPECT_TRUE(StopServiceIfRunning("VltUnquotedSvc"));
  EXPECT_TRUE(WaitForServiceState("VltUnquotedSvc", SERVICE_STOPPED));

  ASSERT_TRUE(CreateAndStartService("VltSpacedSvc", "VltSpacedSvc", program));
  EXPECT_EQ(ServiceBinaryPath("VltSpacedSvc"), '"' + program + '"');
  ASSERT_TRUE(WaitForServiceState("VltSpacedSvc", SERVICE_RUNNING));
  EXPECT_EQ(StartsLogged(program), 1);
  EXPECT_EQ(StartsLogged(planted), 1);  // the unquoted service's start only
  EXPECT_TRUE(StopServiceIfRunning("VltSpacedSvc"));
  EXPECT_TRUE(WaitForServiceState("VltSpacedSvc", SERVICE_STOPPED));
}

TEST(Services, CommandLinePathQuotesOnlyPathsWithSpaces) {
  EXPECT_EQ(CommandLinePath("C:\\ProgramData\\VLTDRM\\VltLocSvc.exe"), "C:\\ProgramData\\VLTDRM\\VltLocSvc.exe");
  EXPECT_EQ(CommandLinePath("C:\\Program Files\\V\\a.exe"), "\"C:\\Program Files\\V\\a.exe\"");
  EXPECT_EQ(CommandLinePath("\"C:\\Program Files\\V\\a.exe\""), "\"C:\\Program Files\\V\\a.exe\"");
  EXPECT_EQ(CommandLinePath(""), "");
}

TEST(SystemPrograms, StartedWithTheExactCommandLines) {
  ASSERT_FALSE(ServiceExists("VltGuard"));
  const std::string folder = LoggingSystemPrograms::SystemFolder();
  LoggingSystemPrograms standIns;
  // The whole rest of the line is the INF path for InstallHinfSection: no quotes, spaces and all.
  EXPECT_TRUE(InstallDriverInf("C:\\Vlt Test\\pkg dir\\Vlt64.inf"));
  EXPECT_EQ(LoggingSystemPrograms::CommandLineOf("RUNDLL32"),
            folder + "\\RUNDLL32.EXE SETUPAPI.DLL,InstallHinfSection DefaultInstall 132 C:\\Vlt Test\\pkg dir\\Vlt64.inf");
  // Silent (no dialog per DLL for the administrator), the DLL path quoted.
  RegisterServerDll("C:\\Vlt Test\\shell ext\\VltDocExt64.dll");
  EXPECT_EQ(LoggingSystemPrograms::CommandLineOf("Regsvr32"),
            folder + "\\Regsvr32 /s \"C:\\Vlt Test\\shell ext\\VltDocExt64.dll\"");
}

TEST(DriverPackage, InfCreatesTheServiceThenAPresentServiceRunsNothing) {
  const std::string kMarkKey = "SOFTWARE\\VltTestPieces";
  const auto markPresent = [&] {
    // The mark lands in the view of whichever Setup API process ran the INF.
    return RegistryValueExists(HKEY_LOCAL_MACHINE, kMarkKey, "GuardInf", KEY_WOW64_32KEY) ||
           RegistryValueExists(HKEY_LOCAL_MACHINE, kMarkKey, "GuardInf", KEY_WOW64_64KEY);
  };
  const std::string package = "C:\\Vlt Test\\driver package";
  CopyInto(TestPiece("VltGuard.exe"), package, "VltGuard.exe");
  const std::string inf = CopyInto(TestPiece("VltGuard.inf"), package, "VltGuard.inf");
  ASSERT_FALSE(ServiceExists("VltGuard"));
  PlantedSystemPrograms planted;
  // The planted program is what a search-path lookup of the bare name would start.
  ASSERT_GT(WinExec("RUNDLL32.EXE probe", SW_HIDE), 31u);
  ASSERT_TRUE(WaitUntil([] { return PlantedSystemPrograms::Ran("RUNDLL32"); }, 10000));
  DeleteFileA((std::string(PlantedSystemPrograms::kFolder) + "\\RUNDLL32.ran").c_str());

  // The path with spaces goes unquoted after the prefix; InstallHinfSection takes it whole.
  bool result = false;
  ULONGLONG ms = 0;
  EXPECT_EQ(PausesOf([&] { result = InstallDriverInf(inf); }, &ms), std::vector<DWORD>{kInfPauseMs});
  EXPECT_TRUE(result);
  EXPECT_GE(ms, kInfPauseMs);
  EXPECT_TRUE(WaitUntil([] { return ServiceExists("VltGuard"); }, 15000));
  EXPECT_TRUE(WaitUntil(markPresent, 5000));
  EXPECT_FALSE(PlantedSystemPrograms::Ran("RUNDLL32"));
  EXPECT_TRUE(StartServiceIfStopped("VltGuard"));
  EXPECT_TRUE(WaitForServiceState("VltGuard", SERVICE_RUNNING));

  DeleteRegistryValue(HKEY_LOCAL_MACHINE, kMarkKey, "GuardInf", KEY_WOW64_32KEY);
  DeleteRegistryValue(HKEY_LOCAL_MACHINE, kMarkKey, "GuardInf", KEY_WOW64_64KEY);
  ASSERT_FALSE(markPresent());
  EXPECT_EQ(PausesOf([&] { result = InstallDriverInf(inf); }), std::vector<DWORD>{});
  EXPECT_TRUE(result);
  EXPECT_TRUE(InstallDriverInf("C:\\no such\\package.inf"));
  Sleep(3000);  // the INF, had it been started, would have left its mark by now
  EXPECT_FALSE(markPresent());
  EXPECT_TRUE(StopServiceIfRunning("VltGuard"));
  EXPECT_TRUE(WaitForServiceState("VltGuard", SERVICE_STOPPED));
}

TEST(DriverPackage, NativeSetupApiRunsWhileRedirectionIsOff) {
  // As the installer does on a 64-bit machine: the system folder is then the native one.
  const std::string kMarkKey = "SOFTWARE\\VltTestPieces";
  const std::string package = "C:\\VltTest\\native package";
  CopyInto(TestPiece("VltGuard.exe"), package, "VltGuard.exe");
  const std::string inf = CopyInto(TestPiece("VltGuard.inf"), package, "VltGuard.inf");
  if (ServiceExists("VltGuard")) {
    StopServiceIfRunning("VltGuard");
    ASSERT_TRUE(WaitForServiceState("VltGuard", SERVICE_STOPPED));
    ASSERT_TRUE(DeleteServiceDirectly("VltGuard"));
    ASSERT_TRUE(WaitUntil([] { return !ServiceExists("VltGuard"); }, 10000));
  }
  DeleteRegistryValue(HKEY_LOCAL_MACHINE, kMarkKey, "GuardInf", KEY_WOW64_32KEY);
  DeleteRegistryValue(HKEY_LOCAL_MACHINE, kMarkKey, "GuardInf", KEY_WOW64_64KEY);

  ASSERT_TRUE(DisableFsRedirection());
  const bool result = InstallDriverInf(inf);
  ASSERT_TRUE(RevertFsRedirection());
  EXPECT_TRUE(result);
  EXPECT_TRUE(WaitUntil([] { return ServiceExists("VltGuard"); }, 15000));
  // The mark in the 64-bit view shows that the native Setup API ran the INF.
  EXPECT_TRUE(WaitUntil([&] { return RegistryValueExists(HKEY_LOCAL_MACHINE, kMarkKey, "GuardInf", KEY_WOW64_64KEY); },
                        5000));
  EXPECT_FALSE(RegistryValueExists(HKEY_LOCAL_MACHINE, kMarkKey, "GuardInf", KEY_WOW64_32KEY));
  EXPECT_TRUE(StartServiceIfStopped("VltGuard"));
  EXPECT_TRUE(WaitForServiceState("VltGuard", SERVICE_RUNNING));
  EXPECT_TRUE(StopServiceIfRunning("VltGuard"));
  EXPECT_TRUE(WaitForServiceState("VltGuard", SERVICE_STOPPED));
}

TEST(ServerRegistration, QuotedPathWithSpacesIsRegistered) {
  const std::string dll = CopyInto(TestPiece("vlt_testreg.dll"), "C:\\Vlt Test\\shell ext", "VltShellExt.dll");
  const std::string kMarkKey = "SOFTWARE\\VltTestPieces\\Registered";
  ASSERT_FALSE(RegistryValueExists(HKEY_LOCAL_MACHINE, kMarkKey, dll));
  PlantedSystemPrograms planted;
  RegisterServerDll(dll);
  EXPECT_TRUE(WaitUntil([&] { return RegistryValueExists(HKEY_LOCAL_MACHINE, kMarkKey, dll); }, 15000));
  EXPECT_FALSE(PlantedSystemPrograms::Ran("Regsvr32"));
}

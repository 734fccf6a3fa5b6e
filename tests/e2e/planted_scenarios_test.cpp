// End-to-end scenarios on a shared machine where another user was there first: links and
// folders planted where the elevated installer writes, a program planted where it starts from,
// and a machine whose common application-data folder cannot be found; and another user at work
// during the run, turning a folder into a link while a file downloads, or changing each file
// the moment it appears. The installer must never write, rename or delete anything through a
// link, never run a planted program, and run only what it downloaded.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <fstream>
#include <iostream>
#include <map>
#include <utility>

#include "tests/e2e/Scenario.h"

namespace e2e {
namespace {
// Another program's folder, the target of every planted link.
constexpr char kOtherProgram[] = "C:\\OtherProgram";
constexpr char kStartFolder[] = "C:\\Users\\Public\\Downloads\\start";

// The Unix path of a path on drive C: of the scenario's prefix.
std::string UnixPathOf(const std::string& windows_path) {
  char prefix[MAX_PATH] = {};
  GetEnvironmentVariableA("VLT_WINE_PREFIX", prefix, sizeof(prefix));
  std::string unix_path = std::string(prefix) + "/drive_c/" + windows_path.substr(3);
  for (char& c : unix_path) {
    if (c == '\\') c = '/';
  }
  return unix_path;
}

// Symbolic links (link, target), made by the scenario runner: Wine cannot make them itself.
bool PlantLinks(const std::vector<std::pair<std::string, std::string>>& links) {
  std::string request;
  for (const auto& [link, target] : links) request += UnixPathOf(target) + "\t" + UnixPathOf(link) + "\n";
  const std::string pending = ScenarioDir() + "\\links.pending";
  const std::string done = ScenarioDir() + "\\links.done";
  { std::ofstream(pending, std::ios::binary | std::ios::trunc) << request; }
  if (!MoveFileA(pending.c_str(), (ScenarioDir() + "\\links.request").c_str())) return false;
  if (!vlttest::WaitUntil([&] { return PathExists(done); }, 10000)) return false;
  const std::string statuses = ReadFileText(done);
  DeleteFileA(done.c_str());
  std::string expected;
  for (std::size_t i = 0; i < links.size(); ++i) expected += "0\n";
  return statuses == expected;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Every file below folder (relative name -> bytes) and every folder (name -> "<dir>").
std::map<std::string, std::string> Snapshot(const std::string& folder, const std::string& prefix = "") {
  std::map<std::string, std::string> entries;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      entries[prefix + name] = "<dir>";
      entries.merge(Snapshot(folder + "\\" + name, prefix + name + "\\"));
    } else {
      entries[prefix + name] = ReadFileText(folder + "\\" + name);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return entries;
}

// Another program's folder with what the installer used to touch there.
std::map<std::string, std::string> MakeOtherProgram() {
  CreateDirectoryA(kOtherProgram, nullptr);
  CreateDirectoryA((std::string(kOtherProgram) + "\\sub").c_str(), nullptr);
  WriteFile(std::string(kOtherProgram) + "\\files.txt", "their own list\r\n");
  WriteFile(std::string(kOtherProgram) + "\\Config.ini", "[Their]\r\nKey=1\r\n");
  WriteFile(std::string(kOtherProgram) + "\\VltLocSvc.ini.old", "their backup");
  WriteFile(std::string(kOtherProgram) + "\\settings.ini", "their settings");
  WriteFile(std::string(kOtherProgram) + "\\sub\\x.dat", "their data");
  return Snapshot(kOtherProgram);
}

std::string InInstallDir(const std::string& name) { return std::string(kInstallDir) + name; }

// True when the name is a file of its own: no link, no other hard link.
bool IsPlainFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  char final_path[MAX_PATH * 2] = {};
  const bool ok = GetFileInformationByHandle(file, &info) &&
                  GetFinalPathNameByHandleA(file, final_path, sizeof(final_path), 0) > 0;
  CloseHandle(file);
  return ok && info.nNumberOfLinks == 1 && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         lstrcmpiA(final_path + 4, path.c_str()) == 0;
}

void FinishWithNo(Installer& installer, const uidriver::MessageBoxSeen& box) {
  EXPECT_EQ(box.Text, kRunNow);
  ASSERT_TRUE(installer.Answer(box, IDNO));
  DWORD code = 99;
  ASSERT_TRUE(installer.WaitForExit(15000, code)) << "the installer did not end";
  EXPECT_EQ(code, 0u);
}

bool BatchRan(const std::string& install_dir) {
  const std::string mark = install_dir + "VltShellRestart.mark";
  return vlttest::WaitUntil([&] { return PathExists(mark); }, 10000);
}

TEST(Scenario, NeverWritesThroughALinkAtTheInstallDirectory) {
  // Wine follows a link even on a handle opened as the link itself, so the installer cannot
  // remove it here (Windows removes it as a link and installs into a new folder): the run must
  // stop before the first download and leave the link's target exactly as it was.
  const auto before = MakeOtherProgram();
  ASSERT_TRUE(PlantLinks({{"C:\\ProgramData\\VLTDRM", kOtherProgram}}));
  ASSERT_EQ(GetFileAttributesA("C:\\ProgramData\\VLTDRM") & FILE_ATTRIBUTE_REPARSE_POINT,
            static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  EXPECT_EQ(box.Text, DownloadFailed("files.txt"));
  ASSERT_TRUE(installer.Answer(box, IDOK));
  EXPECT_TRUE(installer.InstallEnabled());
  EXPECT_EQ(RequestCount(), 0);
  EXPECT_EQ(Snapshot(kOtherProgram), before);
  EXPECT_EQ(GetFileAttributesA("C:\\ProgramData\\VLTDRM") & FILE_ATTRIBUTE_REPARSE_POINT,
            static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(ServiceState("VltLocSvc"), 0u);
}

TEST(Scenario, RefusesAFileWhoseFolderIsALink) {
  const auto before = MakeOtherProgram();
  ASSERT_TRUE(CreateDirectoryA(kInstallDir, nullptr));
  ASSERT_TRUE(PlantLinks({{InInstallDir("sub"), kOtherProgram}}));
  WriteProductFile("files.txt", "[Info]\r\nVersion=1.20.2.1\r\n[Normal]\r\nok.dat=1\r\nsub\\x.dat=1\r\n");
  WriteProductFile("ok.dat", "ours");
  CreateDirectoryA(ProductFile("sub").c_str(), nullptr);
  WriteProductFile("sub\\x.dat", "planted through the link");
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  EXPECT_EQ(box.Text, DownloadFailed("sub\\x.dat"));
  ASSERT_TRUE(installer.Answer(box, IDOK));
  EXPECT_EQ(RequestedFiles(), (std::vector<std::string>{"files.txt", "ok.dat"}));
  EXPECT_EQ(ReadFileText(InInstallDir("ok.dat")), "ours");
  EXPECT_EQ(Snapshot(kOtherProgram), before);
}

TEST(Scenario, NeverDeletesThroughABackupLink) {
  // A previous copy is kept as .old while its successor downloads; a link planted at that name
  // must not be deleted through (under Wine, deleting a link deletes its target).
  const auto before = MakeOtherProgram();
  ASSERT_TRUE(CreateDirectoryA(kInstallDir, nullptr));
  WriteFile(InInstallDir("VltLocSvc.ini"), "previous copy");
  ASSERT_TRUE(PlantLinks({{InInstallDir("VltLocSvc.ini.old"), std::string(kOtherProgram) + "\\VltLocSvc.ini.old"}}));
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  EXPECT_EQ(box.Text, DownloadFailed("VltLocSvc.ini"));
  ASSERT_TRUE(installer.Answer(box, IDOK));
  EXPECT_EQ(ReadFileText(InInstallDir("VltLocSvc.ini")), "previous copy");
  EXPECT_EQ(Snapshot(kOtherProgram), before);
}

TEST(Scenario, InstallsOverPlantedLinksWithoutFollowingThem) {
  // Links at component names (one to another program's file, one to a file that does not
  // exist) and a Config.ini that is a second name of another program's file: the installation
  // completes, every component is a file of its own, and nothing outside changed or appeared.
  const auto before = MakeOtherProgram();
  ASSERT_TRUE(CreateDirectoryA(kInstallDir, nullptr));
  ASSERT_TRUE(CreateHardLinkA(InInstallDir("Config.ini").c_str(), (std::string(kOtherProgram) + "\\Config.ini").c_str(),
                              nullptr));
  ASSERT_TRUE(PlantLinks({{InInstallDir("VltSyncSvc.ini"), std::string(kOtherProgram) + "\\settings.ini"},
                          {InInstallDir("VltClient.exe"), std::string(kOtherProgram) + "\\planted.exe"}}));
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  FinishWithNo(installer, box);

  EXPECT_EQ(Snapshot(kOtherProgram), before);
  for (const char* name : {"VltSyncSvc.ini", "VltClient.exe", "Config.ini", "VltLocSvc.exe"}) {
    EXPECT_TRUE(IsPlainFile(InInstallDir(name))) << name;
  }
  EXPECT_EQ(ReadFileText(InInstallDir("VltSyncSvc.ini")), ReadFileText(ProductFile("VltSyncSvc.ini")));
  EXPECT_EQ(ReadFileText(InInstallDir("VltClient.exe")), ReadFileText(ProductFile("VltClient.exe")));
  char guid[64] = {};
  GetPrivateProfileStringA("Info", "GUID", "", guid, sizeof(guid), InInstallDir("Config.ini").c_str());
  EXPECT_EQ(std::string(guid).size(), 32u);
  EXPECT_EQ(ServiceState("VltSyncSvc"), static_cast<DWORD>(SERVICE_RUNNING));
  // No fresh file was left behind beside a component.
  for (const auto& [name, content] : Snapshot("C:\\ProgramData\\VLTDRM")) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

TEST(Scenario, NeverRunsAProgramFromTheFolderItStartsIn) {
  // The shell-restart batch calls taskkill; copies of the client named like the system's
  // programs wait in the folder the installer is started from. The client leaves a mark when
  // it runs, and the run is answered No, so any mark is the planted program's.
  WriteProductFile("VltShellRestart.bat",
                   "@echo off\r\ntaskkill /im VltNoSuchProgram.exe >nul 2>&1\r\n"
                   "echo ran>\"%~dp0VltShellRestart.mark\"\r\n");
  ASSERT_EQ(SHCreateDirectoryExA(nullptr, kStartFolder, nullptr), ERROR_SUCCESS);
  for (const char* planted : {"taskkill.exe", "cmd.exe", "rundll32.exe", "regsvr32.exe"}) {
    ASSERT_TRUE(CopyFileA(ProductFile("VltClient.exe").c_str(), (std::string(kStartFolder) + "\\" + planted).c_str(),
                          FALSE));
  }
  ASSERT_TRUE(SetCurrentDirectoryA(kStartFolder));
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  FinishWithNo(installer, box);
  EXPECT_TRUE(BatchRan(kInstallDir)) << "the shell-restart batch did not run";
  Sleep(2000);
  EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\VltDemo", "ClientStarted"), "") << "a planted program ran";
}

// Names the machine's common application-data folder.
void SetCommonAppData(const char* folder) {
  HKEY folders;
  const char key[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &folders), ERROR_SUCCESS);
  RegSetValueExA(folders, "Common AppData", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder),
                 static_cast<DWORD>(lstrlenA(folder) + 1));
  RegCloseKey(folders);
}

// Runs a whole installation answered No and checks that it went into install_dir.
void ExpectInstalledInto(const std::string& install_dir) {
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  EXPECT_EQ(RequestedFiles().size(), 12u);
  for (const std::string& name : RequestedFiles()) {
    EXPECT_EQ(ReadFileText(install_dir + name), ReadFileText(ProductFile(name))) << name;
  }
  FinishWithNo(installer, box);
  EXPECT_EQ(ServiceState("VltLocSvc"), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(BatchRan(install_dir));
}

TEST(Scenario, InstallsIntoTheRootFolderWhenTheSpecialFolderIsMissing) {
  // The common application-data folder is named but does not exist: the lookup fails and the
  // Install directory is "\VLTDRM\", on the current drive.
  SetCommonAppData("C:\\VltNoSuchFolder");
  char path[MAX_PATH] = {};
  ASSERT_NE(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), S_OK) << path;
  ExpectInstalledInto("C:\\VLTDRM\\");
}

TEST(Scenario, InstallsWhenTheApplicationDataFolderWasMovedByALink) {
  // An administrator moved the folder elsewhere and left a link in its place: only the Install
  // directory itself and what lies below it must be no links.
  ASSERT_TRUE(CreateDirectoryA("C:\\MovedData", nullptr));
  ASSERT_TRUE(PlantLinks({{"C:\\Data", "C:\\MovedData"}}));
  SetCommonAppData("C:\\Data");
  ExpectInstalledInto("C:\\Data\\VLTDRM\\");
  EXPECT_TRUE(PathExists("C:\\MovedData\\VLTDRM\\files.txt"));
}
// The folder (the Install directory, or a folder the manifest makes) is still empty while the
// server holds its answer for name; then it is turned into a link to another program's folder,
// and the answer goes out. The file fails like one that did not come, and nothing is written
// into the other folder.
void ExpectNothingWrittenThroughAFolderLinkedMeanwhile(const std::string& folder, const std::string& name) {
  const auto before = MakeOtherProgram();
  Installer installer;
  ASSERT_TRUE(installer.Start());
  ASSERT_TRUE(installer.TickAgreement());
  ASSERT_TRUE(installer.ClickInstall());
  ASSERT_TRUE(vlttest::WaitUntil(
      [&] { return ReadFileText(ScenarioDir() + "\\requests.log").find("HOLD " + name + "\n") != std::string::npos; },
      kBoxTimeoutMs))
      << "the request for " << name << " did not come";
  ASSERT_TRUE(PlantLinks({{folder, kOtherProgram}}));
  ASSERT_EQ(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT,
            static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
  WriteFile(ProductFile(name + ".go"), "");

  uidriver::MessageBoxSeen box;
  ASSERT_TRUE(installer.NextBox(box, kBoxTimeoutMs)) << "no message box";
  EXPECT_EQ(box.Text, DownloadFailed(name));
  ASSERT_TRUE(installer.Answer(box, IDOK));
  EXPECT_TRUE(installer.InstallEnabled());
  EXPECT_EQ(Snapshot(kOtherProgram), before);
  EXPECT_EQ(ServiceState("VltLocSvc"), 0u);
}

TEST(Scenario, NeverWritesThroughAnInstallDirectoryLinkedDuringTheFirstDownload) {
  ExpectNothingWrittenThroughAFolderLinkedMeanwhile("C:\\ProgramData\\VLTDRM", "files.txt");
}

TEST(Scenario, NeverWritesThroughASubFolderLinkedDuringItsDownload) {
  WriteProductFile("files.txt", "[Info]\r\nVersion=1.20.2.1\r\n[Normal]\r\nok.dat=1\r\nsub/x.dat=1\r\n");
  WriteProductFile("ok.dat", "ours");
  CreateDirectoryA(ProductFile("sub").c_str(), nullptr);
  WriteProductFile("sub\\x.dat", "written through the link");
  ExpectNothingWrittenThroughAFolderLinkedMeanwhile(InInstallDir("sub"), "sub/x.dat");
  EXPECT_EQ(ReadFileText(InInstallDir("ok.dat")), "ours");
}

TEST(Scenario, RunsOnlyWhatItDownloadedWhileAnotherUserTampersWithEachNewFile) {
  // The stand-in for another user tries to overwrite every file the moment it appears, or to
  // rename it aside and put its own in its place. The installation completes; the driver
  // package, the services, the shell extensions and the batch that ran are the downloaded ones
  // (each leaves its mark), and every component is still its downloaded bytes at the end.
  const std::string log = ScenarioDir() + "\\intruder.log";
  uidriver::ChildProcess intruder;
  ASSERT_TRUE(intruder.Start(uidriver::BuildTreePath("tools\\testpieces\\vlt_intruder.exe"),
                             "\"C:\\ProgramData\\VLTDRM\" \"" + log + "\""));
  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  // The stand-in had its two seconds at every file before the run was over.
  const std::vector<std::string> components = RequestedFiles();
  EXPECT_EQ(components.size(), 12u);
  EXPECT_TRUE(vlttest::WaitUntil(
      [&] {
        const std::string record = ReadFileText(log);
        for (const std::string& name : components) {
          if (record.find(name + " ") == std::string::npos) return false;
        }
        return true;
      },
      10000))
      << ReadFileText(log);
  intruder.Terminate();
  for (const std::string& name : components) {
    EXPECT_EQ(ReadFileText(InInstallDir(name)), ReadFileText(ProductFile(name))) << name;
  }
  FinishWithNo(installer, box);
  std::cout << "the stand-in's record:\n" << ReadFileText(log);

  EXPECT_TRUE(BatchRan(kInstallDir));
  EXPECT_EQ(ReadFileText(InInstallDir("VltShellRestart.mark")), "ran\r\n");
  EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\VltTestPieces", "GuardInf", KEY_WOW64_64KEY), "Vlt64.inf");
  for (const char* dll : {"VltDocExt64.dll", "VltOverlay64.dll"}) {
    EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\VltTestPieces\\Registered", InInstallDir(dll)), "registered")
        << dll;
  }
  for (const char* service : {"VltGuard", "VltLocSvc", "VltSyncSvc"}) {
    EXPECT_EQ(ServiceState(service), static_cast<DWORD>(SERVICE_RUNNING)) << service;
  }
}
}  // namespace
}  // namespace e2e

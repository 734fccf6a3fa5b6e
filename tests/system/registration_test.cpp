// The uninstall entry and the shortcuts, read back from Wine's registry and shell links.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <thread>

#include "base/Errors.h"
#include "system/Registration.h"
#include "system/Registry.h"
#include "tests/system/SystemTestSupport.h"

using namespace systest;

namespace {

constexpr char kInstallDir[] = "C:\\ProgramData\\VLTDRM\\";
constexpr char kTarget[] = "C:\\ProgramData\\VLTDRM\\VltLauncher.exe";
constexpr char kWow64UninstallKey[] =
    "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VeltraDRM";

struct RawValue {
  DWORD type = 0;
  std::string data;
};

RawValue ReadRaw(HKEY key, const char* name) {
  RawValue value;
  char data[1024];
  DWORD size = sizeof data;
  if (RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
    value.data.assign(data, size);
  }
  return value;
}

std::string Text(const char* text) { return std::string(text, std::strlen(text) + 1); }  // with its zero
std::string Dword(DWORD number) { return std::string(reinterpret_cast<const char*>(&number), 4); }

DWORD SubkeyCount(const char* path) {
  UniqueHkey key;
  DWORD count = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
  }
  return count;
}

void ExpectEntry(const char* version, DWORD major, DWORD minor) {
  UniqueHkey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, key.put()), ERROR_SUCCESS);
  struct Expected { const char* name; DWORD type; std::string data; };
  const Expected expected[] = {
      {"DisplayName", REG_SZ, Text("VeltraDRM")},
      {"DisplayIcon", REG_SZ, Text("C:\\ProgramData\\VLTDRM\\VltClient.exe")},
      {"DisplayVersion", REG_SZ, Text(version)},
      {"InstallLocation", REG_SZ, Text("C:\\ProgramData\\VLTDRM\\")},
      {"UninstallString", REG_SZ, Text("C:\\ProgramData\\VLTDRM\\ZirIdidad.iro")},
      {"Language", REG_DWORD, Dword(0)},
      {"NoModify", REG_DWORD, Dword(1)},
      {"NoRepair", REG_DWORD, Dword(0)},
      {"VersionMajor", REG_DWORD, Dword(major)},
      {"VersionMinor", REG_DWORD, Dword(minor)},
      {"Publisher", REG_SZ, Text("Veltrasoft")},
  };
  for (const Expected& e : expected) {
    const RawValue value = ReadRaw(key.get(), e.name);
    EXPECT_EQ(value.type, e.type) << e.name;
    EXPECT_EQ(value.data, e.data) << e.name;
  }
}

// The stored target and working directory of a shell link file.
struct LinkContents {
  std::string target;
  std::string workingDirectory;
};

LinkContents ReadLink(const std::string& path) {
  LinkContents contents;
  UniqueCom<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(link.put())))) {
    return contents;
  }
  UniqueCom<IPersistFile> file;
  link.get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()));
  wchar_t widePath[MAX_PATH] = {};
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath, MAX_PATH);
  if (!file || FAILED(file.get()->Load(widePath, STGM_READ))) return contents;
  char text[MAX_PATH + 1] = {};
  link.get()->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  contents.target = text;
  char folder[MAX_PATH + 1] = {};
  link.get()->GetWorkingDirectory(folder, MAX_PATH);
  contents.workingDirectory = folder;
  return contents;
}

std::string ShellFolder(int csidl) {
  char path[MAX_PATH + 1] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    MakeFolders("C:\\ProgramData\\VLTDRM");
    CloseHandle(CreateFileA(kTarget, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  void TearDown() override { CoUninitialize(); }
};

std::string VltMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const VltError& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace

TEST(UninstallEntry, ElevenValuesWithTheirTypesInThe32BitView) {
  WriteUninstallEntry(kInstallDir, "3.2.1", 3, 2);
  ExpectEntry("3.2.1", 3, 2);
  // A 32-bit program's entry lands in the 32-bit view of a 64-bit Windows.
  UniqueHkey native;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kWow64UninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, native.put()),
            ERROR_SUCCESS);
}

TEST(UninstallEntry, SecondRunOverwritesInPlaceAndKeepsOtherValues) {
  WriteUninstallEntry(kInstallDir, "3.2.1", 3, 2);
  const DWORD entries = SubkeyCount("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
  {
    UniqueHkey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS, key.put()), ERROR_SUCCESS);
    WriteRegistryText(key.get(), "Comments", "kept");
  }
  WriteUninstallEntry(kInstallDir, "4.10", 4, 10);
  ExpectEntry("4.10", 4, 10);
  EXPECT_EQ(SubkeyCount("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"), entries);
  UniqueHkey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, key.put()), ERROR_SUCCESS);
  EXPECT_EQ(ReadRegistryText(key.get(), "Comments"), "kept");
}

TEST(RegistryValues, RefusedWriteRaisesWithTheValueName) {
  UniqueHkey readOnly;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft", 0, KEY_READ, readOnly.put()), ERROR_SUCCESS);
  EXPECT_EQ(VltMessage([&] { WriteRegistryText(readOnly.get(), "DisplayName", "x"); }),
            "Failed to set data for 'DisplayName'");
  EXPECT_EQ(VltMessage([&] { WriteRegistryDword(readOnly.get(), "NoModify", 1); }),
            "Failed to set data for 'NoModify'");
}

TEST(RegistryValues, TextReaderTakesTextTypesOnly) {
  UniqueHkey key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VltTest\\Reader", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.put(), nullptr), ERROR_SUCCESS);
  const char unterminated[] = {'a', 'b', 'c'};
  RegSetValueExA(key.get(), "Unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), 3);
  RegSetValueExA(key.get(), "Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%x%"), 4);
  RegSetValueExA(key.get(), "Empty", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  const DWORD number = 5;
  RegSetValueExA(key.get(), "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  RegSetValueExA(key.get(), "Binary", 0, REG_BINARY, reinterpret_cast<const BYTE*>("ab"), 2);
  EXPECT_EQ(ReadRegistryText(key.get(), "Unterminated"), "abc");
  EXPECT_EQ(ReadRegistryText(key.get(), "Expand"), "%x%");
  EXPECT_EQ(ReadRegistryText(key.get(), "Empty"), "");
  EXPECT_EQ(ReadRegistryText(key.get(), "Missing"), "");
  EXPECT_EQ(VltMessage([&] { ReadRegistryText(key.get(), "Number"); }), "Invalid data type for 'Number'");
  EXPECT_EQ(VltMessage([&] { ReadRegistryText(key.get(), "Binary"); }), "Invalid data type for 'Binary'");
}

TEST_F(Shortcuts, DesktopAndProgramsLinksResolveToTargetAndFolder) {
  CreateShortcut(kTarget, "VeltraDRM", kShortcutInPrograms);
  CreateShortcut(kTarget, "VeltraDRM", kShortcutOnDesktop);
  const std::string programsLink = ShellFolder(CSIDL_PROGRAMS) + "\\VeltraDRM\\VeltraDRM.lnk";
  const std::string desktopLink = ShellFolder(CSIDL_DESKTOPDIRECTORY) + "\\VeltraDRM.lnk";
  for (const std::string& link : {programsLink, desktopLink}) {
    ASSERT_TRUE(PathExists(link)) << link;
    const LinkContents contents = ReadLink(link);
    EXPECT_EQ(contents.target, kTarget) << link;
    EXPECT_EQ(contents.workingDirectory, kInstallDir) << link;
  }
  // The current user's folders, not the all-users ones.
  EXPECT_FALSE(PathExists(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\VeltraDRM.lnk"));
  EXPECT_FALSE(PathExists(ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\VeltraDRM"));
}

TEST_F(Shortcuts, ExistingProgramsSubfolderIsReusedAndLinkReplaced) {
  const std::string folder = ShellFolder(CSIDL_PROGRAMS) + "\\VeltraDRM";
  MakeFolders(folder);
  CloseHandle(CreateFileA((folder + "\\readme.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  CreateShortcut("C:\\Old\\Old.exe", "VeltraDRM", kShortcutInPrograms);
  CreateShortcut(kTarget, "VeltraDRM", 7);  // any placement but 1 means the programs folder
  EXPECT_TRUE(PathExists(folder + "\\readme.txt"));
  EXPECT_EQ(ReadLink(folder + "\\VeltraDRM.lnk").target, kTarget);
}

TEST_F(Shortcuts, ProgramsSubfolderThatCannotBeCreatedRaises) {
  const std::string blocker = ShellFolder(CSIDL_PROGRAMS) + "\\VeltraDRM";
  DeleteFileA((blocker + "\\VeltraDRM.lnk").c_str());
  DeleteFileA((blocker + "\\readme.txt").c_str());
  RemoveDirectoryA(blocker.c_str());
  // A file of that name stands where the folder should be.
  CloseHandle(CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(PathExists(blocker));
  EXPECT_EQ(VltMessage([] { CreateShortcut(kTarget, "VeltraDRM", kShortcutInPrograms); }), "I/O error 183");
  DeleteFileA(blocker.c_str());
}

TEST(ShortcutsWithoutCom, ShellLinkObjectThatCannotBeCreatedRaises) {
  // A thread that never initialised COM cannot create the object.
  std::string message;
  std::thread([&] { message = VltMessage([] { CreateShortcut(kTarget, "VeltraDRM", kShortcutOnDesktop); }); }).join();
  EXPECT_EQ(message, "Shell link object not created (OLE error 800401F0)");
}

// System probes on the default scratch prefix (Windows 7, 64-bit). Other Windows versions and a
// 32-bit machine are covered by system_prefixes_test.sh on prefixes set up for them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include "base/Errors.h"
#include "system/Probes.h"
#include "system/Registry.h"
#include "tests/system/SystemTestSupport.h"

using namespace systest;

namespace {

constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";

// The PE machine field of a program: 0x14C for x86, 0x8664 for x64.
WORD MachineOf(const std::string& program) {
  const std::string bytes = ReadFileText(program);
  if (bytes.size() < 0x40) return 0;
  const auto peOffset = *reinterpret_cast<const std::uint32_t*>(bytes.data() + 0x3C);
  if (bytes.size() < peOffset + 6) return 0;
  return *reinterpret_cast<const WORD*>(bytes.data() + peOffset + 4);
}

DWORD ValueCount(HKEY root, const char* key) {
  UniqueHkey opened;
  DWORD count = 0;
  if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, opened.put()) == ERROR_SUCCESS) {
    RegQueryInfoKeyA(opened.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                     nullptr, nullptr, nullptr);
  }
  return count;
}

}  // namespace

TEST(Probes, DefaultPrefixIsWindows7On64Bits) {
  EXPECT_EQ(WindowsVersion().major, 6);
  EXPECT_EQ(WindowsVersion().minor, 1);
  EXPECT_FALSE(IsWindows10());
  // The machine's architecture, not that of this 32-bit process.
  EXPECT_EQ(GetNativeArchitecture(), kArchitectureAmd64);
}

TEST(Probes, ProcessIsFoundByFileNameWithAsciiCaseFolded) {
  const std::string folder = "C:\\VltTest\\processes";
  const std::string tray = CopyInto(TestHelper(), folder, "360TRAY.EXE");
  const std::string chinese = CopyInto(TestHelper(), folder, "\xB0\xB2\xC8\xAB\xCE\xC0\xCA\xBF.exe");
  ChildProcess trayProcess, chineseProcess;
  ASSERT_TRUE(StartProcess('"' + tray + "\" idle 60000", trayProcess));
  ASSERT_TRUE(StartProcess('"' + chinese + "\" idle 60000", chineseProcess));
  EXPECT_TRUE(WaitUntil([] { return IsProcessRunning("360Tray.exe"); }, 5000));
  EXPECT_TRUE(IsProcessRunning("360tray.exe"));
  EXPECT_TRUE(WaitUntil([] { return IsProcessRunning("\xB0\xB2\xC8\xAB\xCE\xC0\xCA\xBF.EXE"); }, 5000));
  EXPECT_FALSE(IsProcessRunning("360Tray"));
  EXPECT_FALSE(IsProcessRunning(folder + "\\360TRAY.EXE"));  // names only, never paths
  EXPECT_FALSE(IsProcessRunning("\xB0\xB2\xC8\xAB\xCE\xC0\xCA.exe"));
  // Several names from one list: any one running is enough, the order does not matter.
  EXPECT_TRUE(IsAnyProcessRunning({"VltNoSuchProgram.exe", "360tray.exe"}));
  EXPECT_TRUE(IsAnyProcessRunning({"\xB0\xB2\xC8\xAB\xCE\xC0\xCA\xBF.exe", "VltNoSuchProgram.exe"}));
  EXPECT_FALSE(IsAnyProcessRunning({"VltNoSuchProgram.exe", "360Tray"}));
  EXPECT_FALSE(IsAnyProcessRunning({}));

  TerminateProcess(trayProcess.process.get(), 0);
  WaitForSingleObject(trayProcess.process.get(), 5000);
  EXPECT_TRUE(WaitUntil([] { return !IsProcessRunning("360Tray.exe"); }, 5000));
}

TEST(Probes, OsVersionTextJoinsProductReleaseAndBuild) {
  UniqueHkey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_ALL_ACCESS, key.put()), ERROR_SUCCESS);
  const std::string product = ReadRegistryText(key.get(), "ProductName");
  const std::string build = ReadRegistryText(key.get(), "CurrentBuild");
  ASSERT_FALSE(product.empty());
  ASSERT_EQ(build, "7601");
  // Windows 7 has no ReleaseId: two spaces before the parenthesis.
  ASSERT_EQ(ReadRegistryText(key.get(), "ReleaseId"), "");
  EXPECT_EQ(GetOsVersionText(), product + "  (7601)");

  const char release[] = "2009";
  ASSERT_EQ(RegSetValueExA(key.get(), "ReleaseId", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(release),
                           sizeof release), ERROR_SUCCESS);
  EXPECT_EQ(GetOsVersionText(), product + " 2009 (7601)");

  const DWORD number = 2009;
  ASSERT_EQ(RegSetValueExA(key.get(), "ReleaseId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof number), ERROR_SUCCESS);
  try {
    GetOsVersionText();
    ADD_FAILURE() << "a DWORD ReleaseId must raise";
  } catch (const VltError& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'ReleaseId'");
  }
  RegDeleteValueA(key.get(), "ReleaseId");
}

TEST(Probes, GuidTextIs32UpperCaseHexDigitsAndNew) {
  const std::string first = NewGuidText();
  const std::string second = NewGuidText();
  for (const std::string& text : {first, second}) {
    ASSERT_EQ(text.size(), 32u) << text;
    for (char c : text) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << text;
  }
  EXPECT_NE(first, second);
  // Version 4 GUIDs: the 13th digit (first of the third group) is 4.
  EXPECT_EQ(first[12], '4');
}

TEST(Probes, ComputerNameIsTheNetBiosName) {
  const char* fromEnvironment = std::getenv("COMPUTERNAME");
  const std::string name = GetComputerNameText();
  EXPECT_FALSE(name.empty());
  if (fromEnvironment) {
    EXPECT_EQ(name, fromEnvironment);
  }
}

TEST(Probes, RedirectionSwitchesBetweenTheTwoSystemFolders) {
  char folder[MAX_PATH + 1] = {};
  GetSystemDirectoryA(folder, sizeof folder);
  const std::string program = std::string(folder) + "\\notepad.exe";
  EXPECT_EQ(MachineOf(program), IMAGE_FILE_MACHINE_I386);
  EXPECT_TRUE(DisableFsRedirection());
  EXPECT_EQ(MachineOf(program), IMAGE_FILE_MACHINE_AMD64);
  EXPECT_TRUE(RevertFsRedirection());
  EXPECT_EQ(MachineOf(program), IMAGE_FILE_MACHINE_I386);
}

// The raw bytes and type of the restart list, as the system keeps them; empty and 0 when missing.
std::pair<DWORD, std::vector<BYTE>> PendingRenamesValue() {
  UniqueHkey key;
  std::pair<DWORD, std::vector<BYTE>> value{0, {}};
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
    return value;
  }
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, &value.first, nullptr, &size) !=
      ERROR_SUCCESS) {
    return value;
  }
  value.second.resize(size);
  RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, &value.first, value.second.data(), &size);
  value.second.resize(size);
  return value;
}

TEST(Probes, PendingFileRenamesLoseOnlyTheInstallDirectorysEntries) {
  const std::string dir = "C:\\VltTest\\pending\\VLTDRM\\";
  const std::string ours = dir + "old copy.dll";
  const std::string oursBelow = dir + "sub\\VltDocExt.dll.old";
  // Another program's replacement at restart and an update's deletion, one with a name in the
  // system code page; and a folder whose name only begins like the Install directory's.
  const std::string otherNew = "C:\\VltTest\\pending\\Other\\new.dll";
  const std::string otherOld = "C:\\VltTest\\pending\\Other\\old.dll";
  const std::string update = "C:\\VltTest\\pending\\Other\\\xB8\xFC\xD0\xC2.tmp";
  const std::string sibling = "C:\\VltTest\\pending\\VLTDRM.1\\files.txt";
  MakeFolders(dir + "sub");
  MakeFolders("C:\\VltTest\\pending\\Other");
  MakeFolders("C:\\VltTest\\pending\\VLTDRM.1");
  for (const std::string& file : {ours, oursBelow, otherNew, otherOld, update, sibling}) vlttest::WriteFileText(file, "x");
  const auto queueOthers = [&] {
    ASSERT_TRUE(MoveFileExA(otherNew.c_str(), otherOld.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(MoveFileExA(update.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  };
  const auto queue = [](const std::string& file) {
    ASSERT_TRUE(MoveFileExA(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  };
  const auto clearValue = [] {
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, "PendingFileRenameOperations");
  };

  // What the system writes for the other programs' entries alone is what must be left.
  clearValue();
  queueOthers();
  queue(sibling);
  const auto othersOnly = PendingRenamesValue();
  ASSERT_EQ(othersOnly.first, static_cast<DWORD>(REG_MULTI_SZ));

  clearValue();
  queue(ours);
  queueOthers();
  queue(oursBelow);
  queue(sibling);
  ClearPendingFileRenames(dir);
  EXPECT_EQ(PendingRenamesValue(), othersOnly);
  EXPECT_TRUE(PathExists(ours));

  // Ours only: the value goes.
  const DWORD valuesBefore = ValueCount(HKEY_LOCAL_MACHINE, kSessionManagerKey);
  clearValue();
  queue(ours);
  queue(oursBelow);
  ClearPendingFileRenames(dir);
  EXPECT_FALSE(RegistryValueExists(HKEY_LOCAL_MACHINE, kSessionManagerKey, "PendingFileRenameOperations"));
  EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, kSessionManagerKey), valuesBefore - 1);

  // Nothing queued: nothing changes.
  ClearPendingFileRenames(dir);
  EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, kSessionManagerKey), valuesBefore - 1);

  // A value that is no list of pairs, or not a multi-string at all, is not ours to judge.
  UniqueHkey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_SET_VALUE, key.put()), ERROR_SUCCESS);
  const std::wstring unpaired = L"\\??\\C:\\VltTest\\pending\\VLTDRM\\old copy.dll";
  for (const DWORD type : {static_cast<DWORD>(REG_MULTI_SZ), static_cast<DWORD>(REG_BINARY)}) {
    ASSERT_EQ(RegSetValueExW(key.get(), L"PendingFileRenameOperations", 0, type,
                             reinterpret_cast<const BYTE*>(unpaired.c_str()),
                             static_cast<DWORD>((unpaired.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const auto malformed = PendingRenamesValue();
    ClearPendingFileRenames(dir);
    EXPECT_EQ(PendingRenamesValue(), malformed) << type;
  }
  clearValue();
}

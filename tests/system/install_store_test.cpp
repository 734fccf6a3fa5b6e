// Files stored in the Install directory: which names it takes, how a previous copy is kept and
// given back, what a file of another program held for a moment does, and that stored files stay
// as they were written until the store goes. A folder replaced by a link during a download is
// shown by the end-to-end scenarios (links cannot be made inside a test under Wine).
#include "system/InstallStore.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/system/SystemTestSupport.h"

using namespace systest;
using vlttest::WriteFileText;

namespace {

// Names in a folder, to see that nothing was left beside a file.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..") names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

DWORD LinkCount(const std::string& path) {
  const UniqueHandle file = OwnHandle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING,
                                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  return file && GetFileInformationByHandle(file.get(), &info) ? info.nNumberOfLinks : 0;
}

// A fetch that gives bytes and counts its calls.
struct Fetch {
  std::string bytes;
  int calls = 0;
  std::function<std::string_view()> operator()() {
    return [this]() -> std::string_view {
      ++calls;
      return bytes;
    };
  }
};

// A fresh Install directory of our own, held by a store.
class InstallStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = "C:\\VltTest\\store\\" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "\\";
    MakeFolders(dir_.substr(0, dir_.size() - 1));
    ASSERT_TRUE(store_.Open(dir_));
  }
  std::string dir_;
  InstallStore store_;
};

TEST_F(InstallStoreTest, StoresOnlyInsideTheInstallDirectoryAndMakesItsFolders) {
  WriteFileText(dir_ + "plain.txt", "a file");
  const struct {
    const char* name;
    bool stored;
  } cases[] = {
      {"files.txt", true},
      {"sub\\deeper\\x.dat", true},
      {"sub\\.\\y.dat", true},
      {"plain.txt\\x.dat", false},  // a file on the way
      {"sub. \\x.dat", false},      // names the system's paths never reach
      {"sub..\\x.dat", false},
      {"..\\outside.dat", false},
      {"sub\\..\\..\\outside.dat", false},
  };
  for (const auto& c : cases) {
    Fetch fetch{c.name};
    EXPECT_EQ(store_.Store(c.name, fetch()) == StoreResult::Stored, c.stored) << c.name;
    if (c.stored) {
      EXPECT_EQ(ReadFileText(dir_ + c.name), c.name);
    }
  }
  EXPECT_EQ(NamesIn(dir_ + "sub"), (std::vector<std::string>{"deeper", "y.dat"}));
  EXPECT_FALSE(PathExists("C:\\VltTest\\store\\outside.dat"));
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"files.txt", "plain.txt", "sub"}));

  InstallStore missing;
  EXPECT_FALSE(missing.Open("C:\\VltTest\\store\\nowhere\\VLTDRM\\"));
  Fetch fetch{"x"};
  EXPECT_EQ(missing.Store("a.dat", fetch()), StoreResult::NotStored);
  EXPECT_EQ(fetch.calls, 0);
  EXPECT_FALSE(PathExists("C:\\VltTest\\store\\nowhere"));
}

TEST_F(InstallStoreTest, StoredFilesCanBeReadButNotChangedUntilTheStoreGoes) {
  const std::string path = dir_ + "VltLocSvc.exe";
  auto store = std::make_unique<InstallStore>();
  ASSERT_TRUE(store->Open(dir_));
  Fetch fetch{"downloaded"};
  ASSERT_EQ(store->Store("VltLocSvc.exe", fetch()), StoreResult::Stored);

  // Readers as the loader, the Setup API and cmd open it.
  for (DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_DELETE},
                      DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    const UniqueHandle reader = OwnHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_EXECUTE, share, nullptr,
                                                      OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(reader) << share << ": error " << GetLastError();
  }
  // Nobody writes, renames or deletes it meanwhile.
  EXPECT_FALSE(OwnHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 7, nullptr, OPEN_EXISTING, 0, nullptr)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileA(path.c_str(), (path + ".aside").c_str()));
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(ReadFileText(path), "downloaded");
  // Nor does the folder it lies in go anywhere.
  const std::string folder = dir_.substr(0, dir_.size() - 1);
  EXPECT_FALSE(MoveFileA(folder.c_str(), (folder + ".aside").c_str()));

  // Storing the same name again lets the earlier copy go first.
  Fetch again{"again"};
  ASSERT_EQ(store->Store("VltLocSvc.exe", again()), StoreResult::Stored);
  EXPECT_EQ(ReadFileText(path), "again");

  store.reset();
  EXPECT_TRUE(MoveFileA(path.c_str(), (path + ".aside").c_str()));
  EXPECT_TRUE(DeleteFileA((path + ".aside").c_str()));
}

TEST_F(InstallStoreTest, ThePreviousCopyComesBackWhenNothingCameOrTheNameIsTaken) {
  const std::string path = dir_ + "comp.dll";
  WriteFileText(path, "previous");
  Fetch nothing{""};
  EXPECT_EQ(store_.Store("comp.dll", nothing()), StoreResult::NotStored);
  EXPECT_EQ(nothing.calls, 1);
  EXPECT_EQ(ReadFileText(path), "previous");
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"comp.dll"}));

  // A folder takes the name while the download runs: the new file cannot take it, the error
  // is told, and the previous copy stays beside it rather than being thrown away.
  const std::function<std::string_view()> folderMeanwhile = [&]() -> std::string_view {
    CreateDirectoryA(path.c_str(), nullptr);
    return "new";
  };
  EXPECT_EQ(store_.Store("comp.dll", folderMeanwhile), StoreResult::CannotCreate);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_EQ(ReadFileText(path + ".old"), "previous");
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"comp.dll", "comp.dll.old"}));
}

TEST_F(InstallStoreTest, ASecondNameOfAnotherFileIsReplacedNeverWrittenThrough) {
  const std::string theirs = "C:\\VltTest\\store\\theirs.ini";
  const std::string ours = dir_ + "Config.ini";
  WriteFileText(theirs, "[Their]\r\nKey=1\r\n");
  ASSERT_TRUE(CreateHardLinkA(ours.c_str(), theirs.c_str(), nullptr));
  ASSERT_EQ(LinkCount(ours), 2u);

  std::string text = "unread";
  ASSERT_TRUE(store_.ReadOwnFile("Config.ini", text));
  EXPECT_EQ(text, "") << "another file's bytes are not ours to carry over";
  EXPECT_EQ(store_.Replace("Config.ini", "[Info]\r\nGUID=1\r\n"), StoreResult::Stored);
  EXPECT_EQ(ReadFileText(ours), "[Info]\r\nGUID=1\r\n");
  EXPECT_EQ(ReadFileText(theirs), "[Their]\r\nKey=1\r\n");
  EXPECT_EQ(LinkCount(ours), 1u);
  ASSERT_TRUE(store_.ReadOwnFile("Config.ini", text));
  EXPECT_EQ(text, "[Info]\r\nGUID=1\r\n");

  // A download over the second name sets our name aside and deletes it: theirs keeps its bytes.
  ASSERT_TRUE(CreateHardLinkA((dir_ + "VltSyncSvc.ini").c_str(), theirs.c_str(), nullptr));
  Fetch fetch{"downloaded"};
  EXPECT_EQ(store_.Store("VltSyncSvc.ini", fetch()), StoreResult::Stored);
  EXPECT_EQ(ReadFileText(dir_ + "VltSyncSvc.ini"), "downloaded");
  EXPECT_EQ(ReadFileText(theirs), "[Their]\r\nKey=1\r\n");
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"Config.ini", "VltSyncSvc.ini"}));

  // A folder is no file of ours to read.
  MakeFolders(dir_ + "dir.ini");
  EXPECT_FALSE(store_.ReadOwnFile("dir.ini", text));
}

// A previous copy that another program (a scanner) has open, sharing reading and writing but not
// deletion, so it can be neither renamed nor deleted meanwhile.
UniqueHandle OpenAsAScanner(const std::string& path) {
  return OwnHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr));
}

TEST_F(InstallStoreTest, APreviousCopyAScannerHoldsIsReplacedOnceItLetsGo) {
  const std::string path = dir_ + "VltLocSvc.exe";
  WriteFileText(path, "previous");
  UniqueHandle scanner = OpenAsAScanner(path);
  ASSERT_TRUE(scanner);
  ASSERT_FALSE(MoveFileA(path.c_str(), (path + ".x").c_str())) << "the test needs a copy that cannot be renamed";
  std::thread letGo([&] {
    Sleep(1000);
    scanner.reset();
  });
  Fetch fetch{"downloaded"};
  const ULONGLONG took = ElapsedMs([&] { EXPECT_EQ(store_.Store("VltLocSvc.exe", fetch()), StoreResult::Stored); });
  letGo.join();
  EXPECT_GE(took, 900u) << "stored before the scanner let go";
  EXPECT_EQ(ReadFileText(path), "downloaded");
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"VltLocSvc.exe"}));
}

TEST_F(InstallStoreTest, APreviousCopyAScannerNeverLetsGoIsKeptAndNothingIsFetched) {
  const std::string path = dir_ + "VltLocSvc.exe";
  WriteFileText(path, "previous");
  const UniqueHandle scanner = OpenAsAScanner(path);
  ASSERT_TRUE(scanner);
  Fetch fetch{"downloaded"};
  const ULONGLONG took = ElapsedMs([&] { EXPECT_EQ(store_.Store("VltLocSvc.exe", fetch()), StoreResult::NotStored); });
  EXPECT_GE(took, kInUseRetryTimeMs - 100) << "gave up before the retry time";
  EXPECT_EQ(fetch.calls, 0);
  EXPECT_EQ(ReadFileText(path), "previous");
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"VltLocSvc.exe"}));
}

}  // namespace

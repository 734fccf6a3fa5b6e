// The cloud operations on real Windows files (under Wine), against the component server
// started from this build tree on a free loopback port, with its own product folder and logs.
#include "cloud/CloudOps.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "base/Errors.h"
#include "cloud/HttpClient.h"
#include "system/Handles.h"
#include "system/Probes.h"
#include "tests/cloud/ScriptedServer.h"
#include "tests/support/TempFolder.h"

namespace {
using vlttest::PathExists;
using vlttest::ReadFileText;
using vlttest::WriteFileText;

// Yields an empty string both when the variable is unset (length 0) and when its value does not
// fit the buffer, because GetEnvironmentVariableA then returns the size it would need, which is at
// least sizeof value.
std::string Env(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? value : "";
}

// The component server of this build tree, as a child process of the test.
class ComponentServer {
 public:
  ComponentServer(const std::string& folder, const std::vector<std::string>& faults) : folder_(folder) {
    const std::string exe = Env("VLT_BUILD_DIR") + "\\tools\\server\\vlt_component_server.exe";
    // Every path is quoted so folders with spaces survive the command line; the product, port
    // file, request log and report log all live under the test's own folder.
    std::string command = "\"" + exe + "\" --root \"" + folder + "\\product\" --port 0 --port-file \"" + folder +
                          "\\port\" --log \"" + folder + "\\requests.log\" --reports \"" + folder + "\\reports.log\"";
    for (const std::string& fault : faults) command += " --fault \"" + fault + "\"";
    STARTUPINFOA startup{sizeof startup};
    PROCESS_INFORMATION info{};
    // CreateProcessA may write into its command line buffer, so it gets the string's writable
    // data() rather than c_str().
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      ADD_FAILURE() << "cannot start " << exe << ": error " << ::GetLastError();
      return;
    }
    // Only the process handle is kept, for the destructor; the thread handle is not needed and is
    // closed at once.
    process_.reset(info.hProcess);
    ::CloseHandle(info.hThread);
    // A port file read as "51234\r\n" is trimmed to "51234". The wait ends once that text is
    // non-empty, which is also why callers delete a stale port file before starting a second
    // server in the same folder.
    vlttest::WaitUntil([&] {
      std::string text = ReadFileText(folder + "\\port");
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      port_ = text;
      return !port_.empty();
    }, 10000);
    EXPECT_FALSE(port_.empty()) << "the component server did not start";
  }
  // Terminates the server and waits up to 10 s for it to exit, so a following server or a file
  // deletion in the same folder does not meet a process still holding the logs.
  ~ComponentServer() {
    if (process_) {
      ::TerminateProcess(process_.get(), 0);
      ::WaitForSingleObject(process_.get(), 10000);
    }
  }

  std::string BaseUrl() const { return "http://127.0.0.1:" + port_ + "/"; }
  std::string Log() const { return ReadFileText(folder_ + "\\requests.log"); }
  std::string Reports() const { return ReadFileText(folder_ + "\\reports.log"); }
  // Counts occurrences of "REQUEST " in the request log, resuming one character past each hit so
  // every entry is counted once; an empty log gives 0.
  int Requests() const {
    const std::string log = Log();
    int count = 0;
    for (std::size_t at = log.find("REQUEST "); at != std::string::npos; at = log.find("REQUEST ", at + 1)) ++count;
    return count;
  }

 private:
  std::string folder_;
  std::string port_;
  UniqueHandle process_;
};

class CloudOps : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT inside SetUp ends the test before its body runs if the folders cannot be made.
    ASSERT_TRUE(::CreateDirectoryA((folder_ + "\\product").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA((folder_ + "\\install").c_str(), nullptr));
    // A component with every byte value, larger than one receive.
    for (int i = 0; i < 300000; ++i) component_ += static_cast<char>((i * 31 + i / 256) & 0xFF);
    WriteFileText(folder_ + "\\product\\comp.dll", component_);
  }
  // The server process and the store are released explicitly, before the fixture's members are
  // destroyed, so neither still holds files in the temporary folder when it goes.
  void TearDown() override {
    server_.reset();
    store_.reset();
  }

  // The new server is built before the old one is released, so tests that start several servers
  // reset server_ themselves first.
  ComponentServer& StartServer(const std::vector<std::string>& faults = {}) {
    server_ = std::make_unique<ComponentServer>(folder_, faults);
    return *server_;
  }
  std::string Target(const std::string& name = "comp.dll") const { return folder_ + "\\install\\" + name; }
  // The test's Install directory, held afresh as an installation holds it; the files an earlier
  // store held are let go.
  InstallStore& Store() {
    // Open is given the install path with its trailing backslash; each call replaces any earlier
    // store.
    store_ = std::make_unique<InstallStore>();
    EXPECT_TRUE(store_->Open(folder_ + "\\install\\"));
    return *store_;
  }

  // temp_ is declared before folder_ so it is constructed first, and folder_ can be initialised
  // from its path.
  vlttest::TempFolder temp_{"vlt-cloud"};
  const std::string folder_ = temp_.Path();
  std::string component_;
  std::unique_ptr<ComponentServer> server_;
  std::unique_ptr<InstallStore> store_;
};

TEST_F(CloudOps, DownloadCreatesTheFileAndItsFoldersWithOneWellFormedRequest) {
  ComponentServer& server = StartServer();
  const std::string target = Target("new\\deeper\\comp.dll");
  // The target lies two folders deep under install, neither of which exists yet, so the download
  // must create them.
  EXPECT_TRUE(DownloadFile(Store(), "new\\deeper\\comp.dll", "comp.dll", server.BaseUrl()));
  EXPECT_TRUE(ReadFileText(target) == component_);
  EXPECT_FALSE(PathExists(target + ".old"));
  EXPECT_EQ(server.Requests(), 1);
  const std::string log = server.Log();
  EXPECT_NE(log.find("MESSAGE aFlag=DownloadFile\nMESSAGE FileName=comp.dll\nMESSAGE MsgHash="), std::string::npos) << log;
  EXPECT_NE(log.find("HASH ok"), std::string::npos);
  EXPECT_NE(log.find("\nHEADER Host: 127.0.0.1:" + server.BaseUrl().substr(17, server.BaseUrl().size() - 18) +
                     "\nHEADER Accept: text/html, */*\nHEADER Accept-Encoding: identity\n"
                     "HEADER User-Agent: Mozilla/3.0 (compatible; Indy Library)\nMESSAGE"),
            std::string::npos)
      << log;
}

TEST_F(CloudOps, DownloadReplacesThePreviousCopyAndRemovesTheBackup) {
  ComponentServer& server = StartServer();
  WriteFileText(Target(), "previous");
  EXPECT_TRUE(DownloadFile(Store(), "comp.dll", "comp.dll", server.BaseUrl()));
  EXPECT_TRUE(ReadFileText(Target()) == component_);
  EXPECT_FALSE(PathExists(Target() + ".old"));
}

TEST_F(CloudOps, DownloadThatNeverSucceedsTriesFourTimesAndPutsThePreviousCopyBack) {
  // A body cut short is a failed attempt like any other: never stored as the component.
  for (const char* fault : {"refuse", "close", "500", "truncate", "midbody", "redirect"}) {
    // Each fault named here is expected to make every attempt fail, so the call returns false
    // after exactly four requests.
    ComponentServer& server = StartServer({std::string("comp.dll=") + fault});
    WriteFileText(Target(), "previous");
    EXPECT_FALSE(DownloadFile(Store(), "comp.dll", "comp.dll", server.BaseUrl())) << fault;
    EXPECT_EQ(server.Requests(), 4) << fault;
    EXPECT_EQ(ReadFileText(Target()), "previous") << fault;
    EXPECT_FALSE(PathExists(Target() + ".old")) << fault;
    // Before the next fault runs, the server is stopped and its request log and port file are
    // deleted, so the next server's count starts at zero and the wait does not read the old port.
    server_.reset();
    ::DeleteFileA((folder_ + "\\requests.log").c_str());
    ::DeleteFileA((folder_ + "\\port").c_str());
  }
}

TEST_F(CloudOps, DownloadWithTheServerDownKeepsThePreviousCopy) {
  std::uint16_t closedPort;
  {
    // The listener exists only to claim a free port; it closes at the end of the block, leaving a
    // port with nothing listening on it.
    UniqueSocket listener = ListenLoopback(0);
    closedPort = BoundPort(listener.get());
  }
  WriteFileText(Target(), "previous");
  EXPECT_FALSE(DownloadFile(Store(), "comp.dll", "comp.dll", "http://127.0.0.1:" + std::to_string(closedPort) + "/"));
  EXPECT_EQ(ReadFileText(Target()), "previous");
  EXPECT_FALSE(PathExists(Target() + ".old"));
}

TEST_F(CloudOps, DownloadRecoversOnALaterAttemptWithOnlyThatAttemptsBytes) {
  struct Case {
    const char* fault;
    int requests;
  } cases[] = {{"comp.dll=truncate*1", 2}, {"comp.dll=midbody*2", 3}, {"comp.dll=500*3", 4},
               {"comp.dll=chunked", 1},    {"comp.dll=nolength", 1}};
  for (const Case& c : cases) {
    ComponentServer& server = StartServer({c.fault});
    EXPECT_TRUE(DownloadFile(Store(), "comp.dll", "comp.dll", server.BaseUrl())) << c.fault;
    EXPECT_EQ(server.Requests(), c.requests) << c.fault;
    EXPECT_TRUE(ReadFileText(Target()) == component_) << c.fault << ": " << ReadFileText(Target()).size() << " bytes";
    server_.reset();
    ::DeleteFileA((folder_ + "\\requests.log").c_str());
    ::DeleteFileA((folder_ + "\\port").c_str());
    // The store is released before the target is deleted, since a store may still hold the files
    // it opened.
    store_.reset();
    ::DeleteFileA(Target().c_str());
  }
}

TEST_F(CloudOps, DrippingAnswerEndsItsAttemptAfterTheLowSpeedTime) {
  // One byte a second: no single wait comes near the read limit, only the low-speed rule (under
  // 1 KiB/s for 30 s) ends the attempt; the next attempt brings the whole file.
  ComponentServer& server = StartServer({"comp.dll=drip*1"});
  const ULONGLONG started = ::GetTickCount64();
  EXPECT_TRUE(DownloadFile(Store(), "comp.dll", "comp.dll", server.BaseUrl()));
  const ULONGLONG elapsed = ::GetTickCount64() - started;
  // The lower bound allows 100 ms of timer slack; the upper bound allows 15 s for the second
  // attempt and the server's start-up on top of the low-speed time.
  EXPECT_GE(elapsed, kLowSpeedTimeMs - 100);
  EXPECT_LT(elapsed, kLowSpeedTimeMs + 15000);
  EXPECT_EQ(server.Requests(), 2);
  EXPECT_TRUE(ReadFileText(Target()) == component_);
  EXPECT_NE(server.Log().find("ANSWER fault drip 300000\n"), std::string::npos);
}

TEST_F(CloudOps, EmptyAnswerIsAFailedDownloadAfterOneRequest) {
  ComponentServer& server = StartServer({"comp.dll=empty"});
  WriteFileText(Target(), "previous");
  EXPECT_FALSE(DownloadFile(Store(), "comp.dll", "comp.dll", server.BaseUrl()));
  // An empty answer gives one request and no retries, unlike the faults in the four-attempt test.
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_EQ(ReadFileText(Target()), "previous");
  EXPECT_FALSE(PathExists(Target() + ".old"));
  // A name the product does not have, or one that reaches outside its folder, is answered the
  // same way.
  for (const char* name : {"missing.dll", "..\\product\\comp.dll", "../product/comp.dll"}) {
    EXPECT_FALSE(DownloadFile(Store(), "other.dll", name, server.BaseUrl())) << name;
    EXPECT_FALSE(PathExists(Target("other.dll"))) << name;
  }
  const std::string log = server.Log();
  const std::size_t escape = log.find("MESSAGE FileName=../product/comp.dll\n");
  ASSERT_NE(escape, std::string::npos) << log;
  // The position of the first "ANSWER 200 0" after the escaping request must be the position of
  // the first ANSWER there, so the answer to that request is the empty one.
  EXPECT_EQ(log.find("ANSWER 200 0\n", escape), log.find("ANSWER", escape)) << "an empty answer, not the file: " << log.substr(escape, 300);
}

TEST_F(CloudOps, BackupThatCannotBeDeletedMovesToTheNextNumberedNameAndGoesAtRestart) {
  ComponentServer& server = StartServer();
  WriteFileText(Target(), "previous");
  WriteFileText(Target() + ".old", "older");
  WriteFileText(Target() + ".old0", "oldest");
  // A read-only file cannot be deleted, but it can be renamed.
  ASSERT_TRUE(::SetFileAttributesA((Target() + ".old").c_str(), FILE_ATTRIBUTE_READONLY));
  // The test checks its own setup: the backup really is undeletable, so the rename path is what
  // gets exercised.
  ASSERT_FALSE(::DeleteFileA((Target() + ".old").c_str())) << "the test needs an undeletable backup";

  EXPECT_TRUE(DownloadFile(Store(), "comp.dll", "comp.dll", server.BaseUrl()));
  EXPECT_TRUE(ReadFileText(Target()) == component_);
  EXPECT_FALSE(PathExists(Target() + ".old"));
  // Because .old0 is already taken, the undeletable .old goes to .old1 and the older .old0 is left
  // untouched.
  EXPECT_EQ(ReadFileText(Target() + ".old0"), "oldest");
  EXPECT_EQ(ReadFileText(Target() + ".old1"), "older");

  // The numbered backup is in Windows' list of deletions at the next restart.
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  UniqueHkey owner(key);
  // A 64 KiB buffer; a larger value would make RegQueryValueExA return ERROR_MORE_DATA, and the
  // assert would stop the test.
  std::vector<char> value(65536);
  DWORD size = static_cast<DWORD>(value.size());
  ASSERT_EQ(::RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(value.data()), &size),
            ERROR_SUCCESS);
  const std::string pending(value.data(), size);
  const std::string entry = "\\??\\" + Target() + ".old1";
  const std::size_t at = pending.find(entry + '\0');
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(pending[at + entry.size() + 1], '\0') << "deletion, not a rename";
}

TEST_F(CloudOps, FileThatCannotBeSetAsideFailsWithoutARequest) {
  ComponentServer& server = StartServer();
  WriteFileText(Target(), "previous");
  // Opening with share mode 0 means no one else may rename or delete the file while the handle is
  // held. The download therefore cannot set the old copy aside and gives up before sending
  // anything.
  const HANDLE held = ::CreateFileA(Target().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  UniqueHandle holder(held);
  EXPECT_FALSE(DownloadFile(Store(), "comp.dll", "comp.dll", server.BaseUrl()));
  holder.reset();
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_EQ(ReadFileText(Target()), "previous");
  EXPECT_FALSE(PathExists(Target() + ".old"));
}

TEST_F(CloudOps, BackupThatCannotBeDeletedNorRenamedFailsWithoutARequest) {
  ComponentServer& server = StartServer();
  WriteFileText(Target(), "previous");
  WriteFileText(Target() + ".old", "older");
  // Sharing read only, without delete sharing, blocks both deleting and renaming the backup.
  // Nothing moves: no request, no .old0, and both copies stay as they were.
  const HANDLE held = ::CreateFileA((Target() + ".old").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  UniqueHandle holder(held);
  EXPECT_FALSE(DownloadFile(Store(), "comp.dll", "comp.dll", server.BaseUrl()));
  holder.reset();
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_EQ(ReadFileText(Target()), "previous");
  EXPECT_EQ(ReadFileText(Target() + ".old"), "older");
  EXPECT_FALSE(PathExists(Target() + ".old0"));
}

TEST_F(CloudOps, TargetThatCannotBeCreatedRaisesItsErrorAndLosesNothing) {
  WriteFileText(Target(), "previous");
  // Once the previous copy is set aside and the request is in, a folder takes the file's name.
  ScriptedReply reply{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew"};
  // The hook runs after the request arrives and before the answer is sent, so a folder takes the
  // target's name only after the previous copy has been renamed to .old.
  reply.beforeReply = [&] { ::CreateDirectoryA(Target().c_str(), nullptr); };
  ScriptedServer scripted({reply});
  try {
    // The call must raise VltError; a normal return, whatever its value, fails the test.
    const bool written = DownloadFile(Store(), "comp.dll", "comp.dll", scripted.Url("/"));
    FAIL() << "no error raised; the download returned " << written;
  } catch (const VltError& error) {
    const std::string prefix = "Cannot create file \"" + Target() + "\". ";
    EXPECT_EQ(std::string(error.what()).substr(0, prefix.size()), prefix) << error.what();
    // The message must run past the fixed prefix, since the system's error text follows it.
    EXPECT_GT(std::string(error.what()).size(), prefix.size()) << "the system's error text follows";
  }
  // The name is taken, so the previous copy stays beside it rather than being thrown away.
  EXPECT_EQ(ReadFileText(Target() + ".old"), "previous");
  ::RemoveDirectoryA(Target().c_str());
}

TEST_F(CloudOps, ReportWritesConfigFirstThenSendsOneSealedReport) {
  ComponentServer& server = StartServer();
  const std::string installDir = folder_ + "\\install\\";
  // UpdateInstInfo is given the store of the install folder and writes Config.ini there, then
  // sends one request that the server logs and seals.
  UpdateInstInfo(Store(), server.BaseUrl());
  char guid[64] = {};
  ::GetPrivateProfileStringA("Info", "GUID", "", guid, sizeof guid, (installDir + "Config.ini").c_str());
  ASSERT_EQ(std::string(guid).size(), 32u) << guid;
  EXPECT_EQ(std::string(guid).find_first_not_of("0123456789ABCDEF"), std::string::npos) << guid;
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_NE(server.Log().find("HASH ok"), std::string::npos);
  // The server's report line has the three fields in this order, tab-separated, and ends with a
  // newline.
  EXPECT_EQ(server.Reports(), "DevName=" + GetComputerNameText() + "\tGUID=" + guid + "\tOSVersion=" + GetOsVersionText() + "\n");
}

TEST_F(CloudOps, ReportWithTheServiceDownStillRecordsANewGuid) {
  std::uint16_t closedPort;
  {
    UniqueSocket listener = ListenLoopback(0);
    closedPort = BoundPort(listener.get());
  }
  const std::string installDir = folder_ + "\\install\\";
  const std::string config = installDir + "Config.ini";
  WriteFileText(config, "[Other]\r\nKeep=1\r\n");
  std::string guids[2];
  for (std::string& guid : guids) {
    // Each call against the closed port must neither throw nor skip writing the GUID; the two
    // calls must leave different GUIDs, and the unrelated [Other] section must survive.
    EXPECT_NO_THROW(UpdateInstInfo(Store(), "http://127.0.0.1:" + std::to_string(closedPort) + "/"));
    char value[64] = {};
    ::GetPrivateProfileStringA("Info", "GUID", "", value, sizeof value, config.c_str());
    guid = value;
    EXPECT_EQ(guid.size(), 32u);
    EXPECT_EQ(guid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << guid;
  }
  EXPECT_NE(guids[0], guids[1]);
  char kept[8] = {};
  ::GetPrivateProfileStringA("Other", "Keep", "", kept, sizeof kept, config.c_str());
  EXPECT_STREQ(kept, "1");
}

// A Unicode Config.ini (the client may write one) stays Unicode: other sections keep every byte,
// characters code page 936 lacks included, and the GUID is readable through both profile APIs.
TEST_F(CloudOps, ReportKeepsAUnicodeConfigUnicode) {
  const auto littleEndian = [](std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  const std::u16string name = u"\u0E01\u0E32\U0001F600";  // Thai and an emoji: neither is in GBK
  // The FF FE prefix is the UTF-16 little-endian byte order mark, which marks the file as Unicode
  // for the profile APIs.
  const std::string original = "\xFF\xFE" + littleEndian(u"[Other]\r\nName=" + name + u"\r\n");
  const std::string config = folder_ + "\\install\\Config.ini";
  WriteFileText(config, original);

  ComponentServer& server = StartServer();
  UpdateInstInfo(Store(), server.BaseUrl());

  char guid[64] = {};
  ::GetPrivateProfileStringA("Info", "GUID", "", guid, sizeof guid, config.c_str());
  ASSERT_EQ(std::string(guid).size(), 32u) << guid;
  // Widening each character on its own is exact here because the GUID is 32 hex digits, all ASCII.
  const std::u16string wideGuid(guid, guid + 32);
  // The file must be the original bytes unchanged, followed by the new section in the same
  // UTF-16LE encoding.
  EXPECT_EQ(ReadFileText(config), original + littleEndian(u"[Info]\r\nGUID=" + wideGuid + u"\r\n"));
  wchar_t wide[64] = {};
  // Widening the path byte by byte assumes the temporary folder's path is ASCII.
  const std::wstring wideConfig(config.begin(), config.end());
  ::GetPrivateProfileStringW(L"Info", L"GUID", L"", wide, 64, wideConfig.c_str());
  // wchar_t is 16 bits on Windows, so the buffer can be read as char16_t for comparison.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), wideGuid);
  ::GetPrivateProfileStringW(L"Other", L"Name", L"", wide, 64, wideConfig.c_str());
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), name);
}

TEST_F(CloudOps, ReportThatCannotWriteConfigRaisesAndSendsNothing) {
  ComponentServer& server = StartServer();
  const std::string installDir = folder_ + "\\no-such-folder\\";
  InstallStore store;
  // Open fails because the folder does not exist, and the same store is then passed on to show the
  // config write fails first.
  EXPECT_FALSE(store.Open(installDir));
  try {
    UpdateInstInfo(store, server.BaseUrl());
    FAIL() << "no error raised";
  } catch (const VltError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + installDir + "Config.ini");
  }
  // No request is made: the config is written before anything is sent, so a failed write stops the
  // report.
  EXPECT_EQ(server.Requests(), 0);
}

TEST(CheckOutSvcStatus, TrueOnlyForExactlyOK) {
  struct Case {
    std::string reply;
    bool expected;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK", true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nOK\r\n", false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false},
      {"HTTP/1.1 500 Error\r\nContent-Length: 2\r\n\r\nOK", false},
  };
  for (const Case& c : cases) {
    // A one-reply script; the server keeps the connection open afterwards, and the recorded
    // request is read once the call returns.
    ScriptedServer server({{c.reply}});
    EXPECT_EQ(CheckOutSvcStatus(server.Url("/")), c.expected) << c.reply;
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The single unsealed line "aFlag=CheckOutSvcStatus" scrambled: 2 + 2 x 25 digits.
    EXPECT_EQ(requests[0].find("GET /"), 0u);
    // Searching from index 4 skips the space after "GET". The target's space then sits at 5 + 52 =
    // 57, right after the "/" and the 52-character scrambled query.
    EXPECT_EQ(requests[0].find(' ', 4), 5u + 52u) << requests[0];
  }
}

TEST(CheckOutSvcStatus, FalseWhenRefusedOrSilentWithinAFewSeconds) {
  std::uint16_t closedPort;
  {
    UniqueSocket listener = ListenLoopback(0);
    closedPort = BoundPort(listener.get());
  }
  EXPECT_FALSE(CheckOutSvcStatus("http://127.0.0.1:" + std::to_string(closedPort) + "/"));

  // A silent reply sends nothing and keeps the connection open until the client gives up, so only
  // the client's own time limit can end the check.
  ScriptedServer silent({{"", ScriptedReply::KeepOpen, true}});
  const ULONGLONG started = ::GetTickCount64();
  EXPECT_FALSE(CheckOutSvcStatus(silent.Url("/")));
  const ULONGLONG elapsed = ::GetTickCount64() - started;
  // The lower bound shows the check waited about its one second; the upper bound shows it did not
  // wait for the server.
  EXPECT_GE(elapsed, 900u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(CheckOutSvcStatus, OneSecondBoundsTheWholeExchangeWithADrippingService) {
  // "OK" one byte every 0.9 s: every wait ends inside the second, the exchange does not.
  ScriptedReply dripping{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK"};
  dripping.dripMs = 900;
  ScriptedServer service({dripping});
  const ULONGLONG started = ::GetTickCount64();
  EXPECT_FALSE(CheckOutSvcStatus(service.Url("/")));
  const ULONGLONG elapsed = ::GetTickCount64() - started;
  EXPECT_GE(elapsed, 950u);
  // At 900 ms a byte, the 2-byte body and its head take far longer than a second, so the call
  // returning in under 2.5 s shows the exchange as a whole is bounded. The server's drip loop
  // checks stopping_, so its destructor ends the drip early.
  EXPECT_LT(elapsed, 2500u);
}
}  // namespace

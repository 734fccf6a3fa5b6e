// The component server as the other tests and the demo use it: a native process on a free
// loopback port with a product folder, a request log, a report log and fault rules.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cloud/HttpClient.h"
#include "cloud/HttpErrors.h"
#include "cloud/RequestMessage.h"

// environ is handed to posix_spawn, so each spawned server runs with this test process's
// environment.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, because
// nothing is inserted from an unopened buffer.
std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each test owns a temporary folder holding the product folder, the port file and both logs; Start
// spawns the server against that folder and TearDown stops it and removes everything.
class ComponentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and the process id keep different tests, and concurrent runs of one test, out
    // of each other's folders.
    folder_ = fs::temp_directory_path() /
              ("vlt-server-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "product");
    // The one file every test can fetch; its 8 bytes are what "ANSWER 200 8" in the first test
    // counts.
    std::ofstream(folder_ / "product" / "files.txt", std::ios::binary) << "[Info]\r\n";
  }
  void TearDown() override {
    // pid_ stays 0 unless a spawn succeeded, so only a started server is signalled; waitpid reaps
    // it before its folder goes.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(folder_);
  }

  void Start(const std::vector<std::string>& extra = {}) {
    // Port 0 lets the server pick a free port and write it to the port file, which is the only way
    // the test learns it.
    std::vector<std::string> args = {VLT_COMPONENT_SERVER, "--root", (folder_ / "product").string(), "--port", "0",
                                     "--port-file", (folder_ / "port").string(), "--log",
                                     (folder_ / "requests.log").string(), "--reports", (folder_ / "reports.log").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay alive and unchanged until
    // posix_spawn has run; data() gives the non-const char* it takes.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A failed ASSERT here returns only from Start, not from the calling test.
    ASSERT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Polls every 50 ms, at most 200 times (about 10 s), until the port file holds a word; while
    // the file is missing or empty the read leaves port_ empty.
    for (int waited = 0; waited < 200 && port_.empty(); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream(folder_ / "port") >> port_;
    }
    ASSERT_FALSE(port_.empty()) << "the server did not start";
  }

  std::string Url(const RequestLines& lines) const { return "http://127.0.0.1:" + port_ + "/" + ScrambledRequest(lines); }
  std::string Download(const std::string& name) const {
    return Url(BuildRequestLines("DownloadFile", {{"FileName", name}}, true));
  }
  std::string Log() const { return ReadText(folder_ / "requests.log"); }

  fs::path folder_;
  pid_t pid_ = 0;
  std::string port_;
};

TEST_F(ComponentServerTest, ServesFilesAndLogsEachRequestDecoded) {
  Start();
  HttpClient client;
  EXPECT_EQ(client.GetText(Download("files.txt")), "[Info]\r\n");
  // A missing file is answered with 200 and an empty body, as "ANSWER 200 0" below shows, not with
  // an error status.
  EXPECT_EQ(client.GetText(Download("nothing.txt")), "");
  const std::string log = Log();
  EXPECT_NE(log.find("REQUEST 1 GET /"), std::string::npos) << log;
  EXPECT_NE(log.find("HEADER Host: 127.0.0.1:" + port_ + "\nHEADER Accept: text/html, */*\n"), std::string::npos);
  EXPECT_NE(log.find("MESSAGE aFlag=DownloadFile\nMESSAGE FileName=files.txt\nMESSAGE MsgHash="), std::string::npos);
  EXPECT_NE(log.find("HASH ok\nANSWER 200 8\nEND\n"), std::string::npos) << log;
  EXPECT_NE(log.find("HASH ok\nANSWER 200 0\nEND\n"), std::string::npos) << log;
}

TEST_F(ComponentServerTest, ServesSubFoldersButNothingOutsideTheProductFolder) {
  fs::create_directories(folder_ / "product" / "sub");
  std::ofstream(folder_ / "product" / "sub" / "x.dll", std::ios::binary) << "inside";
  std::ofstream(folder_ / "secret.txt", std::ios::binary) << "outside";
  std::ofstream(folder_ / "product" / ".hidden", std::ios::binary) << "hidden";
  Start();
  HttpClient client;
  EXPECT_EQ(client.GetText(Download("sub\\x.dll")), "inside");
  EXPECT_EQ(client.GetText(Download("sub/x.dll")), "inside");
  // Parent steps, absolute and drive paths, a hidden name, a folder itself and an empty path
  // segment must each give an empty answer.
  for (const char* name : {"..\\secret.txt", "../secret.txt", "sub\\..\\..\\secret.txt", "/etc/passwd",
                           "C:\\x.dll", ".hidden", "sub\\", "sub", "sub\\\\x.dll"}) {
    EXPECT_EQ(client.GetText(Download(name)), "") << name;
  }
}

TEST_F(ComponentServerTest, RecordsReportsWithTheirBytesAndRefusesBadSeals) {
  Start();
  HttpClient client;
  // DevName in GBK stays GBK in the report log.
  EXPECT_EQ(client.GetText(Url(BuildRequestLines(
                "UpdateInstInfo", {{"DevName", "PC-\xD6\xD0"}, {"GUID", "0123456789ABCDEF0123456789ABCDEF"}, {"OSVersion", ""}},
                true))),
            "OK");
  // One line per report, fields in the order sent, tab-separated, with an empty value kept as
  // "OSVersion=".
  EXPECT_EQ(ReadText(folder_ / "reports.log"), "DevName=PC-\xD6\xD0\tGUID=0123456789ABCDEF0123456789ABCDEF\tOSVersion=\n");

  RequestLines forged = BuildRequestLines("DownloadFile", {{"FileName", "files.txt"}}, true);
  // Entry 1 is the FileName line; changing it after the seal was built leaves MsgHash no longer
  // matching.
  forged[1] = "FileName=other.txt";
  try {
    client.GetText(Url(forged));
    FAIL() << "a forged seal was answered";
  } catch (const HttpProtocolError& error) {
    EXPECT_EQ(error.Code, 400);
  }
  try {
    client.GetText("http://127.0.0.1:" + port_ + "/NOTHEX");
    FAIL() << "a path that does not unscramble was answered";
  } catch (const HttpProtocolError& error) {
    EXPECT_EQ(error.Code, 400);
  }
  // A refused request is logged with its status and no body length.
  EXPECT_NE(Log().find("HASH bad\nANSWER 400\n"), std::string::npos);
}

TEST_F(ComponentServerTest, FaultRulesFromARulesFileCountDown) {
  // The rules file takes # comments, CRLF endings and blank lines; "500*2" fails the first two
  // downloads of that name with 500, and "silent" leaves UpdateInstInfo unanswered.
  std::ofstream(folder_ / "rules.txt") << "# first two downloads of files.txt fail\r\nfiles.txt=500*2\n\nUpdateInstInfo=silent\n";
  Start({"--rules", (folder_ / "rules.txt").string()});
  for (int attempt = 0; attempt < 2; ++attempt) {
    HttpClient client;
    EXPECT_THROW(client.GetText(Download("files.txt")), HttpProtocolError);
  }
  HttpClient client;
  EXPECT_EQ(client.GetText(Download("files.txt")), "[Info]\r\n");

  HttpClient reporter;
  // A 500 ms read limit makes the silent rule show up quickly as a read timeout.
  reporter.ReadTimeout = 500;
  EXPECT_THROW(reporter.GetText(Url(BuildRequestLines("UpdateInstInfo", {}, true))), ReadTimeoutError);
}

TEST_F(ComponentServerTest, BadCommandLinesAreRefused) {
  // A missing --root, an unknown fault action, an empty fault name and an unreadable rules file
  // must each make the server exit with status 2.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--port", "1"}, {"--root", ".", "--fault", "files.txt=explode"},
        {"--root", ".", "--fault", "=500"}, {"--root", ".", "--rules", "/no/such/file"}}) {
    std::vector<std::string> all = {VLT_COMPONENT_SERVER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    // args.back() names the failing case in the message.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args.back();
  }
}
}  // namespace

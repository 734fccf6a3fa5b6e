// The test service program's own behaviours that other tests and the demo rely on: a start that
// fails, a slow start (see services_test), and the local-service answer on a loopback port.
#include <gtest/gtest.h>

#include <winsock2.h>

#include "system/Services.h"
#include "tests/system/SystemTestSupport.h"

using namespace systest;

namespace {

// A loopback port that nothing listens on right now.
int FreeLoopbackPort() {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still 0, so bind lets the system choose an unused port, and getsockname reads back
  // which one it chose.
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  // Closing the socket frees the port again, so the service under test can bind it; the port comes
  // back in host byte order.
  closesocket(s);
  return ntohs(address.sin_port);
}

// One GET on the loopback port; the whole answer, empty when nothing answered.
std::string Get(int port, const std::string& path) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // A refused or failed connect leaves the answer empty, which the tests read as nothing listening
  // on the port.
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // A minimal HTTP/1.1 request: the request line, a Host header naming the loopback port, and
    // the blank line that ends the headers.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);
    char buffer[512];
    // recv is read until the peer closes (0) or fails (below 0), so the whole answer is gathered
    // only once the server closes its side.
    for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  }
  closesocket(s);
  return answer;
}

// The events of a test service's log, without the time each line ends with.
std::string LoggedEvents(const std::string& log) {
  std::string events;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find("\r\n", at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    // Keeps only the text before the first tab, for example "start VltOnceSvc\t1700\r\n" gives
    // "start VltOnceSvc\r\n"; a line without a tab is kept whole, and a last line without CRLF
    // still gets one.
    events += line.substr(0, line.find('\t')) + "\r\n";
    // Skips the CRLF; when the last line had none, at passes log.size() and the loop ends.
    at = end + 2;
  }
  return events;
}

class TestPieces : public ::testing::Test {
 protected:
  // Winsock must be started once before any socket call in the suite; TearDownTestSuite balances
  // it with WSACleanup.
  static void SetUpTestSuite() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
  }
  static void TearDownTestSuite() { WSACleanup(); }
};

}  // namespace

TEST_F(TestPieces, ServiceToldToFailStopsWithItsOwnCode) {
  const std::string program = CopyInto(TestPiece("vlt_testsvc.exe"), "C:\\VltTest\\failing", "VltFailSvc.exe");
  // The settings file sits beside the copied program and shares its name; FailStart 1 makes the
  // start fail, which the status checks below show as service-specific code 1.
  WritePrivateProfileStringA("Service", "FailStart", "1", "C:\\VltTest\\failing\\VltFailSvc.ini");
  // Accepted, as the installer sees it, though the service never runs.
  ASSERT_TRUE(CreateAndStartService("VltFailSvc", "VltFailSvc", program));
  // Waits up to 10000 ms for exactly one "failed" line in the service's log.
  EXPECT_TRUE(WaitUntil([] { return CountOccurrences(ReadFileText("C:\\VltTest\\failing\\VltFailSvc.log"), "failed") == 1; }, 10000));
  ASSERT_TRUE(WaitForServiceState("VltFailSvc", SERVICE_STOPPED));
  UniqueScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueScHandle service(OpenServiceA(manager.get(), "VltFailSvc", SERVICE_QUERY_STATUS));
  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(service.get(), &status));
  // ERROR_SERVICE_SPECIFIC_ERROR in dwWin32ExitCode means the real code is in
  // dwServiceSpecificExitCode.
  EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
  EXPECT_EQ(status.dwServiceSpecificExitCode, 1u);
}

TEST_F(TestPieces, LocalServiceAnswersOkWhileRunning) {
  const int port = FreeLoopbackPort();
  const std::string folder = "C:\\VltTest\\local";
  const std::string program = CopyInto(TestPiece("vlt_testsvc.exe"), folder, "VltLocSvc.exe");
  WritePrivateProfileStringA("Service", "AnswerPort", std::to_string(port).c_str(), (folder + "\\VltLocSvc.ini").c_str());
  // Before the service starts, nothing answers on the port.
  EXPECT_EQ(Get(port, "/ABCDEF"), "");
  ASSERT_TRUE(CreateAndStartService("VltTestLocSvc", "VltTestLocSvc", program));
  ASSERT_TRUE(WaitForServiceState("VltTestLocSvc", SERVICE_RUNNING));
  const std::string answer = Get(port, "/0123456789ABCDEF");
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer;
  // The answer ends with the blank line after the headers and then the body "OK"; the size check
  // keeps substr from going below zero on a short answer.
  EXPECT_EQ(answer.substr(answer.size() >= 6 ? answer.size() - 6 : 0), "\r\n\r\nOK") << answer;
  // A different path gets the same answer, so the reply does not depend on the path.
  EXPECT_EQ(Get(port, "/again"), answer);

  ASSERT_TRUE(StopServiceIfRunning("VltTestLocSvc"));
  ASSERT_TRUE(WaitForServiceState("VltTestLocSvc", SERVICE_STOPPED));
  EXPECT_EQ(Get(port, "/ABCDEF"), "");
  // Start, running and stop are the only events logged, in that order.
  EXPECT_EQ(LoggedEvents(ReadFileText(folder + "\\VltLocSvc.log")), "start VltTestLocSvc\r\nrunning\r\nstop\r\n");
}

TEST_F(TestPieces, ServicePastItsAcceptedStartsRefusesEveryStartRequest) {
  const std::string folder = "C:\\VltTest\\refusing";
  const std::string program = CopyInto(TestPiece("vlt_testsvc.exe"), folder, "VltOnceSvc.exe");
  const std::string ini = folder + "\\VltOnceSvc.ini";
  WritePrivateProfileStringA("Service", "FailStart", "1", ini.c_str());
  // With AcceptStarts 1 and FailStart set, the first start is accepted and fails; each later start
  // request is refused and logged as "refused".
  WritePrivateProfileStringA("Service", "AcceptStarts", "1", ini.c_str());
  ASSERT_TRUE(CreateAndStartService("VltOnceSvc", "VltOnceSvc", program));
  ASSERT_TRUE(WaitForServiceState("VltOnceSvc", SERVICE_STOPPED));
  // Both later requests fail, and the service stays stopped.
  EXPECT_FALSE(StartServiceIfStopped("VltOnceSvc"));
  EXPECT_FALSE(StartServiceIfStopped("VltOnceSvc"));
  EXPECT_EQ(ServiceState("VltOnceSvc"), static_cast<DWORD>(SERVICE_STOPPED));
  const std::string log = ReadFileText(folder + "\\VltOnceSvc.log");
  EXPECT_EQ(LoggedEvents(log), "start VltOnceSvc\r\nfailed\r\nrefused\r\nrefused\r\n");
  // Each line carries the wall-clock time, as the component server's log does.
  const std::size_t tab = log.find('\t');
  ASSERT_NE(tab, std::string::npos);
  // stoll reads the digits after the first tab and stops at the CR that ends the line.
  const long long loggedMs = std::stoll(log.substr(tab + 1));
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const long long nowMs =
      static_cast<long long>(((ULONGLONG(now.dwHighDateTime) << 32 | now.dwLowDateTime) - 116444736000000000ULL) / 10000);
  EXPECT_LE(loggedMs, nowMs);
  // The logged time must lie within the last 600000 ms, that is, ten minutes.
  EXPECT_GT(loggedMs, nowMs - 600000);
}

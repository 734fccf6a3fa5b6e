/*
 * Drives HttpClient against ScriptedServer, a loopback server that plays a script of raw replies
 * and records each request as it arrived, so the tests check the exact request bytes as well as
 * how each answer is judged. GetOnce runs one Get and folds its outcome into a Judged record, and
 * a table of replies then covers framing, interim answers, error statuses and broken connections.
 * Further tests cover cookies kept across requests, connection reuse and the single retry on a
 * connection found closed, the read, send and whole-exchange limits, the body limit, and the
 * low-speed rule over a made-up clock.
 */
#include "cloud/HttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

#include "cloud/HttpErrors.h"
#include "tests/cloud/ScriptedServer.h"

namespace {
// The three header lines each request carries right after Host, in this order; a Cookie line, when
// any, comes after them.
const std::string kFixedHeaders =
    "Accept: text/html, */*\r\n"
    "Accept-Encoding: identity\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";

TEST(HttpClient, RequestBytesOnTheWire) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  HttpClient client;
  EXPECT_EQ(client.GetText(server.Url("/0A1B2C")), "ok");
  ASSERT_EQ(server.Requests().size(), 1u);
  // The request line and the headers end with an empty line; a GET sends no body.
  EXPECT_EQ(server.Requests()[0],
            "GET /0A1B2C HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n" + kFixedHeaders + "\r\n");
}

TEST(HttpClient, HostHeaderNamesThePortOnlyWhenNot80) {
  // On port 80 the Host header leaves the port out; cookie pairs are joined with "; " in the order
  // given.
  EXPECT_EQ(BuildGetRequest(ParseUrl("http://cloud.example.com/AB"), {}),
            "GET /AB HTTP/1.1\r\nHost: cloud.example.com\r\n" + kFixedHeaders + "\r\n");
  EXPECT_EQ(BuildGetRequest(ParseUrl("http://cloud.example.com:5679/AB"), {{"a", "1"}, {"b", "2"}}),
            "GET /AB HTTP/1.1\r\nHost: cloud.example.com:5679\r\n" + kFixedHeaders + "Cookie: a=1; b=2\r\n\r\n");
}

// The outcome of one Get: success, the status of a protocol error (0 for other failures), the
// error text, and whatever body bytes reached the buffer, even on failure.
struct Judged {
  bool ok = false;
  int code = 0;
  std::string error;
  std::string body;
};

// HttpProtocolError is caught before the general HttpError so its status survives into code; the
// body is read after either outcome so partial bodies can be checked.
Judged GetOnce(const std::vector<ScriptedReply>& script, int readTimeoutMs = 5000) {
  ScriptedServer server(script);
  HttpClient client;
  client.ReadTimeout = readTimeoutMs;
  ByteBuffer buffer;
  Judged judged;
  try {
    client.Get(server.Url("/AB"), buffer);
    judged.ok = true;
  } catch (const HttpProtocolError& error) {
    judged.code = error.Code;
    judged.error = error.what();
  } catch (const HttpError& error) {
    judged.error = error.what();
  }
  judged.body = std::string(buffer.View());
  // The server must have seen exactly one request, so a failed answer is not retried and a
  // Location is never followed.
  EXPECT_EQ(server.Requests().size(), 1u) << "a failure or redirect is never followed by another request";
  return judged;
}

TEST(HttpClient, JudgesAnswersOverARealConnection) {
  using R = ScriptedReply;
  struct Case {
    const char* name;
    R reply;
    bool ok;
    int code;
    std::string body;
  } cases[] = {
      {"200", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}, true, 0, "hello"},
      {"204", {"HTTP/1.1 204 No Content\r\n\r\n"}, true, 0, ""},
      {"0-length", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, true, 0, ""},
      {"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"}, true, 0, "abcde"},
      {"until close", {"HTTP/1.1 200 OK\r\n\r\nto the end", R::Close}, true, 0, "to the end"},
      {"100 then 200", {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx"}, true, 0, "x"},
      {"short body", {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhalf", R::Close}, false, 0, "half"},
      {"reset mid-body", {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhalf", R::Reset}, false, 0, "half"},
      {"302", {"HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n"}, false, 302, ""},
      {"Location on 200", {"HTTP/1.1 200 OK\r\nLocation: /next\r\nContent-Length: 3\r\n\r\nabc"}, false, 200, ""},
      {"404", {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"}, false, 404, ""},
      {"500", {"HTTP/1.1 500 Server Error\r\nContent-Length: 4\r\n\r\noops"}, false, 500, ""},
      {"bad status", {"HTTP/1.1 XYZ Odd\r\nContent-Length: 0\r\n\r\n"}, false, -1, ""},
      {"closed before status", {"", R::Close}, false, 0, ""},
      {"over-long line", {"HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", R::Close}, false, 0, ""},
      // The server keeps the connection open: an answer without a body must not wait for more.
      {"304 without length", {"HTTP/1.1 304 Not Modified\r\n\r\n"}, false, 304, ""},
      {"103 then 200", {"HTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\ny"}, true, 0, "y"},
      {"unreadable chunk size", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nZZZ", R::Close}, false, 0, "hello"},
  };
  // The table shows the rules: a body cut short keeps the bytes that came, answers judged as
  // errors keep no body, a Location refuses even a 200, and a status that does not parse reports
  // -1.
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const Judged judged = GetOnce({c.reply});
    // Every case must end well under the 5 s read limit given by GetOnce; reaching 3 s means the
    // client waited for bytes that were never coming.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.name << " waited for the read limit";
    EXPECT_EQ(judged.ok, c.ok) << c.name << ": " << judged.error;
    EXPECT_EQ(judged.code, c.code) << c.name;
    EXPECT_EQ(judged.body, c.body) << c.name;
  }
  // A header line of 20000 bytes exceeds the line limit and is reported with this exact text.
  EXPECT_EQ(GetOnce({{"HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", R::Close}}).error,
            "Max line length exceeded.");
}

// With a 1000 ms read limit, the failure must come no sooner than 900 ms (allowing for timer
// grain) and well before 5 s.
TEST(HttpClient, SilentServerFailsAfterTheReadLimit) {
  const auto started = std::chrono::steady_clock::now();
  const Judged judged = GetOnce({{"", ScriptedReply::KeepOpen, true}}, 1000);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(judged.ok);
  EXPECT_EQ(judged.error, "Read timed out.");
  EXPECT_GE(elapsed, std::chrono::milliseconds(900));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(HttpClient, SilentServerCannotHoldADefaultClientForEver) {
  ScriptedServer server({{"", ScriptedReply::KeepOpen, true}});
  HttpClient client;
  const auto started = std::chrono::steady_clock::now();
  // The read limit and the low-speed rule (nothing in 30 s) end it at the same moment; which of
  // the two speaks first depends on the clock's grain.
  try {
    client.GetText(server.Url("/A"));
    ADD_FAILURE() << "a silent server's answer succeeded";
  } catch (const ReadTimeoutError&) {
  } catch (const TransferTooSlowError&) {
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // Bounds around the default read limit: 100 ms early for clock grain, 5 s late for slack.
  EXPECT_GE(elapsed, std::chrono::milliseconds(kDefaultReadTimeoutMs - 100));
  EXPECT_LT(elapsed, std::chrono::milliseconds(kDefaultReadTimeoutMs + 5000));
}

TEST(HttpClient, CookiesComeBackOnLaterRequestsOfTheSameClientOnly) {
  // The first answer fails with 500, yet its cookies are still kept.
  ScriptedServer server({
      {"HTTP/1.1 500 Busy\r\nSet-Cookie: sid=abc; Path=/\r\nSet-Cookie: lang=zh\r\nContent-Length: 0\r\n\r\n"},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: sid=def\r\nContent-Length: 1\r\n\r\n1"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n2", ScriptedReply::Close},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n3", ScriptedReply::Close},
  });
  {
    HttpClient client;
    EXPECT_THROW(client.GetText(server.Url("/A")), HttpProtocolError);
    EXPECT_EQ(client.GetText(server.Url("/B")), "1");
    EXPECT_EQ(client.GetText(server.Url("/C")), "2");
  }
  HttpClient fresh;
  EXPECT_EQ(fresh.GetText(server.Url("/D")), "3");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].find("Cookie"), std::string::npos);
  // Attributes such as Path are not sent back; cookies go out in the order first set.
  EXPECT_NE(requests[1].find(kFixedHeaders + "Cookie: sid=abc; lang=zh\r\n\r\n"), std::string::npos) << requests[1];
  // sid=def replaces the value of sid in place, so sid stays first.
  EXPECT_NE(requests[2].find(kFixedHeaders + "Cookie: sid=def; lang=zh\r\n\r\n"), std::string::npos) << requests[2];
  // A new client starts with no cookies.
  EXPECT_EQ(requests[3].find("Cookie"), std::string::npos);
}

TEST(HttpClient, CookiesWithControlCharactersAreNeverSent) {
  ScriptedServer server({
      {"HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc\nX-Injected: 1\r\nSet-Cookie: a\x01b=1\r\nSet-Cookie: tab=x\ty\r\n"
       "Set-Cookie: del=\x7F\r\nSet-Cookie: good=1\r\nContent-Length: 1\r\n\r\n1"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n2"},
  });
  HttpClient client;
  EXPECT_EQ(client.GetText(server.Url("/A")), "1");
  EXPECT_EQ(client.GetText(server.Url("/B")), "2");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find(kFixedHeaders + "Cookie: sid=abc; good=1\r\n\r\n"), std::string::npos) << requests[1];

  // A CR inside a header line could end the line for one reader and not for another: the
  // whole answer is refused, and its cookie is not kept either.
  ScriptedServer injecting({
      {"HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc\rX-Injected: 1\r\nContent-Length: 1\r\n\r\n1"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n2", ScriptedReply::Close},
  });
  HttpClient second;
  // A bare CR inside a header line makes the whole answer fail.
  EXPECT_THROW(second.GetText(injecting.Url("/A")), HttpError);
  EXPECT_EQ(second.GetText(injecting.Url("/B")), "2");
  ASSERT_EQ(injecting.Requests().size(), 2u);
  EXPECT_EQ(injecting.Requests()[1].find("Cookie"), std::string::npos) << injecting.Requests()[1];
}

TEST(HttpClient, CookiesStayWithin4KiBDroppingTheOldestFirst) {
  // Failure after failure sets new cookies; the Cookie line never grows beyond its bound.
  const std::string a(2000, 'a'), b(2000, 'b'), c(2000, 'c'), huge(kLargestCookieLine, 'h');
  const auto failingWith = [](const std::string& cookie) {
    return ScriptedReply{"HTTP/1.1 500 Busy\r\nSet-Cookie: " + cookie + "\r\nContent-Length: 0\r\n\r\n"};
  };
  ScriptedServer server({failingWith("a=" + a), failingWith("b=" + b), failingWith("c=" + c),
                         failingWith("huge=" + huge), failingWith("b=2"),
                         {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  HttpClient client;
  // Five failing answers each bring a new cookie; the sixth answer succeeds.
  for (int failed = 0; failed < 5; ++failed) EXPECT_THROW(client.GetText(server.Url("/A")), HttpProtocolError);
  EXPECT_EQ(client.GetText(server.Url("/A")), "ok");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 6u);
  const auto cookieLine = [&requests](std::size_t i) {
    const std::size_t at = requests[i].find("\r\nCookie: ");
    // Takes the text after "\r\nCookie: " (10 characters) up to the CR that ends that line, or an
    // empty string when the request has no Cookie line; the search starts at at + 2 so it skips
    // the CR before the name.
    return at == std::string::npos ? std::string() : requests[i].substr(at + 10, requests[i].find('\r', at + 2) - at - 10);
  };
  EXPECT_EQ(cookieLine(2), "a=" + a + "; b=" + b);
  // a is the oldest and goes first; what is left fits.
  EXPECT_EQ(cookieLine(3), "b=" + b + "; c=" + c);
  // A cookie that could never fit takes nobody's place.
  EXPECT_EQ(cookieLine(4), "b=" + b + "; c=" + c);
  // b=2 replaces b's value but keeps b's place ahead of c.
  EXPECT_EQ(cookieLine(5), "b=2; c=" + c);
  for (std::size_t i = 0; i < requests.size(); ++i) EXPECT_LE(cookieLine(i).size(), kLargestCookieLine) << i;
}

TEST(HttpClient, SendingIsBoundedByTheSameLimitsAsReading) {
  // A server that takes the connection and never reads: once the system's buffers are full, a
  // request this long can go no further.
  struct Limits {
    int readTimeoutMs;
    int exchangeTimeLimitMs;
  };
  // Each limit is tried alone with the other set to 0, and each must end the send with
  // SendTimeoutError.
  for (const Limits limits : {Limits{1000, 0}, Limits{0, 1000}}) {
    // The listening socket is never accepted from, so the request's bytes pile up in system
    // buffers until no more fit.
    auto listener = std::make_unique<UniqueSocket>(ListenLoopback(0));
    // 16 << 20 is 16,777,216 path bytes, far more than the buffers can hold.
    const std::string url = "http://127.0.0.1:" + std::to_string(BoundPort(listener->get())) + "/" +
                            std::string(16 << 20, 'A');
    // The send runs on its own thread so the main thread can bound the wait at 60 s; limits is
    // captured by value.
    auto sending = std::async(std::launch::async, [&url, limits]() -> std::string {
      HttpClient client;
      client.ReadTimeout = limits.readTimeoutMs;
      client.ExchangeTimeLimit = limits.exchangeTimeLimitMs;
      try {
        client.GetText(url);
        return "succeeded";
      } catch (const SendTimeoutError&) {
        return "send timed out";
      } catch (const HttpError& error) {
        return error.what();
      }
    });
    if (sending.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "a send that cannot go on held the client for a minute";
      listener.reset();  // resets the waiting connection, so the client's send ends
    }
    EXPECT_EQ(sending.get(), "send timed out") << limits.readTimeoutMs << " " << limits.exchangeTimeLimitMs;
  }
}

// Clear empties the buffer but keeps its room; Release gives the room back and leaves a buffer
// that can still be appended to.
TEST(ByteBuffer, ReleaseGivesItsRoomBack) {
  ByteBuffer buffer;
  // 64 << 20 is 67,108,864 bytes.
  buffer.Reserve(64 << 20);
  buffer.Append("abc", 3);
  buffer.Clear();
  EXPECT_GE(buffer.Capacity(), std::size_t(64 << 20)) << "Clear keeps the room for the next use";
  buffer.Release();
  EXPECT_EQ(buffer.Capacity(), 0u);
  EXPECT_EQ(buffer.Data(), nullptr);
  buffer.Append("de", 2);
  EXPECT_EQ(buffer.View(), "de");
}

TEST(HttpClient, KeptConnectionFoundClosedIsTriedOnceMoreOnANewOne) {
  // The server ends each connection after its answer, which the client only learns when it
  // uses the connection again.
  ScriptedServer server({
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na", ScriptedReply::Close},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nb", ScriptedReply::Close},
  });
  HttpClient client;
  EXPECT_EQ(client.GetText(server.Url("/1")), "a");
  EXPECT_EQ(client.GetText(server.Url("/2")), "b");
  // Two connections, yet the server recorded only two requests, with /2 the second: the send on
  // the dead connection reached no one and was resent on a new one.
  EXPECT_EQ(server.Connections(), 2);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].find("GET /2 "), 0u);

  // Part of an answer on a kept connection is a failure like any other: no second try.
  ScriptedServer partial({
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na"},
      {"HTTP/1.1 200 O", ScriptedReply::Close},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nc"},
  });
  HttpClient second;
  EXPECT_EQ(second.GetText(partial.Url("/1")), "a");
  EXPECT_THROW(second.GetText(partial.Url("/2")), HttpError);
  EXPECT_EQ(partial.Requests().size(), 2u);
  // One connection and two requests: the cut-off answer was not retried, and the third reply in
  // the script is never used.
  EXPECT_EQ(partial.Connections(), 1);
}

TEST(HttpClient, ExchangeTimeLimitBoundsADrippingAnswer) {
  // Each byte comes well inside the read limit; only the limit on the whole exchange ends it.
  ScriptedReply dripping{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK"};
  // The server waits 60 ms between the pieces it sends, each pause well inside the 1000 ms read
  // limit.
  dripping.dripMs = 60;
  {
    ScriptedServer server({dripping});
    HttpClient client;
    client.ReadTimeout = 1000;
    EXPECT_EQ(client.GetText(server.Url("/A")), "OK") << "the dripping server sends a whole answer";
  }
  ScriptedServer server({dripping});
  HttpClient client;
  client.ReadTimeout = 1000;
  client.ExchangeTimeLimit = 1000;
  const auto started = std::chrono::steady_clock::now();
  // The whole answer comes (as above) unless the exchange limit ends it: the error is the limit's.
  EXPECT_THROW(client.GetText(server.Url("/A")), ReadTimeoutError);
  // 950 ms rather than 1000 allows for timer grain.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(950));
}

TEST(HttpClient, LargestBodyIsEnforced) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
                         {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfour", ScriptedReply::Close}});
  HttpClient client;
  // A body of 5 bytes is refused with this limit, while one of exactly 4 is accepted by the same
  // client afterwards.
  client.MaxBody = 4;
  EXPECT_THROW(client.GetText(server.Url("/A")), HttpError);
  EXPECT_EQ(client.GetText(server.Url("/B")), "four");
}

// The low-speed rule over a made-up clock: each pattern is (time of first piece, bytes per
// piece, pause between pieces, pieces); the answer is when the rule ends the transfer, or -1.
struct Pattern {
  std::uint64_t startMs;
  std::uint64_t bytes;
  std::uint64_t everyMs;
  std::uint64_t pieces;
};
// Merges every pattern's arrivals and sorts them by time, with stable_sort keeping pattern order
// for equal times; before each arrival it asks the rule how long the transfer may still run from
// now, returns that moment if it comes before the arrival, and otherwise moves the clock to the
// arrival and feeds its bytes; -1 means the rule never fired before the last arrival.
long long TooSlowAt(const std::vector<Pattern>& patterns) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> arrivals;
  for (const Pattern& p : patterns) {
    for (std::uint64_t i = 0; i < p.pieces; ++i) arrivals.emplace_back(p.startMs + i * p.everyMs, p.bytes);
  }
  std::stable_sort(arrivals.begin(), arrivals.end(), [](auto& a, auto& b) { return a.first < b.first; });
  LowSpeedRule rule(kLowSpeedBytesPerSecond, kLowSpeedTimeMs, 0);
  std::uint64_t now = 0;
  for (const auto& [at, bytes] : arrivals) {
    const std::uint64_t wait = rule.MsUntilTooSlow(now);
    // Nothing arrives between now and at, so the rule's deadline, if earlier than at, is when the
    // transfer ends.
    if (now + wait < at) return static_cast<long long>(now + wait);
    now = at;
    rule.Received(now, bytes);
  }
  return -1;
}

TEST(LowSpeedRule, EndsOnlyTransfersSlowerThan1KiBPerSecondOver30Seconds) {
  struct Case {
    const char* name;
    std::vector<Pattern> patterns;
    long long from, to;  // the transfer ends in [from, to]; -1, -1: it never does
  } cases[] = {
      {"a byte every 29 s", {{0, 1, 29000, 100}}, 30000, 30000},
      {"1000 bytes a second", {{0, 100, 100, 100000}}, 30000, 30000},
      {"1100 bytes a second for an hour", {{0, 110, 100, 36000}}, -1, -1},
      {"1.5 KiB a second, one piece every 3 s", {{0, 4608, 3000, 1200}}, -1, -1},
      {"40 KiB every 29 s", {{0, 40960, 29000, 100}}, -1, -1},
      {"fast first, then a byte every 10 s", {{0, 65536, 10, 16}, {10000, 1, 10000, 100}}, 30000, 30500},
      {"fast for 100 s, then a trickle", {{0, 65536, 10, 10000}, {100000, 10, 1000, 1000}}, 129500, 130000},
      {"a slow minute, then fast", {{0, 500, 1000, 60}, {60000, 65536, 10, 1000}}, 30000, 30000},
  };
  for (const Case& c : cases) {
    const long long at = TooSlowAt(c.patterns);
    EXPECT_GE(at, c.from) << c.name;
    EXPECT_LE(at, c.to) << c.name;
  }
}

TEST(HttpClient, ReusesItsConnectionUntilTheServerSaysClose) {
  // The second answer says Connection: close, so the third request must open a new connection.
  ScriptedServer server({
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na"},
      {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nb"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nc", ScriptedReply::Close},
  });
  HttpClient client;
  EXPECT_EQ(client.GetText(server.Url("/1")), "a");
  EXPECT_EQ(client.GetText(server.Url("/2")), "b");
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(client.GetText(server.Url("/3")), "c");
  EXPECT_EQ(server.Connections(), 2);
}

TEST(HttpClient, RefusedConnectionFails) {
  std::uint16_t closedPort;
  {
    // The listener is closed at the end of this block, so no one listens on closedPort when the
    // client connects.
    UniqueSocket listener = ListenLoopback(0);
    closedPort = BoundPort(listener.get());
  }
  HttpClient client;
  EXPECT_THROW(client.GetText("http://127.0.0.1:" + std::to_string(closedPort) + "/A"), HttpError);
}

TEST(HttpClient, HostNamesResolveToIpv4) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", ScriptedReply::Close}});
  HttpClient client;
  // localhost must resolve to the IPv4 loopback that the scripted server listens on.
  EXPECT_EQ(client.GetText("http://localhost:" + std::to_string(server.Port()) + "/A"), "ok");
}
}  // namespace

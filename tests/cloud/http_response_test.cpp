/*
 * Tests the client side of an HTTP answer: splitting a URL into host, port, path and document;
 * parsing a status line; reading a response head from a byte source; judging a head into a
 * verdict; choosing body framing from the headers; and reading a whole answer into a byte buffer.
 * The helpers HeadOf and Read wrap the bytes in a MemorySource with a chosen piece size and build
 * a ResponseReader over it, so every case also checks that lines and bodies split across receive
 * boundaries are joined again. Read turns thrown errors into an Outcome, so one table row can
 * check success, code and body together.
 */
#include "cloud/HttpResponse.h"

#include <gtest/gtest.h>

#include "cloud/HttpErrors.h"
#include "cloud/Url.h"
#include "tests/cloud/MemorySource.h"

namespace {
TEST(Url, PartsAndRequestTarget) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    const char* path;
    const char* document;
    const char* target;
  } cases[] = {
      {"http://cloud.example.com/ABCD", "cloud.example.com", 80, "/", "ABCD", "/ABCD"},
      {"http://127.0.0.1:5679/0A1B", "127.0.0.1", 5679, "/", "0A1B", "/0A1B"},
      {"http://h:8848/", "h", 8848, "/", "", "/"},
      {"http://h", "h", 80, "/", "", "/"},
      {"http://h/a/b/c.txt?x=1&y#frag", "h", 80, "/a/b/", "c.txt", "/a/b/c.txt?x=1&y"},
      {"http://h/doc?", "h", 80, "/", "doc", "/doc?"},
      {"http://h/doc#only", "h", 80, "/", "doc", "/doc"},
  };
  for (const Case& c : cases) {
    const UrlParts parts = ParseUrl(c.url);
    EXPECT_EQ(parts.scheme, "http") << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.path, c.path) << c.url;
    EXPECT_EQ(parts.document, c.document) << c.url;
    EXPECT_EQ(RequestTarget(parts), c.target) << c.url;
  }
  // Each of these throws HttpError: empty text, no scheme, an empty host, an empty port after the
  // colon, port 0, port 65536 (one past the 16-bit range), and a port with a non-digit.
  for (const char* bad : {"", "cloud/x", "http://", "http://h:/", "http://h:0/", "http://h:65536/", "http://h:12a/"}) {
    EXPECT_THROW(ParseUrl(bad), HttpError) << bad;
  }
}

// The code is -1 whenever the field between the first two blanks is not a plain unsigned number
// that fits, yet the reason is still whatever follows the second blank. In "HTTP/1.1  200 OK" the
// field between the two blanks is empty, so the code is -1 and the reason is "200 OK".
TEST(StatusLine, CodeIsTheNumberBetweenTheFirstTwoBlanks) {
  struct Case {
    const char* line;
    int code;
    const char* reason;
  } cases[] = {
      {"HTTP/1.1 200 OK", 200, "OK"},
      {"HTTP/1.1 404 Not Found", 404, "Not Found"},
      {"HTTP/1.0 500", 500, ""},
      {"HTTP/1.1 abc Bad", -1, "Bad"},
      {"HTTP/1.1  200 OK", -1, "200 OK"},
      {"garbage", -1, ""},
      {"HTTP/1.1 99999999999 Huge", -1, "Huge"},
      {"HTTP/1.1 -200 Neg", -1, "Neg"},
  };
  for (const Case& c : cases) {
    const StatusLine status = ParseStatusLine(c.line);
    EXPECT_EQ(status.code, c.code) << c.line;
    EXPECT_EQ(status.reason, c.reason) << c.line;
  }
}

ResponseHead HeadOf(const std::string& bytes) {
  // With pieces of 7 bytes, the 17-byte line "HTTP/1.1 200 OK\r\n" comes in over three receives.
  MemorySource source(bytes, 7);  // small pieces: lines cross receive boundaries
  ResponseReader reader(source);
  return ReadResponseHead(reader);
}

// The 100 Continue head and its X-Interim field are dropped. In the final head, the status line
// ends with a bare LF, the name differs in case, the blanks around the value are trimmed, and a
// line without a colon is skipped rather than failing.
TEST(ResponseHead, SkipsInterimAnswersAndMatchesNamesWithoutCase) {
  const ResponseHead head = HeadOf(
      "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
      "HTTP/1.1 200 OK\ncontent-LENGTH:  5 \r\nNoColonLine\r\n\r\nhello");
  EXPECT_EQ(head.status.code, 200);
  ASSERT_NE(head.headers.Find("Content-Length"), nullptr);
  EXPECT_EQ(*head.headers.Find("Content-Length"), "5");
  EXPECT_EQ(head.headers.Find("X-Interim"), nullptr);
}

TEST(ResponseHead, LineLimitAndHeaderBlockLimit) {
  // "X: " is 3 bytes, so this header line is exactly kMaxLineLength bytes before its CR LF. One
  // more byte is rejected with the exact message checked below.
  const std::string longest(kMaxLineLength - 3, 'a');
  EXPECT_NO_THROW(HeadOf("HTTP/1.1 200 OK\r\nX: " + longest + "\r\n\r\n"));  // exactly 16384
  try {
    HeadOf("HTTP/1.1 200 OK\r\nX: " + longest + "a\r\n\r\n");
    FAIL() << "line of 16385 bytes accepted";
  } catch (const HttpError& error) {
    EXPECT_STREQ(error.what(), "Max line length exceeded.");
  }
  // A status line without any line break at all stops at the limit too.
  EXPECT_THROW(HeadOf(std::string(100000, 'x')), HttpError);
  // Many lines that are each short enough still cannot grow the head without bound.
  std::string many = "HTTP/1.1 200 OK\r\n";
  // 2000 lines of 52 bytes each (10 + 40 + CR LF) come to about 104000 bytes. Each line is far
  // under the line limit, so the throw shows a separate cap on the whole head.
  for (int i = 0; i < 2000; ++i) many += "X-Filler: " + std::string(40, 'f') + "\r\n";
  EXPECT_THROW(HeadOf(many + "\r\n"), HttpError);
  // Endless interim answers are bounded by the same budget.
  std::string interims;
  // 5000 interim heads of 25 bytes each make 125000 bytes with no final head after them.
  for (int i = 0; i < 5000; ++i) interims += "HTTP/1.1 100 Continue\r\n\r\n";
  EXPECT_THROW(HeadOf(interims), HttpError);
}

TEST(ResponseHead, ClosedBeforeOrInsideTheHeadFails) {
  // The three cases are a source that closes at once, a status line with no line break, and
  // headers with no closing blank line.
  for (const char* bytes : {"", "HTTP/1.1 200 OK", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n"}) {
    EXPECT_THROW(HeadOf(bytes), HttpError) << bytes;
  }
}

// A Location field, found without regard to case, gives Redirect even for 200 and 404. Otherwise
// 204 gives NoContent, other 2xx codes give Success, 3xx codes give Redirect except 304, and
// everything else, including 1xx and the -1 of an unreadable status, gives Failure.
TEST(Judge, VerdictTable) {
  struct Case {
    int code;
    const char* location;
    Verdict verdict;
  } cases[] = {
      {200, nullptr, Verdict::Success},  {201, nullptr, Verdict::Success},  {299, nullptr, Verdict::Success},
      {204, nullptr, Verdict::NoContent}, {301, nullptr, Verdict::Redirect}, {302, nullptr, Verdict::Redirect},
      {399, nullptr, Verdict::Redirect},  {304, nullptr, Verdict::Failure},  {200, "/x", Verdict::Redirect},
      {404, "/x", Verdict::Redirect},     {101, nullptr, Verdict::Failure},  {401, nullptr, Verdict::Failure},
      {407, nullptr, Verdict::Failure},   {404, nullptr, Verdict::Failure},  {500, nullptr, Verdict::Failure},
      {-1, nullptr, Verdict::Failure},
  };
  for (const Case& c : cases) {
    ResponseHead head;
    head.status.code = c.code;
    // The name is written in upper case here on purpose, so the lookup must ignore case.
    if (c.location) head.headers.fields.emplace_back("LOCATION", c.location);
    EXPECT_EQ(JudgeResponse(head), c.verdict) << c.code;
  }
}

TEST(Framing, FromTheHeaders) {
  auto framingOf = [](int code, std::vector<std::pair<std::string, std::string>> fields) {
    ResponseHead head;
    head.status.code = code;
    head.headers.fields = std::move(fields);
    return FramingOf(head);
  };
  // The last coding, "Chunked", is matched without case and takes priority over Content-Length.
  EXPECT_EQ(framingOf(200, {{"Transfer-Encoding", "gzip, Chunked"}, {"Content-Length", "5"}}).kind, BodyFraming::Chunked);
  // Only a final chunked coding frames the body; any other coding leaves the close to end it.
  EXPECT_EQ(framingOf(200, {{"Transfer-Encoding", "chunked , "}}).kind, BodyFraming::Chunked);
  EXPECT_EQ(framingOf(200, {{"Transfer-Encoding", "chunked, gzip"}}).kind, BodyFraming::UntilClose);
  EXPECT_EQ(framingOf(200, {{"Transfer-Encoding", "xchunked"}}).kind, BodyFraming::UntilClose);
  EXPECT_EQ(framingOf(200, {{"Transfer-Encoding", "gzip"}, {"Content-Length", "5"}}).kind, BodyFraming::UntilClose);
  // Two Transfer-Encoding fields act as one list whose last coding is gzip, so the body is not
  // chunked.
  EXPECT_EQ(framingOf(200, {{"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "gzip"}}).kind, BodyFraming::UntilClose);
  EXPECT_EQ(framingOf(200, {{"Content-Length", "5"}}).kind, BodyFraming::Length);
  EXPECT_EQ(framingOf(200, {{"Content-Length", "5"}}).length, 5u);
  // A length of 0 means there is no body, not a zero-length Length framing.
  EXPECT_EQ(framingOf(200, {{"Content-Length", "0"}}).kind, BodyFraming::None);
  EXPECT_EQ(framingOf(200, {}).kind, BodyFraming::UntilClose);
  EXPECT_EQ(framingOf(200, {{"Content-Length", "five"}}).kind, BodyFraming::UntilClose);
  EXPECT_EQ(framingOf(200, {{"Content-Length", "-1"}}).kind, BodyFraming::UntilClose);
  // 1xx, 204 and 304 never have a body, whatever the headers say.
  for (int code : {100, 101, 103, 204, 304}) {
    EXPECT_EQ(framingOf(code, {}).kind, BodyFraming::None) << code;
    EXPECT_EQ(framingOf(code, {{"Content-Length", "5"}}).kind, BodyFraming::None) << code;
    EXPECT_EQ(framingOf(code, {{"Transfer-Encoding", "chunked"}}).kind, BodyFraming::None) << code;
  }
  // 205 is not among the codes that can have no body, so with no headers it reads until close.
  EXPECT_EQ(framingOf(205, {}).kind, BodyFraming::UntilClose);
  // 2147483647 is the largest length accepted; one more throws HttpError.
  EXPECT_EQ(framingOf(200, {{"Content-Length", "2147483647"}}).kind, BodyFraming::Length);
  EXPECT_THROW(framingOf(200, {{"Content-Length", "2147483648"}}), HttpError);
  EXPECT_THROW(framingOf(200, {{"Content-Length", "99999999999999999999999"}}), HttpError);
}

// The whole answer through ReadResponse, delivered in pieces of every small size.
struct Outcome {
  bool ok = false;
  int code = 0;
  std::string body;
  bool keepAlive = false;
};
// The default piece of 3 bytes splits most CR LF pairs and chunk size lines.
Outcome Read(const std::string& bytes, std::size_t piece = 3) {
  MemorySource source(bytes, piece);
  ResponseReader reader(source);
  ByteBuffer out;
  ResponseHead head;
  Outcome outcome;
  try {
    outcome.keepAlive = ReadResponse(reader, out, head);
    outcome.ok = true;
  } catch (const HttpProtocolError& error) {
    // Only an HttpProtocolError sets a code; any other HttpError leaves the code at 0 and ok at
    // false.
    outcome.code = error.Code;
  } catch (const HttpError&) {
  }
  // The body is copied even after a throw, so the tables can see what was appended before the
  // failure.
  outcome.body = std::string(out.View());
  return outcome;
}

TEST(ReadResponse, BodiesAsFramed) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    std::string body;
    bool keepAlive;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, "hello", true},
      {"zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, "", true},
      {"204", "HTTP/1.1 204 No Content\r\n\r\n", true, "", true},
      // A 204 never has a body; one it announces anyway is not read, and ends the connection.
      {"204 with body", "HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\nabc", true, "", false},
      {"204 chunked", "HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n\r\n", true, "", false},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1A; ext=1\r\n" +
                      std::string(26, 'z') + "\r\n0\r\n\r\n",
       true, "hello" + std::string(26, 'z'), true},
      {"chunked, close after last size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n", true,
       "ab", false},
      {"until close", "HTTP/1.1 200 OK\r\n\r\nall of it", true, "all of it", false},
      {"connection close", "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 1\r\n\r\nx", true, "x", false},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", true, "x", false},
      {"HTTP/1.0 keep-alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx", true, "x", true},
      {"100 then 200", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true, "ok", true},
      {"103 and 199 then 200",
       "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\nHTTP/1.1 199 Odd\r\nContent-Length: 3\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       true, "ok", true},
      {"chunked with trailer fields", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n",
       true, "ab", true},
      {"chunked, close among trailer fields", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nX-Sum: 1\r\n",
       true, "ab", false},
      {"GBK body unchanged", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n\xD6\xD0\xCE\xC4", true, "\xD6\xD0\xCE\xC4", true},
      // Cut short: never a success, whatever arrived.
      {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", false, "hello", false},
      {"chunk cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", false, "hel", false},
      {"no last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", false, "hello", false},
      {"huge chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFF\r\n", false, "", false},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n", false, "", false},
      // Chunk framing that cannot be read: the body did not come whole.
      {"unreadable size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nZZZ\r\n\r\n", false,
       "hello", false},
      {"empty size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n\r\n0\r\n\r\n", false, "hello",
       false},
      {"size with sign", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n", false, "", false},
      {"size with 0x", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n", false, "", false},
      {"more data than the size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello!!\r\n0\r\n\r\n", false,
       "hello", false},
      {"bare CR in the head", "HTTP/1.1 200 OK\r\nX: a\rTransfer-Encoding: chunked\r\nContent-Length: 1\r\n\r\nx", false, "", false},
      {"bare CR in a size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r;\r\nx\r\n0\r\n\r\n", false, "", false},
      {"bare LF after a size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\nhello\r\n0\r\n\r\n", false, "", false},
      {"bare LF after a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\n0\r\n\r\n", false, "hello", false},
      {"tab before an extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\t;x\r\nhello\r\n0\r\n\r\n", false, "", false},
      {"trailer that is no field", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nnonsense\r\n\r\n",
       false, "ab", false},
  };
  for (const Case& c : cases) {
    // Pieces of 1 byte split every CR from its LF, and pieces of 1000 bytes deliver each answer in
    // a single receive.
    for (std::size_t piece : {1u, 3u, 1000u}) {
      const Outcome outcome = Read(c.bytes, piece);
      EXPECT_EQ(outcome.ok, c.ok) << c.name << " piece " << piece;
      EXPECT_EQ(outcome.body, c.body) << c.name << " piece " << piece;
      if (c.ok) {
        // Keep-alive is only meaningful after a success, so failing cases do not check it.
        EXPECT_EQ(outcome.keepAlive, c.keepAlive) << c.name;
      }
    }
  }
}

// Every verdict other than Success or NoContent throws HttpProtocolError with the status code, and
// no body bytes are appended. This holds for redirects, including a 200 with a Location field. A
// status line that cannot be parsed carries -1.
TEST(ReadResponse, FailuresCarryTheirCodeAndKeepTheirBodyOut) {
  struct Case {
    std::string bytes;
    int code;
  } cases[] = {
      {"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 4\r\n\r\nmove", 302},
      {"HTTP/1.1 200 OK\r\nLocation: /elsewhere\r\nContent-Length: 4\r\n\r\nbody", 200},
      {"HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n", 304},
      {"HTTP/1.1 304 Not Modified\r\nContent-Length: 4\r\n\r\nbody", 304},
      {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nother protocol", 101},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", 404},
      {"HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nerr\r\n0\r\n\r\n", 500},
      {"HTTP/1.1 500 Internal Server Error\r\n\r\nuntil close", 500},
      {"HTTP/1.1 OK 200\r\nContent-Length: 0\r\n\r\n", -1},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Read(c.bytes);
    EXPECT_FALSE(outcome.ok) << c.bytes;
    EXPECT_EQ(outcome.code, c.code) << c.bytes;
    EXPECT_EQ(outcome.body, "") << c.bytes;
  }
}

// Each prefix of a valid answer, delivered one byte at a time, must either fail or give the whole
// body. A prefix of the chunked answer that ends after "0\r\n" has the full body already, so
// success is allowed there.
TEST(ReadResponse, TruncatedAtEveryByteNeverSucceedsWithAShortBody) {
  const std::string answers[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
  };
  for (const std::string& full : answers) {
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
      const Outcome outcome = Read(full.substr(0, cut), 1);
      if (outcome.ok) {
        EXPECT_EQ(outcome.body, "hello world") << "cut at " << cut << " of " << full;
      }
    }
    // The full, uncut answer must still give the whole body.
    EXPECT_EQ(Read(full).body, "hello world");
  }
}

// ReadResponse appends to the buffer and does not clear it first, so the three bytes placed in it
// beforehand stay in front of the body.
TEST(ReadResponse, BodyIsAppendedAfterWhatTheBufferHeld) {
  MemorySource source("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew");
  ResponseReader reader(source);
  ByteBuffer out;
  out.Append("old", 3);
  ResponseHead head;
  ReadResponse(reader, out, head);
  EXPECT_EQ(out.View(), "oldnew");
}
}  // namespace

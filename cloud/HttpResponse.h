#pragma once
// Reading and judging one HTTP/1.1 answer, in stages that each stand alone:
// status line -> headers -> judgement -> body framing. The bytes come from a ByteSource: a
// socket in the client, memory in the tests and the fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cloud/ByteBuffer.h"

// Longest status, header or chunk-size line accepted, without its line break.
inline constexpr std::size_t kMaxLineLength = 16384;
// All status and header lines of one answer together (interim answers included).
inline constexpr std::size_t kMaxHeaderBlock = 65536;
// No body may exceed what a 32-bit process could ever hold.
inline constexpr std::uint64_t kLargestBody = 0x7FFFFFFF;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes; 0 when the peer closed in an orderly way. Throws HttpError.
  virtual std::size_t Receive(char* data, std::size_t size) = 0;
};

// Buffered reading of lines and counted bytes. Bodies are received straight into the
// destination once the read-ahead is used up.
class ResponseReader {
 public:
  explicit ResponseReader(ByteSource& source) : source_(source) {}

  // One line without its LF (and a CR before it). False when the peer closed before the LF.
  // Throws HttpError("Max line length exceeded.") past kMaxLineLength, and HttpError for a CR
  // anywhere else in the line.
  bool ReadLine(std::string& line);
  // Appends up to n bytes; fewer only when the peer closed. Returns how many were appended.
  std::size_t ReadBytes(std::size_t n, ByteBuffer& out);
  // Appends everything until the peer closes.
  void ReadUntilClose(ByteBuffer& out, std::uint64_t maxTotal);
  // Read-ahead that no answer claimed (the connection is then not reused).
  bool HasUnreadBytes() const { return start_ < end_; }
  // The last line read ended in CR LF rather than a bare LF.
  bool LastLineEndedInCrLf() const { return lastLineCrLf_; }
  // The peer's orderly close was seen.
  bool PeerClosed() const { return closed_; }
  // How many bytes of the stream have been taken so far (read-ahead not counted).
  std::uint64_t Consumed() const { return received_ - (end_ - start_); }

 private:
  bool Fill();

  ByteSource& source_;
  std::vector<char> ahead_ = std::vector<char>(16384);
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::uint64_t received_ = 0;
  bool closed_ = false;
  bool lastLineCrLf_ = false;
};

struct StatusLine {
  std::string version;  // "HTTP/1.1"
  int code = -1;        // -1 when the text after the first blank is not a number
  std::string reason;
};
StatusLine ParseStatusLine(std::string_view line);

struct HttpHeaders {
  std::vector<std::pair<std::string, std::string>> fields;
  // The first value of that name (matched without regard to case), or nullptr.
  const std::string* Find(std::string_view name) const;
  // Every value of that name, in order.
  std::vector<std::string> FindAll(std::string_view name) const;
};
// "Name: value" -> (name, value trimmed); false for a line without a colon.
bool ParseHeaderLine(std::string_view line, std::string& name, std::string& value);

struct ResponseHead {
  StatusLine status;
  HttpHeaders headers;
};
// Status line and headers of the final answer: interim 1xx answers (all but 101) are skipped.
ResponseHead ReadResponseHead(ResponseReader& reader);

enum class Verdict { Redirect, Failure, NoContent, Success };
Verdict JudgeResponse(const ResponseHead& head);

struct BodyFraming {
  enum Kind { None, Length, Chunked, UntilClose } kind = None;
  std::uint64_t length = 0;
};
// 1xx, 204 and 304 answers never have a body. Throws HttpError for a Content-Length beyond
// kLargestBody.
BodyFraming FramingOf(const ResponseHead& head);

// Appends the body as framed to out. A body cut short (the peer closes before Content-Length
// bytes, or before the last chunk) throws: a short body is never a complete one. So does a
// chunked body whose size lines, chunk ends or trailer fields cannot be read.
void ReadBody(ResponseReader& reader, const BodyFraming& framing, ByteBuffer& out,
              std::uint64_t maxBody = kLargestBody);

// The whole answer: head, judgement, body. Success bodies go to out, every other body to a
// scratch buffer; a failure verdict throws HttpProtocolError with the status code. Returns
// whether the connection may carry a further request.
bool ReadResponse(ResponseReader& reader, ByteBuffer& out, ResponseHead& head,
                  std::uint64_t maxBody = kLargestBody);

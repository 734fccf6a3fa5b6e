// Reading one HTTP/1.1 answer from a byte source: status line, headers, their judgement, body framing.
#include "cloud/HttpResponse.h"

#include <algorithm>
#include <cstring>

#include "cloud/HttpErrors.h"

namespace {
// What one receive asks for when the body size is unknown.
constexpr std::size_t kReceiveStep = 65536;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (EqualsNoCase(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only, no sign; false on anything else or on a value above limit.
bool ParseDecimal(std::string_view text, std::uint64_t limit, std::uint64_t& value, bool& tooLarge) {
  tooLarge = false;
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (!tooLarge) {
      value = value * 10 + std::uint64_t(c - '0');
      if (value > limit) tooLarge = true;
    }
  }
  return true;
}

[[noreturn]] void ThrowCutShort() { throw HttpError("Connection closed before the whole body arrived."); }

void ReadLineOrThrow(ResponseReader& reader, std::string& line) {
  if (!reader.ReadLine(line)) ThrowCutShort();
}

// The last coding of a Transfer-Encoding list ("gzip, chunked") is chunked.
bool IsFinalCodingChunked(std::string_view codings) {
  std::string_view last;
  for (std::size_t start = 0; start <= codings.size();) {
    std::size_t comma = codings.find(',', start);
    if (comma == std::string_view::npos) comma = codings.size();
    if (const std::string_view coding = Trim(codings.substr(start, comma - start)); !coding.empty()) last = coding;
    start = comma + 1;
  }
  return EqualsNoCase(last, "chunked");
}

[[noreturn]] void ThrowBadChunk() { throw HttpError("Unreadable chunk framing."); }

// A chunk-size line: hexadecimal digits, then nothing or an extension after a blank or ";".
// Anything else means the body cannot be framed any further, so the answer fails.
std::uint64_t ParseChunkSize(std::string_view line, std::uint64_t limit) {
  line = line.substr(0, line.find_first_of(" ;"));
  if (line.empty()) ThrowBadChunk();
  std::uint64_t size = 0;
  for (char c : line) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = unsigned(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = unsigned(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = unsigned(c - 'A' + 10);
    } else {
      ThrowBadChunk();
    }
    size = size * 16 + digit;
    if (size > limit) throw HttpError("Chunk size too large.");
  }
  return size;
}

// Interim answers carry no body and are followed by the real one; 101 switches protocols and
// is final (a failure for us).
bool IsInterim(int code) { return code >= 100 && code <= 199 && code != 101; }

// Answers that never have a body, whatever their headers say (RFC 9112, 6.3).
bool HasNoBody(int code) { return (code >= 100 && code <= 199) || code == 204 || code == 304; }
}  // namespace

bool ResponseReader::Fill() {
  if (start_ == end_) start_ = end_ = 0;
  if (end_ == ahead_.size()) {
    if (start_ == 0) return true;  // full: the caller's limit check decides
    std::memmove(ahead_.data(), ahead_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  const std::size_t received = source_.Receive(ahead_.data() + end_, ahead_.size() - end_);
  end_ += received;
  received_ += received;
  if (received == 0) closed_ = true;
  return received > 0;
}

bool ResponseReader::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    const char* begin = ahead_.data() + start_;
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', end_ - start_));
    const std::size_t take = lf ? static_cast<std::size_t>(lf - begin) : end_ - start_;
    if (line.size() + take > kMaxLineLength + 1) throw HttpError("Max line length exceeded.");
    line.append(begin, take);
    start_ += take;
    if (lf) {
      ++start_;
      lastLineCrLf_ = !line.empty() && line.back() == '\r';
      if (lastLineCrLf_) line.pop_back();
      if (line.size() > kMaxLineLength) throw HttpError("Max line length exceeded.");
      // A CR inside a line is read as a line end by some and as text by others: the answer
      // means different things to different readers and is refused (RFC 9112, 2.2).
      if (line.find('\r') != std::string::npos) throw HttpError("Bare CR in a line.");
      return true;
    }
    if (!Fill()) return false;
  }
}

std::size_t ResponseReader::ReadBytes(std::size_t n, ByteBuffer& out) {
  std::size_t done = std::min(n, end_ - start_);
  out.Append(ahead_.data() + start_, done);
  start_ += done;
  if (done == n) return done;
  char* tail = out.Tail(n - done);
  while (done < n) {
    const std::size_t received = source_.Receive(tail, n - done);
    if (received == 0) {
      closed_ = true;
      break;
    }
    out.Commit(received);
    received_ += received;
    tail += received;
    done += received;
  }
  return done;
}

void ResponseReader::ReadUntilClose(ByteBuffer& out, std::uint64_t maxTotal) {
  std::uint64_t total = end_ - start_;
  out.Append(ahead_.data() + start_, end_ - start_);
  start_ = end_ = 0;
  for (;;) {
    const std::size_t received = source_.Receive(out.Tail(kReceiveStep), kReceiveStep);
    if (received == 0) {
      closed_ = true;
      return;
    }
    out.Commit(received);
    received_ += received;
    total += received;
    if (total > maxTotal) throw HttpError("Response body too large.");
  }
}

StatusLine ParseStatusLine(std::string_view line) {
  StatusLine status;
  const std::size_t firstBlank = line.find(' ');
  status.version = std::string(line.substr(0, firstBlank));
  if (firstBlank == std::string_view::npos) return status;
  std::string_view rest = line.substr(firstBlank + 1);
  const std::size_t secondBlank = rest.find(' ');
  std::uint64_t code = 0;
  bool tooLarge = false;
  if (ParseDecimal(rest.substr(0, secondBlank), 0x7FFFFFFF, code, tooLarge) && !tooLarge) {
    status.code = static_cast<int>(code);
  }
  if (secondBlank != std::string_view::npos) status.reason = std::string(rest.substr(secondBlank + 1));
  return status;
}

const std::string* HttpHeaders::Find(std::string_view name) const {
  for (const auto& [fieldName, value] : fields) {
    if (EqualsNoCase(fieldName, name)) return &value;
  }
  return nullptr;
}

std::vector<std::string> HttpHeaders::FindAll(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [fieldName, value] : fields) {
    if (EqualsNoCase(fieldName, name)) values.push_back(value);
  }
  return values;
}

bool ParseHeaderLine(std::string_view line, std::string& name, std::string& value) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  name = std::string(Trim(line.substr(0, colon)));
  value = std::string(Trim(line.substr(colon + 1)));
  return true;
}

ResponseHead ReadResponseHead(ResponseReader& reader) {
  ResponseHead head;
  std::size_t blockSize = 0;
  std::string line;
  auto readCounted = [&] {
    const bool complete = reader.ReadLine(line);
    blockSize += line.size() + 2;
    if (blockSize > kMaxHeaderBlock) throw HttpError("Header block too large.");
    return complete;
  };
  do {
    if (!readCounted()) throw HttpError("Connection closed before the status line.");
    head.status = ParseStatusLine(line);
    head.headers.fields.clear();
    for (;;) {
      if (!readCounted()) throw HttpError("Connection closed inside the headers.");
      if (line.empty()) break;
      std::string name, value;
      if (ParseHeaderLine(line, name, value)) head.headers.fields.emplace_back(std::move(name), std::move(value));
    }
  } while (IsInterim(head.status.code));
  return head;
}

Verdict JudgeResponse(const ResponseHead& head) {
  const int code = head.status.code;
  if ((code >= 300 && code <= 399 && code != 304) || head.headers.Find("Location")) return Verdict::Redirect;
  if (code < 200 || code > 299) return Verdict::Failure;
  if (code == 204) return Verdict::NoContent;
  return Verdict::Success;
}

BodyFraming FramingOf(const ResponseHead& head) {
  BodyFraming framing;
  if (HasNoBody(head.status.code)) return framing;
  // With a transfer coding, the last one named decides: chunked frames the body, any other
  // leaves only the close to end it, whatever Content-Length says (RFC 9112, 6.3).
  if (const std::vector<std::string> encodings = head.headers.FindAll("Transfer-Encoding"); !encodings.empty()) {
    framing.kind = IsFinalCodingChunked(encodings.back()) ? BodyFraming::Chunked : BodyFraming::UntilClose;
    return framing;
  }
  const std::string* lengthText = head.headers.Find("Content-Length");
  std::uint64_t length = 0;
  bool tooLarge = false;
  if (lengthText && ParseDecimal(*lengthText, kLargestBody, length, tooLarge)) {
    if (tooLarge) throw HttpError("Content-Length too large: " + *lengthText);
    framing.kind = length > 0 ? BodyFraming::Length : BodyFraming::None;
    framing.length = length;
    return framing;
  }
  framing.kind = BodyFraming::UntilClose;
  return framing;
}

void ReadBody(ResponseReader& reader, const BodyFraming& framing, ByteBuffer& out, std::uint64_t maxBody) {
  switch (framing.kind) {
    case BodyFraming::None:
      return;
    case BodyFraming::Length: {
      if (framing.length > maxBody) throw HttpError("Response body too large.");
      const std::size_t length = static_cast<std::size_t>(framing.length);
      if (length > SIZE_MAX - out.Size()) throw HttpError("Response body too large.");
      out.Reserve(out.Size() + length);
      if (reader.ReadBytes(length, out) != length) ThrowCutShort();
      return;
    }
    case BodyFraming::UntilClose:
      reader.ReadUntilClose(out, maxBody);
      return;
    case BodyFraming::Chunked: {
      // Every line of the chunk framing ends in CR LF, as every sender writes it: a bare LF is
      // a line end to some readers and chunk data to others.
      std::string line;
      auto readSizeLine = [&] {
        ReadLineOrThrow(reader, line);
        if (!reader.LastLineEndedInCrLf()) ThrowBadChunk();
        return ParseChunkSize(line, maxBody);
      };
      std::uint64_t total = 0;
      for (std::uint64_t size = readSizeLine(); size > 0; size = readSizeLine()) {
        total += size;
        if (total > maxBody) throw HttpError("Response body too large.");
        if (reader.ReadBytes(static_cast<std::size_t>(size), out) != size) ThrowCutShort();
        ByteBuffer chunkEnd;  // CR LF after the chunk, and nothing else
        if (reader.ReadBytes(2, chunkEnd) != 2) ThrowCutShort();
        if (chunkEnd.View() != "\r\n") ThrowBadChunk();
      }
      // The last chunk has come, so the body is whole; trailer fields up to the empty line are
      // read and dropped. A peer that closes among them has still sent the whole body.
      std::size_t trailerSize = 0;
      while (reader.ReadLine(line) && !line.empty()) {
        trailerSize += line.size() + 2;
        if (trailerSize > kMaxHeaderBlock) throw HttpError("Header block too large.");
        if (line.find(':') == std::string::npos || !reader.LastLineEndedInCrLf()) ThrowBadChunk();
      }
      return;
    }
  }
}

bool ReadResponse(ResponseReader& reader, ByteBuffer& out, ResponseHead& head, std::uint64_t maxBody) {
  head = ReadResponseHead(reader);
  const Verdict verdict = JudgeResponse(head);
  const BodyFraming framing = FramingOf(head);
  if (verdict == Verdict::Success) {
    ReadBody(reader, framing, out, maxBody);
  } else {
    ByteBuffer scratch;
    ReadBody(reader, framing, scratch, maxBody);
  }
  if (verdict == Verdict::Redirect || verdict == Verdict::Failure) {
    throw HttpProtocolError(head.status.code, std::to_string(head.status.code) + " " + head.status.reason);
  }
  const std::string* connection = head.headers.Find("Connection");
  if (reader.PeerClosed() || reader.HasUnreadBytes()) return false;
  // An answer that may not have a body but announced one: whatever follows is not ours to read.
  if (HasNoBody(head.status.code)) {
    const std::string* length = head.headers.Find("Content-Length");
    if (head.headers.Find("Transfer-Encoding") || (length && *length != "0")) return false;
  }
  if (connection && ContainsNoCase(*connection, "close")) return false;
  if (head.status.version == "HTTP/1.0") return connection && ContainsNoCase(*connection, "keep-alive");
  return true;
}

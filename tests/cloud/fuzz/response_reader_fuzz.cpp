// libFuzzer target: arbitrary server answers through the response reader, judged against a
// reference parser (the C HTTP/1.1 parser of Debian's libhttp-parser-dev). The first byte picks
// how the bytes are split into receives, the rest is the answer.
//
// The judge: whenever the reader reports a complete success answer,
// 1. behind a head rebuilt from what the reader understood (the status code and the framing it
//    chose: chunked, a length, or until the close) followed by the rest of the bytes as they
//    came, the reference must parse a complete message with the same status and the same body
//    bytes: a success means the framing completed, and the body was cut out of it the same way;
// 2. where the reference accepts the answer's own head, it must read the same status code, and
//    where it also chooses the same framing, the same body from the bytes as they came.
// The reference is told what this reader holds as the rules for answers (RFC 9112): interim
// 1xx answers other than 101 come before the real one, 1xx, 204 and 304 have no body, and a
// chunked body is whole once its last chunk has come. The reader is more forgiving than the
// reference about the head (a status line without "HTTP/", a header line without a colon), which
// is why the first check stands on a rebuilt head. Where both accept a head but read its framing
// differently (an odd Transfer-Encoding value), the answer is noted, not failed: with
// VLT_JUDGE_NOTES=FILE set, the first such answers go to FILE.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <http_parser.h>

#include "cloud/HttpErrors.h"
#include "cloud/HttpResponse.h"
#include "tests/cloud/MemorySource.h"

namespace {
// Bodies above this are refused, so a claimed multi-gigabyte length cannot exhaust the
// fuzzer's memory; the limit check itself is what gets exercised.
constexpr std::uint64_t kFuzzLargestBody = 1 << 20;

bool IsInterim(int code) { return code >= 100 && code <= 199 && code != 101; }

struct ReferenceResult {
  bool headComplete = false;  // the final answer's head was accepted
  // A header whose name only begins with Transfer-Encoding ("Transfer-EncodingX"): the reference
  // then reads the body until the close as if a transfer coding were named (its own fault, found
  // by this judge), so its view of that head is not used.
  bool encodingNameQuirk = false;
  std::string fieldName;
  BodyFraming framing;  // how the reference frames the final answer's body
  bool complete = false;      // the final answer's message ended
  bool lastChunk = false;  // the final answer's last chunk came
  bool interimDone = false;
  int code = 0;
  std::string body;
};

int OnHeadersComplete(http_parser* parser) {
  const int code = static_cast<int>(parser->status_code);
  const bool noBody = code / 100 == 1 || code == 204 || code == 304;
  if (!IsInterim(code)) {
    auto* result = static_cast<ReferenceResult*>(parser->data);
    result->headComplete = true;
    result->code = code;
    BodyFraming& framing = result->framing;
    if (noBody) {
      framing.kind = BodyFraming::None;
    } else if (parser->flags & F_CHUNKED) {
      framing.kind = BodyFraming::Chunked;
    } else if (parser->uses_transfer_encoding || parser->content_length == ULLONG_MAX) {
      framing.kind = BodyFraming::UntilClose;
    } else {
      framing.kind = parser->content_length == 0 ? BodyFraming::None : BodyFraming::Length;
      framing.length = parser->content_length;
    }
  }
  return noBody ? 1 : 0;  // 1: no body follows
}

int OnHeaderField(http_parser* parser, const char* at, std::size_t length) {
  static_cast<ReferenceResult*>(parser->data)->fieldName.append(at, length);
  return 0;
}

int OnHeaderValue(http_parser* parser, const char*, std::size_t) {
  auto* result = static_cast<ReferenceResult*>(parser->data);
  constexpr std::string_view kEncoding = "transfer-encoding";
  std::string name = result->fieldName;
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (name.size() > kEncoding.size() && name.compare(0, kEncoding.size(), kEncoding) == 0) result->encodingNameQuirk = true;
  result->fieldName.clear();
  return 0;
}

int OnBody(http_parser* parser, const char* at, std::size_t length) {
  static_cast<ReferenceResult*>(parser->data)->body.append(at, length);
  return 0;
}

int OnChunkHeader(http_parser* parser) {
  if (parser->content_length == 0) static_cast<ReferenceResult*>(parser->data)->lastChunk = true;
  return 0;
}

int OnMessageComplete(http_parser* parser) {
  auto* result = static_cast<ReferenceResult*>(parser->data);
  result->code = static_cast<int>(parser->status_code);
  if (IsInterim(result->code)) {
    result->interimDone = true;
  } else {
    result->complete = true;
  }
  http_parser_pause(parser, 1);
  return 0;
}

void StartReference(http_parser& parser, ReferenceResult& result) {
  http_parser_init(&parser, HTTP_RESPONSE);
  parser.data = &result;
  parser.allow_chunked_length = 1;  // Transfer-Encoding chunked wins over Content-Length
  parser.lenient_http_headers = 1;
  result = ReferenceResult{};
}

ReferenceResult ParseWithReference(std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  http_parser_settings settings;
  http_parser_settings_init(&settings);
  settings.on_headers_complete = OnHeadersComplete;
  settings.on_header_field = OnHeaderField;
  settings.on_header_value = OnHeaderValue;
  settings.on_body = OnBody;
  settings.on_chunk_header = OnChunkHeader;
  settings.on_message_complete = OnMessageComplete;
  http_parser parser;
  ReferenceResult result;
  StartReference(parser, result);
  std::size_t offset = 0;
  for (;;) {
    offset += http_parser_execute(&parser, &settings, data + offset, size - offset);
    const http_errno error = HTTP_PARSER_ERRNO(&parser);
    if (error == HPE_PAUSED && result.interimDone) {
      StartReference(parser, result);  // the real answer follows
      continue;
    }
    if (error != HPE_OK || offset >= size) break;
  }
  if (!result.complete && HTTP_PARSER_ERRNO(&parser) == HPE_OK) {
    http_parser_execute(&parser, &settings, nullptr, 0);  // the peer's close
  }
  if (result.lastChunk) {
    result.complete = true;
    result.code = static_cast<int>(parser.status_code);
  }
  return result;
}

[[noreturn]] void Disagree(const char* what, const ResponseHead& head, const ByteBuffer& out,
                           const ReferenceResult& reference) {
  std::fprintf(stderr, "judge: %s (reader %d, %zu body bytes; reference %s, %d, %zu body bytes)\n", what,
               head.status.code, out.Size(), reference.complete ? "complete" : "incomplete", reference.code,
               reference.body.size());
  std::abort();
}

void Note(std::string_view bytes) {
  constexpr int kMostNotes = 50;
  static int notes = 0;
  static const char* file = std::getenv("VLT_JUDGE_NOTES");
  if (!file || notes >= kMostNotes) return;
  ++notes;
  if (FILE* stream = std::fopen(file, "ab")) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fputs("\n====\n", stream);
    std::fclose(stream);
  }
}

bool SameFraming(const BodyFraming& a, const BodyFraming& b) {
  return a.kind == b.kind && (a.kind != BodyFraming::Length || a.length == b.length);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::size_t(data[0] % 17) + 1;
  const char* answer = reinterpret_cast<const char*>(data) + 1;
  MemorySource source(std::string(answer, size - 1), piece);
  ResponseReader reader(source);
  ByteBuffer out;
  ResponseHead head;
  try {
    ReadResponse(reader, out, head, kFuzzLargestBody);
  } catch (const HttpError&) {
    if (JudgeResponse(head) != Verdict::Success && out.Size() != 0) std::abort();
    return 0;
  }
  if (out.Size() > kFuzzLargestBody || out.Size() > size) std::abort();
  const Verdict verdict = JudgeResponse(head);
  if (verdict != Verdict::Success && out.Size() != 0) std::abort();
  const std::string_view bytes(answer, size - 1);
  const BodyFraming framing = FramingOf(head);
  MemorySource again{std::string(bytes), piece};
  ResponseReader headReader(again);
  ReadResponseHead(headReader);
  std::string rebuilt = "HTTP/1.1 " + std::to_string(head.status.code) + " R\r\n";
  if (framing.kind == BodyFraming::Chunked) rebuilt += "Transfer-Encoding: chunked\r\n";
  if (framing.kind == BodyFraming::Length) rebuilt += "Content-Length: " + std::to_string(framing.length) + "\r\n";
  if (framing.kind == BodyFraming::None) rebuilt += "Content-Length: 0\r\n";
  rebuilt += "\r\n";
  rebuilt += bytes.substr(static_cast<std::size_t>(headReader.Consumed()));
  const ReferenceResult behindRebuilt = ParseWithReference(rebuilt);
  if (!behindRebuilt.complete) Disagree("success without a complete message", head, out, behindRebuilt);
  if (behindRebuilt.code != head.status.code) Disagree("another status behind the rebuilt head", head, out, behindRebuilt);
  if (behindRebuilt.body != out.View()) Disagree("other body bytes behind the rebuilt head", head, out, behindRebuilt);

  const ReferenceResult reference = ParseWithReference(bytes);
  if (!reference.headComplete || reference.encodingNameQuirk) return 0;
  if (reference.code != head.status.code) Disagree("another status", head, out, reference);
  if (!SameFraming(reference.framing, framing)) {
    Note(bytes);
    return 0;
  }
  if (!reference.complete) Disagree("success without a complete message", head, out, reference);
  if (reference.body != out.View()) Disagree("other body bytes", head, out, reference);
  return 0;
}

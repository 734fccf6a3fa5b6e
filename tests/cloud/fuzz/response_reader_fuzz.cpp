// libFuzzer target: arbitrary server answers through the response reader. The first byte picks
// how the bytes are split into receives, the rest is the answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/HttpErrors.h"
#include "cloud/HttpResponse.h"
#include "tests/cloud/MemorySource.h"

namespace {
// Bodies above this are refused, so a claimed multi-gigabyte length cannot exhaust the
// fuzzer's memory; the limit check itself is what gets exercised.
constexpr std::uint64_t kFuzzLargestBody = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::size_t(data[0] % 17) + 1;
  MemorySource source(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), piece);
  ResponseReader reader(source);
  ByteBuffer out;
  ResponseHead head;
  try {
    ReadResponse(reader, out, head, kFuzzLargestBody);
    if (out.Size() > kFuzzLargestBody || out.Size() > size) std::abort();
    if (JudgeResponse(head) != Verdict::Success && out.Size() != 0) std::abort();
  } catch (const HttpError&) {
  }
  return 0;
}

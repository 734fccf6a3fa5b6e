// libFuzzer entry for the PNG decoder: any input either decodes or raises PngError; the
// sanitizers catch everything else. The corpus in png_corpus/ runs as a regression test.
#include <cstddef>
#include <cstdint>

#include "gfx/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPngImage image;
  try {
    DecodePng(data, size, image);
  } catch (const PngError&) {
  }
  return 0;
}

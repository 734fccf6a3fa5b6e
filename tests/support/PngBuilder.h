#pragma once
// PNG files built byte by byte for decoder and resource tests: chunks with their checksums, the
// header chunk's body, the signature in front of a list of chunks, zlib-compressed image data.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vlttest {

using Bytes = std::vector<std::uint8_t>;

// One chunk: length, type, body, CRC-32 over type and body.
// Sized up front: GCC 12 at -O3 warns about byte-wise growth here.
inline Bytes Chunk(const char* type, const Bytes& body) {
  Bytes out(body.size() + 12);
  auto put32 = [&out](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (24 - 8 * i));
  };
  put32(0, std::uint32_t(body.size()));
  std::copy(type, type + 4, out.begin() + 4);
  std::copy(body.begin(), body.end(), out.begin() + 8);
  put32(8 + body.size(), std::uint32_t(crc32(0, out.data() + 4, uInt(body.size() + 4))));
  return out;
}

// The body of an IHDR chunk (no interlace).
inline Bytes Header(std::uint32_t w, std::uint32_t h, int depth, int type) {
  Bytes b;
  for (std::uint32_t v : {w, h})
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (24 - 8 * i)));
  b.insert(b.end(), {std::uint8_t(depth), std::uint8_t(type), 0, 0, 0});
  return b;
}

// The signature followed by the chunks as given.
inline Bytes Png(std::initializer_list<Bytes> chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

inline Bytes Deflate(const Bytes& raw) {
  uLongf len = compressBound(uLong(raw.size()));
  Bytes out(len);
  compress(out.data(), &len, raw.data(), uLong(raw.size()));
  out.resize(len);
  return out;
}

}  // namespace vlttest

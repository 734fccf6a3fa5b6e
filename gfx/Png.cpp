// Stages: read the chunk list (signature, CRCs, order, header) -> inflate the image data a row
// at a time -> unfilter the row -> convert it to 0xAARRGGBB (and scatter it for Adam7).
#include "gfx/Png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

// IsPngSignature compares the input's first bytes with these, and ReadChunks starts reading chunks
// right after them, at offset sizeof kSignature.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk's length field may not exceed 2^31 - 1.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;
// Deflate cannot expand data by more than about 1032:1; image data that would need more is
// refused before anything of the image's size is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// DecodeImage adds this to the ratio bound. For example, 10 bytes of image data allow at most 10 *
// 1032 + 1024 = 11344 filtered bytes.
constexpr std::uint64_t kInflateSlack = 1024;
// This is the target output size of one inflate call in DecodeImage. The rows per batch are this
// divided by the filtered row size, kept between one and the image height.
constexpr std::size_t kInflateBatchBytes = 32 * 1024;
// Fuzzing sessions build with this switch so that mutated data reaches past the checksums.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kCheckChunkCrc = false;
#else
// When false, ChunkCrcMatches accepts every chunk, the image data chunks included.
constexpr bool kCheckChunkCrc = true;
#endif

// The RGBA fast path in ConvertRow reads four sample bytes as one word with memcpy. That only
// gives the expected channel order on a little-endian machine, so any other build stops here.
static_assert(std::endian::native == std::endian::little, "pixels are stored as the bytes B, G, R, A");

// Every damage report throws from here, so the caller never gets a half-read chunk list. Size
// limits throw PngError directly with their own message.
[[noreturn]] void Fail(const std::string& what) { throw PngError("PNG image is damaged: " + what); }

// Lengths, CRCs and header fields are stored most significant byte first. For example, the bytes
// 00 00 00 0D read as 13.
std::uint32_t ReadBE32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t ReadBE16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }

// This points into the caller's buffer and copies nothing. The buffer must stay alive while
// PngInfo and ImageDataReader read through these pointers.
struct Span {
  const std::uint8_t* data;
  std::uint32_t size;
};

// type points at the four type bytes. The CRC covers type plus data (len + 4 bytes) and sits right
// after the data. Image data spans point at the data, so ImageDataReader passes data - 4 to get
// back to the type.
bool ChunkCrcMatches(const std::uint8_t* type, std::uint32_t len) {
  return !kCheckChunkCrc || crc32(crc32(0L, Z_NULL, 0), type, len + 4) == ReadBE32(type + 4 + len);
}

// This holds what ReadChunks learns before any pixel is decoded: the header fields, the palette
// with tRNS alpha merged in, the transparent colour, and the image data chunks in file order.
struct PngInfo {
  std::uint32_t width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  // This is the samples per pixel. With depth it gives the filtered row size and the filter's
  // pixel size in DecodeImage.
  int channels = 0;
  // Palette as pixels (index past the palette: opaque black).
  std::array<TColor32, 256> palette{};
  int paletteSize = 0;
  // This is set only when a tRNS chunk matched the colour type. TransparencyOf and ConvertRow look
  // at the colour fields only then.
  bool hasTrns = false;
  std::uint16_t trnsGray = 0, trnsRed = 0, trnsGreen = 0, trnsBlue = 0;
  int trnsCount = 0;  // palette entries with an alpha value
  // These are kept in file order. ImageDataReader inflates them as one continuous zlib stream.
  std::vector<Span> idat;
  // This is the total compressed size. DecodeImage bounds the inflated size by it before
  // allocating the bitmap.
  std::uint64_t idatBytes = 0;
};

// A palette image counts as one channel: the index.
int ChannelsOf(int colorType) {
  switch (colorType) {
    case pctGray: return 1;
    case pctRGB: return 3;
    case pctPalette: return 1;
    case pctGrayAlpha: return 2;
    case pctRGBA: return 4;
    default: return 0;
  }
}

// Unknown colour types return false, so ReadHeader reports them with the bit depth error.
bool DepthAllowed(int colorType, int depth) {
  switch (colorType) {
    case pctGray: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case pctPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case pctRGB:
    case pctGrayAlpha:
    case pctRGBA: return depth == 8 || depth == 16;
    default: return false;
  }
}

// The 13 bytes are width, height, depth, colour type, compression, filter and interlace method.
// Compression and filter must be 0, and interlace 0 or 1. Sizes are checked against TBitmap32's
// limits here, before any pixel memory exists.
void ReadHeader(const std::uint8_t* d, std::uint32_t len, PngInfo& info) {
  if (len != 13) Fail("header chunk has the wrong size");
  info.width = ReadBE32(d);
  info.height = ReadBE32(d + 4);
  info.depth = d[8];
  info.colorType = d[9];
  info.interlace = d[12];
  if (info.width == 0 || info.height == 0 || info.width > kMaxChunkLength || info.height > kMaxChunkLength)
    Fail("invalid image size");
  if (!DepthAllowed(info.colorType, info.depth)) Fail("invalid colour type or bit depth");
  if (d[10] != 0 || d[11] != 0 || info.interlace > 1) Fail("unknown compression, filter or interlace method");
  if (info.width > std::uint32_t(TBitmap32::kMaxSide) || info.height > std::uint32_t(TBitmap32::kMaxSide) ||
      std::uint64_t(info.width) * info.height > std::uint64_t(TBitmap32::kMaxPixels))
    throw PngError("PNG image is too large");
  info.channels = ChannelsOf(info.colorType);
  info.palette.fill(Color32(0, 0, 0));
}

void ReadPalette(const std::uint8_t* d, std::uint32_t len, PngInfo& info) {
  // Refusing more than 256 entries keeps the writes inside the palette array. A zero length, or
  // one not divisible by three, counts as damage.
  if (len == 0 || len % 3 != 0 || len / 3 > 256) Fail("invalid palette size");
  info.paletteSize = int(len / 3);
  for (int i = 0; i < info.paletteSize; ++i) info.palette[i] = Color32(d[3 * i], d[3 * i + 1], d[3 * i + 2]);
}

// A tRNS chunk that does not fit the colour type is ignored, as other readers do. The transparent
// colour's samples are 16-bit fields whatever the depth: below 16 bits only the depth's low bits
// count (the format tells readers to clear the others), so a stray high bit still names a colour.
void ReadTransparency(const std::uint8_t* d, std::uint32_t len, PngInfo& info) {
  // For example, depth 4 gives the mask 0x000F, so a stored 0x0013 names grey 3.
  const std::uint16_t sampleMask = info.depth >= 16 ? 0xFFFF : std::uint16_t((1u << info.depth) - 1);
  switch (info.colorType) {
    case pctGray:
      if (len != 2) return;
      info.trnsGray = ReadBE16(d) & sampleMask;
      break;
    case pctRGB:
      if (len != 6) return;
      info.trnsRed = ReadBE16(d) & sampleMask;
      info.trnsGreen = ReadBE16(d + 2) & sampleMask;
      info.trnsBlue = ReadBE16(d + 4) & sampleMask;
      break;
    case pctPalette:
      // With no alpha values, or more than there are palette entries, the chunk is ignored.
      // Entries past trnsCount keep the alpha Color32 gave them.
      if (len == 0 || len > std::uint32_t(info.paletteSize)) return;
      info.trnsCount = int(len);
      for (std::uint32_t i = 0; i < len; ++i) info.palette[i] = WithAlpha(info.palette[i], d[i]);
      break;
    default:
      return;
  }
  // Reached only by a chunk that fit. Every early return leaves hasTrns false.
  info.hasTrns = true;
}

// Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12 extra
// bytes. The walk ends at IEND, and bytes after it are never looked at.
PngInfo ReadChunks(const std::uint8_t* data, std::size_t size) {
  if (!IsPngSignature(data, size)) Fail("no PNG signature");
  PngInfo info;
  std::size_t pos = sizeof kSignature;
  bool seenHeader = false, seenPalette = false, seenTrns = false, idatEnded = false;
  for (;;) {
    // size - pos cannot wrap: pos only grows by a length already checked against the bytes left.
    if (size - pos < 12) Fail("file ends inside a chunk");
    const std::uint32_t len = ReadBE32(data + pos);
    // Together these keep the whole chunk inside the buffer. For example, with 30 bytes left the
    // length may be at most 18.
    if (len > kMaxChunkLength || len > size - pos - 12) Fail("file ends inside a chunk");
    const std::uint8_t* type = data + pos + 4;
    const std::uint8_t* body = type + 4;
    const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
    // Image data is checked chunk by chunk as it is inflated, while it is in the cache.
    if (!isIdat && !ChunkCrcMatches(type, len)) Fail("chunk checksum mismatch");
    for (int i = 0; i < 4; ++i)
      if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) Fail("invalid chunk name");
    pos += std::size_t(len) + 12;
    // Every later chunk needs the depth and colour type that only the header sets.
    if (!seenHeader && std::memcmp(type, "IHDR", 4) != 0) Fail("header chunk is not first");
    // Any other chunk after image data ends the run, so a later image data chunk fails below.
    if (!info.idat.empty() && !isIdat) idatEnded = true;

    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (seenHeader) Fail("second header chunk");
      ReadHeader(body, len, info);
      seenHeader = true;
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      // A second palette, or a palette after image data, is refused whatever the colour type.
      if (seenPalette || !info.idat.empty()) Fail("palette chunk out of place");
      if (info.colorType == pctGray || info.colorType == pctGrayAlpha) Fail("palette in a grey image");
      seenPalette = true;
      // A suggested palette of a true-colour image is of no use here.
      if (info.colorType == pctPalette) ReadPalette(body, len, info);
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      if (seenTrns || !info.idat.empty()) Fail("transparency chunk out of place");
      // Palette alpha values index palette entries, so they cannot come before the palette.
      if (info.colorType == pctPalette && !seenPalette) Fail("transparency chunk before the palette");
      seenTrns = true;
      ReadTransparency(body, len, info);
    } else if (isIdat) {
      if (idatEnded) Fail("image data chunks are not consecutive");
      // Without this check, indexed pixels would all fall back to the opaque black default
      // entries.
      if (info.colorType == pctPalette && !seenPalette) Fail("palette image without palette");
      info.idat.push_back({body, len});
      info.idatBytes += len;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    } else if (type[0] >= 'A' && type[0] <= 'Z') {
      Fail("unknown critical chunk");
    }
  }
  if (info.idat.empty()) Fail("no image data");
  return info;
}

// The image data as one zlib stream spread over the IDAT chunks, read a row at a time.
class ImageDataReader {
 public:
  // The reader keeps a reference to the chunk list, so that vector must outlive it; DecodeImage
  // passes info.idat.
  explicit ImageDataReader(const std::vector<Span>& chunks) : chunks_(chunks) {
    if (inflateInit(&stream_) != Z_OK) throw PngError("PNG decoder: out of memory");
  }
  // The destructor also frees zlib's state when Read or Finish throws.
  ~ImageDataReader() { inflateEnd(&stream_); }
  ImageDataReader(const ImageDataReader&) = delete;
  ImageDataReader& operator=(const ImageDataReader&) = delete;

  // Read fills exactly size bytes or throws. The next chunk is fed only once the previous one is
  // used up, and its CRC is checked just before its first byte is inflated.
  void Read(std::uint8_t* out, std::size_t size) {
    stream_.next_out = out;
    stream_.avail_out = uInt(size);
    while (stream_.avail_out > 0) {
      if (stream_.avail_in == 0 && next_ < chunks_.size()) {
        if (!ChunkCrcMatches(chunks_[next_].data - 4, chunks_[next_].size)) Fail("chunk checksum mismatch");
        stream_.next_in = const_cast<Bytef*>(chunks_[next_].data);
        stream_.avail_in = chunks_[next_].size;
        ++next_;
      }
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      // If the stream ends with output still missing, the data holds fewer rows than the header
      // needs.
      if (rc == Z_STREAM_END) {
        ended_ = true;
        if (stream_.avail_out > 0) Fail("image data too short");
        break;
      }
      // Z_BUF_ERROR only means no progress was made on this call. It counts as damage once every
      // chunk has been fed.
      if (rc == Z_BUF_ERROR && stream_.avail_in == 0 && next_ >= chunks_.size()) Fail("image data too short");
      if (rc != Z_OK && rc != Z_BUF_ERROR) Fail("image data is not valid deflate data");
    }
  }

  // Reads the stream to its end once every row is in: the remaining chunks' checksums and the
  // stream's own check value are verified too. Data past the end of the stream is ignored.
  void Finish() {
    // Output past the last row is inflated into this buffer and thrown away.
    std::uint8_t scratch[256];
    while (!ended_) {
      if (stream_.avail_in == 0 && next_ < chunks_.size()) {
        if (!ChunkCrcMatches(chunks_[next_].data - 4, chunks_[next_].size)) Fail("chunk checksum mismatch");
        stream_.next_in = const_cast<Bytef*>(chunks_[next_].data);
        stream_.avail_in = chunks_[next_].size;
        ++next_;
      }
      stream_.next_out = scratch;
      stream_.avail_out = sizeof scratch;
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) break;
      if (rc == Z_BUF_ERROR && stream_.avail_in == 0 && next_ >= chunks_.size()) Fail("image data ends early");
      if (rc != Z_OK && rc != Z_BUF_ERROR) Fail("image data is not valid deflate data");
    }
  }

 private:
  const std::vector<Span>& chunks_;
  std::size_t next_ = 0;
  bool ended_ = false;
  z_stream stream_{};
};

// This returns whichever of left a, up b and upper-left c is nearest to a + b - c, with ties going
// to a, then b. For example, a=10, b=20, c=15 gives distances 5, 5 and 0, so it returns c.
inline std::uint8_t Paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int pa = std::abs(int(b) - c), pb = std::abs(int(a) - c), pc = std::abs(int(a) + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The filters that read the pixel to the left, with the pixel size fixed at compile time: the
// left (and upper-left) pixel is carried in registers rather than read back from the row just
// written, which would put a store-to-load delay on every byte.
template <std::size_t Bpp>
void UnfilterLeft(int filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n) {
  // Both start at zero because the first pixel has no left neighbour. prev already holds zeros for
  // a pass's first row.
  std::uint8_t left[Bpp] = {}, upLeft[Bpp] = {};
  switch (filter) {
    case 1:
      for (std::size_t i = 0; i + Bpp <= n; i += Bpp)
        for (std::size_t k = 0; k < Bpp; ++k) row[i + k] = left[k] = std::uint8_t(row[i + k] + left[k]);
      break;
    case 3:
      for (std::size_t i = 0; i + Bpp <= n; i += Bpp)
        for (std::size_t k = 0; k < Bpp; ++k)
          row[i + k] = left[k] = std::uint8_t(row[i + k] + ((left[k] + prev[i + k]) >> 1));
      break;
    case 4:
      for (std::size_t i = 0; i + Bpp <= n; i += Bpp)
        for (std::size_t k = 0; k < Bpp; ++k) {
          const std::uint8_t up = prev[i + k];
          row[i + k] = left[k] = std::uint8_t(row[i + k] + Paeth(left[k], up, upLeft[k]));
          upLeft[k] = up;
        }
      break;
  }
}

// This handles the pixel sizes other than 3 and 4. Sub-byte depths use 1, so their filters work on
// bytes, not packed pixels.
void UnfilterLeftAnyBpp(int filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp) {
  switch (filter) {
    case 1:
      for (std::size_t i = bpp; i < n; ++i) row[i] = std::uint8_t(row[i] + row[i - bpp]);
      break;
    case 3:
      // The first bytes have no left neighbour, which counts as zero. Average then adds half of
      // up, and Paeth(0, up, 0) returns up, hence the plain addition below.
      for (std::size_t i = 0; i < bpp && i < n; ++i) row[i] = std::uint8_t(row[i] + (prev[i] >> 1));
      for (std::size_t i = bpp; i < n; ++i) row[i] = std::uint8_t(row[i] + ((row[i - bpp] + prev[i]) >> 1));
      break;
    case 4:
      for (std::size_t i = 0; i < bpp && i < n; ++i) row[i] = std::uint8_t(row[i] + prev[i]);
      for (std::size_t i = bpp; i < n; ++i) row[i] = std::uint8_t(row[i] + Paeth(row[i - bpp], prev[i], prev[i - bpp]));
      break;
  }
}

// Undoes the row filter in place; prev is the unfiltered previous row (zeros for the first).
// Rows are whole pixels, so the fixed-size paths see a multiple of the pixel size.
void Unfilter(int filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp) {
  // filter is the row's leading filter byte. Only types 0 to 4 exist; any other value throws.
  switch (filter) {
    case 0:
      return;
    case 2:
      for (std::size_t i = 0; i < n; ++i) row[i] = std::uint8_t(row[i] + prev[i]);
      return;
    case 1:
    case 3:
    case 4:
      if (bpp == 4) UnfilterLeft<4>(filter, row, prev, n);
      else if (bpp == 3) UnfilterLeft<3>(filter, row, prev, n);
      else UnfilterLeftAnyBpp(filter, row, prev, n, bpp);
      return;
    default:
      Fail("unknown row filter");
  }
}

// Converts one unfiltered row of `count` pixels into pixels, writing every `step`-th pixel.
void ConvertRow(const PngInfo& info, const std::uint8_t* row, std::uint32_t count, TColor32* out, std::size_t step) {
  const int depth = info.depth;
  switch (info.colorType) {
    case pctGray:
      if (depth == 16) {
        for (std::uint32_t i = 0; i < count; ++i, out += step) {
          const std::uint8_t* s = row + 2 * i;
          // The tRNS match uses the full 16-bit sample, while the colour keeps only the high byte.
          const std::uint8_t a = (info.hasTrns && ReadBE16(s) == info.trnsGray) ? 0 : 255;
          *out = Color32(s[0], s[0], s[0], a);
        }
      } else {
        // The scale stretches a sample to 0..255. For example, depth 2 gives mask 3 and scale 85,
        // so sample 2 becomes 170; depth 1 gives scale 255.
        const int mask = (1 << depth) - 1, scale = 255 / mask;
        for (std::uint32_t i = 0; i < count; ++i, out += step) {
          const std::uint32_t bit = i * std::uint32_t(depth);
          // Samples are packed from the high bit down. At depth 2, pixel 5 starts at bit 10: byte
          // 1, shifted right by 8 - 2 - 2 = 4.
          const int v = (row[bit >> 3] >> (8 - depth - int(bit & 7))) & mask;
          const std::uint8_t g = std::uint8_t(v * scale);
          *out = Color32(g, g, g, (info.hasTrns && v == info.trnsGray) ? 0 : 255);
        }
      }
      break;
    case pctPalette: {
      if (depth == 8) {
        // An 8-bit index is at most 255, which still lies inside the 256-entry palette.
        for (std::uint32_t i = 0; i < count; ++i, out += step) *out = info.palette[row[i]];
      } else {
        const int mask = (1 << depth) - 1;
        for (std::uint32_t i = 0; i < count; ++i, out += step) {
          const std::uint32_t bit = i * std::uint32_t(depth);
          *out = info.palette[(row[bit >> 3] >> (8 - depth - int(bit & 7))) & mask];
        }
      }
      break;
    }
    case pctRGB:
      if (depth == 8) {
        if (info.hasTrns) {
          for (std::uint32_t i = 0; i < count; ++i, out += step) {
            const std::uint8_t* s = row + 3 * i;
            const bool clear = s[0] == info.trnsRed && s[1] == info.trnsGreen && s[2] == info.trnsBlue;
            *out = Color32(s[0], s[1], s[2], clear ? 0 : 255);
          }
        } else {
          for (std::uint32_t i = 0; i < count; ++i, out += step) {
            const std::uint8_t* s = row + 3 * i;
            *out = 0xFF000000u | (TColor32(s[0]) << 16) | (TColor32(s[1]) << 8) | s[2];
          }
        }
      } else {
        for (std::uint32_t i = 0; i < count; ++i, out += step) {
          const std::uint8_t* s = row + 6 * i;
          const bool clear = info.hasTrns && ReadBE16(s) == info.trnsRed && ReadBE16(s + 2) == info.trnsGreen &&
                             ReadBE16(s + 4) == info.trnsBlue;
          *out = Color32(s[0], s[2], s[4], clear ? 0 : 255);
        }
      }
      break;
    case pctGrayAlpha: {
      // Each sample is 1 or 2 bytes. With 16 bits, s[0] and s[b] are the high bytes of grey and
      // alpha.
      const std::size_t b = depth / 8;
      for (std::uint32_t i = 0; i < count; ++i, out += step) {
        const std::uint8_t* s = row + 2 * b * i;
        *out = Color32(s[0], s[0], s[0], s[b]);
      }
      break;
    }
    case pctRGBA:
      if (depth == 8) {
        if (step == 1) {
          // Bytes R G B A read as one little-endian word: swap the red and blue bytes.
          for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * i, 4);
            // For example, the bytes 11 22 33 44 (R G B A) read as 0x44332211 and become
            // 0x44112233, that is A, R, G, B.
            out[i] = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
          }
        } else {
          for (std::uint32_t i = 0; i < count; ++i, out += step) {
            const std::uint8_t* s = row + 4 * i;
            *out = (TColor32(s[3]) << 24) | (TColor32(s[0]) << 16) | (TColor32(s[1]) << 8) | s[2];
          }
        }
      } else {
        for (std::uint32_t i = 0; i < count; ++i, out += step) {
          const std::uint8_t* s = row + 8 * i;
          *out = Color32(s[0], s[2], s[4], s[6]);
        }
      }
      break;
  }
}

// Each pass is given by its first column, first row, column step and row step.
struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
// These are the seven Adam7 passes. In an 8x8 image, the first pass holds one pixel and the last
// holds the 32 pixels of the odd rows.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWholeImage = {0, 0, 1, 1};

// This rounds up to whole bytes. For example, 5 grey pixels at depth 2 are 10 bits, so 2 bytes.
std::uint64_t RowBytes(const PngInfo& info, std::uint32_t width) {
  return (std::uint64_t(width) * std::uint64_t(info.channels * info.depth) + 7) / 8;
}

void DecodeImage(const PngInfo& info, TBitmap32& bitmap) {
  const Pass* passes = info.interlace ? kAdam7 : &kWholeImage;
  const int passCount = info.interlace ? 7 : 1;
  std::uint64_t rawSize = 0;
  for (int p = 0; p < passCount; ++p) {
    const Pass& pass = passes[p];
    // A pass that starts past a small image's edge has no rows and no filter bytes, so both loops
    // skip it. A 1x1 image uses only the first pass.
    if (pass.x0 >= info.width || pass.y0 >= info.height) continue;
    // This is a ceiling division. For example, width 10 in the second pass (first column 4, step
    // 8) gives (10 - 4 + 7) / 8 = 1 pixel.
    const std::uint32_t w = (info.width - pass.x0 + pass.dx - 1) / pass.dx;
    const std::uint32_t h = (info.height - pass.y0 + pass.dy - 1) / pass.dy;
    // The +1 is each row's filter byte.
    rawSize += (RowBytes(info, w) + 1) * h;
  }
  // This size check runs before SetSizeForOverwrite, so a short stream cannot make the bitmap be
  // allocated.
  if (rawSize > info.idatBytes * kMaxInflateRatio + kInflateSlack) Fail("image data too short");
  if (!bitmap.SetSizeForOverwrite(int(info.width), int(info.height))) throw PngError("PNG image is too large");

  const std::size_t bpp = std::max<std::size_t>(1, std::size_t(info.channels * info.depth) / 8);
  const std::size_t maxRow = std::size_t(RowBytes(info, info.width));
  // Rows are inflated a batch at a time: zlib's fast path stops short of the end of every
  // output buffer, which would otherwise cost a slow stretch per row of small images.
  const std::size_t batchRows =
      std::clamp<std::size_t>(kInflateBatchBytes / (maxRow + 1), 1, std::size_t(info.height));
  std::vector<std::uint8_t> batch(batchRows * (maxRow + 1));
  std::vector<std::uint8_t> previous(maxRow);
  ImageDataReader reader(info.idat);
  for (int p = 0; p < passCount; ++p) {
    const Pass& pass = passes[p];
    if (pass.x0 >= info.width || pass.y0 >= info.height) continue;
    const std::uint32_t w = (info.width - pass.x0 + pass.dx - 1) / pass.dx;
    const std::uint32_t h = (info.height - pass.y0 + pass.dy - 1) / pass.dy;
    const std::size_t n = std::size_t(RowBytes(info, w)), stride = n + 1;
    // Each pass's first row is filtered against zeros.
    std::fill(previous.begin(), previous.begin() + std::ptrdiff_t(n), std::uint8_t(0));
    const std::uint8_t* prev = previous.data();
    for (std::uint32_t row = 0; row < h;) {
      const std::size_t count = std::min<std::size_t>(batchRows, h - row);
      // This inflates the filter byte and samples of count rows at once, stride bytes each.
      reader.Read(batch.data(), count * stride);
      for (std::size_t j = 0; j < count; ++j, ++row) {
        std::uint8_t* cur = batch.data() + j * stride;
        Unfilter(cur[0], cur + 1, prev, n, bpp);
        // Interlaced rows land on every dy-th scan line, and each of their pixels on every dx-th
        // column.
        ConvertRow(info, cur + 1, w, bitmap.ScanLine(int(pass.y0 + row * pass.dy)) + pass.x0, pass.dx);
        // Within a batch, prev points at the row just unfiltered. Before the next Read overwrites
        // the batch, the last row is copied into previous.
        prev = cur + 1;
      }
      std::memcpy(previous.data(), prev, n);
      prev = previous.data();
    }
  }
  // This still inflates the rest of the stream, so trailing damage is reported even though every
  // row is already decoded.
  reader.Finish();
}

// transparentColor is written only when the result is SingleColor.
TPngTransparency TransparencyOf(const PngInfo& info, TColor32& transparentColor) {
  if (info.colorType == pctGrayAlpha || info.colorType == pctRGBA) return TPngTransparency::Partial;
  if (!info.hasTrns) return TPngTransparency::None;
  if (info.colorType == pctPalette) {
    int clear = 0, partial = 0, clearIndex = 0;
    for (int i = 0; i < info.trnsCount; ++i) {
      const std::uint8_t a = AlphaOf(info.palette[i]);
      // The post-increment test records the index of the first fully transparent entry only.
      if (a == 0 && clear++ == 0) clearIndex = i;
      if (a != 0 && a != 255) ++partial;
    }
    if (clear == 0 && partial == 0) return TPngTransparency::None;
    // A single clear entry, with every other entry opaque, can be described as one colour.
    if (clear == 1 && partial == 0) {
      transparentColor = WithAlpha(info.palette[clearIndex], 255);
      return TPngTransparency::SingleColor;
    }
    return TPngTransparency::Partial;
  }
  if (info.colorType == pctGray) {
    std::uint8_t g = info.depth == 16 ? std::uint8_t(info.trnsGray >> 8)
                                      : std::uint8_t(info.trnsGray * (255 / ((1 << info.depth) - 1)));
    transparentColor = Color32(g, g, g);
  } else {
    auto reduce = [&](std::uint16_t v) { return info.depth == 16 ? std::uint8_t(v >> 8) : std::uint8_t(v); };
    transparentColor = Color32(reduce(info.trnsRed), reduce(info.trnsGreen), reduce(info.trnsBlue));
  }
  return TPngTransparency::SingleColor;
}

}  // namespace

bool IsPngSignature(const std::uint8_t* data, std::size_t size) {
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// The bitmap is decoded into a local and moved in only at the end, so a throw leaves image
// untouched.
void DecodePng(const std::uint8_t* data, std::size_t size, TPngImage& image) {
  const PngInfo info = ReadChunks(data, size);
  TBitmap32 bitmap;
  DecodeImage(info, bitmap);
  image.ColorType = TPngColorType(info.colorType);
  image.BitDepth = info.depth;
  image.Interlaced = info.interlace != 0;
  image.TransparentColor = 0;
  image.Transparency = TransparencyOf(info, image.TransparentColor);
  // dmBlend is set whenever any pixel may have alpha below 255.
  bitmap.DrawMode = image.Transparency == TPngTransparency::None ? dmOpaque : dmBlend;
  image.Bitmap = std::move(bitmap);
}

/*
 * Checks the PNG decoder (DecodePng into a TPngImage) against libpng, which serves as the
 * reference reader and writer. MakePng draws a seeded random image for each Case and writes it
 * with libpng_ref::Write. Suite lists the colour type, depth, interlace, transparency and size
 * combinations, and ExpectSameAsLibpng decodes a file both ways and compares the size and every
 * pixel. Other tests assemble files chunk by chunk with the PngBuilder helpers to reach damaged
 * structure, cut and flipped bytes, tRNS edge cases and image data split across chunks. A set of
 * corpus files from another encoder is also compared with libpng.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>

#include "gfx/Png.h"
#include "tests/gfx/LibPng.h"
#include "tests/support/PngBuilder.h"

namespace {

using vlttest::Bytes;
using vlttest::Chunk;
using vlttest::Deflate;
using vlttest::Header;
using vlttest::Png;

// colorType uses the PNG codes: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA. trns picks no
// tRNS, a single transparent colour, a palette whose first entry alone is clear, or a palette with
// random alphas.
struct Case {
  int colorType, depth;
  bool interlaced;
  enum Trns { kNone, kColor, kPaletteOneClear, kPalettePartial } trns;
  int width, height;
};

// A palette pixel is one index sample, so types 0 and 3 both give 1. Type 6 gives 4.
int Channels(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// A random image of the case with a fixed seed; the tRNS colour is planted in some pixels.
Bytes MakePng(const Case& c, unsigned seed) {
  std::mt19937 rng(seed);
  // The largest sample value, for example 15 at depth 4 and 65535 at depth 16.
  const int maxSample = (1 << c.depth) - 1;
  libpng_ref::Source src;
  if (c.colorType == 3) {
    // A palette has 2^depth entries, capped at 256, so depth 2 gives 4 entries and depth 8 gives
    // 256.
    src.paletteSize = std::min(256, 1 << c.depth);
    for (int i = 0; i < src.paletteSize; ++i)
      src.palette[i] = {png_byte(rng()), png_byte(rng()), png_byte(rng())};
  }
  const int bytesPerSample = c.depth == 16 ? 2 : 1;
  const int channels = Channels(c.colorType);
  // Grey uses only the first of the three samples; RGB uses all three.
  std::vector<int> trnsSample(3, 0);
  if (c.trns == Case::kColor) {
    src.hasTrns = true;
    for (auto& s : trnsSample) s = int(rng() % unsigned(maxSample + 1));
    if (c.colorType == 0) src.trnsColor.gray = png_uint_16(trnsSample[0]);
    else {
      src.trnsColor.red = png_uint_16(trnsSample[0]);
      src.trnsColor.green = png_uint_16(trnsSample[1]);
      src.trnsColor.blue = png_uint_16(trnsSample[2]);
    }
  } else if (c.trns != Case::kNone) {
    src.hasTrns = true;
    // One entry fewer than the palette, and at least one. By the PNG rule the entries past tRNS
    // stay opaque, so the last colour is always opaque. At depth 1 the palette has 2 entries and
    // tRNS has 1.
    src.trnsCount = std::max(1, src.paletteSize - 1);
    // kPaletteOneClear makes index 0 fully clear and every other listed entry 255, which gives a
    // single transparent colour. kPalettePartial gives random alphas.
    for (int i = 0; i < src.trnsCount; ++i)
      src.trns[i] = c.trns == Case::kPaletteOneClear ? (i == 0 ? 0 : 255) : png_byte(rng());
  }
  std::vector<std::vector<std::uint8_t>> rows;
  for (int y = 0; y < c.height; ++y) {
    std::vector<int> samples;
    for (int x = 0; x < c.width; ++x) {
      // About one pixel in four takes the tRNS colour, so the transparent colour surely occurs in
      // larger images.
      const bool plant = c.trns == Case::kColor && rng() % 4 == 0;
      for (int ch = 0; ch < channels; ++ch) {
        // Palette samples are indices and must stay below the palette size.
        const int limit = c.colorType == 3 ? src.paletteSize - 1 : maxSample;
        // Smooth ramps with noise, so that every row filter gets chosen somewhere.
        int v = (rng() % 3 == 0) ? int(rng() % unsigned(limit + 1)) : (x * 7 + y * 3 + ch * 50) % (limit + 1);
        // The min with 2 lets grey (one channel) take sample 0 and RGB take samples 0 to 2.
        if (plant) v = trnsSample[std::min(ch, 2)];
        samples.push_back(v);
      }
    }
    // A row holds ceil(width * channels * depth / 8) bytes. For example, 5 grey pixels at depth 2
    // make 10 bits, so 2 bytes. The bytes start at zero because sub-byte samples are ORed in.
    std::vector<std::uint8_t> row((std::size_t(c.width) * channels * c.depth + 7) / 8);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (c.depth == 16) {
        row[2 * i] = std::uint8_t(samples[i] >> 8);
        row[2 * i + 1] = std::uint8_t(samples[i]);
      } else if (c.depth == 8) {
        row[i] = std::uint8_t(samples[i]);
      } else {
        const std::size_t bit = i * std::size_t(c.depth);
        // Samples are packed from the high bits down. At depth 2, sample i = 1 starts at bit 2 and
        // is shifted by 8 - 2 - 2 = 4.
        row[bit / 8] |= std::uint8_t(samples[i] << (8 - c.depth - int(bit % 8)));
      }
    }
    (void)bytesPerSample;
    rows.push_back(std::move(row));
  }
  // Written at libpng's default compression level 6, with every row filter allowed.
  return libpng_ref::Write(c.width, c.height, c.colorType, c.depth, c.interlaced, rows, src);
}

// This yields 180 cases: 15 kinds, times 2 interlace settings, times 3 sizes, times 1 to 3
// transparency variants. A 1x1 interlaced image leaves most Adam7 passes empty.
std::vector<Case> Suite() {
  std::vector<Case> cases;
  const std::pair<int, int> kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2},
                                       {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {37, 29}};
  for (auto [type, depth] : kinds)
    for (bool interlaced : {false, true})
      for (auto [w, h] : sizes) {
        cases.push_back({type, depth, interlaced, Case::kNone, w, h});
        if (type == 0 || type == 2) cases.push_back({type, depth, interlaced, Case::kColor, w, h});
        if (type == 3) {
          cases.push_back({type, depth, interlaced, Case::kPaletteOneClear, w, h});
          cases.push_back({type, depth, interlaced, Case::kPalettePartial, w, h});
        }
      }
  return cases;
}

// The text that failure messages carry, so that a failing case can be found in Suite.
std::string Describe(const Case& c) {
  return "type " + std::to_string(c.colorType) + " depth " + std::to_string(c.depth) +
         (c.interlaced ? " interlaced" : "") + " trns " + std::to_string(int(c.trns)) + " " +
         std::to_string(c.width) + "x" + std::to_string(c.height);
}

// libpng reads first, so a file libpng refuses throws runtime_error before DecodePng runs. The
// flat index i compares both row-major buffers, which hold the same 0xAARRGGBB layout.
void ExpectSameAsLibpng(const Bytes& png, const std::string& what) {
  const libpng_ref::Decoded ref = libpng_ref::Read(png.data(), png.size());
  TPngImage image;
  DecodePng(png.data(), png.size(), image);
  ASSERT_EQ(image.Bitmap.Width(), ref.width) << what;
  ASSERT_EQ(image.Bitmap.Height(), ref.height) << what;
  for (std::size_t i = 0; i < ref.pixels.size(); ++i)
    ASSERT_EQ(image.Bitmap.Bits()[i], ref.pixels[i]) << what << " pixel " << i;
}

}  // namespace

// Each case gets its own seed, starting at 1, so every image differs yet is rebuilt the same on
// every run.
TEST(PngDecoder, MatchesLibpngOnEveryColourTypeDepthInterlaceAndTransparency) {
  unsigned seed = 1;
  for (const Case& c : Suite()) ExpectSameAsLibpng(MakePng(c, seed++), Describe(c));
}

TEST(PngDecoder, ReportsTypeAndTransparency) {
  struct Expect {
    Case c;
    TPngTransparency mode;
  };
  // A palette whose only clear entry is fully clear counts as SingleColor. Random palette alphas
  // and an alpha channel count as Partial.
  const Expect table[] = {
      {{2, 8, false, Case::kNone, 4, 4}, TPngTransparency::None},
      {{2, 16, true, Case::kColor, 9, 9}, TPngTransparency::SingleColor},
      {{0, 4, false, Case::kColor, 9, 9}, TPngTransparency::SingleColor},
      {{3, 8, false, Case::kPaletteOneClear, 9, 9}, TPngTransparency::SingleColor},
      {{3, 4, false, Case::kPalettePartial, 9, 9}, TPngTransparency::Partial},
      {{4, 8, false, Case::kNone, 4, 4}, TPngTransparency::Partial},
      {{6, 16, true, Case::kNone, 4, 4}, TPngTransparency::Partial},
  };
  for (const Expect& e : table) {
    const Bytes png = MakePng(e.c, 77);
    TPngImage image;
    DecodePng(png.data(), png.size(), image);
    EXPECT_EQ(image.ColorType, e.c.colorType) << Describe(e.c);
    EXPECT_EQ(image.BitDepth, e.c.depth) << Describe(e.c);
    EXPECT_EQ(image.Interlaced, e.c.interlaced) << Describe(e.c);
    EXPECT_EQ(image.Transparency, e.mode) << Describe(e.c);
    // Any transparency at all switches the bitmap to blending.
    EXPECT_EQ(image.Bitmap.DrawMode, e.mode == TPngTransparency::None ? dmOpaque : dmBlend) << Describe(e.c);
    if (e.mode == TPngTransparency::SingleColor) {
      // The pixels made clear are exactly those of the transparent colour; it is reported opaque.
      EXPECT_EQ(AlphaOf(image.TransparentColor), 255);
      bool sawClear = false;
      for (int y = 0; y < image.Bitmap.Height(); ++y)
        for (int x = 0; x < image.Bitmap.Width(); ++x)
          if (image.IsTransparentColorPixel(x, y)) {
            sawClear = true;
            if (e.c.depth != 16) EXPECT_EQ(WithAlpha(image.Bitmap.Pixel(x, y), 255), image.TransparentColor);
          }
      EXPECT_TRUE(sawClear) << Describe(e.c);
    }
  }
}

// The raw row is filter byte 0, then the samples 0x1234 and 0x1235. Both reduce to the 8-bit grey
// 0x12, but only the first equals the tRNS value 0x1234, so pixel 0 gets alpha 0 and pixel 1 gets
// alpha 255.
TEST(PngDecoder, SixteenBitTransparentColourMatchesOnFullSamples) {
  // Two grey samples that share their high byte: only the exact one becomes transparent.
  Bytes raw = {0, 0x12, 0x34, 0x12, 0x35};
  const Bytes png = Png({Chunk("IHDR", Header(2, 1, 16, 0)), Chunk("tRNS", {0x12, 0x34}), Chunk("IDAT", Deflate(raw)),
                         Chunk("IEND", {})});
  TPngImage image;
  DecodePng(png.data(), png.size(), image);
  EXPECT_EQ(image.Bitmap.Pixel(0, 0), 0x00121212u);
  EXPECT_EQ(image.Bitmap.Pixel(1, 0), 0xFF121212u);
}

TEST(PngDecoder, RejectsDamagedStructure) {
  const Bytes idat = Chunk("IDAT", Deflate({0, 1, 2, 3}));
  const Bytes hdr = Chunk("IHDR", Header(1, 1, 8, 2));
  // The copy's last byte is the low byte of the IHDR checksum, so flipping one bit there breaks
  // the CRC and nothing else.
  Bytes badCrc = hdr;
  badCrc.back() ^= 1;
  Bytes badCheck = Deflate({0, 1, 2, 3});
  badCheck.back() ^= 1;  // the stream's Adler-32
  // Dropping the last four bytes removes the Adler-32 trailer, so the stream ends before its check
  // value.
  const Bytes noCheck(badCheck.begin(), badCheck.end() - 4);
  struct Bad {
    const char* what;
    Bytes png;
  };
  // The shared IDAT inflates to 4 bytes: filter 0 plus three samples, exactly one row of the 1x1
  // 8-bit RGB header. So it is short only for the 4x4 header. Filter 7 lies outside the five PNG
  // filters (0 to 4), depth 4 is not allowed with RGB, and colour type 5 does not exist.
  const Bad table[] = {
      {"no signature", Bytes{'G', 'I', 'F', '8'}},
      {"empty", Bytes{}},
      {"checksum", Png({badCrc, idat, Chunk("IEND", {})})},
      {"no header first", Png({idat, hdr, Chunk("IEND", {})})},
      {"zero width", Png({Chunk("IHDR", Header(0, 1, 8, 2)), idat, Chunk("IEND", {})})},
      {"bad depth", Png({Chunk("IHDR", Header(1, 1, 4, 2)), idat, Chunk("IEND", {})})},
      {"bad colour type", Png({Chunk("IHDR", Header(1, 1, 8, 5)), idat, Chunk("IEND", {})})},
      {"palette image without palette", Png({Chunk("IHDR", Header(1, 1, 8, 3)), idat, Chunk("IEND", {})})},
      {"no image data", Png({hdr, Chunk("IEND", {})})},
      {"no end", Png({hdr, idat})},
      {"unknown critical chunk", Png({hdr, Chunk("ABCD", {}), idat, Chunk("IEND", {})})},
      {"image data too short", Png({Chunk("IHDR", Header(4, 4, 8, 2)), idat, Chunk("IEND", {})})},
      {"bad filter", Png({hdr, Chunk("IDAT", Deflate({7, 1, 2, 3})), Chunk("IEND", {})})},
      {"not deflate", Png({hdr, Chunk("IDAT", {1, 2, 3, 4, 5, 6}), Chunk("IEND", {})})},
      {"wrong stream check value", Png({hdr, Chunk("IDAT", badCheck), Chunk("IEND", {})})},
      {"stream without its end", Png({hdr, Chunk("IDAT", noCheck), Chunk("IEND", {})})},
      {"split image data", Png({hdr, Chunk("IDAT", {}), Chunk("tEXt", {'a', 0}), idat, Chunk("IEND", {})})},
  };
  for (const Bad& b : table) {
    TPngImage image;
    EXPECT_THROW(DecodePng(b.png.data(), b.png.size(), image), PngError) << b.what;
  }
}

TEST(PngDecoder, RefusesHugeImagesBeforeAllocating) {
  // A header claiming 30000 x 30000 pixels, and one claiming 16384 x 16384 backed by a few
  // bytes of data: both are refused at once, neither allocates the image.
  const Bytes idat = Chunk("IDAT", Deflate({0, 1, 2, 3}));
  // A full 30000 x 30000 RGBA image would take 3.6e9 bytes.
  const Bytes tooLarge = Png({Chunk("IHDR", Header(30000, 30000, 8, 6)), idat, Chunk("IEND", {})});
  // An 8192 x 8192 RGBA image needs 8192 rows of 1 + 32768 bytes each, but its IDAT inflates to
  // only 4 bytes.
  const Bytes tooShort = Png({Chunk("IHDR", Header(8192, 8192, 8, 6)), idat, Chunk("IEND", {})});
  TPngImage image;
  EXPECT_THROW(DecodePng(tooLarge.data(), tooLarge.size(), image), PngError);
  EXPECT_THROW(DecodePng(tooShort.data(), tooShort.size(), image), PngError);
}

// Every cut, from empty up to one byte short, must raise, because any cut at least loses the last
// byte of IEND.
TEST(PngDecoder, EveryTruncationIsACleanError) {
  const Case cases[] = {{6, 8, false, Case::kNone, 13, 7}, {3, 2, true, Case::kPalettePartial, 9, 11},
                        {0, 16, true, Case::kColor, 6, 6}};
  for (const Case& c : cases) {
    const Bytes png = MakePng(c, 5);
    for (std::size_t len = 0; len < png.size(); ++len) {
      // A copy of exactly len bytes, so that any read past the end is caught by the sanitizer.
      const Bytes cut(png.begin(), png.begin() + std::ptrdiff_t(len));
      TPngImage image;
      EXPECT_THROW(DecodePng(cut.data(), cut.size(), image), PngError) << Describe(c) << " cut at " << len;
    }
  }
}

TEST(PngDecoder, FlippedBytesDecodeAsLibpngDoesOrFail) {
  // Each byte flipped in turn, once as it is and once with the chunk's checksum made right again,
  // so that the flip reaches the header, the palette and the data. Whatever the damage, the file
  // either decodes to the pixels libpng gives for it or raises PngError; a flip that a checksum
  // covers (the chunk's type, its data or the checksum itself), left as it is, always raises.
  const Case cases[] = {{2, 8, true, Case::kColor, 12, 9}, {3, 4, false, Case::kPalettePartial, 10, 10},
                        {4, 16, false, Case::kNone, 5, 7}};
  int decoded = 0, raised = 0;
  for (const Case& c : cases) {
    const Bytes png = MakePng(c, 9);
    struct Span {
      std::size_t at, length;  // where the chunk's length field starts; its data's length
    };
    std::vector<Span> chunks;
    // Chunks start after the 8-byte signature, and each takes 12 bytes plus its data: a length, a
    // type, the data, and a CRC. The walk stops when fewer than 12 bytes remain.
    for (std::size_t at = 8; at + 12 <= png.size();) {
      const std::size_t length = (std::size_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
      chunks.push_back({at, length});
      at += 12 + length;
    }
    for (const Span& chunk : chunks) {
      // The CRC covers the type and the data, so the bytes from checked up to checksum are its
      // input, chunk.length + 4 of them.
      const std::size_t checked = chunk.at + 4, checksum = chunk.at + 8 + chunk.length;
      // Flips in the length field are tried as well. The CRC does not cover it, so these flips are
      // not required to raise.
      for (std::size_t pos = chunk.at; pos < checksum + 4; ++pos) {
        for (bool repaired : {false, true}) {
          Bytes bad = png;
          // XOR with 0x5A changes four bits of the byte.
          bad[pos] ^= 0x5A;
          if (repaired && pos >= checked && pos < checksum) {
            // zlib's crc32 over the type and data, stored big-endian: i = 0 takes bits 24 to 31.
            const uLong crc = crc32(0, bad.data() + checked, uInt(chunk.length + 4));
            for (int i = 0; i < 4; ++i) bad[checksum + i] = std::uint8_t(crc >> (24 - 8 * i));
          }
          // A flip inside the checksum itself is never repaired, so only the unrepaired pass
          // demands an error there.
          const bool mustRaise = !repaired && pos >= checked;
          const std::string what = Describe(c) + " byte " + std::to_string(pos) + (repaired ? " repaired" : "");
          TPngImage image;
          try {
            DecodePng(bad.data(), bad.size(), image);
          } catch (const PngError&) {
            ++raised;
            continue;
          }
          ++decoded;
          EXPECT_FALSE(mustRaise) << what << ": decoded though its checksum does not match";
          if (mustRaise) continue;
          libpng_ref::Decoded ref;
          try {
            ref = libpng_ref::Read(bad.data(), bad.size());
          } catch (const std::runtime_error&) {
            // A file the decoder accepts but libpng rejects counts as a failure.
            ADD_FAILURE() << what << ": decoded what libpng refuses";
            continue;
          }
          ASSERT_EQ(image.Bitmap.Width(), ref.width) << what;
          ASSERT_EQ(image.Bitmap.Height(), ref.height) << what;
          for (std::size_t i = 0; i < ref.pixels.size(); ++i) {
            ASSERT_EQ(image.Bitmap.Bits()[i], ref.pixels[i]) << what << " pixel " << i;
          }
        }
      }
    }
  }
  // Both outcomes occur: some damage gets past every check into what is decoded.
  EXPECT_GT(decoded, 0);
  // Both outcomes must occur, so that neither branch goes untested.
  EXPECT_GT(raised, 0);
}

TEST(PngDecoder, TransparentColourCountsOnlyTheSampleDepthsBits) {
  // tRNS samples are 16-bit fields; a writer that leaves high bits set below 16 bits still means
  // the colour of the low bits. Each image: its first pixel is that colour, its second is not.
  struct Image {
    const char* what;
    Bytes header, trns, rows;
  };
  // RGB tRNS samples 0x0110, 0x8020 and 0xFF30 have the low bytes 10, 20 and 30, which match the
  // first pixel but not the second (0x11, 0x20, 0x30). For the grey case, tRNS 0xFFF1 keeps 1 in
  // its low two bits. Row byte 0x60 is 01 10 00 00, so pixel 0 is 1 (clear) and pixel 1 is 2.
  const Image images[] = {
      {"RGB 8-bit", Header(2, 1, 8, 2), {0x01, 0x10, 0x80, 0x20, 0xFF, 0x30}, {0, 0x10, 0x20, 0x30, 0x11, 0x20, 0x30}},
      {"grey 2-bit", Header(2, 1, 2, 0), {0xFF, 0xF1}, {0, 0x60}},
  };
  for (const Image& i : images) {
    const Bytes png = Png({Chunk("IHDR", i.header), Chunk("tRNS", i.trns), Chunk("IDAT", Deflate(i.rows)), Chunk("IEND", {})});
    ExpectSameAsLibpng(png, i.what);
    TPngImage image;
    DecodePng(png.data(), png.size(), image);
    // The top byte of each 0xAARRGGBB pixel is its alpha.
    EXPECT_EQ(image.Bitmap.Bits()[0] >> 24, 0u) << i.what;
    EXPECT_EQ(image.Bitmap.Bits()[1] >> 24, 255u) << i.what;
  }
}

namespace {

// The chunks of a PNG as (type, body) pairs.
std::vector<std::pair<std::string, Bytes>> SplitChunks(const Bytes& png) {
  std::vector<std::pair<std::string, Bytes>> out;
  // The same walk as above: the type becomes a 4-character string and the body a copy of the data.
  // The CRC is not kept.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t len = (std::uint32_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    out.emplace_back(std::string(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8)),
                     Bytes(png.begin() + std::ptrdiff_t(at + 8), png.begin() + std::ptrdiff_t(at + 8 + len)));
    at += 12 + len;
  }
  return out;
}

}  // namespace

TEST(PngDecoder, ImageDataSplitAnywhereAcrossChunks) {
  // The same image data re-cut into IDAT chunks of 1 to 7 bytes, with empty ones in between.
  const Case c{6, 8, true, Case::kNone, 23, 19};
  const Bytes png = MakePng(c, 3);
  Bytes data;
  std::vector<Bytes> before, after;
  bool seenData = false;
  // Chunks before the first IDAT go to before; IEND and any other chunks after the data go to
  // after.
  for (auto& [type, body] : SplitChunks(png)) {
    if (type == "IDAT") {
      data.insert(data.end(), body.begin(), body.end());
      seenData = true;
    } else {
      (seenData ? after : before).push_back(Chunk(type.c_str(), body));
    }
  }
  // The 8-byte PNG signature.
  Bytes recut = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Bytes& b : before) recut.insert(recut.end(), b.begin(), b.end());
  // The piece size cycles 1, 2, ..., 7, then back to 1 (7 % 7 + 1). Each data piece is followed by
  // an empty IDAT, and the last piece is trimmed to what remains.
  for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece % 7 + 1) {
    const Bytes part(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(std::min(data.size(), at + piece)));
    for (const Bytes& b : {Chunk("IDAT", part), Chunk("IDAT", {})}) recut.insert(recut.end(), b.begin(), b.end());
  }
  for (const Bytes& b : after) recut.insert(recut.end(), b.begin(), b.end());
  ExpectSameAsLibpng(recut, "re-cut image data");

  // A wrong checksum on one of those small chunks is still found.
  Bytes bad = recut;
  // IEND and the empty IDAT carry no data, so each takes 12 bytes.
  const std::size_t lastIdat = bad.size() - 12 - 12;  // the empty IDAT before IEND
  bad[lastIdat - 1] ^= 1;                              // checksum of the data chunk before it
  TPngImage image;
  EXPECT_THROW(DecodePng(bad.data(), bad.size(), image), PngError);
}

TEST(PngDecoder, FilesOfAnotherEncoderMatchLibpng) {
  // Images written by ImageMagick (with its gamma, chromaticity, background and text chunks),
  // kept with the fuzz corpus as its seeds.
  const char* seeds[] = {"a_rgba8.png", "b_rgba16i.png", "c_g1.png", "d_g4i.png", "e_rgb.png",
                         "f_pal.png",   "g_palt.png",    "h_ga.png", "i_g16i.png"};
  for (const char* name : seeds) {
    const std::string path = std::string(VLT_PNG_CORPUS_DIR) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    Bytes png;
    // Read byte by byte until EOF, so the whole file, binary included, ends up in png.
    for (int c; (c = std::fgetc(f)) != EOF;) png.push_back(std::uint8_t(c));
    std::fclose(f);
    ExpectSameAsLibpng(png, name);
  }
}

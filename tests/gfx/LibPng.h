#pragma once
// The reference PNG reader and writer for tests and benchmarks: libpng, used only on the host.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace libpng_ref {

struct Source {
  png_color palette[256];
  int paletteSize = 0;
  png_byte trns[256];
  int trnsCount = 0;
  png_color_16 trnsColor{};
  bool hasTrns = false;
};

// Encodes rows of raw samples (already packed for the bit depth) as a PNG.
inline std::vector<std::uint8_t> Write(int width, int height, int colorType, int depth, bool interlaced,
                                       const std::vector<std::vector<std::uint8_t>>& rows, const Source& src,
                                       int compression = 6) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng write failed");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t len) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + len);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  png_set_compression_level(png, compression);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, src.palette, src.paletteSize);
  if (src.hasTrns) {
    png_color_16 c = src.trnsColor;
    png_set_tRNS(png, info, colorType == PNG_COLOR_TYPE_PALETTE ? src.trns : nullptr,
                 colorType == PNG_COLOR_TYPE_PALETTE ? src.trnsCount : 0, &c);
  }
  png_write_info(png, info);
  std::vector<png_bytep> ptrs;
  for (auto& r : rows) ptrs.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, ptrs.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, as the bitmap holds them
};

// Reads with libpng into 8-bit BGRA: palette and low depths expanded, tRNS made alpha, 16-bit
// samples reduced to their high byte.
inline Decoded Read(const std::uint8_t* data, std::size_t size) {
  struct Input {
    const std::uint8_t* p;
    std::size_t left;
  } in{data, size};
  Decoded d;
  // Warnings (a damaged ancillary chunk, stray bits) are libpng's to act on, not to print.
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> ptrs;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng read failed");
  }
  png_set_read_fn(png, &in, [](png_structp p, png_bytep out, png_size_t len) {
    auto* s = static_cast<Input*>(png_get_io_ptr(p));
    if (len > s->left) png_error(p, "truncated");
    std::memcpy(out, s->p, len);
    s->p += len;
    s->left -= len;
  });
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  d.width = int(png_get_image_width(png, info));
  d.height = int(png_get_image_height(png, info));
  d.pixels.resize(std::size_t(d.width) * std::size_t(d.height));
  for (int y = 0; y < d.height; ++y) ptrs.push_back(reinterpret_cast<png_bytep>(d.pixels.data() + std::size_t(y) * d.width));
  png_read_image(png, ptrs.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return d;
}

}  // namespace libpng_ref

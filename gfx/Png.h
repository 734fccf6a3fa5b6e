#pragma once
// PNG decoder on zlib: every colour type and bit depth, palette, tRNS and Adam7 interlace,
// into a TBitmap32 with straight alpha. Damaged input raises PngError; no input makes it read
// outside the buffer it was given or allocate more than the image it describes.
#include <cstddef>
#include <cstdint>

#include "base/Errors.h"
#include "gfx/Bitmap32.h"

struct PngError : VltError {
  using VltError::VltError;
};

enum TPngColorType : std::uint8_t {
  pctGray = 0,
  pctRGB = 2,
  pctPalette = 3,
  pctGrayAlpha = 4,
  pctRGBA = 6,
};

// How a PNG says which pixels are see-through.
enum class TPngTransparency {
  None,         // every pixel is opaque
  SingleColor,  // one colour (a tRNS colour, or the one fully transparent palette entry)
  Partial,      // an alpha channel, or palette entries of several opacities
};

struct TPngImage {
  // The pixels with alpha applied from the alpha channel or tRNS. The draw mode is dmBlend when
  // Transparency is not None, dmOpaque otherwise.
  TBitmap32 Bitmap;
  TPngColorType ColorType = pctRGB;
  int BitDepth = 8;
  bool Interlaced = false;
  TPngTransparency Transparency = TPngTransparency::None;
  // With SingleColor: the transparent colour as an opaque pixel (samples reduced to 8 bits).
  TColor32 TransparentColor = 0;

  // Colour types 4 and 6 carry an alpha sample per pixel (reduced to 8 bits).
  bool HasAlphaChannel() const { return ColorType == pctGrayAlpha || ColorType == pctRGBA; }
  std::uint8_t AlphaAt(int x, int y) const { return AlphaOf(Bitmap.Pixel(x, y)); }
  // True for the pixels the single transparent colour made see-through. The match is made on
  // the full samples (16-bit images included), before they are reduced to 8 bits.
  bool IsTransparentColorPixel(int x, int y) const {
    return Transparency == TPngTransparency::SingleColor && AlphaAt(x, y) == 0;
  }
};

// Decodes a whole PNG from memory. Throws PngError for anything that is not a sound PNG.
void DecodePng(const std::uint8_t* data, std::size_t size, TPngImage& image);

// True when the bytes start with the PNG signature.
bool IsPngSignature(const std::uint8_t* data, std::size_t size);

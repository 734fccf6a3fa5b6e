/*
 * An off-screen GDI surface and a buffered paint control built on TBitmap32. TBitmap32Dc owns a
 * memory DC with a top-down 32-bit DIB section: LoadFrom copies a window of an image into it (zero
 * outside the image), GDI draws on Handle(), and StoreTo copies it back, clipped. TPaintBox32
 * keeps buffer_ at the client size; WM_SIZE and Invalidate mark it stale, and Paint refills it
 * through DoPaintBuffer only when stale before copying it to the window's DC.
 */
#include "gfx/PaintBox32.h"

#include <algorithm>
#include <cstring>

namespace {
BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: rows top to bottom, as in TBitmap32
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}
}  // namespace

// Negative sizes become 0; a zero size or failed DC leaves bits_ null, which turns LoadFrom and
// StoreTo into no-ops.
TBitmap32Dc::TBitmap32Dc(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), dc_(CreateCompatibleDC(nullptr)) {
  if (!dc_ || width_ == 0 || height_ == 0) return;
  const BITMAPINFO info = TopDownInfo(width_, height_);
  void* bits = nullptr;
  bitmap_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap_) return;
  previous_ = SelectObject(dc_.get(), bitmap_.get());
  bits_ = static_cast<TColor32*>(bits);
}

TBitmap32Dc::~TBitmap32Dc() {
  if (previous_) SelectObject(dc_.get(), previous_);
}

void TBitmap32Dc::LoadFrom(const TBitmap32& image, int srcX, int srcY) {
  if (!bits_) return;
  // Pending GDI drawing is flushed before the section's memory is touched directly.
  GdiFlush();
  for (int y = 0; y < height_; ++y) {
    TColor32* row = bits_ + std::size_t(y) * std::size_t(width_);
    const int sy = srcY + y;
    for (int x = 0; x < width_; ++x) {
      const int sx = srcX + x;
      row[x] = (sx >= 0 && sy >= 0 && sx < image.Width() && sy < image.Height()) ? image.Pixel(sx, sy) : 0;
    }
  }
}

void TBitmap32Dc::StoreTo(TBitmap32& image, int dstX, int dstY, bool forceOpaque) const {
  if (!bits_) return;
  GdiFlush();
  // Clipped to the image, so negative dstX or dstY skip the rows and columns that fall outside.
  const TPixelRect target = IntersectRect(image.BoundsRect(), {dstX, dstY, dstX + width_, dstY + height_});
  for (int y = target.Top; y < target.Bottom; ++y) {
    const TColor32* row = bits_ + std::size_t(y - dstY) * std::size_t(width_);
    TColor32* out = image.ScanLine(y);
    for (int x = target.Left; x < target.Right; ++x) {
      const TColor32 c = row[x - dstX];
      // forceOpaque sets alpha to 255, for pixels GDI wrote without a usable alpha byte.
      out[x] = forceOpaque ? (c | 0xFF000000u) : c;
    }
  }
  image.Changed();
}

void CopyBitmap32ToDc(const TBitmap32& src, HDC dc, int x, int y) {
  if (src.Empty() || !dc) return;
  const BITMAPINFO info = TopDownInfo(src.Width(), src.Height());
  SetDIBitsToDevice(dc, x, y, DWORD(src.Width()), DWORD(src.Height()), 0, 0, 0, UINT(src.Height()),
                    src.Bits(), &info, DIB_RGB_COLORS);
}

TPaintBox32::TPaintBox32(ui::Control* parent) : ui::Control(parent) {}

ui::CreateParams TPaintBox32::GetCreateParams() {
  ui::CreateParams params = ui::Control::GetCreateParams();
  params.ClassName = "TPaintBox32";
  params.Style |= WS_CLIPCHILDREN;
  return params;
}

void TPaintBox32::Invalidate() {
  bufferValid_ = false;
  ui::Control::Invalidate();
}

void TPaintBox32::ResizeBuffer() {
  buffer_.SetSize(std::max(ClientWidth(), 0), std::max(ClientHeight(), 0));
  bufferValid_ = false;
}

void TPaintBox32::DoPaintBuffer() {
  // Opaque white; DoPaintBuffer is the one place the buffer is refilled and marked valid.
  buffer_.Clear(0xFFFFFFFFu);
  bufferValid_ = true;
}

void TPaintBox32::Paint(HDC dc, const RECT& update) {
  (void)update;
  // Resizes here too in case the client size changed without a WM_SIZE reaching WndProc.
  if (buffer_.Width() != ClientWidth() || buffer_.Height() != ClientHeight()) ResizeBuffer();
  if (!bufferValid_) DoPaintBuffer();
  CopyBitmap32ToDc(buffer_, dc, 0, 0);
}

void TPaintBox32::WndProc(ui::Message& m) {
  if (m.Msg == WM_SIZE) ResizeBuffer();
  ui::Control::WndProc(m);
}

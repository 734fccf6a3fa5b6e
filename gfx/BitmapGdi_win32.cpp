// TBitmap32 and GDI: copies to a DC, a DC over a bitmap, text drawn into an image.
#include "gfx/BitmapGdi_win32.h"

#include <algorithm>
#include <cstring>

namespace {

BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top to bottom, as the bitmap keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Draws the text white on black into a section covering `area` of the bitmap (coordinates
// stay the caller's through the viewport origin) and blends the colour in by that coverage.
template <typename DrawFn>
int DrawCoverage(TBitmap32& bitmap, RECT& rect, UINT format, HFONT font, COLORREF color, DrawFn draw) {
  ui::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  if (!dc) return 0;
  if (format & DT_CALCRECT) {
    ui::SelectObjectScope selectFont(dc.get(), font);
    return draw(dc.get(), rect, format);
  }
  const TPixelRect area = IntersectRect({rect.left, rect.top, rect.right, rect.bottom}, bitmap.BoundsRect());
  // Text may run outside its rectangle without DT_NOCLIP; only what lands on the bitmap counts.
  const TPixelRect target = (format & DT_NOCLIP) ? bitmap.BoundsRect() : area;
  if (target.Empty()) {
    ui::SelectObjectScope selectFont(dc.get(), font);
    RECT measure = rect;
    return draw(dc.get(), measure, format | DT_CALCRECT);
  }
  BITMAPINFO info = TopDownInfo(target.Width(), target.Height());
  void* bits = nullptr;
  ui::UniqueHbitmap section(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!section || !bits) return 0;
  std::memset(bits, 0, std::size_t(target.Width()) * std::size_t(target.Height()) * 4);
  int result;
  {
    ui::SelectObjectScope selectSection(dc.get(), section.get());
    ui::SelectObjectScope selectFont(dc.get(), font);
    SetTextColor(dc.get(), RGB(255, 255, 255));
    SetBkMode(dc.get(), TRANSPARENT);
    SetViewportOrgEx(dc.get(), -target.Left, -target.Top, nullptr);
    result = draw(dc.get(), rect, format);
    GdiFlush();
  }
  const auto* mask = static_cast<const TColor32*>(bits);
  for (int y = 0; y < target.Height(); ++y) {
    TColor32* row = bitmap.ScanLine(target.Top + y) + target.Left;
    const TColor32* m = mask + std::size_t(y) * std::size_t(target.Width());
    for (int x = 0; x < target.Width(); ++x) {
      // Smoothed (or ClearType) glyphs: the brightest channel is the pixel's coverage.
      const std::uint8_t cover = std::max({RedOf(m[x]), GreenOf(m[x]), BlueOf(m[x])});
      if (cover != 0) row[x] = BlendPixel(Color32FromColorRef(color, cover), row[x], cmBlend);
    }
  }
  bitmap.Changed();
  return result;
}

}  // namespace

void CopyBitmapToDC(const TBitmap32& bitmap, HDC dc, int x, int y) {
  if (bitmap.Empty()) return;
  BITMAPINFO info = TopDownInfo(bitmap.Width(), bitmap.Height());
  SetDIBitsToDevice(dc, x, y, DWORD(bitmap.Width()), DWORD(bitmap.Height()), 0, 0, 0, UINT(bitmap.Height()),
                    bitmap.Bits(), &info, DIB_RGB_COLORS);
}

TBitmapDC::TBitmapDC(TBitmap32& bitmap) : bitmap_(bitmap) {
  if (bitmap.Empty()) return;
  ui::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  if (!dc) return;
  BITMAPINFO info = TopDownInfo(bitmap.Width(), bitmap.Height());
  void* bits = nullptr;
  ui::UniqueHbitmap section(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!section || !bits) return;
  bits_ = static_cast<TColor32*>(bits);
  std::memcpy(bits_, bitmap.Bits(), std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()) * 4);
  previous_ = SelectObject(dc.get(), section.get());
  dc_ = std::move(dc);
  section_ = std::move(section);
}

TBitmapDC::~TBitmapDC() {
  if (dc_) SelectObject(dc_.get(), previous_);
}

void TBitmapDC::Commit() {
  if (!dc_) return;
  GdiFlush();
  const std::size_t n = std::size_t(bitmap_.Width()) * std::size_t(bitmap_.Height());
  TColor32* out = bitmap_.Bits();
  for (std::size_t i = 0; i < n; ++i) out[i] = bits_[i] | 0xFF000000u;
  bitmap_.Changed();
}

int DrawTextOnBitmap(TBitmap32& bitmap, std::string_view text, RECT& rect, UINT format, HFONT font, COLORREF color) {
  return DrawCoverage(bitmap, rect, format, font, color, [&](HDC dc, RECT& r, UINT f) {
    return DrawTextA(dc, text.data(), int(text.size()), &r, f);
  });
}

int DrawTextOnBitmapW(TBitmap32& bitmap, std::wstring_view text, RECT& rect, UINT format, HFONT font,
                      COLORREF color) {
  return DrawCoverage(bitmap, rect, format, font, color, [&](HDC dc, RECT& r, UINT f) {
    return DrawTextW(dc, text.data(), int(text.size()), &r, f);
  });
}

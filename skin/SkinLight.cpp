// The glow behind skinned text and the text measure the skinned controls share.
#include "skin/SkinLight.h"

#include <algorithm>
#include <vector>

#include "gfx/BitmapGdi_win32.h"
#include "ui/Gdi.h"

// Each setter changes the field and raises OnChanged only when the new value differs, so writing
// the same value again notifies nobody.
void TMlLightClass::SetActive(bool value) {
  if (Active == value) return;
  Active = value;
  if (OnChanged) OnChanged();
}

void TMlLightClass::SetColor(COLORREF value) {
  if (Color == value) return;
  Color = value;
  if (OnChanged) OnChanged();
}

void TMlLightClass::SetBlurRadius(int value) {
  if (BlurRadius == value) return;
  BlurRadius = value;
  if (OnChanged) OnChanged();
}

void TMlLightClass::Assign(const TMlLightClass& source) {
  // Only Active and Color are compared, so a source that differs only in BlurRadius leaves this
  // light untouched and raises no notice.
  if (Active == source.Active && Color == source.Color) return;
  Active = source.Active;
  Color = source.Color;
  if (OnChanged) OnChanged();
}

// epNone, and any value outside the three ellipsis kinds, adds no flag, so the text is cut off
// plainly.
UINT EllipsisFlags(TEllipsisPosition position) {
  switch (position) {
    case epPathEllipsis: return DT_PATH_ELLIPSIS;
    case epEndEllipsis: return DT_END_ELLIPSIS;
    case epWordEllipsis: return DT_WORD_ELLIPSIS;
    default: return 0;
  }
}

SIZE MeasureText(const std::string& text, const ui::Font& font, UINT extra_format, int width) {
  // DT_CALCRECT only works out the rectangle, so the bitmap is never drawn on. The right edge
  // starts at width and matters only when extra_format asks for word breaks.
  TBitmap32 none;
  RECT r{0, 0, width, 0};
  DrawTextOnBitmap(none, text, r, DT_CALCRECT | extra_format, font.Handle(), font.Color());
  return SIZE{r.right - r.left, r.bottom - r.top};
}

namespace {
// Box blur of a coverage grid, across then down, radius r.
void BoxBlur(std::vector<int>& grid, int w, int h, int r) {
  // A radius of zero or less leaves the grid as it is. At the edges the nearest cell is repeated,
  // so every average still divides 2r+1 samples. With r = 1, the row [0, 255, 0] gives (0+0+255)/3
  // = 85 at the left end and (0+255+0)/3 = 85 in the middle.
  if (r <= 0) return;
  std::vector<int> tmp(grid.size());
  const int span = 2 * r + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int k = -r; k <= r; ++k) sum += grid[std::size_t(y) * w + std::clamp(x + k, 0, w - 1)];
      tmp[std::size_t(y) * w + x] = sum / span;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int k = -r; k <= r; ++k) sum += tmp[std::size_t(std::clamp(y + k, 0, h - 1)) * w + x];
      grid[std::size_t(y) * w + x] = sum / span;
    }
}
}  // namespace

void PaintLight(TBitmap32& target, const std::string& text, RECT rect, UINT format, const ui::Font& font,
                const TMlLightClass& light) {
  // An empty text also finds no non-blank character and returns here.
  if (text.find_first_not_of(' ') == std::string::npos) return;
  // The rectangle may reach past the target, so the mask and the loops use only the part inside
  // it.
  const TPixelRect area = IntersectRect({rect.left, rect.top, rect.right, rect.bottom}, target.BoundsRect());
  if (area.Empty()) return;
  const int w = area.Width(), h = area.Height();
  // The text's coverage in the rectangle, drawn exactly as the text will be.
  TBitmap32 mask;
  if (!mask.SetSize(w, h)) return;
  // The text's rectangle is moved into mask coordinates, so text cut off at the target's edge is
  // cut off at the mask's edge too.
  RECT local{rect.left - area.Left, rect.top - area.Top, rect.right - area.Left, rect.bottom - area.Top};
  DrawTextOnBitmap(mask, text, local, format, font.Handle(), 0xFFFFFF);
  std::vector<int> cover(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) cover[std::size_t(y) * w + x] = AlphaOf(mask.Pixel(x, y));
  // The blur radius is at least 1. A light with BlurRadius 0 gets zero passes below, so it leaves
  // every pixel as it was.
  const int radius = std::max(light.BlurRadius, 1);
  BoxBlur(cover, w, h, radius);
  // m: 255 keeps the background, 0 takes the glow colour; doubled coverage widens the halo.
  const int glowR = GetRValue(light.Color), glowG = GetGValue(light.Color), glowB = GetBValue(light.Color);
  const int passes = 2 * std::max(light.BlurRadius, 0);
  for (int y = 0; y < h; ++y) {
    TColor32* row = target.ScanLine(area.Top + y) + area.Left;
    for (int x = 0; x < w; ++x) {
      // Coverage 0 gives m = 255 and the pixel is skipped; coverage 128 or more gives m = 0, which
      // makes the pixel the glow colour outright. With coverage 64, m = 127: a red of 0 pulled
      // towards a glow red of 254 becomes 128 after one pass and 192 after the second.
      const int m = 255 - std::min(255, 2 * cover[std::size_t(y) * w + x]);
      if (m == 255) continue;
      int r = RedOf(row[x]), g = GreenOf(row[x]), b = BlueOf(row[x]);
      for (int i = 0; i < passes; ++i) {
        r = glowR + (r - glowR) * m / 256;
        g = glowG + (g - glowG) * m / 256;
        b = glowB + (b - glowB) * m / 256;
      }
      // The pixel's own alpha is kept.
      row[x] = Color32(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), AlphaOf(row[x]));
    }
  }
  target.Changed();
}

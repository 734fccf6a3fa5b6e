// The 32-bit image: size, pixels, drawing modes, copies and stretches.
#include "gfx/Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Names written with stored images and read back; ResamplerClassName and ResamplerFromClassName
// are the only code that maps them to and from TResamplerKind.
constexpr std::string_view kNearestName = "TNearestResampler";
constexpr std::string_view kLinearName = "TLinearResampler";

// Division by 255 rounded to nearest: adding 127 first rounds instead of truncating, e.g. 200*128
// = 25600 gives 25727/255 = 100.
std::uint32_t Div255(std::uint32_t v) { return (v + 127) / 255; }

// Writes one row of source pixels onto a row of the target through a draw mode.
void PutRow(const TColor32* src, TColor32* dst, int count, TDrawMode drawMode, TCombineMode combine,
            std::uint8_t masterAlpha) {
  // Opaque mode copies the row verbatim, alpha included, so combine mode and master alpha have no
  // effect; the blend path folds master alpha into each source pixel before compositing it.
  if (drawMode == dmOpaque) {
    std::memcpy(dst, src, std::size_t(count) * sizeof(TColor32));
    return;
  }
  for (int i = 0; i < count; ++i) dst[i] = BlendPixel(ApplyMasterAlpha(src[i], masterAlpha), dst[i], combine);
}

// Maps i into [lo, hi) by the wrap mode; indices already inside come back unchanged. Needs hi >
// lo, since n is a divisor. With lo 0, hi 4: repeat sends -1 to 3; mirror (period 8) sends -1 to 0
// and 5 to 2, so the edge pixel is repeated once at each turn.
int WrapIndex(int i, int lo, int hi, TWrapMode mode) {
  const int n = hi - lo;
  if (i >= lo && i < hi) return i;
  switch (mode) {
    case wmRepeat: {
      // The remainder keeps the sign of i - lo, so a negative one is shifted up by n.
      int r = (i - lo) % n;
      return lo + (r < 0 ? r + n : r);
    }
    case wmMirror: {
      int period = 2 * n;
      int r = (i - lo) % period;
      if (r < 0) r += period;
      return lo + (r < n ? r : period - 1 - r);
    }
    // Any mode other than repeat or mirror clamps to the nearest edge pixel.
    case wmClamp:
    default:
      return std::clamp(i, lo, hi - 1);
  }
}

// Weighted mean of four straight-alpha pixels, averaged as premultiplied colours so that the
// colour of transparent neighbours does not bleed into the edge.
TColor32 Bilinear(TColor32 c00, TColor32 c10, TColor32 c01, TColor32 c11, int fx, int fy) {
  // fx, fy in 0..256
  const int w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
  // The four weights always sum to 65536 (256 x 256). Each is multiplied by its pixel's alpha, so
  // colours are summed premultiplied; 64-bit sums because weight x alpha x channel can pass 32
  // bits.
  const TColor32 c[4] = {c00, c10, c01, c11};
  const int w[4] = {w00, w10, w01, w11};
  std::int64_t a = 0, r = 0, g = 0, b = 0;
  for (int k = 0; k < 4; ++k) {
    const std::int64_t wa = std::int64_t(w[k]) * AlphaOf(c[k]);
    a += wa;
    r += wa * RedOf(c[k]);
    g += wa * GreenOf(c[k]);
    b += wa * BlueOf(c[k]);
  }
  // Zero weighted alpha (all contributing pixels transparent) gives transparent black and avoids
  // dividing by zero.
  if (a == 0) return 0;
  // a is alpha scaled by 65536, so +32768 and >>16 rounds it; dividing each colour sum by a undoes
  // the premultiplication. Example fx 128, fy 0 between alpha 255 and alpha 0: a = 32768 x 255,
  // alpha 128, colour wholly that of the opaque pixel.
  const auto alpha = std::uint8_t((a + 32768) >> 16);
  return Color32(std::uint8_t((r + a / 2) / a), std::uint8_t((g + a / 2) / a), std::uint8_t((b + a / 2) / a), alpha);
}

}  // namespace

// An empty overlap is returned as the all-zero rectangle rather than with inverted edges.
TPixelRect IntersectRect(const TPixelRect& a, const TPixelRect& b) {
  TPixelRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
  if (r.Empty()) return {};
  return r;
}

std::string_view ResamplerClassName(TResamplerKind kind) {
  return kind == TResamplerKind::Linear ? kLinearName : kNearestName;
}

// Exact, case-sensitive match against the two names; kind is written only on a match.
bool ResamplerFromClassName(std::string_view name, TResamplerKind& kind) {
  if (name == kNearestName) {
    kind = TResamplerKind::Nearest;
    return true;
  }
  if (name == kLinearName) {
    kind = TResamplerKind::Linear;
    return true;
  }
  return false;
}

// Alpha x master / 255 rounded, e.g. alpha 200 with master 128 gives 100; colour channels are left
// as they are.
TColor32 ApplyMasterAlpha(TColor32 src, std::uint8_t masterAlpha) {
  if (masterAlpha == 255) return src;
  return WithAlpha(src, std::uint8_t(Div255(std::uint32_t(AlphaOf(src)) * masterAlpha)));
}

TColor32 BlendPixel(TColor32 src, TColor32 dst, TCombineMode mode) {
  const std::uint32_t sa = AlphaOf(src);
  if (mode == cmMerge) {
    // Merge: an opaque source takes over the colour, a transparent one leaves dst, anything
    // between moves each channel linearly by sa; dst's alpha is kept in all three cases.
    if (sa == 255) return WithAlpha(src, AlphaOf(dst));
    if (sa == 0) return dst;
    auto mix = [sa](std::uint32_t s, std::uint32_t d) {
      return std::uint8_t(Div255(s * sa + d * (255 - sa)));
    };
    return Color32(mix(RedOf(src), RedOf(dst)), mix(GreenOf(src), GreenOf(dst)), mix(BlueOf(src), BlueOf(dst)),
                   AlphaOf(dst));
  }
  // Blend ("over"): colour weights are sa x 255 for the source and da x (255 - sa) for the target;
  // their sum wt is 255 x the result alpha. Example sa 128 over da 0: wd 0, so source colour with
  // alpha Div255(32640) = 128. sa 128 over da 255 gives wt 65025, alpha 255. wt is never 0 here
  // because 0 < sa < 255.
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const std::uint32_t ws = sa * 255, wd = std::uint32_t(AlphaOf(dst)) * (255 - sa), wt = ws + wd;
  auto mix = [ws, wd, wt](std::uint32_t s, std::uint32_t d) { return std::uint8_t((s * ws + d * wd + wt / 2) / wt); };
  return Color32(mix(RedOf(src), RedOf(dst)), mix(GreenOf(src), GreenOf(dst)), mix(BlueOf(src), BlueOf(dst)),
                 std::uint8_t(Div255(wt)));
}

// A size that SetSize refuses leaves the default empty 0 x 0 image.
TBitmap32::TBitmap32(int width, int height) { SetSize(width, height); }

// OnChange is not copied, and the update count starts at zero, so the copy raises no notices until
// a handler is set.
TBitmap32::TBitmap32(const TBitmap32& other)
    : DrawMode(other.DrawMode),
      CombineMode(other.CombineMode),
      WrapMode(other.WrapMode),
      MasterAlpha(other.MasterAlpha),
      OuterColor(other.OuterColor),
      Resampler(other.Resampler),
      width_(other.width_),
      height_(other.height_),
      pixels_(other.pixels_) {}

// The change handler moves with the pixels; the update count and held flag start fresh. No notice
// is raised.
TBitmap32::TBitmap32(TBitmap32&& other) noexcept
    : DrawMode(other.DrawMode),
      CombineMode(other.CombineMode),
      WrapMode(other.WrapMode),
      MasterAlpha(other.MasterAlpha),
      OuterColor(other.OuterColor),
      Resampler(other.Resampler),
      OnChange(std::move(other.OnChange)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)) {
  // A moved-from vector is only valid-but-unspecified; clearing it makes the pixels match the 0 x
  // 0 size.
  other.pixels_.clear();
}

// The target keeps its update count as well as its handler, so a held target only marks the
// change.
TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept {
  if (this == &other) return *this;
  AssignDrawingProperties(other);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  pixels_ = std::move(other.pixels_);
  other.pixels_.clear();
  // The target keeps its own change handler; the pixels changed under it.
  Changed();
  return *this;
}

TBitmap32& TBitmap32::operator=(const TBitmap32& other) {
  if (this != &other) Assign(other);
  return *this;
}

// Self-assignment returns before Changed(), so it raises no notice.
void TBitmap32::Assign(const TBitmap32& other) {
  if (this == &other) return;
  width_ = other.width_;
  height_ = other.height_;
  pixels_ = other.pixels_;
  AssignDrawingProperties(other);
  Changed();
}

namespace {
// The product is taken in 64 bits: 32768 x 32768 = 2^30 would be rejected against kMaxPixels
// (2^26) rather than wrap an int.
bool SizeAllowed(int width, int height) {
  return width >= 0 && height >= 0 && width <= TBitmap32::kMaxSide && height <= TBitmap32::kMaxSide &&
         std::int64_t(width) * height <= TBitmap32::kMaxPixels;
}
}  // namespace

// Checked before anything is touched, so a refused size keeps the old pixels and sends no notice.
bool TBitmap32::SetSize(int width, int height) {
  if (!SizeAllowed(width, height)) return false;
  if (width == width_ && height == height_) return true;
  pixels_.assign(std::size_t(width) * std::size_t(height), 0);
  width_ = width;
  height_ = height;
  Changed();
  return true;
}

// Unlike SetSize this always reallocates and notifies, even for the same size. Clearing first
// keeps no old pixels; the allocator default-initialises the new ones, so their values are
// indeterminate until written.
bool TBitmap32::SetSizeForOverwrite(int width, int height) {
  if (!SizeAllowed(width, height)) return false;
  pixels_.clear();
  pixels_.resize(std::size_t(width) * std::size_t(height));
  width_ = width;
  height_ = height;
  Changed();
  return true;
}

// Ignores draw mode and master alpha, and notifies even when the image is empty.
void TBitmap32::Clear(TColor32 color) {
  std::fill(pixels_.begin(), pixels_.end(), color);
  Changed();
}

// Plain overwrite clipped to the image; an empty intersection skips the loop but still sends a
// notice.
void TBitmap32::FillRect(const TPixelRect& rect, TColor32 color) {
  const TPixelRect r = IntersectRect(rect, BoundsRect());
  for (int y = r.Top; y < r.Bottom; ++y) std::fill(ScanLine(y) + r.Left, ScanLine(y) + r.Right, color);
  Changed();
}

// Always composites, whatever DrawMode says, using this image's MasterAlpha and CombineMode.
void TBitmap32::FillRectBlend(const TPixelRect& rect, TColor32 color) {
  const TPixelRect r = IntersectRect(rect, BoundsRect());
  const TColor32 c = ApplyMasterAlpha(color, MasterAlpha);
  for (int y = r.Top; y < r.Bottom; ++y) {
    TColor32* row = ScanLine(y);
    for (int x = r.Left; x < r.Right; ++x) row[x] = BlendPixel(c, row[x], CombineMode);
  }
  Changed();
}

// Size, pixels and OnChange are left alone.
void TBitmap32::AssignDrawingProperties(const TBitmap32& source) {
  DrawMode = source.DrawMode;
  CombineMode = source.CombineMode;
  WrapMode = source.WrapMode;
  MasterAlpha = source.MasterAlpha;
  OuterColor = source.OuterColor;
  Resampler = source.Resampler;
}

// Example: srcRect {-3, 0, 10, 5} on an 8-wide image clips to {0, 0, 8, 5} and dstX grows by 3, so
// each source pixel lands where the unclipped rectangle would have put it.
void TBitmap32::DrawTo(TBitmap32& dst, int dstX, int dstY, const TPixelRect& srcRect) const {
  // Clip the source to this image, move the target by what was cut, then clip to the target.
  TPixelRect src = IntersectRect(srcRect, BoundsRect());
  if (src.Empty()) return;
  dstX += src.Left - srcRect.Left;
  dstY += src.Top - srcRect.Top;
  const TPixelRect target =
      IntersectRect({dstX, dstY, dstX + src.Width(), dstY + src.Height()}, dst.BoundsRect());
  if (target.Empty()) return;
  // Source pixel under the clipped target's top-left: dstX -2 gives target.Left 0 and sx =
  // src.Left + 2.
  const int sx = src.Left + (target.Left - dstX), sy = src.Top + (target.Top - dstY);
  for (int y = 0; y < target.Height(); ++y)
    PutRow(ScanLine(sy + y) + sx, dst.ScanLine(target.Top + y) + target.Left, target.Width(), DrawMode, CombineMode,
           MasterAlpha);
  // Only dst is notified; this image is const.
  dst.Changed();
}

void TBitmap32::StretchTo(TBitmap32& dst, const TPixelRect& dstRect, const TPixelRect& srcRect) const {
  const TPixelRect src = IntersectRect(srcRect, BoundsRect());
  if (src.Empty() || dstRect.Empty()) return;
  // Equal sizes go through DrawTo, ignoring the resampler.
  if (dstRect.Width() == src.Width() && dstRect.Height() == src.Height()) {
    DrawTo(dst, dstRect.Left, dstRect.Top, src);
    return;
  }
  // Offsets below stay relative to the unclipped dstRect, so clipping to dst does not change the
  // scale.
  const TPixelRect target = IntersectRect(dstRect, dst.BoundsRect());
  if (target.Empty()) return;
  const int sw = src.Width(), sh = src.Height(), dw = dstRect.Width(), dh = dstRect.Height();
  // One row buffer, reused for every target line, holds the resampled pixels before PutRow applies
  // the draw mode.
  std::vector<TColor32> row(std::size_t(target.Width()));
  for (int y = target.Top; y < target.Bottom; ++y) {
    const int oy = y - dstRect.Top;
    if (Resampler == TResamplerKind::Nearest) {
      // Integer form of floor((oy + 0.5) x sh / dh), mapping pixel centres; it is always below sh
      // because 2oy + 1 < 2dh. Example sh 2, dh 5: rows 0, 0, 1, 1, 1.
      const int syy = src.Top + int((std::int64_t(2 * oy + 1) * sh) / (2 * std::int64_t(dh)));
      const TColor32* srow = ScanLine(syy);
      for (int x = target.Left; x < target.Right; ++x) {
        const int ox = x - dstRect.Left;
        row[std::size_t(x - target.Left)] = srow[src.Left + int((std::int64_t(2 * ox + 1) * sw) / (2 * std::int64_t(dw)))];
      }
    } else {
      // Pixel centres map onto pixel centres; fractions in 1/256.
      const double fyv = (oy + 0.5) * sh / dh - 0.5;
      // At the edges y0 can be -1 or y0 + 1 can equal sh; WrapIndex resolves them. Example sh 2,
      // dh 4, oy 0: fyv -0.25, y0 -1, fy 192, so row 0 gets 3/4 of the weight; under clamp both
      // rows are row 0. fy can round up to 256, which Bilinear accepts.
      const int y0 = int(std::floor(fyv));
      const int fy = int((fyv - y0) * 256.0 + 0.5);
      const TColor32* r0 = ScanLine(WrapIndex(src.Top + y0, src.Top, src.Bottom, WrapMode));
      const TColor32* r1 = ScanLine(WrapIndex(src.Top + y0 + 1, src.Top, src.Bottom, WrapMode));
      for (int x = target.Left; x < target.Right; ++x) {
        const double fxv = (x - dstRect.Left + 0.5) * sw / dw - 0.5;
        const int x0 = int(std::floor(fxv));
        const int fx = int((fxv - x0) * 256.0 + 0.5);
        const int xa = WrapIndex(src.Left + x0, src.Left, src.Right, WrapMode);
        const int xb = WrapIndex(src.Left + x0 + 1, src.Left, src.Right, WrapMode);
        row[std::size_t(x - target.Left)] = Bilinear(r0[xa], r0[xb], r1[xa], r1[xb], fx, fy);
      }
    }
    // The resampled row goes through the same draw mode, combine mode and master alpha as DrawTo.
    PutRow(row.data(), dst.ScanLine(y) + target.Left, target.Width(), DrawMode, CombineMode, MasterAlpha);
  }
  dst.Changed();
}

// Extra EndUpdate calls at count 0 are ignored. The held flag is reset before the handler runs,
// and nothing is raised if no change came while held.
void TBitmap32::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0 && changedWhileHeld_) {
    changedWhileHeld_ = false;
    if (OnChange) OnChange(*this);
  }
}

void TBitmap32::Changed() {
  if (updateCount_ > 0) {
    changedWhileHeld_ = true;
    return;
  }
  if (OnChange) OnChange(*this);
}

// Example: target 100 with borders 10 and 20 gives {10, 70, 20}; target 15 gives first 15 x 10 /
// 30 = 5, middle 0, last 10. Zero borders take the first branch, so borders is never a zero
// divisor.
TSlices SliceTarget(int targetSize, int firstBorder, int lastBorder) {
  if (targetSize <= 0) return {0, 0, 0};
  const int borders = firstBorder + lastBorder;
  if (targetSize >= borders) return {firstBorder, targetSize - borders, lastBorder};
  const int first = int(std::int64_t(targetSize) * firstBorder / borders);
  return {first, 0, targetSize - first};
}

// Examples: 2 gives 1, 9 gives 3.
int ThirdOf(int size) { return size <= 0 ? 0 : std::max(1, size / 3); }

namespace {

struct Span {
  int srcPos, srcSize, dstPos, dstSize;
};

// The slices of one direction: source and target position and size of each piece. Unsliced
// (one piece) when the target has the source's size or the source has no middle to stretch.
std::vector<Span> SliceSpans(int srcSize, int dstPos, int dstSize, int first, int last) {
  // Borders are clamped so first + last never exceeds the source: source 10 with 8 and 5 becomes 8
  // and 2, middle 0, hence unsliced.
  first = std::clamp(first, 0, srcSize);
  last = std::clamp(last, 0, srcSize - first);
  const int srcMiddle = srcSize - first - last;
  if (dstSize == srcSize || srcMiddle <= 0) return {{0, srcSize, dstPos, dstSize}};
  const TSlices t = SliceTarget(dstSize, first, last);
  std::vector<Span> spans;
  // Pieces with no target size are dropped, so when the borders share a narrow target the middle
  // is not drawn at all.
  if (t.first > 0) spans.push_back({0, first, dstPos, t.first});
  if (t.middle > 0) spans.push_back({first, srcMiddle, dstPos + t.first, t.middle});
  if (t.last > 0) spans.push_back({srcSize - last, last, dstPos + t.first + t.middle, t.last});
  return spans;
}

}  // namespace

// Each horizontal piece is paired with each vertical one, up to nine StretchTo calls drawn with
// src's own drawing properties; pieces of unchanged size take StretchTo's DrawTo path.
// BeginUpdate/EndUpdate make dst raise at most one notice for the whole set.
void DrawNineSlice(const TBitmap32& src, TBitmap32& dst, const TPixelRect& dstRect, int left, int top, int right,
                   int bottom) {
  if (src.Empty() || dstRect.Empty()) return;
  dst.BeginUpdate();
  for (const Span& h : SliceSpans(src.Width(), dstRect.Left, dstRect.Width(), left, right))
    for (const Span& v : SliceSpans(src.Height(), dstRect.Top, dstRect.Height(), top, bottom))
      src.StretchTo(dst, {h.dstPos, v.dstPos, h.dstPos + h.dstSize, v.dstPos + v.dstSize},
                    {h.srcPos, v.srcPos, h.srcPos + h.srcSize, v.srcPos + v.srcSize});
  dst.EndUpdate();
}

// With top and bottom 0 the vertical direction is one piece, stretched whole to the target's
// height.
void DrawThreeSlice(const TBitmap32& src, TBitmap32& dst, const TPixelRect& dstRect, int left, int right) {
  DrawNineSlice(src, dst, dstRect, left, 0, right, 0);
}

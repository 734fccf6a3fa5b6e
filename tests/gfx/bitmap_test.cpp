#include <gtest/gtest.h>

#include "gfx/Bitmap32.h"

namespace {

TBitmap32 Filled(int w, int h, TColor32 c, TDrawMode mode = dmOpaque) {
  TBitmap32 b(w, h);
  b.Clear(c);
  b.DrawMode = mode;
  return b;
}

}  // namespace

TEST(Blending, StraightAlphaTable) {
  struct Case {
    const char* what;
    TColor32 src, dst;
    std::uint8_t master;
    TCombineMode mode;
    TColor32 expect;
  };
  const Case table[] = {
      {"opaque over opaque", 0xFF102030, 0xFFA0B0C0, 255, cmBlend, 0xFF102030},
      {"opaque over clear", 0xFF102030, 0x00FFFFFF, 255, cmBlend, 0xFF102030},
      {"clear over opaque", 0x00102030, 0xFFA0B0C0, 255, cmBlend, 0xFFA0B0C0},
      {"clear over clear", 0x00102030, 0x00A0B0C0, 255, cmBlend, 0x00A0B0C0},
      // Over a transparent target the source keeps its own colour: no fringe from the target.
      {"half over clear", 0x80FF0000, 0x00F4FFFF, 255, cmBlend, 0x80FF0000},
      {"half over opaque", 0x80FF0000, 0xFF0000FF, 255, cmBlend, 0xFF80007F},
      // a = 128 + 128 * 127 / 255 = 192; red = 255 * 32640 / (32640 + 16256) = 170.
      {"half over half", 0x80FF0000, 0x800000FF, 255, cmBlend, 0xC0AA0055},
      {"master alpha halves opaque", 0xFFFF0000, 0xFF0000FF, 128, cmBlend, 0xFF80007F},
      {"master alpha zero", 0xFFFF0000, 0xFF0000FF, 0, cmBlend, 0xFF0000FF},
      {"merge keeps target alpha", 0x80FF0000, 0x400000FF, 255, cmMerge, 0x4080007F},
      {"merge opaque source", 0xFF123456, 0x10000000, 255, cmMerge, 0x10123456},
  };
  for (const Case& c : table) {
    TBitmap32 src = Filled(1, 1, c.src, dmBlend), dst = Filled(1, 1, c.dst);
    src.MasterAlpha = c.master;
    src.CombineMode = c.mode;
    src.DrawTo(dst, 0, 0);
    EXPECT_EQ(dst.Pixel(0, 0), c.expect) << c.what;
  }
}

TEST(Drawing, OpaqueCopiesAlphaAndBlendComposites) {
  TBitmap32 dst = Filled(2, 1, 0xFF00FF00);
  TBitmap32 src = Filled(1, 1, 0x00112233);
  src.DrawTo(dst, 0, 0);
  EXPECT_EQ(dst.Pixel(0, 0), 0x00112233u);  // opaque mode is a plain copy, alpha included
  src.DrawMode = dmBlend;
  src.DrawTo(dst, 1, 0);
  EXPECT_EQ(dst.Pixel(1, 0), 0xFF00FF00u);
}

TEST(Drawing, TranslationClipsAtEveryEdge) {
  // A 3x3 source of distinct pixels drawn at offsets around a 4x4 target: each target pixel
  // holds the source pixel it maps to, or stays as it was.
  TBitmap32 src(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, 0xFF000000u | TColor32(y * 3 + x + 1));
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      TBitmap32 dst = Filled(4, 4, 0xAA000000);
      src.DrawTo(dst, dx, dy, {1, 0, 3, 3});  // the right two columns only
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const int sx = x - dx + 1, sy = y - dy;
          const bool inside = sx >= 1 && sx < 3 && sy >= 0 && sy < 3;
          EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(sx, sy) : 0xAA000000u) << dx << "," << dy;
        }
    }
  // A source rectangle reaching outside the source keeps its mapping.
  TBitmap32 dst = Filled(4, 4, 0);
  src.DrawTo(dst, 0, 0, {-1, -1, 2, 2});
  EXPECT_EQ(dst.Pixel(1, 1), src.Pixel(0, 0));
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
}

TEST(Drawing, ResizeFillAndPropertyCopy) {
  TBitmap32 b;
  EXPECT_TRUE(b.Empty());
  EXPECT_TRUE(b.SetSize(3, 2));
  EXPECT_EQ(b.Pixel(2, 1), 0u);
  EXPECT_FALSE(b.SetSize(-1, 2));
  EXPECT_FALSE(b.SetSize(TBitmap32::kMaxSide, TBitmap32::kMaxSide));  // too many pixels
  EXPECT_EQ(b.Width(), 3);
  b.FillRect({-5, 1, 2, 9}, 0xFF0000FF);
  EXPECT_EQ(b.Pixel(0, 1), 0xFF0000FFu);
  EXPECT_EQ(b.Pixel(2, 1), 0u);
  EXPECT_EQ(b.Pixel(0, 0), 0u);

  TBitmap32 src;
  src.DrawMode = dmBlend;
  src.CombineMode = cmMerge;
  src.WrapMode = wmMirror;
  src.MasterAlpha = 7;
  src.OuterColor = 0x12345678;
  src.Resampler = TResamplerKind::Linear;
  b.AssignDrawingProperties(src);
  EXPECT_EQ(b.DrawMode, dmBlend);
  EXPECT_EQ(b.CombineMode, cmMerge);
  EXPECT_EQ(b.WrapMode, wmMirror);
  EXPECT_EQ(b.MasterAlpha, 7);
  EXPECT_EQ(b.OuterColor, 0x12345678u);
  EXPECT_EQ(b.Resampler, TResamplerKind::Linear);
  EXPECT_EQ(b.Width(), 3);  // pixels untouched

  TResamplerKind kind = TResamplerKind::Linear;
  EXPECT_TRUE(ResamplerFromClassName("TNearestResampler", kind));
  EXPECT_EQ(kind, TResamplerKind::Nearest);
  EXPECT_FALSE(ResamplerFromClassName("TKernelResampler", kind));
  EXPECT_EQ(ResamplerClassName(TResamplerKind::Linear), "TLinearResampler");
}

TEST(Notifications, HeldChangesGiveOneNotice) {
  TBitmap32 b(2, 2);
  int notices = 0;
  b.OnChange = [&](TBitmap32&) { ++notices; };
  b.Clear(0);
  EXPECT_EQ(notices, 1);
  b.BeginUpdate();
  b.BeginUpdate();
  b.Clear(1);
  b.FillRect({0, 0, 1, 1}, 2);
  b.SetSize(5, 5);
  b.EndUpdate();
  EXPECT_EQ(notices, 1);
  b.EndUpdate();
  EXPECT_EQ(notices, 2);
  b.BeginUpdate();
  b.EndUpdate();  // nothing changed while held: no notice
  EXPECT_EQ(notices, 2);
  Filled(1, 1, 5).DrawTo(b, 0, 0);
  EXPECT_EQ(notices, 3);
}

TEST(Stretching, NearestAndLinear) {
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, 0xFF000000);
  src.SetPixel(1, 0, 0xFFFFFFFF);
  TBitmap32 dst(4, 1);
  src.StretchTo(dst, {0, 0, 4, 1});
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(dst.Pixel(1, 0), 0xFF000000u);
  EXPECT_EQ(dst.Pixel(2, 0), 0xFFFFFFFFu);
  src.Resampler = TResamplerKind::Linear;
  src.StretchTo(dst, {0, 0, 4, 1});
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF000000u);  // clamped edge
  EXPECT_EQ(dst.Pixel(1, 0), 0xFF404040u);  // a quarter of the way
  EXPECT_EQ(dst.Pixel(3, 0), 0xFFFFFFFFu);
  // A transparent neighbour lends no colour, only transparency.
  src.SetPixel(0, 0, 0x00000000);
  src.SetPixel(1, 0, 0xFFFF0000);
  src.StretchTo(dst, {0, 0, 4, 1});
  EXPECT_EQ(dst.Pixel(1, 0), 0x40FF0000u);
}

TEST(Slicing, PieceSizes) {
  struct Case {
    int target, first, last;
    TSlices expect;
  };
  const Case table[] = {
      {100, 6, 6, {6, 88, 6}}, {12, 6, 6, {6, 0, 6}}, {9, 6, 3, {6, 0, 3}},
      {6, 6, 6, {3, 0, 3}},    {5, 4, 1, {4, 0, 1}},  {0, 3, 3, {0, 0, 0}},
  };
  for (const Case& c : table) {
    const TSlices s = SliceTarget(c.target, c.first, c.last);
    EXPECT_EQ(s.first, c.expect.first) << c.target;
    EXPECT_EQ(s.middle, c.expect.middle) << c.target;
    EXPECT_EQ(s.last, c.expect.last) << c.target;
  }
  EXPECT_EQ(ThirdOf(102), 34);
  EXPECT_EQ(ThirdOf(2), 1);
  EXPECT_EQ(ThirdOf(0), 0);
}

TEST(Slicing, NineSliceKeepsCornersAndStretchesTheMiddle) {
  // 3x3 source, one colour per piece; drawn into 7x5 the corners stay 1x1, the edges and the
  // middle stretch.
  TBitmap32 src(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, 0xFF000000u | TColor32(10 * y + x));
  TBitmap32 dst(9, 7);
  DrawNineSlice(src, dst, {1, 1, 8, 6}, 1, 1, 1, 1);
  auto piece = [&](int x, int y) { return int(dst.Pixel(x, y) & 0xFF); };
  EXPECT_EQ(piece(1, 1), 0);
  EXPECT_EQ(piece(2, 1), 1);
  EXPECT_EQ(piece(6, 1), 1);
  EXPECT_EQ(piece(7, 1), 2);
  EXPECT_EQ(piece(1, 2), 10);
  EXPECT_EQ(piece(4, 3), 11);
  EXPECT_EQ(piece(7, 4), 12);
  EXPECT_EQ(piece(1, 5), 20);
  EXPECT_EQ(piece(7, 5), 22);
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
  EXPECT_EQ(dst.Pixel(8, 6), 0u);

  // Three-slice across: the caps keep their width, the height is stretched as a whole.
  TBitmap32 bar(6, 2);
  for (int x = 0; x < 6; ++x) bar.FillRect({x, 0, x + 1, 2}, 0xFF000000u | TColor32(x));
  TBitmap32 wide(20, 4);
  DrawThreeSlice(bar, wide, wide.BoundsRect(), 2, 2);
  EXPECT_EQ(wide.Pixel(0, 3) & 0xFF, 0u);
  EXPECT_EQ(wide.Pixel(1, 0) & 0xFF, 1u);
  EXPECT_EQ(wide.Pixel(2, 0) & 0xFF, 2u);
  EXPECT_EQ(wide.Pixel(17, 0) & 0xFF, 3u);
  EXPECT_EQ(wide.Pixel(18, 0) & 0xFF, 4u);
  EXPECT_EQ(wide.Pixel(19, 2) & 0xFF, 5u);
}

TEST(Drawing, MovedFromBitmapIsEmpty) {
  TBitmap32 a(4, 3);
  a.Clear(0xFF010203);
  TBitmap32 b(std::move(a));
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Pixel(3, 2), 0xFF010203u);
  EXPECT_TRUE(a.Empty());  // NOLINT(bugprone-use-after-move): the state after a move is the point
  EXPECT_EQ(a.Width(), 0);
  TBitmap32 c;
  int notices = 0;
  c.OnChange = [&](TBitmap32&) { ++notices; };
  c = std::move(b);
  EXPECT_EQ(c.Height(), 3);
  EXPECT_TRUE(b.Empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(notices, 1);
}

TEST(Drawing, BlendedFillAndBlendedStretch) {
  TBitmap32 b = Filled(4, 1, 0xFF0000FF);
  b.MasterAlpha = 128;
  b.FillRectBlend({1, 0, 3, 1}, 0xFFFF0000);  // opaque red at half strength over blue
  EXPECT_EQ(b.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(b.Pixel(1, 0), 0xFF80007Fu);
  EXPECT_EQ(b.Pixel(3, 0), 0xFF0000FFu);

  // A blend image stretched onto an opaque one composites every target pixel.
  TBitmap32 src = Filled(1, 1, 0x80FFFFFF, dmBlend);
  TBitmap32 dst = Filled(3, 2, 0xFF000000);
  src.StretchTo(dst, {0, 0, 3, 2});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.Pixel(x, y), 0xFF808080u);
}

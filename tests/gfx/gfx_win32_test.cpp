// The graphics pieces that meet GDI, under Wine: text output into a bitmap, a device context
// over a bitmap, and the buffered paint box on a real window.
#include <gtest/gtest.h>
#include <windows.h>

#include "gfx/BitmapGdi_win32.h"
#include "gfx/PaintBox32_win32.h"
#include "tests/support/WinTestSupport.h"
#include "ui/Form.h"

namespace {

// A bold antialiased font with a character height of 16 pixels (the negative height selects
// character height). Antialiasing gives the partly covered edge pixels that the first test checks.
// UniqueHfont owns the handle.
ui::UniqueHfont TestFont() {
  return ui::UniqueHfont(CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                                     "MS Sans Serif"));
}

using vlttest::PumpFor;

}  // namespace

TEST(TextOnBitmap, LandsOpaqueOnTransparentPixelsInsideItsRectangle) {
  const ui::UniqueHfont font = TestFont();
  TBitmap32 bitmap(60, 30);
  bitmap.Clear(0x00FFFFFF);  // transparent white
  RECT rect{5, 5, 45, 25};
  // The returned height must be positive for text that was drawn.
  const int height = DrawTextOnBitmap(bitmap, "Hi", rect, DT_LEFT | DT_TOP | DT_SINGLELINE, font.get(), RGB(200, 0, 0));
  EXPECT_GT(height, 0);
  int solid = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const TColor32 p = bitmap.Pixel(x, y);
      const bool inside = x >= 5 && x < 45 && y >= 5 && y < 25;
      // Pixels outside the rectangle must keep exactly the cleared value, so the text is clipped
      // to rect.
      if (!inside) {
        ASSERT_EQ(p, 0x00FFFFFFu) << x << "," << y;
      }
      // RGB(200, 0, 0) appears in the bitmap's 0xAARRGGBB layout as 0xC80000. Full coverage adds
      // alpha 255, and an edge pixel keeps that colour with a lower alpha.
      if (AlphaOf(p) == 255) {
        ++solid;
        EXPECT_EQ(p, 0xFFC80000u) << x << "," << y;  // fully covered: the font colour, opaque
      } else if (AlphaOf(p) > 0) {
        EXPECT_EQ(p & 0x00FFFFFF, 0x00C80000u) << x << "," << y;  // edges: the colour, partly covered
      }
    }
  // More than 10 opaque pixels, so a draw that leaves the bitmap clear fails.
  EXPECT_GT(solid, 10);
}

TEST(TextOnBitmap, BlendsOverOpaqueGroundAndMeasuresWithoutDrawing) {
  const ui::UniqueHfont font = TestFont();
  TBitmap32 bitmap(40, 20);
  bitmap.Clear(0xFF00FF00);
  RECT measure{0, 0, 0, 0};
  // With DT_CALCRECT, measure receives the text's extent and no pixel changes, as the loop below
  // checks for all 800.
  DrawTextOnBitmap(bitmap, "Wide text", measure, DT_CALCRECT | DT_SINGLELINE, font.get(), 0);
  EXPECT_GT(measure.right, 20);
  EXPECT_GT(measure.bottom, 8);
  for (int i = 0; i < 40 * 20; ++i) ASSERT_EQ(bitmap.Bits()[i], 0xFF00FF00u);

  RECT rect{0, 0, 40, 20};
  // Over an opaque ground every pixel must stay opaque. Black text lowers green, so pixels with
  // green below 128 count as drawn.
  DrawTextOnBitmapW(bitmap, L"\u548c", rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, font.get(), RGB(0, 0, 0));
  int dark = 0;
  for (int i = 0; i < 40 * 20; ++i) {
    ASSERT_EQ(AlphaOf(bitmap.Bits()[i]), 255);
    dark += GreenOf(bitmap.Bits()[i]) < 128;
  }
  EXPECT_GT(dark, 5);
}

TEST(BitmapDC, GdiDrawsIntoTheBitmapOpaque) {
  TBitmap32 bitmap(10, 10);
  bitmap.Clear(0x00000000);
  {
    // The DC lives only in this block, and Commit comes before it closes. The pixels are read
    // after the block.
    TBitmapDC dc(bitmap);
    ASSERT_NE(dc.Handle(), nullptr);
    RECT r{2, 2, 5, 5};
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc.Handle(), &r, brush);
    DeleteObject(brush);
    dc.Commit();
  }
  EXPECT_EQ(bitmap.Pixel(3, 3), 0xFF0000FFu);
  // The untouched pixel comes back as 0xFF000000 where it was cleared to 0x00000000, so after
  // Commit the whole bitmap is opaque, not only the filled square.
  EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF000000u);
}

namespace {

// Counts buffer rebuilds (DoPaintBuffer calls) and mouse enters and leaves. stayInvalid makes each
// rebuild mark the buffer invalid again.
class CountingBox : public TPaintBox32 {
 public:
  using TPaintBox32::TPaintBox32;
  int rebuilds = 0, enters = 0, leaves = 0;
  bool stayInvalid = false;

 protected:
  void DoPaintBuffer() override {
    ++rebuilds;
    Buffer().Clear(0xFF3060C0);
    if (stayInvalid) SetBufferValid(false);
  }
  void MouseEnter() override {
    ++enters;
    TPaintBox32::MouseEnter();
  }
  void MouseLeave() override {
    ++leaves;
    TPaintBox32::MouseLeave();
  }
};

}  // namespace

TEST(PaintBox, RebuildsOnlyWhenInvalidAndCopiesOnEveryPaint) {
  ui::Form form("VltPaintBoxTestForm");
  form.SetBounds(100, 100, 240, 160);
  CountingBox box(&form);
  box.SetBounds(10, 10, 50, 30);
  form.Show();
  UpdateWindow(form.Handle());
  // Pumping lets the first paint run, which builds the buffer once at the box's 50x30 size.
  PumpFor(100);
  EXPECT_EQ(box.rebuilds, 1);
  EXPECT_EQ(box.Buffer().Width(), 50);
  EXPECT_EQ(box.Buffer().Height(), 30);
  EXPECT_TRUE(box.BufferValid());

  // A repaint the system asks for copies the buffer again; nothing is rebuilt.
  InvalidateRect(box.Handle(), nullptr, FALSE);
  UpdateWindow(box.Handle());
  EXPECT_EQ(box.rebuilds, 1);
  {
    ui::WindowDc dc(box.Handle());
    EXPECT_EQ(GetPixel(dc.get(), 5, 5), RGB(0x30, 0x60, 0xC0));
  }

  // Invalidate marks the buffer itself invalid, unlike InvalidateRect above, so the next paint
  // rebuilds it.
  box.Invalidate();
  UpdateWindow(box.Handle());
  EXPECT_EQ(box.rebuilds, 2);

  // A new size gives a buffer of that size, rebuilt.
  box.SetBounds(10, 10, 70, 40);
  // The resize alone brings rebuild 3.
  UpdateWindow(box.Handle());
  EXPECT_EQ(box.Buffer().Width(), 70);
  EXPECT_EQ(box.Buffer().Height(), 40);
  EXPECT_EQ(box.rebuilds, 3);

  // A rebuild may keep the buffer invalid: then every paint rebuilds.
  box.stayInvalid = true;
  box.Invalidate();
  UpdateWindow(box.Handle());
  InvalidateRect(box.Handle(), nullptr, FALSE);
  UpdateWindow(box.Handle());
  // Invalidate plus an update gives rebuild 4. The system repaint then finds the buffer still
  // invalid and gives rebuild 5.
  EXPECT_EQ(box.rebuilds, 5);
}

TEST(PaintBox, ReportsMouseEnterAndLeave) {
  ui::Form form("VltPaintBoxMouseForm");
  form.SetBounds(100, 100, 240, 160);
  CountingBox box(&form);
  box.SetBounds(10, 10, 50, 30);
  form.Show();
  PumpFor(50);
  SendMessageA(box.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  // Two moves inside the box count as one enter.
  SendMessageA(box.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
  EXPECT_EQ(box.enters, 1);
  // WM_MOUSELEAVE is sent directly rather than produced by moving the real pointer.
  SendMessageA(box.Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(box.leaves, 1);
}

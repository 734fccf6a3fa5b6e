// The skinned control base: what a control shows behind its own drawing, and when it rebuilds
// its image. Also the toolkit's timer.
#include <gtest/gtest.h>
#include <windows.h>

#include "gfx/Bitmap32.h"
#include "skin/SimpleTimer.h"
#include "skin/SkinControl.h"
#include "skin/SkinMessages.h"
#include "tests/skin/SkinTestSupport.h"
#include "tools/uidriver/UiDriver.h"

namespace {
using namespace skintest;

// The form's flat background colour as a 32-bit pixel, used to check control buffers that should
// show the form behind them.
const TColor32 kGreenPixel = Color32FromColorRef(kGreen);

// Paints an opaque square in its middle half and counts its rebuilds.
class ShapeControl : public TMlSkinCustomControl {
 public:
  ShapeControl(ui::Control* parent, int left, int top, int width, int height, TColor32 shape)
      : TMlSkinCustomControl(parent), shape_(shape) {
    SetBounds(left, top, width, height);
  }
  // Half-open middle half of the control. For a 100 x 60 control this is x 25..74 and y 15..44, so
  // (50, 30) falls inside the shape and the corners fall outside.
  TPixelRect ShapeRect() const { return {Width() / 4, Height() / 4, Width() * 3 / 4, Height() * 3 / 4}; }
  // Raised only in PaintContent. This lets the tests tell a rebuilt image from a paint that just
  // copies the existing one.
  int rebuilds = 0;
  // Makes the next size change repaint through the deferred path rather than at once.
  void Deferred() { SetDeferredRepaint(true); }
  bool DeferredPending() const { return DeferredRepaint(); }

 protected:
  // Runs each time the image is rebuilt. The buffer already holds the background, and the shape is
  // drawn over it.
  void PaintContent(TBitmap32& buffer) override {
    ++rebuilds;
    buffer.FillRect(ShapeRect(), shape_);
  }

 private:
  TColor32 shape_;
};

// RDW_UPDATENOW paints before returning, so rebuild counts and buffers can be checked straight
// after the call.
void Repaint(ui::Control& c) { RedrawWindow(c.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

// Right and Bottom are exclusive, matching how ShapeRect's bounds are used.
bool Inside(const TPixelRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

TEST(SkinControl, TransparentControlsShowTheFormOrTheirParentControlBehindTheirShapes) {
  InstallerLikeForm f;
  ShapeControl onForm(&f.form, 20, 20, 100, 60, Color32(255, 0, 0));
  ShapeControl outer(&f.form, 20, 100, 200, 120, Color32(0, 0, 255));
  ShapeControl inner(&outer, 40, 20, 60, 40, Color32(255, 255, 0));
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);

  // On the form: the form's flat green, opaque, around the shape.
  const TBitmap32& a = onForm.Buffer();
  ASSERT_EQ(a.Width(), 100);
  EXPECT_EQ(a.Pixel(0, 0), kGreenPixel);
  EXPECT_EQ(a.Pixel(99, 59), kGreenPixel);
  EXPECT_EQ(a.Pixel(50, 30), Color32(255, 0, 0));
  uidriver::Screenshot shot;
  ASSERT_TRUE(uidriver::CaptureClient(f.Handle(), shot));
  // (21, 21) lies in the control at (20, 20) but outside its shape, which spans form pixels 45..94
  // by 35..64. (70, 50) lies inside that shape.
  EXPECT_EQ(shot.At(21, 21), 0x88CB82u);
  EXPECT_EQ(shot.At(70, 50), 0xFF0000u);

  // Inside another control: that control's image, its blue square included, around the shape.
  const TBitmap32& in = inner.Buffer();
  const TBitmap32& out = outer.Buffer();
  int blueBehind = 0;
  // Each pixel of inner outside its shape must equal outer's pixel at inner's offset (40, 20).
  // This shows that inner draws outer's finished image behind itself.
  for (int y = 0; y < in.Height(); ++y) {
    for (int x = 0; x < in.Width(); ++x) {
      if (Inside(inner.ShapeRect(), x, y)) continue;
      ASSERT_EQ(in.Pixel(x, y), out.Pixel(40 + x, 20 + y)) << x << "," << y;
      if (in.Pixel(x, y) == Color32(0, 0, 255)) ++blueBehind;
    }
  }
  // Outer's shape spans its pixels 50..149 by 30..89, and inner covers 40..99 by 20..59. They
  // overlap, so some blue must show through inner.
  EXPECT_GT(blueBehind, 0);
  // Inner's (0, 0) maps to outer's (40, 20), which is outside outer's shape, so it shows the
  // form's green.
  EXPECT_EQ(in.Pixel(0, 0), kGreenPixel);
}

TEST(SkinControl, OpaqueControlsFillWithTheirColourAndHandlersMayDrawTheBackground) {
  InstallerLikeForm f;
  ShapeControl opaque(&f.form, 20, 20, 80, 40, Color32(255, 0, 0));
  opaque.SetTransparent(false);
  ShapeControl handled(&f.form, 20, 100, 80, 40, Color32(255, 0, 0));
  int changing = 0, changed = 0;
  handled.OnBackgroundChanging = [&](TMlSkinCustomControl*, TBitmap32& background, bool& done) {
    ++changing;
    background.Clear(Color32(0, 0, 255));
    done = true;
  };
  handled.OnBackgroundChanged = [&](TMlSkinCustomControl*, TBitmap32& background) {
    ++changed;
    EXPECT_EQ(background.Pixel(0, 0), Color32(0, 0, 255));  // before the control paints itself
  };
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  // The opaque control's corner lies outside its shape, so it shows the fill colour.
  EXPECT_EQ(opaque.Buffer().Pixel(0, 0), Color32(255, 255, 255));  // white by default
  EXPECT_EQ(handled.Buffer().Pixel(0, 0), Color32(0, 0, 255));
  // Exactly one rebuild happened during the show. Setting done = true leaves the blue the handler
  // drew as the background.
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);

  opaque.SetColor(RGB(0, 128, 0));
  Repaint(opaque);
  EXPECT_EQ(opaque.Buffer().Pixel(0, 0), Color32(0, 128, 0));
}

TEST(SkinControl, PaintsOnlyCopyTheImageUnlessInvalidatedOrStickingOut) {
  InstallerLikeForm f;
  ShapeControl inside(&f.form, 20, 20, 80, 40, Color32(255, 0, 0));
  // 280 + 80 = 360, which is past the 321-pixel client width, so part of this control lies outside
  // the form.
  ShapeControl stickingOut(&f.form, 280, 20, 80, 40, Color32(255, 0, 0));  // client is 321 wide
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  const int insideStart = inside.rebuilds, outStart = stickingOut.rebuilds;
  EXPECT_GE(insideStart, 1);
  for (int i = 0; i < 3; ++i) {
    Repaint(inside);
    Repaint(stickingOut);
  }
  EXPECT_EQ(inside.rebuilds, insideStart);
  // Each of the three repaints rebuilds the control that sticks out and leaves its buffer invalid.
  // The control fully inside only copies its image.
  EXPECT_EQ(stickingOut.rebuilds, outStart + 3);
  EXPECT_TRUE(inside.BufferValid());
  EXPECT_FALSE(stickingOut.BufferValid());

  // Invalidate followed by Update forces exactly one rebuild of the control that lies inside.
  inside.Invalidate();
  inside.Update();
  EXPECT_EQ(inside.rebuilds, insideStart + 1);
}

TEST(SkinControl, MovesAndSizeChangesRebuildWhereAskedFor) {
  InstallerLikeForm f;
  ShapeControl parent(&f.form, 20, 100, 200, 120, Color32(0, 0, 255));
  ShapeControl child(&parent, 10, 10, 40, 30, Color32(255, 255, 0));
  parent.SetAutoInvalidate(true);
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);

  // A moved control with AutoInvalidate redraws and tells its children by posted messages.
  const int childStart = child.rebuilds;
  parent.SetBounds(30, 110, 200, 120);
  // The move tells the child through a posted message, so the child has not rebuilt yet. It does
  // so once the message is pumped.
  EXPECT_EQ(child.rebuilds, childStart);
  PumpFor(100);
  EXPECT_GT(child.rebuilds, childStart);
  EXPECT_EQ(parent.Buffer().Pixel(0, 0), kGreenPixel);

  // A deferred repaint comes 10 ms after the size change, once.
  child.Deferred();
  child.SetBounds(10, 10, 50, 30);
  // The size change only marks the deferred repaint; it runs when the 10 ms delay has passed.
  EXPECT_TRUE(child.DeferredPending());
  PumpFor(100);
  EXPECT_FALSE(child.DeferredPending());
  EXPECT_EQ(child.Buffer().Width(), 50);
  const int afterSize = child.rebuilds;
  PumpFor(50);
  // After the deferred repaint has run, nothing rebuilds again.
  EXPECT_EQ(child.rebuilds, afterSize);
}

TEST(SkinControl, FullRefreshAfterAColourChangeRedrawsFrameAndControls) {
  InstallerLikeForm f;
  ShapeControl control(&f.form, 20, 20, 80, 40, Color32(255, 0, 0));
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  int changed = 0;
  f.skin.Changed = [&](TMlSkinForm*) { ++changed; };
  f.skin.Color = RGB(200, 100, 50);
  // Rebuilding the colours makes the form repaint. The PumpFor that follows lets the repaints of
  // the frame and the controls finish.
  SendMessageA(f.Handle(), kMsgRebuildColors, 0, 0);
  PumpFor(100);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(control.Buffer().Pixel(0, 0), Color32(200, 100, 50));
  uidriver::Screenshot shot;
  ASSERT_TRUE(uidriver::CaptureWindow(f.Handle(), shot));
  // 0xC86432 is RGB(200, 100, 50) written as 0xRRGGBB, the colour assigned to the skin just above.
  EXPECT_EQ(shot.At(0, 100), 0xC86432u);        // left strip: the new body colour
  EXPECT_EQ(shot.At(100, 200), 0xC86432u);      // client background
  EXPECT_EQ(shot.At(100, 3), 0x88CB82u);        // the title band keeps its own colour
}

TEST(SkinControl, OnAPlainFormTheFormPaintsItselfBehindTheControl) {
  // A plain ui::Form with no skin, so the control takes its background from the form's own
  // painting.
  ui::Form plain("TVltPlainTestForm");
  plain.SetBounds(60, 60, 300, 200);
  ShapeControl control(&plain, 10, 10, 80, 40, Color32(255, 0, 0));
  plain.Show();
  PumpFor(100);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The unskinned form paints with the system button face colour, and the control's corner shows
  // that colour.
  EXPECT_EQ(control.Buffer().Pixel(0, 0), Color32FromColorRef(face));
  EXPECT_EQ(control.Buffer().Pixel(40, 20), Color32(255, 0, 0));
}

TEST(SimpleTimer, RunsRepeatedlyOrOnceAndStopsWhenItsHandlerGoes) {
  TSimpleTimer repeating, oneShot, zero;
  // A fresh timer has an interval of 1000 ms.
  EXPECT_EQ(repeating.Interval(), 1000u);
  int repeats = 0, shots = 0, zeros = 0;
  TSimpleTimer* sender = nullptr;
  repeating.SetOnTimer([&](TSimpleTimer* t) {
    sender = t;
    ++repeats;
  });
  oneShot.SetOnTimer([&](TSimpleTimer*) { ++shots; });
  zero.SetOnTimer([&](TSimpleTimer*) { ++zeros; });
  repeating.SetInterval(20);
  oneShot.SetInterval(20);
  oneShot.SetOneShot(true);
  zero.SetInterval(0);
  repeating.SetEnabled(true);
  oneShot.SetEnabled(true);
  zero.SetEnabled(true);
  PumpFor(250);
  EXPECT_GE(repeats, 3);
  EXPECT_EQ(sender, &repeating);
  EXPECT_EQ(shots, 1);
  EXPECT_FALSE(oneShot.Enabled());
  // An interval of 0 never fires, even while the timer is enabled.
  EXPECT_EQ(zeros, 0);

  // Removing the handler also disables the timer, so no further ticks arrive.
  repeating.SetOnTimer(nullptr);
  EXPECT_FALSE(repeating.Enabled());
  const int stoppedAt = repeats;
  PumpFor(80);
  EXPECT_EQ(repeats, stoppedAt);
}

}  // namespace

// The skinned frame as the screen shows it and as the mouse meets it, on a test form skinned
// with the installer window's settings.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gfx/Bitmap32.h"
#include "skin/SkinMessages.h"
#include "tests/skin/SkinTestSupport.h"
#include "tools/uidriver/UiDriver.h"
#include "ui/Application.h"

namespace {
using namespace skintest;
using uidriver::LayeredAlpha;

unsigned Rgb(TColor32 c) { return c & 0xFFFFFFu; }
constexpr unsigned kGreenRgb = 0x88CB82;  // 0x82CB88 stored as 0x00BBGGRR

// The frame the installer's settings must give, everything but the caption's glyphs: green, the
// icon at (2, 5) and the two buttons' normal cells one pixel above the top edge.
TBitmap32 ExpectedFrame(InstallerLikeForm& f) {
  TBitmap32 expected(kWidth, kHeight);
  expected.Clear(Color32FromColorRef(kGreen));
  SkinResManager()->GetSkinImage("icon")->DrawTo(expected, 2, 5);
  TBitmap32 cell;
  EXPECT_TRUE(f.close.Picture.GetNormalCell(&cell));
  cell.DrawTo(expected, kWidth - 40, -1);
  EXPECT_TRUE(f.minimize.Picture.GetNormalCell(&cell));
  cell.DrawTo(expected, kWidth - 68, -1);
  return expected;
}

TEST(SkinForm, InstallerSettingsGiveTheFlatGreenFrameWithItsTitleBar) {
  InstallerLikeForm f;
  ASSERT_TRUE(f.ShowAndSettle());
  SetCursorPos(0, 0);
  SendMessageA(f.Handle(), WM_NCMOUSEMOVE, HTNOWHERE, MAKELPARAM(0, 0));
  PumpFor(100);

  // Geometry: the buttons touch, the close button ends one pixel short of the right edge, and
  // both start one pixel above the window.
  EXPECT_EQ(f.minimize.Bounds().left, kWidth - 68);
  EXPECT_EQ(f.minimize.Bounds().right, f.close.Bounds().left);
  EXPECT_EQ(f.close.Bounds().right, kWidth - 1);
  EXPECT_EQ(f.close.Bounds().top, -1);
  EXPECT_EQ(f.close.Bounds().bottom - f.close.Bounds().top, 19);
  EXPECT_EQ(f.minimize.Bounds().right - f.minimize.Bounds().left, 28);
  RECT client;
  GetClientRect(f.Handle(), &client);
  EXPECT_EQ(client.right, kWidth - 4);
  EXPECT_EQ(client.bottom, kHeight - 27 - 2);

  uidriver::Screenshot shot;
  ASSERT_TRUE(uidriver::CaptureWindow(f.Handle(), shot));
  ASSERT_EQ(shot.Width, kWidth);
  ASSERT_EQ(shot.Height, kHeight);
  CreateDirectoryA(uidriver::BuildTreePath("artifacts").c_str(), nullptr);
  EXPECT_TRUE(uidriver::SaveBmp(shot, uidriver::BuildTreePath("artifacts\\skinned_form.bmp")));

  const TBitmap32 expected = ExpectedFrame(f);
  const RECT caption = f.label.Bounds();
  int mismatches = 0, greyPixels = 0;
  unsigned darkest = 0xFFFFFF;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const POINT p{x, y};
      if (PtInRect(&caption, p)) {
        const unsigned c = shot.At(x, y);
        if (c == 0x808080) ++greyPixels;
        auto sum = [](unsigned v) { return (v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF); };
        if (sum(c) < sum(darkest)) darkest = c;
        continue;
      }
      if (shot.At(x, y) != Rgb(expected.Pixel(x, y)) && mismatches++ < 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << shot.At(x, y) << ", expected "
                      << Rgb(expected.Pixel(x, y));
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The caption: grey glyphs at (20, 8).
  EXPECT_EQ(caption.left, 20);
  EXPECT_EQ(caption.top, 8);
  EXPECT_GT(caption.right - caption.left, 20);
  // Anti-aliased glyphs: their cores are the font's grey, their edges mix with the green.
  EXPECT_EQ(darkest, 0x808080u);
  EXPECT_GT(greyPixels, 10);

  // Another window becomes active: the frame does not change.
  ui::Form other("TVltSkinOtherForm");
  other.SetBounds(700, 500, 120, 80);
  other.Show();
  SetForegroundWindow(other.Handle());
  SendMessageA(f.Handle(), WM_NCACTIVATE, FALSE, 0);
  PumpFor(100);
  uidriver::Screenshot inactive;
  ASSERT_TRUE(uidriver::CaptureWindow(f.Handle(), inactive));
  EXPECT_TRUE(inactive.Pixels == shot.Pixels);

  // With the flat frame, frame colour settings change nothing on screen; without it, lines show.
  f.skin.KeepFrameColor = true;
  f.skin.FrameColor = RGB(255, 0, 0);
  f.skin.DoubleFrame = true;
  SendMessageA(f.Handle(), kMsgRebuildColors, 0, 0);
  PumpFor(100);
  uidriver::Screenshot flat;
  ASSERT_TRUE(uidriver::CaptureWindow(f.Handle(), flat));
  EXPECT_TRUE(flat.Pixels == shot.Pixels);
  f.skin.FlatFrame = false;
  SendMessageA(f.Handle(), kMsgRebuildColors, 0, 0);
  PumpFor(100);
  uidriver::Screenshot framed;
  ASSERT_TRUE(uidriver::CaptureWindow(f.Handle(), framed));
  EXPECT_EQ(framed.At(0, 100), 0xFF0000u);         // outer line of the left strip
  EXPECT_EQ(framed.At(kWidth - 1, 100), 0xFF0000u);
  EXPECT_EQ(framed.At(100, kHeight - 1), 0xFF0000u);
  EXPECT_EQ(framed.At(100, 0), kGreenRgb);          // KeepTitlerColor: no line over the band
}

TEST(SkinForm, HitTestGivesResizeZonesOnlyToSizeableForms) {
  InstallerLikeForm single(ui::BorderStyle::Single);
  InstallerLikeForm sizeable(ui::BorderStyle::Sizeable, 420, 60);
  ASSERT_TRUE(single.ShowAndSettle());
  ASSERT_TRUE(sizeable.ShowAndSettle());
  const int W = kWidth, H = kHeight;
  struct Case {
    int x, y;
    LRESULT single, sizeable;
  };
  const Case cases[] = {
      {0, 0, HTCAPTION, HTTOPLEFT},          {W / 2, 1, HTCAPTION, HTTOP},
      {W - 1, 0, HTCAPTION, HTTOPRIGHT},     {W - 2, 100, HTNOWHERE, HTRIGHT},
      {W - 1, H - 1, HTNOWHERE, HTBOTTOMRIGHT}, {W / 2, H - 1, HTNOWHERE, HTBOTTOM},
      {0, H - 1, HTNOWHERE, HTBOTTOMLEFT},   {1, 100, HTNOWHERE, HTLEFT},
      {W / 2, 10, HTCAPTION, HTCAPTION},     {W - 30, 10, HTCAPTION, HTCAPTION},  // over the close button
      {30, 12, HTCAPTION, HTCAPTION},        {W / 2, 26, HTCAPTION, HTCAPTION},
      {W / 2, 27, HTCLIENT, HTCLIENT},       {W / 2, H - 3, HTCLIENT, HTBOTTOM},
      {2, 200, HTCLIENT, HTLEFT},            {10, 200, HTCLIENT, HTCLIENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageA(single.Handle(), WM_NCHITTEST, 0, single.ScreenPoint(c.x, c.y)), c.single)
        << "single at " << c.x << "," << c.y;
    EXPECT_EQ(SendMessageA(sizeable.Handle(), WM_NCHITTEST, 0, sizeable.ScreenPoint(c.x, c.y)), c.sizeable)
        << "sizeable at " << c.x << "," << c.y;
  }

  // Size limits: the work area at most, the title band and 30 pixels (flat frame) by 120 at least.
  MINMAXINFO info{};
  SendMessageA(sizeable.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(info.ptMaxSize.x, work.right - work.left);
  EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top);
  EXPECT_EQ(info.ptMinTrackSize.x, 120);
  EXPECT_EQ(info.ptMinTrackSize.y, 27 + 30);
}

// Presses and releases as the form receives them, without moving the real cursor.
void Press(InstallerLikeForm& f, int x, int y) {
  SendMessageA(f.Handle(), WM_NCLBUTTONDOWN, HTCAPTION, f.ScreenPoint(x, y));
}
void Release(InstallerLikeForm& f, int x, int y) {
  SendMessageA(f.Handle(), WM_NCLBUTTONUP, HTCAPTION, f.ScreenPoint(x, y));
}

TEST(SkinForm, CloseButtonClosesOnReleaseOverItEvenAfterAPressElsewhere) {
  InstallerLikeForm f;
  int closes = 0;
  f.form.OnClose = [&](ui::Form&) { ++closes; };
  ASSERT_TRUE(f.ShowAndSettle());
  const int closeX = kWidth - 20, minX = kWidth - 55, y = 8;

  // Pressing alone does nothing.
  f.MoveTo(closeX, y);
  EXPECT_TRUE(f.close.Hot());
  EXPECT_EQ(f.close.State(), 1);
  Press(f, closeX, y);
  EXPECT_EQ(f.close.State(), 2);
  PumpFor(50);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(IsWindowVisible(f.Handle()));

  // The press begins on the minimise button (no drag starts there), the release comes over the
  // close button: the form closes and is not minimised.
  f.MoveTo(minX, y);
  EXPECT_FALSE(f.close.Hot());
  EXPECT_TRUE(f.minimize.Hot());
  Press(f, minX, y);
  f.MoveTo(closeX, y);
  Release(f, closeX, y);
  PumpFor(50);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(IsWindowVisible(f.Handle()));
  EXPECT_FALSE(IsIconic(f.Handle()));
}

TEST(SkinForm, MinimiseMakesTransparentAndRestoreBringsBackTheSavedAlpha) {
  struct Case {
    bool alphaOn;
    BYTE alphaValue;
    BYTE restored;
  };
  for (const Case& c : {Case{false, 255, 255}, Case{true, 200, 200}, Case{true, 0, 255}}) {
    InstallerLikeForm f;
    ASSERT_TRUE(f.ShowAndSettle());
    f.form.SetAlphaBlendValue(c.alphaValue);
    f.form.SetAlphaBlend(c.alphaOn);
    const int minX = kWidth - 55, y = 8;
    f.MoveTo(minX, y);
    Press(f, minX, y);
    EXPECT_FALSE(IsIconic(f.Handle()));
    Release(f, minX, y);
    EXPECT_TRUE(IsIconic(f.Handle()));
    EXPECT_TRUE(GetWindowLongA(f.Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(LayeredAlpha(f.Handle()), 0);

    SendMessageA(f.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(f.Handle()));
    EXPECT_EQ(f.form.AlphaBlend(), c.alphaOn);
    EXPECT_EQ(LayeredAlpha(f.Handle()), c.restored) << int(c.alphaValue);
  }
}

// The routes the window test cannot take from outside under Wine (which refuses
// SetWindowPlacement on another process's window), with an alpha of the form's own.
TEST(SkinForm, SetWindowPlacementTakesTheAlphaAwayAndBringsItBack) {
  struct Case {
    const char* what;
    bool byButton;  // else SetWindowPlacement minimises too
  };
  for (const Case& c : {Case{"title-bar button", true}, Case{"placement", false}}) {
    SCOPED_TRACE(c.what);
    InstallerLikeForm f;
    ASSERT_TRUE(f.ShowAndSettle());
    f.form.SetAlphaBlendValue(200);
    f.form.SetAlphaBlend(true);
    WINDOWPLACEMENT placement{sizeof(placement)};
    ASSERT_TRUE(GetWindowPlacement(f.Handle(), &placement));
    if (c.byButton) {
      const int minX = kWidth - 55, y = 8;
      f.MoveTo(minX, y);
      Press(f, minX, y);
      Release(f, minX, y);
    } else {
      placement.showCmd = SW_SHOWMINIMIZED;
      ASSERT_TRUE(SetWindowPlacement(f.Handle(), &placement));
    }
    ASSERT_TRUE(IsIconic(f.Handle()));
    EXPECT_EQ(LayeredAlpha(f.Handle()), 0);
    placement.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(SetWindowPlacement(f.Handle(), &placement));
    EXPECT_FALSE(IsIconic(f.Handle()));
    EXPECT_EQ(LayeredAlpha(f.Handle()), 200);
  }
}

TEST(SkinForm, DoubleClickOnTheBandMaximisesAndRestoresTheDesignedSize) {
  InstallerLikeForm f;
  ASSERT_TRUE(f.ShowAndSettle());
  RECT designed;
  GetWindowRect(f.Handle(), &designed);

  // Over a title-bar control a double-click does nothing.
  f.MoveTo(kWidth - 20, 8);
  SendMessageA(f.Handle(), WM_NCLBUTTONDBLCLK, HTCAPTION, f.ScreenPoint(kWidth - 20, 8));
  EXPECT_FALSE(IsZoomed(f.Handle()));

  f.MoveTo(150, 10);
  SendMessageA(f.Handle(), WM_NCLBUTTONDBLCLK, HTCAPTION, f.ScreenPoint(150, 10));
  EXPECT_TRUE(IsZoomed(f.Handle()));
  RECT work, r;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(f.Handle(), &r);
  EXPECT_EQ(r.right - r.left, work.right - work.left);
  EXPECT_EQ(r.bottom - r.top, work.bottom - work.top);
  EXPECT_EQ(f.skin.FramWidth, 0);

  f.MoveTo(150, 10);
  SendMessageA(f.Handle(), WM_NCLBUTTONDBLCLK, HTCAPTION, f.ScreenPoint(150, 10));
  EXPECT_FALSE(IsZoomed(f.Handle()));
  GetWindowRect(f.Handle(), &r);
  EXPECT_TRUE(EqualRect(&r, &designed));
  EXPECT_EQ(f.skin.FramWidth, 2);
}

TEST(SkinForm, WindowStaysTransparentUntilTheShowTimer) {
  InstallerLikeForm f;
  const ULONGLONG shown = GetTickCount64();
  f.form.Show();
  EXPECT_TRUE(IsWindowVisible(f.Handle()));
  EXPECT_TRUE(GetWindowLongA(f.Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(LayeredAlpha(f.Handle()), 0);
  ASSERT_TRUE(WaitUntil([&] { return !(GetWindowLongA(f.Handle(), GWL_EXSTYLE) & WS_EX_LAYERED); }, 2000));
  EXPECT_GE(GetTickCount64() - shown, 25u);  // the 30 ms timer, within the tick's granularity
  EXPECT_FALSE(f.form.AlphaBlend());
}

TEST(SkinForm, FrameIsRepaintedFiftyMillisecondsAfterAResize) {
  InstallerLikeForm f;
  ASSERT_TRUE(f.ShowAndSettle());
  // Listen in front of the skin for frame paints.
  std::vector<ULONGLONG> paints;
  ui::WindowProcedure skinned = f.form.WindowProc;
  f.form.WindowProc = [&](ui::Message& m) {
    if (m.Msg == WM_NCPAINT) paints.push_back(GetTickCount64());
    skinned(m);
  };
  // A resize that asks for no painting at all: only the form's own timer repaints the frame.
  const ULONGLONG resized = GetTickCount64();
  SetWindowPos(f.Handle(), nullptr, 0, 0, kWidth + 40, kHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  EXPECT_TRUE(paints.empty());
  PumpFor(200);
  ASSERT_FALSE(paints.empty());
  EXPECT_GE(paints.front() - resized, 40u);
  f.form.WindowProc = skinned;

  // The repainted frame has the close button at the new right edge.
  uidriver::Screenshot shot;
  ASSERT_TRUE(uidriver::CaptureWindow(f.Handle(), shot));
  TBitmap32 band(kWidth + 40, 27);
  band.Clear(Color32FromColorRef(kGreen));
  TBitmap32 cell;
  ASSERT_TRUE(f.close.Picture.GetNormalCell(&cell));
  cell.DrawTo(band, kWidth, -1);
  for (int y = 0; y < 18; ++y) {
    for (int x = kWidth; x < kWidth + 39; ++x) ASSERT_EQ(shot.At(x, y), Rgb(band.Pixel(x, y))) << x << "," << y;
  }
}

TEST(SkinForm, FirstShowMakesTheRegionOnceAndLeavesTheFrameAloneOnceVisible) {
  InstallerLikeForm f;
  // Listen in front of the skin from before the first show (3332: the deferred frame repaint).
  int frameChanges = 0, deferredFrameRepaints = 0;
  ui::WindowProcedure skinned = f.form.WindowProc;
  f.form.WindowProc = [&](ui::Message& m) {
    if (m.Msg == WM_NCCALCSIZE && m.WParam) ++frameChanges;
    if (m.Msg == WM_TIMER && m.WParam == 3332) ++deferredFrameRepaints;
    skinned(m);
  };
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(200);
  f.form.WindowProc = skinned;

  // The size the first show reports is the one the region was made for: one frame change (the
  // region's) and no deferred frame repaint.
  EXPECT_EQ(frameChanges, 1);
  EXPECT_EQ(deferredFrameRepaints, 0);
  RECT box;
  ASSERT_EQ(GetWindowRgnBox(f.Handle(), &box), SIMPLEREGION);
  EXPECT_EQ(box.right, kWidth + 1);
  EXPECT_EQ(box.bottom, kHeight + 1);

  // A real resize still gets its region and frame.
  SetWindowPos(f.Handle(), nullptr, 0, 0, kWidth + 40, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpFor(200);
  ASSERT_EQ(GetWindowRgnBox(f.Handle(), &box), SIMPLEREGION);
  EXPECT_EQ(box.right, kWidth + 41);
}

TEST(SkinForm, RegionFollowsAChangeOfHeightAloneAndOfBoth) {
  InstallerLikeForm f;
  ASSERT_TRUE(f.ShowAndSettle());
  const SIZE sizes[] = {{kWidth, kHeight + 30}, {kWidth + 20, kHeight - 40}, {kWidth, kHeight}};
  for (const SIZE& size : sizes) {
    SetWindowPos(f.Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT box{};
    EXPECT_TRUE(WaitUntil([&] {
      return GetWindowRgnBox(f.Handle(), &box) == SIMPLEREGION && box.right == size.cx + 1 && box.bottom == size.cy + 1;
    }, 5000)) << size.cx << "x" << size.cy << ": region " << box.right << "x" << box.bottom;
  }
}

TEST(SkinForm, LabelAndImageHandTheirPressToTheSystemAsAWindowDrag) {
  InstallerLikeForm f;
  ASSERT_TRUE(f.ShowAndSettle());
  // Listen in front of the skin and keep the drag itself from starting.
  int drags = 0;
  ui::WindowProcedure skinned = f.form.WindowProc;
  f.form.WindowProc = [&](ui::Message& m) {
    if (m.Msg == WM_SYSCOMMAND && m.WParam == 0xF012) {
      ++drags;
      return;
    }
    skinned(m);
  };
  f.MoveTo(25, 12);  // the caption
  EXPECT_TRUE(f.label.Hot());
  Press(f, 25, 12);
  EXPECT_EQ(drags, 1);
  f.MoveTo(5, 10);  // the icon
  EXPECT_TRUE(f.icon.Hot());
  EXPECT_FALSE(f.label.Hot());
  Press(f, 5, 10);
  EXPECT_EQ(drags, 2);
  f.form.WindowProc = skinned;
}

TEST(SkinForm, TitleBarControlsRegisterLateAndLeaveWhenDestroyed) {
  InstallerLikeForm f;
  ASSERT_TRUE(f.ShowAndSettle());
  auto extra = std::make_unique<TMlSkinNCImage>(f.form);
  extra->SetPicture("MlSkinBtn_close");
  extra->Pos.SetXValue(100);
  EXPECT_EQ(f.skin.NCControls().size(), 4u);  // the registration waits in the queue
  ASSERT_TRUE(WaitUntil([&] { return extra->Registered(); }));
  EXPECT_EQ(f.skin.NCControls().size(), 5u);
  EXPECT_EQ(f.skin.NCControls().back(), extra.get());
  extra.reset();
  EXPECT_EQ(f.skin.NCControls().size(), 4u);
  // A registration of a control that died while the message waited is ignored.
  auto shortLived = std::make_unique<TMlSkinNCImage>(f.form);
  shortLived.reset();
  PumpFor(150);
  EXPECT_EQ(f.skin.NCControls().size(), 4u);

  // With the window already gone, a control still leaves the skin component's list.
  auto last = std::make_unique<TMlSkinNCImage>(f.form);
  ASSERT_TRUE(WaitUntil([&] { return last->Registered(); }));
  DestroyWindow(f.Handle());
  ASSERT_FALSE(f.form.HandleAllocated());
  last.reset();
  EXPECT_EQ(f.skin.NCControls().size(), 4u);
}

TEST(SkinForm, TitleBarControlsKeepTheirCreationOrderWhateverOrderTheyRegisterIn) {
  InstallerLikeForm f;
  // Made before the form's window: it registers on its poll, after `second`, which posts at once.
  TMlSkinNCButton first(f.form);
  ASSERT_NE(f.Handle(), nullptr);
  TMlSkinNCButton second(f.form);
  std::string pressed;
  for (auto [button, name] : {std::pair{&first, "first"}, std::pair{&second, "second"}}) {
    button->Picture.SetImage("MlSkinBtn_mini");
    button->Picture.SetCount(3);
    button->Picture.SetNormal(0);
    button->Picture.SetHot(1);
    button->Picture.SetPressed(2);
    button->Pos.SetXValue(120);  // the two lie on each other
    button->Pos.SetYValue(2);
    button->OnLMouseDown = [&pressed, name = std::string(name)](TMlSkinNCCtrlBase*) { pressed = name; };
  }
  ASSERT_TRUE(f.ShowAndSettle());
  ASSERT_TRUE(WaitUntil([&] { return first.Registered() && second.Registered(); }));
  const std::vector<TMlTitleBarControl*> created{&f.close, &f.minimize, &f.label, &f.icon, &first, &second};
  EXPECT_EQ(f.skin.NCControls(), created);
  // The last made is painted last, on top: its normal cell lies over the pressed one.
  SetCursorPos(0, 0);
  first.SetDown(true);
  PumpFor(50);
  uidriver::Screenshot shot;
  ASSERT_TRUE(uidriver::CaptureWindow(f.Handle(), shot));
  TBitmap32 normal, pressedCell;
  ASSERT_TRUE(second.Picture.GetNormalCell(&normal));
  ASSERT_TRUE(first.Picture.GetPressedCell(&pressedCell));
  auto stacked = [&](const TBitmap32& under, const TBitmap32& over) {
    TBitmap32 image(28, 19);
    image.Clear(Color32FromColorRef(kGreen));
    under.DrawTo(image, 0, 0);
    over.DrawTo(image, 0, 0);
    return image;
  };
  const TBitmap32 expected = stacked(pressedCell, normal);
  const TBitmap32 reversed = stacked(normal, pressedCell);
  ASSERT_FALSE(std::equal(expected.Bits(), expected.Bits() + 28 * 19, reversed.Bits())) << "the order would not show";
  for (int y = 0; y < 19; ++y) {
    for (int x = 0; x < 28; ++x) ASSERT_EQ(shot.At(120 + x, 2 + y), Rgb(expected.Pixel(x, y))) << x << "," << y;
  }
  // The first made gets the press.
  f.MoveTo(125, 8);
  Press(f, 125, 8);
  EXPECT_EQ(pressed, "first");
}

TEST(SkinForm, APressOnTheTitleBarTakesTheKeyboardFromTheFormsControls) {
  InstallerLikeForm f;
  ui::Control field(&f.form);
  field.SetBounds(10, 10, 60, 20);
  field.SetTabStop(true);
  ASSERT_TRUE(f.ShowAndSettle());
  SetForegroundWindow(f.Handle());
  field.SetFocus();
  ASSERT_EQ(f.form.ActiveControl(), &field);
  const int minX = kWidth - 55, y = 8;
  f.MoveTo(minX, y);
  Press(f, minX, y);
  EXPECT_EQ(f.form.ActiveControl(), nullptr);
  EXPECT_EQ(GetFocus(), f.Handle());
}

TEST(SkinForm, HotButtonTurnsColdOnlyWhenTheCursorLeavesTheForm) {
  InstallerLikeForm f;
  ASSERT_TRUE(f.ShowAndSettle());
  f.close.Hint = "Close";
  f.MoveTo(kWidth - 20, 8);
  EXPECT_TRUE(f.close.Hot());
  EXPECT_TRUE(f.close.HintShowing());
  // Into the client area: still hot (the poll only looks for another window under the cursor).
  RECT r;
  GetWindowRect(f.Handle(), &r);
  SetCursorPos(r.left + 150, r.top + 200);
  PumpFor(250);
  EXPECT_TRUE(f.close.Hot());
  // Off the form: the poll cools it and the hint goes.
  SetCursorPos(r.right + 100, r.bottom + 100);
  ASSERT_TRUE(WaitUntil([&] { return !f.close.Hot(); }, 1000));
  EXPECT_FALSE(f.close.HintShowing());
  EXPECT_EQ(f.close.State(), 0);
}

TEST(SkinForm, MaximiseButtonSwitchesItsPictureAndCommand) {
  InstallerLikeForm f;
  TMlSkinSystemButton maximize(f.form);
  maximize.Pos.SetUseDefault(false);
  maximize.SetKind(bkMaximize);
  maximize.Pos.SetXValue(96);
  EXPECT_EQ(maximize.Picture.Image(), "MlSkinBtn_max");
  ASSERT_TRUE(f.ShowAndSettle());
  ASSERT_TRUE(WaitUntil([&] { return maximize.Registered(); }));
  const int x = kWidth - 96 + 10, y = 8;
  f.MoveTo(x, y);
  Press(f, x, y);
  Release(f, x, y);
  EXPECT_TRUE(IsZoomed(f.Handle()));
  EXPECT_EQ(maximize.Picture.Image(), "MlSkinBtn_restore");  // chosen when the frame is painted

  RECT r;
  GetWindowRect(f.Handle(), &r);
  const int W = r.right - r.left;
  f.MoveTo(W - 96 + 10, y);
  ASSERT_TRUE(maximize.Hot());
  Press(f, W - 96 + 10, y);
  Release(f, W - 96 + 10, y);
  EXPECT_FALSE(IsZoomed(f.Handle()));
  EXPECT_EQ(maximize.Picture.Image(), "MlSkinBtn_max");
}

TEST(SkinForm, TitleBarButtonsToggleKeepTheirGroupAndClick) {
  InstallerLikeForm f;
  TMlSkinNCButton first(f.form), second(f.form), toggle(f.form);
  int clicks = 0;
  struct Placed {
    TMlSkinNCButton* button;
    int x;
  };
  for (Placed p : {Placed{&first, 120}, Placed{&second, 150}, Placed{&toggle, 180}}) {
    p.button->Picture.SetImage("MlSkinBtn_mini");
    p.button->Pos.SetXValue(p.x);
    p.button->Pos.SetYValue(2);
    p.button->OnClick = [&](TMlSkinNCCtrlBase*) { ++clicks; };
  }
  first.GroupIndex = second.GroupIndex = 1;
  toggle.AllowAllUp = true;
  ASSERT_TRUE(f.ShowAndSettle());
  ASSERT_TRUE(WaitUntil([&] { return first.Registered() && second.Registered() && toggle.Registered(); }));
  EXPECT_EQ(first.Width(), 28);  // the picture's cell size
  EXPECT_EQ(first.Height(), 19);

  auto click = [&](int x) {
    f.MoveTo(x, 8);
    Press(f, x, 8);
    Release(f, x, 8);
  };
  click(125);
  EXPECT_TRUE(first.Down());
  click(155);
  EXPECT_TRUE(second.Down());
  EXPECT_FALSE(first.Down());  // released by its group
  click(185);
  EXPECT_TRUE(toggle.Down());
  click(185);
  EXPECT_FALSE(toggle.Down());
  EXPECT_EQ(clicks, 4);

  first.SetEnabled(false);
  click(125);
  EXPECT_FALSE(first.Down());
  EXPECT_EQ(clicks, 4);
}

TEST(SkinForm, CaptionGlowsOnlyWhenItsLightIsOn) {
  InstallerLikeForm f;
  f.label.SetCaption("Glow");
  f.label.Light.Color = RGB(255, 255, 255);
  f.label.Light.BlurRadius = 3;
  auto paint = [&](bool light) {
    f.label.Light.Active = light;
    TBitmap32 title(200, 27);
    title.Clear(Color32FromColorRef(kGreen));
    f.label.Paint(title);
    return title;
  };
  const TBitmap32 plain = paint(false), glowing = paint(true);
  // Around the glyphs, inside the caption's box, the green turns lighter; elsewhere nothing moves.
  const RECT b = f.label.Bounds();
  int lighter = 0;
  for (int y = 0; y < 27; ++y) {
    for (int x = 0; x < 200; ++x) {
      const POINT p{x, y};
      if (!PtInRect(&b, p)) {
        ASSERT_EQ(glowing.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
      } else if (plain.Pixel(x, y) == Color32FromColorRef(kGreen) && RedOf(glowing.Pixel(x, y)) > RedOf(plain.Pixel(x, y))) {
        ++lighter;
      }
    }
  }
  EXPECT_GT(lighter, 10);
}

TEST(SkinForm, PostedPressAndReleaseReachTheButtonInTheirOrder) {
  InstallerLikeForm f;
  TMlSkinNCButton button(f.form);
  button.Picture.SetImage("MlSkinBtn_mini");
  button.Pos.SetXValue(120);
  button.Pos.SetYValue(2);
  std::string order;
  button.OnLMouseDown = [&](TMlSkinNCCtrlBase*) { order += "down "; };
  button.OnLMouseUp = [&](TMlSkinNCCtrlBase*) { order += "up "; };
  ASSERT_TRUE(f.ShowAndSettle());
  ASSERT_TRUE(WaitUntil([&] { return button.Registered(); }));
  f.MoveTo(125, 8);
  PostMessageA(f.Handle(), WM_NCLBUTTONDOWN, HTCAPTION, f.ScreenPoint(125, 8));
  PostMessageA(f.Handle(), WM_NCLBUTTONUP, HTCAPTION, f.ScreenPoint(125, 8));
  PumpFor(50);
  EXPECT_EQ(order, "down up ");
  EXPECT_EQ(button.State(), 1);  // hot again after the click, not left pressed
}

TEST(SkinForm, TaskbarOptionsChangeTheWindowKindWhenAMainFormExists) {
  ui::Form main("TVltSkinMainTestForm");
  main.SetBounds(0, 0, 50, 50);
  ui::SetMainForm(&main);
  InstallerLikeForm own;
  own.skin.Options.MinimizeToTaskbar = true;
  InstallerLikeForm hidden(ui::BorderStyle::Single, 420, 60);
  hidden.skin.Options.HideInTaskbar = true;
  ASSERT_TRUE(own.ShowAndSettle());
  ASSERT_TRUE(hidden.ShowAndSettle());
  EXPECT_TRUE(GetWindowLongA(own.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  const LONG ex = GetWindowLongA(hidden.Handle(), GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  // The system menu goes from every skinned window: the frame has no place for it.
  EXPECT_FALSE(GetWindowLongA(own.Handle(), GWL_STYLE) & WS_SYSMENU);
  ui::SetMainForm(nullptr);
}

// Real mouse input from a second thread while this one runs the window (and the system's
// move loop): press at the cursor, move by (40, 30) in steps, release.
POINT DragBy40x30(InstallerLikeForm& f, int x, int y) {
  RECT before;
  GetWindowRect(f.Handle(), &before);
  SetCursorPos(before.left + x, before.top + y);
  PumpFor(50);
  std::atomic<bool> released{false};
  std::thread mover([&released] {
    auto send = [](DWORD flags, int dx, int dy) {
      INPUT in{};
      in.type = INPUT_MOUSE;
      in.mi.dx = dx;
      in.mi.dy = dy;
      in.mi.dwFlags = flags;
      SendInput(1, &in, sizeof(in));
    };
    Sleep(200);
    send(MOUSEEVENTF_LEFTDOWN, 0, 0);
    Sleep(200);
    for (int i = 0; i < 10; ++i) {
      send(MOUSEEVENTF_MOVE, 4, 3);
      Sleep(30);
    }
    Sleep(200);
    send(MOUSEEVENTF_LEFTUP, 0, 0);
    released = true;
  });
  WaitUntil([&] { return released.load(); }, 10000);
  mover.join();
  PumpFor(200);
  RECT after;
  GetWindowRect(f.Handle(), &after);
  return POINT{after.left - before.left, after.top - before.top};
}

TEST(SkinForm, DraggingTheBandTheCaptionOrTheIconMovesTheWindow) {
  InstallerLikeForm f;
  ASSERT_TRUE(f.ShowAndSettle());
  struct Start {
    const char* what;
    int x, y;
  };
  for (const Start& s : {Start{"band", 150, 12}, Start{"caption", 30, 12}, Start{"icon", 8, 10}}) {
    const POINT moved = DragBy40x30(f, s.x, s.y);
    EXPECT_EQ(moved.x, 40) << s.what;
    EXPECT_EQ(moved.y, 30) << s.what;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame options the installer's window leaves off: the caption's width limit and ellipsis, the
// full-window dragging mode, the rounded region and the title-to-body gradient.
namespace {
using namespace skintest;

unsigned ScreenRgb(COLORREF c) { return Rgb(Color32FromColorRef(c)); }

// What the system's ellipsis rule makes of a text in a width.
std::string Shortened(const std::string& text, const ui::Font& font, int width, UINT ellipsis) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + 8, '\0');  // room for the ellipsis
  ui::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  ui::SelectObjectScope selected(dc.get(), font.Handle());
  RECT r{0, 0, width, 40};
  DrawTextA(dc.get(), buffer.data(), -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_MODIFYSTRING | ellipsis);
  return std::string(buffer.data());
}

TEST(SkinForm, TitleCaptionIsCutAtMaxWidthWithTheChosenEllipsis) {
  InstallerLikeForm f;
  const TColor32 green = Color32FromColorRef(kGreen);
  auto band = [&](const std::string& caption, int maxWidth, TEllipsisPosition ellipsis) {
    f.label.SetCaption(caption);
    f.label.MaxWidth = maxWidth;
    f.label.EllipsisPosition = ellipsis;
    TBitmap32 title(kWidth, 27);
    title.Clear(green);
    f.label.Paint(title);
    return title;
  };
  auto same = [](const TBitmap32& a, const TBitmap32& b) { return std::equal(a.Bits(), a.Bits() + a.Width() * a.Height(), b.Bits()); };
  const std::string name = "VeltraDRM Enterprise Client Installer", path = "C:\\ProgramData\\VLTDRM\\VltClient.exe";
  const int left = 20, limit = 70;
  ASSERT_GT(MeasureText(name, f.label.Font()).cx, limit + 20);
  ASSERT_GT(MeasureText(path, f.label.Font()).cx, limit + 20);

  struct Case {
    const char* what;
    const std::string& caption;
    TEllipsisPosition ellipsis;
    UINT flag;  // the system's flag that shortens the text the same way (0: none to compare)
  };
  for (const Case& c : {Case{"end", name, epEndEllipsis, DT_END_ELLIPSIS}, Case{"path", path, epPathEllipsis, DT_PATH_ELLIPSIS},
                        Case{"word", name, epWordEllipsis, 0}, Case{"none", name, epNone, 0}}) {
    SCOPED_TRACE(c.what);
    const TBitmap32 whole = band(c.caption, 0, epNone), cut = band(c.caption, limit, c.ellipsis);
    for (int y = 0; y < 27; ++y)
      for (int x = left + limit; x < kWidth; ++x) ASSERT_EQ(cut.Pixel(x, y), green) << "ink beyond MaxWidth at " << x << "," << y;
    bool reachesTheLimit = false;
    for (int y = 0; y < 27; ++y)
      for (int x = left + limit - 12; x < left + limit; ++x) reachesTheLimit |= cut.Pixel(x, y) != green;
    EXPECT_TRUE(reachesTheLimit);
    if (c.ellipsis == epNone) {
      // Cut, not shortened: left of the limit the whole caption's pixels.
      for (int y = 0; y < 27; ++y)
        for (int x = 0; x < left + limit; ++x) ASSERT_EQ(cut.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
    } else {
      EXPECT_FALSE(same(cut, band(c.caption, limit, epNone))) << "no ellipsis drawn";
    }
    if (c.flag) {
      // What shows is the shortened text (itself cut at the limit when even that is too wide).
      const std::string shortened = Shortened(c.caption, f.label.Font(), limit, c.flag);
      ASSERT_NE(shortened.find("..."), std::string::npos) << shortened;
      EXPECT_TRUE(same(cut, band(shortened, limit, epNone))) << "not drawn as \"" << shortened << "\"";
    }
  }
  // A limit the caption fits in changes nothing.
  EXPECT_TRUE(same(band(name, 400, epEndEllipsis), band(name, 0, epNone)));
}

// The mode is switched only for the press that may start a move or size loop, and the system's
// setting comes back after it. (The name keeps the test in the process of the window drags: it
// changes a system setting.)
TEST(SkinForm, DragFullWindowsModeHoldsForThePressAndTheSystemsComesBack) {
  BOOL original = FALSE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &original, 0));
  InstallerLikeForm f(ui::BorderStyle::Sizeable);
  ASSERT_TRUE(f.ShowAndSettle());
  SetForegroundWindow(f.Handle());
  // Listen in front of the skin for the system's move and size loops, and keep them from running.
  int loops = 0;
  BOOL during = -1;
  ui::WindowProcedure skinned = f.form.WindowProc;
  f.form.WindowProc = [&](ui::Message& m) {
    if (m.Msg == WM_SYSCOMMAND && ((m.WParam & 0xFFF0) == SC_MOVE || (m.WParam & 0xFFF0) == SC_SIZE)) {
      ++loops;
      SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &during, 0);
      return;
    }
    skinned(m);
  };
  struct Case {
    TDragFullWindowsKind kind;
    BOOL system, during;
  };
  const Case cases[] = {{wkSystem, TRUE, TRUE}, {wkSystem, FALSE, FALSE}, {wkActive, FALSE, TRUE}, {wkDisable, TRUE, FALSE}};
  struct Zone {
    WPARAM hit;
    int x, y;
  };
  for (const Case& c : cases) {
    for (const Zone& z : {Zone{HTCAPTION, 150, 12}, Zone{HTLEFT, 1, 100}}) {
      SCOPED_TRACE(std::to_string(c.kind) + " system " + std::to_string(c.system) + " hit " + std::to_string(z.hit));
      ASSERT_TRUE(SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, c.system, nullptr, 0));
      f.skin.Options.DragFullWindows = c.kind;
      loops = 0;
      during = -1;
      SendMessageA(f.Handle(), WM_NCLBUTTONDOWN, z.hit, f.ScreenPoint(z.x, z.y));
      EXPECT_EQ(loops, 1);
      EXPECT_EQ(during, c.during);
      BOOL after = -1;
      SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &after, 0);
      EXPECT_EQ(after, c.system);
    }
  }
  f.form.WindowProc = skinned;
  SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, original, nullptr, 0);
}

TEST(SkinForm, RoundWindowRoundsTheRegionAndTheFrameLinesCorners) {
  enum Shape { kRect, kRound, kRoundSquareBottom };
  struct Case {
    const char* what;
    bool round, flat;
    int frame;
    bool maximised;
    Shape shape;
  };
  const Case cases[] = {
      {"off, framed", false, false, 2, false, kRect},
      {"on, flat", true, true, 2, false, kRound},
      {"on, framed", true, false, 2, false, kRound},
      {"on, one-pixel frame", true, false, 1, false, kRoundSquareBottom},
      {"on, maximised", true, true, 2, true, kRect},
  };
  const COLORREF red = RGB(255, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallerLikeForm f;
    f.skin.RoundWindow = c.round;
    f.skin.FlatFrame = c.flat;
    f.skin.FramWidth = c.frame;
    f.skin.KeepTitlerColor = false;
    f.skin.KeepFrameColor = true;
    f.skin.FrameColor = red;
    ASSERT_TRUE(f.ShowAndSettle());
    if (c.maximised) {
      SendMessageA(f.Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      ASSERT_TRUE(IsZoomed(f.Handle()));
    }
    SetCursorPos(0, 0);
    PumpFor(200);
    RECT wr;
    GetWindowRect(f.Handle(), &wr);
    const int W = wr.right - wr.left, H = wr.bottom - wr.top;

    ui::UniqueHrgn got(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(f.Handle(), got.get()), ERROR);
    ui::UniqueHrgn want(c.shape == kRect ? CreateRectRgn(0, 0, W + 1, H + 1) : CreateRoundRectRgn(0, 0, W + 1, H + 1, 4, 4));
    if (c.shape == kRoundSquareBottom) {
      ui::UniqueHrgn bottom(CreateRectRgn(0, H - 10, W + 1, H + 1));
      CombineRgn(want.get(), want.get(), bottom.get(), RGN_OR);
    }
    // The same pixels (the region's rectangles may be cut differently).
    int differ = 0;
    for (int y = 0; y <= H; ++y)
      for (int x = 0; x <= W; ++x) differ += !PtInRegion(got.get(), x, y) != !PtInRegion(want.get(), x, y);
    EXPECT_EQ(differ, 0);
    const bool roundTop = c.shape != kRect, roundBottom = c.shape == kRound;
    EXPECT_EQ(!PtInRegion(got.get(), 0, 0), roundTop);
    EXPECT_EQ(!PtInRegion(got.get(), W - 1, 0), roundTop);
    EXPECT_EQ(!PtInRegion(got.get(), 0, H - 1), roundBottom);
    EXPECT_EQ(!PtInRegion(got.get(), W - 1, H - 1), roundBottom);
    EXPECT_TRUE(PtInRegion(got.get(), W / 2, 0));
    EXPECT_TRUE(PtInRegion(got.get(), 1, 1));

    if (c.flat) continue;
    // The outer line's colour goes into the pixel diagonally inside each rounded corner.
    uidriver::Screenshot shot;
    ASSERT_TRUE(uidriver::CaptureWindow(f.Handle(), shot));
    EXPECT_EQ(shot.At(1, 1) == ScreenRgb(red), c.round);
    EXPECT_EQ(shot.At(W - 2, 1) == ScreenRgb(red), c.round);
    if (c.frame > 1) {
      EXPECT_EQ(shot.At(1, H - 2) == ScreenRgb(red), c.round);
      EXPECT_EQ(shot.At(W - 2, H - 2) == ScreenRgb(red), c.round);
    }
    EXPECT_EQ(shot.At(0, 100), ScreenRgb(red));
  }
}

// The band starts in the title colour and fades into the body colour over GradientHeight rows,
// running on through the strips and the client area; below it all is the body colour.
TEST(SkinForm, ActiveGradientFadesFromTheTitleColourIntoTheBody) {
  InstallerLikeForm f;
  const COLORREF title = RGB(200, 40, 100);
  f.skin.TitlerColor = title;
  f.skin.ActiveGradient = true;
  ASSERT_EQ(f.skin.GradientHeight, 168);
  SetCursorPos(0, 0);
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(100);
  uidriver::Screenshot shot;
  ASSERT_TRUE(uidriver::CaptureWindow(f.Handle(), shot));
  const unsigned top = ScreenRgb(title), body = ScreenRgb(kGreen);
  auto channel = [](unsigned c, int shift) { return int((c >> shift) & 0xFF); };
  EXPECT_EQ(shot.At(150, 0), top);
  for (int x : {0, 150, kWidth - 1}) {  // left strip, middle, right strip
    for (int y = x == 150 ? 0 : 27; y < kHeight - 2; ++y) {
      const unsigned c = shot.At(x, y);
      if (y >= 168) {
        ASSERT_EQ(c, body) << x << "," << y;
        continue;
      }
      for (int shift : {0, 8, 16}) {
        const double want = channel(top, shift) + (channel(body, shift) - channel(top, shift)) * double(y) / 167;
        ASSERT_NEAR(channel(c, shift), want, 1.0) << x << "," << y << " channel " << shift;
      }
    }
  }
  // The bottom strip carries the body colour too.
  EXPECT_EQ(shot.At(150, kHeight - 1), body);
}

}  // namespace

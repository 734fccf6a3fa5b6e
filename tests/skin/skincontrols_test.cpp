// The skinned controls on a form skinned like the installer's: progress values and fill, label
// sizing and text flags, panel and border painting, push-button groups and keys, check box
// messages, link cursor, and which controls rebuild their image when.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/BitmapGdi_win32.h"
#include "skin/SkinButtons.h"
#include "skin/SkinPanel.h"
#include "base/UniqueAny.h"
#include "skin/SkinProgressBar.h"
#include "tests/skin/SkinTestSupport.h"
#include "ui/Application.h"

namespace {
using namespace skintest;

const TColor32 kGreenPixel = Color32FromColorRef(kGreen);

void Repaint(ui::Control& c) { RedrawWindow(c.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

TEST(ProgressBar, FillWidthFollowsTheValueOverTheRange) {
  struct Case {
    int value, min, max, width, fill;
  };
  const Case cases[] = {
      {0, 0, 3, 173, 0},   {1, 0, 3, 173, 58},  {2, 0, 3, 173, 115}, {3, 0, 3, 173, 173},
      {1, 0, 2, 5, 2},     {3, 0, 2, 5, 8},     // halves go to the even neighbour
      {5, 5, 5, 100, 0},   {-1, 0, 10, 100, 0},  // an empty range counts as 1; no negative fill
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressFillWidth(c.value, c.min, c.max, c.width), c.fill) << c.value << "/" << c.min << ".." << c.max;
  }
}

TEST(ProgressBar, DrawsTheFillToItsWidthOverTheTrack) {
  InstallerLikeForm f;
  TMlSkinProgressBar bar(&f.form);
  bar.SetBounds(80, 180, 173, 17);
  bar.SetMaxValue(3);
  bar.SetValue(0);
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  const TBitmap32 empty = bar.Buffer();
  const int row = 8;
  for (int value = 1; value <= 3; ++value) {
    SCOPED_TRACE(value);
    bar.SetValue(value);
    Repaint(bar);
    const int w = ProgressFillWidth(value, 0, 3, 173);
    // The middle piece of the fill lies over the track up to the right cap; beyond the fill
    // the track shows unchanged.
    EXPECT_NE(bar.Buffer().Pixel(w - 7, row), empty.Pixel(w - 7, row));
    EXPECT_NE(bar.Buffer().Pixel(7, row), empty.Pixel(7, row));
    if (w + 1 < 173) {
      EXPECT_EQ(bar.Buffer().Pixel(w + 1, row), empty.Pixel(w + 1, row));
    }
  }
}

TEST(ProgressBar, ValueRules) {
  ui::Form form("TVltSkinTestForm");
  TMlSkinProgressBar bar(&form);
  int changes = 0;
  bar.OnChanged = [&](TMlSkinProgressBar*) { ++changes; };
  EXPECT_EQ(bar.Value(), 50);
  bar.SetMaxValue(3);  // a value above the new end follows it, silently
  EXPECT_EQ(bar.Value(), 3);
  EXPECT_EQ(changes, 0);
  bar.SetValue(10);  // clamped: no change from 3
  EXPECT_EQ(bar.Value(), 3);
  EXPECT_EQ(changes, 0);
  bar.SetValue(-4);
  EXPECT_EQ(bar.Value(), 0);
  EXPECT_EQ(changes, 1);
  bar.SetValue(0);
  EXPECT_EQ(changes, 1);
  bar.SetMinValue(2);
  EXPECT_EQ(bar.Value(), 2);
  EXPECT_EQ(changes, 1);
}

TEST(ProgressBar, OnlyAVisibleThumbLetsKeysAndMouseChangeTheValue) {
  InstallerLikeForm f;
  TMlSkinProgressBar bar(&f.form);
  bar.SetBounds(20, 20, 200, 17);
  bar.SetValue(10);
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  HWND h = bar.Handle();
  for (WPARAM key : {VK_END, VK_HOME, VK_RIGHT, VK_PRIOR}) SendMessageA(h, WM_KEYDOWN, key, 0);
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 8));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(150, 8));
  EXPECT_EQ(bar.Value(), 10);

  bar.TrackButton.SetNormal("MlSkinCheckBox");  // any image serves as a thumb
  bar.TrackButton.SetVisible(true);
  Repaint(bar);
  int changes = 0;
  bar.OnChanged = [&](TMlSkinProgressBar*) { ++changes; };
  SendMessageA(h, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(bar.Value(), 100);
  SendMessageA(h, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(bar.Value(), 99);
  SendMessageA(h, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(bar.Value(), 0);
  EXPECT_EQ(changes, 3);
  // A press on the track right of the thumb moves the value towards the press.
  Repaint(bar);
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 8));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(150, 8));
  EXPECT_GT(bar.Value(), 50);
}

TEST(Label, AutoSizeFollowsTheTextAtOnceAndFixedLabelsKeepTheirSize) {
  InstallerLikeForm f;
  TMlSkinLabel label(&f.form);
  label.SetBounds(178, 238, 30, 30);
  label.SetCaption("\xBA\xCD");
  const SIZE one = MeasureText("\xBA\xCD", label.GetFont());
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(label.Width(), one.cx);
  EXPECT_EQ(label.Height(), one.cy);
  EXPECT_EQ(label.Left(), 178);
  label.SetCaption("\xBA\xCD\xBA\xCD\r\n\xBA\xCD");
  const SIZE two = MeasureText("\xBA\xCD\xBA\xCD\r\n\xBA\xCD", label.GetFont());
  EXPECT_EQ(label.Width(), two.cx);
  EXPECT_EQ(label.Height(), two.cy);
  EXPECT_GT(two.cy, one.cy);

  TMlSkinLabel fixed(&f.form);
  fixed.SetAutoSize(false);
  fixed.SetBounds(80, 184, 177, 13);
  fixed.SetCaption("a much longer text than the label has room for, on one line");
  ASSERT_TRUE(f.ShowAndSettle());
  EXPECT_EQ(fixed.Width(), 177);
  EXPECT_EQ(fixed.Height(), 13);
  EXPECT_EQ(label.Width(), two.cx);
}

TEST(Label, TextFlagsFollowAlignmentWrapAndEllipsis) {
  struct Case {
    TAlignment h;
    TVerticalAlignment v;
    bool wrap;
    TEllipsisPosition ellipsis;
    UINT format;
    LONG top, bottom;  // of the text rectangle for a 60 x 40 label and a 13-pixel text
  };
  const Case cases[] = {
      {taLeftJustify, taAlignTop, false, epNone, DT_LEFT, 0, 40},
      {taRightJustify, taAlignBottom, false, epEndEllipsis, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS, 0, 40},
      {taCenter, taVerticalCenter, false, epPathEllipsis, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS, 0, 40},
      {taLeftJustify, taAlignTop, true, epWordEllipsis, DT_LEFT | DT_WORDBREAK | DT_WORD_ELLIPSIS, 0, 40},
      {taCenter, taVerticalCenter, true, epNone, DT_CENTER | DT_VCENTER | DT_WORDBREAK, 13, 26},
      {taLeftJustify, taAlignBottom, true, epNone, DT_LEFT | DT_BOTTOM | DT_WORDBREAK, 27, 40},
  };
  for (const Case& c : cases) {
    const TLabelTextLayout layout = LabelTextLayout(c.h, c.v, c.wrap, c.ellipsis, 60, 40, 13);
    EXPECT_EQ(layout.Format, c.format) << c.h << " " << c.v << " " << c.wrap;
    EXPECT_EQ(layout.Rect.top, c.top);
    EXPECT_EQ(layout.Rect.bottom, c.bottom);
    EXPECT_EQ(layout.Rect.right, 60);
  }
}

TEST(Panel, TransparentPanelShowsOnlyItsParentAndBordersAreDoubled) {
  InstallerLikeForm f;
  TMlSkinPanel clear(&f.form);
  clear.SetBounds(110, 52, 108, 108);
  clear.SetAlpha(0);
  clear.SetBorderSides(0);
  TMlSkinPanel framed(&f.form);
  framed.SetBounds(10, 200, 60, 40);
  framed.SetAlpha(255);
  framed.SetColor(RGB(10, 20, 30));
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  const TBitmap32& a = clear.Buffer();
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.Pixel(x, y), kGreenPixel) << x << "," << y;

  const TBitmap32& b = framed.Buffer();
  const TColor32 outer = Color32FromColorRef(14273466), white = 0xFFFFFFFFu, fill = Color32(10, 20, 30);
  EXPECT_EQ(b.Pixel(0, 20), outer);
  EXPECT_EQ(b.Pixel(1, 20), white);
  EXPECT_EQ(b.Pixel(59, 20), outer);
  EXPECT_EQ(b.Pixel(58, 20), white);
  EXPECT_EQ(b.Pixel(30, 39), outer);
  EXPECT_EQ(b.Pixel(30, 1), white);
  EXPECT_EQ(b.Pixel(30, 20), fill);
  const RECT client = framed.ClientAreaForChildren();
  EXPECT_EQ(client.left, 2);
  EXPECT_EQ(client.bottom, 38);
}

TEST(Label, GlowPullsThePixelsAroundTheTextTowardsTheLightColour) {
  InstallerLikeForm f;
  TMlSkinLabel plain(&f.form), glowing(&f.form);
  for (TMlSkinLabel* l : {&plain, &glowing}) {
    l->SetAutoSize(false);
    l->SetCaption("\xBA\xCD\xBA\xCD");
  }
  plain.SetBounds(20, 20, 60, 20);
  glowing.SetBounds(20, 60, 60, 20);
  plain.Light.SetActive(false);
  glowing.Light.SetColor(RGB(255, 0, 0));
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  // Black text on the green keeps red below green everywhere; the red glow does not.
  auto reddish = [](const TBitmap32& b) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) n += RedOf(b.Pixel(x, y)) > GreenOf(b.Pixel(x, y));
    return n;
  };
  EXPECT_EQ(reddish(plain.Buffer()), 0);
  EXPECT_GT(reddish(glowing.Buffer()), 10);
  EXPECT_EQ(glowing.Buffer().Pixel(59, 19), kGreenPixel) << "far from the text the background stays";
}

TEST(ColorButton, SquareButtonFillsItsStateColourAndDrawsTheChosenBorderLines) {
  InstallerLikeForm f;
  TMlSkinCustomColorButton button(&f.form);
  button.SetBounds(20, 20, 80, 30);
  button.SetBorderSides(sdLeft | sdTop);
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  const TBitmap32& b = button.Buffer();
  const TColor32 border = Color32FromColorRef(14666683), normal = Color32FromColorRef(3691775);
  EXPECT_EQ(b.Pixel(0, 15), border);
  EXPECT_EQ(b.Pixel(40, 0), border);
  EXPECT_EQ(b.Pixel(79, 15), normal);
  EXPECT_EQ(b.Pixel(40, 29), normal);
  EXPECT_EQ(b.Pixel(5, 5), normal);
}

TEST(PushButton, GroupsKeysAndReleaseOutside) {
  InstallerLikeForm f;
  TMlSkinCornerButton a(&f.form), b(&f.form);
  a.SetBounds(20, 20, 100, 30);
  b.SetBounds(20, 60, 100, 30);
  int clicks = 0;
  a.OnClick = [&](ui::Control&) { ++clicks; };
  ASSERT_TRUE(f.ShowAndSettle());
  a.SetGroupIndex(1);
  b.SetGroupIndex(1);
  b.SetDown(true);
  a.SetDown(true);
  EXPECT_FALSE(b.Down());
  a.SetDown(false);
  a.SetGroupIndex(0);

  HWND h = a.Handle();
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 15));
  EXPECT_TRUE(a.Down());
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(50, 80));  // released outside
  EXPECT_FALSE(a.Down());
  EXPECT_EQ(clicks, 0);
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 15));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(50, 15));
  EXPECT_EQ(clicks, 1);

  SendMessageA(h, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(a.Down());
  EXPECT_EQ(clicks, 1);
  SendMessageA(h, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(clicks, 2);
  SendMessageA(h, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(clicks, 3);

  a.SetEnabled(false);
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 15));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(50, 15));
  EXPECT_EQ(clicks, 3);
  EXPECT_FALSE(a.Down());
  EXPECT_EQ(a.StateColor(), COLORREF(13882323));
}

TEST(CheckBox, ChecksOnPressSpaceAndMessagesAndNotifiesRealChangesOnly) {
  InstallerLikeForm f;
  TMlSkinCheckBox box(&f.form);
  box.SetBounds(80, 236, 49, 17);
  box.SetText("\xCD\xAC\xD2\xE2");
  int changes = 0;
  box.OnChanged = [&](ui::Control&) { ++changes; };
  ASSERT_TRUE(f.ShowAndSettle());
  HWND h = box.Handle();
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 8));  // on the caption
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(40, 8));
  EXPECT_TRUE(box.Checked());
  SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 8));
  EXPECT_TRUE(box.Checked());
  SendMessageA(h, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_FALSE(box.Checked());
  box.SetChecked(false);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(SendMessageA(h, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  box.SetChecked(true);
  EXPECT_EQ(SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0), BST_CHECKED);
  EXPECT_EQ(changes, 3);
}

TEST(Link, ShowsTheHandAndClicksOnRelease) {
  InstallerLikeForm f;
  TMlURLButton link(&f.form);
  link.SetBounds(128, 238, 48, 13);
  link.SetCaption("\xD0\xED\xBF\xC9\xD0\xAD\xD2\xE9");
  int clicks = 0;
  link.OnClick = [&](ui::Control&) { ++clicks; };
  ASSERT_TRUE(f.ShowAndSettle());
  HWND h = link.Handle();
  SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(clicks, 0);
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(clicks, 1);
}

// Counts image rebuilds per control.
struct RebuildCounter {
  std::map<TMlSkinCustomControl*, int> counts;
  void Watch(TMlSkinCustomControl& c) {
    c.OnBackgroundChanged = [this](TMlSkinCustomControl* sender, TBitmap32&) { ++counts[sender]; };
  }
};

TEST(Rebuilds, HoverRebuildsOnlyTheButtonAndAPaintWithNothingInvalidRebuildsNothing) {
  InstallerLikeForm f;
  TMlSkinCornerButton button(&f.form);
  button.SetBounds(56, 276, 217, 45);
  TMlSkinLabel label(&f.form);
  label.SetCaption("\xBA\xCD");
  label.SetBounds(178, 238, 12, 13);
  TMlSkinCheckBox box(&f.form);
  box.SetBounds(80, 236, 49, 17);
  TMlSkinProgressBar bar(&f.form);
  bar.SetBounds(80, 180, 173, 17);
  RebuildCounter counter;
  for (TMlSkinCustomControl* c : std::initializer_list<TMlSkinCustomControl*>{&button, &label, &box, &bar}) counter.Watch(*c);
  SetCursorPos(0, 0);
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(100);
  const auto settled = counter.counts;
  for (auto& [control, n] : settled) EXPECT_GE(n, 1);

  RedrawWindow(f.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpFor(50);
  EXPECT_EQ(counter.counts, settled) << "a paint with nothing invalid rebuilt an image";

  RECT r;
  GetWindowRect(button.Handle(), &r);
  SetCursorPos(r.left + 20, r.top + 20);
  ASSERT_TRUE(WaitUntil([&] { return button.Hot(); }));
  PumpFor(100);
  EXPECT_GT(counter.counts[&button], settled.at(&button));
  for (TMlSkinCustomControl* c : std::initializer_list<TMlSkinCustomControl*>{&label, &box, &bar}) {
    EXPECT_EQ(counter.counts[c], settled.at(c));
  }
  SetCursorPos(0, 0);
}

}  // namespace

TEST(Light, TextsGlowByDefaultExceptTheCheckBoxes) {
  InstallerLikeForm f;
  TMlSkinLabel label(&f.form);
  TMlURLButton link(&f.form);
  TMlSkinProgressBar bar(&f.form);
  TMlSkinNCLabel caption(f.form);
  TMlSkinCheckBox box(&f.form);
  struct Case {
    const char* what;
    const TMlLightClass& light;
    bool active;
  };
  for (const Case& c : {Case{"label", label.Light, true}, Case{"link", link.Light, true},
                        Case{"bar caption", bar.Caption.Light, true}, Case{"title caption", caption.Light, true},
                        Case{"check box", box.Light, false}}) {
    EXPECT_EQ(c.light.Active, c.active) << c.what;
    EXPECT_EQ(c.light.Color, COLORREF(16777214)) << c.what;
    EXPECT_EQ(c.light.BlurRadius, 1) << c.what;
  }
}

// Keys the focused control leaves alone reach the form's push buttons: Enter the active default
// button, Escape a cancel button, a typed character the button whose caption marks it with "&".
TEST(PushButton, DialogKeysAndAcceleratorsClickTheButtonTheyBelongTo) {
  enum Focus { kOnBox, kOnOther };
  struct Case {
    const char* what;
    UINT msg;
    WPARAM key;
    Focus focus;
    bool isDefault, isCancel, goEnabled, goCanFocused, goCycles, goJustClicked;
    int goClicks, stopClicks, otherClicks, modalResult;
  };
  const Case cases[] = {
      {"Enter, focus on the box", WM_KEYDOWN, VK_RETURN, kOnBox, true, true, true, true, false, false, 1, 0, 0, IDOK},
      {"Enter, no default button", WM_KEYDOWN, VK_RETURN, kOnBox, false, true, true, true, false, false, 0, 0, 0, 0},
      {"Enter, focus on a button", WM_KEYDOWN, VK_RETURN, kOnOther, true, true, true, true, false, false, 0, 0, 1, 0},
      {"Enter, default disabled", WM_KEYDOWN, VK_RETURN, kOnBox, true, true, false, true, false, false, 0, 0, 0, 0},
      {"Enter, default not focusable", WM_KEYDOWN, VK_RETURN, kOnBox, true, true, true, false, false, false, 1, 0, 0, 0},
      {"Escape, focus on the box", WM_KEYDOWN, VK_ESCAPE, kOnBox, true, true, true, true, false, false, 0, 1, 0, IDCANCEL},
      {"Escape, focus on a button", WM_KEYDOWN, VK_ESCAPE, kOnOther, true, true, true, true, false, false, 0, 1, 0, IDCANCEL},
      {"Escape, no cancel button", WM_KEYDOWN, VK_ESCAPE, kOnBox, true, false, true, true, false, false, 0, 0, 0, 0},
      {"g", WM_CHAR, 'g', kOnBox, false, false, true, true, false, false, 1, 0, 0, IDOK},
      {"G", WM_CHAR, 'G', kOnOther, false, false, true, true, false, false, 1, 0, 0, IDOK},
      {"Alt+G", WM_SYSCHAR, 'g', kOnBox, false, false, true, true, false, false, 1, 0, 0, IDOK},
      {"o (no accelerator)", WM_CHAR, 'o', kOnBox, false, false, true, true, false, false, 0, 0, 0, 0},
      {"g, button disabled", WM_CHAR, 'g', kOnBox, false, false, false, true, false, false, 0, 0, 0, 0},
      {"g within 100 ms of a click", WM_CHAR, 'g', kOnBox, false, false, true, true, false, true, 1, 0, 0, IDOK},
      {"g within 100 ms, repeating", WM_CHAR, 'g', kOnBox, false, false, true, true, true, true, 2, 0, 0, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallerLikeForm f;
    TMlSkinCheckBox box(&f.form);
    TMlSkinCornerButton go(&f.form), stop(&f.form), other(&f.form);
    box.SetBounds(10, 10, 80, 17);
    go.SetBounds(10, 40, 80, 30);
    stop.SetBounds(100, 40, 80, 30);
    other.SetBounds(190, 40, 80, 30);
    go.SetText("&Go");
    stop.SetText("Stop");
    other.SetText("Save && Go");  // "&&" marks no accelerator
    go.Default = c.isDefault;
    go.ModalResult = IDOK;
    go.CanFocused = c.goCanFocused;
    go.CycleDownClick = c.goCycles;
    go.SetEnabled(c.goEnabled);
    stop.Cancel = c.isCancel;
    stop.ModalResult = IDCANCEL;
    int goClicks = 0, stopClicks = 0, otherClicks = 0;
    go.OnClick = [&](ui::Control&) { ++goClicks; };
    stop.OnClick = [&](ui::Control&) { ++stopClicks; };
    other.OnClick = [&](ui::Control&) { ++otherClicks; };
    ASSERT_TRUE(f.ShowAndSettle());
    SetForegroundWindow(f.Handle());
    ui::Control& focus = c.focus == kOnBox ? static_cast<ui::Control&>(box) : other;
    focus.SetFocus();
    ASSERT_EQ(GetFocus(), focus.Handle());
    if (c.goJustClicked) go.Click();

    PostMessageA(focus.Handle(), c.msg, c.key, 0);
    ui::ProcessMessages();
    EXPECT_EQ(goClicks, c.goClicks);
    EXPECT_EQ(stopClicks, c.stopClicks);
    EXPECT_EQ(otherClicks, c.otherClicks);
    EXPECT_EQ(f.form.ModalResult(), c.modalResult);
  }
}

TEST(CheckBox, RightToLeftPutsTheBoxAtTheRightEndAndAlignsTheCaptionToIt) {
  const int width = 120, cell = 17;
  struct Case {
    ui::BiDiMode mode;
    int boxLeft;
    int textFrom, textTo;  // where the caption's pixels may lie
  };
  for (const Case& c : {Case{ui::BiDiMode::LeftToRight, 0, cell + 3, cell + 3 + 40},
                        Case{ui::BiDiMode::RightToLeft, width - cell, width - cell - 3 - 40, width - cell - 3}}) {
    SCOPED_TRACE(c.boxLeft);
    InstallerLikeForm f;
    TMlSkinCheckBox box(&f.form);
    box.SetBounds(20, 20, width, 17);
    box.SetText("\xCD\xAC\xD2\xE2");
    box.SetBiDiMode(c.mode);
    ASSERT_TRUE(f.ShowAndSettle());
    PumpFor(50);
    const TBitmap32& b = box.Buffer();
    auto cells = SplitStrip(SkinResManager()->GetSkinImage("MlSkinCheckBox"), 4);
    for (int y = 0; y < cell; ++y) {
      for (int x = 0; x < cell; ++x) {
        ASSERT_EQ(b.Pixel(c.boxLeft + x, y), BlendPixel(cells[0]->Pixel(x, y), kGreenPixel, cmBlend)) << x << "," << y;
      }
    }
    int left = width, right = -1;
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < width; ++x) {
        if (x >= c.boxLeft && x < c.boxLeft + cell) continue;
        if (b.Pixel(x, y) != kGreenPixel) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
        }
      }
    }
    EXPECT_GE(left, c.textFrom);
    EXPECT_LE(right, c.textTo);
    // Aligned to the box: the caption starts right after it, or ends right before it.
    EXPECT_LE(c.mode == ui::BiDiMode::LeftToRight ? left - c.textFrom : c.textTo - right, 2);
  }
}

// ---------------------------------------------------------------------------------------------
// The options the installer's window leaves unused: panel pictures and custom drawing, rounded
// label backgrounds, button images, word wrap, square corners, the dropdown menu, the hold
// repeat, and the progress bar as a slider.
namespace {
using namespace skintest;

const TColor32 kBgPixel = Color32FromColorRef(kGreen);

void RepaintNow(ui::Control& c) { RedrawWindow(c.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

// Images that only these tests name, handed out through the resource manager's request hook.
struct TestImages {
  TestImages() {
    SkinResManager()->OnImageRequest = [this](TMlSkinResManager*, const std::string& name, TBitmap32*& image) {
      if (auto it = images.find(name); it != images.end()) image = &it->second;
    };
  }
  ~TestImages() { SkinResManager()->OnImageRequest = nullptr; }
  TestImages(const TestImages&) = delete;
  TestImages& operator=(const TestImages&) = delete;

  template <typename PixelOf>
  TBitmap32& Add(const std::string& name, int w, int h, PixelOf pixel, TDrawMode mode = dmOpaque) {
    TBitmap32& b = images[name];
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, pixel(x, y));
    b.DrawMode = mode;
    return b;
  }
  TBitmap32& Solid(const std::string& name, int w, int h, TColor32 c) {
    return Add(name, w, h, [c](int, int) { return c; });
  }
  std::map<std::string, TBitmap32> images;
};

// Every pixel of the 6 x 6 pattern differs from every other and from the window's green.
TColor32 PatternPixel(int x, int y) { return Color32(std::uint8_t(20 + 30 * x), std::uint8_t(30 + 30 * y), 230); }

// The source pixel a nearest-neighbour stretch of `from` pixels over `to` pixels takes for o.
int NearestSource(int o, int from, int to) { return int((2 * o + 1) * from / (2 * to)); }

TEST(Panel, BackgroundPictureFillsByEachFillType) {
  TestImages images;
  images.Add("TestPattern", 6, 6, PatternPixel);
  images.Add("TestTranslucent", 2, 2, [](int, int) { return Color32(255, 0, 0, 128); });
  struct Case {
    const char* what;
    TMlPngFillType type;
    const char* image;
    int width, height, offsetX, offsetY;
    std::function<TColor32(int x, int y)> expected;  // the panel's pixel at (x, y)
  };
  auto inside = [](int x, int y, int w, int h) { return x >= 0 && y >= 0 && x < w && y < h; };
  auto at = [&](int x, int y) { return inside(x, y, 6, 6) ? PatternPixel(x, y) : kBgPixel; };
  const Case cases[] = {
      {"normal, at its offset", ftNormal, "TestPattern", 20, 14, 3, -2, [&](int x, int y) { return at(x - 3, y + 2); }},
      {"normal blends even an opaque-mode picture", ftNormal, "TestTranslucent", 20, 14, 4, 5,
       [&](int x, int y) {
         return inside(x - 4, y - 5, 2, 2) ? BlendPixel(Color32(255, 0, 0, 128), kBgPixel, cmBlend) : kBgPixel;
       }},
      {"tile", ftTile, "TestPattern", 20, 14, 3, 3, [](int x, int y) { return PatternPixel(x % 6, y % 6); }},
      {"centre", ftCenter, "TestPattern", 20, 15, 0, 0, [&](int x, int y) { return at(x - 7, y - 4); }},
      {"stretch", ftStretch, "TestPattern", 24, 15, 0, 0,
       [](int x, int y) { return PatternPixel(NearestSource(x, 6, 24), NearestSource(y, 6, 15)); }},
      // Nine-slice by thirds (2 pixels here): corners keep their size, edges and middle stretch.
      {"auto stretch", ftAutoStretch, "TestPattern", 20, 14, 0, 0,
       [](int x, int y) {
         auto slice = [](int o, int size) { return o < 2 ? o : o >= size - 2 ? o - (size - 6) : 2 + NearestSource(o - 2, 2, size - 4); };
         return PatternPixel(slice(x, 20), slice(y, 14));
       }},
      {"auto stretch, width of the picture is not sliced", ftAutoStretch, "TestPattern", 6, 14, 0, 0,
       [](int x, int y) { return PatternPixel(x, y < 2 ? y : y >= 12 ? y - 8 : 2 + NearestSource(y - 2, 2, 10)); }},
  };
  InstallerLikeForm f;
  TMlSkinPanel panel(&f.form);
  panel.SetAlpha(0);
  panel.SetBorderSides(0);
  ASSERT_TRUE(f.ShowAndSettle());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel.SetBounds(10, 10, c.width, c.height);
    panel.SetBackgroundImage(c.image);
    panel.SetBackgroundFillType(c.type);
    panel.SetBackgroundOffsetX(c.offsetX);
    panel.SetBackgroundOffsetY(c.offsetY);
    panel.Invalidate();  // the offsets alone do not repaint
    panel.Update();
    const TBitmap32& b = panel.Buffer();
    ASSERT_EQ(b.Width(), c.width);
    int mismatches = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (b.Pixel(x, y) != c.expected(x, y) && mismatches++ < 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << b.Pixel(x, y) << ", expected " << c.expected(x, y);
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The custom-draw event comes after the colour and the picture and before the border lines,
// and only while the panel lets its background show; the caption sits in the middle.
TEST(Panel, CustomDrawComesBetweenPictureAndBorderAndTheCaptionIsCentred) {
  TestImages images;
  images.Solid("TestBlock", 4, 4, Color32(0, 0, 255));
  const TColor32 red = Color32(255, 0, 0), border = Color32FromColorRef(14273466);
  struct Case {
    std::uint8_t alpha;
    bool drawn;
  };
  const Case cases[] = {{255, false}, {192, true}, {0, true}};
  InstallerLikeForm f;
  std::vector<std::unique_ptr<TMlSkinPanel>> panels;
  struct Seen {
    int calls = 0;
    bool pictureWasThere = false;
  };
  std::vector<Seen> seen(std::size(cases));
  for (const Case& c : cases) {
    const std::size_t i = panels.size();
    TMlSkinPanel& panel = *panels.emplace_back(std::make_unique<TMlSkinPanel>(&f.form));
    panel.SetBounds(10 + 70 * int(i), 10, 60, 40);
    panel.SetAlpha(c.alpha);
    panel.SetBorderSides(sdLeft | sdTop);
    panel.SetDoubleBorder(false);
    panel.SetBackgroundImage("TestBlock");
    panel.SetBackgroundOffsetX(20);
    panel.SetBackgroundOffsetY(20);
    panel.OnCustomDraw = [&seen, i, red](TMlSkinCustomControl*, TBitmap32& buffer) {
      ++seen[i].calls;
      seen[i].pictureWasThere = buffer.Pixel(21, 21) == Color32(0, 0, 255);
      buffer.SetPixel(0, 30, red);   // under the left border line
      buffer.SetPixel(40, 30, red);  // open ground
    };
  }
  TMlSkinPanel panel(&f.form);
  panel.SetBounds(10, 100, 61, 40);
  panel.SetAlpha(0);
  panel.SetBorderSides(0);
  panel.SetCaption("\xBA\xCD");
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(int(c.alpha));
    EXPECT_EQ(seen[i].calls > 0, c.drawn);
    EXPECT_TRUE(seen[i].pictureWasThere || !c.drawn);
    EXPECT_EQ(panels[i]->Buffer().Pixel(0, 30), border);
    EXPECT_EQ(panels[i]->Buffer().Pixel(40, 30) == red, c.drawn);
  }

  const TBitmap32 without = panel.Buffer();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 61; ++x) ASSERT_EQ(without.Pixel(x, y), kBgPixel) << "a caption that is not visible shows";
  panel.SetCaptionVisible(true);
  RepaintNow(panel);
  const SIZE text = MeasureText("\xBA\xCD", panel.GetFont());
  const RECT box{(61 - text.cx) / 2, (40 - text.cy) / 2, (61 - text.cx) / 2 + text.cx, (40 - text.cy) / 2 + text.cy};
  int ink = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 61; ++x) {
      if (panel.Buffer().Pixel(x, y) == without.Pixel(x, y)) continue;
      ++ink;
      const POINT p{x, y};
      ASSERT_TRUE(PtInRect(&box, p)) << "ink outside the centred text box at " << x << "," << y;
    }
  }
  EXPECT_GT(ink, 10);
}

TEST(Label, RoundBackgroundFillsARoundedRectangleAndKeepsTheLabelsSize) {
  const COLORREF blue = RGB(0, 0, 255);
  struct Case {
    bool round;
    std::uint8_t alpha;
  };
  const Case cases[] = {{false, 255}, {true, 255}, {true, 128}};
  InstallerLikeForm f;
  std::vector<std::unique_ptr<TMlSkinLabel>> labels;
  for (const Case& c : cases) {
    auto& label = *labels.emplace_back(std::make_unique<TMlSkinLabel>(&f.form));
    label.Light.SetActive(false);
    label.SetAutoSize(c.round);  // a rounded label never fits itself to its text
    label.SetRoundBackground(c.round);
    label.SetBounds(10, 10 + 30 * int(labels.size()), 40, 20);
    label.SetColor(blue);
    label.SetAlpha(c.alpha);
    label.SetCaption(" ");  // a caption change would fit the label to its text, but not a rounded one
  }
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(c.round) + " " + std::to_string(c.alpha));
    TMlSkinLabel& label = *labels[i];
    const TBitmap32& b = label.Buffer();
    const TColor32 fill = BlendPixel(Color32FromColorRef(blue, c.alpha), kBgPixel, cmBlend);
    ASSERT_EQ(label.Width(), 40);
    ASSERT_EQ(label.Height(), 20);
    // Radius 5: the corner pixels lie wholly outside the arc, (1, 1) partly, the edges' middles inside.
    for (POINT corner : {POINT{0, 0}, POINT{39, 0}, POINT{0, 19}, POINT{39, 19}}) {
      EXPECT_EQ(b.Pixel(corner.x, corner.y), c.round ? kBgPixel : fill) << corner.x << "," << corner.y;
    }
    for (POINT edge : {POINT{20, 0}, POINT{0, 10}, POINT{39, 10}, POINT{20, 19}, POINT{20, 10}}) {
      EXPECT_EQ(b.Pixel(edge.x, edge.y), fill) << edge.x << "," << edge.y;
    }
    if (c.round) {
      EXPECT_NE(b.Pixel(1, 1), kBgPixel);
      EXPECT_NE(b.Pixel(1, 1), fill);
      EXPECT_LT(BlueOf(b.Pixel(1, 1)), BlueOf(fill));
    }
  }
}

// The rows of a control's image that hold ink (pixels other than the fill), as bands of
// consecutive rows.
std::vector<std::pair<int, int>> InkBands(const TBitmap32& b, TColor32 fill, int margin) {
  std::vector<std::pair<int, int>> bands;
  for (int y = margin; y < b.Height() - margin; ++y) {
    bool ink = false;
    for (int x = margin; x < b.Width() - margin && !ink; ++x) ink = b.Pixel(x, y) != fill;
    if (!ink) continue;
    if (!bands.empty() && bands.back().second == y) ++bands.back().second;
    else bands.push_back({y, y + 1});
  }
  return bands;
}

// A wrapped label centred or bottom-aligned places the whole block of its lines: every line as
// the same text drawn top-aligned shows it, the block's top at (height - block) div 2 or at
// height - block, and nothing of it outside.
TEST(Label, WrappedTextIsPlacedAsABlockOfAllItsLines) {
  struct Case {
    TVerticalAlignment v;
    TAlignment h;
    int lines;
  };
  const Case cases[] = {{taVerticalCenter, taLeftJustify, 2}, {taVerticalCenter, taCenter, 3},
                        {taAlignBottom, taRightJustify, 2}, {taAlignBottom, taLeftJustify, 3}};
  const std::vector<std::string> words = {"Alto", "Beta", "Cello"};
  InstallerLikeForm f;
  const ui::Font& font = f.form.GetFont();
  int width = 0;
  for (const std::string& w : words) width = std::max<int>(width, MeasureText(w, font).cx + 4);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    ASSERT_GT(MeasureText(words[i] + " " + words[i + 1], font).cx, width) << "each word must take a line of its own";
  }
  const int lineHeight = MeasureText(words[0], font).cy;
  const int height = 4 * lineHeight + 3;
  std::vector<std::unique_ptr<TMlSkinLabel>> labels;
  for (const Case& c : cases) {
    auto& label = *labels.emplace_back(std::make_unique<TMlSkinLabel>(&f.form));
    label.Light.SetActive(false);
    label.SetAutoSize(false);
    label.SetBounds(10 + int(labels.size() - 1) * (width + 10), 40, width, height);
    label.SetWordWap(true);
    label.SetAlignmentVertical(c.v);
    label.SetAlignmentHorizontal(c.h);
    std::string caption = words[0];
    for (int n = 1; n < c.lines; ++n) caption += " " + words[std::size_t(n)];
    label.SetCaption(caption);
  }
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.v == taVerticalCenter ? "centre " : "bottom ") + std::to_string(c.lines) + " lines");
    TMlSkinLabel& label = *labels[i];
    const int block = c.lines * lineHeight;
    const int top = c.v == taVerticalCenter ? (height - block) / 2 : height - block;
    TBitmap32 lines(width, block);
    lines.FillRect(lines.BoundsRect(), kBgPixel);
    RECT r{0, 0, width, block};
    const UINT horizontal = c.h == taCenter ? DT_CENTER : c.h == taRightJustify ? DT_RIGHT : DT_LEFT;
    DrawTextOnBitmap(lines, label.Caption(), r, horizontal | DT_WORDBREAK, font.Handle(), font.Color());
    const auto inkRows = InkBands(lines, kBgPixel, 0);
    ASSERT_EQ(inkRows.size(), std::size_t(c.lines)) << "the reference shows each line apart";
    const TBitmap32& b = label.Buffer();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool inBlock = y >= top && y < top + block;
        ASSERT_EQ(b.Pixel(x, y), inBlock ? lines.Pixel(x, y - top) : kBgPixel) << x << "," << y;
      }
  }
}

TEST(CornerButton, ImageAndHotImageFollowTheStateAndThePressedOffset) {
  TestImages images;
  const TColor32 red = Color32(255, 0, 0), blue = Color32(0, 0, 255);
  images.Solid("TestImage", 6, 6, red);
  images.Solid("TestHotImage", 6, 6, blue);
  SetCursorPos(0, 0);
  InstallerLikeForm f;
  TMlSkinCornerButton withHot(&f.form), without(&f.form);
  for (TMlSkinCornerButton* b : {&withHot, &without}) {
    b->SetBounds(20, b == &withHot ? 20 : 70, 60, 30);
    b->SetImage("TestImage");
    b->ImageOffset.SetX(10);
    b->ImageOffset.SetY(8);
    b->SetPressedOffset(3);
  }
  withHot.SetHotImage("TestHotImage");
  ASSERT_TRUE(f.ShowAndSettle());
  enum State { kNormal, kHot, kPressed };
  struct Case {
    TMlSkinCornerButton& button;
    State state;
    TColor32 shown;
    int shift;
  };
  // In this order: each button is left alone, then hovered, then pressed.
  const Case cases[] = {
      {withHot, kNormal, red, 0}, {withHot, kHot, blue, 0}, {withHot, kPressed, blue, 3},
      {without, kNormal, red, 0}, {without, kHot, red, 0}, {without, kPressed, red, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(&c.button == &withHot ? "with" : "without") + " hot image, state " + std::to_string(c.state));
    HWND h = c.button.Handle();
    if (c.state == kHot) {
      RECT r;
      GetWindowRect(h, &r);
      SetCursorPos(r.left + 40, r.top + 20);
      ASSERT_TRUE(WaitUntil([&] { return c.button.Hot(); }));
    }
    if (c.state == kPressed) SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 20));
    RepaintNow(c.button);
    const TBitmap32& b = c.button.Buffer();
    const int x0 = 10 + c.shift, y0 = 8 + c.shift;
    int wrong = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) wrong += b.Pixel(x0 + x, y0 + y) != c.shown;
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(b.Pixel(x0 - 1, y0 + 2), c.shown);
    EXPECT_NE(b.Pixel(x0 + 2, y0 - 1), c.shown);
    if (c.state == kPressed) {
      SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(40, 20));
      SetCursorPos(0, 0);
      ASSERT_TRUE(WaitUntil([&] { return !c.button.Hot(); }));
    }
  }
}

TEST(CornerButton, WordWrapBreaksTheCaptionIntoLinesCentredAsABlock) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    SetCursorPos(0, 0);
    InstallerLikeForm f;
    TMlSkinCornerButton button(&f.form);
    button.SetBounds(20, 20, 70, 80);
    button.SetRoundSize(0);
    button.GetFont().SetName("MS Sans Serif");
    button.GetFont().SetHeight(-11);
    button.SetText("Install every part now");
    button.SetWordWrap(wrap);
    ASSERT_TRUE(f.ShowAndSettle());
    PumpFor(50);
    const int lineHeight = MeasureText("Ag", button.GetFont()).cy;
    ASSERT_GT(MeasureText(button.Text(), button.GetFont()).cx, 70) << "the caption must not fit one line";
    const auto bands = InkBands(button.Buffer(), Color32FromColorRef(0xFFFFFF), 2);
    ASSERT_FALSE(bands.empty());
    const int lines = wrap ? int(bands.size()) : 1;
    if (wrap) {
      EXPECT_GE(lines, 2);
    } else {
      EXPECT_EQ(bands.size(), 1u);
    }
    // The text block is lines x line height, its top at (height - block) div 2 (a single line
    // is centred by the system, which may round the half pixel the other way).
    const int top = (80 - lines * lineHeight) / 2, slack = wrap ? 0 : 1;
    EXPECT_GE(bands.front().first, top - slack);
    EXPECT_LE(bands.back().second, top + lines * lineHeight + slack);
  }
}

// Corners left out of Corners stay square: filled to the corner and closed by the border lines.
TEST(CornerButton, CornersLeftOutStaySquareAndFilled) {
  const COLORREF fillColor = RGB(200, 30, 30), borderColor = RGB(20, 20, 160);
  struct Case {
    TMlCorners corners;
    bool topLeft, topRight, bottomLeft, bottomRight;  // rounded
  };
  const Case cases[] = {{kAllCorners, true, true, true, true}, {TopLeft | BottomRight, true, false, false, true},
                        {0, false, false, false, false}};
  SetCursorPos(0, 0);  // the normal colour: not hot
  InstallerLikeForm f;
  std::vector<std::unique_ptr<TMlSkinCornerButton>> buttons;
  for (const Case& c : cases) {
    auto& button = *buttons.emplace_back(std::make_unique<TMlSkinCornerButton>(&f.form));
    button.SetBounds(20, 20 + 40 * int(buttons.size()), 60, 30);
    button.SetCorners(c.corners);
    button.SetNormalColor(fillColor);
    button.SetBorderColor(borderColor);
  }
  ASSERT_TRUE(f.ShowAndSettle());
  PumpFor(50);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.corners);
    const TBitmap32& b = buttons[i]->Buffer();
    const TColor32 fill = Color32FromColorRef(fillColor), border = Color32FromColorRef(borderColor);
    struct Corner {
      bool rounded;
      POINT outer, inner;  // the corner pixel, and one diagonally inside it
    };
    for (const Corner& k : {Corner{c.topLeft, {0, 0}, {1, 1}}, Corner{c.topRight, {59, 0}, {58, 1}},
                            Corner{c.bottomLeft, {0, 29}, {1, 28}}, Corner{c.bottomRight, {59, 29}, {58, 28}}}) {
      EXPECT_EQ(b.Pixel(k.outer.x, k.outer.y), k.rounded ? kBgPixel : border) << k.outer.x << "," << k.outer.y;
      EXPECT_EQ(b.Pixel(k.inner.x, k.inner.y), k.rounded ? kBgPixel : fill) << k.inner.x << "," << k.inner.y;
    }
    EXPECT_EQ(b.Pixel(30, 0), border);
    EXPECT_EQ(b.Pixel(30, 15), fill);
  }
}

void DestroyMenuHandle(HMENU menu) { DestroyMenu(menu); }
using UniqueHmenu = UniqueAny<HMENU, DestroyMenuHandle>;

// Closes the popup menu the thread is tracking, noting where it was; gives up on it after some
// 5 s, so that a menu that never shows cannot hold the test.
RECT gMenuRect;
int gMenusSeen, gMenuTicks;
void CALLBACK CloseMenuWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menu = FindWindowA("#32768", nullptr);
  if (!menu || !IsWindowVisible(menu)) {
    if (++gMenuTicks < 100) return;
    KillTimer(nullptr, id);
    EndMenu();
    return;
  }
  GetWindowRect(menu, &gMenuRect);
  ++gMenusSeen;
  KillTimer(nullptr, id);
  EndMenu();
}

TEST(PushButton, DropdownMenuOpensUnderTheButtonAndThePressThatOpensItDoesNotClick) {
  struct Case {
    const char* what;
    bool withOnClick;
    int pressX;  // on the 100-wide button; the arrow is its rightmost 17 pixels
    bool opens;
  };
  const Case cases[] = {
      {"arrow, with a click handler", true, 95, true},
      {"body, with a click handler", true, 10, false},
      {"body, without a click handler", false, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallerLikeForm f;
    TMlSkinCornerButton button(&f.form);
    button.SetBounds(30, 40, 100, 30);
    UniqueHmenu menu(CreatePopupMenu());
    AppendMenuA(menu.get(), MF_STRING, 1, "First");
    AppendMenuA(menu.get(), MF_STRING, 2, "Second");
    button.SetDropdownMenu(menu.get());
    int clicks = 0;
    if (c.withOnClick) button.OnClick = [&](ui::Control&) { ++clicks; };
    ASSERT_TRUE(f.ShowAndSettle());
    SetForegroundWindow(f.Handle());
    gMenusSeen = gMenuTicks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseMenuWhenShown);
    SendMessageA(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.pressX, 15));
    if (!c.opens) PumpFor(200);
    KillTimer(nullptr, timer);
    ASSERT_EQ(gMenusSeen, c.opens ? 1 : 0);
    // The menu's loop takes the release of a press that opened it; otherwise it comes here.
    if (!c.opens) SendMessageA(button.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(c.pressX, 15));
    EXPECT_EQ(clicks, c.opens ? 0 : 1);
    EXPECT_FALSE(button.Down());
    EXPECT_FALSE(button.Pressing()) << "the pressed look stays after the menu";
    if (c.opens) {
      // At the parent-client point (left - 4, top + height - 4).
      POINT at{30 - 4, 40 + 30 - 4};
      ClientToScreen(f.Handle(), &at);
      EXPECT_EQ(gMenuRect.left, at.x);
      EXPECT_EQ(gMenuRect.top, at.y);
    }
    // A menu closed without a click on the button leaves the next press its own.
    if (c.withOnClick) {
      SendMessageA(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 15));
      SendMessageA(button.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 15));
      EXPECT_EQ(clicks, c.opens ? 1 : 2);
    }
  }
}

// Held down, a button with CycleDownClick raises OnCycleDownClick after 300 ms and then every
// 10 ms until the release; without it, nothing repeats.
TEST(PushButton, AHeldButtonRepeatsAfterTheDelayUntilReleased) {
  for (bool cycle : {true, false}) {
    SCOPED_TRACE(cycle);
    InstallerLikeForm f;
    TMlSkinCornerButton button(&f.form);
    button.SetBounds(20, 20, 80, 30);
    button.CycleDownClick = cycle;
    std::vector<ULONGLONG> repeats;
    button.OnCycleDownClick = [&](TMlSkinCustomButton*) { repeats.push_back(GetTickCount64()); };
    int clicks = 0;
    button.OnClick = [&](ui::Control&) { ++clicks; };
    ASSERT_TRUE(f.ShowAndSettle());
    const ULONGLONG pressed = GetTickCount64();
    SendMessageA(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 15));
    if (cycle) {
      ASSERT_TRUE(WaitUntil([&] { return repeats.size() >= 6; }, 10000));
      EXPECT_GE(repeats.front() - pressed, 290u);  // the 300 ms delay, within the tick's granularity
      // At most one repeat per 10 ms.
      EXPECT_GE(repeats.back() - repeats.front() + 16, (repeats.size() - 1) * 10);
    } else {
      PumpFor(500);
      EXPECT_TRUE(repeats.empty());
    }
    SendMessageA(button.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(40, 15));
    const std::size_t released = repeats.size();
    PumpFor(100);
    EXPECT_EQ(repeats.size(), released) << "repeats after the release";
    EXPECT_EQ(clicks, 1);
  }
}

// A slider: a 200 x 17 bar with an 8 x 11 thumb (a different one while the mouse is over it).
struct Slider {
  explicit Slider(InstallerLikeForm& f) : bar(&f.form) {
    images.Solid("TestThumb", 8, 11, kThumb);
    images.Solid("TestThumbHot", 8, 11, kThumbHot);
    bar.SetBounds(20, 40, 200, 17);
    bar.TrackButton.SetNormal("TestThumb");
    bar.TrackButton.SetVisible(true);
  }
  // The rectangle the thumb must have: its right edge at value / range x width plus the offset,
  // pushed inside the bar when asked to.
  static RECT Expected(int value, int min, int max, int offset, bool pushInside) {
    const int a = int(std::lrint(double(value - min) / (max - min) * 200));
    RECT r{a + offset - 8, 3, a + offset, 14};
    if (pushInside && r.left < 0) r = RECT{0, 3, 8, 14};
    if (pushInside && r.right > 200) r = RECT{192, 3, 200, 14};
    return r;
  }
  static constexpr TColor32 kThumb = Color32(255, 0, 255), kThumbHot = Color32(0, 255, 255);
  TestImages images;
  TMlSkinProgressBar bar;
};

TEST(Slider, ThumbSitsAtTheValueAndAlwaysShowKeepsItInsideTheBar) {
  struct Case {
    int value, min, max, offset;
    bool alwaysShow, hover;
  };
  const Case cases[] = {
      {50, 0, 100, 0, true, false},  {1, 0, 3, 0, true, false},    {0, 0, 100, 0, true, false},
      {0, 0, 100, 0, false, false},  {100, 0, 100, 5, true, false}, {100, 0, 100, 5, false, false},
      {-5, -10, 10, -3, true, false}, {0, 0, 100, 0, false, true},  // hovering with a hot image: inside too
  };
  SetCursorPos(0, 0);
  InstallerLikeForm f;
  Slider s(f);
  ASSERT_TRUE(f.ShowAndSettle());
  for (const Case& c : cases) {  // the hovered case last: the cursor stays on the bar
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.min) + ".." + std::to_string(c.max) + " offset " +
                 std::to_string(c.offset) + " always " + std::to_string(c.alwaysShow) + " hover " +
                 std::to_string(c.hover));
    s.bar.SetMinValue(c.min);
    s.bar.SetMaxValue(c.max);
    s.bar.SetValue(c.value);
    s.bar.TrackButton.Offset = c.offset;
    s.bar.TrackButton.AlwaysShow = c.alwaysShow;
    if (c.hover) s.bar.TrackButton.SetHot("TestThumbHot");
    s.bar.Invalidate();  // the thumb's settings alone do not repaint
    const TColor32 thumb = c.hover ? Slider::kThumbHot : Slider::kThumb;
    if (c.hover) {
      RECT r;
      GetWindowRect(s.bar.Handle(), &r);
      SetCursorPos(r.left + 100, r.top + 8);
      ASSERT_TRUE(WaitUntil([&] {
        RepaintNow(s.bar);
        return s.bar.Buffer().Pixel(4, 8) == thumb;
      }));
    }
    RepaintNow(s.bar);
    const RECT want = Slider::Expected(c.value, c.min, c.max, c.offset, c.alwaysShow || c.hover);
    const RECT got = s.bar.ThumbRect();
    EXPECT_TRUE(EqualRect(&got, &want)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    const TBitmap32& b = s.bar.Buffer();
    for (int x = 0; x < 200; ++x) {
      const bool on = x >= want.left && x < want.right;
      ASSERT_EQ(b.Pixel(x, 8) == thumb, on) << x;
    }
    EXPECT_NE(b.Pixel(std::clamp<int>(want.left + 2, 0, 199), 2), thumb);  // above the thumb
  }
  SetCursorPos(0, 0);
}

// Dragging the thumb sets the value under the pointer: (x - track left - grab offset) / track
// width x range + min, rounded and clamped, where the track is the bar less one pixel each side
// and the grab offset is the press point less the point of the track that stands for the value
// at the press, so the thumb does not move until the pointer does.
TEST(Slider, DraggingTheThumbSetsTheValueUnderThePointer) {
  InstallerLikeForm f;
  Slider s(f);
  std::vector<int> changes;
  s.bar.OnChanged = [&](TMlSkinProgressBar* bar) { changes.push_back(bar->Value()); };
  ASSERT_TRUE(f.ShowAndSettle());
  RepaintNow(s.bar);
  HWND h = s.bar.Handle();
  // Value 50: the thumb spans 92..100; the value stands at 1 + 0.5 x 198 = 100 on the track, so
  // pressed at 98 the grab offset is -2.
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(98, 8));
  EXPECT_EQ(GetCapture(), h);
  struct Move {
    int x, value;
  };
  // The first move to the press point keeps the value; then (110 + 1) / 198 x 100 = 56.06,
  // (150 + 1) / 198 x 100 = 76.26; 0 and 100 are clamped; (100 + 1) / 198 x 100 = 51.01.
  const Move moves[] = {{98, 50}, {110, 56}, {150, 76}, {-1, 0}, {-40, 0}, {400, 100}, {197, 100}, {100, 51}};
  for (const Move& m : moves) {
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(m.x, 8));
    EXPECT_EQ(s.bar.Value(), m.value) << m.x;
    if (m.value > 4 && m.value < 96) {  // away from the ends, where the thumb is pushed inside the bar
      RepaintNow(s.bar);
      EXPECT_EQ(m.x - s.bar.ThumbRect().left, 98 - 92) << "the thumb stays held where it was grabbed, at " << m.x;
    }
  }
  EXPECT_EQ(changes, (std::vector<int>{56, 76, 0, 100, 51}));
  RepaintNow(s.bar);
  const RECT want = Slider::Expected(51, 0, 100, 0, true), got = s.bar.ThumbRect();
  EXPECT_TRUE(EqualRect(&got, &want));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(100, 8));
  EXPECT_NE(GetCapture(), h);
  SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(30, 8));
  EXPECT_EQ(s.bar.Value(), 51) << "no drag after the release";

  // A press on the track beside the thumb takes the value under the point, without the offset
  // of the earlier grab: at 150, (150 - 1) / 198 x 100 = 75.25.
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 8));
  EXPECT_EQ(s.bar.Value(), 75);
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(150, 8));
  // Left of the thumb: (20 - 1) / 198 x 100 = 9.6.
  RepaintNow(s.bar);
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 8));
  EXPECT_EQ(s.bar.Value(), 10);
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(20, 8));
  EXPECT_EQ(changes, (std::vector<int>{56, 76, 0, 100, 51, 75, 10}));
}

// Wherever the thumb is grabbed, whatever the range, its start and the thumb's offset, the thumb
// stays under the pointer at the point where it was grabbed (to the pixel the rounding of the
// value allows) and a move back to the press point changes nothing.
TEST(Slider, AGrabbedThumbStaysUnderThePointerWhereItWasHeld) {
  struct Case {
    int min, max, value, offset;
    bool atRightEdge;  // grabbed at the thumb's last column, else at its first
  };
  const Case cases[] = {{0, 100, 30, 0, false}, {-100, 100, -40, 5, true}, {0, 1000, 333, -3, false}};
  InstallerLikeForm f;
  Slider s(f);
  int changes = 0;
  s.bar.OnChanged = [&](TMlSkinProgressBar*) { ++changes; };
  ASSERT_TRUE(f.ShowAndSettle());
  HWND h = s.bar.Handle();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.min) + ".." + std::to_string(c.max) +
                 " offset " + std::to_string(c.offset));
    s.bar.SetMinValue(c.min);
    s.bar.SetMaxValue(c.max);
    s.bar.SetValue(c.value);
    s.bar.TrackButton.Offset = c.offset;
    RepaintNow(s.bar);
    const RECT thumb = s.bar.ThumbRect();
    const int grabX = c.atRightEdge ? thumb.right - 1 : thumb.left, held = grabX - thumb.left;
    changes = 0;
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grabX, 8));
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grabX, 8));
    EXPECT_EQ(s.bar.Value(), c.value);
    EXPECT_EQ(changes, 0);
    for (int dx : {1, 7, 23, -15, 40, 0}) {
      SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grabX + dx, 8));
      RepaintNow(s.bar);
      EXPECT_NEAR(grabX + dx - s.bar.ThumbRect().left, held, 1) << "moved by " << dx;
    }
    EXPECT_EQ(s.bar.Value(), c.value) << "back at the press point";
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(grabX, 8));
  }
}

}  // namespace

// The skinned controls on a form skinned like the installer's: progress values and fill, label
// sizing and text flags, panel and border painting, push-button groups and keys, check box
// messages, link cursor, and which controls rebuild their image when.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>

#include "skin/SkinButtons.h"
#include "skin/SkinPanel.h"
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

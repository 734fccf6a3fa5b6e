// The installer window as a user meets it, driven from outside through the UI driver.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

#include "gfx/Bitmap32.h"
#include "skin/SkinRes.h"
#include "tests/support/WinTestSupport.h"
#include "tools/uidriver/UiDriver.h"

namespace {
constexpr char kFormClass[] = "TFrm_InstMain";
constexpr char kMutexName[] = "VeltraDRM\xB0\xB2\xD7\xB0\xB3\xCC\xD0\xF2";
constexpr DWORD kWindowTimeoutMs = 20000;

std::string InstallerPath() { return uidriver::BuildTreePath("app\\VeltraDRMSetup.exe"); }

// Waits handle what other processes send to windows of this thread.
using vlttest::PumpFor;
using vlttest::WaitUntil;
using uidriver::LayeredAlpha;

uidriver::ChildInfo ChildWithBounds(HWND top, RECT bounds) {
  for (const auto& c : uidriver::DescribeChildren(top)) {
    if (EqualRect(&c.Bounds, &bounds)) return c;
  }
  return {};
}

class InstallerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installer_.Start(InstallerPath()));
    window_ = uidriver::WaitForWindow(kFormClass, kWindowTimeoutMs, installer_.Id());
    ASSERT_NE(window_, nullptr);
  }
  uidriver::ChildProcess installer_;
  HWND window_ = nullptr;
};

TEST_F(InstallerWindow, HasItsSizePlaceAndStacking) {
  RECT client;
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 321);
  EXPECT_EQ(client.bottom, 353);
  EXPECT_TRUE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongA(window_, GWL_STYLE) & WS_THICKFRAME);

  RECT r;
  GetWindowRect(window_, &r);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_NEAR((r.left + r.right) / 2, screen_w / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, screen_h / 2, 1);
}

// Width and height of a text in the window's font ("MS Sans Serif", height -11), measured as the
// labels measure it.
SIZE TextSize(const char* text) {
  LOGFONTA lf{};
  lf.lfHeight = -11;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpyA(lf.lfFaceName, "MS Sans Serif");
  HFONT font = CreateFontIndirectA(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, text, -1, &r, DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

TEST_F(InstallerWindow, ShowsEveryControlWithItsTextAndStartState) {
  struct Expected {
    const char* name;
    const char* class_name;
    RECT bounds;       // for labels that size themselves, only left and top count
    const char* text;  // null: not checked (the control shows no text of its own)
    bool visible;
    bool enabled;
    bool sized_by_text;
  };
  const Expected controls[] = {
      {"MlSkinPanel1", "TMlSkinPanel", {110, 52, 218, 160}, nullptr, true, true, false},
      {"CBAccept", "TMlSkinCheckBox", {80, 236, 129, 253}, "\xCD\xAC\xD2\xE2", true, true, false},
      {"lincese", "TMlURLButton", {128, 238, 176, 251}, "\xD0\xED\xBF\xC9\xD0\xAD\xD2\xE9", true, true, true},
      {"MlSkinLabel1", "TMlSkinLabel", {178, 238, 190, 251}, "\xBA\xCD", true, true, true},
      {"MlURLButton1", "TMlURLButton", {192, 238, 240, 251}, "\xD2\xFE\xCB\xBD\xD5\xFE\xB2\xDF", true, true, true},
      {"BtInst", "TMlSkinButton", {56, 276, 273, 321}, "\xBF\xAA\xCA\xBC\xB0\xB2\xD7\xB0VeltraDRM", true, false, false},
  };
  // The progress bar, the installing label and the tip start hidden: nothing shows at their
  // places (their windows come at their first show, where the tests that show them look).
  for (const RECT& hidden : {RECT{80, 180, 253, 197}, RECT{80, 184, 257, 197}, RECT{80, 208, 269, 221}}) {
    EXPECT_FALSE(ChildWithBounds(window_, hidden).Visible) << hidden.left << "," << hidden.top;
  }
  const auto children = uidriver::DescribeChildren(window_);
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.name);
    uidriver::ChildInfo c;
    if (e.sized_by_text) {
      // Labels that size themselves take the size of their text at their designed place.
      for (const auto& candidate : children) {
        if (candidate.Text == e.text) c = candidate;
      }
      ASSERT_NE(c.Window, nullptr) << "no control with that text";
      const SIZE size = TextSize(e.text);
      EXPECT_EQ(c.Bounds.left, e.bounds.left);
      EXPECT_EQ(c.Bounds.top, e.bounds.top);
      EXPECT_EQ(c.Bounds.right - c.Bounds.left, size.cx);
      EXPECT_EQ(c.Bounds.bottom - c.Bounds.top, size.cy);
    } else {
      c = ChildWithBounds(window_, e.bounds);
      ASSERT_NE(c.Window, nullptr) << "no control at its place";
    }
    EXPECT_EQ(c.ClassName, e.class_name);
    if (e.text) {
      EXPECT_EQ(c.Text, e.text);
    }
    EXPECT_EQ(c.Visible, e.visible);
    EXPECT_EQ(c.Enabled, e.enabled);
  }
  // The product picture fills the panel.
  const uidriver::ChildInfo picture = ChildWithBounds(window_, RECT{110, 52, 218, 160});
  HWND inner = uidriver::ChildAt(window_, 164, 106);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(GetParent(inner), picture.Window);
  EXPECT_EQ(uidriver::Describe(window_, inner).Bounds.right, 218);
}

TEST_F(InstallerWindow, ShowsTheProductPictureAndIsKeptAsAScreenshot) {
  PumpFor(300);
  uidriver::Screenshot shot;
  ASSERT_TRUE(uidriver::CaptureClient(window_, shot));
  CreateDirectoryA(uidriver::BuildTreePath("artifacts").c_str(), nullptr);
  EXPECT_TRUE(uidriver::SaveBmp(shot, uidriver::BuildTreePath("artifacts\\installer_window.bmp")));
  // The picture's green shield fills the panel's upper left; its corners are see-through and
  // show the window colour.
  const unsigned middle = shot.At(125, 80);
  EXPECT_GT((middle >> 8) & 0xFF, (middle >> 16) & 0xFF) << std::hex << middle;
  EXPECT_GT((middle >> 8) & 0xFF, middle & 0xFF) << std::hex << middle;
  EXPECT_EQ(shot.At(111, 53), shot.At(20, 20));
}

TEST_F(InstallerWindow, AgreementBoxEnablesInstallAndShowsTheTipOnlyWhileTicked) {
  const RECT button_bounds{56, 276, 273, 321};
  const RECT tip_bounds{80, 208, 269, 221};
  auto button = [&] { return ChildWithBounds(window_, button_bounds); };
  auto tip = [&] { return ChildWithBounds(window_, tip_bounds); };
  ASSERT_FALSE(button().Enabled);
  ASSERT_FALSE(tip().Visible);

  ASSERT_TRUE(uidriver::ClickAt(window_, 88, 244));
  EXPECT_TRUE(WaitUntil([&] { return button().Enabled && tip().Visible; }));
  EXPECT_EQ(tip().ClassName, "TMlSkinLabel");
  EXPECT_EQ(tip().Text, "\xCC\xE1\xCA\xBE\xA3\xBA\xB0\xB2\xD7\xB0\xB9\xFD\xB3\xCC\xBB\xE1\xD6\xD8\xC6\xF4\xD7\xCA\xD4\xB4\xB9\xDC\xC0\xED\xC6\xF7");

  ASSERT_TRUE(uidriver::ClickAt(window_, 88, 244));
  EXPECT_TRUE(WaitUntil([&] { return !button().Enabled && !tip().Visible; }));
}

// Screen colours (0x00RRGGBB) of the skinned window; the window stores them as 0x00BBGGRR.
constexpr unsigned kWindowGreen = 0x88CB82;
constexpr unsigned kButtonNormal = 0xA0D59B;
constexpr unsigned kButtonHot = 0x5493CF;
constexpr unsigned kButtonPressed = 0x88CB82;
constexpr unsigned kButtonDisabled = 0xD3D3D3;
constexpr unsigned kCaptionDisabled = 0x8C8C8C;
constexpr unsigned kWhiteText = 0xFFFFFF;

constexpr RECT kButtonBounds{56, 276, 273, 321};
constexpr POINT kButtonFill{76, 298};  // inside the pill, left of the caption
constexpr RECT kTipBounds{80, 208, 269, 221};
constexpr RECT kAgreementBounds{80, 236, 129, 253};
constexpr int kCheckCell = 17;

struct PixelBox {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, count = 0;
  bool operator==(const PixelBox&) const = default;
};

// The box around the pixels of a region that match (or, with `equal` false, differ from) a colour.
PixelBox PixelsOf(const uidriver::Screenshot& shot, const RECT& r, unsigned color, bool equal = true) {
  PixelBox box;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      if ((shot.At(x, y) == color) != equal) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
      ++box.count;
    }
  }
  return box;
}

// Pixels of a region that are clearly blue: the links' text, anti-aliased edges included.
int BluePixels(const uidriver::Screenshot& shot, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const unsigned p = shot.At(x, y);
      n += (p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x90 && ((p >> 16) & 0xFF) < 0x90;
    }
  return n;
}

// How cell `index` of the check-box strip looks on the window's green.
bool ShowsCheckCell(const uidriver::Screenshot& shot, int index) {
  CreateMlSkinResDM();
  TBitmap32* strip = SkinResManager()->GetSkinImage("MlSkinCheckBox");
  if (!strip) return false;
  const auto cells = SplitStrip(strip, 4);
  const TColor32 green = 0xFF000000u | kWindowGreen;
  for (int y = 0; y < kCheckCell; ++y) {
    for (int x = 0; x < kCheckCell; ++x) {
      const unsigned expected = BlendPixel(cells[std::size_t(index)]->Pixel(x, y), green, cmBlend) & 0xFFFFFFu;
      if (shot.At(kAgreementBounds.left + x, kAgreementBounds.top + y) != expected) return false;
    }
  }
  return true;
}

// The installer under a Windows older than 7: a click that runs the installation ends at once
// with a message and never reaches the network (other runs may own the cloud service's port).
constexpr char kInstallerAppDefaults[] = "Software\\Wine\\AppDefaults\\VeltraDRMSetup.exe";

class InstallerLook : public InstallerWindow {
 protected:
  void SetUp() override {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kInstallerAppDefaults, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("vista"), 6);
    RegCloseKey(key);
    MoveCursorAway();
    InstallerWindow::SetUp();
    button_ = uidriver::FindChildByBounds(window_, kButtonBounds);
    ASSERT_NE(button_, nullptr);
    PumpFor(300);
  }
  uidriver::Screenshot Shot() {
    uidriver::Screenshot shot;
    EXPECT_TRUE(uidriver::CaptureClient(window_, shot));
    return shot;
  }
  // Waits until the screen shows a state, then keeps that screenshot as a build artefact.
  template <typename Pred>
  uidriver::Screenshot ShotWhen(const char* state, Pred shows) {
    uidriver::Screenshot shot;
    const bool seen = WaitUntil([&] {
      shot = Shot();
      return shows(shot);
    });
    CreateDirectoryA(uidriver::BuildTreePath("artifacts").c_str(), nullptr);
    uidriver::SaveBmp(shot, uidriver::BuildTreePath(std::string("artifacts\\window-") + state + ".bmp"));
    EXPECT_TRUE(seen) << "the window never showed the state " << state;
    return shot;
  }
  void MoveCursorTo(int x, int y) {
    POINT p{x, y};
    ClientToScreen(window_, &p);
    SetCursorPos(p.x, p.y);
  }
  static void MoveCursorAway() { SetCursorPos(0, 0); }
  void PostToButton(UINT msg, WPARAM wparam, int x, int y) {
    PostMessageA(button_, msg, wparam, MAKELPARAM(x, y));
  }
  // True when a message box of the installer came within the time (it is answered with OK).
  bool InstallationRan(DWORD timeout_ms) {
    uidriver::MessageBoxSeen box;
    if (!uidriver::WaitForMessageBox(installer_.Id(), timeout_ms, box)) return false;
    uidriver::AnswerMessageBox(box, IDOK);
    WaitUntil([&] { return IsWindowEnabled(button_) != FALSE; }, 10000);
    return true;
  }
  void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kInstallerAppDefaults); }
  HWND button_ = nullptr;
};

TEST_F(InstallerLook, LooksAsDesignedInEachState) {
  auto at = [](const uidriver::Screenshot& s, POINT p) { return s.At(p.x, p.y); };
  // At start: the button in the disabled colours with its light-green border, no tip.
  uidriver::Screenshot shot = ShotWhen("initial", [&](const auto& s) { return at(s, kButtonFill) == kButtonDisabled; });
  EXPECT_EQ(shot.At(164, 276), kButtonNormal) << "border";
  EXPECT_EQ(shot.At(40, 298), kWindowGreen) << "outside the pill";
  EXPECT_GT(PixelsOf(shot, kButtonBounds, kCaptionDisabled).count, 10);
  EXPECT_EQ(PixelsOf(shot, kButtonBounds, kWhiteText).count, 0);
  EXPECT_EQ(PixelsOf(shot, kTipBounds, kWindowGreen, false).count, 0) << "the tip shows nothing";
  EXPECT_TRUE(ShowsCheckCell(shot, 0));
  // The check box's caption lies between x 20 and 49 of the box.
  const PixelBox caption = PixelsOf(shot, RECT{80 + kCheckCell, 236, 129, 253}, kWindowGreen, false);
  EXPECT_GE(caption.left, 100);
  EXPECT_LE(caption.right, 129);
  EXPECT_GT(caption.count, 10);
  // The links: blue text.
  EXPECT_GT(BluePixels(shot, RECT{128, 238, 176, 251}), 20);
  EXPECT_GT(BluePixels(shot, RECT{192, 238, 240, 251}), 20);
  // No text has a glow: the near-white light would lift the green around the glyphs, which no
  // mix of the green with blue or black text does.
  for (const RECT& texts : {RECT{80 + kCheckCell, 236, 129, 253}, RECT{128, 238, 240, 251}}) {
    int lifted = 0;
    for (int y = texts.top; y < texts.bottom; ++y)
      for (int x = texts.left; x < texts.right; ++x) lifted += ((shot.At(x, y) >> 8) & 0xFF) > 0xCB;
    EXPECT_EQ(lifted, 0) << texts.left;
  }
  // The transparent panel shows the green around the picture.
  EXPECT_EQ(shot.At(111, 53), kWindowGreen);
  // The whole window, frame and title band included, is the same flat green.
  uidriver::Screenshot whole;
  ASSERT_TRUE(uidriver::CaptureWindow(window_, whole));
  uidriver::SaveBmp(whole, uidriver::BuildTreePath("artifacts\\window-frame.bmp"));
  EXPECT_EQ(whole.At(150, 3), kWindowGreen) << "title band";
  EXPECT_EQ(whole.At(0, 200), kWindowGreen) << "left strip";
  EXPECT_EQ(whole.At(150, whole.Height - 1), kWindowGreen) << "bottom strip";

  MoveCursorTo(88, 244);
  ShotWhen("box-hot", [&](const auto& s) { return ShowsCheckCell(s, 1); });
  ASSERT_TRUE(uidriver::ClickAt(window_, 88, 244));
  shot = ShotWhen("box-checked-hot", [&](const auto& s) { return ShowsCheckCell(s, 3); });
  MoveCursorAway();
  shot = ShotWhen("ticked", [&](const auto& s) { return ShowsCheckCell(s, 2) && at(s, kButtonFill) == kButtonNormal; });
  EXPECT_GT(PixelsOf(shot, kButtonBounds, kWhiteText).count, 10) << "white caption";
  EXPECT_GT(PixelsOf(shot, kTipBounds, kWhiteText).count, 10) << "white tip text";

  MoveCursorTo(164, 298);
  shot = ShotWhen("hover", [&](const auto& s) { return at(s, kButtonFill) == kButtonHot; });
  const PixelBox hotCaption = PixelsOf(shot, RECT{80, 280, 250, 318}, kButtonHot, false);
  // One line, centred in the button.
  EXPECT_LE(hotCaption.bottom - hotCaption.top, 16);
  EXPECT_NEAR((hotCaption.left + hotCaption.right) / 2.0, 164.5, 2.0);
  EXPECT_NEAR((hotCaption.top + hotCaption.bottom) / 2.0, 298.5, 2.0);

  PostToButton(WM_LBUTTONDOWN, MK_LBUTTON, 108, 22);
  shot = ShotWhen("pressed", [&](const auto& s) { return at(s, kButtonFill) == kButtonPressed; });
  EXPECT_EQ(shot.At(164, 276), kButtonNormal) << "the border stays light green";
  EXPECT_EQ(PixelsOf(shot, RECT{80, 280, 250, 318}, kButtonPressed, false), hotCaption) << "the caption moved";

  // Released outside: no click (the installation would disable the button) and no Down left.
  PostToButton(WM_LBUTTONUP, 0, -30, -30);
  ShotWhen("released-outside", [&](const auto& s) { return at(s, kButtonFill) == kButtonNormal; });
  EXPECT_FALSE(InstallationRan(1000));
  EXPECT_TRUE(IsWindowEnabled(button_));
}

TEST_F(InstallerLook, ButtonAndAgreementBoxAnswerMouseAndKeysAsDesigned) {
  // Disabled: presses change nothing and start nothing.
  PostToButton(WM_LBUTTONDOWN, MK_LBUTTON, 108, 22);
  PostToButton(WM_LBUTTONUP, 0, 108, 22);
  EXPECT_FALSE(InstallationRan(1000));
  EXPECT_EQ(Shot().At(kButtonFill.x, kButtonFill.y), kButtonDisabled);

  // A click on the box's caption ticks it; a double click toggles once.
  auto ticked = [&] { return IsWindowEnabled(button_) != FALSE; };
  ASSERT_TRUE(uidriver::ClickAt(window_, 115, 244));
  ASSERT_TRUE(WaitUntil(ticked));
  HWND box = uidriver::FindChildByBounds(window_, kAgreementBounds);
  ASSERT_NE(box, nullptr);
  for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
    PostMessageA(box, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(8, 8));
  }
  EXPECT_TRUE(WaitUntil([&] { return !ticked(); }));
  PumpFor(300);
  EXPECT_FALSE(ticked()) << "the double click toggled twice";
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ASSERT_TRUE(uidriver::ClickAt(window_, 88, 244));
  ASSERT_TRUE(WaitUntil(ticked));

  // Space clicks when it is released, Enter at once (each run ends at the version check with a
  // message).
  PostToButton(WM_KEYDOWN, VK_SPACE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return Shot().At(kButtonFill.x, kButtonFill.y) == kButtonPressed; }));
  EXPECT_FALSE(InstallationRan(500));
  PostToButton(WM_KEYUP, VK_SPACE, 0, 0);
  EXPECT_TRUE(InstallationRan(20000));
  PostToButton(WM_KEYDOWN, VK_RETURN, 0, 0);
  EXPECT_TRUE(InstallationRan(20000));
}

TEST_F(InstallerLook, TabMovesBetweenTheBoxAndTheButtonAndSpaceTicks) {
  DWORD thread = GetWindowThreadProcessId(window_, nullptr);
  auto focused = [&] {
    GUITHREADINFO info{sizeof(info)};
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
  };
  HWND box = uidriver::FindChildByBounds(window_, kAgreementBounds);
  ASSERT_NE(box, nullptr);
  // The window starts with the focus on its first tab stop, the box.
  EXPECT_TRUE(WaitUntil([&] { return focused() == box; }));
  // A press on the box takes the focus; Space on it toggles.
  ASSERT_TRUE(uidriver::ClickAt(window_, 88, 244));
  ASSERT_TRUE(WaitUntil([&] { return focused() == box && IsWindowEnabled(button_); }));
  PostMessageA(box, WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(button_); }));
  PostMessageA(box, WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(button_) != FALSE; }));
  // Tab order: the box (1), then the button (8); nothing else takes the focus.
  PostMessageA(box, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(WaitUntil([&] { return focused() == button_; }));
  PostMessageA(button_, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(WaitUntil([&] { return focused() == box; }));
}

// (The hand cursor is checked in the link tests: cursor handles do not cross processes here.)
TEST_F(InstallerLook, LinksStayBlueUnderTheMouse) {
  const RECT link{128, 238, 176, 251};
  const uidriver::Screenshot before = Shot();
  MoveCursorTo(140, 244);
  PumpFor(300);
  const uidriver::Screenshot after = Shot();
  int changed = 0;
  for (int y = link.top; y < link.bottom; ++y)
    for (int x = link.left; x < link.right; ++x) changed += before.At(x, y) != after.At(x, y);
  EXPECT_EQ(changed, 0);
  MoveCursorAway();
}

TEST_F(InstallerLook, ProductPictureShowsItsHintWhileTheMouseIsOverIt) {
  auto hint = [&] { return uidriver::WaitForWindow("TVltHintWindow", 0, installer_.Id()); };
  EXPECT_EQ(hint(), nullptr);
  MoveCursorTo(164, 106);
  HWND shown = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return (shown = hint()) != nullptr; }));
  if (shown) {
    EXPECT_EQ(uidriver::Describe(window_, shown).Text,
              "\xB5\xE3\xBB\xF7\xC1\xCB\xBD\xE2VeltraDRM");  // 点击了解VeltraDRM
  }
  MoveCursorAway();
  EXPECT_TRUE(WaitUntil([&] { return hint() == nullptr; }));
}

// The frame as the skin draws it with the installer's settings, and how far a screenshot of the
// whole window is from it: everything but the client area is the window's green, with the icon
// at (2, 5), the minimise button's normal cell at (W - 68, -1) and the close button's at
// (W - 40, -1) (their top rows clipped); the caption "VeltraDRM" is grey glyphs at (20, 8) on the
// green, without glow. Returns the first difference, or an empty text.
std::string FrameDifference(const uidriver::Screenshot& shot, HWND window) {
  CreateMlSkinResDM();
  const int w = shot.Width, h = shot.Height, title = 27, strip = 2;
  RECT client;
  GetClientRect(window, &client);
  if (client.right != w - 2 * strip || client.bottom != h - title - strip) return "client area out of place";
  TBitmap32 expected(w, h);
  expected.Clear(0xFF000000u | kWindowGreen);
  SkinResManager()->GetSkinImage("icon")->DrawTo(expected, 2, 5);
  struct Button {
    const char* image;
    int fromRight;
  };
  for (const Button b : {Button{"MlSkinBtn_mini", 68}, Button{"MlSkinBtn_close", 40}}) {
    TPngPictures strip_cells;
    strip_cells.SetImage(b.image);
    strip_cells.SetCount(3);
    TBitmap32 cell;
    if (!strip_cells.GetNormalCell(&cell)) return std::string("no image ") + b.image;
    cell.DrawTo(expected, w - b.fromRight, -1);
  }
  const SIZE text = TextSize("VeltraDRM");
  const RECT caption{20, 8, 20 + text.cx, 8 + text.cy};
  int grey = 0;
  char where[96];
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x >= strip && x < w - strip && y >= title && y < h - strip) continue;  // the client area
      const unsigned p = shot.At(x, y);
      const POINT at{x, y};
      if (PtInRect(&caption, at)) {
        // Grey over green: no channel beyond the green's (a glow would lighten the pixels).
        grey += p == 0x808080u;
        if ((p >> 16) > 0x88 || ((p >> 8) & 0xFF) > 0xCB || (p & 0xFF) > 0x82) {
          std::snprintf(where, sizeof where, "caption pixel (%d, %d) is %06x, lighter than the green", x, y, p);
          return where;
        }
      } else if (p != (expected.Pixel(x, y) & 0xFFFFFFu)) {
        std::snprintf(where, sizeof where, "pixel (%d, %d) is %06x, expected %06x", x, y, p,
                      expected.Pixel(x, y) & 0xFFFFFFu);
        return where;
      }
    }
  }
  if (grey < 10) return "the caption shows no grey glyphs";
  return {};
}

TEST_F(InstallerLook, TitleBandShowsIconCaptionAndButtonsAtTheirPlaces) {
  uidriver::Screenshot whole;
  std::string difference;
  const bool matches = WaitUntil([&] {
    difference = uidriver::CaptureWindow(window_, whole) ? FrameDifference(whole, window_) : "no screenshot";
    return difference.empty();
  });
  CreateDirectoryA(uidriver::BuildTreePath("artifacts").c_str(), nullptr);
  uidriver::SaveBmp(whole, uidriver::BuildTreePath("artifacts\\window-title-band.bmp"));
  EXPECT_TRUE(matches) << difference;
}

// Ways other programs and the user take the window to the task bar (or hide it for that) and
// back. Everything is done from this process.
// (SetWindowPlacement is taken in the skin's own tests: Wine refuses it on another process's
// window.)
enum class Away { TitleBarButton, SysCommand, ShowWindowMinimize, HideForMinimize };
enum class Back { SysCommand, ShowWindowRestore, ShowWithRestoreFlags, ShowWindowShow };

void SendAway(HWND window, Away how) {
  RECT r;
  GetWindowRect(window, &r);
  switch (how) {
    case Away::TitleBarButton: {
      const LPARAM at = MAKELPARAM(r.right - 55, r.top + 8);
      SetCursorPos(r.right - 55, r.top + 8);
      PostMessageA(window, WM_NCMOUSEMOVE, HTCAPTION, at);
      PostMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, at);
      PostMessageA(window, WM_NCLBUTTONUP, HTCAPTION, at);
      break;
    }
    case Away::SysCommand: PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case Away::ShowWindowMinimize: ShowWindow(window, SW_MINIMIZE); break;
    case Away::HideForMinimize:
      // How a main form is hidden on its way to the task bar when its application's window
      // takes the button there.
      SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
      break;
  }
}

void BringBack(HWND window, Back how) {
  switch (how) {
    case Back::SysCommand: PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0); break;
    case Back::ShowWindowRestore: ShowWindow(window, SW_RESTORE); break;
    case Back::ShowWithRestoreFlags:
      // The flags of the position change that brings a window back from the task bar.
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_NOCOPYBITS | SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE |
                       SWP_NOZORDER);
      break;
    case Back::ShowWindowShow: ShowWindow(window, SW_SHOW); break;
  }
}

TEST_F(InstallerLook, EveryWayBackFromTheTaskBarShowsTheWindowAgain) {
  struct Case {
    const char* what;
    Away away;
    Back back;
  };
  const Case cases[] = {
      {"title-bar button, ShowWindow(SW_RESTORE)", Away::TitleBarButton, Back::ShowWindowRestore},
      {"title-bar button, SC_RESTORE", Away::TitleBarButton, Back::SysCommand},
      {"SC_MINIMIZE, ShowWindow(SW_RESTORE)", Away::SysCommand, Back::ShowWindowRestore},
      {"ShowWindow(SW_MINIMIZE), SC_RESTORE", Away::ShowWindowMinimize, Back::SysCommand},
      {"ShowWindow(SW_MINIMIZE), ShowWindow(SW_RESTORE)", Away::ShowWindowMinimize, Back::ShowWindowRestore},
      {"hidden for minimising, shown with the restore flags", Away::HideForMinimize, Back::ShowWithRestoreFlags},
      {"hidden for minimising, ShowWindow(SW_SHOW)", Away::HideForMinimize, Back::ShowWindowShow},
  };
  RECT designed;
  GetWindowRect(window_, &designed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendAway(window_, c.away);
    // Minimised (or hidden) windows are transparent.
    ASSERT_TRUE(WaitUntil([&] {
      const bool away = c.away == Away::HideForMinimize ? !IsWindowVisible(window_) : IsIconic(window_) != FALSE;
      return away && LayeredAlpha(window_) == 0;
    })) << "alpha " << int(LayeredAlpha(window_));

    MoveCursorAway();
    BringBack(window_, c.back);
    ASSERT_TRUE(WaitUntil([&] {
      return IsWindowVisible(window_) && !IsIconic(window_) && LayeredAlpha(window_) == 255;
    })) << "alpha " << int(LayeredAlpha(window_));
    RECT r;
    GetWindowRect(window_, &r);
    EXPECT_TRUE(EqualRect(&r, &designed));
    // On screen again with its frame and controls (the minimise button cold again).
    uidriver::Screenshot whole;
    std::string difference;
    EXPECT_TRUE(WaitUntil([&] {
      difference = uidriver::CaptureWindow(window_, whole) ? FrameDifference(whole, window_) : "no screenshot";
      return difference.empty();
    })) << difference;
    unsigned fill = 0;
    EXPECT_TRUE(WaitUntil([&] { return (fill = Shot().At(kButtonFill.x, kButtonFill.y)) == kButtonDisabled; }))
        << std::hex << fill;
  }
}

TEST_F(InstallerWindow, SecondStartLeavesQuietlyAndCreatesNoWindow) {
  uidriver::ChildProcess second;
  ASSERT_TRUE(second.Start(InstallerPath()));
  DWORD code = 99;
  // It ends by itself while the first one stays open: it waits for nothing. The limit only
  // keeps a hang from holding the test.
  ASSERT_TRUE(second.WaitForExit(30000, code)) << "a second start did not leave";
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(uidriver::WaitForWindow(kFormClass, 0, second.Id()), nullptr);
  EXPECT_TRUE(IsWindow(window_));
}

// Plays the product client: a window of the client's class in this test process, optionally
// owned by another window (a minimised client of that kind hides its main window and minimises
// the owner).
class ClientWindow {
 public:
  explicit ClientWindow(HWND owner = nullptr) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TFrm_VltClientMain";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, wc.lpszClassName, "client", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, owner,
                              nullptr, wc.hInstance, nullptr);
  }
  ~ClientWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// Holds the installer's mutex, so that the next start is a second instance.
class HeldInstallerMutex {
 public:
  HeldInstallerMutex() : mutex_(CreateMutexA(nullptr, FALSE, kMutexName)) {}
  ~HeldInstallerMutex() { CloseHandle(mutex_); }

 private:
  HANDLE mutex_;
};

DWORD RunSecondInstance() {
  uidriver::ChildProcess second;
  if (!second.Start(InstallerPath())) return 99;
  DWORD code = 98;
  // The client window belongs to this thread: keep it answering while the installer calls it.
  (void)WaitUntil([&] { return second.WaitForExit(0, code); }, 5000);
  return code;
}

TEST(SecondStart, RestoresTheMinimisedOwnerOfAHiddenClientWindow) {
  HeldInstallerMutex mutex;
  HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ShowWindow(owner, SW_SHOWMINIMIZED);
  ClientWindow client(owner);
  PumpFor(100);
  ASSERT_TRUE(IsIconic(owner));
  ASSERT_FALSE(IsWindowVisible(client.get()));
  EXPECT_EQ(RunSecondInstance(), 0u);
  EXPECT_TRUE(WaitUntil([&] { return !IsIconic(owner); }));
  EXPECT_EQ(uidriver::WaitForWindow(kFormClass, 0), nullptr);
  DestroyWindow(owner);
}

TEST(SecondStart, RestoresAHiddenClientWindowWithoutOwner) {
  HeldInstallerMutex mutex;
  ClientWindow client;
  ASSERT_FALSE(IsWindowVisible(client.get()));
  EXPECT_EQ(RunSecondInstance(), 0u);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(client.get()) != FALSE; }));
}

TEST(SecondStart, BringsTheVisibleClientWindowToTheForeground) {
  HeldInstallerMutex mutex;
  ClientWindow client;
  ShowWindow(client.get(), SW_SHOWNORMAL);
  ClientWindow other;  // same class, made later: FindWindow may return either, so make it plain
  SetWindowTextA(other.get(), "other");
  ShowWindow(other.get(), SW_HIDE);
  HWND front = CreateWindowExA(0, "STATIC", "front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  SetForegroundWindow(front);
  PumpFor(100);
  ASSERT_EQ(GetForegroundWindow(), front);
  DestroyWindow(other.get());
  EXPECT_EQ(RunSecondInstance(), 0u);
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == client.get(); }));
  DestroyWindow(front);
}

// The links hand their page to whatever the machine opens http URLs with; here a logger.
class WebLinks : public InstallerWindow {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    log_path_ = std::string(temp) + "vlt_urls.log";
    DeleteFileA(log_path_.c_str());
    SetEnvironmentVariableA("VLT_URL_LOG", log_path_.c_str());
    const std::string command = "\"" + uidriver::BuildTreePath("tests\\app\\url_logger.exe") + "\" \"%1\"";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "http\\shell\\open\\ddeexec\\Application");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "http\\shell\\open\\ddeexec\\Topic");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "http\\shell\\open\\ddeexec");
    InstallerWindow::SetUp();
  }
  std::string LoggedUrls() {
    std::ifstream in(log_path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string log_path_;
};

TEST_F(WebLinks, EachLinkOpensItsPage) {
  struct Link { int x, y; const char* url; };
  const Link links[] = {
      {164, 106, "http://www.veltrasoft.com/Drm/index.html"},
      {140, 244, "http://www.veltrasoft.com/DrmLincese.html"},
      {204, 244, "http://www.veltrasoft.com/DrmYingsi.html"},
  };
  std::string expected;
  for (const Link& link : links) {
    SCOPED_TRACE(link.url);
    ASSERT_TRUE(uidriver::ClickAt(window_, link.x, link.y));
    expected += std::string(link.url) + "\n";
    EXPECT_TRUE(WaitUntil([&] { return LoggedUrls().find(link.url) != std::string::npos; }, 10000));
  }
  EXPECT_EQ(LoggedUrls(), expected);
  // Nothing in the window changed.
  RECT client;
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 321);
  EXPECT_FALSE(ChildWithBounds(window_, RECT{56, 276, 273, 321}).Enabled);
}
}  // namespace

// The installer window as a user meets it, driven from outside through the UI driver.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/uidriver/UiDriver.h"

namespace {
constexpr char kFormClass[] = "TFrm_InstMain";
constexpr char kMutexName[] = "VeltraDRM\xB0\xB2\xD7\xB0\xB3\xCC\xD0\xF2";
constexpr DWORD kWindowTimeoutMs = 20000;

std::string InstallerPath() { return uidriver::BuildTreePath("app\\VeltraDRMSetup.exe"); }

// Handles what other processes send to windows of this thread while a test waits.
void PumpFor(DWORD ms) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  while (GetTickCount64() < deadline) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
}

template <typename Pred>
bool WaitUntil(Pred pred, DWORD timeout_ms = 3000) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!pred()) {
    if (GetTickCount64() > deadline) return false;
    PumpFor(20);
  }
  return true;
}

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

TEST_F(InstallerWindow, ShowsEveryControlWithItsTextAndStartState) {
  struct Expected {
    const char* name;
    RECT bounds;
    const char* text;  // null: not checked (the control shows no text of its own)
    bool visible;
    bool enabled;
  };
  const Expected controls[] = {
      {"MlSkinPanel1", {110, 52, 218, 160}, nullptr, true, true},
      {"PrgBar", {80, 180, 253, 197}, nullptr, false, true},
      {"LbInf", {80, 184, 257, 197}, "VeltraDRM\xD5\xFD\xD4\xDA\xB0\xB2\xD7\xB0\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF2... ...", false, true},
      {"LbTip", {80, 208, 269, 221}, "\xCC\xE1\xCA\xBE\xA3\xBA\xB0\xB2\xD7\xB0\xB9\xFD\xB3\xCC\xBB\xE1\xD6\xD8\xC6\xF4\xD7\xCA\xD4\xB4\xB9\xDC\xC0\xED\xC6\xF7", false, true},
      {"CBAccept", {80, 236, 129, 253}, "\xCD\xAC\xD2\xE2", true, true},
      {"lincese", {128, 238, 176, 251}, "\xD0\xED\xBF\xC9\xD0\xAD\xD2\xE9", true, true},
      {"MlSkinLabel1", {178, 238, 190, 251}, "\xBA\xCD", true, true},
      {"MlURLButton1", {192, 238, 240, 251}, "\xD2\xFE\xCB\xBD\xD5\xFE\xB2\xDF", true, true},
      {"BtInst", {56, 276, 273, 321}, "\xBF\xAA\xCA\xBC\xB0\xB2\xD7\xB0VeltraDRM", true, false},
  };
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.name);
    const uidriver::ChildInfo c = ChildWithBounds(window_, e.bounds);
    ASSERT_NE(c.Window, nullptr) << "no control at its place";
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

  ASSERT_TRUE(uidriver::ClickAt(window_, 88, 244));
  EXPECT_TRUE(WaitUntil([&] { return !button().Enabled && !tip().Visible; }));
}

TEST_F(InstallerWindow, SecondStartLeavesQuietlyAndCreatesNoWindow) {
  uidriver::ChildProcess second;
  const ULONGLONG started = GetTickCount64();
  ASSERT_TRUE(second.Start(InstallerPath()));
  DWORD code = 99;
  ASSERT_TRUE(second.WaitForExit(5000, code));
  const ULONGLONG elapsed = GetTickCount64() - started;
  EXPECT_EQ(code, 0u);
  EXPECT_LT(elapsed, 1000u) << "a second start must leave at once";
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
  const ULONGLONG deadline = GetTickCount64() + 5000;
  // The client window belongs to this thread: keep it answering while the installer calls it.
  while (!second.WaitForExit(0, code) && GetTickCount64() < deadline) PumpFor(10);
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

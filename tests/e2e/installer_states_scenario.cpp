// The installer window while it works, against the component server: the progress bar filling
// during the downloads and the installing label after them, each kept as a screenshot.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/Scenario.h"
#include "tools/uidriver/UiDriver.h"

namespace {
using namespace e2e;

constexpr int kBarLeft = 80, kBarRight = 253;
constexpr int kBarRow = 189;                  // a row through the middle of the bar's images
constexpr RECT kBarBounds{kBarLeft, 180, kBarRight, 197};
constexpr RECT kInfoBounds{80, 184, 257, 197};
constexpr char kInstallingText[] = "VeltraDRM\xD5\xFD\xD4\xDA\xB0\xB2\xD7\xB0\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF2... ...";
constexpr int kPaddingFiles = 80;             // keeps the downloads going long enough to watch

bool IsFill(unsigned p) {  // the fill's green
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
  return g - r > 40;
}
bool IsTrack(unsigned p) {  // the empty track's light grey
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 0xC0 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
}

void Keep(const uidriver::Screenshot& shot, const char* state) {
  CreateDirectoryA(uidriver::BuildTreePath("artifacts").c_str(), nullptr);
  uidriver::SaveBmp(shot, uidriver::BuildTreePath(std::string("artifacts\\window-") + state + ".bmp"));
}

// Adds small files to the product's first section.
void PadTheProduct() {
  std::string manifest = ReadFileText(ProductFile("files.txt"));
  const std::size_t section = manifest.find("[Normal]");
  ASSERT_NE(section, std::string::npos);
  const std::size_t lineEnd = manifest.find('\n', section) + 1;
  std::string pads;
  for (int i = 0; i < kPaddingFiles; ++i) {
    const std::string name = "pad" + std::to_string(i) + ".dat";
    WriteProductFile(name, std::string(4000, char('a' + i % 26)));
    pads += name + "=1\r\n";
  }
  manifest.insert(lineEnd, pads);
  WriteProductFile("files.txt", manifest);
}

TEST(InstallerStates, ProgressFillsDuringTheDownloadsAndTheLabelFollows) {
  PadTheProduct();
  Installer installer;
  ASSERT_TRUE(installer.Start());
  ASSERT_TRUE(installer.TickAgreement());
  ASSERT_TRUE(installer.ClickInstall());

  // A moment of the downloads with the bar partly filled: fill from the left edge, track after.
  uidriver::Screenshot shot;
  bool partial = false;
  for (const ULONGLONG deadline = GetTickCount64() + 60000; !partial && GetTickCount64() < deadline;) {
    if (!installer.ProgressVisible() || !uidriver::CaptureClient(installer.Window(), shot)) {
      Sleep(5);
      continue;
    }
    // At least a quarter filled, so the screenshot shows the fill's three pieces.
    partial = IsFill(shot.At(kBarLeft + 45, kBarRow)) && IsTrack(shot.At(kBarRight - 8, kBarRow));
  }
  ASSERT_TRUE(partial) << "never saw the bar partly filled";
  Keep(shot, "downloading");
  char barClass[64] = {};
  GetClassNameA(uidriver::FindChildByBounds(installer.Window(), kBarBounds), barClass, sizeof barClass);
  EXPECT_STREQ(barClass, "TMlSkinProgressBar");
  int x = kBarLeft + 8;
  while (x < kBarRight && !IsTrack(shot.At(x, kBarRow))) {
    EXPECT_FALSE(IsTrack(shot.At(x, kBarRow))) << x;
    ++x;
  }
  for (int rest = x + 8; rest < kBarRight - 8; ++rest) EXPECT_FALSE(IsFill(shot.At(rest, kBarRow))) << rest;

  // After the downloads: the installing label in place of the bar.
  const ULONGLONG deadline = GetTickCount64() + 60000;
  while (!installer.InfoVisible() && GetTickCount64() < deadline) Sleep(5);
  ASSERT_TRUE(installer.InfoVisible());
  {
    // Read as the system keeps them: the installer is busy now and answers no message.
    HWND label = uidriver::FindChildByBounds(installer.Window(), kInfoBounds);
    char className[64] = {}, text[128] = {};
    GetClassNameA(label, className, sizeof className);
    GetWindowTextA(label, text, sizeof text);
    EXPECT_STREQ(className, "TMlSkinLabel");
    EXPECT_STREQ(text, kInstallingText);
  }
  Sleep(200);
  ASSERT_TRUE(uidriver::CaptureClient(installer.Window(), shot));
  Keep(shot, "installing");
  int text = 0, track = 0;
  for (int y = kInfoBounds.top; y < kInfoBounds.bottom; ++y)
    for (int px = kInfoBounds.left; px < kInfoBounds.right; ++px) {
      const unsigned p = shot.At(px, y);
      text += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
      track += IsTrack(p);
    }
  EXPECT_GT(text, 30) << "the label's dark text";
  EXPECT_EQ(track, 0) << "the bar is gone";

  uidriver::MessageBoxSeen box;
  ASSERT_TRUE(installer.NextBox(box, 180000));
  EXPECT_EQ(box.Text, kRunNow);
  ASSERT_TRUE(installer.Answer(box, IDNO));
  DWORD code = 99;
  ASSERT_TRUE(installer.WaitForExit(15000, code));
  EXPECT_EQ(code, 0u);
}

}  // namespace

// The window framework's pieces that other modules lean on: shared timers, form translucency.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "ui/Form.h"
#include "ui/Timer.h"

namespace {

void PumpFor(DWORD ms) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  while (GetTickCount64() < deadline) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
}

TEST(Timer, SharedWindowLivesFromFirstTimerToLast) {
  ASSERT_EQ(ui::Timer::SharedWindow(), nullptr);
  auto first = std::make_unique<ui::Timer>();
  HWND window = ui::Timer::SharedWindow();
  ASSERT_NE(window, nullptr);
  {
    ui::Timer second;
    EXPECT_EQ(ui::Timer::SharedWindow(), window);
  }
  EXPECT_TRUE(IsWindow(window));
  first.reset();
  EXPECT_EQ(ui::Timer::SharedWindow(), nullptr);
  EXPECT_FALSE(IsWindow(window));
}

TEST(Timer, RepeatsOneShotStopsAndZeroIntervalRefuses) {
  ui::Timer repeating, one_shot, zero;
  int repeats = 0, shots = 0, zeros = 0;
  repeating.OnTimer = [&](ui::Timer&) { ++repeats; };
  one_shot.OnTimer = [&](ui::Timer& t) {
    ++shots;
    EXPECT_FALSE(t.Enabled());  // switched off before the handler runs
  };
  zero.OnTimer = [&](ui::Timer&) { ++zeros; };
  repeating.SetInterval(20);
  one_shot.SetInterval(20);
  one_shot.SetOneShot(true);
  zero.SetInterval(0);
  repeating.SetEnabled(true);
  one_shot.SetEnabled(true);
  zero.SetEnabled(true);
  EXPECT_FALSE(zero.Running());
  PumpFor(300);
  EXPECT_GE(repeats, 3);
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(zeros, 0);
  repeating.SetEnabled(false);
  const int stopped_at = repeats;
  PumpFor(100);
  EXPECT_EQ(repeats, stopped_at);
}

TEST(Form, AlphaBlendMakesTheWindowLayeredWithItsValue) {
  ui::Form form("TVltUiTestForm");
  form.SetBounds(10, 10, 200, 100);
  form.SetAlphaBlend(true);
  form.SetAlphaBlendValue(0);  // set before the window exists: taken over at creation
  form.Show();
  HWND window = form.Handle();
  BYTE alpha = 255;
  DWORD flags = 0;
  ASSERT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED);
  ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 0);
  EXPECT_TRUE(flags & LWA_ALPHA);
  form.SetAlphaBlendValue(200);
  ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
  form.SetAlphaBlend(false);
  EXPECT_FALSE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED);
}

}  // namespace

// Timers on the thread's one hidden timer window.
#include "ui/Timer.h"

namespace ui {
namespace {
constexpr char kTimerWindowClass[] = "TVltTimerWindow";

HWND g_window = nullptr;
int g_timer_count = 0;
}  // namespace

Timer::Timer() {
  if (g_timer_count++ > 0) return;
  WNDCLASSEXA wc{sizeof(wc)};
  wc.lpfnWndProc = &WindowProcedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kTimerWindowClass;
  RegisterClassExA(&wc);
  g_window = CreateWindowExA(0, kTimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, nullptr);
}

Timer::~Timer() {
  Stop();
  if (--g_timer_count > 0) return;
  if (g_window) DestroyWindow(g_window);
  g_window = nullptr;
}

HWND Timer::SharedWindow() { return g_window; }

void Timer::SetInterval(UINT interval_ms) {
  if (interval_ms_ == interval_ms) return;
  interval_ms_ = interval_ms;
  if (enabled_) Restart();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled_) Restart(); else Stop();
}

void Timer::Restart() {
  Stop();
  if (!enabled_ || interval_ms_ == 0 || !g_window) return;
  // The object's address is its timer id on the shared window.
  running_ = SetTimer(g_window, reinterpret_cast<UINT_PTR>(this), interval_ms_, nullptr) != 0;
}

void Timer::Stop() {
  if (running_ && g_window) KillTimer(g_window, reinterpret_cast<UINT_PTR>(this));
  running_ = false;
}

LRESULT CALLBACK Timer::WindowProcedure(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_TIMER) {
    // A WM_TIMER already queued when its timer was stopped or destroyed is dropped: the id is
    // only trusted while the system timer for it is set.
    auto* timer = reinterpret_cast<Timer*>(wparam);
    if (!KillTimer(window, wparam)) return 0;
    if (!timer->running_) return 0;
    if (timer->one_shot_) {
      timer->enabled_ = false;
      timer->running_ = false;
    } else {
      SetTimer(window, wparam, timer->interval_ms_, nullptr);
    }
    if (timer->OnTimer) timer->OnTimer(*timer);
    return 0;
  }
  return DefWindowProcA(window, msg, wparam, lparam);
}

}  // namespace ui

#include "ui/Timer.h"

namespace ui {
namespace {
constexpr char kTimerWindowClass[] = "TVltTimerWindow";

HWND SharedTimerWindow(WNDPROC procedure) {
  static HWND window = nullptr;
  if (!window) {
    WNDCLASSEXA wc{sizeof(wc)};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kTimerWindowClass;
    RegisterClassExA(&wc);
    window = CreateWindowExA(0, kTimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, nullptr);
  }
  return window;
}
}  // namespace

Timer::~Timer() { Stop(); }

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
  if (!enabled_ || interval_ms_ == 0) return;
  // The object's address is its timer id on the shared window.
  running_ = SetTimer(SharedTimerWindow(&WindowProcedure), reinterpret_cast<UINT_PTR>(this),
                      interval_ms_, nullptr) != 0;
}

void Timer::Stop() {
  if (running_) KillTimer(SharedTimerWindow(&WindowProcedure), reinterpret_cast<UINT_PTR>(this));
  running_ = false;
}

LRESULT CALLBACK Timer::WindowProcedure(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_TIMER) {
    auto* timer = reinterpret_cast<Timer*>(wparam);
    if (timer->running_ && timer->OnTimer) timer->OnTimer(*timer);
    return 0;
  }
  return DefWindowProcA(window, msg, wparam, lparam);
}

}  // namespace ui

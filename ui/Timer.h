#pragma once
// A timer that is not tied to a control: one hidden window serves every timer of the thread; it
// is made with the first timer object and destroyed with the last.
#include <windows.h>

#include <functional>

namespace ui {

class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Changing the interval of a running timer restarts it; 0 keeps it from running.
  void SetInterval(UINT interval_ms);
  UINT Interval() const { return interval_ms_; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  // A one-shot timer switches itself off before it raises OnTimer.
  void SetOneShot(bool one_shot) { one_shot_ = one_shot; }
  bool OneShot() const { return one_shot_; }
  // Whether the system timer is set (enabled with a usable interval).
  bool Running() const { return running_; }

  std::function<void(Timer&)> OnTimer;

  // The shared window while any timer object exists (for tests), else null.
  static HWND SharedWindow();

 private:
  void Restart();
  void Stop();
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);

  UINT interval_ms_ = 1000;
  bool enabled_ = false;
  bool one_shot_ = false;
  bool running_ = false;
};

}  // namespace ui

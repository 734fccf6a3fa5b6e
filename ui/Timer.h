#pragma once
// A timer that is not tied to a control: one hidden window serves every timer of the thread.
#include <windows.h>

#include <functional>

namespace ui {

class Timer {
 public:
  Timer() = default;
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetInterval(UINT interval_ms);
  UINT Interval() const { return interval_ms_; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  std::function<void(Timer&)> OnTimer;

 private:
  void Restart();
  void Stop();
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);

  UINT interval_ms_ = 1000;
  bool enabled_ = false;
  bool running_ = false;
};

}  // namespace ui

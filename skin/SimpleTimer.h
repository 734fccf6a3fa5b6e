#pragma once
// The toolkit's own timer. Every simple timer lives on the window framework's shared hidden
// timer window (made with the first timer, destroyed with the last); a timer's id there is its
// own address.
#include <functional>

#include "ui/Timer.h"

class TSimpleTimer {
 public:
  using TNotifyEvent = std::function<void(TSimpleTimer* sender)>;

  TSimpleTimer();

  UINT Interval() const { return timer_.Interval(); }
  // Restarts a running timer; 0 keeps it from running.
  void SetInterval(UINT interval_ms) { timer_.SetInterval(interval_ms); }
  bool Enabled() const { return timer_.Enabled(); }
  void SetEnabled(bool enabled) { timer_.SetEnabled(enabled); }
  // A one-shot timer stops itself before OnTimer runs.
  bool OneShot() const { return timer_.OneShot(); }
  void SetOneShot(bool one_shot) { timer_.SetOneShot(one_shot); }

  const TNotifyEvent& OnTimer() const { return onTimer_; }
  // Clearing the handler stops the timer.
  void SetOnTimer(TNotifyEvent handler);

 private:
  ui::Timer timer_;
  TNotifyEvent onTimer_;
};

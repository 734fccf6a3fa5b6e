// The toolkit's timer on the framework's shared timer window.
#include "skin/SimpleTimer.h"

TSimpleTimer::TSimpleTimer() {
  timer_.OnTimer = [this](ui::Timer&) {
    if (onTimer_) onTimer_(this);
  };
}

void TSimpleTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  if (!onTimer_) timer_.SetEnabled(false);
}

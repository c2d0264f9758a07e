/*
 * Wraps a QTimer so that its enabled state and interval can be set in either order, with each
 * change applied at once.
 */
#include "mainwindow/form_timer.h"

namespace sq {

TFormTimer::TFormTimer(QObject* Parent, int Interval, bool Enabled, std::function<void()> OnTimer)
    : QObject(Parent), onTimer_(std::move(OnTimer)), interval_(Interval), enabled_(Enabled) {
  connect(&timer_, &QTimer::timeout, this, [this] { onTimer_(); });
  Apply();
}

void TFormTimer::SetEnabled(bool Enabled) {
  enabled_ = Enabled;
  Apply();
}

void TFormTimer::SetInterval(int Interval) {
  interval_ = Interval;
  Apply();
}

void TFormTimer::Apply() {
  // Starting a running QTimer restarts its count, so either setter begins a full new interval.
  if (enabled_ && interval_ > 0)
    timer_.start(interval_);
  else
    timer_.stop();
}

}  // namespace sq

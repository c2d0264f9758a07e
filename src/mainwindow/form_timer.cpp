#include "mainwindow/form_timer.h"

namespace sq {

TFormTimer::TFormTimer(QObject* parent, int interval, bool enabled, std::function<void()> onTimer)
    : QObject(parent), onTimer_(std::move(onTimer)), interval_(interval), enabled_(enabled) {
  connect(&timer_, &QTimer::timeout, this, [this] { onTimer_(); });
  Apply();
}

void TFormTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Apply();
}

void TFormTimer::SetInterval(int interval) {
  interval_ = interval;
  Apply();
}

void TFormTimer::Apply() {
  if (enabled_ && interval_ > 0)
    timer_.start(interval_);
  else
    timer_.stop();
}

}  // namespace sq

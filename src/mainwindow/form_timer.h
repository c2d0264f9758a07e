#pragma once
// A window timer with the rules the program's timers rely on: it fires every Interval
// milliseconds while Enabled, and an interval of 0 never fires (a zero-interval QTimer would fire
// on every pass of the event loop).

#include <QObject>
#include <QTimer>

#include <functional>

namespace sq {

class TFormTimer : public QObject {
  Q_OBJECT
public:
  TFormTimer(QObject* Parent, int Interval, bool Enabled, std::function<void()> OnTimer);

  bool Enabled() const { return enabled_; }
  int Interval() const { return interval_; }
  void SetEnabled(bool Enabled);
  void SetInterval(int Interval);
  // True while the underlying timer actually runs.
  bool Running() const { return timer_.isActive(); }

  // Usable as the value of a Tag property, as hand-back flags between threads and timers are.
  int Tag = 0;

private:
  void Apply();

  QTimer timer_;
  std::function<void()> onTimer_;
  int interval_;
  bool enabled_;
};

}  // namespace sq

#pragma once
// Runs the GUI event loop of a test that drives the whole main window until a condition holds.

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

namespace sqtest {

// Processes events until condition() holds or the milliseconds have passed; gives condition().
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < milliseconds)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

}  // namespace sqtest

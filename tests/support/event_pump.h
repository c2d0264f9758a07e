#pragma once
// The test program's main thread as the program's main thread: its application, and a pump that
// delivers the download threads' hand-overs until a condition holds.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace sqtest {

// The application a window or panel test has made, or else one QCoreApplication for the run.
inline QCoreApplication& TestApplication() {
  if (QCoreApplication* made = QCoreApplication::instance())
    return *made;
  static int argc = 1;
  static char name[] = "products_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Processes the main thread's events until done() holds; false when it still does not after a
// generous guard (a hung download), so that a broken build fails instead of hanging.
inline bool PumpUntil(const std::function<bool()>& done) {
  TestApplication();
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > guard)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  QCoreApplication::processEvents();
  return true;
}

}  // namespace sqtest

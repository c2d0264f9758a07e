#pragma once
// The whole program in the test process: the main window on the test display with its data in
// a scratch folder, and waits that keep the event loop running.

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "mainwindow/map.h"

namespace sqtest {

// Runs the event loop until condition holds or milliseconds pass; gives condition's last value.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < milliseconds)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

inline void Wait(int milliseconds) {
  WaitFor([] { return false; }, milliseconds);
}

// Shows a new main window of the program in the build folder, with its per-machine data in
// dataFolder and every service at serviceBase.
inline sq::TFrmMap* StartMainWindow(const std::string& serviceBase,
                                    const std::filesystem::path& dataFolder) {
  setenv("STORMQUILL_SERVICE_BASE", serviceBase.c_str(), 1);
  setenv("STORMQUILL_HOME", SQ_PROGRAM_DIR, 1);
  setenv("STORMQUILL_DATA", (dataFolder.string() + "/").c_str(), 1);
  static int argc = 1;
  static char name[] = "Stormquill";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's input devices must not be torn down by static destructors.
  if (!QApplication::instance())
    new QApplication(argc, argv);
  auto* window = new sq::TFrmMap({SQ_PROGRAM_DIR "/Stormquill"});
  window->show();
  return window;
}

}  // namespace sqtest

#pragma once
// The test program's main thread as the program's main thread: one QCoreApplication, and a pump
// that delivers the download threads' hand-overs until a condition holds.

#include <QCoreApplication>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sqtest {

inline QCoreApplication& TestApplication() {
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

// Waits until server listens: a server stopped before it listens never stops.
inline void WaitUntilListening(httplib::Server& server) {
  while (!server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string FixtureText(const std::string& name) {
  return ReadFile(std::filesystem::path(SQ_FIXTURES_DIR) / name);
}

// The names of the files in folder, sorted.
inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sqtest

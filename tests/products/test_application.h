#pragma once
// The test program's application and event pump, and the products tests' server and fixture
// helpers.

#include "support/event_pump.h"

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

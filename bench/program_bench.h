#pragma once
// Helpers for benchmarks that time our console programs against peer tools, each started as a
// process per iteration, so both sides pay the same start-up cost.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace sqbench {

// The folder the benchmark runs from, which is also where the build puts our programs.
inline std::filesystem::path ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// A scratch folder under the system temporary folder, removed at exit.
inline const std::filesystem::path& ScratchFolder() {
  static const struct Scratch {
    std::filesystem::path Path;
    Scratch() {
      std::string pattern = (std::filesystem::temp_directory_path() / "sqbench-XXXXXX").string();
      Path = mkdtemp(pattern.data());
    }
    ~Scratch() { std::filesystem::remove_all(Path); }
  } scratch;
  return scratch.Path;
}

// Runs Command through the shell once per iteration; output goes to /dev/null unless the
// command redirects it. A failing command stops the benchmark with an error.
inline void TimeCommand(benchmark::State& State, const std::string& Command) {
  for (auto _ : State) {
    if (std::system((Command + " >/dev/null 2>&1").c_str()) != 0) {
      State.SkipWithError(("failed: " + Command).c_str());
      break;
    }
  }
}

}  // namespace sqbench

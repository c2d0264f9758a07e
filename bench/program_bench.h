#pragma once
// Helpers for benchmarks that time our console programs against peer tools, each started as a
// process per iteration, so both sides pay the same start-up cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
// command redirects it. Reports the largest peak resident memory of one run (of the command and
// what it starts) as "peak_MB", and the processor time (user and system) of a run as "cpu_ms",
// which other programs on the machine disturb less than the real time. A failing command stops
// the benchmark with an error.
inline void TimeCommand(benchmark::State& State, const std::string& Command) {
  const std::string line = Command + " >/dev/null 2>&1";
  long peakKilobytes = 0;
  double cpuSeconds = 0;
  for (auto _ : State) {
    // A copy of this process rather than a shared one (as vfork and posix_spawn make): a child
    // sharing its parent's memory until exec would count the parent's peak as its own.
    const pid_t child = fork();
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      State.SkipWithError(("failed: " + Command).c_str());
      break;
    }
    peakKilobytes = std::max(peakKilobytes, usage.ru_maxrss);
    const auto seconds = [](const timeval& time) {
      return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    cpuSeconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
  State.counters["peak_MB"] = static_cast<double>(peakKilobytes) / 1024;
  State.counters["cpu_ms"] =
      benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
}

}  // namespace sqbench

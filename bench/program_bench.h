#pragma once
// Helpers for benchmarks that time our console programs against peer tools, each started as a
// process per iteration, so both sides pay the same start-up cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Runs Make (which writes a sample file, say) in a child process and waits for it. A measured
// command starts as a copy of this process, so its peak memory counts this process's resident
// pages too: the memory that making the samples takes (a library's caches, freed buffers) must
// not stay in this process. When Make fails, the commands that read its file fail in turn.
inline void InChildProcess(const std::function<void()>& Make) {
  const pid_t child = fork();
  if (child == 0) {
    try {
      Make();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  if (child > 0) {
    waitpid(child, nullptr, 0);
  }
}

// What one run of a command cost: processor time (user and system) and the peak resident memory
// of the command and what it starts.
struct TRunCost {
  double CpuSeconds = 0;
  long PeakKilobytes = 0;
};

// Runs Command once through the shell; its output goes to /dev/null unless the command redirects
// it (the command runs as a group, so its own redirections win). False when it fails.
inline bool RunCommand(const std::string& Command, TRunCost& Cost) {
  const std::string line = "{ " + Command + "; } >/dev/null 2>&1";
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
    return false;
  }
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  Cost.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  Cost.PeakKilobytes = usage.ru_maxrss;
  return true;
}

// Runs Command once per iteration. Reports the largest peak resident memory of one run as
// "peak_MB", and the processor time of a run as "cpu_ms", which other programs on the machine
// disturb less than the real time. A failing command stops the benchmark with an error.
inline void TimeCommand(benchmark::State& State, const std::string& Command) {
  long peakKilobytes = 0;
  double cpuSeconds = 0;
  for (auto _ : State) {
    TRunCost cost;
    if (!RunCommand(Command, cost)) {
      State.SkipWithError(("failed: " + Command).c_str());
      break;
    }
    peakKilobytes = std::max(peakKilobytes, cost.PeakKilobytes);
    cpuSeconds += cost.CpuSeconds;
  }
  State.counters["peak_MB"] = static_cast<double>(peakKilobytes) / 1024;
  State.counters["cpu_ms"] =
      benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
}

// Runs Ours and Peer alternately, one pair per iteration, so that both see the same load on the
// machine. Reports the processor time of ours as a share of the peer's over all pairs as
// "cpu_ratio", and the peak resident memory of each as "peak_MB" and "peer_peak_MB".
inline void TimePair(benchmark::State& State, const std::string& Ours, const std::string& Peer) {
  TRunCost total, peerTotal;
  for (auto _ : State) {
    TRunCost ours, peer;
    if (!RunCommand(Ours, ours) || !RunCommand(Peer, peer)) {
      State.SkipWithError(("failed: " + Ours + " or " + Peer).c_str());
      break;
    }
    total.CpuSeconds += ours.CpuSeconds;
    peerTotal.CpuSeconds += peer.CpuSeconds;
    total.PeakKilobytes = std::max(total.PeakKilobytes, ours.PeakKilobytes);
    peerTotal.PeakKilobytes = std::max(peerTotal.PeakKilobytes, peer.PeakKilobytes);
  }
  State.counters["cpu_ratio"] =
      peerTotal.CpuSeconds > 0 ? total.CpuSeconds / peerTotal.CpuSeconds : 0;
  State.counters["peak_MB"] = static_cast<double>(total.PeakKilobytes) / 1024;
  State.counters["peer_peak_MB"] = static_cast<double>(peerTotal.PeakKilobytes) / 1024;
}

}  // namespace sqbench

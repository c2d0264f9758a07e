#pragma once
// Ends a command-line job that overruns its time. Downloads end at the job's deadline by
// themselves; work on the main thread that holds the event loop past it (a build of a huge
// product) gets SIGTERM once the grace time after the deadline has passed, as a script's kill
// would send: long work stops at its next termination check and the program closes in order,
// or ends after the signal's own grace time.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sq {

class TJobWatchdog {
public:
  TJobWatchdog() = default;
  ~TJobWatchdog();
  TJobWatchdog(const TJobWatchdog&) = delete;
  TJobWatchdog& operator=(const TJobWatchdog&) = delete;

  // Watches until Deadline + Grace, then signals, unless stopped before.
  void Start(std::chrono::steady_clock::time_point Deadline, std::chrono::milliseconds Grace);
  // Stands the watch down (the job has finished); waits for the watching thread.
  void Stop();

private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace sq

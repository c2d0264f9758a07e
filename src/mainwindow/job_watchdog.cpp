/*
 * Runs a thread that sleeps until the deadline plus the grace time and then sends the process
 * SIGTERM, unless Stop wakes it first.
 */
#include "mainwindow/job_watchdog.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace sq {

TJobWatchdog::~TJobWatchdog() { Stop(); }

void TJobWatchdog::Start(std::chrono::steady_clock::time_point Deadline,
                         std::chrono::milliseconds Grace) {
  // An earlier watch is joined first, because assigning to a thread that is still joinable
  // terminates the program.
  Stop();
  stopped_ = false;
  thread_ = std::thread([this, end = Deadline + Grace] {
    std::unique_lock lock(lock_);
    if (wake_.wait_until(lock, end, [this] { return stopped_; }))
      return;
    std::cerr << "Error: The job ran past its time-out and is being ended" << std::endl;
    kill(getpid(), SIGTERM);
  });
}

void TJobWatchdog::Stop() {
  {
    std::lock_guard lock(lock_);
    // Set under the lock, so the watcher cannot miss it between its check and its wait.
    stopped_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

}  // namespace sq

// The watch over a job's time: once the grace after the deadline has passed the program gets
// SIGTERM, as a script's kill would send, and says why; a watch stood down in time sends nothing.

#include "mainwindow/job_watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace sq {
namespace {

volatile std::sig_atomic_t terminationSignalled = 0;

void NoteTermination(int) { terminationSignalled = 1; }

// Catches SIGTERM for one test instead of ending the test program.
class JobWatchdogTest : public ::testing::Test {
protected:
  JobWatchdogTest() {
    terminationSignalled = 0;
    struct sigaction action {};
    action.sa_handler = NoteTermination;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &previous_);
  }
  ~JobWatchdogTest() override { sigaction(SIGTERM, &previous_, nullptr); }

private:
  struct sigaction previous_ {};
};

TEST_F(JobWatchdogTest, SignalsTerminationOnceTheGraceAfterTheDeadlineHasPassed) {
  testing::internal::CaptureStderr();
  TJobWatchdog watchdog;
  watchdog.Start(std::chrono::steady_clock::now(), std::chrono::milliseconds(50));
  for (int wait = 0; wait < 1000 && !terminationSignalled; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  watchdog.Stop();
  EXPECT_TRUE(terminationSignalled);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: The job ran past its time-out and is being ended\n");
}

TEST_F(JobWatchdogTest, AWatchStoodDownBeforeItsEndNeverSignals) {
  TJobWatchdog watchdog;
  watchdog.Start(std::chrono::steady_clock::now() + std::chrono::seconds(10),
                 std::chrono::seconds(0));
  watchdog.Stop();  // the watching thread has ended when this returns
  EXPECT_FALSE(terminationSignalled);
}

}  // namespace
}  // namespace sq

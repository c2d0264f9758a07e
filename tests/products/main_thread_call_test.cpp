/*
 * Checks that a call handed over by a worker runs on the main thread, and that its result or
 * exception comes back to the worker. The main thread has to pump its events for this, so the
 * helper pumps until the worker is done. Closing the calls is shared state that lasts beyond one
 * test, hence the fixture reopens them.
 */
#include "products/main_thread_call.h"

#include "products/test_application.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace sq {
namespace {

// Runs call through RunOnMainThread on a worker while the main thread pumps its events.
bool RunFromWorker(const std::function<void()>& call, const std::atomic<bool>* cancel = nullptr) {
  auto result = std::async(std::launch::async, [&] { return RunOnMainThread(call, cancel); });
  // Pumping must come before get(): a main thread blocked there could not run the call the worker
  // is waiting for.
  EXPECT_TRUE(sqtest::PumpUntil(
      [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  // Rethrows on this thread an exception that left the worker.
  return result.get();
}

class MainThreadCallTest : public ::testing::Test {
protected:
  MainThreadCallTest() { sqtest::TestApplication(); }
  ~MainThreadCallTest() override { ReopenMainThreadCalls(); }
};

TEST_F(MainThreadCallTest, WorkerCallRunsOnTheMainThread) {
  bool onMainThread = false;
  EXPECT_TRUE(RunFromWorker([&] { onMainThread = IsMainThread(); }));
  EXPECT_TRUE(onMainThread);
}

TEST_F(MainThreadCallTest, MainThreadCallRunsAtOnce) {
  int runs = 0;
  EXPECT_TRUE(RunOnMainThread([&] { ++runs; }));
  EXPECT_EQ(runs, 1);
}

TEST_F(MainThreadCallTest, ErrorOfTheCallReachesTheWorker) {
  EXPECT_THROW(RunFromWorker([] { throw std::runtime_error("bad product file"); }),
               std::runtime_error);
}

TEST_F(MainThreadCallTest, CancelledOrClosedCallsDoNotRun) {
  int runs = 0;
  const std::atomic<bool> cancelled{true};
  EXPECT_FALSE(RunFromWorker([&] { ++runs; }, &cancelled));
  CloseMainThreadCalls();
  EXPECT_FALSE(RunFromWorker([&] { ++runs; }));
  ReopenMainThreadCalls();
  EXPECT_TRUE(RunFromWorker([&] { ++runs; }));
  EXPECT_EQ(runs, 1);
}

TEST_F(MainThreadCallTest, CallDroppedWhileWaitingNeverRunsLater) {
  int runs = 0;
  std::atomic<bool> cancel{false};
  auto worker =
      std::async(std::launch::async, [&] { return RunOnMainThread([&] { ++runs; }, &cancel); });
  // The main thread does not pump: the worker waits until it is cancelled.
  cancel = true;
  // The flag is set first, so that the woken worker finds it true and gives up.
  WakeMainThreadWaiters();
  EXPECT_FALSE(worker.get());
  // Handles what may still be queued; a dropped call must not run now, after its caller has
  // returned.
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace sq

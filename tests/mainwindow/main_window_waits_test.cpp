// Downloads that the running program waits for on its main thread, against a local server that
// answers slowly: meanwhile the main thread goes on running its timers, the result is the
// download's own, and a close asked for meanwhile waits until the waiting step has ended.

#include "foundations/globals.h"
#include "mainwindow/map.h"
#include "mainwindow/office_messages.h"
#include "products/download.h"

#include "program_run.h"
#include "support/fixture_server.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace sq {
namespace {

using sqtest::WaitFor;

constexpr char SlowText[] = "No radar outage is planned.\r\n";  // a text file reads back with CRLF

class MainWindowWaitsTest : public sqtest::MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // Half a second before the answer: far longer than the timer below takes to fire.
    slow_.server().Get("/slow/(.*)",
                       [](const httplib::Request& request, httplib::Response& response) {
                         std::this_thread::sleep_for(std::chrono::milliseconds(500));
                         if (request.matches[1] == "missing.txt")
                           response.status = 404;
                         else
                           response.set_content(SlowText, "text/plain");
                       });
  }

  // Starts a timer on the main thread that can only fire while the main thread runs its events.
  void StartProbeTimer() {
    QTimer::singleShot(50, window, [this] { ++timerFired_; });
  }

  sqtest::FixtureServer slow_;
  int timerFired_ = 0;
};

struct TInlineCase {
  const char* Name;
  const char* Path;
  std::optional<std::string> Expected;
};

TEST_F(MainWindowWaitsTest, AnInlineDownloadRunsTheMainThreadsTimersAndGivesItsOwnResult) {
  const TInlineCase cases[] = {
      {"answered", "/slow/status.txt", SlowText},
      {"not found", "/slow/missing.txt", std::nullopt},
  };
  for (const TInlineCase& entry : cases) {
    SCOPED_TRACE(entry.Name);
    timerFired_ = 0;
    StartProbeTimer();
    EXPECT_EQ(FetchInline(slow_.url(entry.Path), "wait.txt"), entry.Expected);
    EXPECT_EQ(timerFired_, 1);
  }
}

TEST_F(MainWindowWaitsTest, AnInlineHttpDownloadSavesTheAnswerWhileTheTimersRun) {
  const std::string file = MapState.CacheFolder + "wait_http.txt";
  std::filesystem::remove(file);
  StartProbeTimer();
  HttpDownload(slow_.url("/slow/page.txt"), file, "", false, nullptr, -1, false, nullptr);
  EXPECT_EQ(timerFired_, 1);
  EXPECT_EQ(ReadTextFile(file), SlowText);
}

// Closes the program's window: it stays the last test of this program.
TEST_F(MainWindowWaitsTest, ClosingDuringAnInlineDownloadWaitsForTheStepToEnd) {
  QTimer::singleShot(50, window, [this] { window->close(); });
  EXPECT_EQ(FetchInline(slow_.url("/slow/status.txt"), "wait.txt"), std::nullopt);  // cut short
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(WaitFor([this] { return !window->isVisible(); }));
}

}  // namespace
}  // namespace sq

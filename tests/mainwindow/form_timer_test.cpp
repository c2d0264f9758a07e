#include "mainwindow/form_timer.h"

#include "gui_application.h"
#include "support/event_pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace sq {
namespace {

int ProcessEventsFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return 0;
}

TEST(FormTimerTest, ZeroIntervalNeverFiresAndDisabledTimersStayQuiet) {
  sqtest::GuiApplicationEnvironment::Application();
  int ticks = 0;
  TFormTimer timer(nullptr, 0, true, [&ticks] { ++ticks; });
  EXPECT_FALSE(timer.Running());
  ProcessEventsFor(30);
  EXPECT_EQ(ticks, 0);

  timer.SetInterval(5);
  EXPECT_TRUE(timer.Running());
  // The first tick comes once the loop runs after 5 ms, however long a loaded machine keeps the
  // test from running: a fixed span could pass without one turn of the loop.
  sqtest::PumpUntil([&ticks] { return ticks > 0; });
  EXPECT_GT(ticks, 0);

  timer.SetEnabled(false);
  const int seen = ticks;
  ProcessEventsFor(30);
  EXPECT_EQ(ticks, seen);
  timer.SetInterval(0);
  timer.SetEnabled(true);  // enabling with interval 0 still does not start it
  EXPECT_FALSE(timer.Running());
}

}  // namespace
}  // namespace sq

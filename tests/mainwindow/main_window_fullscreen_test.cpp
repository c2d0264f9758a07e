// "-fullscreen" starts the main window without its menu bar and head bar.

#include "program_run.h"

#include <QMenuBar>
#include <gtest/gtest.h>

namespace sq {
namespace {

TEST(MainWindowFullScreenStart, HasNoMenuBarAndNoHeadBar) {
  sqtest::ProgramRun* run = sqtest::ProgramRun::Get({"-fullscreen"});
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  EXPECT_TRUE(MapState.FullScreenStart);
  EXPECT_FALSE(run->Window()->menuBar()->isVisible());
  EXPECT_FALSE(run->Window()->HeadBar->isVisible());
  EXPECT_TRUE(run->Window()->isVisible());
}

}  // namespace
}  // namespace sq

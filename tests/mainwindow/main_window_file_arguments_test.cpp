// Files given on the command line that cannot be used are named to the user, as a map file that
// cannot be used is: a settings file that is no whole record, a layer file of random bytes.

#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sq {
namespace {

TEST(MainWindowFileArguments, UnusableSettingsAndLayerFilesAreNamedInMessages) {
  const sqtest::TempDir files;
  const std::string settings = (files / "cut.qzsettings").string();
  const std::string layer = (files / "noise.wlayer").string();
  std::ofstream(settings, std::ios::binary) << std::string(64, '\x01');
  std::ofstream(layer, std::ios::binary) << "\x8F\x1B[31m random";
  sqtest::ProgramRun::EnsureApplication();  // for the timer that answers the start-up's boxes
  sqtest::ProgramRun* run = nullptr;
  const sqtest::TBoxesSeen seen = sqtest::AnswerBoxes(
      [&] {
        run = sqtest::ProgramRun::Get({settings, layer});
      },
      {});
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  EXPECT_EQ(seen.Messages,
            QStringList({QString::fromStdString("Settings file " + settings +
                                                " is not a whole settings record"),
                         QString::fromStdString("Layer file " + layer + " has no layer header")}));
  EXPECT_TRUE(run->Window()->isVisible()) << "the program runs on";
}

}  // namespace
}  // namespace sq

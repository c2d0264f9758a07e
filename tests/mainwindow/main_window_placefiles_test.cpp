// The placefile of the command line in the running program: parsed on a thread of its own while
// the window starts, it arrives in the map and is drawn.

#include "engine/placefile_preparse.h"
#include "products/placefile_load.h"

#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sq {
namespace {

using sqtest::ProgramRun;

// A magenta square over most of the country, written before the program starts.
const std::filesystem::path& SquarePlacefile() {
  static const sqtest::TempDir* dir = new sqtest::TempDir;  // outlives the program's run
  static const std::filesystem::path file = [] {
    const auto path = *dir / "square.txt";
    std::ofstream(path) << "Title: square\nColor: 255 0 255\n"
                           "Polygon:\n60, -140\n60, -50\n15, -50\n15, -140\n60, -140\nEnd:\n";
    return path;
  }();
  return file;
}

TEST(MainWindowPlacefiles, ACommandLinePlacefileParsedWhileTheWindowStartsIsDrawn) {
  ProgramRun* run = ProgramRun::Get({"-placefile|" + SquarePlacefile().string()});
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(sqtest::WaitFor([] { return PlacefileAt(0) && !PlacefileAt(0)->Pending; }));
  EXPECT_EQ(BegunPlacefileParsesTaken(), 1u);
  const TMapPlacefileLayer* layer = PlacefileAt(0);
  EXPECT_EQ(layer->Title, "square");
  EXPECT_TRUE(layer->Visible);
  const QImage frame = ProgramRun::Frame();
  std::size_t magenta = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      magenta += frame.pixel(x, y) == qRgb(255, 0, 255);
  EXPECT_GT(magenta, std::size_t(frame.width()) * std::size_t(frame.height()) / 10);
}

}  // namespace
}  // namespace sq

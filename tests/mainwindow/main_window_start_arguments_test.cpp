// The second start-up stage's handling of the command line, seen in the running main window: a
// height alone sizes the window, and every layer file argument fills its item from its settings
// and loads the product.

#include "program_run.h"

#include "engine/screen_elements.h"
#include "models/product_catalogue.h"
#include "support/files.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace sq {
namespace {

// "-h" alone: the window is not maximised, takes that height and keeps the width it was made
// with (the screen's available width).
TEST(MainWindowStartArguments, HeightAloneSetsTheHeightAndKeepsTheWidth) {
  sqtest::ProgramRun* run = sqtest::ProgramRun::Get({"-h600"});
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(sqtest::WaitFor([run] { return run->Window()->height() == 600; }))
      << run->Window()->height();
  EXPECT_EQ(run->Window()->width(), area.width());
  EXPECT_FALSE(run->Window()->isMaximized());
}

// The settings file of the national radar as a layer file: its header names the item, and the
// settings it carries are the item's once the product is loaded.
std::string NationalRadarLayerFile(const std::filesystem::path& Folder) {
  std::string settings = sqtest::ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-0-0.wlayer");
  settings.erase(settings.find_last_not_of("\r\n") + 1);
  const std::string shown = "4|showMapLabel|-1";
  settings.replace(settings.find(shown), shown.size(), "4|showMapLabel|0");
  const auto file = Folder / "radar.wlayer";
  sqtest::WriteFile(file, "-W-0-0\r\n" + settings + "\r\n0|zIndex|77");
  return file.string();
}

// A layer file argument loads its product from the local server with the file's settings: no
// on-map label, as its "showMapLabel" says, and the layer ordered by the file's first "zIndex"
// (a second one at the end is kept, in its place, but not read).
TEST(MainWindowStartArguments, LayerFileArgumentLoadsItsProductWithItsSettings) {
  static const sqtest::TempDir files;
  const std::string layerFile = NationalRadarLayerFile(files.path());
  sqtest::ProgramRun* run = sqtest::ProgramRun::Get({layerFile});
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TWeatherProductCategoryItem& radar = ProductCategories[0].Items[0];
  ASSERT_TRUE(sqtest::WaitFor([&radar] { return radar.Layer && !radar.Busy; }));
  EXPECT_EQ(GetLayerSetting(radar.Settings, "showMapLabel"), "0");
  EXPECT_EQ(radar.Layer->ZIndex, 10) << "the first zIndex of the file is the one read";
  ASSERT_FALSE(radar.Settings.empty());
  EXPECT_EQ(radar.Settings.back(), (TLayerDefinition{0, "zIndex", "77"}));
  const auto& labels = ScreenElementsState.LayerMapLabels;
  EXPECT_TRUE(std::none_of(labels.begin(), labels.end(), [](const TLayerMapLabel& Label) {
    return Label.Category == 0 && Label.Item == 0;
  }));
}

}  // namespace
}  // namespace sq

#pragma once
// The catalogue, its product host and the service table pointed at a local server whose folder
// each test fills, with the map engine drawing into a headless panel of 200 x 100 pixels. The
// product tests derive from it and install their own branches.

#include "engine/map_frame_fixture.h"
#include "foundations/map_data.h"
#include "mainwindow/map.h"
#include "mainwindow/palettes.h"
#include "mainwindow/product_catalogue.h"
#include "mainwindow/program_files.h"
#include "mainwindow/program_settings.h"
#include "products/download.h"
#include "products/product_assembly.h"
#include "products/test_application.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sq {

class ServedCatalogueFixture : public MapFrameFixture {
protected:
  class Host : public TCatalogueHost {
  public:
    int AddLayerToMap(TMapLayer& layer) override { return WeatherMap->AddLayer(&layer); }
  };

  explicit ServedCatalogueFixture(QDate CatalogueDay = QDate(2026, 12, 16)) : catalogueDay_(CatalogueDay) {}

  void SetUp() override {
    MapFrameFixture::SetUp();
    sqtest::TestApplication();
    sqtest::WaitUntilListening(server.server());
    setenv("STORMQUILL_SERVICE_BASE", server.baseUrl().c_str(), 1);
    ProgramFolders = {SQ_PROGRAM_DIR, cache.path()};
    CacheFolder = cache.path().string() + "/";
    world = BuiltInWorldFile();
    SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    ProgramSettings = DefaultProgramSettings();
    InitRadarSites();
    BuildBuiltInPalettes();
    BuildProductCatalogue(catalogueDay_);
    InstallProductHost(&host);
  }
  void TearDown() override {
    ShutdownDownloads();
    RestartDownloads();
    ClearProductBranches();
    InstallProductHost(nullptr);
    unsetenv("STORMQUILL_SERVICE_BASE");
    for (auto& row : LocalRadarItems)
      for (auto& site : row)
        site.Layer.reset();
    for (auto& category : ProductCategories)
      for (auto& item : category.Items)
        item.Layer.reset();
    SetActiveWorldFile(nullptr, 0, 0);
    MapFrameFixture::TearDown();
  }

  // Serves Bytes at Path (below the server's root, e.g. "spc/...").
  void Serve(const std::string& Path, const std::string& Bytes) {
    const auto file = served.path() / Path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << Bytes;
  }

  // Loads a product as a click does and waits for its build phase.
  void LoadAndWait(int Category, int Item, const TWeatherProductCategoryItem& BusyEntry) {
    host.LoadProduct(Category, Item, false, true);
    ASSERT_TRUE(sqtest::PumpUntil([&] { return !BusyEntry.Busy; }));
  }

  // The view fitted so that the box of 2 x 2 degrees West..West+2, South..South+2 spans the
  // panel's middle 80 pixels both ways (x 60..140, y 10..90).
  void FitView(double West, double South) {
    const TMapPoint a = GeoToMap(West, South + 2), b = GeoToMap(West + 2, South);
    MapScale = (b.X - a.X) / 80;
    ViewCenterX = (a.X + b.X) / 2;
    ViewCenterY = -(a.Y + b.Y) / 2;
    RenderMapFrame(true, false, false);
  }

  sqtest::TempDir cache, served;
  sqtest::FixtureServer server{served.path().string()};
  Host host;
  TWorldFile world;

private:
  QDate catalogueDay_;
};

// Near the colour, allowing for blending at line edges.
inline ::testing::AssertionResult NearColour(gfx::DeviceColor Actual, int R, int G, int B, int Slack = 40) {
  const int r = Channel(Actual, 16), g = Channel(Actual, 8), b = Channel(Actual, 0);
  if (std::abs(r - R) <= Slack && std::abs(g - G) <= Slack && std::abs(b - B) <= Slack)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << r << "," << g << "," << b << " is not near "
                                       << R << "," << G << "," << B;
}

}  // namespace sq

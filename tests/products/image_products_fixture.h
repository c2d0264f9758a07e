#pragma once
// The catalogue, its product host and the image branches (radar, satellite, surface analysis and
// loops) over a served folder that each test fills, with the map engine drawing into a headless
// panel of 200 x 100 pixels.

#include "engine/map_frame_fixture.h"
#include "mainwindow/image_product_links.h"
#include "mainwindow/map.h"
#include "mainwindow/palettes.h"
#include "mainwindow/product_catalogue.h"
#include "mainwindow/program_files.h"
#include "mainwindow/map_files.h"
#include "products/download.h"
#include "products/image_products.h"
#include "products/test_application.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sq {

class ImageProductsTest : public MapFrameFixture {
protected:
  class Host : public TCatalogueHost {
  public:
    int AddLayerToMap(TMapLayer& layer) override { return WeatherMap->AddLayer(&layer); }
    void AddLoopAnimation(TMapLayerAnimation* const* reference) override {
      LoopRows.push_back(reference);
    }
    std::vector<TMapLayerAnimation* const*> LoopRows;  // the loop strip's rows, in order
  };

  void SetUp() override {
    MapFrameFixture::SetUp();
    sqtest::TestApplication();
    sqtest::WaitUntilListening(server.server());
    setenv("STORMQUILL_SERVICE_BASE", server.baseUrl().c_str(), 1);
    ProgramFolders = {SQ_PROGRAM_DIR, cache.path()};
    CacheFolder = cache.path().string() + "/";
    std::filesystem::create_directories(cache / "local_radarimg");
    world = BuiltInWorldFile();
    SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    InitRadarSites();
    BuildBuiltInPalettes();
    BuildProductCatalogue(QDate(2024, 3, 1));
    ClearLocalRadarRequests();
    InstallProductHost(&host);
    InstallImageProducts(MainWindowImageProductLinks([this] { return &sitePoints; }));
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
      for (auto& item : category.Items) {
        // Loop animations belong to the code that made their layer.
        if (auto* loop = dynamic_cast<TMapAnimatedRasterLayer*>(item.Layer.get()))
          delete loop->Animation;
        if (auto* loop = dynamic_cast<TMapAnimatedShapeLayer*>(item.Layer.get()))
          delete loop->Animation;
        item.Layer.reset();
      }
    SetActiveWorldFile(nullptr, 0, 0);
    MapFrameFixture::TearDown();
  }

  void Serve(const std::string& path, const std::string& bytes) {
    const auto file = served.path() / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string Fixture(const std::string& name) {
    return sqtest::ReadFile(std::filesystem::path(SQ_FIXTURES_DIR) / "raster" / name);
  }

  // Loads a product as a click does and waits for its build phase.
  void Load(int category, int item, TWeatherProductCategoryItem& busyEntry) {
    host.LoadProduct(category, item, false, true);
    ASSERT_TRUE(sqtest::PumpUntil([&] { return !busyEntry.Busy; }));
  }

  // The panel's colour at the fractions (fx, fy) of the layer, the view fitted to the layer.
  gfx::DeviceColor ColourInLayer(const TMapImageLayer& layer, double fx, double fy) {
    MapScale = (layer.Right - layer.Left) / kPanelWidth;
    ViewCenterX = (layer.Left + layer.Right) / 2;
    ViewCenterY = -(layer.Top + layer.Bottom) / 2;
    RenderMapFrame(true, false, false);
    const int x = int(kPanelWidth / 2 + (fx - 0.5) * (layer.Right - layer.Left) / MapScale);
    const int y = int(kPanelHeight / 2 + (fy - 0.5) * (layer.Bottom - layer.Top) / MapScale);
    return Pixel(x, y);
  }

  void SetSetting(int category, int item, const std::string& name, const std::string& value) {
    SetLayerSetting(ProductCategories[std::size_t(category)].Items[std::size_t(item)].Settings,
                    name, value, true, 1);
  }

  sqtest::TempDir cache;
  sqtest::TempDir served;
  sqtest::FixtureServer server{served.path().string()};
  Host host;
  TWorldFile world;
  TMapShapeLayer sitePoints;
};

}  // namespace sq

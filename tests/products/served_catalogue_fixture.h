#pragma once
// The catalogue and its product host over a local HTTP server whose folder each test fills, with
// the map engine drawing into a headless panel (MapFrameFixture). Products are loaded as a click
// loads them and checked by their layers and pixels. A test fixture derives from this one and adds
// the product branches it needs in SetUp; every unit's state starts and ends as at program start.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/map_frame_fixture.h"
#include "engine/map_view.h"
#include "foundations/coordinates.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "mainwindow/program_state.h"
#include "models/product_catalogue.h"
#include "foundations/program_files.h"
#include "products/download.h"
#include "products/test_application.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sq {

class ServedCatalogueFixture : public MapFrameFixture {
protected:
  class Host : public TCatalogueHost {
  public:
    int AddLayerToMap(const std::shared_ptr<TMapLayer>& layer) override {
      return WeatherMap->AddLayer(layer);
    }
    void AddLoopAnimation(TMapLayerAnimation* const* reference) override {
      LoopRows.push_back(reference);
    }
    void RemoveLoopAnimation(TMapLayerAnimation* const* reference) override {
      LoopRows.erase(std::remove(LoopRows.begin(), LoopRows.end(), reference), LoopRows.end());
      ++RemovedLoopRows;
    }
    void SetItemStatus(int Category, int Item, const std::string& Text) override {
      StatusTexts.push_back(Text);
      TCatalogueHost::SetItemStatus(Category, Item, Text);
    }
    std::vector<TMapLayerAnimation* const*> LoopRows;  // the loop strip's rows, in order
    int RemovedLoopRows = 0;
    std::vector<std::string> StatusTexts;  // every status text set, in order
  };

  // CatalogueDate picks the catalogue's dated entries (seasonal items).
  void StartCatalogue(QDate CatalogueDate) {
    sqtest::TestApplication();
    sqtest::WaitUntilListening(server.server());
    setenv("STORMQUILL_SERVICE_BASE", server.baseUrl().c_str(), 1);
    ProgramFolders = {SQ_PROGRAM_DIR, cache.path()};
    MapState.CacheFolder = cache.path().string() + "/";
    world = BuiltInWorldFile();
    SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    BuildProductCatalogue(CatalogueDate, MapState.CacheFolder);
    InstallProductHost(&host);
  }

  void SetUp() override {
    ResetProgramState();
    MapFrameFixture::SetUp();
  }

  void TearDown() override {
    ShutdownDownloads();
    RestartDownloads();
    ClearProductBranches();
    InstallProductHost(nullptr);
    unsetenv("STORMQUILL_SERVICE_BASE");
    for (auto& category : ProductCategories)
      for (auto& item : category.Items)
        item.Layer.reset();  // with its loop animation
    MapFrameFixture::TearDown();
    ResetProgramState();
  }

  // Puts Bytes on the server at Path (relative to the served folder).
  void Serve(const std::string& Path, const std::string& Bytes) {
    const auto file = served.path() / Path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << Bytes;
  }

  TWeatherProductCategoryItem& Item(int Category, int Index) {
    return ProductCategories[std::size_t(Category)].Items[std::size_t(Index)];
  }

  // Loads a product as a click does and waits until Entry (the item, or the local radar site
  // that carries it) is no longer busy.
  void Load(int Category, int Index, const TWeatherProductCategoryItem& Entry) {
    host.LoadProduct(Category, Index, false, true);
    ASSERT_TRUE(sqtest::PumpUntil([&] { return !Entry.Busy; }));
  }
  void Load(int Category, int Index) { Load(Category, Index, Item(Category, Index)); }

  void SetSetting(int Category, int Index, const std::string& Name, const std::string& Value) {
    SetLayerSetting(Item(Category, Index).Settings, Name, Value, true, 1);
  }

  // The panel's colour at the fractions (fx, fy) of the layer, the view fitted to the layer.
  gfx::DeviceColor ColourInLayer(const TMapImageLayer& Layer, double Fx, double Fy) {
    MapView.MapScale = (Layer.Right - Layer.Left) / kPanelWidth;
    MapView.ViewCenterX = (Layer.Left + Layer.Right) / 2;
    MapView.ViewCenterY = -(Layer.Top + Layer.Bottom) / 2;
    RenderMapFrame(true, false, false);
    const int x = int(kPanelWidth / 2 + (Fx - 0.5) * (Layer.Right - Layer.Left) / MapView.MapScale);
    const int y =
        int(kPanelHeight / 2 + (Fy - 0.5) * (Layer.Bottom - Layer.Top) / MapView.MapScale);
    return Pixel(x, y);
  }

  // The view fitted so that the box of 2 x 2 degrees West..West+2, South..South+2 spans the
  // panel's middle 80 pixels both ways (x 60..140, y 10..90).
  void FitView(double West, double South) {
    const TMapPoint a = GeoToMap(West, South + 2), b = GeoToMap(West + 2, South);
    MapView.MapScale = (b.X - a.X) / 80;
    MapView.ViewCenterX = (a.X + b.X) / 2;
    MapView.ViewCenterY = -(a.Y + b.Y) / 2;
    RenderMapFrame(true, false, false);
  }

  sqtest::TempDir cache, served;
  sqtest::FixtureServer server{served.path().string()};
  Host host;
  TWorldFile world;
};

// Near the colour, allowing for blending at line edges.
inline ::testing::AssertionResult NearColour(gfx::DeviceColor Actual, int R, int G, int B,
                                             int Slack = 40) {
  const int r = Channel(Actual, 16), g = Channel(Actual, 8), b = Channel(Actual, 0);
  if (std::abs(r - R) <= Slack && std::abs(g - G) <= Slack && std::abs(b - B) <= Slack)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel " << r << "," << g << "," << b << " is not near " << R << "," << G << "," << B;
}

}  // namespace sq

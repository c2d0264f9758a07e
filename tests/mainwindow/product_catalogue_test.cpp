/*
 * Tests the global product catalogue and the functions that act on it: what is built into each
 * item, how status, progress and legends are stored, and one complete load. The fixtures set the
 * environment variable, ProgramFolders and MapState first, because BuildProductCatalogue is
 * expected to reflect them. The tests then read or alter ProductCategories and LocalRadarItems,
 * which outlive a test, so each fixture builds the catalogue again in SetUp. Only the last fixture
 * starts a server and runs the download and build phases; the others compare texts and values in
 * memory.
 */
#include "models/product_catalogue.h"

#include "engine/raster_layers.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "foundations/program_files.h"
#include "products/product_assembly.h"
#include "products/test_application.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace sq {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Expected addresses are this prefix plus a path, compared as text.
constexpr const char* TestBase = "http://127.0.0.1:9";

// Each search restarts one character after the last match, so overlapping matches would count too.
// The parts counted here begin with "&" and hold no other, so they cannot overlap.
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The catalogue as the program builds it, from the default layer files installed in the
// build folder, with every service sent to one test base.
class ProductCatalogueTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Must be set before the catalogue is built, since the stored URLs are expected to begin with
    // this base. The final 1 replaces any value the environment already has.
    setenv("STORMQUILL_SERVICE_BASE", TestBase, 1);
    ProgramFolders = {SQ_PROGRAM_DIR, machine.path()};
    MapState.CacheFolder = "/cache/";
    // A fixed date keeps the dated address predictable: 1 March 2024 is day 31 + 29 + 1 = 61, the
    // "061" expected in the fire detections URL.
    BuildProductCatalogue(QDate(2024, 3, 1), MapState.CacheFolder);
  }
  void TearDown() override { unsetenv("STORMQUILL_SERVICE_BASE"); }

  sqtest::TempDir machine;
};

TEST_F(ProductCatalogueTest, TwelveCategoriesWithTheirItems) {
  // Items per category, in catalogue order; they add up to the 74 checked below. Adding an item
  // means changing both numbers, and the indices used in other tests if it is not the last.
  const std::vector<int> counts{5, 7, 4, 5, 7, 6, 11, 9, 3, 9, 4, 4};
  int items = 0;
  for (std::size_t c = 0; c < counts.size(); ++c) {
    EXPECT_EQ(ProductCategories[c].Items.size(), std::size_t(counts[c])) << c;
    items += int(ProductCategories[c].Items.size());
  }
  EXPECT_EQ(items, 74);
  EXPECT_EQ(ProductCategories[5].Caption, "Marine && Ocean");
  EXPECT_EQ(ProductCategories[6].Items[9].Caption, "48-Hr Formation Probabilities");
  EXPECT_EQ(ProductCategories[7].Items[8].Caption, "GOES Central Carribean Visible");
  EXPECT_EQ(ProductCategories[11].Items[3].Caption, "RAP Model Data");
}

TEST_F(ProductCatalogueTest, EveryItemTakesItsDefaultLayerFile) {
  for (std::size_t c = 0; c < ProductCategories.size(); ++c)
    for (std::size_t i = 0; i < ProductCategories[c].Items.size(); ++i) {
      const auto& item = ProductCategories[c].Items[i];
      EXPECT_GT(item.UpdateMinutes, 0) << c << "/" << i;
      EXPECT_TRUE(item.AutoUpdate) << c << "/" << i;
      EXPECT_EQ(GetLayerSetting(item.Settings, "targetAlpha"), "1000") << c << "/" << i;
    }
  const auto& warnings = ProductCategories[2].Items[1];
  // The interval may be a fraction of a minute: 0.3 is 18 seconds.
  EXPECT_DOUBLE_EQ(warnings.UpdateMinutes, 0.3);
  EXPECT_TRUE(warnings.SilentUpdate);
  EXPECT_EQ(warnings.ZIndex, 50);
  EXPECT_EQ(GetLayerSetting(warnings.Settings, "Tornado Warning Color"), "255");
  // "-1" means no radar site is chosen; the out-of-range test below relies on this default.
  EXPECT_EQ(GetLayerSetting(ProductCategories[1].Items[4].Settings, "tagIdx"), "-1");
}

TEST_F(ProductCatalogueTest, SourcesAndCacheFilesFollowTheTable) {
  const auto& radar = ProductCategories[0].Items[0];
  EXPECT_EQ(radar.URL, std::string(TestBase) + "/radar/Conus/RadarImg/latest_radaronly.gif");
  // The cache folder is put directly before the item's own name, so the folder has to end in a
  // slash.
  EXPECT_EQ(radar.CacheFile, "/cache/conus_n0r");
  EXPECT_TRUE(radar.Filtering);
  EXPECT_TRUE(radar.HasUnits);
  EXPECT_EQ(radar.Units, "dB");
  // One byte, 0xBA, follows the F. It is not a UTF-8 sequence, so saving this as a typed character
  // in a UTF-8 source would change the comparison.
  EXPECT_EQ(ProductCategories[5].Items[0].Units, "F\xBA");
  EXPECT_EQ(ProductCategories[2].Items[2].CacheFile, "/cache/advisories/advisories.xml");
  // An item without a source address has an empty URL, and here its cache path is just the bare
  // folder.
  EXPECT_EQ(ProductCategories[2].Items[0].URL, "");
  EXPECT_EQ(ProductCategories[2].Items[0].CacheFile, "/cache/");
  EXPECT_EQ(ProductCategories[9].Items[3].URL, "");
  EXPECT_EQ(ProductCategories[9].Items[3].CacheFile, "/cache/animations/loop3/");
  EXPECT_TRUE(ProductCategories[9].Items[8].KeepLegend);
  // The ship reports keep their stored name, which shares nothing with the satellite image's.
  EXPECT_EQ(ProductCategories[8].Items[2].CacheFile, "/cache/GoesEast_IR.tif");
  EXPECT_EQ(ProductCategories[7].Items[0].CacheFile, "/cache/GoesEast_IR.png");
  EXPECT_EQ(ProductCategories[4].Items[5].URL,
            std::string(TestBase) +
                "/fire/data/fireptdata/modis_fire_last7_2024_061_conus_shapefile.zip");
}

TEST_F(ProductCatalogueTest, VelocityProductsHaveNoFilteringOrUnits) {
  for (const int product : {3, 4}) {
    EXPECT_FALSE(ProductCategories[1].Items[std::size_t(product)].Filtering);
    EXPECT_FALSE(ProductCategories[1].Items[std::size_t(product)].HasUnits);
  }
  EXPECT_TRUE(ProductCategories[1].Items[2].Filtering);
}

TEST(FireDetectionsPathTest, DayOfTheYearHasThreeDigits) {
  EXPECT_THAT(FireDetectionsPath(QDate(2023, 1, 1)), HasSubstr("_2023_001_conus"));
  // 2024 is a leap year, so its last day is 366; the January date above shows the padding with
  // zeros.
  EXPECT_THAT(FireDetectionsPath(QDate(2024, 12, 31)), HasSubstr("_2024_366_conus"));
}

TEST(SurfaceObservationPathTest, ProvidersAndVariablesInRequestOrder) {
  const std::string metar = SurfaceObservationPath(false);
  EXPECT_THAT(metar, StartsWith("/cgi-bin/textXmlRqt?rdr="));
  EXPECT_THAT(metar, HasSubstr("&time=0&minbck=-90&minfwd=0&recwin=3&dfltrsel=0&state=MA&"));
  EXPECT_THAT(metar, HasSubstr("&csvmiss=0&pvd=ASOS&pvd=OTHER-MTR&nvars=TD&nvars=RH"));
  EXPECT_THAT(metar, EndsWith("&nvars=FFGUST&nvars=PRESWEA"));
  const std::string other = SurfaceObservationPath(true);
  EXPECT_THAT(other, HasSubstr("&minbck=-60&minfwd=0&recwin=3&dfltrsel=2&state=NH&"));
  EXPECT_EQ(Count(other, "&pvd="), 81);
  EXPECT_EQ(Count(other, "&nvars="), 9);
  // Fixes the last provider and the whole variable list, nine names, in order. The METAR request
  // differs in ending with PRESWEA.
  EXPECT_THAT(other, EndsWith("&pvd=OTHER-MTR&nvars=TD&nvars=RH&nvars=ALTSE&nvars=T&nvars=DD"
                              "&nvars=FF&nvars=LAT&nvars=LON&nvars=FFGUST"));
}

TEST_F(ProductCatalogueTest, LocalRadarStatusGoesToTheSiteEntry) {
  // Chooses site 17 for product 3. Status and progress for category 1 then go to
  // LocalRadarItems[product][site], and the catalogue item's own status stays empty.
  SetLayerSetting(ProductCategories[1].Items[3].Settings, "tagIdx", "17", true, 0);
  EXPECT_TRUE(SetItemStatus(1, 3, "Downloading..."));
  EXPECT_EQ(LocalRadarItems[3][17].Status, "Downloading...");
  EXPECT_EQ(ProductCategories[1].Items[3].Status, "");
  // The category and item come last here, after the downloading flag, position and maximum,
  // whereas SetItemStatus takes them first.
  EXPECT_TRUE(SetItemProgress(true, 5, 10, 1, 3));
  EXPECT_EQ(LocalRadarItems[3][17].Position, 5);
  EXPECT_EQ(LocalRadarItems[3][17].Max, 10);
  EXPECT_TRUE(LocalRadarItems[3][17].Downloading);
}

TEST_F(ProductCatalogueTest, OutOfRangeStatusAndProgressChangeNothing) {
  EXPECT_FALSE(SetItemProgress(true, 5, 10, -1, -1));
  // Category 12 is one past the last of twelve, and item 5 in the next line one past the five of
  // category 0. Item 4 is the last valid one and is accepted.
  EXPECT_FALSE(SetItemStatus(12, 0, "x"));
  EXPECT_FALSE(SetItemStatus(0, 5, "x"));
  EXPECT_FALSE(SetItemStatus(1, 0, "x"));  // no site chosen yet: "tagIdx" is -1
  EXPECT_TRUE(SetItemStatus(0, 4, "Processing..."));
  EXPECT_EQ(ProductCategories[0].Items[4].Status, "Processing...");
}

// A finished build's legend step: a colour-enhanced image has no legend entry unless its item
// keeps the legend; source colours keep it. The image takes the item's units, cut to 10
// characters.
TEST_F(ProductCatalogueTest, EnhancedImagesShowNoLegendUnlessTheItemKeepsIt) {
  struct TCase {
    std::uint8_t ColorMode;
    bool KeepLegend;
    bool Legend;
  };
  const TCase cases[] = {{ColorModeSource, false, true},
                         {ColorModePaletteOffset, false, false},
                         {ColorModePalette, false, false},
                         {ColorModeRedData, false, false},
                         {ColorModePalette, true, true}};
  TWeatherProductCategoryItem& radar = ProductCategories[0].Items[0];
  // Eleven characters, one over the limit, so the legend text loses its final "s".
  radar.Units = "millimetres";
  for (const TCase& c : cases) {
    // A new layer for each case keeps one case's prepared legend from reaching the next.
    auto layer = std::make_shared<TImageRasterLayer>();
    layer->SetPaletteLegend();
    layer->ColorMode = c.ColorMode;
    radar.KeepLegend = c.KeepLegend;
    radar.Layer = std::move(layer);
    // Runs after the layer, its colour mode and KeepLegend are set, because the legend lookup
    // below depends on what this step prepares.
    PrepareItemLegendLayer(0, 0);
    EXPECT_EQ(ItemLegend(0, 0, 0, 0).has_value(), c.Legend)
        << int(c.ColorMode) << ' ' << c.KeepLegend;
    EXPECT_EQ(radar.Layer->ImageData()->Units, "millimetre");
  }
  // The item belongs to the global catalogue, so the test layer is released here and not left for
  // later tests.
  radar.Layer.reset();
}

TEST_F(ProductCatalogueTest, EnhancedLocalRadarSiteShowsNoLegend) {
  SetLayerSetting(ProductCategories[1].Items[0].Settings, "tagIdx", "5", true, 0);
  TWeatherProductCategoryItem& site = LocalRadarItems[0][5];
  auto layer = std::make_shared<TImageRasterLayer>();
  layer->SetPaletteLegend();
  layer->ColorMode = ColorModePalette;
  site.Layer = std::move(layer);
  PrepareItemLegendLayer(1, 0);
  EXPECT_FALSE(ItemLegend(1, 0, 0, 0).has_value());
  // A site layer keeps an empty units text: the legend takes the item's units beside it.
  EXPECT_EQ(site.Layer->ImageData()->Units, "");
  site.Layer.reset();
}

TEST_F(ProductCatalogueTest, DefiningOneLocalRadarProductLeavesTheOthers) {
  ProductCategories[1].Items[2].Caption = "changed";
  ProductCategories[1].Items[3].Caption = "changed";
  // Redefines product 3 alone: its caption returns to the built-in text while product 2 keeps the
  // changed one.
  DefineLocalRadarProducts(3, MapState.CacheFolder);
  EXPECT_EQ(ProductCategories[1].Items[2].Caption, "changed");
  EXPECT_EQ(ProductCategories[1].Items[3].Caption, "Storm Relative Velocity");
}

// The whole road of one product: the catalogue's address, the download thread, the build phase
// on the main thread and the status texts, with every service sent to the fixture server.
class ProductRoadTest : public ::testing::Test {
protected:
  // Stands in for the main window: it counts repaint requests and answers 1 for an added layer
  // without keeping it.
  class Host : public TCatalogueHost {
  public:
    void RepaintProductList() override { ++Repaints; }
    int AddLayerToMap(const std::shared_ptr<TMapLayer>&) override { return 1; }
    int Repaints = 0;
  };

  void SetUp() override {
    sqtest::TestApplication();
    // The server has to accept connections before its address is handed to the catalogue and a
    // download can start.
    sqtest::WaitUntilListening(server.server());
    setenv("STORMQUILL_SERVICE_BASE", server.url("/products").c_str(), 1);
    ProgramFolders = {SQ_PROGRAM_DIR, cache.path()};
    MapState.CacheFolder = cache.path().string() + "/";
    BuildProductCatalogue(QDate(2024, 3, 1), MapState.CacheFolder);
    InstallProductHost(&host);
  }
  // Downloads stop first, while the host, cache folder and server still exist, and are restarted
  // for later tests. The branches are cleared because their functions may refer to a finished
  // test's local variables, and the host pointer is removed before the host is destroyed.
  void TearDown() override {
    ShutdownDownloads();
    RestartDownloads();
    ClearProductBranches();
    InstallProductHost(nullptr);
    unsetenv("STORMQUILL_SERVICE_BASE");
  }

  Host host;
  sqtest::TempDir cache;
  sqtest::FixtureServer server;
};

TEST_F(ProductRoadTest, RequestDownloadsTheItemsSourceAndTheBuildReadsIt) {
  std::string built;
  // Replaces the work of item 0/0 with two steps: the first starts the download, the second runs
  // in the build phase and reads the file the download left in the cache.
  RegisterProductBranch(0, 0,
                        {[](TWeatherProductCategoryItem& item, TProductCall&) {
                           DownloadFile(item.URL, item.CacheFile, true, 0, 0,
                                        ProductAssemblyState.ProductVisible, nullptr, false);
                         },
                         [&built](TWeatherProductCategoryItem& item, TProductCall&) {
                           built = sqtest::ReadFile(item.CacheFile);
                         }});
  auto& item = ProductCategories[0].Items[0];
  host.LoadProduct(0, 0, false, true);
  // The load returns before the work is done, so the busy flag and first status can be checked
  // before events are pumped.
  EXPECT_TRUE(item.Busy);
  EXPECT_EQ(item.Status, "Downloading...");
  // Pumping events lets the main thread carry out the build phase. A timeout ends the test here,
  // as the checks below need a finished build.
  ASSERT_TRUE(sqtest::PumpUntil([&] { return !item.Busy; }));

  EXPECT_EQ(built, sqtest::FixtureText("products/radar/Conus/RadarImg/latest_radaronly.gif"));
  EXPECT_THAT(item.Status, StartsWith("Last Updated "));
  EXPECT_GT(item.LastTick, 0);
  EXPECT_GT(host.Repaints, 2);
}

TEST(LoadProductTest, StoresTheCallValuesForProductAssembly) {
  // The two flags have opposite values, so storing them the wrong way round would fail.
  LoadProduct(10, 2, true, false);
  EXPECT_EQ(ProductAssemblyState.ProductCategory, 10);
  EXPECT_EQ(ProductAssemblyState.ProductItem, 2);
  EXPECT_TRUE(ProductAssemblyState.ProductDownloaded);
  EXPECT_FALSE(ProductAssemblyState.ProductVisible);
}

}  // namespace
}  // namespace sq

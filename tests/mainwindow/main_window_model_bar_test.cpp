// The model bar's NDFD choice in the whole program: every sector the bar offers loads its
// element file from the local forecast service on that sector's own grid (Lambert conformal
// windows of the CONUS grid, Mercator for Puerto Rico and Hawaii), remapped through the
// sector's installed grid index onto the sector's box; the bar's first choice loads as it
// stands; a one-frame animation gets its loop-strip row.

#include "engine/map_view.h"
#include "engine/render.h"
#include "foundations/coordinates.h"
#include "foundations/layer_settings.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/map.h"
#include "mainwindow/model_probe.h"
#include "models/pointer_position.h"
#include "products/feed_times.h"
#include "models/product_catalogue.h"
#include "panels/loop_controls.h"
#include "panels/map_controls.h"
#include "panels/products.h"
#include "products/model_grid_texts.h"
#include "products/model_grids.h"
#include "products/product_assembly.h"

#include "degrib/grib_samples.h"
#include "foundations/numbers.h"
#include "foundations/layer_settings.h"
#include "model_grid_samples.h"
#include "program_run.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <eccodes.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

namespace sq {
namespace {

using sqtest::WaitFor;

// The published NDFD grids of the sectors the bar offers, in "regionIdx" order: CONUS 2.5 km
// Lambert conformal (true at 25 N, oriented 95 W) and its sector windows, Puerto Rico 1.25 km
// and Hawaii 2.5 km Mercator (true at 20 N).
struct TSectorGrid {
  const char* Code;
  long Nx, Ny;
  double Lat1, Lon1;
  bool Mercator;
  double Spacing;     // metres
  double Lat2, Lon2;  // last point of a Mercator grid
};

constexpr double ConusSpacing = 2539.703;
const TSectorGrid SectorGrids[] = {
    {"conus", 2145, 1377, 20.191999, 238.445999, false, ConusSpacing, 0, 0},
    {"neast", 373, 457, 38.698340, 281.282667, false, ConusSpacing, 0, 0},
    {"pacnwest", 625, 423, 39.494507, 234.116886, false, ConusSpacing, 0, 0},
    {"pacswest", 623, 503, 29.260252, 236.864453, false, ConusSpacing, 0, 0},
    {"nrockies", 611, 455, 39.440278, 243.981460, false, ConusSpacing, 0, 0},
    {"crrocks", 507, 369, 35.104579, 246.204044, false, ConusSpacing, 0, 0},
    {"srockies", 533, 379, 30.311594, 245.120472, false, ConusSpacing, 0, 0},
    {"nplains", 503, 477, 39.682699, 254.612932, false, ConusSpacing, 0, 0},
    {"crplains", 445, 373, 34.698849, 255.027641, false, ConusSpacing, 0, 0},
    {"splains", 627, 549, 25.106398, 252.877067, false, ConusSpacing, 0, 0},
    {"umissvly", 489, 539, 38.184902, 259.798618, false, ConusSpacing, 0, 0},
    {"crmissvy", 393, 373, 34.099112, 264.618763, false, ConusSpacing, 0, 0},
    {"smissvly", 397, 367, 28.606117, 264.013321, false, ConusSpacing, 0, 0},
    {"crgrlake", 316, 434, 38.755957, 271.679775, false, ConusSpacing, 0, 0},
    {"ergrlake", 373, 383, 39.252414, 273.512706, false, ConusSpacing, 0, 0},
    {"seast", 485, 401, 24.078520, 269.102662, false, ConusSpacing, 0, 0},
    {"midatlan", 387, 399, 31.390286, 274.205773, false, ConusSpacing, 0, 0},
    {"puertori", 354, 258, 16.829, 291.805, true, 1250, 19.747714, 296.027798},
    {"hawaii", 321, 225, 18.067, 198.375, true, 2500, 23.082351, 206.031064},
};

constexpr double West = 280, East = 300;

// One forecast time of a temperature field on the sector's grid, stored south row first: the
// western half of the columns at West, the eastern half at East, one point missing.
std::string SectorMessage(const TSectorGrid& Grid, long ForecastHours) {
  codes_handle* handle = codes_grib_handle_new_from_samples(nullptr, "GRIB2");
  auto setLong = [&](const char* Key, long Value) {
    sqtest::Check(codes_set_long(handle, Key, Value), Key);
  };
  auto setDouble = [&](const char* Key, double Value) {
    sqtest::Check(codes_set_double(handle, Key, Value), Key);
  };
  const long spacing = std::lround(Grid.Spacing * 1000);
  setLong("gridDefinitionTemplateNumber", Grid.Mercator ? 10 : 30);
  setLong("shapeOfTheEarth", 1);
  setLong("scaleFactorOfRadiusOfSphericalEarth", 0);
  setLong("scaledValueOfRadiusOfSphericalEarth", 6371200);
  setLong(Grid.Mercator ? "Ni" : "Nx", Grid.Nx);
  setLong(Grid.Mercator ? "Nj" : "Ny", Grid.Ny);
  setDouble("latitudeOfFirstGridPointInDegrees", Grid.Lat1);
  setDouble("longitudeOfFirstGridPointInDegrees", Grid.Lon1);
  if (Grid.Mercator) {
    setDouble("latitudeOfLastGridPointInDegrees", Grid.Lat2);
    setDouble("longitudeOfLastGridPointInDegrees", Grid.Lon2);
    setDouble("LaDInDegrees", 20);
    setLong("Di", spacing);
    setLong("Dj", spacing);
  } else {
    setDouble("LaDInDegrees", 25);
    setDouble("LoVInDegrees", 265);
    setDouble("Latin1InDegrees", 25);
    setDouble("Latin2InDegrees", 25);
    setLong("Dx", spacing);
    setLong("Dy", spacing);
  }
  setLong("iScansNegatively", 0);
  setLong("jScansPositively", 1);
  setLong("forecastTime", ForecastHours);
  setLong("bitmapPresent", 1);
  setDouble("missingValue", 9999);
  std::vector<double> values;
  for (long row = 0; row < Grid.Ny; ++row)
    for (long column = 0; column < Grid.Nx; ++column)
      values.push_back(row == 1 && column == 1 ? 9999 : column < Grid.Nx / 2 ? West : East);
  sqtest::Check(codes_set_double_array(handle, "values", values.data(), values.size()), "values");
  const void* message = nullptr;
  std::size_t size = 0;
  sqtest::Check(codes_get_message(handle, &message, &size), "message");
  std::string bytes(static_cast<const char*>(message), size);
  codes_handle_delete(handle);
  return bytes;
}

class MainWindowModelBarTest : public sqtest::MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (!run)
      return;
    ASSERT_TRUE(WaitFor([] { return FrameState.MainWindowReady && HeadBarControls; }));
    controls = HeadBarControls;
  }

  // The temperature element file of a sector, with Times forecast times 3 hours apart.
  void ServeTemperature(const TSectorGrid& Grid, int Times) const {
    std::string file;
    for (int k = 1; k <= Times; ++k)
      file += SectorMessage(Grid, 3 * k);
    Serve("tgftp" + NdfdRequestPath(Grid.Code, "ds.temp.bin"), file);
  }

  // Chooses the product "Temperature" at the last forecast hour and presses "Load"; true once
  // the NDFD item has finished.
  bool LoadTemperature(bool Animation) {
    controls->ModelBox->setCurrentIndex(ChoiceNdfd);
    controls->ProductBox->setCurrentIndex(controls->ProductBox->findText("Temperature"));
    controls->HourBox->setCurrentIndex(controls->HourBox->count() - 1);
    controls->AnimationBox->setChecked(Animation);
    QTest::mouseClick(controls->LoadButton, Qt::LeftButton);
    TWeatherProductCategoryItem& item = *CatalogueItem(10, 0);
    return WaitFor([&] { return !item.Busy; }, 60000);
  }

  // The temperature animation of the region's file of Times forecast times; its layer, or null
  // when the load did not finish or failed.
  TModelGridLayer* LoadAnimation(int Region, int Times) {
    controls->RegionBox->setCurrentIndex(Region);
    ServeTemperature(SectorGrids[Region], Times);
    return LoadTemperature(true) && !Failed() ? NdfdLayer() : nullptr;
  }

  static TModelGridLayer* NdfdLayer() {
    return dynamic_cast<TModelGridLayer*>(CatalogueItem(10, 0)->Layer.get());
  }

  // A failed load shows the failure status on the item.
  static bool Failed() { return CatalogueItem(10, 0)->Status == ProductFailedStatus; }

  THeadBarControls* controls = nullptr;
};

// The bar starts on a region that loads: "Load" as the window opens fetches and shows its
// first product.
TEST_F(MainWindowModelBarTest, FirstChoiceLoadsAsItStands) {
  run = sqtest::ProgramRun::Restart();  // no other case has chosen a region in it yet
  window = run->Window();
  ASSERT_TRUE(WaitFor([] { return FrameState.MainWindowReady && HeadBarControls; }));
  controls = HeadBarControls;
  const int region = controls->RegionBox->currentIndex();
  ASSERT_EQ(controls->RegionBox->currentText(), "Northeast");
  ASSERT_EQ(controls->ProductBox->currentText(), "Temperature");
  ServeTemperature(SectorGrids[region], 1);
  QTest::mouseClick(controls->LoadButton, Qt::LeftButton);
  TWeatherProductCategoryItem& item = *CatalogueItem(10, 0);
  ASSERT_TRUE(WaitFor([&] { return !item.Busy; }, 60000));
  EXPECT_FALSE(Failed());
  ASSERT_NE(NdfdLayer(), nullptr);
  EXPECT_EQ(NdfdLayer()->FrameCount, 1);
}

// The probe button of the loaded grid starts its probe on every release: a second release
// leaves it on.
TEST_F(MainWindowModelBarTest, EveryReleaseOfTheProbeButtonStartsTheProbe) {
  ServeTemperature(SectorGrids[controls->RegionBox->currentIndex()], 1);
  ASSERT_TRUE(LoadTemperature(false));
  ASSERT_FALSE(Failed());
  TItemImageButton* probe = nullptr;
  for (TItemImageButton* button : MapProductsState.ProbeButtons)
    if (button->Row == 10 && button->Col == 0)
      probe = button;
  ASSERT_NE(probe, nullptr);
  ModelProbeState.DataProbeActive = false;
  for (int release = 1; release <= 2; ++release) {
    QTest::mouseClick(probe, Qt::LeftButton);
    EXPECT_TRUE(ModelProbeState.DataProbeActive) << "release " << release;
    EXPECT_EQ(ModelProbeState.DataProbeCategory, 10);
    EXPECT_EQ(ModelProbeState.DataProbeItem, 0);
  }
  ModelProbeState.DataProbeActive = false;
}

// Each of the bar's 19 regions: the sector's own element file, decoded on its own grid and
// remapped through its index, placed on the sector's box with the field's range and unit. One
// case a region, so the sectors load side by side.
class MainWindowModelBarSectorTest : public MainWindowModelBarTest,
                                     public ::testing::WithParamInterface<int> {};

TEST_P(MainWindowModelBarSectorTest, LoadsOnItsOwnGrid) {
  ASSERT_EQ(controls->RegionBox->count(), int(std::size(SectorGrids)));
  const int region = GetParam();
  const TSectorGrid& grid = SectorGrids[region];
  ServeTemperature(grid, 2);
  controls->RegionBox->setCurrentIndex(region);
  ASSERT_TRUE(LoadTemperature(false));
  EXPECT_FALSE(Failed());
  const TWeatherProductCategoryItem& item = *CatalogueItem(10, 0);
  EXPECT_EQ(GetLayerSetting(item.Settings, "regionIdx"), std::to_string(region));
  TModelGridLayer* layer = NdfdLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->ValueMinimum, West);
  EXPECT_EQ(layer->ValueMaximum, East);
  EXPECT_EQ(item.Units, "K");
  EXPECT_TRUE(layer->TimeStamped);
  const std::array<TMapPoint2D, 2> box = NdfdSectorBounds(region);
  const TMapPoint southWest = GeoToMap(box[0].X, box[0].Y);
  const TMapPoint northEast = GeoToMap(box[1].X, box[1].Y);
  EXPECT_NEAR(layer->Left, southWest.X, 1e-6);
  EXPECT_NEAR(layer->Right, northEast.X, 1e-6);
  EXPECT_NEAR(layer->Top, std::min(southWest.Y, northEast.Y), 1e-6);
  EXPECT_NEAR(layer->Bottom, std::max(southWest.Y, northEast.Y), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Regions, MainWindowModelBarSectorTest,
                         ::testing::Range(0, int(std::size(SectorGrids))), [](const auto& test) {
                           return std::string(SectorGrids[test.param].Code);
                         });

// The product number counts in the chosen sector's own list: the CONUS-only element that is
// number 13 of the list of all elements is none of the Northeast's, even where a file of that
// name would be served.
TEST_F(MainWindowModelBarTest, ProductNumberCountsInTheSectorsOwnList) {
  Serve("tgftp" + NdfdRequestPath("neast", "ds.conhazo.bin"), SectorMessage(SectorGrids[1], 24));
  TWeatherProductCategoryItem& item = *CatalogueItem(10, 0);
  SetLayerSetting(item.Settings, "regionIdx", "1", false, 0);
  SetLayerSetting(item.Settings, "productIdx", "13", false, 0);
  testing::internal::CaptureStderr();
  LoadProduct(10, 0, false, true);
  const bool finished = WaitFor([&] { return !item.Busy; }, 20000);
  const std::string console = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(Failed());
  EXPECT_NE(console.find("NDFD product 13 is not offered for neast"), std::string::npos) << console;
}

// "Load" of a grid the server does not have says so in a message box, beside the item's status.
TEST_F(MainWindowModelBarTest, LoadOfAMissingGridSaysWhy) {
  controls->ModelBox->setCurrentIndex(ChoiceNdfd);
  controls->RegionBox->setCurrentIndex(0);
  controls->ProductBox->setCurrentIndex(controls->ProductBox->count() - 1);
  ASSERT_NE(controls->ProductBox->currentText(), "Temperature") << "a product no case serves";
  auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
  sqtest::ReadNextMessageBox(seen);
  QTest::mouseClick(controls->LoadButton, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([seen] { return !seen->Text.isEmpty(); }, 60000));
  EXPECT_TRUE(Failed());
  EXPECT_EQ(seen->Text.toStdString(),
            "\"" + CatalogueItem(10, 0)->Caption + "\" could not be loaded: HTTP status 404.");
}

// An animation of the only forecast time in the file still plays in the loop strip, and its
// decoded grids leave the cache.
TEST_F(MainWindowModelBarTest, OneFrameAnimationGetsItsLoopRow) {
  TModelGridLayer* layer = LoadAnimation(18, 1);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->FrameCount, 1);
  ASSERT_TRUE(layer->Animation);
  EXPECT_EQ(layer->Animation->GetState(), 0);
  const auto& rows = FrmMapLoopControls->Rows();
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [&](const TLoopRow& row) { return row.Reference == &layer->Animation; }),
            1);
  EXPECT_FALSE(std::filesystem::exists(MapState.CacheFolder + "gribdata.dat"));
}

// An animation of the file's three forecast times (3, 6 and 9 hours) holds the latest time first
// and the earliest last, one texture frame each, so that playing from the highest frame down
// runs in hour order.
TEST_F(MainWindowModelBarTest, AnimationHoldsTheLatestForecastTimeFirst) {
  TModelGridLayer* layer = LoadAnimation(8, 3);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->FrameCount, 3);
  ASSERT_EQ(layer->FrameTimes.size(), 3u);
  EXPECT_NEAR((layer->FrameTimes[0] - layer->FrameTimes[1]) * 24, 3, 1e-6);
  EXPECT_NEAR((layer->FrameTimes[1] - layer->FrameTimes[2]) * 24, 3, 1e-6);
  ASSERT_TRUE(layer->Texture);
  EXPECT_EQ(layer->Texture->Tiles.size(), 3u);
}

// The "&Probe Data" entry of the loaded grid's layer menu arms the probe; a left click on the map
// then shows the grid's value at the clicked point with the field's name, the point and the valid
// time. A click with P held keeps the probe armed; the next click without P disarms it and the
// entry reads "&Probe Data" again.
TEST_F(MainWindowModelBarTest, ProbeClickShowsTheGridValueAtTheClickedPoint) {
  const int region = controls->RegionBox->currentIndex();
  ServeTemperature(SectorGrids[region], 1);
  ASSERT_TRUE(LoadTemperature(false));
  ASSERT_FALSE(Failed());
  const TModelGridLayer* layer = NdfdLayer();
  ASSERT_NE(layer, nullptr);

  // The layer menu: the category "Model Data" opens with the product's sub-menu.
  QMenu* layerMenu = nullptr;
  for (QMenu* menu : FrmMap->findChildren<QMenu*>())
    if (menu->parentWidget() == FrmMap && menu->actions().size() == ProductCategoryCount &&
        menu->actions()[10]->menu())
      layerMenu = menu;
  ASSERT_NE(layerMenu, nullptr);
  emit layerMenu->actions()[10]->menu()->aboutToShow();
  QAction* probeEntry = nullptr;
  for (QMenu* menu : layerMenu->findChildren<QMenu*>())
    for (QAction* action : menu->actions())
      if (action->text() == "&Probe Data")
        probeEntry = action;
  ASSERT_NE(probeEntry, nullptr);
  ModelProbeState.DataProbeActive = false;
  probeEntry->trigger();
  ASSERT_TRUE(ModelProbeState.DataProbeActive);
  EXPECT_EQ(ModelProbeState.DataProbeCategory, 10);
  EXPECT_EQ(ModelProbeState.DataProbeItem, 0);
  EXPECT_EQ(probeEntry->text(), "&End Probe");

  // A point in the western half of the sector's grid (280 K there, 300 K in the eastern half),
  // at the centre of the map panel.
  sqtest::ProgramRun::FrameAt(-77.0, 41.0, 1.5);  // too far out for station clicks
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  const QPoint at(FrmMap->DrawPanel->width() / 2, FrmMap->DrawPanel->height() / 2);
  const TMapPoint geo = MapPointToGeo(ScreenToMap(at.x(), at.y(), 0, false), true);
  ASSERT_NEAR(geo.X, -77.0, 0.1);
  ASSERT_NEAR(geo.Y, 41.0, 0.1);
  const QString expected = WidgetText(" at " + FormatCursorPosition(true, geo.X, geo.Y) +
                                      " valid " + FormatShortDate(layer->DataTime) + " " +
                                      FormatLongTime(layer->DataTime) + " UTC\n\n280 ");
  const auto click = [&] {
    return sqtest::AnswerBoxes(
        [&] {
          QTest::mouseMove(panel, at);
          QTest::mouseClick(panel, Qt::LeftButton, {}, at);
        },
        {});
  };

  FrmMap->DrawPanel->setFocus();
  QTest::keyPress(panel, Qt::Key_P);
  const sqtest::TBoxesSeen held = click();
  QTest::keyRelease(panel, Qt::Key_P);
  ASSERT_EQ(held.Messages.size(), 1);
  EXPECT_TRUE(held.Messages[0].contains(expected)) << held.Messages[0].toStdString();
  EXPECT_TRUE(ModelProbeState.DataProbeActive) << "P held keeps the probe armed";
  EXPECT_EQ(probeEntry->text(), "&End Probe");

  const sqtest::TBoxesSeen plain = click();
  ASSERT_EQ(plain.Messages.size(), 1);
  EXPECT_TRUE(plain.Messages[0].contains(expected)) << plain.Messages[0].toStdString();
  EXPECT_FALSE(ModelProbeState.DataProbeActive);
  EXPECT_EQ(probeEntry->text(), "&Probe Data");

  // Disarmed: a further click shows nothing.
  EXPECT_TRUE(click().Messages.isEmpty());

  // The grid's one missing point, column 1 of the second row from the south (about 2.5 km
  // north-east of the sector's south-west corner): the probe program's no-data value shows
  // nothing there, where a grid read north-south or east-west mirrored has 280 or 300.
  sqtest::ProgramRun::FrameAt(-78.688, 38.7205, 0.02);
  probeEntry->trigger();
  ASSERT_TRUE(ModelProbeState.DataProbeActive);
  EXPECT_TRUE(click().Messages.isEmpty());
  EXPECT_FALSE(ModelProbeState.DataProbeActive);
  // Beside it the grid has its value.
  sqtest::ProgramRun::FrameAt(-78.63, 38.765, 0.02);
  probeEntry->trigger();
  const sqtest::TBoxesSeen near = click();
  ASSERT_EQ(near.Messages.size(), 1);
  EXPECT_TRUE(near.Messages[0].contains("\n\n280 ")) << near.Messages[0].toStdString();
}

// A GFS loop of three forecast hours, each hour's field uniform at 200 + the hour: a probe click
// on a held frame reads that frame's own grid file (frame i is file 2 - i, so frame 0, the
// latest hour, is the highest-numbered file) and shows its value with its valid time; with the
// loop blending frames, a frame before the last is probed together with the next file and shown
// with three decimals.
TEST_F(MainWindowModelBarTest, ProbeOfAModelLoopReadsTheGridOfTheFrameShown) {
  run->Server().server().Get(
      "/nomads/cgi-bin/filter_gfs_hd.pl", [](const httplib::Request& req, httplib::Response& res) {
        const std::string file = req.get_param_value("file");
        const long hour = std::stol(file.substr(file.rfind('f') + 1));
        res.set_content(
            sqtest::UnitedStatesGrid([hour](long, long) { return 200.0 + double(hour); }, hour),
            "application/octet-stream");
      });
  MapState.GfsRunListReady = true;
  MapState.ModelRunTime = std::chrono::floor<std::chrono::hours>(std::chrono::system_clock::now());
  TWeatherProductCategoryItem& item = *CatalogueItem(10, 1);
  SetLayerSetting(item.Settings, "timeIdx", "2", false, 0);
  SetLayerSetting(item.Settings, "singleframe", "0", false, 4);
  item.Status.clear();
  LoadProduct(10, 1, false, true);
  ASSERT_TRUE(WaitFor([&item] { return item.Status.starts_with("Last Updated "); }, 60000))
      << item.Status;
  auto* layer = dynamic_cast<TModelGridLayer*>(item.Layer.get());
  ASSERT_NE(layer, nullptr);
  ASSERT_TRUE(layer->Animation);
  ASSERT_EQ(layer->FrameTimes.size(), 3u);

  const TMapPoint centre = GeoToMap(-95, 36);
  MapView.MapScale = 1.5;  // too far out for station clicks
  MapView.ViewCenterX = ViewNavigationState.SavedCenterX = centre.X;
  MapView.ViewCenterY = ViewNavigationState.SavedCenterY = -centre.Y;
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  const QPoint at(FrmMap->DrawPanel->width() / 2, FrmMap->DrawPanel->height() / 2);
  // The message of a click with frame Frame held.
  const auto probe = [&](int Frame) {
    layer->Animation->Pause(Frame);
    sqtest::ProgramRun::Frame();
    SetDataProbe(10, 1, true);
    const sqtest::TBoxesSeen seen = sqtest::AnswerBoxes(
        [&] {
          QTest::mouseMove(panel, at);
          QTest::mouseClick(panel, Qt::LeftButton, {}, at);
        },
        {});
    return seen.Messages.size() == 1 ? seen.Messages[0].toStdString() : std::string();
  };
  const auto valueOf = [](const std::string& Message) {
    const auto gap = Message.find("\n\n");
    return gap == std::string::npos ? std::string()
                                    : Message.substr(gap + 2, Message.find(' ', gap) - gap - 2);
  };
  const auto validText = [](TDateTime Time) {
    return " valid " + FormatShortDate(Time) + " " + FormatLongTime(Time) + " UTC";
  };

  const std::string latest = probe(0), earliest = probe(2);
  ASSERT_NE(latest.find(validText(layer->FrameTimes[0])), std::string::npos) << latest;
  ASSERT_NE(earliest.find(validText(layer->FrameTimes[2])), std::string::npos) << earliest;
  const long hours = std::lround((layer->FrameTimes[0] - layer->FrameTimes[2]) * 24);
  ASSERT_GT(hours, 0);
  EXPECT_EQ(StrToFloat(valueOf(latest)) - StrToFloat(valueOf(earliest)), double(hours))
      << latest << " / " << earliest;

  // Blending frames: frame 1 is probed with the next file; held on the frame itself, the value
  // is that frame's, written with three decimals.
  layer->Animation->Continuous = true;
  const std::string blended = probe(1);
  EXPECT_NE(blended.find(validText(layer->FrameTimes[1])), std::string::npos) << blended;
  const std::string middle = valueOf(blended);
  ASSERT_EQ(middle.size() > 4 ? middle.substr(middle.size() - 4) : middle, ".000") << blended;
  EXPECT_GT(StrToFloat(middle), StrToFloat(valueOf(earliest)));
  EXPECT_LT(StrToFloat(middle), StrToFloat(valueOf(latest)));
  layer->Animation->Continuous = false;
  FrmMapProducts->ProductListButtonClicked(10, 1);
}

}  // namespace
}  // namespace sq

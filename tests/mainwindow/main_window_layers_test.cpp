// The whole program in one process on the test display, as a user meets it: the layer selector
// stays over the map, the map has the keys at start-up, local radars download from the local
// server and draw with their legend, product layers follow their z-order, and the file and
// message boxes are usable.

#include "engine/legend.h"
#include "engine/map_overlays.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "gfx/device.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/find_box.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/layer_menus.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "mainwindow/refresh_pass.h"
#include "foundations/map_data.h"
#include "mainwindow/localweather.h"
#include "mainwindow/pointer_tracking.h"
#include "mainwindow/map_clicks.h"
#include "engine/hit_tests.h"
#include "models/product_catalogue.h"
#include "models/program_settings.h"
#include "panels/legend_window.h"
#include "panels/products.h"

#include "program_run.h"
#include "support/answer_gate.h"
#include "support/files.h"
#include "window_stacking.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

namespace sq {
namespace {

using sqtest::WaitFor;

using sqtest::SiteIndex;

constexpr const char* SiteWorldFile = "0.01\r\n0\r\n0\r\n-0.01\r\n-97.5\r\n35.5\r\n";

// The program's one main window, over the local server with a local radar site and an infrared
// satellite image to serve besides the mosaic.
class MainWindowLayersTest : public ::testing::Test {
protected:
  void SetUp() override {
    run = sqtest::ProgramRun::Get();
    if (!run)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    window = run->Window();
    const std::string fixtures = std::string(SQ_FIXTURES_DIR) + "/raster/";
    Serve("gis/data/gis/images/4326/sat/conus_goes_ir4km.tif", fixtures + "sat.tif");
    Serve("radar/ridge/RadarImg/N0R/TLX_N0R_0.gif", fixtures + "site.gif");
    std::ofstream(run->Served("radar/ridge/RadarImg/N0R/TLX_N0R_0.gfw"), std::ios::binary)
        << SiteWorldFile;
    // City names would lie over the pixels the tests read.
    MapOverlayState.ShowCityLabels = false;
  }

  void Serve(const std::string& path, const std::string& fixture) const {
    const auto file = run->Served(path);
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(fixture, file, std::filesystem::copy_options::skip_existing);
  }

  // The share of a square of the panel around the map point (longitude, latitude) that has
  // the colour, in a frame drawn with the view centred there.
  static double ColourShareAt(double longitude, double latitude, double scale, QRgb colour) {
    const QImage frame = sqtest::ProgramRun::FrameAt(longitude, latitude, scale);
    constexpr int Half = 10;
    int matching = 0;
    for (int y = frame.height() / 2 - Half; y < frame.height() / 2 + Half; ++y)
      for (int x = frame.width() / 2 - Half; x < frame.width() / 2 + Half; ++x)
        matching += frame.pixel(x, y) == colour ? 1 : 0;
    return matching / double(4 * Half * Half);
  }

  static bool Loaded(const TWeatherProductCategoryItem& entry) {
    return entry.Layer && entry.Status.starts_with("Last Updated ");
  }

  sqtest::ProgramRun* run = nullptr;
  TFrmMap* window = nullptr;
};

TEST_F(MainWindowLayersTest, MapHasTheKeysAtStartUp) {
  const auto* find = window->findChild<QLineEdit*>("Edit1");
  ASSERT_NE(find, nullptr);
  EXPECT_FALSE(find->hasFocus());
  EXPECT_FALSE(FindBoxState.HasFocus);
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  // R toggles the radar sites: the key reached the map, not the find box.
  ASSERT_NE(BaseLayersState.RadarSitesLayer, nullptr);
  const bool sitesShown = BaseLayersState.RadarSitesLayer->Visible;
  WaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000);
  if (QWidget* focused = QApplication::focusWidget())
    QTest::keyClick(focused, Qt::Key_R);
  else
    QTest::keyClick(panel, Qt::Key_R);
  WaitFor([] { return false; }, 100);
  EXPECT_TRUE(find->text().isEmpty());
  EXPECT_NE(BaseLayersState.RadarSitesLayer->Visible, sitesShown);
  QTest::keyClick(panel, Qt::Key_R);
}

// The selector lies inside the main window, over the map: no box, full screen or click on the
// map comes between them, and it stays clear of the lists docked below the map.
TEST_F(MainWindowLayersTest, LayerSelectorLiesInTheWindowOverTheMap) {
  ASSERT_TRUE(FrmMapProducts->isVisible());
  EXPECT_EQ(FrmMapProducts->window(), window);
  const auto overMap = [this] {
    return FrmMapProducts->isVisible() && sqtest::StackedAbove(*FrmMapProducts, *window->DrawPanel);
  };
  // Whether the selector comes over the map: the display restacks the window's parts while a
  // change settles, so the order is read until it holds once, not required at every moment.
  const auto comesOverMap = [&overMap](int Milliseconds = 20000) {
    bool cameOver = false;
    WaitFor([&] { return cameOver = overMap(); }, Milliseconds);
    return cameOver;
  };
  EXPECT_TRUE(comesOverMap());

  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  window->raise();
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(600, 400));
  EXPECT_TRUE(comesOverMap());

  // While a box waits for the user.
  sqtest::AnswerModals([] { ShowMessage("A message"); },
                       [&](QWidget& Modal) {
                         EXPECT_TRUE(comesOverMap(5000));
                         static_cast<QDialog&>(Modal).accept();
                       });

  // In full screen and back.
  for (int toggle = 0; toggle < 2; ++toggle) {
    window->ToggleFullScreen();
    EXPECT_TRUE(comesOverMap()) << "toggle " << toggle;
    EXPECT_TRUE(window->rect().contains(
        QRect(FrmMapProducts->mapTo(window, QPoint(0, 0)), FrmMapProducts->size())));
  }

  // Ctrl+1 hides the selector and shows it again, over the map. A key can be lost while another
  // program on the shared display holds the keyboard: it is pressed until the setting follows.
  for (const bool shown : {false, true}) {
    ASSERT_TRUE(WaitFor([shown, panel] {
      if (ProgramSettings.HideLayerSelector != shown)
        return true;
      QTest::keyClick(panel, Qt::Key_1, Qt::ControlModifier);
      return ProgramSettings.HideLayerSelector != shown;
    }));
    ASSERT_TRUE(WaitFor([shown] { return FrmMapProducts->isVisible() == shown; }));
  }
  EXPECT_TRUE(comesOverMap());

  // The advisory list docked below the map keeps all of its columns in view.
  window->ShowAdvisoryList();
  auto* dock = window->findChild<QDockWidget*>();
  ASSERT_NE(dock, nullptr);
  ASSERT_TRUE(WaitFor([dock] { return dock->isVisible() && dock->height() > 0; }));
  const auto globalRect = [](const QWidget& Widget) {
    return QRect(Widget.mapToGlobal(QPoint(0, 0)), Widget.size());
  };
  EXPECT_TRUE(WaitFor([&] { return !globalRect(*FrmMapProducts).intersects(globalRect(*dock)); }));
  dock->close();
}

// With layers loaded, their labels stack up from the map's lower left; the selector ends above
// the highest of them.
TEST_F(MainWindowLayersTest, LayerSelectorEndsAboveTheLayerLabels) {
  window->ClearMapClick();
  for (const int item : {0, 2}) {  // National Radar, Infrared Satellite
    FrmMapProducts->ProductListButtonClicked(0, item);
    const TWeatherProductCategoryItem& loaded = ProductCategories[0].Items[std::size_t(item)];
    ASSERT_TRUE(WaitFor([&loaded] { return Loaded(loaded); })) << loaded.Status;
  }
  const int mapHeight = window->DrawPanel->height();
  const auto selectorBottom = [this] {
    return FrmMapProducts->mapToGlobal(QPoint(0, FrmMapProducts->height())).y() -
           window->DrawPanel->mapToGlobal(QPoint(0, 0)).y();
  };
  // Two labels: the upper one begins a line above where a single label would (some 92.5% down).
  const double oneLabelTop = 0.925 * mapHeight;
  const int spacing = ScreenElementsState.ScreenElementSettings.LabelLineSpacing;
  ASSERT_TRUE(WaitFor([&] {
    return ScreenElementsState.StackedLabelsTop < oneLabelTop - spacing / 2;
  })) << ScreenElementsState.StackedLabelsTop;
  EXPECT_TRUE(WaitFor([&] { return selectorBottom() <= ScreenElementsState.StackedLabelsTop; }))
      << selectorBottom() << " " << ScreenElementsState.StackedLabelsTop;
  // Without the labels the selector reaches down again.
  const int withLabels = selectorBottom();
  window->ClearMapClick();
  EXPECT_TRUE(WaitFor([&] { return selectorBottom() > withLabels; }));
}

// A left click on a radar site's label that also lies in a station's label box pops the radar
// menu up first; the station's local weather window opens only once the menu has closed, so the
// window cannot close the menu before the user chose from it.
TEST_F(MainWindowLayersTest, ARadarSiteClickOverAStationOpensTheStationAfterTheRadarMenu) {
  auto* menus = window->findChild<TLayerMenus*>();
  ASSERT_NE(menus, nullptr);
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  if (FrmLocal)
    FrmLocal->hide();
  const bool sites = BaseLayersState.RadarSitesLayer->Visible;
  const bool stations = BaseLayersState.StationsLayer->Visible;
  BaseLayersState.RadarSitesLayer->Visible = true;
  BaseLayersState.StationsLayer->Visible = true;
  // A site whose label box shares a point with a station's, in a view centred on the site.
  TPoint at{-1, -1};
  for (int site = 0; site < RadarSiteCount && at.X < 0; ++site) {
    const TMapPoint& p = MapDataState.RadarSites[std::size_t(site)].Position;
    sqtest::ProgramRun::FrameAt(p.X, p.Y, 0.5);
    const TPoint s = ScreenOfGeoPoint(p.X, p.Y);
    for (int dx = -4; dx <= 30 && at.X < 0; dx += 2)
      for (int dy = -4; dy <= 12 && at.X < 0; dy += 2)
        if (RadarSiteAt(s.X + dx, s.Y + dy) == site && StationAt(s.X + dx, s.Y + dy) >= 0)
          at = {s.X + dx, s.Y + dy};
  }
  ASSERT_GE(at.X, 0) << "no radar site label lies over a station's";

  bool menuSeen = false, stationOpenWhileMenuUp = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, window, [&] {
    // The station's window says that its observations could not be had: answered.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->accept();
    if (menus->RadarMenu->isVisible()) {
      menuSeen = true;
      stationOpenWhileMenuUp = FrmLocal && FrmLocal->isVisible();
      menus->RadarMenu->hide();
    }
  });
  poll.start(50);
  QTest::mouseMove(panel, QPoint(at.X, at.Y));
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(at.X, at.Y));
  EXPECT_TRUE(menuSeen);
  EXPECT_FALSE(stationOpenWhileMenuUp);
  EXPECT_TRUE(WaitFor([] { return FrmLocal && FrmLocal->isVisible(); }));
  poll.stop();
  if (FrmLocal)
    FrmLocal->hide();
  BaseLayersState.RadarSitesLayer->Visible = sites;
  BaseLayersState.StationsLayer->Visible = stations;
}

TEST_F(MainWindowLayersTest, LocalRadarDownloadsItsSiteAndDrawsWithItsLegend) {
  // Earlier cases in the same program may have chosen the site or loaded its product, which the
  // menu would take off: the case starts from an empty map and another site.
  window->ClearMapClick();
  // Legends shown (the settings' default hides them) for the length of the case.
  struct TShowLegends {
    bool Hidden = std::exchange(ProgramSettings.HideLegends, false);
    ~TShowLegends() { ProgramSettings.HideLegends = Hidden; }
  } showLegends;
  HeadBarControls->RadarSiteBox->setCurrentIndex(SiteIndex("KFWS"));
  const int tlx = SiteIndex("KTLX");
  auto* menus = window->findChild<TLayerMenus*>();
  ASSERT_NE(menus, nullptr);
  QTimer::singleShot(0, menus->RadarMenu, [menus] { menus->RadarMenu->hide(); });
  menus->PopupRadarMenu(tlx, QPoint(10, 10));  // returns once the menu has closed
  ASSERT_NE(HeadBarControls->RadarSiteBox->currentText().toStdString(), "KTLX");
  menus->RadarMenuButtons.at(0)->trigger();  // "Base Reflectivity"
  // The chosen site becomes the head bar's site.
  EXPECT_EQ(HeadBarControls->RadarSiteBox->currentText().toStdString(), "KTLX");

  const TWeatherProductCategoryItem& site = LocalRadarItems[0][std::size_t(tlx)];
  ASSERT_TRUE(WaitFor([&site] { return Loaded(site); })) << site.Status;
  // Both files came from the server into the cache's local radar folder.
  EXPECT_TRUE(std::filesystem::exists(MapState.CacheFolder + "local_radarimg/TLX_N0R.gif"));
  EXPECT_TRUE(std::filesystem::exists(MapState.CacheFolder + "local_radarimg/TLX_N0R.gfw"));
  const auto entry =
      std::find_if(LegendState.LegendEntries.begin(), LegendState.LegendEntries.end(),
                   [&site](const auto& e) { return e.Layer == site.Layer.get(); });
  ASSERT_NE(entry, LegendState.LegendEntries.end());
  EXPECT_EQ(entry->Name, "TLX Base Reflectivity");
  EXPECT_EQ(entry->Units, "dB");
  // The legend window shows, as high as its entry count asks, with the entry's panel named
  // after its layer and captioned with the entry's name.
  const TFrmMapLegend* legend = nullptr;
  for (const QWidget* child : window->findChildren<QWidget*>())
    if (const auto* found = dynamic_cast<const TFrmMapLegend*>(child))
      legend = found;
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(legend->isVisible());
  EXPECT_EQ(legend->height(), LegendState.LegendEntries.size() == 1 ? 72 : 102);
  const auto* caption =
      legend->findChild<QLabel*>(QStringLiteral("N%1").arg(quintptr(site.Layer.get())));
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->text().startsWith("TLX Base Reflectivity")) << caption->text().toStdString();
  // The site image's left fifth is red (its world file puts it at 97.5 W, 35.5 N).
  EXPECT_GT(ColourShareAt(-97.5 + 0.02, 35.5 - 0.05, 0.05, qRgb(255, 0, 0)), 0.6);
}

// Two sites of one local-radar product fall due in the same refresh pass (a map file loads
// them together): each site is downloaded and built again as itself, and afterwards the product
// names the site it named before the pass.
TEST_F(MainWindowLayersTest, RefreshPassRenewsEachDueSiteAndGivesTheProductItsSiteBack) {
  window->ClearMapClick();
  Serve("radar/ridge/RadarImg/N0R/FWS_N0R_0.gif",
        std::string(SQ_FIXTURES_DIR) + "/raster/site.gif");
  std::ofstream(run->Served("radar/ridge/RadarImg/N0R/FWS_N0R_0.gfw"), std::ios::binary)
      << "0.01\r\n0\r\n0\r\n-0.01\r\n-97.3\r\n32.6\r\n";
  auto* menus = window->findChild<TLayerMenus*>();
  ASSERT_NE(menus, nullptr);
  const int tlx = SiteIndex("KTLX"), fws = SiteIndex("KFWS"), inx = SiteIndex("KINX");
  TWeatherProductCategoryItem& tlxSite = LocalRadarItems[0][std::size_t(tlx)];
  TWeatherProductCategoryItem& fwsSite = LocalRadarItems[0][std::size_t(fws)];
  for (TWeatherProductCategoryItem* site : {&tlxSite, &fwsSite}) {
    menus->RadarMenuChoice(0, site == &tlxSite ? tlx : fws);  // "Base Reflectivity"
    ASSERT_TRUE(WaitFor([&] { return Loaded(*site); })) << site->Status;
    ASSERT_TRUE(WaitFor([] { return !ProductCategories[1].Items[0].Busy; }));
  }

  TLayerSettings& settings = ProductCategories[1].Items[0].Settings;
  SetLayerSetting(settings, "tagIdx", std::to_string(inx), false, 0);
  const std::filesystem::path tlxFile = tlxSite.CacheFile, fwsFile = fwsSite.CacheFile;
  std::filesystem::remove(tlxFile);
  std::filesystem::remove(fwsFile);
  tlxSite.LastTick -= 120000;
  fwsSite.LastTick -= 120000;
  const std::int64_t tlxDue = tlxSite.LastTick, fwsDue = fwsSite.LastTick;
  for (int pass = 0; pass < 10 && (tlxSite.LastTick == tlxDue || fwsSite.LastTick == fwsDue);
       ++pass) {
    window->ProductUpdateTimer();
    WaitFor([] { return !MapState.LocalRadarRefreshPending; }, 10000);
  }
  EXPECT_NE(tlxSite.LastTick, tlxDue);
  EXPECT_NE(fwsSite.LastTick, fwsDue);
  EXPECT_TRUE(std::filesystem::exists(tlxFile));
  EXPECT_TRUE(std::filesystem::exists(fwsFile));
  EXPECT_FALSE(MapState.LocalRadarRefreshPending);
  EXPECT_EQ(GetLayerSetting(settings, "tagIdx"), std::to_string(inx));
  // Each site's image lies where its own world file puts it.
  EXPECT_GT(ColourShareAt(-97.5 + 0.02, 35.5 - 0.05, 0.05, qRgb(255, 0, 0)), 0.6);
  EXPECT_GT(ColourShareAt(-97.3 + 0.02, 32.6 - 0.05, 0.05, qRgb(255, 0, 0)), 0.6);
  window->ClearMapClick();
}

// A local-radar refresh whose download fails gives the product its site back all the same, and
// the pass goes on refreshing local radars afterwards.
TEST_F(MainWindowLayersTest, FailedLocalRadarRefreshGivesTheProductItsSiteBack) {
  window->ClearMapClick();
  auto* menus = window->findChild<TLayerMenus*>();
  ASSERT_NE(menus, nullptr);
  const int tlx = SiteIndex("KTLX"), inx = SiteIndex("KINX");
  TWeatherProductCategoryItem& site = LocalRadarItems[0][std::size_t(tlx)];
  menus->RadarMenuChoice(0, tlx);
  ASSERT_TRUE(WaitFor([&] { return Loaded(site); })) << site.Status;
  ASSERT_TRUE(WaitFor([] { return !ProductCategories[1].Items[0].Busy; }));

  TLayerSettings& settings = ProductCategories[1].Items[0].Settings;
  SetLayerSetting(settings, "tagIdx", std::to_string(inx), false, 0);
  const auto served = run->Served("radar/ridge/RadarImg/N0R/TLX_N0R_0.gif");
  const auto aside = std::filesystem::path(served).concat(".aside");
  std::filesystem::rename(served, aside);
  site.LastTick -= 120000;
  window->ProductUpdateTimer();
  const bool ended = WaitFor([] { return !MapState.LocalRadarRefreshPending; }, 10000);
  std::filesystem::rename(aside, served);
  EXPECT_TRUE(ended);
  EXPECT_EQ(GetLayerSetting(settings, "tagIdx"), std::to_string(inx));
  // Tried again one interval later, not on every pass.
  EXPECT_FALSE(IsRefreshDue(site, TickCount64()));

  site.LastTick -= 120000;
  const std::int64_t due = site.LastTick;
  ASSERT_TRUE(WaitFor([] { return !ProductCategories[1].Items[0].Busy; }));
  window->ProductUpdateTimer();
  EXPECT_TRUE(WaitFor([&] { return site.LastTick != due; })) << site.Status;
  EXPECT_EQ(GetLayerSetting(settings, "tagIdx"), std::to_string(inx));
  window->ClearMapClick();
}

// The user loads one local-radar product at a second site while the first site's image is still
// on its way: each download is built as the site it was asked for, each image lies where its own
// world file puts it, and the product ends on the site chosen last.
TEST_F(MainWindowLayersTest, TwoSitesOfOneProductLoadedTogetherAreEachBuiltAsThemselves) {
  window->ClearMapClick();
  auto* menus = window->findChild<TLayerMenus*>();
  ASSERT_NE(menus, nullptr);
  const int inx = SiteIndex("KINX"), ict = SiteIndex("KICT");
  ASSERT_LT(inx, RadarSiteCount);
  ASSERT_LT(ict, RadarSiteCount);
  std::ofstream(run->Served("radar/ridge/RadarImg/N0R/INX_N0R_0.gfw"), std::ios::binary)
      << "0.01\r\n0\r\n0\r\n-0.01\r\n-94\r\n40\r\n";
  std::ofstream(run->Served("radar/ridge/RadarImg/N0R/ICT_N0R_0.gfw"), std::ios::binary)
      << "0.01\r\n0\r\n0\r\n-0.01\r\n-90\r\n40\r\n";
  // The first site's image is answered once the second site's image is asked for; the second's
  // once the first site has been built.
  const auto secondAsked = std::make_shared<sqtest::TAnswerGate>(),
             firstBuilt = std::make_shared<sqtest::TAnswerGate>();
  const sqtest::TReleaseAtEnd releaseSecondAsked{secondAsked}, releaseFirstBuilt{firstBuilt};
  const std::string gif = sqtest::ReadWhole(std::string(SQ_FIXTURES_DIR) + "/raster/site.gif");
  ASSERT_FALSE(gif.empty());
  const auto answerWhen = [gif](std::shared_ptr<sqtest::TAnswerGate> Gate,
                                std::shared_ptr<sqtest::TAnswerGate> Opens) {
    return [gif, Gate, Opens](const httplib::Request&, httplib::Response& Response) {
      if (Opens)
        Opens->Release();
      // Held no longer than the download's read time-out, so a failing case cannot hang.
      Gate->WaitUntilOpen(std::chrono::seconds(20));
      Response.set_content(gif, "image/gif");
    };
  };
  auto& server = run->Server().server();
  server.Get("/radar/ridge/RadarImg/N0R/INX_N0R_0.gif", answerWhen(secondAsked, nullptr));
  server.Get("/radar/ridge/RadarImg/N0R/ICT_N0R_0.gif", answerWhen(firstBuilt, secondAsked));

  TWeatherProductCategoryItem& first = LocalRadarItems[0][std::size_t(inx)];
  TWeatherProductCategoryItem& second = LocalRadarItems[0][std::size_t(ict)];
  menus->RadarMenuChoice(0, inx);  // "Base Reflectivity"
  menus->RadarMenuChoice(0, ict);
  ASSERT_TRUE(WaitFor([&] { return Loaded(first); })) << first.Status;
  EXPECT_EQ(second.Layer, nullptr) << "the second site's image has not been answered yet";
  firstBuilt->Release();
  ASSERT_TRUE(WaitFor([&] { return Loaded(second); })) << second.Status;
  ASSERT_TRUE(WaitFor([] { return !ProductCategories[1].Items[0].Busy; }));

  EXPECT_EQ(GetLayerSetting(ProductCategories[1].Items[0].Settings, "tagIdx"), std::to_string(ict));
  EXPECT_GT(ColourShareAt(-94 + 0.02, 40 - 0.05, 0.05, qRgb(255, 0, 0)), 0.6);
  EXPECT_GT(ColourShareAt(-90 + 0.02, 40 - 0.05, 0.05, qRgb(255, 0, 0)), 0.6);
  window->ClearMapClick();
}

TEST_F(MainWindowLayersTest, NationalRadarLoadedAfterASatelliteImageIsDrawnOverIt) {
  window->ClearMapClick();  // loaded by an earlier case, a product's click would take it off
  FrmMapProducts->ProductListButtonClicked(0, 2);  // Infrared Satellite
  const TWeatherProductCategoryItem& satellite = ProductCategories[0].Items[2];
  ASSERT_TRUE(WaitFor([&satellite] { return Loaded(satellite); })) << satellite.Status;
  FrmMapProducts->ProductListButtonClicked(0, 0);  // National Radar
  const TWeatherProductCategoryItem& radar = ProductCategories[0].Items[0];
  ASSERT_TRUE(WaitFor([&radar] { return Loaded(radar); })) << radar.Status;
  EXPECT_EQ(radar.Layer->ZIndex, 10);
  EXPECT_EQ(satellite.Layer->ZIndex, 10);
  const auto entry =
      std::find_if(LegendState.LegendEntries.begin(), LegendState.LegendEntries.end(),
                   [&radar](const auto& e) { return e.Layer == radar.Layer.get(); });
  ASSERT_NE(entry, LegendState.LegendEntries.end());
  EXPECT_EQ(entry->Name, "National Radar (dB)");
  // Over Kansas both images cover the map; the mosaic's lime is what shows.
  EXPECT_GT(ColourShareAt(-99, 38.5, 0.2, qRgb(0, 255, 0)), 0.6);
}

// The selector's Refresh of a product whose source has gone says why in a message box; the item
// keeps its layer.
TEST_F(MainWindowLayersTest, SelectorRefreshOfAProductWhoseSourceHasGoneSaysWhy) {
  window->ClearMapClick();
  FrmMapProducts->ProductListButtonClicked(0, 2);  // Infrared Satellite
  const TWeatherProductCategoryItem& satellite = ProductCategories[0].Items[2];
  ASSERT_TRUE(WaitFor([&satellite] { return Loaded(satellite); })) << satellite.Status;
  const TMapLayer* layer = satellite.Layer.get();
  const auto served = run->Served("gis/data/gis/images/4326/sat/conus_goes_ir4km.tif");
  const auto away = served.string() + ".away";
  std::filesystem::rename(served, away);
  TItemImageButton* refresh = nullptr;
  for (TItemImageButton* button : FrmMapProducts->findChildren<TItemImageButton*>())
    if (button->objectName() == "RC0R2")
      refresh = button;
  ASSERT_NE(refresh, nullptr);
  auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
  sqtest::ReadNextMessageBox(seen);
  refresh->OnRelease(*refresh);
  EXPECT_TRUE(WaitFor([seen] { return !seen->Text.isEmpty(); }));
  EXPECT_EQ(seen->Text.toStdString(),
            "\"" + satellite.Caption + "\" could not be loaded: HTTP status 404.");
  EXPECT_EQ(satellite.Layer.get(), layer);
  std::filesystem::rename(away, served);
  window->ClearMapClick();
}

// Loading a product whose downloaded files the converter cannot read says so in a message box,
// as any failed load does, and the item shows that its data could not be read.
TEST_F(MainWindowLayersTest, LoadOfStormCellsThatDoNotConvertSaysWhy) {
  for (const char* extension : {".shp", ".shx", ".dbf"}) {
    const auto file =
        run->Served(std::string("gis/data/gis/shape/4326/us/current_nexattr") + extension);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "not a shapefile";
  }
  const TWeatherProductCategoryItem& cells = ProductCategories[3].Items[0];
  auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
  sqtest::ReadNextMessageBox(seen);
  FrmMapProducts->ProductListButtonClicked(3, 0);
  EXPECT_TRUE(WaitFor([seen] { return !seen->Text.isEmpty(); }));
  EXPECT_EQ(seen->Text.toStdString(),
            "\"" + cells.Caption +
                "\" could not be loaded: the converter could not read the downloaded sa.shp.");
  EXPECT_EQ(cells.Status, ProductUnreadableStatus);
}

TEST_F(MainWindowLayersTest, SaveSettingsAsStartsInTheUsersLayersFolder) {
  QString folder;
  int nameColumn = 0;
  sqtest::AnswerModals([] { FrmMapProducts->SaveLayerSettings(0, 0); },
                       [&](QWidget& modal) {
                         auto* dialog = qobject_cast<QFileDialog*>(&modal);
                         if (!dialog)
                           return;
                         folder = dialog->directory().absolutePath();
                         if (const auto* view = dialog->findChild<QTreeView*>())
                           nameColumn = view->header()->sectionSize(0);
                         dialog->reject();
                       });
  EXPECT_EQ(std::filesystem::path(folder.toStdString()),
            std::filesystem::canonical(PerMachineDataFolder()) / "layers");
  EXPECT_GE(nameColumn, 250);
}

// The site chosen in the head bar's "Current Radar:" box is the one the Layers menu names and the
// local radar products load.
TEST_F(MainWindowLayersTest, SiteBoxChoosesTheSiteOfTheLayersMenuAndTheLocalRadars) {
  window->ClearMapClick();
  auto* menus = window->findChild<TLayerMenus*>();
  ASSERT_NE(menus, nullptr);
  for (const char* id : {"KFWS", "KTLX"}) {
    HeadBarControls->RadarSiteBox->setCurrentIndex(HeadBarControls->RadarSiteBox->findText(id));
    menus->LayerMenuPopup();
    EXPECT_EQ(menus->LayerMenu->actions()[LocalRadarCategory]->text().toStdString(),
              std::string("Current Radar (") + id + ")");
  }
  menus->ProductEntryTriggered(LocalRadarCategory, 0);  // "Base Reflectivity"
  const int tlx = SiteIndex("KTLX");
  EXPECT_EQ(GetLayerSetting(ProductCategories[1].Items[0].Settings, "tagIdx"), std::to_string(tlx));
  const TWeatherProductCategoryItem& site = LocalRadarItems[0][std::size_t(tlx)];
  ASSERT_TRUE(WaitFor([&site] { return Loaded(site); })) << site.Status;
  EXPECT_EQ(site.Caption, "TLX Base Reflectivity");
}

// "Clear Map" takes the failure texts of products that kept no layer off the selector; a product
// still loading keeps its progress.
TEST_F(MainWindowLayersTest, ClearMapClearsTheTextsOfFailedProducts) {
  TWeatherProductCategoryItem& failed = ProductCategories[3].Items[1];
  TWeatherProductCategoryItem& failedSite = LocalRadarItems[2][5];
  ASSERT_EQ(failed.Layer, nullptr);
  failed.Status = failedSite.Status = "Error: Download failed";
  TWeatherProductCategoryItem& loading = ProductCategories[3].Items[2];
  loading.Busy = true;
  loading.Status = "Downloading...";
  window->ClearMapClick();
  EXPECT_EQ(failed.Status, "");
  EXPECT_EQ(failedSite.Status, "");
  EXPECT_EQ(loading.Status, "Downloading...");
  loading.Busy = false;
  loading.Status.clear();
}

TEST_F(MainWindowLayersTest, NotFoundMessageShowsItsWholeTitle) {
  QSize size;
  QString title;
  auto* find = window->findChild<QLineEdit*>("Edit1");
  ASSERT_NE(find, nullptr);
  find->setText("Nowhere At All");
  sqtest::AnswerModals([find] { QTest::keyClick(find, Qt::Key_Return); },
                       [&](QWidget& modal) {
                         auto* box = qobject_cast<QMessageBox*>(&modal);
                         if (!box)
                           return;
                         size = box->size();
                         title = box->windowTitle();
                         box->accept();
                       });
  find->clear();
  window->DrawPanel->setFocus();
  EXPECT_EQ(title, "Stormquill");
  EXPECT_GE(size.width(), 320);
}

}  // namespace
}  // namespace sq

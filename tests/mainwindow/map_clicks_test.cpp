/*
 * Feeds made-up mouse presses, releases and cursor positions to the map's click handlers and
 * checks which actions come out. A click travels from the fixture through the handlers to
 * ClickHost, which writes the requests it gets down as text that the tests count. Program-wide
 * state such as ProductCategories, MapView and MapOverlayState decides what a click means, so a
 * test fills in the lists it needs beforehand and usually empties them again before it ends. A few
 * tests call plain helpers directly, for corner order, popup texts and places, radar menu checks
 * and advisory addresses. One more runs a download against a local server.
 */
#include "engine/map_view.h"
#include "mainwindow/map_clicks.h"

#include "engine/screen_elements.h"

#include "engine/map_overlays.h"
#include "engine/map_types.h"
#include "engine/shape_cache.h"
#include "foundations/map_data.h"
#include "interaction_fixture.h"
#include "foundations/layer_settings.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/navigation.h"
#include "models/product_catalogue.h"
#include "models/user_lists.h"
#include "products/warning_products.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <utility>

namespace sq {
namespace {

// Stands in for the program's windows: an action becomes one line in Calls, its number or text
// included, so a test can tell which site, ship or advisory was meant. The query methods answer
// from the public fields below, which a test fills before it clicks.
class ClickHost : public RecordingHost {
public:
  TMapShapeLayer* RadarSitesLayer() override { return &Radars; }
  TMapShapeLayer* StationsLayer() override { return &Stations; }
  int RulerTool() override { return Tool; }
  void ShowRadarMenu(int Site, int, int) override {
    Calls.push_back("radar menu " + std::to_string(Site));
  }
  void SelectRadarSiteInHeadBar(int Site) override {
    Calls.push_back("select " + std::to_string(Site));
  }
  void ShowStationMenu(int, int, int) override { Calls.push_back("station menu"); }
  void ShowMessage(const std::string& Text) override { Calls.push_back("message " + Text); }
  bool ShowCountyAdvisories(int FipsCode) override {
    Calls.push_back("county " + std::to_string(FipsCode));
    return true;
  }
  void OpenAdvisoryText(const std::string& Id) override { Calls.push_back("text " + Id); }
  // The handlers may ask for positions 0 to ShipReportCount() - 1 only, because ShipReportPosition
  // indexes Ships without a check.
  int ShipReportCount() override { return int(Ships.size()); }
  TMapPoint ShipReportPosition(int Report) override { return Ships[std::size_t(Report)]; }
  void ShowShipObservation(int Report) override {
    Calls.push_back("ship " + std::to_string(Report));
  }
  void OpenLocalStation(const std::string& Id) override { Calls.push_back("local " + Id); }
  void ShowTextWindow(const std::string& Text, const std::string& Title) override {
    Calls.push_back(Title + ": " + Text);
  }
  void ShowTropicalAdvisory(int System) override {
    Calls.push_back("advisory " + std::to_string(System));
  }
  void PopupMapMenu(int, int, bool OnMarker) override {
    Calls.push_back(OnMarker ? "map menu on marker" : "map menu");
  }

  // The host owns both layers and hands out plain pointers to them, so those pointers are good
  // only as long as the fixture that holds the host. GoogleTest builds a new fixture for each
  // test, so layer visibility, ships and recorded calls start fresh.
  TMapShapeLayer Radars, Stations;
  std::vector<TMapPoint> Ships;
  int Tool = -1;
};

class MapClicksTest : public InteractionFixture {
protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    // Comes after the base set-up, so nothing done there can replace clicks_ as the host in use.
    InstallInteractionHost(&clicks_);
  }

  // Press and release at one point (an exact click).
  void Click(int X, int Y, int Button) {
    // Both halves are needed: the release is judged against the place of the press, as the tests
    // that let go a few pixels away show.
    MapPanelMouseDown(PressAt(X, Y, Button));
    DrawPanelMouseUp(X, Y, Button);
  }

  // Centres the view on a geographic position (it then shows at (400, 300)).
  void CentreOn(const TMapPoint& Geo) {
    const TMapPoint map = GeoPointToMap(Geo, false);
    MapView.ViewCenterX = map.X;
    // The view centre counts Y the other way round from GeoPointToMap, hence the minus sign.
    // Publish() follows once both coordinates are set, so a half-moved view is never published.
    MapView.ViewCenterY = -map.Y;
    Publish();
  }

  ClickHost clicks_;
};

TEST_F(MapClicksTest, RangeCornersAreLimitedAndOrdered) {
  // Longitude -190 is first limited to -180. Then the first corner takes the smaller X and the
  // larger Y, (-180, 45), and the second the larger X and the smaller Y, (-80, 30).
  TMapPoint first{-80, 30, 0}, second{-190, 45, 0};  // picked from south-east to north-west
  OrderRangeCorners(first, second);
  EXPECT_EQ(first, (TMapPoint{-180, 45, 0}));
  EXPECT_EQ(second, (TMapPoint{-80, 30, 0}));
}

TEST_F(MapClicksTest, ASatelliteRangePickStoresOrderedCornersOnTheSatelliteItems) {
  ProductCategories[7].Items.resize(6);
  // Every item gets the four settings with "0", so the corners read back below can only come from
  // the clicks.
  for (auto& item : ProductCategories[7].Items)
    for (const char* name : {"ca1X", "ca1Y", "ca2X", "ca2Y"})
      AddLayerSetting(item.Settings, 1, name, "0");
  // The pick starts active with both corners blank. The first click must leave it active and the
  // second must end it.
  MapOverlayState.SatelliteRange = {true, {}, {}};
  FrameState.CursorPos = {100, 60};  // longitude 100, latitude -60: the south-east corner first
  DrawPanelClick();
  EXPECT_TRUE(MapOverlayState.SatelliteRange.Active);
  FrameState.CursorPos = {50, 20};
  DrawPanelClick();
  EXPECT_FALSE(MapOverlayState.SatelliteRange.Active);
  const TLayerSettings& settings = ProductCategories[7].Items[5].Settings;
  // The clicks gave (100, -60) and then (50, -20), so ordering mixes them: west 50 with north -20,
  // then east 100 with south -60. The values are copied into a string here because settings refers
  // into Items, which is emptied before the comparison.
  const std::string corners =
      GetLayerSetting(settings, "ca1X") + " " + GetLayerSetting(settings, "ca1Y") + " " +
      GetLayerSetting(settings, "ca2X") + " " + GetLayerSetting(settings, "ca2Y");
  ProductCategories[7].Items.clear();
  EXPECT_EQ(corners, "50 -20 100 -60");
}

TEST_F(MapClicksTest, APlacedLabelMovesToTheClickAtOnce) {
  ProductCategories[3].Items.resize(1);
  // Starting with no labels, the single label found after the click must have been made by the
  // click itself, as no frame is drawn in between.
  ScreenElementsState.LayerMapLabels.clear();
  MapOverlayState.LabelPlacementActive = true;
  MapOverlayState.LabelPlacementCategory = 3;
  MapOverlayState.LabelPlacementItem = 0;
  FrameState.CursorPos = {100, 60};
  DrawPanelClick();
  EXPECT_FALSE(MapOverlayState.LabelPlacementActive);
  EXPECT_EQ(GetLayerSetting(ProductCategories[3].Items[0].Settings, "mapLabelCustomPos"), "-1");
  // An assertion that ends the test, since the lines below read element 0 and must not do so on an
  // empty list.
  ASSERT_EQ(ScreenElementsState.LayerMapLabels.size(), 1u);
  EXPECT_TRUE(ScreenElementsState.LayerMapLabels[0].CustomPos);
  const TMapPoint at = ScreenToNormalized(100, 60);
  EXPECT_NEAR(ScreenElementsState.LayerMapLabels[0].PosX, at.X, 1e-6);
  EXPECT_NEAR(ScreenElementsState.LayerMapLabels[0].PosY, at.Y, 1e-6);
  ScreenElementsState.LayerMapLabels.clear();
  ProductCategories[3].Items.clear();
}

TEST_F(MapClicksTest, ACountyProbeClickShowsTheCountysAdvisoriesAndEndsTheProbe) {
  // The first set is empty and the second holds one square from 100 to 200 both ways, so a click
  // at (150, 150) falls inside shape 0. That shape's index leads to CountyFipsCodes[0].
  MapDataState.CachedShapePoints = {{},
                                    {{{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}}}};
  ProductCategories[2].Items.resize(3);
  ProductCategories[2].Items[2].Layer = std::make_shared<TMapShapeLayer>();
  const std::string county = "county " + std::to_string(CountyFipsCodes[0]);
  WarningProductsState.CountyAdvisories.resize(1);
  // One more than the county's own code, so the advisory exists but does not cover the clicked
  // county.
  WarningProductsState.CountyAdvisories[0].Areas = {CountyFipsCodes[0] + 1};
  MapClicksState.CountyProbeActive = true;
  Click(150, 150, MouseLeft);  // no advisory covers the county: the list is left alone
  EXPECT_EQ(clicks_.Count(county), 0);
  EXPECT_TRUE(MapClicksState.CountyProbeActive);
  WarningProductsState.CountyAdvisories[0].Areas.push_back(CountyFipsCodes[0]);
  MapPanelMouseDown(PressAt(150, 150, MouseLeft));
  DrawPanelMouseUp(154, 150, MouseLeft);  // more than 3 pixels from the press: no probe
  EXPECT_TRUE(MapClicksState.CountyProbeActive);
  Click(150, 150, MouseLeft);
  ProductCategories[2].Items.clear();
  WarningProductsState.CountyAdvisories.clear();
  EXPECT_EQ(clicks_.Count(county), 1);
  EXPECT_FALSE(MapClicksState.CountyProbeActive);
}

// The detailed county outlines wait to be parsed until something uses them: a county probe click
// before any frame showed counties parses them and finds the county.
TEST_F(MapClicksTest, ACountyProbeFindsItsCountyBeforeAnyFrameShowedCounties) {
  // Works back from the click to longitude and latitude, so the square written below lies under
  // the click whatever view the fixture has set. Y changes sign between the two steps.
  const TMapPoint world = ScreenToMap(150, 150, 0, false);
  const TMapPoint geo = MapPointToGeo({world.X, -world.Y, 0}, false);
  sqtest::TempDir folder;
  for (const char* name : {"counties.wshp", "fdstates.wshp", "roads.wshp", "world.wshp"})
    std::ofstream(folder / name) << "0\r\n";
  {
    // The inner block closes the stream, which writes the file out in full before
    // LoadOutlineCaches reads the folder. The square reaches half a degree to each side of the
    // clicked position.
    std::ofstream square(folder / "dcounties.wshp");
    square << "1\r\n0\r\n4\r\n";
    for (const auto& [east, north] : {std::pair{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}})
      square << geo.X + east << "\r\n" << geo.Y + north << "\r\n";
  }
  // Shapes left by an earlier test would let the probe succeed without parsing, so both caches are
  // emptied first.
  MapDataState.CachedShapePoints.clear();
  MapDataState.CachedShapeBounds.clear();
  LoadOutlineCaches(OutlineCacheRequests(folder.path().string() + "/"));
  // The set is already present, as at() would throw otherwise, but holds no shapes yet. This
  // proves that it is the click that parses them.
  ASSERT_TRUE(MapDataState.CachedShapePoints.at(DetailedCountiesSet).empty());
  ProductCategories[2].Items.resize(3);
  ProductCategories[2].Items[2].Layer = std::make_shared<TMapShapeLayer>();
  WarningProductsState.CountyAdvisories.resize(1);
  WarningProductsState.CountyAdvisories[0].Areas = {CountyFipsCodes[0]};
  MapClicksState.CountyProbeActive = true;
  Click(150, 150, MouseLeft);
  ProductCategories[2].Items.clear();
  WarningProductsState.CountyAdvisories.clear();
  EXPECT_EQ(clicks_.Count("county " + std::to_string(CountyFipsCodes[0])), 1);
}

// With the layer's "Display advisory on county select" on, a county click opens the text of every
// advisory that covers the county; with it off, or missing, none.
TEST_F(MapClicksTest, ACountyProbeClickOpensTheTextsOfItsAdvisoriesWhenTheLayerSaysSo) {
  MapDataState.CachedShapePoints = {{},
                                    {{{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}}}};
  const std::int32_t county = CountyFipsCodes[0];
  WarningProductsState.CountyAdvisories.resize(3);
  WarningProductsState.CountyAdvisories[0].Id = "covering";
  // The county stands second in this list and alone in the third advisory's, so the search must
  // look past the first area and past the first match.
  WarningProductsState.CountyAdvisories[0].Areas = {county + 1, county};
  WarningProductsState.CountyAdvisories[1].Id = "elsewhere";
  WarningProductsState.CountyAdvisories[1].Areas = {county + 1};
  WarningProductsState.CountyAdvisories[2].Id = "also covering";
  WarningProductsState.CountyAdvisories[2].Areas = {county};
  const struct {
    const char* Setting;  // nullptr: the layer has no such setting
    int Texts;
  } cases[] = {{"-1", 1}, {"0", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    // Emptying before resizing gives each case new items; otherwise the setting added for one case
    // would still be there in the next.
    ProductCategories[2].Items.clear();
    ProductCategories[2].Items.resize(3);
    ProductCategories[2].Items[2].Layer = std::make_shared<TMapShapeLayer>();
    if (c.Setting)
      AddLayerSetting(ProductCategories[2].Items[2].Settings, 4,
                      "Display advisory on county select", c.Setting);
    clicks_.Calls.clear();
    // Set again for each case, because a probe that finds its county switches itself off.
    MapClicksState.CountyProbeActive = true;
    Click(150, 150, MouseLeft);
    EXPECT_EQ(clicks_.Count("text covering"), c.Texts) << (c.Setting ? c.Setting : "missing");
    EXPECT_EQ(clicks_.Count("text also covering"), c.Texts);
    EXPECT_EQ(clicks_.Count("text elsewhere"), 0);
    // The county is shown once in every case: the setting governs only the texts, and two covering
    // advisories do not show it twice.
    EXPECT_EQ(clicks_.Count("county " + std::to_string(county)), 1);
  }
  ProductCategories[2].Items.clear();
}

TEST_F(MapClicksTest, DiscussionLabelsOpenTheirTextWhileShownAtThisScale) {
  ProductCategories[3].Items.resize(4);
  auto layer = std::make_shared<TMapShapeLayer>();
  layer->Visible = true;
  TShapeItem item;
  item.Description = "MD 1234";
  // With the label at (200, 100) the box runs from 193 to 250 across and from 90 to 110 down. X
  // 240 is therefore inside, and 251 misses by one pixel. Of the three clicks only the first may
  // open the text.
  item.Label.X = 200;
  item.Label.Y = 100;
  item.Label.MaxScale = 1.0;
  layer->EditObjects() = {{item}};
  ProductCategories[3].Items[3].Layer = std::move(layer);
  Click(240, 105, MouseLeft);  // inside the label's box: 7 left to 50 right, 10 up and down
  Click(251, 105, MouseLeft);
  MapView.MapScale = 1.5;
  Click(240, 105, MouseLeft);  // the label is not shown this far out
  ProductCategories[3].Items.clear();
  EXPECT_EQ(clicks_.Count("Mesoscale Discussion: MD 1234"), 1);
}

TEST_F(MapClicksTest, ADoubleClickOnATropicalPointOpensThatSystemsAdvisory) {
  ProductCategories[6].Items.resize(2);
  auto layer = std::make_shared<TMapShapeLayer>();
  layer->Visible = true;
  TShapeItem empty, point;
  point.Points = {{300, 200}};
  // The object's index is the system number passed on. System 1 starts with an item that has no
  // points, so the search must go on to its second item instead of stopping or reading a missing
  // point.
  layer->EditObjects() = {{point}, {empty, point}};
  layer->EditObjects()[0][0].Points = {{100, 100}};
  ProductCategories[6].Items[1].Layer = std::move(layer);
  // A double click carries no position of its own; the handler takes the cursor from FrameState.
  // This one is five pixels off the point in both directions.
  FrameState.CursorPos = {305, 195};
  DrawPanelDblClick();
  ProductCategories[6].Items.clear();
  EXPECT_EQ(clicks_.Count("advisory 1"), 1);
  EXPECT_EQ(clicks_.Count("advisory 0"), 0);
}

TEST_F(MapClicksTest, TheRulerLineTakesTwoClicksAndAThirdStartsAgain) {
  clicks_.Tool = 0;
  Click(100, 100, MouseLeft);
  // Ruler points are kept in map coordinates, where Y grows upwards: screen (100, 100) becomes
  // (100, -100).
  EXPECT_EQ(HitTestsState.RulerLinePoints[0].Position, (TMapPoint{100, -100, 0}));
  EXPECT_FALSE(HitTestsState.RulerLineComplete);
  Click(200, 150, MouseLeft);
  EXPECT_EQ(HitTestsState.RulerLinePoints[1].Position, (TMapPoint{200, -150, 0}));
  EXPECT_TRUE(HitTestsState.RulerLineComplete);
  Click(300, 50, MouseLeft);
  EXPECT_EQ(HitTestsState.RulerLinePoints[0].Position, (TMapPoint{300, -50, 0}));
  // The third click must also blank the old end point, not just move the start, or the new line
  // would keep an end from the previous one.
  EXPECT_EQ(HitTestsState.RulerLinePoints[1].Position, TMapPoint{});
  EXPECT_FALSE(HitTestsState.RulerLineComplete);
}

TEST_F(MapClicksTest, RadarSitesOpenTheMenuOrSelectTheSite) {
  InitRadarSites();
  MapView.MapScale = 0.01;  // a hundred pixels per degree: one site per label box
  // Puts site 5 at (400, 300), so the clicks at (410, 305) test its label box and not the exact
  // position. The scale is set beforehand so that it is published along with the centre.
  CentreOn(MapDataState.RadarSites[5].Position);
  clicks_.Radars.Visible = true;
  Click(410, 305, MouseLeft);
  EXPECT_EQ(clicks_.Count("radar menu 5"), 1);
  EXPECT_EQ(MapOverlayState.SweepSiteIndex, 5);
  Click(410, 305, MouseRight);
  EXPECT_EQ(clicks_.Count("select 5"), 1);
  EXPECT_EQ(clicks_.Count("map menu"), 0);  // the site took the right click
  clicks_.Radars.Visible = false;
  Click(410, 305, MouseRight);
  EXPECT_EQ(clicks_.Count("map menu"), 1);
}

TEST_F(MapClicksTest, StationsAnswerOnlyZoomedInAndRightClicksAlsoOpenTheMapMenu) {
  CentreOn(OriginalWeatherStations[0].Position);
  clicks_.Stations.Visible = true;
  MapView.MapScale = 1.5;
  Click(400, 300, MouseLeft);
  EXPECT_EQ(clicks_.Count("local " + std::string(OriginalWeatherStations[0].Id)), 0);
  MapView.MapScale = 0.01;
  // Centred a second time because CentreOn also publishes the view, which now has the new scale.
  CentreOn(OriginalWeatherStations[0].Position);
  Click(400, 300, MouseLeft);
  EXPECT_EQ(clicks_.Count("local " + std::string(OriginalWeatherStations[0].Id)), 1);
  // Unlike a radar site, a station does not use up the right click: both menus are asked for.
  Click(400, 300, MouseRight);
  EXPECT_EQ(clicks_.Count("station menu"), 1);
  EXPECT_EQ(clicks_.Count("map menu"), 1);
}

TEST_F(MapClicksTest, TheMapMenuFindsAMarkerWithinSevenPixels) {
  UserListsState.Markers = {{{100, -100, 0}, "a"}, {{300, -300, 0}, "b"}};
  // The second marker shows at (300, 300), so the click is 6 pixels right and 7 up. The straight
  // distance is about 9.2, so the limit of seven holds for each direction separately.
  Click(306, 293, MouseRight);
  EXPECT_EQ(MapClicksState.MarkerUnderCursor, 1);
  EXPECT_EQ(clicks_.Count("map menu on marker"), 1);
  EXPECT_EQ(MapClicksState.MapMenuPoint, (TPoint{306, 293}));
  Click(500, 500, MouseRight);
  EXPECT_EQ(MapClicksState.MarkerUnderCursor, -1);
  // A drag that ends elsewhere is no click.
  MapPanelMouseDown(PressAt(10, 10, MouseRight));
  // Two pixels would still pass for a county probe, which allows three, but the map menu wants the
  // release exactly where the press was.
  DrawPanelMouseUp(12, 10, MouseRight);
  EXPECT_EQ(clicks_.Count("map menu"), 1);
}

TEST_F(MapClicksTest, StormReportPopupTexts) {
  const struct {
    int Kind;
    const char* Type;
    const char* Value;
  } cases[] = {{0, "Hail Report", "Size (centi-inches): 175"},
               {1, "Tornado Report", "F-Scale: 175"},
               {2, "Wind Report", "Speed (MPH): 175"},
               {7, "Storm Report", "Value: 175"}};
  for (const auto& c : cases) {
    const TStormReportTexts texts = StormReportPopupTexts(c.Kind, "175", "35.2", "-97.4", "");
    EXPECT_EQ(texts.Type, c.Type);
    EXPECT_EQ(texts.Value, c.Value);
    // \xB0 is the degree sign as a single Latin-1 byte; the UTF-8 form has two bytes and would not
    // compare equal.
    EXPECT_EQ(texts.Position, "Position: 35.2\xB0, -97.4\xB0");
    EXPECT_EQ(texts.Comments, "(none)");
  }
  EXPECT_EQ(StormReportPopupTexts(0, "1", "0", "0", "barn").Comments, "barn");
}

TEST_F(MapClicksTest, PopupsStayInsideThePanel) {
  // The popup is 200 by 100 in a panel of 800 by 600. From X 750 it would end at 950, so it opens
  // to the left of the point, at 550, and is not merely pushed back to 600. From Y 550 it likewise
  // opens upwards, at 450. Points on the panel's edge, X 0 or Y 600, show no popup, and the corner
  // is then not checked.
  const struct {
    TPoint S;
    bool Shown;
    TPoint TopLeft;
  } cases[] = {{{100, 100}, true, {100, 100}}, {{750, 100}, true, {550, 100}},
               {{100, 550}, true, {100, 450}}, {{750, 550}, true, {550, 450}},
               {{0, 100}, false, {}},          {{100, 600}, false, {}}};
  for (const auto& c : cases) {
    TPoint topLeft;
    EXPECT_EQ(PlacePopup(c.S, 200, 100, 800, 600, topLeft), c.Shown) << c.S.X << "," << c.S.Y;
    if (c.Shown) {
      EXPECT_EQ(topLeft, c.TopLeft);
    }
  }
}

TEST_F(MapClicksTest, RadarMenuChecksFollowTheLocalRadarLayers) {
  // The first index is the product and the second the site, so only entry 2 of the result for site
  // 7 may be set. The shared item is reset before the checks, which work on the result already
  // taken.
  LocalRadarItems[2][7].Layer = std::make_shared<TMapShapeLayer>();
  const auto layers = LocalRadarLayersAt(7);
  LocalRadarItems[2][7].Layer.reset();
  for (std::size_t product = 0; product < layers.size(); ++product)
    EXPECT_EQ(layers[product], product == 2) << product;
  // Site -1 means no site, and must give unset checks without being used as an index.
  EXPECT_FALSE(LocalRadarLayersAt(-1)[0]);
}

TEST_F(MapClicksTest, TropicalAdvisoryAddress) {
  // Only the end is compared, because the front of the address can be changed through the
  // environment. The storm number is written without leading zeros.
  EXPECT_TRUE(TropicalAdvisoryUrl(true, 5).ends_with(
      "/data/hurricane_products/atlantic/storm_5/advisory.txt"));
  EXPECT_TRUE(TropicalAdvisoryUrl(false, 12).ends_with("/eastern_pacific/storm_12/advisory.txt"));
}

TEST_F(MapClicksTest, TheTropicalAdvisoryIsDownloadedAndShown) {
  sqtest::FixtureServer server;
  sqtest::TempDir cache;
  server.server().Get("/ftp-nhc/data/hurricane_products/atlantic/storm_7/advisory.txt",
                      [](const httplib::Request&, httplib::Response& response) {
                        response.set_content("HURRICANE SEVEN ADVISORY", "text/plain");
                      });
  // Points the program's downloads at the local server. It is unset after the two calls, so later
  // tests do not ask a server that has gone.
  setenv("STORMQUILL_SERVICE_BASE", server.baseUrl().c_str(), 1);
  MapState.CacheFolder = cache.path().string() + "/";
  OpenTropicalAdvisory(true, 7);
  // The server knows only the Atlantic path, so this request is not found and the same text is
  // shown a second time, hence the count of 2. The line end in the expected text is not in the
  // server's answer; it is added on the way.
  OpenTropicalAdvisory(false, 7);  // fails: the earlier text shows again
  unsetenv("STORMQUILL_SERVICE_BASE");
  EXPECT_EQ(clicks_.Count("message HURRICANE SEVEN ADVISORY\r\n"), 2);
}

TEST_F(MapClicksTest, ShipReportsWithAMarkAnswerLeftClicks) {
  // Map (x, y) shows at screen (x, y): ships at longitude x, latitude -y.
  clicks_.Ships = {{100, -100, 0}, {105, -100, 0}, {300, -300, 0}};
  ProductCategories[8].Items.resize(3);
  auto* item = CatalogueItem(8, 2);
  ASSERT_NE(item, nullptr);
  auto layer = std::make_shared<TMapShapeLayer>();
  layer->Visible = true;
  // One object per ship in the same order, each with a single item that serves as its mark.
  layer->EditObjects().assign(3, TShapeObject(1));
  for (TShapeObject& object : layer->EditObjects())
    object[0].Visible = true;
  // A tag of -1 takes the third ship's mark away, so even a click exactly on its position gives
  // nothing.
  layer->EditObjects()[2][0].Tag = -1;
  item->Layer = std::move(layer);
  // Two pixels from ship 0 and three from ship 1, so both are hit by one click.
  Click(102, 100, MouseLeft);
  Click(300, 300, MouseLeft);
  ProductCategories[8].Items.clear();
  EXPECT_EQ(clicks_.Count("ship 0"), 1);
  EXPECT_EQ(clicks_.Count("ship 1"), 1);  // every hit is shown in turn
  EXPECT_EQ(clicks_.Count("ship 2"), 0);  // no mark on the map
}

}  // namespace
}  // namespace sq

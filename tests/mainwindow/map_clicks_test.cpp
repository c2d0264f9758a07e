#include "mainwindow/map_clicks.h"

#include "engine/map_types.h"
#include "foundations/map_data.h"
#include "interaction_fixture.h"
#include "mainwindow/navigation.h"
#include "mainwindow/user_lists.h"

namespace sq {
namespace {

class ClickHost : public RecordingHost {
public:
  TMapShapeLayer* RadarSitesLayer() override { return &Radars; }
  TMapShapeLayer* StationsLayer() override { return &Stations; }
  int RulerTool() override { return Tool; }
  void ShowRadarMenu(int Site, int, int) override { Calls.push_back("radar menu " + std::to_string(Site)); }
  void SelectRadarSiteInHeadBar(int Site) override { Calls.push_back("select " + std::to_string(Site)); }
  void ShowStationMenu(int, int, int) override { Calls.push_back("station menu"); }
  void OpenLocalStation(const std::string& Id) override { Calls.push_back("local " + Id); }
  void PopupMapMenu(int, int, bool OnMarker) override {
    Calls.push_back(OnMarker ? "map menu on marker" : "map menu");
  }

  TMapShapeLayer Radars, Stations;
  int Tool = -1;
};

class MapClicksTest : public InteractionFixture {
protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    InstallInteractionHost(&clicks_);
  }
  void TearDown() override {
    RulerLinePoints = {};
    RulerLineComplete = false;
    Markers.clear();
    InteractionFixture::TearDown();
  }

  // Press and release at one point (an exact click).
  void Click(int X, int Y, int Button) {
    TPointerPress press;
    press.X = X;
    press.Y = Y;
    press.Button = Button;
    press.LeftDown = Button == MouseLeft;
    press.RightDown = Button == MouseRight;
    MapPanelMouseDown(press);
    DrawPanelMouseUp(X, Y, Button);
  }

  // Centres the view on a geographic position (it then shows at (400, 300)).
  void CentreOn(const TMapPoint& Geo) {
    const TMapPoint map = GeoPointToMap(Geo, false);
    ViewCenterX = map.X;
    ViewCenterY = -map.Y;
    Publish();
  }

  ClickHost clicks_;
};

TEST_F(MapClicksTest, RangeCornersAreLimitedAndOrdered) {
  TMapPoint first{-80, 30, 0}, second{-190, 45, 0};  // picked from south-east to north-west
  OrderRangeCorners(first, second);
  EXPECT_EQ(first, (TMapPoint{-180, 45, 0}));
  EXPECT_EQ(second, (TMapPoint{-80, 30, 0}));
}

TEST_F(MapClicksTest, TheRulerLineTakesTwoClicksAndAThirdStartsAgain) {
  clicks_.Tool = 0;
  Click(100, 100, MouseLeft);
  EXPECT_EQ(RulerLinePoints[0].Position, (TMapPoint{100, -100, 0}));
  EXPECT_FALSE(RulerLineComplete);
  Click(200, 150, MouseLeft);
  EXPECT_EQ(RulerLinePoints[1].Position, (TMapPoint{200, -150, 0}));
  EXPECT_TRUE(RulerLineComplete);
  Click(300, 50, MouseLeft);
  EXPECT_EQ(RulerLinePoints[0].Position, (TMapPoint{300, -50, 0}));
  EXPECT_EQ(RulerLinePoints[1].Position, TMapPoint{});
  EXPECT_FALSE(RulerLineComplete);
}

TEST_F(MapClicksTest, RadarSitesOpenTheMenuOrSelectTheSite) {
  InitRadarSites();
  MapScale = 0.01;  // a hundred pixels per degree: one site per label box
  CentreOn(RadarSites[5].Position);
  clicks_.Radars.Visible = true;
  Click(410, 305, MouseLeft);
  EXPECT_EQ(clicks_.Count("radar menu 5"), 1);
  EXPECT_EQ(SweepSiteIndex, 5);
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
  MapScale = 1.5;
  Click(400, 300, MouseLeft);
  EXPECT_EQ(clicks_.Count("local " + std::string(OriginalWeatherStations[0].Id)), 0);
  MapScale = 0.01;
  CentreOn(OriginalWeatherStations[0].Position);
  Click(400, 300, MouseLeft);
  EXPECT_EQ(clicks_.Count("local " + std::string(OriginalWeatherStations[0].Id)), 1);
  Click(400, 300, MouseRight);
  EXPECT_EQ(clicks_.Count("station menu"), 1);
  EXPECT_EQ(clicks_.Count("map menu"), 1);
}

TEST_F(MapClicksTest, TheMapMenuFindsAMarkerWithinSevenPixels) {
  Markers = {{{100, -100, 0}, "a"}, {{300, -300, 0}, "b"}};
  Click(306, 293, MouseRight);
  EXPECT_EQ(MarkerUnderCursor, 1);
  EXPECT_EQ(clicks_.Count("map menu on marker"), 1);
  EXPECT_EQ(MapMenuPoint, (TPoint{306, 293}));
  Click(500, 500, MouseRight);
  EXPECT_EQ(MarkerUnderCursor, -1);
  // A drag that ends elsewhere is no click.
  TPointerPress press;
  press.X = 10;
  press.Y = 10;
  press.Button = MouseRight;
  press.RightDown = true;
  MapPanelMouseDown(press);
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
    EXPECT_EQ(texts.Position, "Position: 35.2\xB0, -97.4\xB0");
    EXPECT_EQ(texts.Comments, "(none)");
  }
  EXPECT_EQ(StormReportPopupTexts(0, "1", "0", "0", "barn").Comments, "barn");
}

TEST_F(MapClicksTest, TropicalAdvisoryAddress) {
  EXPECT_TRUE(TropicalAdvisoryUrl(true, 5).ends_with("/data/hurricane_products/atlantic/storm_5/advisory.txt"));
  EXPECT_TRUE(TropicalAdvisoryUrl(false, 12).ends_with("/eastern_pacific/storm_12/advisory.txt"));
}

}  // namespace
}  // namespace sq

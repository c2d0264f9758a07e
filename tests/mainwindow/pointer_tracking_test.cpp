/*
 * Checks what the map shows under a moving pointer: the position texts, the line to the nearest
 * radar site, and the marks and labels of buoys, tracks, ships, gauges and counties. The hover
 * tests build a small TMapShapeLayer by hand, call one tracking function with a screen point and
 * then read which items were switched on or off. An item's place in its object and its Tag decide
 * its role, so the order of the hand-made items matters. In the fixture's view a map point (x, y)
 * lies at screen (x, y), and its latitude is -y.
 */
#include "engine/map_view.h"
#include "mainwindow/pointer_tracking.h"

#include "engine/animation.h"
#include "engine/map_types.h"
#include "foundations/map_data.h"
#include "interaction_fixture.h"
#include "mainwindow/map_clicks.h"
#include "models/pointer_position.h"
#include "models/product_catalogue.h"

namespace sq {
namespace {

using PointerTrackingTest = InteractionFixture;

TEST_F(PointerTrackingTest, PositionTextsInTheirThreeForms) {
  EXPECT_EQ(FormatCursorPosition(true, -20.25, -10.5), "10.500\xB0S 20.250\xB0W");
  // The literal is split because a hex escape takes in every hex digit after it, and E is one. The
  // degree sign is the single byte B0, not UTF-8.
  EXPECT_EQ(FormatCursorPosition(true, 97.516, 35.468),
            "35.468\xB0N 97.516\xB0"
            "E");
  EXPECT_EQ(FormatCursorPosition(false, -20.25, -10.5), "10.50000000\xB0 S    20.25000000\xB0 W");
  // Changes the long form only from decimals to degrees, minutes and seconds: 10.5 becomes 10
  // degrees 30 minutes. The sign turns into the letter, S or W for negative values.
  ProgramSettings.TraditionalCoordinates = true;
  EXPECT_EQ(FormatCursorPosition(false, -20.25, -10.5), "10\xB0 30 '00\" S  20\xB0 15 '00\" W");
}

// Seconds that round up carry into the minutes and the degrees: no text ever shows 60 seconds or
// 60 minutes.
TEST_F(PointerTrackingTest, TraditionalSecondsCarryTheirRoundingUpward) {
  ProgramSettings.TraditionalCoordinates = true;
  // In the second case 59.6 seconds round to 60 and lift 29 minutes to 30. The longitude there
  // carries twice, through 60 minutes to 99 degrees. In the last case 30.4 rounds down and nothing
  // carries.
  const struct {
    double Longitude, Latitude;
    const char* Text;
  } cases[] = {
      {-98.9166666, 35.0, "35\xB0 00 '00\" N  98\xB0 55 '00\" W"},  // 54' 59.99999"
      {-98.99999, 10.0 + 29.0 / 60 + 59.6 / 3600, "10\xB0 30 '00\" N  99\xB0 00 '00\" W"},
      {97.0 + 12.0 / 60 + 30.4 / 3600, -0.5, "0\xB0 30 '00\" S  97\xB0 12 '30\" E"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatCursorPosition(false, c.Longitude, c.Latitude), c.Text) << c.Text;
}

TEST_F(PointerTrackingTest, ShortLatLonTexts) {
  // 35.25 lies exactly halfway between 35.2 and 35.3 and has to round up; rounding ties to the
  // even digit would give 35.2.
  EXPECT_EQ(FormatLatLon({-97.5, 35.25, 0}, false), "35.3\xB0 N    97.5\xB0 W");
  EXPECT_EQ(FormatLatLon({-97.5, 35.25, 0}, true), "35.25000\xB0 N    97.50000\xB0 W");
  EXPECT_EQ(FormatLatLon({151.2, -33.9, 0}, false), "33.9\xB0 S    151.2\xB0 E");
}

TEST_F(PointerTrackingTest, RadarSiteLabelBox) {
  // The box reaches from 4 pixels left of and above the site to 30 right and 12 below, edges
  // included: X 96 to 130 and Y 96 to 112 here.
  const TPoint s{100, 100};
  for (TPoint in : {TPoint{96, 96}, TPoint{130, 112}, TPoint{110, 100}})
    EXPECT_TRUE(LabelBoxHit(s, in.X, in.Y));
  for (TPoint out : {TPoint{95, 100}, TPoint{131, 100}, TPoint{100, 113}, TPoint{100, 95}})
    EXPECT_FALSE(LabelBoxHit(s, out.X, out.Y));
}

TEST_F(PointerTrackingTest, TheNearestRadarLineEndsAtTheSite) {
  InitRadarSites();
  const TMapPoint site = MapDataState.RadarSites[10].Position;
  const TNearestRadar nearest = NearestRadarSite(site);
  EXPECT_EQ(nearest.Site, 10);
  EXPECT_FLOAT_EQ(nearest.Miles, 0);

  // The view centred on site 10: the pointer at the centre is on the site.
  const TMapPoint map = GeoPointToMap(site, false);
  MapView.ViewCenterX = map.X;
  // Map rows grow southward while the view centre's Y grows northward, hence the minus sign.
  MapView.ViewCenterY = -map.Y;
  // Comes after the view is changed and before any hover call, so that screen positions are worked
  // out from the new view.
  Publish();
  TMapShapeLayer layer;
  // The line belongs in object 1, so the layer starts with object 0 alone and has to grow to two.
  layer.EditObjects().resize(1);
  ShowNearestRadar(layer, 400, 300);
  ASSERT_EQ(layer.Objects().size(), 2u);
  ASSERT_EQ(layer.Objects()[1].size(), 1u);
  const TShapeItem& line = layer.Objects()[1][0];
  EXPECT_EQ(line.Label.Text, "0 Miles");
  EXPECT_DOUBLE_EQ(line.Points[1].X, map.X);
  EXPECT_TRUE(line.Visible && line.HasLabel && line.Label.Boxed);
}

TEST_F(PointerTrackingTest, OnlyTheFirstBuoyUnderThePointerShowsItsMark) {
  MapView.MapScale = 1000;  // every buoy within a pixel of every other
  Publish();
  TMapShapeLayer layer;
  layer.EditObjects().assign(3, TShapeObject(2));
  // Item 1 of a buoy is its symbol, item 0 the hover mark.
  for (TShapeObject& object : layer.EditObjects())
    object[1].Visible = true;
  layer.EditObjects()[0][1].Visible = false;  // a buoy whose symbol is hidden has no hover mark
  const TPoint s = ScreenOfGeoPoint(Buoys[1].Position.X, Buoys[1].Position.Y);
  // The pointer is within reach of all three buoys. Number 0 drops out for its hidden symbol,
  // number 1 is the first that qualifies, and number 2 must stay unmarked.
  TrackBuoyHover(layer, s.X, s.Y);
  EXPECT_FALSE(layer.Objects()[0][0].Visible);
  EXPECT_TRUE(layer.Objects()[1][0].Visible);
  EXPECT_FALSE(layer.Objects()[2][0].Visible);
}

// Items tagged above 0 are value labels unless they have points (a track line's Tag is its
// system's index).
TShapeItem Tagged(int Tag, std::vector<TMapPoint2D> Points = {}) {
  TShapeItem item;
  item.Tag = Tag;
  item.Visible = true;
  // Has to come before the move below, which leaves Points empty and would turn a track line into
  // a label.
  item.HasLabel = Tag > 0 && Points.empty();
  item.Points = std::move(Points);
  return item;
}

TEST_F(PointerTrackingTest, ATrackPointShowsItsOwnDetailsOnly) {
  // Map (x, y) shows at screen (x, y) in this view.
  TMapShapeLayer layer;
  layer.EditObjects() = {{Tagged(0), Tagged(-1, {{100, 100}, {200, 100}, {300, 100}}), Tagged(1),
                          Tagged(2), Tagged(3), Tagged(4)}};
  // Two pixels from the third point, at (300, 100). Labels are tagged with the point's number
  // counted from 1, so the one tagged 3 is shown, which is item 4.
  TrackTropicalTrackHover(layer, 302, 98);
  const TShapeObject& object = layer.Objects()[0];
  EXPECT_TRUE(object[0].Visible);
  EXPECT_FALSE(object[2].Visible || object[3].Visible || object[5].Visible);
  EXPECT_TRUE(object[4].Visible);
  // Away from the track the label goes, while the item tagged 0 is left alone.
  TrackTropicalTrackHover(layer, 600, 500);
  EXPECT_TRUE(object[0].Visible);
  EXPECT_FALSE(object[4].Visible);
}

TEST_F(PointerTrackingTest, ASecondSystemsTrackLineStaysWhileThePointerMoves) {
  TMapShapeLayer layer;
  // The first item is a track line whose Tag happens to equal that of a label. Judged by the tag
  // alone, it would vanish whenever the pointer is not on the second point.
  layer.EditObjects() = {{Tagged(2, {{100, 100}, {200, 100}}), Tagged(-1, {{100, 100}, {200, 100}}),
                          Tagged(1), Tagged(2)}};
  for (const int x : {102, 202, 600}) {
    TrackTropicalTrackHover(layer, x, 100);
    EXPECT_TRUE(layer.Objects()[0][0].Visible) << x;
  }
}

// A main window whose ship reports lie at the given map points.
class ShipHost : public RecordingHost {
public:
  int ShipReportCount() override { return int(Ships.size()); }
  // Does no range check: Report has to be below ShipReportCount.
  TMapPoint ShipReportPosition(int Report) override { return Ships[std::size_t(Report)]; }
  std::vector<TMapPoint> Ships;
};

TEST_F(PointerTrackingTest, OnlyTheFirstMarkableShipUnderThePointerShowsItsRing) {
  // Longitude x and latitude -y show at screen (x, y); all three ships within 7 pixels.
  ShipHost ships;
  ships.Ships = {{100, -100, 0}, {104, -100, 0}, {109, -100, 0}};
  InstallInteractionHost(&ships);
  TMapShapeLayer layer;
  // Item 0 is the ring, item 1 the dot. Visible alone cannot tell which ships may be marked, since
  // ring 2 is hidden after the first call and shown by the second; ring 0 stands apart by its tag
  // of -1.
  layer.EditObjects() = {{Tagged(-1), Tagged(0)}, {Tagged(1), Tagged(1)}, {Tagged(2), Tagged(2)}};
  layer.EditObjects()[0][0].Visible = false;  // an older report: no ring to show
  TrackShipHover(layer, 102, 100);
  const std::vector<TShapeObject>& objects = layer.Objects();
  EXPECT_FALSE(objects[0][0].Visible);
  EXPECT_TRUE(objects[1][0].Visible);
  EXPECT_FALSE(objects[2][0].Visible) << "only the first ship under the pointer is marked";
  // 116 - 109 = 7 still hits, while 117 below is 8 away and misses.
  TrackShipHover(layer, 116, 100);  // 7 pixels from the third ship only
  EXPECT_FALSE(objects[1][0].Visible);
  EXPECT_TRUE(objects[2][0].Visible);
  TrackShipHover(layer, 117, 100);
  EXPECT_FALSE(objects[2][0].Visible);
  for (const TShapeObject& object : objects)
    EXPECT_TRUE(object[1].Visible) << "the dots stay";
  // Puts the fixture's host back before the local one goes out of scope.
  InstallInteractionHost(&host_);
}

TEST_F(PointerTrackingTest, InvestAndModelPositionsShowTheirValuesOnlyUnderThePointer) {
  // A track's line, dots and symbol (or name) share the positions' points but never answer.
  const auto track = [] {
    // The line, a dot, the name, then one value item for each position. The name has the same tag
    // and point as the first value, so those two cannot tell them apart.
    TShapeObject object{Tagged(0, {{200, 100}, {100, 100}}), Tagged(0, {{200, 100}}),
                        Tagged(1, {{200, 100}}), Tagged(1, {{200, 100}}), Tagged(1, {{100, 100}})};
    for (std::size_t i = 3; i < object.size(); ++i)
      object[i].Visible = object[i].HasLabel = false;
    object[2].HasLabel = true;
    return object;
  };
  TMapShapeLayer invest, models;
  invest.EditObjects() = {track()};
  models.EditObjects() = {track()};
  TrackInvestHover(invest, 108, 95, false);  // within 9 pixels of the second position
  // The last argument picks what is switched: false sets Visible, true sets HasLabel and leaves
  // Visible as it is.
  TrackInvestHover(models, 108, 95, true);
  const TShapeObject &best = invest.Objects()[0], &model = models.Objects()[0];
  EXPECT_TRUE(best[4].Visible);
  EXPECT_FALSE(best[3].Visible);
  EXPECT_TRUE(best[0].Visible && best[1].Visible && best[2].Visible);
  EXPECT_TRUE(model[4].HasLabel);
  EXPECT_FALSE(model[4].Visible) << "the model group decides whether the item is shown";
  EXPECT_FALSE(model[3].HasLabel);
  EXPECT_TRUE(model[2].HasLabel) << "the model's name stays";
  TrackInvestHover(invest, 110, 100, false);  // 10 pixels away
  TrackInvestHover(models, 110, 100, true);
  EXPECT_FALSE(best[4].Visible);
  EXPECT_FALSE(model[4].HasLabel);
}

TEST_F(PointerTrackingTest, RiverGaugesAndReconPointsHighlightTheFirstUnderThePointer) {
  TMapShapeLayer gauges;
  gauges.EditObjects() = {{Tagged(0x0000FF, {{100, 100}}), Tagged(0x00FF00, {{104, 100}})}};
  // Two pixels from both gauges, so the order in the object decides and only the first gets its
  // label.
  TrackRiverGaugeHover(gauges, 102, 100);
  EXPECT_TRUE(gauges.Objects()[0][0].HasLabel);
  EXPECT_EQ(gauges.Objects()[0][0].Size, 1.0);
  EXPECT_FALSE(gauges.Objects()[0][1].HasLabel);
  EXPECT_EQ(gauges.Objects()[0][1].Size, 8.0);
  // The gauge's Tag holds its own colour, which it shows when the pointer is not on it. Recon
  // points below use one fixed colour instead.
  EXPECT_EQ(gauges.Objects()[0][1].Color, ColorToTriple(0x00FF00));

  TMapShapeLayer recon;
  recon.EditObjects() = {{Tagged(0, {{100, 100}})}, {Tagged(0, {{300, 300}})}};
  // 9 pixels below the second point, which still counts as a hit.
  TrackReconHover(recon, 300, 309);
  EXPECT_FALSE(recon.Objects()[0][0].HasLabel);
  EXPECT_EQ(recon.Objects()[0][0].Color, ColorToTriple(0xFF00FF));
  EXPECT_TRUE(recon.Objects()[1][0].HasLabel);
}

TEST_F(PointerTrackingTest, ACountyUnderTheProbeStartsItsPulseOnce) {
  // County outline 0 of the detailed set: map rows 100..200, columns 100..200.
  MapDataState.CachedShapePoints = {{},
                                    {{{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}}}};
  EXPECT_EQ(CountyAtWorldPoint({150, -150, 0}), 0);
  EXPECT_EQ(CountyAtWorldPoint({250, -150, 0}), -1);

  // The county layer is looked up as item 2 of category 2, so the list needs at least three items.
  ProductCategories[2].Items.resize(3);
  auto owned = std::make_shared<TMapShapeLayer>();
  owned->EditObjects() = {{Tagged(CountyFipsCodes[0])}, {Tagged(1)}, {Tagged(CountyFipsCodes[0])}};
  // Taken before the pointer is moved into the table; the layer itself stays where it is, so the
  // reference remains good.
  const TMapShapeLayer& layer = *owned;
  ProductCategories[2].Items[2].Layer = std::move(owned);
  MapClicksState.CountyProbeActive = true;
  // No county yet, so the first move counts as entering one.
  PointerTrackingState.HoverCountyIndex = -1;
  DrawPanelMouseMove(150, 150, false, false);
  ASSERT_TRUE(layer.Pulse);
  const TMapCountyPulseAnimation* pulse = layer.Pulse.get();
  // Indexes of layer objects, not county codes: objects 0 and 2 both carry the code of county 0,
  // object 1 another.
  EXPECT_EQ(pulse->Counties, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(pulse->Period, 750u);
  EXPECT_EQ(PointerTrackingState.HoverCountyIndex, 0);
  DrawPanelMouseMove(160, 150, false, false);  // the same county: the pulse goes on
  // The same address shows that the pulse was not replaced, which would have started it afresh.
  EXPECT_EQ(layer.Pulse.get(), pulse);

  // The table is global, so the layer made here must not stay in it for later tests.
  ProductCategories[2].Items.clear();
}

TEST_F(PointerTrackingTest, TheMoveWritesTheReadOutAndCursor) {
  DrawPanelMouseMove(250, 100, false, false);
  EXPECT_EQ(FrameState.CursorPos, (TPoint{250, 100}));
  // Screen (250, 100) reads as longitude 250 and latitude -100, in the long form.
  EXPECT_EQ(ScreenElementsState.InfoBarText, FormatCursorPosition(false, 250, -100));
}

}  // namespace
}  // namespace sq

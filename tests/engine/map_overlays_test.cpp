// Map overlays drawn in headless frames: region picks, ruler circle, GPS trail, city points.

#include "engine/map_overlays.h"

#include <gtest/gtest.h>

#include "engine/hit_tests.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

// Each limit belongs to the larger class: 500000 already gets the large font and 100000 the medium
// one.
TEST(CityLabelFont, ByPopulation) {
  TFrameContext context;
  context.CityFontSmall = 11;
  context.CityFontMedium = 12;
  context.CityFontLarge = 13;
  EXPECT_EQ(CityLabelFont(context, 500000), 13);
  EXPECT_EQ(CityLabelFont(context, 499999), 12);
  EXPECT_EQ(CityLabelFont(context, 100000), 12);
  EXPECT_EQ(CityLabelFont(context, 99999), 11);
}

class MapOverlaysTest : public MapFrameFixture {
protected:
  void SetUp() override {
    MapFrameFixture::SetUp();
    // The overlay state is global, so it goes back to its defaults before each test sets the parts
    // it needs.
    MapOverlayState = {};
    FrameState.FrameStages.MapOverlays = DrawMapOverlays;
  }
  static int Red(gfx::DeviceColor c) { return Channel(c, 16); }
  int LitPixels() const {
    int lit = 0;
    for (int y = 0; y < kPanelHeight; ++y)
      lit += LitWidth(y);
    return lit;
  }
};

// The two cases drag the same rectangle, columns 50 to 150 and rows 20 to 80, from opposite
// corners. Its fill is translucent, so red at the centre is about 100 over black, and row 95 lies
// below it.
TEST_F(MapOverlaysTest, RegionPickFillsFromAnchorToPointerEitherWay) {
  struct Case {
    TMapPoint anchor;
    TPoint cursor;
  };
  const Case cases[] = {{{50.5, -20.5, 0}, {150, 80}}, {{150.5, -80.5, 0}, {50, 20}}};
  for (const Case& c : cases) {
    // The far corner starts out empty; drawing the frame fills it from the cursor, turning row 80
    // into map y -80.
    MapOverlayState.ModelRegion = {true, c.anchor, {}};
    FrameState.CursorPos = c.cursor;
    RenderMapFrame(true, false, false);
    const int inside = Red(Pixel(100, 50));
    EXPECT_GT(inside, 80) << c.cursor.X;
    EXPECT_LT(inside, 120) << c.cursor.X;
    EXPECT_EQ(Pixel(100, 95), kOpaqueBlack);
    EXPECT_DOUBLE_EQ(MapOverlayState.ModelRegion.Corner.X, c.cursor.X);
    EXPECT_DOUBLE_EQ(MapOverlayState.ModelRegion.Corner.Y, -c.cursor.Y);
  }
}

TEST_F(MapOverlaysTest, PickWithoutAnchorDrawsOnlyItsCrossHair) {
  // An anchor x of 0 counts as not yet set, even though y is -20. The corner therefore stays empty
  // and no rectangle is filled.
  MapOverlayState.Selection = {true, {0, -20, 0}, {}};
  FrameState.CursorPos = {150, 80};
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(100, 50), kOpaqueBlack);
  EXPECT_EQ(Pixel(150, 10), gfx::MakeDeviceColor(255, 255, 255, 0));  // yellow vertical hair
  EXPECT_EQ(MapOverlayState.Selection.Corner, TMapPoint{});
}

TEST_F(MapOverlaysTest, RulerCircleAtTheOriginIsNotDrawn) {
  // A centre at the origin means no circle, even with a radius set.
  HitTestsState.RulerCircleCenter = {0, 0, 0};
  HitTestsState.RulerCircleRadius = 30;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(LitPixels(), 0);

  HitTestsState.RulerCircleCenter = {100.5, -50.5, 0};
  RenderMapFrame(true, false, false);
  // The top falls near row 50 - 30 = 20. Taking the brightest of five rows allows for a soft edge
  // or a shift of a pixel.
  int top = 0;
  for (int y = 18; y <= 22; ++y)
    top = std::max(top, Red(Pixel(100, y)));
  EXPECT_GT(top, 100);  // the circle's top, 30 units above the centre
  EXPECT_EQ(Pixel(100, 60), kOpaqueBlack);
}

// One mark in the overlay's first object is not enough; the trail appears once a second is added.
// The marks sit on row 60, clear of the rows measured.
TEST_F(MapOverlaysTest, GpsTrailNeedsBothMarkItems) {
  TMapShapeLayer overlay;
  overlay.Visible = true;
  TShapeItem mark;
  mark.SpriteIndex = -1;
  mark.Points = {{60, 60}};
  overlay.EditObjects() = {{mark}};
  MapOverlayState.OverlayLayer = &overlay;
  MapOverlayState.GpsTrack = {{20.5, 30.5, 0}, {180.5, 30.5, 0}};
  RenderMapFrame(true, false, false);
  EXPECT_EQ(LitWidth(30), 0);

  overlay.EditObjects()[0].push_back(mark);
  RenderMapFrame(true, false, false);
  // The trail runs along 30.5 and may light either row, so both are counted; it spans 160 columns.
  EXPECT_GT(LitWidth(30) + LitWidth(31), 100);
  MapOverlayState.ShowGpsTrack = false;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(LitWidth(30) + LitWidth(31), 0);
}

TEST_F(MapOverlaysTest, CityPointsByStyle) {
  TMapLabel label;
  // A blank text lights no pixels, so whatever is lit belongs to the city points.
  label.Text = " ";
  label.Position = {100.5, 40.5, 0};
  label.Visible = true;
  TMapLabel second = label;
  second.Position = {20.5, 80.5, 0};
  MapOverlayState.MapLabels = {label, second};
  MapOverlayState.CityLabelShadow = 0;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(100, 40), gfx::MakeDeviceColor(255, 255, 255, 255));
  // Style 1 leaves the centre pixel dark, and style 2 lights pixels two to the right and two above
  // it.
  MapOverlayState.CityPointStyle = 1;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(100, 40), kOpaqueBlack);
  MapOverlayState.CityPointStyle = 2;
  RenderMapFrame(true, false, false);
  EXPECT_NE(Pixel(102, 40), kOpaqueBlack);
  EXPECT_NE(Pixel(100, 38), kOpaqueBlack);
  MapOverlayState.MapLabels[0].Visible = MapOverlayState.MapLabels[1].Visible = false;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(LitPixels(), 0);
}

}  // namespace
}  // namespace sq

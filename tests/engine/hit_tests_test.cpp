/*
 * Checks which ruler handles, storm markers and navigator buttons lie under a pointer position,
 * without drawing anything. The fixture publishes a view snapshot and a world file, through which
 * map and geographic positions become pixels. Ruler tests leave their answer in the Hot flags of
 * HitTestsState as well as in the return value, storm tests return an index or -1, and button
 * tests read the pointer from FrameState. TearDown resets this shared state so that one test
 * cannot affect the next.
 */
#include "engine/hit_tests.h"

#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/frame.h"
#include "support/flat_view.h"

namespace sq {
namespace {

// A flat view without a device: world point (x, y) lies at screen (x, -y) when the view is
// centred on (400, -300) at scale 1 on an 800 x 600 panel.
class HitTestsTest : public testing::Test {
protected:
  void SetUp() override {
    PublishViewSnapshot(sqtest::FlatView(1, 400, -300, 800, 600));
    // The world file is passed by address; as a fixture member it outlives the test body and
    // TearDown.
    SetActiveWorldFile(&world_, 800, 600);
  }
  void TearDown() override { ResetEngineState(); }

  // One degree per pixel from (0 E, 0 N): longitude x and latitude -y sit at map (x, y).
  TWorldFile world_{0, 0, 1, -1};
};

TEST_F(HitTestsTest, PathPointsWithinFivePixelsBecomeHot) {
  HitTestsState.RulerPathPoints = {{{105, -100, 0}}, {{106, -100, 0}}, {{100, -96, 0}}};
  EXPECT_TRUE(HitTestRulerPath(100, 100));
  EXPECT_TRUE(HitTestsState.RulerPathPoints[0].Hot);
  EXPECT_FALSE(HitTestsState.RulerPathPoints[1].Hot);  // six pixels away
  EXPECT_TRUE(HitTestsState.RulerPathPoints[2].Hot);
  // A miss must also clear the flags that the previous call set.
  EXPECT_FALSE(HitTestRulerPath(300, 300));
  EXPECT_FALSE(HitTestsState.RulerPathPoints[0].Hot || HitTestsState.RulerPathPoints[2].Hot);
}

TEST_F(HitTestsTest, LineEndsAndCircleHandles) {
  HitTestsState.RulerLinePoints = {TRulerPoint{{10, -10, 0}}, TRulerPoint{{50, -50, 0}}};
  EXPECT_TRUE(HitTestRulerLine(52, 47));
  EXPECT_FALSE(HitTestsState.RulerLinePoints[0].Hot);
  EXPECT_TRUE(HitTestsState.RulerLinePoints[1].Hot);

  HitTestsState.RulerCircleCenter = {200, -200, 0};
  HitTestsState.RulerCircleRadius = 40;
  EXPECT_TRUE(HitTestRulerCircle(240, 203));
  EXPECT_FALSE(HitTestsState.RulerCenterHot);
  EXPECT_TRUE(HitTestsState.RulerRadiusHot);
  EXPECT_TRUE(HitTestRulerCircle(200, 200));
  EXPECT_TRUE(HitTestsState.RulerCenterHot);
  // This point is 20 pixels from both the centre and the circle, so the interior is no handle.
  EXPECT_FALSE(HitTestRulerCircle(220, 200));
}

TEST_F(HitTestsTest, StormReportMarkerBoxForSizeEight) {
  const TPoint s{100, 100};
  // The box is inclusive and reaches higher above the anchor than below: x from 93 to 109, y from
  // 81 to 103. The second list steps one pixel over each side.
  for (TPoint in : {TPoint{93, 81}, TPoint{109, 103}, TPoint{100, 100}, TPoint{93, 103}})
    EXPECT_TRUE(StormReportBoxHit(s, 8, in)) << in.X << "," << in.Y;
  for (TPoint out : {TPoint{92, 100}, TPoint{100, 104}, TPoint{110, 100}, TPoint{100, 80}})
    EXPECT_FALSE(StormReportBoxHit(s, 8, out)) << out.X << "," << out.Y;
}

TEST_F(HitTestsTest, HiddenKindsAreSkippedForTheNextReport) {
  // Both at longitude 100, latitude -100: screen (100, 100).
  const TStormReportMark reports[] = {{0, 100, -100}, {2, 100, -100}};
  TStormReportDisplay display{8, true, true, true};
  EXPECT_EQ(StormReportAt(reports, display, {100, 95}), 0);
  display.ShowHail = false;
  // Indexes refer to the whole array, so skipping the hidden first report still gives 1, not 0.
  EXPECT_EQ(StormReportAt(reports, display, {100, 95}), 1);
  display.ShowWind = false;
  EXPECT_EQ(StormReportAt(reports, display, {100, 95}), -1);
  EXPECT_EQ(StormReportAt({}, display, {100, 95}), -1);
}

TEST_F(HitTestsTest, StormCellsByMapRow) {
  const TMapPoint cells[] = {{300, 200, 0}, {100, 100, 0}};
  // The pointer is 5 pixels off on both axes, about 7.1 in a straight line, so the tolerance
  // applies per axis.
  EXPECT_EQ(StormCellAt(cells, {105, 95}), 1);
  EXPECT_EQ(StormCellAt(cells, {106, 100}), -1);
  EXPECT_EQ(StormCellAt(cells, {300, 200}), 0);
}

TEST_F(HitTestsTest, NavigatorButtonsAreStrictlyInsideAndNeedTheViewControls) {
  // Pixels (700, 500) to (780, 420).
  ScreenElementsState.PanButtonRect = {{0.75, 2.0 / 3}, {0.95, 0.4}};
  // Element coordinates run from -1 to 1 across the panel: (0.75 + 1) / 2 * 800 = 700 and (0.4 +
  // 1) / 2 * 600 = 420.
  FrameState.CursorPos = {740, 460};
  EXPECT_TRUE(CursorOverPanButton());
  FrameState.CursorPos = {700, 460};  // on the edge
  EXPECT_FALSE(CursorOverPanButton());
  FrameState.CursorPos = {740, 420};
  EXPECT_FALSE(CursorOverPanButton());
  FrameState.CursorPos = {740, 460};
  ViewNavigationState.ShowViewControls = false;
  EXPECT_FALSE(CursorOverPanButton());
  ViewNavigationState.ShowViewControls = true;
  // The pointer is still at (740, 460), so lending ScreenElementRect the pan button's area puts it
  // over zoom-out but not over zoom-in.
  ScreenElementsState.ScreenElementRect = ScreenElementsState.PanButtonRect;
  EXPECT_TRUE(CursorOverZoomOutButton());
  EXPECT_FALSE(CursorOverZoomInButton());
}

}  // namespace
}  // namespace sq

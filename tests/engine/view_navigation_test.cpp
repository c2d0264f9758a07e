/*
 * Checks the arithmetic that turns zoom steps, drags and drag boxes into a new map scale or
 * centre. The cases place a scale, a saved centre or a press position in the shared MapView and
 * ViewNavigationState, call the functions, and compare the results. Scale limits appear
 * throughout: a result past either end comes back as MinMapScale or MaxMapScale.
 */
#include "engine/map_view.h"
#include "engine/view_navigation.h"

#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/render.h"
#include "support/flat_view.h"

namespace sq {
namespace {

class ViewNavigationTest : public testing::Test {
protected:
  // MapView and ViewNavigationState outlive a test, so a scale or press position left behind would
  // change what the next test starts from.
  void TearDown() override { ResetEngineState(); }
};

TEST_F(ViewNavigationTest, OneZoomStepFollowsTheScaleBands) {
  struct Case {
    double Scale;
    bool Outward;
    double Expected;
  };
  // The step depends on the scale it leaves: 0.2 at 3.5, 0.5 at 3.6, 0.05 at 0.4. The last two
  // cases would step past a limit and are held there.
  const Case cases[] = {{3.5, true, 3.7},          {3.5, false, 3.3}, {0.5, false, 0.3},
                        {3.6, false, 3.1},         {0.4, true, 0.45}, {18, true, 18},
                        {0.05, false, MinMapScale}};
  for (const Case& c : cases)
    EXPECT_NEAR(ClampZoom(ZoomStepFrom(c.Scale, c.Outward, 1)), c.Expected, 1e-12)
        << c.Scale << (c.Outward ? " out" : " in");
}

TEST_F(ViewNavigationTest, FractionsOfAStepAndTheLimits) {
  // Steps need not be whole: 2.4 steps of 0.2 take 0.48 off the scale.
  EXPECT_NEAR(ZoomStepFrom(1.0, false, 2.4), 1.0 - 0.48, 1e-12);
  EXPECT_EQ(ClampZoom(18.5), MaxMapScale);
  EXPECT_EQ(ClampZoom(-1), MinMapScale);
  EXPECT_EQ(ClampZoom(2), 2);
  MapView.MapScale = 3.5;
  EXPECT_NEAR(ZoomStep(true, 1), 3.7, 1e-12);
}

TEST_F(ViewNavigationTest, ALeftDragMovesTheCentreByTheDragTimesTheScale) {
  MapView.MapScale = 2.5;
  ViewNavigationState.SavedCenterX = 100;
  ViewNavigationState.SavedCenterY = -50;
  const double w = 800, h = 600;
  RecordPressOffsets(300, 200, w, h);
  // The pointer moved 40 right and 10 up: the map follows, the centre moves the other way.
  EXPECT_DOUBLE_EQ(PanCenterX(340, w, MapView.MapScale), 100 - 40 * 2.5);
  EXPECT_DOUBLE_EQ(PanCenterY(190, h, MapView.MapScale), -50 - 10 * 2.5);
  EXPECT_DOUBLE_EQ(PanCenterX(ViewNavigationState.PressX, w, MapView.MapScale),
                   ViewNavigationState.SavedCenterX);
}

TEST_F(ViewNavigationTest, RightDragZoomsQuadraticallyInTheDistance) {
  ViewNavigationState.PressY = 300;
  ViewNavigationState.PressScale = 1.0;
  EXPECT_NEAR(DragZoomScale(270, 600), 1.05, 1e-12);  // 30 up: out by 30² / 600 / 30
  EXPECT_NEAR(DragZoomScale(330, 600), 0.95, 1e-12);  // 30 down: in
  EXPECT_EQ(DragZoomScale(300, 600), 1.0);
  // The pointer is 300 up, which adds 300² / 600 / 30 = 5; the sum 22.99 is cut to the upper
  // limit.
  ViewNavigationState.PressScale = 17.99;
  EXPECT_EQ(DragZoomScale(0, 600), MaxMapScale);
}

TEST_F(ViewNavigationTest, TheDragBoxKeepsThePanelsAspectAndReachesThePointer) {
  const TMapExtents view{0, 0, 800, -400};  // twice as wide as high
  const TMapPoint anchor{100, -100, 0};
  // Farther along X: half-width 50, half-height 25 (the ratio's sign turns the rows over).
  EXPECT_EQ(DragBoxExtents({150, -110, 0}, anchor, view), (TMapExtents{50, -125, 150, -75}));
  // Farther along Y: half-height 40, half-width 80.
  EXPECT_EQ(DragBoxExtents({110, -140, 0}, anchor, view), (TMapExtents{180, -60, 20, -140}));
  const TMapExtents box = DragBoxExtents({150, -110, 0}, anchor, view);
  // The box is 100 map units wide; 2.0 * 100 / 800 gives a scale of 0.25.
  EXPECT_DOUBLE_EQ(DragBoxScale(box, 2.0, 800), 2.0 * 100 / 800);
}

TEST_F(ViewNavigationTest, ABoxOfNoWidthZoomsToTheLowerLimit) {
  const TMapExtents view{0, 0, 800, -400};
  const TMapPoint anchor{100, -100, 0};
  // Pointer and anchor coincide, so the width is 0 and the computed scale 0 is raised to the
  // limit.
  EXPECT_EQ(DragBoxScale(DragBoxExtents(anchor, anchor, view), 3.5, 800), MinMapScale);
}

TEST_F(ViewNavigationTest, PanelExtentsComeFromTheScreenCorners) {
  PublishViewSnapshot(sqtest::FlatView(2, 4000, -2000, 800, 600));
  // Half the panel is 400 by 300 pixels; at scale 2 that is 800 and 600 map units either side of
  // the centre. Y grows upwards, so the top is -1400.
  EXPECT_EQ(PanelMapExtents(800, 600), (TMapExtents{3200, -1400, 4800, -2600}));
}

}  // namespace
}  // namespace sq

#include "mainwindow/navigation.h"

#include "engine/screen_elements.h"
#include "engine/video_clock.h"
#include "interaction_fixture.h"

namespace sq {
namespace {

using NavigationTest = InteractionFixture;

TEST_F(NavigationTest, OneWheelNotchAtThreePointFiveBothWays) {
  MapScale = 3.5;
  MapWheel(-1);
  EXPECT_NEAR(MapScale, 3.7, 1e-12);
  MapScale = 3.5;
  MapWheel(1);
  EXPECT_NEAR(MapScale, 3.3, 1e-12);
  MapScale = 18;
  MapWheel(-3);  // one step whatever the size
  EXPECT_EQ(MapScale, 18);
}

TEST_F(NavigationTest, AWheelEventWithoutAWholeNotchStillDrawsAndRecords) {
  MapScale = 2;
  MapWheel(0);
  EXPECT_EQ(MapScale, 2);
  EXPECT_EQ(host_.Count("frame"), 1);
  EXPECT_EQ(host_.Count("camera"), 1);
  EXPECT_EQ(host_.Count("scrollstop"), 1);
}

TEST_F(NavigationTest, TouchpadFractionsAddUpToNotches) {
  TWheelAccumulator wheel;
  EXPECT_EQ(wheel.Add(60), 0);
  EXPECT_EQ(wheel.Add(60), 1);
  EXPECT_EQ(wheel.Add(-100), 0);
  EXPECT_EQ(wheel.Add(-150), -2);
  EXPECT_EQ(wheel.Add(240), 1);  // 10 left over from before
}

TEST_F(NavigationTest, ALeftDragMovesTheCentreByTheDragTimesTheScale) {
  MapScale = 2.5;
  MapPanelMouseDown(PressAt(300, 200, MouseLeft));
  ASSERT_TRUE(DragPanning);
  ApplyDragUpdate(340, 190);
  EXPECT_DOUBLE_EQ(ViewCenterX, 400 - 40 * 2.5);
  EXPECT_DOUBLE_EQ(ViewCenterY, -300 - 10 * 2.5);
  NavigationReleaseSteps();
  EXPECT_FALSE(DragPanning);
  EXPECT_EQ(MouseDownButton, MouseNone);
  EXPECT_DOUBLE_EQ(SavedCenterX, ViewCenterX);
  EXPECT_EQ(host_.Count("labels"), 1);
}

TEST_F(NavigationTest, ARightDragUpwardZoomsOut) {
  MapScale = 1.0;
  MapPanelMouseDown(PressAt(400, 300, MouseRight));
  ApplyDragUpdate(400, 270);
  EXPECT_NEAR(MapScale, 1.05, 1e-12);
}

TEST_F(NavigationTest, BothButtonsReleasedInPlaceZoomToTheLimitAroundThePoint) {
  TPointerPress press = PressAt(200, 100, MouseRight);
  press.LeftDown = true;
  MapPanelMouseDown(press);
  EXPECT_FALSE(DragPanning);
  ASSERT_TRUE(DragBoxActive);
  FinishDragBox(200, 100);
  EXPECT_FALSE(DragBoxActive);
  EXPECT_EQ(MapScale, MinMapScale);
  EXPECT_DOUBLE_EQ(ViewCenterX, 200);
  EXPECT_DOUBLE_EQ(ViewCenterY, -100);
}

TEST_F(NavigationTest, WithSmoothCameraTheDragBoxFlies) {
  ProgramSettings.SmoothCamera = true;
  TPointerPress press = PressAt(200, 100, MouseLeft);
  press.RightDown = true;
  MapPanelMouseDown(press);
  FinishDragBox(300, 110);
  ASSERT_EQ(CameraFlightsState.CameraFlights.size(), 1u);
  EXPECT_EQ(CameraFlightsState.CameraFlights[0].Duration, 250);
  EXPECT_FALSE(CameraFlightsState.CameraFlights[0].ZoomOutIn);
  EXPECT_DOUBLE_EQ(CameraFlightsState.CameraFlights[0].ToCenter.Y, -100);
  EXPECT_DOUBLE_EQ(CameraFlightsState.CameraFlights[0].ToScale, 200.0 / 800);
}

TEST_F(NavigationTest, ADoubleClickFliesTowardsThePointer) {
  MapScale = 1.0;
  TPointerPress press = PressAt(500, 350, MouseLeft);
  press.DoubleClick = true;
  MapPanelMouseDown(press);
  press.Button = MouseRight;
  MapPanelMouseDown(press);
  ASSERT_EQ(CameraFlightsState.CameraFlights.size(), 2u);
  EXPECT_EQ(CameraFlightsState.CameraFlights[0].Duration, 200);
  EXPECT_TRUE(CameraFlightsState.CameraFlights[0].ZoomOutIn);
  EXPECT_DOUBLE_EQ(CameraFlightsState.CameraFlights[0].ToCenter.X, 500);
  EXPECT_DOUBLE_EQ(CameraFlightsState.CameraFlights[0].ToCenter.Y, -350);
  EXPECT_NEAR(CameraFlightsState.CameraFlights[0].ToScale, 0.52, 1e-12);
  EXPECT_NEAR(CameraFlightsState.CameraFlights[1].ToScale, 1.48, 1e-12);
}

TEST_F(NavigationTest, ArrowKeysPanFifteenPixelsButNotDuringADrag) {
  MapScale = 2;
  ArrowKeyPan(TArrowKey::Right);
  EXPECT_DOUBLE_EQ(ViewCenterX, 430);
  ArrowKeyPan(TArrowKey::Up);
  EXPECT_DOUBLE_EQ(ViewCenterY, -270);
  EXPECT_DOUBLE_EQ(SavedCenterY, -270);
  EXPECT_EQ(host_.Count("camera"), 2);
  DragPanning = true;
  ArrowKeyPan(TArrowKey::Left);
  EXPECT_DOUBLE_EQ(ViewCenterX, 430);
}

TEST_F(NavigationTest, AQuickClickOnTheZoomInButtonZoomsOneStepAndAHoldDoesNot) {
  ZoomInButtonRect = {{0.5, 0.5}, {0.9, 0.1}};  // pixels (600, 450) to (760, 330)
  const TPointerPress press = PressAt(700, 400, MouseLeft);
  MapScale = 3.5;
  MapPanelMouseDown(press);
  EXPECT_FALSE(DragPanning);
  EXPECT_EQ(host_.Count("timer 1"), 1);
  NavigationReleaseSteps();
  EXPECT_NEAR(MapScale, 3.3, 1e-12);

  MapPanelMouseDown(press);
  ZoomInPressTick = EngineTickCount() - 1000;  // held for a second: zoomed frame by frame
  NavigationReleaseSteps();
  EXPECT_NEAR(MapScale, 3.3, 1e-12);
  ZoomInButtonRect = {};
}

TEST_F(NavigationTest, KeyZoomAtTheLimitStillRestartsLabelsAndRecords) {
  MapScale = 18;
  KeyZoom(true);
  EXPECT_EQ(MapScale, 18);
  EXPECT_EQ(host_.Count("labels"), 1);
  EXPECT_EQ(host_.Count("camera"), 1);
  MapBackForward(true);
  EXPECT_NEAR(MapScale, 17.5, 1e-12);
}

TEST_F(NavigationTest, AnEndedFlightCommitsTheViewThroughTheHost) {
  InstallMapInteractionStages();
  QueueCameraFlight({10, 20, 0}, 0, false, 2.0);
  TFrameContext context;
  context.FrameStart = VideoTickCount();
  EXPECT_TRUE(FrameState.FrameStages.CameraFlights(context));
  EXPECT_EQ(host_.Count("labels"), 1);
  EXPECT_EQ(host_.Count("camera"), 1);
  ScreenElementSources.NavigatorZoom(true);
  EXPECT_NEAR(MapScale, 2.2, 1e-12);
  FrameState.FrameStages = {};
  ScreenElementSources = {};
  ResetCameraFlightsState();
}

}  // namespace
}  // namespace sq

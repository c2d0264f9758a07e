/*
 * Drives the map's navigation input by hand and reads the outcome from the global view, drag and
 * flight states. The tests feed in wheel, press, drag or key calls, then compare the centre and
 * scale in MapView and count what the recording host was told. The expected numbers rest on a
 * panel of 800 by 600 pixels centred on (400, -300), with Y growing northward and a larger scale
 * meaning a wider view. A drag needs a press first and a release or a box finish last.
 */
#include "engine/map_view.h"
#include "mainwindow/navigation.h"

#include "engine/screen_elements.h"
#include "engine/video_clock.h"
#include "interaction_fixture.h"

namespace sq {
namespace {

using NavigationTest = InteractionFixture;

TEST_F(NavigationTest, OneWheelNotchAtThreePointFiveBothWays) {
  MapView.MapScale = 3.5;
  MapWheel(-1);
  EXPECT_NEAR(MapView.MapScale, 3.7, 1e-12);
  MapView.MapScale = 3.5;
  MapWheel(1);
  EXPECT_NEAR(MapView.MapScale, 3.3, 1e-12);
  // 18 is the upper limit, so zooming out from it leaves the scale alone.
  MapView.MapScale = 18;
  MapWheel(-3);  // one step whatever the size
  EXPECT_EQ(MapView.MapScale, 18);
}

TEST_F(NavigationTest, AWheelEventWithoutAWholeNotchStillDrawsAndRecords) {
  MapView.MapScale = 2;
  MapWheel(0);
  EXPECT_EQ(MapView.MapScale, 2);
  EXPECT_EQ(host_.Count("frame"), 1);
  EXPECT_EQ(host_.Count("camera"), 1);
  EXPECT_EQ(host_.Count("scrollstop"), 1);
}

TEST_F(NavigationTest, TouchpadFractionsAddUpToNotches) {
  TWheelAccumulator wheel;
  EXPECT_EQ(wheel.Add(60), 0);
  EXPECT_EQ(wheel.Add(60), 1);
  EXPECT_EQ(wheel.Add(-100), 0);
  // The sum is -250 at 120 units a notch. It is cut towards zero to -2 and keeps -10, so the next
  // 240 make 230: one notch.
  EXPECT_EQ(wheel.Add(-150), -2);
  EXPECT_EQ(wheel.Add(240), 1);  // 10 left over from before
}

TEST_F(NavigationTest, ALeftDragMovesTheCentreByTheDragTimesTheScale) {
  MapView.MapScale = 2.5;
  MapPanelMouseDown(PressAt(300, 200, MouseLeft));
  ASSERT_TRUE(ViewNavigationState.DragPanning);
  ApplyDragUpdate(340, 190);
  // The map follows the pointer, so the centre goes the other way: 40 pixels right at 2.5 take X
  // from 400 to 300, and 10 pixels up take Y from -300 to -325.
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, 400 - 40 * 2.5);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterY, -300 - 10 * 2.5);
  NavigationReleaseSteps();
  EXPECT_FALSE(ViewNavigationState.DragPanning);
  EXPECT_EQ(MapState.MouseDownButton, MouseNone);
  EXPECT_DOUBLE_EQ(ViewNavigationState.SavedCenterX, MapView.ViewCenterX);
  EXPECT_EQ(host_.Count("labels"), 1);
}

TEST_F(NavigationTest, ARightDragUpwardZoomsOut) {
  MapView.MapScale = 1.0;
  MapPanelMouseDown(PressAt(400, 300, MouseRight));
  ApplyDragUpdate(400, 270);
  EXPECT_NEAR(MapView.MapScale, 1.05, 1e-12);
}

TEST_F(NavigationTest, BothButtonsReleasedInPlaceZoomToTheLimitAroundThePoint) {
  TPointerPress press = PressAt(200, 100, MouseRight);
  // The other button already being down is what turns this press into a drag box instead of a zoom
  // drag.
  press.LeftDown = true;
  MapPanelMouseDown(press);
  EXPECT_FALSE(ViewNavigationState.DragPanning);
  ASSERT_TRUE(ViewNavigationState.DragBoxActive);
  FinishDragBox(200, 100);
  EXPECT_FALSE(ViewNavigationState.DragBoxActive);
  EXPECT_EQ(MapView.MapScale, MinMapScale);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, 200);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterY, -100);
}

TEST_F(NavigationTest, WithSmoothCameraTheDragBoxFlies) {
  ProgramSettings.SmoothCamera = true;
  TPointerPress press = PressAt(200, 100, MouseLeft);
  press.RightDown = true;
  MapPanelMouseDown(press);
  // The press point is the middle of the box, not a corner: Y stays at -100 although the release
  // is 10 pixels lower. The 100 pixels to the side count twice, giving 200 map units across 800
  // pixels, a scale of 0.25.
  FinishDragBox(300, 110);
  ASSERT_EQ(CameraFlightsState.CameraFlights.size(), 1u);
  EXPECT_EQ(CameraFlightsState.CameraFlights[0].Duration, 250);
  EXPECT_FALSE(CameraFlightsState.CameraFlights[0].ZoomOutIn);
  EXPECT_DOUBLE_EQ(CameraFlightsState.CameraFlights[0].ToCenter.Y, -100);
  EXPECT_DOUBLE_EQ(CameraFlightsState.CameraFlights[0].ToScale, 200.0 / 800);
}

TEST_F(NavigationTest, ADoubleClickFliesTowardsThePointer) {
  MapView.MapScale = 1.0;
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
  // From scale 1.0 the left button goes 0.48 in and the right button 0.48 out.
  EXPECT_NEAR(CameraFlightsState.CameraFlights[0].ToScale, 0.52, 1e-12);
  EXPECT_NEAR(CameraFlightsState.CameraFlights[1].ToScale, 1.48, 1e-12);
}

TEST_F(NavigationTest, ArrowKeysPanFifteenPixelsButNotDuringADrag) {
  MapView.MapScale = 2;
  ArrowKeyPan(TArrowKey::Right);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, 430);
  ArrowKeyPan(TArrowKey::Up);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterY, -270);
  EXPECT_DOUBLE_EQ(ViewNavigationState.SavedCenterY, -270);
  EXPECT_EQ(host_.Count("camera"), 2);
  // With a pan in progress the key is ignored, so X stays at 430 instead of going back by 15 * 2.
  ViewNavigationState.DragPanning = true;
  ArrowKeyPan(TArrowKey::Left);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, 430);
}

TEST_F(NavigationTest, AQuickClickOnTheZoomInButtonZoomsOneStepAndAHoldDoesNot) {
  // Button corners run from -1 to 1 across the panel: X 0.5 is (0.5 + 1) / 2 * 800 = 600.
  ScreenElementsState.ZoomInButtonRect = {{0.5, 0.5},
                                          {0.9, 0.1}};  // pixels (600, 450) to (760, 330)
  const TPointerPress press = PressAt(700, 400, MouseLeft);
  MapView.MapScale = 3.5;
  MapPanelMouseDown(press);
  EXPECT_FALSE(ViewNavigationState.DragPanning);
  EXPECT_EQ(host_.Count("timer 1"), 1);
  NavigationReleaseSteps();
  EXPECT_NEAR(MapView.MapScale, 3.3, 1e-12);

  MapPanelMouseDown(press);
  // Set after the press, to make the press look old without waiting.
  ScreenElementsState.ZoomInPressTick =
      EngineTickCount() - 1000;  // held for a second: zoomed frame by frame
  NavigationReleaseSteps();
  EXPECT_NEAR(MapView.MapScale, 3.3, 1e-12);
}

TEST_F(NavigationTest, KeyZoomAtTheLimitStillRestartsLabelsAndRecords) {
  MapView.MapScale = 18;
  KeyZoom(true);
  EXPECT_EQ(MapView.MapScale, 18);
  EXPECT_EQ(host_.Count("labels"), 1);
  EXPECT_EQ(host_.Count("camera"), 1);
  // True zooms in here, by 0.5 at this scale, while true in KeyZoom zooms out.
  MapBackForward(true);
  EXPECT_NEAR(MapView.MapScale, 17.5, 1e-12);
}

TEST_F(NavigationTest, AnEndedFlightCommitsTheViewThroughTheHost) {
  InstallMapInteractionStages();
  // With a duration of 0 the flight is over at the first frame, so a single call of the stage has
  // to commit it.
  QueueCameraFlight({10, 20, 0}, 0, false, 2.0);
  TFrameContext context = EngineFrameContext();
  context.FrameStart = VideoTickCount();
  EXPECT_TRUE(FrameState.FrameStages.CameraFlights(context));
  EXPECT_EQ(host_.Count("labels"), 1);
  EXPECT_EQ(host_.Count("camera"), 1);
  ScreenElementsState.ScreenElementSources.NavigatorZoom(true);
  EXPECT_NEAR(MapView.MapScale, 2.2, 1e-12);
}

}  // namespace
}  // namespace sq

/*
 * Checks how queued camera flights move the map's centre and scale over time. Every test starts
 * from scale 0.5 and centre 100, -100 with the clock fixed at 10000, which is when its flights are
 * queued; time then passes only through the tick given to the advance call. That call writes the
 * view, and the fixture counts the flights reported as ended.
 */
#include "engine/camera_flights.h"

#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"

namespace sq {
namespace {

std::uint32_t FakeClock = 0;
std::uint32_t ReadFakeClock() { return FakeClock; }

class CameraFlightsTest : public testing::Test {
protected:
  void SetUp() override {
    // The reset comes first, since it would otherwise undo the clock and view set below.
    ResetEngineState();
    FakeClock = 10000;
    SetVideoTickSource(&ReadFakeClock);
    MapView.MapScale = 0.5;
    MapView.ViewCenterX = 100;
    MapView.ViewCenterY = -100;
    CameraFlightsState.CameraFlightEnded = [this] { ++ended_; };
  }
  // The callback holds a pointer to this fixture, so it must be gone before the fixture is.
  void TearDown() override { ResetEngineState(); }

  int ended_ = 0;
};

// The first half climbs from 0.5 to a peak of 1.0 and the second falls to the target, so at 750
// the scale is halfway from 1.0 to 0.25, 0.625.
TEST_F(CameraFlightsTest, ZoomOutThenInFromCloseUp) {
  QueueCameraFlight({300, 500, 0}, 1000, true, 0.25);
  const struct {
    std::uint32_t At;
    double Scale;
  } steps[] = {{250, 0.75}, {500, 1.0}, {750, 0.625}, {1000, 0.25}};
  for (const auto& step : steps) {
    AdvanceCameraFlights(10000 + step.At);
    EXPECT_DOUBLE_EQ(MapView.MapScale, step.Scale) << step.At;
  }
  EXPECT_EQ(ended_, 1);
}

// A job that exports before the flights are over lands them first: the last one queued decides.
TEST_F(CameraFlightsTest, FinishingLandsEveryActiveFlightAtItsTarget) {
  QueueCameraFlight({300, 500, 0}, 800, true, 0.25);
  QueueCameraFlight({700, 900, 0}, 800, false, 2.0);
  AdvanceCameraFlights(10100);
  FinishCameraFlights();
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, 700);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterY, -900);
  EXPECT_DOUBLE_EQ(ViewNavigationState.SavedCenterY, -900);
  EXPECT_DOUBLE_EQ(MapView.MapScale, 2.0);
  EXPECT_EQ(ended_, 2);
  EXPECT_FALSE(AdvanceCameraFlights(10200));  // nothing left to fly
  FinishCameraFlights();
  EXPECT_EQ(ended_, 2);
}

// The detour through 1.0 needs a start below that scale and no video rendering. Otherwise the
// scale is a plain mix, at half time (0.5 + 0.2) / 2 = 0.35.
TEST_F(CameraFlightsTest, LinearScaleFromFarOutOrWhileAVideoRenders) {
  TCameraFlight flight;
  flight.FromScale = 1.0;
  flight.ToScale = 0.2;
  flight.ZoomOutIn = true;
  EXPECT_DOUBLE_EQ(FlightScale(flight, 0.5, false), 0.6);
  flight.FromScale = 0.5;
  EXPECT_DOUBLE_EQ(FlightScale(flight, 0.5, true), 0.35);
  EXPECT_DOUBLE_EQ(FlightScale(flight, 0.5, false), 1.0);
  flight.ZoomOutIn = false;
  EXPECT_DOUBLE_EQ(FlightScale(flight, 0.5, false), 0.35);
}

TEST_F(CameraFlightsTest, TheCentreMovesToTheNegatedRowAndIsCommitted) {
  QueueCameraFlight({300, 500, 0}, 200, false, 1.0);
  EXPECT_FALSE(AdvanceCameraFlights(10100));
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, 200);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterY, -300);
  EXPECT_DOUBLE_EQ(ViewNavigationState.SavedCenterX, 200);
  // True reports that a flight ended in this call. Tick 10250 is 50 ms past the end, yet the view
  // stops at the target instead of overshooting.
  EXPECT_TRUE(AdvanceCameraFlights(10250));
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, 300);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterY, -500);
  EXPECT_DOUBLE_EQ(ViewNavigationState.SavedCenterY, -500);
  EXPECT_FALSE(CameraFlightsState.CameraFlights[0].Active);
  EXPECT_FALSE(AdvanceCameraFlights(10400));  // ended flights stay and do nothing
  EXPECT_EQ(ended_, 1);
}

// Elapsed time and duration are both 0 here, so a plain ratio would be undefined.
TEST_F(CameraFlightsTest, AFlightOfNoDurationEndsInTheFirstFrame) {
  QueueCameraFlight({10, 20, 0}, 0, true, 2.0);
  EXPECT_TRUE(AdvanceCameraFlights(10000));
  EXPECT_DOUBLE_EQ(MapView.MapScale, 2.0);
  EXPECT_DOUBLE_EQ(MapView.ViewCenterY, -20);
}

TEST_F(CameraFlightsTest, TheLastActiveFlightDecides) {
  QueueCameraFlight({300, 500, 0}, 1000, false, 1.0);
  QueueCameraFlight({0, 0, 0}, 1000, false, 0.5);
  AdvanceCameraFlights(10500);
  // Both flights left from 100, and the second is halfway to 0. The first alone would give 200.
  EXPECT_DOUBLE_EQ(MapView.ViewCenterX, 50);
  EXPECT_DOUBLE_EQ(MapView.MapScale, 0.5);
}

}  // namespace
}  // namespace sq

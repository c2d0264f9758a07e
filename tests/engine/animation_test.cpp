/*
 * Checks which frame position a map loop shows at given ticks, with a hand-set clock in place of
 * real time. The fixture installs that clock; a test then starts or pauses a loop at one tick and
 * reads positions at others, so the order of clock settings and calls decides the result.
 * Positions count down: a loop of 10 frames begins at 9 and ends at 0. Later tests link loops by
 * valid time, and the last one checks a pulsing opacity computed from ticks passed in directly.
 */
#include "engine/animation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/video_clock.h"

namespace sq {
namespace {

std::uint32_t testClock = 0;
std::uint32_t TestClock() { return testClock; }

class AnimationTest : public ::testing::Test {
protected:
  void SetUp() override {
    testClock = 0;
    SetVideoTickSource(TestClock);
  }
  void TearDown() override { SetVideoTickSource(nullptr); }

  // Leaves the shared clock at the given tick, so a Start or Pause that follows acts at that tick
  // unless the test sets the clock again.
  static double FrameAt(const TMapLayerAnimation& a, std::uint32_t tick) {
    testClock = tick;
    return GetAnimationFrame(a, 1);
  }
};

TEST_F(AnimationTest, CreatedStoppedWithDefaults) {
  TMapLayerAnimation a(10, "Radar");
  EXPECT_EQ(a.GetState(), TMapAnimation::Stopped);
  EXPECT_EQ(a.Delay, 500u);
  EXPECT_EQ(a.Dwell, 1000u);
  EXPECT_EQ(a.PausedFrame, 0);
  for (std::uint32_t tick : {0u, 1234u, 999999u})
    EXPECT_EQ(FrameAt(a, tick), 9);
}

struct FrameCase {
  std::uint32_t Tick;
  int Frame;  // after rounding, as the renderer shows it
};

// A cycle lasts 10 x 500 ms plus the 1000 ms dwell, 6000 ms in all. Frame 0 is reached at 4500 and
// held to 6000, which still belongs to the old cycle; 6001 opens the next.
TEST_F(AnimationTest, RunningLoopCountsDownThenDwells) {
  TMapLayerAnimation a(10, "Radar");
  a.Start();
  const FrameCase cases[] = {{0, 9},    {499, 8},  {500, 8},  {1000, 7}, {4500, 0},
                             {5999, 0}, {6000, 0}, {6001, 9}, {6500, 8}, {12001, 9}};
  for (const auto& c : cases)
    EXPECT_EQ(std::nearbyint(FrameAt(a, c.Tick)), c.Frame) << "tick " << c.Tick;
  // The position is fractional, 9 - 1/500 = 8.998 here, which the rounding above hides.
  EXPECT_LT(FrameAt(a, 6001), 9);
}

TEST_F(AnimationTest, RockRunsEverySecondCycleBackwards) {
  TMapLayerAnimation a(10, "Radar");
  a.EnableRock();
  a.Start();
  const FrameCase cases[] = {{0, 9},     {4500, 0},  {5999, 0},  {6001, 0},  {6500, 1},
                             {10500, 9}, {11999, 9}, {12001, 9}, {12500, 8}, {18001, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(std::nearbyint(FrameAt(a, c.Tick)), c.Frame) << "tick " << c.Tick;
  // Without rock, tick 6500 is 500 ms into an ordinary second cycle: 9 - 1 = 8, where the rocking
  // loop gave 1.
  a.DisableRock();
  EXPECT_EQ(std::nearbyint(FrameAt(a, 6500)), 8);
}

TEST_F(AnimationTest, PauseAtFrameHoldsAndStartShowsTheNextFrame) {
  TMapLayerAnimation a(10, "Radar");
  a.Start();
  testClock = 700;
  a.Pause(3);
  EXPECT_EQ(FrameAt(a, 5000), 3);
  testClock = 20000;
  a.Start();
  EXPECT_EQ(std::nearbyint(FrameAt(a, 20000)), 2);
  EXPECT_EQ(std::nearbyint(FrameAt(a, 20500)), 1);
}

TEST_F(AnimationTest, PauseAtCurrentPositionFreezesAndResumes) {
  TMapLayerAnimation a(10, "Radar");
  a.Start();
  testClock = 1600;  // position 9 - 3.2
  // A negative frame keeps the position reached, fraction included. The start at 30000 must then
  // go on from 5.8, not from 9, however long the pause was.
  a.Pause(-1);
  EXPECT_DOUBLE_EQ(FrameAt(a, 9000), 5.8);
  testClock = 30000;
  a.Start();
  EXPECT_DOUBLE_EQ(FrameAt(a, 30000), 5.8);
  EXPECT_DOUBLE_EQ(FrameAt(a, 30500), 4.8);
}

// A second Start that restarted the loop would put it back at 9; the 1000 ms since the first one
// give 9 - 2 = 7.
TEST_F(AnimationTest, StartWhileRunningChangesNothing) {
  TMapLayerAnimation a(10, "Radar");
  a.Start();
  testClock = 1000;
  a.Start();
  EXPECT_EQ(FrameAt(a, 1000), 7);
  a.Stop();
  EXPECT_EQ(FrameAt(a, 1000), 9);
}

TEST_F(AnimationTest, ClockWrapAroundKeepsElapsedTime) {
  TMapLayerAnimation a(10, "Radar");
  testClock = 0xFFFFFF00u;
  a.Start();
  // The clock reads 744 here, less than at the start, but unsigned subtraction still yields 1000
  // ms elapsed.
  EXPECT_EQ(FrameAt(a, 0xFFFFFF00u + 1000u), 7);  // wraps past zero
}

TEST_F(AnimationTest, ZeroDelayOrEmptyLoopNeverDividesByZero) {
  TMapLayerAnimation a(10, "Radar");
  a.SetFrameDelay(0);
  a.SetDwell(0);
  a.Start();
  EXPECT_EQ(FrameAt(a, 1234), 0);
  TMapLayerAnimation empty(0, "Empty");
  empty.Start();
  EXPECT_TRUE(std::isfinite(FrameAt(empty, 777)));
}

TEST_F(AnimationTest, LinkedLoopFollowsTheMastersValidTime) {
  // Master: 10 frames every 10 minutes from 12:00; follower: 4 frames every 30 minutes from
  // 12:30 on the same day.
  TMapLayerAnimation master(10, "Master");
  master.SetTimeBase(2026, 5, 1, 72, 10, 1);
  TMapLayerAnimation* masterPlace = &master;
  TMapLayerAnimation follower(4, "Follower");
  follower.SetTimeBase(2026, 5, 1, 25, 30, 1);
  follower.SetMaster(&masterPlace);

  // Stopped master: its first frame, 12:00, half an hour before the follower's first.
  EXPECT_DOUBLE_EQ(GetAnimationFrame(follower, 1), -30);
  EXPECT_FALSE(follower.FrameInRange());

  master.Pause(0);  // the master's last frame: ten frames after the first -> 13:40
  EXPECT_NEAR(GetAnimationFrame(follower, 1), 4 - 70.0 / 30, 1e-9);
  EXPECT_TRUE(follower.FrameInRange());

  // The master's 13:40 is now 25 hours 10 minutes after the follower's first frame, about 50
  // frames of 30 minutes where it has 4.
  follower.SetTimeBase(2026, 4, 30, 25, 30, 1);  // a day earlier: far beyond its frames
  EXPECT_FALSE(follower.FrameInRange());

  follower.SetMaster(nullptr);
  EXPECT_TRUE(follower.FrameInRange());
}

TEST_F(AnimationTest, CircularLinksEndWithoutRecursingForever) {
  TMapLayerAnimation a(10, "A"), b(10, "B");
  TMapLayerAnimation* placeA = &a;
  TMapLayerAnimation* placeB = &b;
  a.SetMaster(&placeB);
  b.SetMaster(&placeA);
  EXPECT_TRUE(std::isfinite(GetAnimationFrame(a, 1)));
}

TEST(CountyPulse, TriangleWaveOverTwicePeriod) {
  TMapCountyPulseAnimation pulse;
  EXPECT_EQ(pulse.GetState(), TMapAnimation::Paused);
  pulse.Period = 750;
  pulse.StartTick = 1000;
  const std::pair<std::uint32_t, int> cases[] = {{1000, 0},   {1375, 375}, {1750, 750},
                                                 {2125, 375}, {2500, 0},   {2875, 375}};
  // The pulse is still paused here, so its opacity depends on the tick and StartTick, not on the
  // state. Tick 2875 is 1875 ms in, 375 into the second wave of 1500.
  for (const auto& [tick, opacity] : cases)
    EXPECT_EQ(pulse.PulseOpacity(tick), opacity) << tick;
  pulse.Start();
  EXPECT_EQ(pulse.GetState(), TMapAnimation::Running);
  pulse.Pause(5);
  EXPECT_EQ(pulse.GetState(), TMapAnimation::Paused);
  EXPECT_EQ(pulse.PausedFrame, -1);
}

}  // namespace
}  // namespace sq

/*
 * Checks the timing curves and the drawing of the timed screen effects. The plain tests give
 * elapsed milliseconds to the curve functions and check values at the edges of each phase. The
 * frame tests set the shared ScreenEffectsState, move an effect's start tick back instead of
 * waiting, call DrawScreenEffects and read pixels back. The flash is timed by EngineTickCount, the
 * title by VideoTickCount, so a start tick must come from the matching clock.
 */
#include "engine/screen_effects.h"

#include <gtest/gtest.h>

#include "engine/render.h"
#include "engine/video_clock.h"
#include "engine_fixture.h"

namespace sq {
namespace {

// Alpha rises by one per millisecond to 255, holds through 2300, then falls to 0 over 350 ms. At
// 2475 half the fade is left, and 127.5 is cut down to 127.
TEST(ScreenEffectsTest, FlashAlphaOverTime) {
  const struct {
    std::uint32_t E;
    int Alpha;
  } cases[] = {{0, 0},      {100, 100},  {254, 254}, {255, 255}, {2300, 255},
               {2301, 254}, {2475, 127}, {2650, 0},  {2651, 0},  {9000, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ScreenFlashAlpha(c.E), c.Alpha) << c.E;
}

TEST(ScreenEffectsTest, HiddenMessageWindowAndTexts) {
  EXPECT_FALSE(HiddenMessageShown(255));
  EXPECT_TRUE(HiddenMessageShown(256));
  EXPECT_TRUE(HiddenMessageShown(2300));
  EXPECT_FALSE(HiddenMessageShown(2301));
  EXPECT_EQ(HiddenMessageText(4), "This Qwmzbrt DO NOT EAT!");
  EXPECT_EQ(HiddenMessageText(6), "As bath toy is also very fun.");
  EXPECT_EQ(HiddenMessageText(0), "It's the only water stuff item!");
  EXPECT_EQ(HiddenMessageText(3), HiddenMessageText(1));
}

// Heights are in screen units, where the panel spans 2, so 0.35 is 17.5 % of it. Growth takes 1300
// ms from 500, which puts 1150 halfway at 0.175.
TEST(ScreenEffectsTest, TitleBarsGrowHoldAndShrink) {
  const struct {
    std::uint32_t E;
    double Height;
  } cases[] = {{0, 0},       {499, 0},      {500, 0},  {1150, 0.175}, {1800, 0.35},
               {7099, 0.35}, {7750, 0.175}, {8400, 0}, {8700, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(TitleBarHeight(c.E), c.Height, 1e-12) << c.E;
}

// -1 means outside the text's time window, as distinct from alpha 0 at its first and last
// millisecond.
TEST(ScreenEffectsTest, TitleTextFadesInAndOut) {
  const struct {
    std::uint32_t E;
    int Alpha;
  } cases[] = {{1899, -1},  {1900, 0},   {2250, 128}, {2600, 255},
               {6299, 255}, {6650, 127}, {6999, 0},   {7000, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(TitleTextAlpha(c.E), c.Alpha) << c.E;
}

TEST(ScreenEffectsTest, ATitleEndsByItsClockWithoutScreenElements) {
  ScreenEffectsState.TitleOverlayActive = true;
  // 9000 ms lies past the bars' end at 8400, so one draw has to clear the active flag.
  ScreenEffectsState.TitleOverlayStart = VideoTickCount() - 9000;
  TFrameContext context = EngineFrameContext();
  DrawScreenEffects(context);
  EXPECT_FALSE(ScreenEffectsState.TitleOverlayActive);
}

using ScreenEffectsFrameTest = EngineFixture;

TEST_F(ScreenEffectsFrameTest, AnOpaqueFlashCoversThePanelAndEndsByTheClock) {
  StartEngine();
  BeginFrame();
  StartScreenFlash();
  ScreenEffectsState.ScreenFlashStart = EngineTickCount() - 1000;  // in the white hold
  TFrameContext context = EngineFrameContext();
  DrawScreenEffects(context);
  EXPECT_EQ(Pixel(3, 3), gfx::MakeDeviceColor(255, 255, 255, 255));
  EXPECT_EQ(Pixel(kPanelWidth - 3, kPanelHeight - 3), gfx::MakeDeviceColor(255, 255, 255, 255));
  EXPECT_TRUE(ScreenEffectsState.ScreenFlashActive);

  // A fresh frame is needed here, or the white of the first draw could still be on the panel.
  BeginFrame();
  ScreenEffectsState.ScreenFlashStart = EngineTickCount() - 3000;  // over
  DrawScreenEffects(context);
  EXPECT_FALSE(ScreenEffectsState.ScreenFlashActive);
  EXPECT_EQ(Pixel(3, 3), kOpaqueBlack);
}

TEST_F(ScreenEffectsFrameTest, TitleBarsCoverTheTopAndBottomOnly) {
  StartEngine();
  BeginFrame();
  RenderState.MapDevice->Clear(kOpaqueRed);
  ScreenEffectsState.TitleOverlayActive = true;
  ScreenEffectsState.TitleOverlayText = "Title";
  ScreenEffectsState.TitleOverlayStart =
      VideoTickCount() - 3000;  // bars at full height: 17.5 % of the panel each
  TFrameContext context = EngineFrameContext();
  DrawScreenEffects(context);
  // At 3000 ms the title is still running and would not end by itself, so the shared flag is
  // cleared by hand.
  ScreenEffectsState.TitleOverlayActive = false;
  EXPECT_EQ(Pixel(100, 2), kOpaqueBlack);
  EXPECT_EQ(Pixel(100, 19), kOpaqueRed);                // a bar is 17.5 pixels of the 100
  EXPECT_EQ(Pixel(100, kPanelHeight / 2), kOpaqueRed);  // between the bars
  EXPECT_EQ(Pixel(100, kPanelHeight - 2), kOpaqueBlack);
}

TEST_F(ScreenEffectsFrameTest, InvertedFrameShowsEveryColourAsItsInverse) {
  StartEngine();
  BeginFrame();
  RenderState.MapDevice->Clear(kOpaqueRed);
  ScreenEffectsState.InvertFrameColors = true;
  TFrameContext context = EngineFrameContext();
  DrawScreenEffects(context);
  ResetScreenEffectsState();
  // Alpha comes first and stays 255; red 255, 0, 0 becomes 0, 255, 255.
  EXPECT_EQ(Pixel(3, 3), gfx::MakeDeviceColor(255, 0, 255, 255));
  EXPECT_EQ(Pixel(kPanelWidth - 3, kPanelHeight - 3), gfx::MakeDeviceColor(255, 0, 255, 255));
}

}  // namespace
}  // namespace sq

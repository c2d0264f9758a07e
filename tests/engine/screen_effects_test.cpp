#include "engine/screen_effects.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

TEST(ScreenEffectsTest, FlashAlphaOverTime) {
  const struct {
    std::uint32_t E;
    int Alpha;
  } cases[] = {{0, 0}, {100, 100}, {254, 254}, {255, 255}, {2300, 255},
               {2301, 254}, {2475, 127}, {2650, 0}, {2651, 0}, {9000, 0}};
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

TEST(ScreenEffectsTest, TitleBarsGrowHoldAndShrink) {
  const struct {
    std::uint32_t E;
    double Height;
  } cases[] = {{0, 0}, {499, 0}, {500, 0}, {1150, 0.175}, {1800, 0.35},
               {7099, 0.35}, {7750, 0.175}, {8400, 0}, {8700, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(TitleBarHeight(c.E), c.Height, 1e-12) << c.E;
}

TEST(ScreenEffectsTest, TitleTextFadesInAndOut) {
  const struct {
    std::uint32_t E;
    int Alpha;
  } cases[] = {{1899, -1}, {1900, 0}, {2250, 128}, {2600, 255}, {6299, 255},
               {6650, 127}, {6999, 0}, {7000, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(TitleTextAlpha(c.E), c.Alpha) << c.E;
}

}  // namespace
}  // namespace sq

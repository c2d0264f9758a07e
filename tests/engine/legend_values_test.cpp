/*
 * Checks the legend's calculations by value, with neither a device nor global state: range labels,
 * the colour strip, the opacity fade, frame times and captions.
 */
#include "engine/legend_values.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

TColorPaletteEntry GreyStop(double Value, std::uint8_t Grey) {
  TColorQuad color = D3DColorToQuad(RGBAToD3DColor(Grey, Grey, Grey, 255));
  return TColorPaletteEntry{color, color, false, Value};
}

// Five labels cut the range into quarters. A range of 0 to 0 falls back to the palette's own, here
// 0 to 80 in steps of 20, and narrower ranges get more decimals.
TEST(LegendValues, LabelsFollowTheRange) {
  const TColorPalette zeroToEighty{{GreyStop(0, 0), GreyStop(80, 255)}};
  EXPECT_EQ(LegendValueLabels(zeroToEighty, 0, 0),
            (std::vector<std::string>{"0", "20", "40", "60", "80"}));
  EXPECT_EQ(LegendValueLabels(zeroToEighty, 0, 0.01f)[1], "0.0025");
  EXPECT_EQ(LegendValueLabels(zeroToEighty, 0, 2),
            (std::vector<std::string>{"0.00", "0.50", "1.00", "1.50", "2.00"}));
  EXPECT_EQ(LegendValueLabels(zeroToEighty, 10, 20)[1], "12");  // 12.5 rounds to even
}

TEST(LegendValues, StripRowBlendsAcrossThePalette) {
  const TColorPalette p{{GreyStop(0, 0), GreyStop(10, 200)}};
  std::vector<TD3DColor> row = LegendStripRow(p, 4);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], 0xFF000000u);
  EXPECT_EQ(row[2], 0xFF646464u);  // value 5: half way to 200
  EXPECT_TRUE(LegendStripRow(TColorPalette{}, 4).empty());
  EXPECT_TRUE(LegendStripRow(p, 0).empty());
}

TEST(LegendValues, OpacityStepsTowardsThePointer) {
  int alpha = 50;
  std::vector<int> rising;
  int ticks = 0;
  // The fade is over when a step returns its own input. Steps shrink on the way, 19, 17, 15, 14,
  // and the rise comes to rest at 235, not 255.
  for (int next; (next = LegendAlphaStep(alpha, true)) != alpha; alpha = next, ++ticks)
    rising.push_back(next);
  EXPECT_EQ(ticks, 33);
  EXPECT_EQ(std::vector<int>(rising.begin(), rising.begin() + 4),
            (std::vector<int>{69, 86, 101, 115}));
  EXPECT_EQ(alpha, 235);
  EXPECT_EQ(LegendAlphaStep(235, false), 216);
  alpha = 255;
  for (ticks = 0; LegendAlphaStep(alpha, false) != alpha; ++ticks)
    alpha = LegendAlphaStep(alpha, false);
  EXPECT_EQ(ticks, 34);
  EXPECT_EQ(alpha, 50);
}

// Positions outside the list are held to its ends, and an empty list gives 0. With the flag set,
// position 0.5 blends the first two times into 100.25; without it, 1.4 reads entry 1.
TEST(LegendValues, FrameTimes) {
  const std::vector<TDateTime> times{100.0, 100.5, 101.0};
  EXPECT_EQ(LegendFrameTime(times, 1.4, false), 100.5);
  EXPECT_EQ(LegendFrameTime(times, 0.5, true), 100.25);
  EXPECT_EQ(LegendFrameTime(times, 7, true), 101.0);
  EXPECT_EQ(LegendFrameTime(times, -3, false), 100.0);
  EXPECT_EQ(LegendFrameTime({}, 1, true), 0);
}

TEST(LegendValues, TimedName) {
  // 45000.75 is 15 March 2023, 18:00.
  EXPECT_EQ(LegendTimedName("Radar", 45000.75), "Radar 3/15/2023 18:00 UTC");
  // Day 2 is 1 January 1900, and 1/1440 of a day is one minute.
  EXPECT_EQ(LegendTimedName("Radar", 2.0 + 1.0 / 1440), "Radar 1/1/1900 00:01 UTC");
}

}  // namespace
}  // namespace sq

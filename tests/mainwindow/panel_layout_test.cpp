// Where the loop strip, the layer selector and the legend window go around the map.

#include "mainwindow/panel_layout.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

TEST(PanelLayout, LoopStripSitsInTheHeadBarOnlyWhenTheGapHoldsIt) {
  struct Case {
    int GroupRight, MoreToolsLeft, StripWidth;
    bool HeadBarVisible;
    TLoopStripPlace Expected;
  };
  const Case cases[] = {
      {700, 1306, 600, true, {true, 703, 10, 55}},  // gap = width + 6: in the head bar
      {700, 1305, 600, true, {false, 0, 72, 39}},   // one pixel short: below the head bar
      {700, 1900, 600, false, {false, 0, 0, 39}},   // no head bar: along the map's top edge
      {700, 1400, 582, true, {true, 703, 10, 55}},  // the narrow strip of one row
      {1200, 1100, 582, true, {false, 0, 72, 39}},  // controls past the button
  };
  for (const Case& c : cases) {
    const TLoopStripPlace place =
        LoopStripPlace(c.GroupRight, c.MoreToolsLeft, c.StripWidth, c.HeadBarVisible, 72);
    SCOPED_TRACE(c.MoreToolsLeft);
    EXPECT_EQ(place.InHeadBar, c.Expected.InHeadBar);
    EXPECT_EQ(place.Left, c.Expected.Left);
    EXPECT_EQ(place.Top, c.Expected.Top);
    EXPECT_EQ(place.Height, c.Expected.Height);
  }
}

TEST(PanelLayout, LayerSelectorFollowsTheEdgeTheHeadBarAndTheStrip) {
  const TClientArea client{100, 50, 1600, 900, 20};
  struct Case {
    int AboveMap;
    bool OnRight;
    TPanelRect Expected;
  };
  const Case cases[] = {
      {72, false, {115, 127, 250, 735}},            // head bar only: client height - 165 caps it
      {72 + 39, false, {115, 166, 250, 735}},       // a strip over the map: still capped
      {0, false, {115, 55, 250, 735}},              // no head bar: starts 5 below the client top
      {72 + 39 + 60, true, {1435, 226, 250, 709}},  // tall head bar: 20 short of the bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.AboveMap);
    const TPanelRect place = LayerSelectorPlace(client, 250, c.AboveMap, c.OnRight);
    EXPECT_EQ(place.Left, c.Expected.Left);
    EXPECT_EQ(place.Top, c.Expected.Top);
    EXPECT_EQ(place.Width, 250);
    EXPECT_EQ(place.Height, c.Expected.Height);
  }
  EXPECT_EQ(LayerSelectorPlace({0, 0, 300, 100, 0}, 250, 72, false).Height, 0)
      << "a client area too low for the selector gives it no height, not a negative one";
}

TEST(PanelLayout, LegendIsCentredAndCountedFromTheFrameTop) {
  const TPanelRect place = LegendPlace({100, 50, 1600, 900, 20}, 301, 40);
  EXPECT_EQ(place.Left, 100 + 800 - 150);
  EXPECT_EQ(place.Top, 20 + 900 - 40 - 14);
}

}  // namespace
}  // namespace sq

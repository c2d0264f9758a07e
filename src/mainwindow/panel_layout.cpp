/*
 * Computes the places of the loop strip, layer selector and legend from measured sizes alone,
 * without state or widgets.
 */
#include "mainwindow/panel_layout.h"

#include <algorithm>

namespace sq {

namespace {

constexpr int StripGapMargin = 6;
constexpr int HeadBarStripTop = 10;
constexpr int HeadBarStripHeight = 55;
constexpr int HeadBarStripOffset = 3;
constexpr int MapStripHeight = 39;
constexpr int SelectorInset = 15;
constexpr int SelectorTopGap = 5;
constexpr int SelectorBottomGap = 20;
constexpr int SelectorHeightReserve = 165;
constexpr int LegendBottomGap = 14;

}  // namespace

TLoopStripPlace LoopStripPlace(int ModelGroupRight, int MoreToolsLeft, int StripWidth,
                               bool HeadBarVisible, int HeadBarHeight) {
  // With the group ending at 400 and a strip 300 wide, the button must start at 706 or further
  // right; the strip then sits at 403.
  if (HeadBarVisible && MoreToolsLeft - ModelGroupRight >= StripWidth + StripGapMargin)
    return {true, ModelGroupRight + HeadBarStripOffset, HeadBarStripTop, HeadBarStripHeight};
  return {false, 0, HeadBarVisible ? HeadBarHeight : 0, MapStripHeight};
}

TPanelRect LayerSelectorPlace(const TClientArea& Client, int SelectorWidth, int AboveMap,
                              bool OnRight) {
  const int left = OnRight ? Client.Left + Client.Width - SelectorWidth - SelectorInset
                           : Client.Left + SelectorInset;
  // The smaller limit wins: a client height of 800 with 94 above the map gives min(686, 635) =
  // 635. A very low window gives 0, not a negative height.
  const int height = std::max(0, std::min(Client.Height - AboveMap - SelectorBottomGap,
                                          Client.Height - SelectorHeightReserve));
  return {left, Client.Top + AboveMap + SelectorTopGap, SelectorWidth, height};
}

TPanelRect LegendPlace(const TClientArea& Client, int LegendWidth, int LegendHeight) {
  // Each half is rounded down separately: widths 801 and 301 give 400 - 150 = 250.
  return {Client.Left + Client.Width / 2 - LegendWidth / 2,
          Client.WindowTop + Client.Height - LegendHeight - LegendBottomGap, LegendWidth,
          LegendHeight};
}

}  // namespace sq

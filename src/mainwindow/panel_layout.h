#pragma once
// Where the floating panels sit around the map, in screen pixels: the loop strip, the layer
// selector and the legend window. Plain arithmetic, so the rules can be checked as a table; the
// main window measures its widgets and applies the results (ArrangePanels).

namespace sq {

// The main window's client area below the menu bar, in screen coordinates. The bottom dock of
// the text lists is not part of it.
struct TClientArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int WindowTop = 0;  // top of the main window's frame
};

struct TLoopStripPlace {
  bool InHeadBar = false;
  int Left = 0, Top = 0, Height = 0;  // relative to the client area
};

// In the head bar, right of the model group, when the gap between the group's right edge and the
// "More Tools >>" button holds the strip and 6 pixels more (and the head bar shows); else along
// the map's top edge below the head bar.
TLoopStripPlace LoopStripPlace(int ModelGroupRight, int MoreToolsLeft, int StripWidth,
                               bool HeadBarVisible, int HeadBarHeight);

struct TPanelRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The layer selector along the left (or right) edge, 15 pixels in, 5 pixels below the head bar
// and a strip that lies over the map (AboveMap: their heights), 20 pixels short of the bottom,
// and never taller than the client area less 165.
TPanelRect LayerSelectorPlace(const TClientArea& Client, int SelectorWidth, int AboveMap,
                              bool OnRight);
// The legend centred across the client area, 14 pixels above the client height counted from the
// window's frame top.
TPanelRect LegendPlace(const TClientArea& Client, int LegendWidth, int LegendHeight);

}  // namespace sq

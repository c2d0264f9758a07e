#pragma once
// A flat (2D, no device) view for tests of screen conversions: the panel and back buffer are the
// same size, so screen pixels and map units differ only by the scale and the centre.

#include "foundations/coordinates.h"

namespace sqtest {

inline sq::TViewSnapshot FlatView(double Scale, double CenterX, double CenterY, int Width,
                                  int Height) {
  sq::TViewSnapshot view;
  view.MapScale = Scale;
  view.ViewCenterX = CenterX;
  view.ViewCenterY = CenterY;
  view.PanelWidth = view.BackBufferWidth = Width;
  view.PanelHeight = view.BackBufferHeight = Height;
  return view;
}

}  // namespace sqtest

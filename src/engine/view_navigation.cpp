/*
 * Computes zoom levels, map centres and drag boxes from pointer positions and the state kept from
 * the button press. RecordPressOffsets must run before the pan and drag-zoom functions; it does
 * not set PressScale or the saved centre, which they also read.
 */
#include "engine/view_navigation.h"

#include <cmath>

#include "engine/map_view.h"

namespace sq {

TViewNavigationState ViewNavigationState;

void ResetViewNavigationState() { ViewNavigationState = {}; }

double ClampZoom(double Zoom) {
  if (Zoom > MaxMapScale)
    return MaxMapScale;
  if (Zoom < MinMapScale)
    return MinMapScale;
  return Zoom;
}

// Fraction takes part of the step: from 2 outward at 0.5, the step is 0.2 and the result 2.1. The
// result is not clamped.
double ZoomStepFrom(double Scale, bool Outward, double Fraction) {
  const double step = Scale < 0.5 ? 0.05 : (Scale <= 3.5 ? 0.2 : 0.5);
  const double target = Outward ? Scale + step : Scale - step;
  return Scale + (target - Scale) * Fraction;
}

double ZoomStep(bool Outward, double Fraction) {
  return ZoomStepFrom(MapView.MapScale, Outward, Fraction);
}

void RecordPressOffsets(int X, int Y, double W, double H) {
  ViewNavigationState.PressX = X;
  ViewNavigationState.PressY = Y;
  ViewNavigationState.PressOffsetX = -(X - W / 2) * MapView.MapScale;
  ViewNavigationState.PressOffsetY = (Y - H / 2) * MapView.MapScale;
}

// At the press position and an unchanged scale the offsets cancel, leaving the saved centre.
double PanCenterX(double X, double W, double Scale) {
  return -(X - W / 2) * Scale - ViewNavigationState.PressOffsetX + ViewNavigationState.SavedCenterX;
}

double PanCenterY(double Y, double H, double Scale) {
  return (Y - H / 2) * Scale - ViewNavigationState.PressOffsetY + ViewNavigationState.SavedCenterY;
}

double DragZoomScale(int Y, double H) {
  const double d = Y - ViewNavigationState.PressY;
  // The change grows with the square of the distance: 60 pixels upward in a height of 600 add 0.2
  // to the scale.
  const double change = H > 0 ? d * d / H / 30 : 0;
  return ClampZoom(d < 0 ? ViewNavigationState.PressScale + change
                         : ViewNavigationState.PressScale - change);
}

// The box is centred on Anchor and keeps the view's proportions, the larger distance deciding: in
// a 200 by 100 view, distances of 10 across and 4 down give a box of 20 by 10.
TMapExtents DragBoxExtents(const TMapPoint& Pointer, const TMapPoint& Anchor,
                           const TMapExtents& View) {
  const float dx = float(std::fabs(Pointer.X - Anchor.X));
  const float dy = float(std::fabs(Pointer.Y - Anchor.Y));
  if (dy > dx) {
    const double r = (View.Left - View.Right) / (View.Top - View.Bottom);
    return {Anchor.X - dy * r, Anchor.Y + dy, Anchor.X + dy * r, Anchor.Y - dy};
  }
  const double r = (View.Top - View.Bottom) / (View.Left - View.Right);
  return {Anchor.X - dx, Anchor.Y + dx * r, Anchor.X + dx, Anchor.Y - dx * r};
}

double DragBoxScale(const TMapExtents& Box, double Scale, double ViewWidth) {
  const double ratio = std::fabs((Box.Left - Box.Right) / ViewWidth);
  // A box of no width (both buttons released where pressed) zooms in as far as the limit goes.
  return ClampZoom(std::isfinite(ratio) ? Scale * ratio : MinMapScale);
}

TMapExtents PanelMapExtents(int W, int H) {
  const TMapPoint topLeft = ScreenToMap(0, 0, 0, false);
  return {topLeft.X, topLeft.Y, ScreenToMap(W, 0, 0, false).X, ScreenToMap(0, H, 0, false).Y};
}

}  // namespace sq

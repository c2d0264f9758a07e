#include "engine/view_navigation.h"

#include <cmath>

#include "engine/render.h"

namespace sq {

double SavedCenterX = 0, SavedCenterY = 0;
int PressX = 0, PressY = 0;
std::uint32_t PressTick = 0;
double PressScale = 0;
double PressOffsetX = 0, PressOffsetY = 0;
bool DragPanning = false;
bool RotateDrag = false;
double PressYaw = 0, PressPitch = 0, PressRoll = 0;
bool DragBoxActive = false;
TMapPoint DragBoxAnchor;
float DragBoxViewWidth = 0;
TMapExtents DragBox;
bool PanButtonHeld = false;
bool ShowViewControls = true;

double ClampZoom(double Zoom) {
  if (Zoom > MaxMapScale)
    return MaxMapScale;
  if (Zoom < MinMapScale)
    return MinMapScale;
  return Zoom;
}

double ZoomStepFrom(double Scale, bool Outward, double Fraction) {
  const double step = Scale < 0.5 ? 0.05 : (Scale <= 3.5 ? 0.2 : 0.5);
  const double target = Outward ? Scale + step : Scale - step;
  return Scale + (target - Scale) * Fraction;
}

double ZoomStep(bool Outward, double Fraction) { return ZoomStepFrom(MapScale, Outward, Fraction); }

void RecordPressOffsets(int X, int Y, double W, double H) {
  PressX = X;
  PressY = Y;
  PressOffsetX = -(X - W / 2) * MapScale;
  PressOffsetY = (Y - H / 2) * MapScale;
}

double PanCenterX(double X, double W, double Scale) {
  return -(X - W / 2) * Scale - PressOffsetX + SavedCenterX;
}

double PanCenterY(double Y, double H, double Scale) {
  return (Y - H / 2) * Scale - PressOffsetY + SavedCenterY;
}

double DragZoomScale(int Y, double H) {
  const double d = Y - PressY;
  const double change = H > 0 ? d * d / H / 30 : 0;
  return ClampZoom(d < 0 ? PressScale + change : PressScale - change);
}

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

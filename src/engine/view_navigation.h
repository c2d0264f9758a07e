#pragma once
// The view's movement state shared by the main window's pointer and key handlers and the frame's
// navigator: the zoom limits and steps, the press record a drag is measured from, the two-button
// drag box and the navigator buttons' hold state. The formulas are here once; the handlers decide
// when they apply. Main thread only.

#include <cstdint>
#include <string>

#include "engine/screen_elements.h"
#include "foundations/coordinates.h"

namespace sq {

constexpr double MinMapScale = 0.0003;
constexpr double MaxMapScale = 18;

struct TViewNavigationState {
  // The committed view centre (world units) that drags and key pans are measured from.
  double SavedCenterX = 0, SavedCenterY = 0;

  // The press record.
  int PressX = 0, PressY = 0;   // panel position of the last press
  std::uint32_t PressTick = 0;  // tick count of the last press (re-stamped by label restarts)
  double PressScale = 0;        // MapScale at the press
  double PressOffsetX = 0, PressOffsetY = 0;
  bool DragPanning = false;  // the press started a drag of the map
  bool RotateDrag = false;   // Ctrl was down: the drag turns the camera
  double PressYaw = 0, PressPitch = 0, PressRoll = 0;

  // The two-button zoom box (world units).
  bool DragBoxActive = false;
  TMapPoint DragBoxAnchor;
  float DragBoxViewWidth = 0;
  TMapExtents DragBox;

  // The navigator buttons.
  bool PanButtonHeld = false;
  bool ShowViewControls = true;  // the settings' navigator switch, copied when settings apply
};
extern TViewNavigationState ViewNavigationState;
// Back to the state of a fresh start.
void ResetViewNavigationState();
// The press ticks, NavigatorZoomed and the navigator's rectangles belong to the screen
// elements, which draw the navigator.

// 18 above 18, 0.0003 below 0.0003, else Zoom.
double ClampZoom(double Zoom);
// The scale after Fraction of one zoom step from Scale: steps of 0.05 below 0.5, 0.2 up to 3.5,
// 0.5 above. Not clamped.
double ZoomStepFrom(double Scale, bool Outward, double Fraction);
// ZoomStepFrom(MapScale, ...).
double ZoomStep(bool Outward, double Fraction);

// Stores the press position and the offsets the pan formula measures from (panel W x H pixels).
void RecordPressOffsets(int X, int Y, double W, double H);
// The view centre that puts the map point pressed at (PressX, PressY) under (X, Y): the pan
// formula shared by drags, arrow keys and the navigator's pan button.
double PanCenterX(double X, double W, double Scale);
double PanCenterY(double Y, double H, double Scale);

// The right-button drag zoom: dragging d pixels up adds d² / H / 30 to PressScale, down takes it
// away; clamped.
double DragZoomScale(int Y, double H);

// The box of the two-button zoom: centred on Anchor, with the view's aspect ratio (View: the
// panel's extents as ScreenToMap gives them), reaching Pointer along the farther axis.
TMapExtents DragBoxExtents(const TMapPoint& Pointer, const TMapPoint& Anchor,
                           const TMapExtents& View);
// The scale that fits that box: ClampZoom(Scale × |box width ÷ ViewWidth|).
double DragBoxScale(const TMapExtents& Box, double Scale, double ViewWidth);
// The panel's extents as the drag box measures them: ScreenToMap of the corners (W x H pixels).
TMapExtents PanelMapExtents(int W, int H);

}  // namespace sq

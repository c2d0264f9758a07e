/*
 * Turns mouse presses, drags, wheel turns and keys into changes of the view centre, the scale and
 * the camera angles. MapPanelMouseDown records the state at the press, ApplyDragUpdate works out
 * each new view from that record, and NavigationReleaseSteps ends the gesture, so they must run in
 * that order. Pressing both buttons opens a zoom box instead, which UpdateDragBox follows and
 * FinishDragBox applies. The gesture lives in ViewNavigationState and MapState, while held
 * navigator buttons and ruler handles are kept in ScreenElementsState and HitTestsState.
 */
#include "mainwindow/navigation.h"

#include "engine/camera_flights.h"
#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "engine/map_overlays.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"
#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "models/program_settings.h"

namespace sq {

namespace {

// The longest press on a zoom button that still counts as a click and zooms one step at the
// release.
constexpr int NavigatorClickMs = 150;
// A drag of 70 pixels turns the camera by 0.1 radian, a little under 6 degrees.
constexpr double RotationPixelsPerRadian = 700;
constexpr int ArrowKeyPixels = 15;
constexpr int HeldButtonTimerMs = 1;
constexpr double DoubleClickSteps = 2.4;
constexpr int DoubleClickFlightMs = 200;
constexpr int DragBoxFlightMs = 250;

struct TPanelSize {
  double W, H;
};

TPanelSize PanelSize() {
  const TViewSnapshot view = CurrentViewSnapshot();
  return {double(view.PanelWidth), double(view.PanelHeight)};
}

// Step 5 of the press, in its order: the first test that holds makes the press no drag.
bool PressStartsDrag(const TPointerPress& Press) {
  // The ruler line and circle block a drag only once they are complete, while the ruler path does
  // so whenever it is hit.
  return !((Press.LeftDown && Press.RightDown) || CursorOverPanButton() ||
           MapOverlayState.ModelRegion.Active || CursorOverZoomInButton() ||
           CursorOverZoomOutButton() || HitTestRulerPath(Press.X, Press.Y) ||
           ScreenElementsState.PointerOverLabelButton ||
           (HitTestsState.RulerLineComplete && HitTestRulerLine(Press.X, Press.Y)) ||
           (HitTestsState.RulerCircleComplete && HitTestRulerCircle(Press.X, Press.Y)));
}

// A press that is no drag holds a navigator button or a ruler handle.
void RecordHeldControl(const TPointerPress& Press) {
  // This runs for every press that is no drag, including one with both buttons or during a model
  // region pick. The timer then speeds up even with no control under the pointer. The tests are
  // independent, so one press can hold more than one control.
  const std::uint32_t now = EngineTickCount();
  if (CursorOverPanButton())
    ViewNavigationState.PanButtonHeld = true;
  if (CursorOverZoomInButton())
    ScreenElementsState.ZoomInPressTick = now;
  if (CursorOverZoomOutButton())
    ScreenElementsState.ZoomOutPressTick = now;
  if (HitTestRulerPath(Press.X, Press.Y))
    HitTestsState.RulerPathDragging = true;
  if (HitTestRulerLine(Press.X, Press.Y))
    HitTestsState.RulerLineDragging = true;
  if (HitTestRulerCircle(Press.X, Press.Y))
    HitTestsState.RulerCircleDragging = true;
  InteractionHost().SetRenderTimerInterval(HeldButtonTimerMs);
}

void SetSavedCentre() {
  ViewNavigationState.SavedCenterX = MapView.ViewCenterX;
  ViewNavigationState.SavedCenterY = MapView.ViewCenterY;
}

}  // namespace

int TWheelAccumulator::Add(int Delta) {
  // Small deltas add up until they fill a notch of 120: three of 50 make 150, which returns 1 and
  // keeps 30. Division truncates toward zero, so turning back works alike: -150 returns -1 and
  // keeps -30.
  remainder_ += Delta;
  const int notches = remainder_ / 120;
  remainder_ -= notches * 120;
  return notches;
}

void MapPanelMouseDown(const TPointerPress& Press) {
  if (IsRenderingVideo())
    return;
  if (Press.DoubleClick) {
    // The left button zooms in and the others zoom out, as the first argument of ZoomStep means
    // outward. The function does not return afterwards: a double click is also handled as an
    // ordinary press.
    const double target = ClampZoom(ZoomStep(Press.Button != MouseLeft, DoubleClickSteps));
    const TMapPoint p = ScreenToMap(Press.X, Press.Y, 0, false);
    // The flight takes Y with the opposite sign to the one ScreenToMap returns; FinishDragBox
    // flips it for the same reason.
    QueueCameraFlight({p.X, -p.Y, 0}, DoubleClickFlightMs, true, target);
  }
  ViewNavigationState.PressTick = EngineTickCount();
  MapState.MouseDownButton = Press.Button;
  ViewNavigationState.PressScale = MapView.MapScale;
  FrameState.CursorPos = {Press.X, Press.Y};

  ViewNavigationState.DragPanning = PressStartsDrag(Press);
  if (ViewNavigationState.DragPanning) {
    // Ctrl counts only at the moment of the press, so letting go of it during the drag does not
    // change a rotation into a pan.
    ViewNavigationState.RotateDrag = Press.Ctrl;
    if (MapCamera()) {
      // The angles at the press are the base for the whole drag. Each update subtracts the full
      // pointer distance from them, so no rounding builds up from move to move.
      ViewNavigationState.PressYaw = MapCamera()->Yaw;
      ViewNavigationState.PressPitch = MapCamera()->Pitch;
      ViewNavigationState.PressRoll = MapCamera()->Roll;
    }
  }
  // The point where the second button joins becomes the anchor. The view's width is kept with it
  // because FinishDragBox needs it to work out the new scale.
  if (Press.LeftDown && Press.RightDown) {
    ViewNavigationState.DragBoxAnchor = ScreenToMap(Press.X, Press.Y, 0, false);
    ViewNavigationState.DragBoxActive = true;
    const TMapExtents view = GetViewExtents();
    ViewNavigationState.DragBoxViewWidth = float(view.Right - view.Left);
    ViewNavigationState.DragBox = {};
  }
  if (!ViewNavigationState.DragPanning)
    RecordHeldControl(Press);
  InteractionHost().CloseMapPopups();
  const TPanelSize panel = PanelSize();
  RecordPressOffsets(Press.X, Press.Y, panel.W, panel.H);
  ScreenElementsState.NavigatorZoomed = false;
}

// The button and the Ctrl state recorded at the press choose one of four actions: left pans, left
// with Ctrl turns yaw and pitch, right zooms, right with Ctrl rolls. The rotations do nothing
// while there is no camera.
void ApplyDragUpdate(int X, int Y) {
  const TPanelSize panel = PanelSize();
  if (MapState.MouseDownButton == MouseLeft && ViewNavigationState.RotateDrag) {
    if (MapCamera()) {
      // Starting from a yaw of 1.0, a pointer 70 pixels right of the press gives 0.9.
      MapCamera()->Yaw =
          ViewNavigationState.PressYaw - (X - ViewNavigationState.PressX) / RotationPixelsPerRadian;
      MapCamera()->Pitch = ViewNavigationState.PressPitch -
                           (Y - ViewNavigationState.PressY) / RotationPixelsPerRadian;
    }
  } else if (MapState.MouseDownButton == MouseLeft) {
    MapView.ViewCenterX = PanCenterX(X, panel.W, MapView.MapScale);
    MapView.ViewCenterY = PanCenterY(Y, panel.H, MapView.MapScale);
  } else if (MapState.MouseDownButton == MouseRight && ViewNavigationState.RotateDrag) {
    if (MapCamera())
      MapCamera()->Roll = ViewNavigationState.PressRoll -
                          (Y - ViewNavigationState.PressY) / RotationPixelsPerRadian;
  } else if (MapState.MouseDownButton == MouseRight) {
    // Only the vertical position sets the zoom. Shape layers and storm attribute overlaps are
    // refreshed here but not in the other cases, as this is the only one that changes the scale.
    MapView.MapScale = DragZoomScale(Y, panel.H);
    InteractionHost().ResolveStormAttributeOverlaps();
    InteractionHost().UpdateShapeLayers();
  }
}

void UpdateDragBox(int X, int Y) {
  const TPanelSize panel = PanelSize();
  ViewNavigationState.DragBox =
      DragBoxExtents(ScreenToMap(X, Y, 0, false), ViewNavigationState.DragBoxAnchor,
                     PanelMapExtents(int(panel.W), int(panel.H)));
}

void FinishDragBox(int X, int Y) {
  // The box is brought up to the release point first, since the scale below is taken from it.
  UpdateDragBox(X, Y);
  const double scale = DragBoxScale(ViewNavigationState.DragBox, MapView.MapScale,
                                    ViewNavigationState.DragBoxViewWidth);
  if (ProgramSettings.SmoothCamera) {
    // This overwrites the anchor with its flipped Y for the flight, so it no longer matches the
    // sign ViewCenterY uses. The next press with both buttons sets it afresh.
    ViewNavigationState.DragBoxAnchor.Y = -ViewNavigationState.DragBoxAnchor.Y;
    QueueCameraFlight(ViewNavigationState.DragBoxAnchor, DragBoxFlightMs, false, scale);
  } else {
    // Without smooth camera the view jumps at once to the anchor, and the new centre is saved here
    // because no flight carries it there.
    MapView.MapScale = scale;
    MapView.ViewCenterX = ViewNavigationState.DragBoxAnchor.X;
    MapView.ViewCenterY = ViewNavigationState.DragBoxAnchor.Y;
    SetSavedCentre();
  }
  ViewNavigationState.DragBoxActive = false;
}

void NavigationReleaseSteps() {
  TMapInteractionHost& host = InteractionHost();
  // A press on a navigator button or a ruler handle ran the render timer at 1 ms; its release
  // returns it to the repaint rate.
  const bool heldControl =
      !ViewNavigationState.DragPanning && MapState.MouseDownButton != MouseNone;
  ViewNavigationState.PanButtonHeld = false;
  const std::uint32_t now = EngineTickCount();
  // The pointer must still be over the button and the press must be short: released 120 ms after
  // the press it zooms one step, after 200 ms it does not.
  if (CursorOverZoomInButton() && now - ScreenElementsState.ZoomInPressTick <= NavigatorClickMs)
    MapView.MapScale = ClampZoom(ZoomStep(false, 1));
  if (CursorOverZoomOutButton() && now - ScreenElementsState.ZoomOutPressTick <= NavigatorClickMs)
    MapView.MapScale = ClampZoom(ZoomStep(true, 1));
  if (heldControl)
    host.SetRenderTimerInterval(RenderIntervalMs(ProgramSettings));
  SetSavedCentre();
  host.StartLabeler(false);
  // These resets come last because heldControl was derived from both fields above; clearing them
  // earlier would leave the timer at its fast rate.
  ViewNavigationState.DragPanning = false;
  MapState.MouseDownButton = MouseNone;
  ScreenElementsState.NavigatorZoomed = false;
  host.UpdateShapeLayers();
}

void MapWheel(int Notches) {
  TMapInteractionHost& host = InteractionHost();
  // Only the sign of Notches counts, so three notches in one call still zoom a single step. Zero
  // keeps the scale within its limits but still redraws and counts as a wheel event.
  if (Notches < 0)
    MapView.MapScale = ZoomStep(true, 1);
  else if (Notches > 0)
    MapView.MapScale = ZoomStep(false, 1);
  MapView.MapScale = ClampZoom(MapView.MapScale);
  host.DrawFrame(true, false);
  host.UpdateShapeLayers();
  host.ResolveStormAttributeOverlaps();
  ++MapState.WheelCount;
  host.EnableScrollStop();
  host.RecordCameraEvent();
}

void MapBackForward(bool Forward) {
  // Forward zooms in and back zooms out, one step each.
  MapView.MapScale = ClampZoom(ZoomStep(!Forward, 1));
  InteractionHost().UpdateShapeLayers();
  InteractionHost().StartLabeler(false);
}

void KeyZoom(bool Outward) {
  TMapInteractionHost& host = InteractionHost();
  MapView.MapScale = ClampZoom(ZoomStep(Outward, 1));
  host.StartLabeler(false);
  host.UpdateShapeLayers();
  host.RecordCameraEvent();
}

void ArrowKeyPan(TArrowKey Key) {
  // An arrow key moves the same press point a mouse drag is measured from, so shifting it during a
  // drag would make the map jump.
  if (ViewNavigationState.DragPanning)
    return;
  const TPanelSize panel = PanelSize();
  // The pan is carried out as a small drag: the offsets are recorded at the present press point,
  // then the point is moved 15 pixels and passed to the same functions a mouse drag uses. The
  // point moves against the arrow, as dragging the map left shows more of its right side.
  RecordPressOffsets(ViewNavigationState.PressX, ViewNavigationState.PressY, panel.W, panel.H);
  switch (Key) {
    case TArrowKey::Right:
      ViewNavigationState.PressX -= ArrowKeyPixels;
      MapView.ViewCenterX = PanCenterX(ViewNavigationState.PressX, panel.W, MapView.MapScale);
      break;
    case TArrowKey::Left:
      ViewNavigationState.PressX += ArrowKeyPixels;
      MapView.ViewCenterX = PanCenterX(ViewNavigationState.PressX, panel.W, MapView.MapScale);
      break;
    case TArrowKey::Down:
      ViewNavigationState.PressY -= ArrowKeyPixels;
      MapView.ViewCenterY = PanCenterY(ViewNavigationState.PressY, panel.H, MapView.MapScale);
      break;
    case TArrowKey::Up:
      ViewNavigationState.PressY += ArrowKeyPixels;
      MapView.ViewCenterY = PanCenterY(ViewNavigationState.PressY, panel.H, MapView.MapScale);
      break;
  }
  SetSavedCentre();
  // Labels are rebuilt on about one key press in three, so a held arrow key does not restart the
  // labeler at each repeat.
  if (RandomBelow(3) == 1)
    InteractionHost().StartLabeler(false);
  InteractionHost().RecordCameraEvent();
}

}  // namespace sq

#include "mainwindow/navigation.h"

#include "engine/camera_flights.h"
#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "engine/map_overlays.h"
#include "engine/render.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"
#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/program_settings.h"

namespace sq {

namespace {

constexpr int NavigatorClickMs = 150;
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
  return !((Press.LeftDown && Press.RightDown) || CursorOverPanButton() ||
           MapOverlayState.ModelRegion.Active || CursorOverZoomInButton() ||
           CursorOverZoomOutButton() || HitTestRulerPath(Press.X, Press.Y) ||
           PointerOverLabelButton || (RulerLineComplete && HitTestRulerLine(Press.X, Press.Y)) ||
           (RulerCircleComplete && HitTestRulerCircle(Press.X, Press.Y)));
}

// A press that is no drag holds a navigator button or a ruler handle.
void RecordHeldControl(const TPointerPress& Press) {
  const std::uint32_t now = EngineTickCount();
  if (CursorOverPanButton())
    PanButtonHeld = true;
  if (CursorOverZoomInButton())
    ZoomInPressTick = now;
  if (CursorOverZoomOutButton())
    ZoomOutPressTick = now;
  if (HitTestRulerPath(Press.X, Press.Y))
    RulerPathDragging = true;
  if (HitTestRulerLine(Press.X, Press.Y))
    RulerLineDragging = true;
  if (HitTestRulerCircle(Press.X, Press.Y))
    RulerCircleDragging = true;
  InteractionHost().SetRenderTimerInterval(HeldButtonTimerMs);
}

void SetSavedCentre() {
  SavedCenterX = ViewCenterX;
  SavedCenterY = ViewCenterY;
}

}  // namespace

int TWheelAccumulator::Add(int Delta) {
  remainder_ += Delta;
  const int notches = remainder_ / 120;
  remainder_ -= notches * 120;
  return notches;
}

void MapPanelMouseDown(const TPointerPress& Press) {
  if (IsRenderingVideo())
    return;
  if (Press.DoubleClick) {
    const double target = ClampZoom(ZoomStep(Press.Button != MouseLeft, DoubleClickSteps));
    const TMapPoint p = ScreenToMap(Press.X, Press.Y, 0, false);
    QueueCameraFlight({p.X, -p.Y, 0}, DoubleClickFlightMs, true, target);
  }
  PressTick = EngineTickCount();
  MouseDownButton = Press.Button;
  PressScale = MapScale;
  FrameState.CursorPos = {Press.X, Press.Y};

  DragPanning = PressStartsDrag(Press);
  if (DragPanning) {
    RotateDrag = Press.Ctrl;
    if (MapCamera) {
      PressYaw = MapCamera->Yaw;
      PressPitch = MapCamera->Pitch;
      PressRoll = MapCamera->Roll;
    }
  }
  if (Press.LeftDown && Press.RightDown) {
    DragBoxAnchor = ScreenToMap(Press.X, Press.Y, 0, false);
    DragBoxActive = true;
    const TMapExtents view = GetViewExtents();
    DragBoxViewWidth = float(view.Right - view.Left);
    DragBox = {};
  }
  if (!DragPanning)
    RecordHeldControl(Press);
  InteractionHost().CloseMapPopups();
  const TPanelSize panel = PanelSize();
  RecordPressOffsets(Press.X, Press.Y, panel.W, panel.H);
  NavigatorZoomed = false;
}

void ApplyDragUpdate(int X, int Y) {
  const TPanelSize panel = PanelSize();
  if (MouseDownButton == MouseLeft && RotateDrag) {
    if (MapCamera) {
      MapCamera->Yaw = PressYaw - (X - PressX) / RotationPixelsPerRadian;
      MapCamera->Pitch = PressPitch - (Y - PressY) / RotationPixelsPerRadian;
    }
  } else if (MouseDownButton == MouseLeft) {
    ViewCenterX = PanCenterX(X, panel.W, MapScale);
    ViewCenterY = PanCenterY(Y, panel.H, MapScale);
  } else if (MouseDownButton == MouseRight && RotateDrag) {
    if (MapCamera)
      MapCamera->Roll = PressRoll - (Y - PressY) / RotationPixelsPerRadian;
  } else if (MouseDownButton == MouseRight) {
    MapScale = DragZoomScale(Y, panel.H);
    InteractionHost().ResolveStormAttributeOverlaps();
    InteractionHost().UpdateShapeLayers();
  }
}

void UpdateDragBox(int X, int Y) {
  const TPanelSize panel = PanelSize();
  DragBox = DragBoxExtents(ScreenToMap(X, Y, 0, false), DragBoxAnchor,
                           PanelMapExtents(int(panel.W), int(panel.H)));
}

void FinishDragBox(int X, int Y) {
  UpdateDragBox(X, Y);
  const double scale = DragBoxScale(DragBox, MapScale, DragBoxViewWidth);
  if (ProgramSettings.SmoothCamera) {
    DragBoxAnchor.Y = -DragBoxAnchor.Y;
    QueueCameraFlight(DragBoxAnchor, DragBoxFlightMs, false, scale);
  } else {
    MapScale = scale;
    ViewCenterX = DragBoxAnchor.X;
    ViewCenterY = DragBoxAnchor.Y;
    SetSavedCentre();
  }
  DragBoxActive = false;
}

void NavigationReleaseSteps() {
  TMapInteractionHost& host = InteractionHost();
  // A press on a navigator button or a ruler handle ran the render timer at 1 ms; its release
  // returns it to the repaint rate.
  const bool heldControl = !DragPanning && MouseDownButton != MouseNone;
  PanButtonHeld = false;
  const std::uint32_t now = EngineTickCount();
  if (CursorOverZoomInButton() && now - ZoomInPressTick <= NavigatorClickMs)
    MapScale = ClampZoom(ZoomStep(false, 1));
  if (CursorOverZoomOutButton() && now - ZoomOutPressTick <= NavigatorClickMs)
    MapScale = ClampZoom(ZoomStep(true, 1));
  if (heldControl)
    host.SetRenderTimerInterval(RenderIntervalMs(ProgramSettings));
  SetSavedCentre();
  host.StartLabeler(false);
  DragPanning = false;
  MouseDownButton = MouseNone;
  NavigatorZoomed = false;
  host.UpdateShapeLayers();
}

void MapWheel(int Notches) {
  TMapInteractionHost& host = InteractionHost();
  if (Notches < 0)
    MapScale = ZoomStep(true, 1);
  else if (Notches > 0)
    MapScale = ZoomStep(false, 1);
  MapScale = ClampZoom(MapScale);
  host.DrawFrame(true, false);
  host.UpdateShapeLayers();
  host.ResolveStormAttributeOverlaps();
  ++WheelCount;
  host.EnableScrollStop();
  host.RecordCameraEvent();
}

void MapBackForward(bool Forward) {
  MapScale = ClampZoom(ZoomStep(!Forward, 1));
  InteractionHost().UpdateShapeLayers();
  InteractionHost().StartLabeler(false);
}

void KeyZoom(bool Outward) {
  TMapInteractionHost& host = InteractionHost();
  MapScale = ClampZoom(ZoomStep(Outward, 1));
  host.StartLabeler(false);
  host.UpdateShapeLayers();
  host.RecordCameraEvent();
}

void ArrowKeyPan(TArrowKey Key) {
  if (DragPanning)
    return;
  const TPanelSize panel = PanelSize();
  RecordPressOffsets(PressX, PressY, panel.W, panel.H);
  switch (Key) {
    case TArrowKey::Right:
      PressX -= ArrowKeyPixels;
      ViewCenterX = PanCenterX(PressX, panel.W, MapScale);
      break;
    case TArrowKey::Left:
      PressX += ArrowKeyPixels;
      ViewCenterX = PanCenterX(PressX, panel.W, MapScale);
      break;
    case TArrowKey::Down:
      PressY -= ArrowKeyPixels;
      ViewCenterY = PanCenterY(PressY, panel.H, MapScale);
      break;
    case TArrowKey::Up:
      PressY += ArrowKeyPixels;
      ViewCenterY = PanCenterY(PressY, panel.H, MapScale);
      break;
  }
  SetSavedCentre();
  if (RandomBelow(3) == 1)
    InteractionHost().StartLabeler(false);
  InteractionHost().RecordCameraEvent();
}

}  // namespace sq

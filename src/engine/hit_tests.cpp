/*
 * Decides what lies under the pointer by projecting each candidate to the screen and comparing
 * boxes there, so the reach in pixels does not change with the zoom. The ruler tests read their
 * figures from HitTestsState and rewrite the hot flags on each call; the storm tests change no
 * state and return the first matching index or -1. The navigator tests turn a normalized rectangle
 * into pixels and compare it with FrameState.CursorPos.
 */
#include "engine/hit_tests.h"

#include <cmath>

#include "engine/frame.h"

namespace sq {

THitTestsState HitTestsState;

void ResetHitTestsState() { HitTestsState = {}; }

namespace {

bool MarkHotPoints(std::span<TRulerPoint> Points, double X, double Y) {
  // No early exit: points the pointer has left must have Hot cleared as well.
  bool any = false;
  for (TRulerPoint& point : Points) {
    point.Hot = WithinPixels(X, Y, WorldPointToScreen(point.Position), HandleHitPixels);
    any = any || point.Hot;
  }
  return any;
}

}  // namespace

bool WithinPixels(double X, double Y, const TPoint& S, double N) {
  return std::fabs(X - S.X) <= N && std::fabs(Y - S.Y) <= N;
}

TPoint WorldPointToScreen(const TMapPoint& World) { return MapToScreen(World.X, World.Y); }

// MapToScreen takes north-up Y while rows grow southward, so row 300 is passed as -300.
TPoint ScreenOfMapPoint(double X, double Row) { return MapToScreen(X, -Row); }

TPoint ScreenOfGeoPoint(double Longitude, double Latitude) {
  const TMapPoint p = GeoToMap(Longitude, Latitude);
  return ScreenOfMapPoint(p.X, p.Y);
}

bool HitTestRulerPath(double X, double Y) {
  return MarkHotPoints(HitTestsState.RulerPathPoints, X, Y);
}

bool HitTestRulerLine(double X, double Y) {
  return MarkHotPoints(HitTestsState.RulerLinePoints, X, Y);
}

bool HitTestRulerCircle(double X, double Y) {
  const TMapPoint& c = HitTestsState.RulerCircleCenter;
  // Both flags are set before the result is formed, so a hit on the centre cannot leave a stale
  // radius flag.
  HitTestsState.RulerCenterHot = WithinPixels(X, Y, MapToScreen(c.X, c.Y), HandleHitPixels);
  HitTestsState.RulerRadiusHot =
      WithinPixels(X, Y, MapToScreen(c.X + HitTestsState.RulerCircleRadius, c.Y), HandleHitPixels);
  return HitTestsState.RulerCenterHot || HitTestsState.RulerRadiusHot;
}

bool StormReportBoxHit(const TPoint& S, int A, const TPoint& Cursor) {
  // For S at (100, 100) and A = 10 the box spans X 91 to 111 and Y 77 to 103, edges included.
  return S.X - A + 1 <= Cursor.X && Cursor.X <= S.X + A + 1 && S.Y - 2 * A - 3 <= Cursor.Y &&
         Cursor.Y <= S.Y + 3;
}

int StormReportAt(std::span<const TStormReportMark> Reports, const TStormReportDisplay& Display,
                  const TPoint& Cursor) {
  for (std::size_t i = 0; i < Reports.size(); ++i) {
    const TStormReportMark& report = Reports[i];
    // Kinds other than 0 and 2 follow the tornado switch.
    const bool shown = report.Kind == 0   ? Display.ShowHail
                       : report.Kind == 2 ? Display.ShowWind
                                          : Display.ShowTornado;
    if (!shown)
      continue;
    if (StormReportBoxHit(ScreenOfGeoPoint(report.Longitude, report.Latitude), Display.Size,
                          Cursor))
      return int(i);
  }
  return -1;
}

int StormCellAt(std::span<const TMapPoint> Cells, const TPoint& Cursor) {
  for (std::size_t i = 0; i < Cells.size(); ++i)
    if (WithinPixels(Cursor.X, Cursor.Y, ScreenOfMapPoint(Cells[i].X, Cells[i].Y), HandleHitPixels))
      return int(i);
  return -1;
}

bool CursorOverScreenRect(const TScreenRect& Rect, const TPoint& Cursor) {
  if (!ViewNavigationState.ShowViewControls)
    return false;
  // A gives the left and bottom edges, B the right and top, because screen Y grows downward.
  const TPoint p1 = NormalizedToScreen(Rect.A.X, Rect.A.Y);
  const TPoint p2 = NormalizedToScreen(Rect.B.X, Rect.B.Y);
  return p1.X < Cursor.X && Cursor.X < p2.X && p2.Y < Cursor.Y && Cursor.Y < p1.Y;
}

bool CursorOverPanButton() {
  return CursorOverScreenRect(ScreenElementsState.PanButtonRect, FrameState.CursorPos);
}
bool CursorOverZoomInButton() {
  return CursorOverScreenRect(ScreenElementsState.ZoomInButtonRect, FrameState.CursorPos);
}
bool CursorOverZoomOutButton() {
  return CursorOverScreenRect(ScreenElementsState.ScreenElementRect, FrameState.CursorPos);
}

}  // namespace sq

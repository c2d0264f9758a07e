#pragma once
// Screen hit tests: which ruler handle, storm report marker, storm cell or navigator button lies
// under the pointer. Each projects the thing's position to panel pixels with the camera in force
// and compares boxes in pixels. The ruler tests also mark the handles they hit as hot, which the
// overlay drawer shows. Main thread only.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/view_navigation.h"
#include "foundations/coordinates.h"

namespace sq {

// A ruler point: X and Y in north-up world units, and whether the pointer is on it.
struct TRulerPoint {
  TMapPoint Position;
  bool Hot = false;
};

struct THitTestsState {
  // The ruler's figures (the ruler window and the map's pointer handlers edit them).
  std::vector<TRulerPoint> RulerPathPoints;
  std::array<TRulerPoint, 2> RulerLinePoints;
  TMapPoint RulerCircleCenter;
  float RulerCircleRadius = 0;  // map units
  bool RulerCenterHot = false, RulerRadiusHot = false;
  bool RulerLineComplete = false, RulerCircleComplete = false;
  bool RulerPathDragging = false, RulerLineDragging = false, RulerCircleDragging = false;
};
extern THitTestsState HitTestsState;
// Back to the state of a fresh start.
void ResetHitTestsState();

// The handles' hit distance and that of storm cells, in pixels.
constexpr int HandleHitPixels = 5;

// |X − S.X| ≤ N and |Y − S.Y| ≤ N.
bool WithinPixels(double X, double Y, const TPoint& S, double N);
// The screen point of a world point (column, -row) as MapToScreen gives it.
TPoint WorldPointToScreen(const TMapPoint& World);
// The screen point of a map point (column and row) and of a geographic position.
TPoint ScreenOfMapPoint(double X, double Row);
TPoint ScreenOfGeoPoint(double Longitude, double Latitude);

// Sets the hot flag of every path point within 5 pixels of (X, Y); true when any is hot.
bool HitTestRulerPath(double X, double Y);
// The same over the two line ends.
bool HitTestRulerLine(double X, double Y);
// Sets RulerCenterHot and RulerRadiusHot (the handle at centre X + radius); true when either is.
bool HitTestRulerCircle(double X, double Y);

// A storm report marker as the hit test needs it: its kind (0 hail, 1 tornado, 2 wind) and
// position in degrees.
struct TStormReportMark {
  std::uint8_t Kind = 0;
  double Longitude = 0, Latitude = 0;
};

// Which kinds the storm reports layer shows and its marker size in pixels.
struct TStormReportDisplay {
  int Size = 0;
  bool ShowHail = true, ShowWind = true, ShowTornado = true;
};

// The marker box around a report's screen point S for marker size A: A + 1 pixels to each side
// (offset one to the right), 2A + 3 above, 3 below.
bool StormReportBoxHit(const TPoint& S, int A, const TPoint& Cursor);
// Index of the first shown report whose marker box holds Cursor, −1 when none.
int StormReportAt(std::span<const TStormReportMark> Reports, const TStormReportDisplay& Display,
                  const TPoint& Cursor);
// Index of the first storm cell (map column and row) within 5 pixels of Cursor, −1 when none.
int StormCellAt(std::span<const TMapPoint> Cells, const TPoint& Cursor);

// True when the navigator is shown and Cursor lies strictly inside the rectangle in panel pixels.
bool CursorOverScreenRect(const TScreenRect& Rect, const TPoint& Cursor);
bool CursorOverPanButton();
bool CursorOverZoomInButton();
bool CursorOverZoomOutButton();

}  // namespace sq

#pragma once
// The pointer's model below the windows: the tracking state that the keys and the hover steps
// share, and the program's two texts of a geographic position. Main thread only.

#include <string>

#include "foundations/coordinates.h"

namespace sq {

struct TPointerTrackingState {
  // Whether the line to the nearest radar site follows the pointer (key M).
  bool ShowNearestRadarLine = false;
  // The county outline whose pulse was started last.
  int HoverCountyIndex = -1;
};
extern TPointerTrackingState PointerTrackingState;
// Back to the state of a fresh start.
void ResetPointerTrackingState();

// The position text: Short "35.468°N 97.516°W"; otherwise degrees, minutes and seconds with the
// settings' TraditionalCoordinates, else eight decimals; latitude first. 8-bit text.
std::string FormatCursorPosition(bool Short, double Longitude, double Latitude);
// "35.3° N    97.5° W" (X longitude, Y latitude); five decimals when Precise.
std::string FormatLatLon(const TMapPoint& Point, bool Precise);

}  // namespace sq

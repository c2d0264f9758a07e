#pragma once
// Pointer tracking over the map panel: every move carries on the drags, keeps the hover feedback
// of the map's items current (storm report boxes aside: counties, buoys, tropical tracks, river
// gauges, reconnaissance points, radar site labels, the GPS mark) and writes the position
// read-out. Also the line to the nearest radar site (the tracking state and the position texts
// are the model's: models/pointer_position.h). Hover changes only set item fields; the next frame
// shows them. Main thread only.

#include "engine/hit_tests.h"
#include "foundations/coordinates.h"

namespace sq {

class TMapShapeLayer;

// The label box of a radar site or station whose screen point is S: from 4 pixels left and above
// to 30 right and 12 below.
bool LabelBoxHit(const TPoint& S, int X, int Y);
// The first of Places (each with a geographic Position) whose label box holds (X, Y), −1 when
// none.
template <typename PlaceList>
int LabelBoxAt(const PlaceList& Places, int X, int Y);
// The first radar site whose label box holds (X, Y), −1 when none.
int RadarSiteAt(int X, int Y);

// The first county outline of the installed county set that holds the world point, −1 when none.
// The set is parsed here if no frame has shown the detailed counties yet.
int CountyAtWorldPoint(const TMapPoint& World);

struct TNearestRadar {
  int Site = -1;
  float Miles = 0;
};
// The radar site nearest to a geographic position (statute miles; the first of equals).
TNearestRadar NearestRadarSite(const TMapPoint& Geo);
// Draws the line from the pointer to the nearest radar site as object 1 of the radar sites layer.
void ShowNearestRadar(TMapShapeLayer& RadarSites, int X, int Y);

// The hover marks, each over its layer (see DrawPanelMouseMove for which layers).
void TrackBuoyHover(TMapShapeLayer& Buoys, int X, int Y);
void TrackReconHover(TMapShapeLayer& Recon, int X, int Y);
void TrackRiverGaugeHover(TMapShapeLayer& Gauges, int X, int Y);
void TrackTropicalTrackHover(TMapShapeLayer& Tracks, int X, int Y);
// From the fourth item of each object on: only the hovered one is visible (ByLabel: has its
// label).
void TrackInvestHover(TMapShapeLayer& Layer, int X, int Y, bool ByLabel);
void TrackGpsMarkHover(TMapShapeLayer& Overlay, int X, int Y);
// Ship reports: object i belongs to report i; its first item is the hover mark (Tag below 0:
// the report has no mark).
void TrackShipHover(TMapShapeLayer& Ships, int X, int Y);
// Whether ship report Report lies within 7 pixels of (X, Y).
bool ShipReportWithin(int Report, int X, int Y);

template <typename PlaceList>
int LabelBoxAt(const PlaceList& Places, int X, int Y) {
  int index = 0;
  for (const auto& place : Places) {
    if (LabelBoxHit(ScreenOfGeoPoint(place.Position.X, place.Position.Y), X, Y))
      return index;
    ++index;
  }
  return -1;
}

// DrawPanelMouseMove: LeftDown and RightDown are the buttons held now.
void DrawPanelMouseMove(int X, int Y, bool LeftDown, bool RightDown);

}  // namespace sq

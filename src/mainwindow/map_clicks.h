#pragma once
// What a click on the map means. The release handler ends the view gestures and then tries, in a
// fixed order, every kind of object on the map that answers a click (counties, the ruler, storm
// reports, radar sites, stations, buoys, discussions and warnings, tropical systems, the GPS
// position, markers) and finally the map's menu; the click handler finishes the area picks and
// places layer labels; the double click opens a tropical system's advisory. All do nothing while
// a video is rendered. Main thread only.

#include <array>
#include <string>

#include "engine/map_overlays.h"
#include "foundations/coordinates.h"
#include "models/product_catalogue.h"

namespace sq {

struct TMapClicksState {
  // The county probe of the county advisory layer is on (layer menu, key S).
  bool CountyProbeActive = false;
  // Index in Markers of the marker under the right click that opened the map menu, −1 for none.
  int MarkerUnderCursor = -1;
  // Panel position of the click that opened the map menu or the tropical system menu.
  TPoint MapMenuPoint;
};
extern TMapClicksState MapClicksState;
// Back to the state of a fresh start.
void ResetMapClicksState();

// DrawPanelMouseUp: Button as the press record numbers it.
void DrawPanelMouseUp(int X, int Y, int Button);
// DrawPanelClick: follows a left-button release; uses CursorPos.
void DrawPanelClick();
// DrawPanelDblClick: a tropical system's point under the pointer opens its advisory.
void DrawPanelDblClick();

// Starts a two-click range pick on the map (a GOES or model custom range, "Set Range...") and
// tells the user in the window's title how to make it or leave it.
void StartRangePick(TRegionPick& Pick);
// Leaves every running range pick without storing a range (Escape, Clear Map); false when none
// ran.
bool CancelRangePicks();

// A two-click range pick's corners made geographic, limited to ±180 and ±90, and ordered so that
// the first has the smaller longitude and the larger latitude.
void OrderRangeCorners(TMapPoint& First, TMapPoint& Second);

// The first built-in station whose label box holds (X, Y), −1 when none.
int StationAt(int X, int Y);

// The texts of the storm report popup.
struct TStormReportTexts {
  std::string Type, Value, Position, Comments;
};
TStormReportTexts StormReportPopupTexts(int Kind, const std::string& Value,
                                        const std::string& Latitude, const std::string& Longitude,
                                        const std::string& Comments);

// Which local-radar products have a layer at a radar site: the checks of the radar menu's entries
// rMenuBtn0 .. rMenuBtn8 ("Nothing", rMenuBtn9, is checked when none is).
std::array<bool, LocalRadarProductRows> LocalRadarLayersAt(int Site);

// Where a popup of Width x Height goes for a thing shown at panel point S: its top left corner at
// S, moved left by its width or up by its height where it would leave the panel (W x H). False
// (not shown) when S lies outside the panel.
bool PlacePopup(const TPoint& S, int Width, int Height, int PanelWidth, int PanelHeight,
                TPoint& TopLeft);

// The advisory text of an active tropical system on the hurricane products FTP server.
std::string TropicalAdvisoryUrl(bool Atlantic, int StormNumber);
// Downloads that advisory (waiting for it) into the cache folder's "stormAdvisory" and shows the
// file's text, an earlier download's when this one failed.
void OpenTropicalAdvisory(bool Atlantic, int StormNumber);

}  // namespace sq

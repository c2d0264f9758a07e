#pragma once
// The map overlays of a frame, drawn in map space over every layer and under the screen
// elements: city labels, the GPS trail and position, the three region picks, the two-button
// drag box, the cross-hair of layer-label placement, the user's markers, the radar sweep, the
// three ruler figures with their handles and the home marker. The main window and its tools keep
// the state below, the ruler figures (hit tests) and the drag box (view navigation); the overlays
// only read it, except the pick corners and the placed label positions, which follow the pointer.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/labels.h"
#include "foundations/colors.h"
#include "foundations/coordinates.h"

namespace sq {

class TMapShapeLayer;

// A region pick: a cross-hair at the pointer and, once the anchor is set, the rectangle from the
// anchor to the pointer (world units; a coordinate of 0 counts as unset).
struct TRegionPick {
  bool Active = false;
  TMapPoint Anchor, Corner;
};

struct TOverlayMarker {
  TMapPoint Position;  // world units
  std::string Name;
};

struct TMapOverlayState {
  // City labels and their settings.
  std::vector<TMapLabel> MapLabels;
  bool ShowCityLabels = true;
  std::uint8_t CityLabelShadow = 1;  // 0 none, 1 drop shadow, 2 halo
  std::uint8_t CityPointStyle = 0;   // 0 points, 1 none, 2 crosses
  // GPS: the position mark is the first object of the layer, outer and inner item.
  TMapShapeLayer* OverlayLayer = nullptr;
  std::vector<TMapPoint> GpsTrack;  // X and row
  bool ShowGpsTrack = true;
  // Picks and label placement.
  TRegionPick ModelRegion, SatelliteRange, Selection;
  bool LabelPlacementActive = false;
  std::int32_t LabelPlacementCategory = -1, LabelPlacementItem = -1;
  // Markers, radar sweep, home.
  std::vector<TOverlayMarker> Markers;
  bool MarkersVisible = true;
  bool RadarSweepOn = false;
  std::int32_t SweepSiteIndex = 0;
  std::int32_t SweepSlowness = 200;
  TColorTriple SweepColor{0, 255, 0};
  bool ShowHome = true;
  bool HomeDefined = false;
  TMapPoint HomePosition;  // X and row
  std::int32_t HomeTexture = -1;
  // The ruler figure of the ruler window's active tab (0 line, 1 path, 2 circle) is drawn white
  // while the window is visible.
  bool RulerWindowVisible = false;
  std::int32_t RulerTab = 0;
};

extern TMapOverlayState MapOverlayState;
void ResetMapOverlayState();

// The font of a city label by its population: 500,000 and more large, 100,000 and more medium.
std::int32_t CityLabelFont(const TFrameContext& Context, std::int32_t Population);

// The stage of the frame (FrameStages.MapOverlays).
void DrawMapOverlays(TFrameContext& Context);

}  // namespace sq

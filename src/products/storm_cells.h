#pragma once
// The storm cells of the storm attribute product on the map: one marker per cell, recoloured
// while hovered, thinned out where markers cover each other on the screen, and for each pinned
// cell a forecast cone of 15-mile segments along its motion with arrival-time labels; while the
// pointer is inside a cone its own arrival time follows the pointer.

#include <functional>
#include <string>
#include <vector>

#include "engine/map_types.h"
#include "foundations/colors.h"
#include "foundations/globals.h"
#include "products/severe_texts.h"

namespace sq {

struct TStormCellsState {
  // The storm cells of the last storm attribute build, in the order of the layer's objects.
  std::vector<TStormAttribute> StormAttributes;
};
extern TStormCellsState StormCellsState;
// Back to the state of a fresh start.
void ResetStormCellsState();

inline constexpr double ConeSegmentMiles = 15;
inline constexpr double StillCellRadiusMiles = 7.5;

// The sprites of the cell markers.
struct TStormCellStyle {
  int PointSprite = -1;
  int TornadoSprite = -1;
};

// The palette the cone segments are coloured from by reflectivity ("Smooth Reflectivity").
void SetStormConePalette(const TColorPalette& Palette);

// One object per cell: its marker, hidden for a cell without hail or with a new track.
std::vector<TShapeObject> StormCellObjects(const std::vector<TStormAttribute>& Cells,
                                           const TStormCellStyle& Style);

// The arrival time text "h:nn AM" of a cell Miles away at Speed mph, Now being local time; empty
// for a cell that does not move.
std::string ArrivalTimeText(double Miles, double Speed, TDateTime Now);

// The items 1 and up of a cell's object: a 7.5-mile circle for a cell without motion, else the
// cone with its outlines and arrival labels. Now is the local time the labels count from.
std::vector<TShapeItem> StormConeItems(const TStormAttribute& Cell, int LabelFont, TDateTime Now);

// Marker colours by hover; with BuildCones the pinned cells get their cones and the others lose
// theirs, without it each cell and its marker move along the cell's motion (MoveStormCells).
void UpdateStormAttributeShapes(TMapShapeLayer& Layer, bool BuildCones, int LabelFont);

// Moves each cell's MapPosition and marker along its Direction at its Speed for the time since
// it stood there (MovedAt) until NowUtc. A cell not yet placed, or a clock that went backwards,
// only takes NowUtc as its new starting time.
void MoveStormCells(TMapShapeLayer& Layer, TDateTime NowUtc);

// Hides the markers that lie within 5 pixels of a stronger cell's marker on the screen; pinned
// cells and cells with a vortex signature stay shown.
void ResolveStormAttributeOverlaps(TMapShapeLayer& Layer);

// "Filter out very small storms": hides cells without hail or with a new track (and drops their
// cones) when on, shows every marker when off.
void FilterSmallStorms(TMapShapeLayer& Layer, bool On);

// The per-frame arrival label of each coned cell: shown at the pointer (map point Pointer, 9
// pixels higher) while it is inside the cell's cone, hidden otherwise.
void AnimateStormCellCones(TMapShapeLayer& Layer, const TMapPoint& Pointer, TDateTime Now);
// The layer's Animating: an arrival label at the pointer shows another time than it would show
// now. The labels count from the clock, so they change with time while the pointer rests in a
// cone, once a minute.
bool StormConeLabelStale(const TMapShapeLayer& Layer, const TMapPoint& Pointer, TDateTime Now);

}  // namespace sq

#pragma once
// The coded surface analysis bulletin: after its validity line, one element per line (highs,
// lows, fronts, troughs) with pressures and seven-digit position codes, continued over several
// lines and ended by "$$". The parser turns the text into plain records; the builders turn the
// records into the shapes of the "Surface Analysis" layer and of each frame of its loop.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/map_types.h"
#include "foundations/coordinates.h"

namespace sq {

struct TPressureCentre {
  std::int32_t Kind = 0;  // 0 high, 1 low
  TMapPoint Position;     // X longitude, Y latitude, degrees
  std::int32_t Pressure = 0;
};

struct TCSAFront {
  std::vector<TMapPoint> Points;  // geographic, in bulletin order
  std::int32_t FrontType = 0;     // 0 cold, 1 warm, 2 occluded, 3 stationary, 4 trough
};

struct TSurfaceAnalysis {
  std::vector<TPressureCentre> Centres;
  std::vector<TCSAFront> Fronts;
};

// The element keywords in the order of their kind: "HIGHS" 0 ... "TROF" 6.
inline constexpr const char* SurfaceAnalysisKeywords[] = {"HIGHS", "LOWS",  "COLD", "WARM",
                                                          "OCFNT", "STNRY", "TROF"};

// True when Line contains one of the keywords anywhere.
bool IsSurfaceAnalysisKeyword(std::string_view Line);
// The index of the first keyword (in table order) that Text contains; -1 when none.
int SurfaceAnalysisKeywordIndex(std::string_view Text);
// A position code of seven digits: latitude = first three / 10 north, longitude = last four / 10
// west. False (Point unchanged) for any other token, a position off the globe or all zeros.
bool DecodeAnalysisPoint(std::string_view Token, TMapPoint& Point);
// Adds one joined element line to Analysis. A position that does not decode is left out (a
// centre together with its pressure, as is a centre whose pressure is no integer); a front keeps
// only a line of at least two points.
void ParseAnalysisLine(std::string_view Line, TSurfaceAnalysis& Analysis);
// The elements of a bulletin: nothing before a line containing "VALID", then every element line
// with its continuation lines, up to the first line that starts no element ("$$") or the end of
// the text.
TSurfaceAnalysis ParseSurfaceAnalysis(std::string_view Text);

struct TSurfaceAnalysisState {
  // Handles of the two centre sprites, set when the main window loads its icons (-1 until then);
  // tropical lows use the low-pressure one too.
  int HighPressureSprite = -1, LowPressureSprite = -1;
};
extern TSurfaceAnalysisState SurfaceAnalysisState;
// Back to the state of a fresh start.
void ResetSurfaceAnalysisState();

// Drawing style of a front type: colour and line width.
TColorTriple FrontColor(std::int32_t FrontType);
double FrontWidth(std::int32_t FrontType);

// The shape objects of an analysis: one object per front (its line), then the centres as sprite
// items, one object each (OneCentreObject false) or all in one object (the frames of the loop).
std::vector<TShapeObject> SurfaceAnalysisObjects(const TSurfaceAnalysis& Analysis,
                                                 bool OneCentreObject);

// Registers the "Surface Analysis" product (category 0, item 4) with product assembly.
void RegisterSurfaceAnalysisProduct();

}  // namespace sq

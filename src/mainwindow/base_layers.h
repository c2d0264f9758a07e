#pragma once
// The layers the main window builds itself: the point layers of the radar sites, stations and
// buoys with labels kept a fixed number of pixels from their points, the five outline layers
// (states, counties, detailed counties, roads, countries) filled from the installed outline
// caches in the settings' colours and switched by settings and zoom, the hiding of buoys without
// data. The outline colours, alphas and switches come from ProgramSettings.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sq {

class TMapShapeLayer;
class TMapIndexedShapeLayer;
struct TFrameContext;
struct TShapeCacheThreadRequestResults;

// The outline sets by kind: the set index equals the kind because the files load in this order.
enum TOutlineSet : int {
  CountiesSet = 0,
  DetailedCountiesSet = 1,
  StatesSet = 2,
  RoadsSet = 3,
  CountriesSet = 4
};

struct TBaseLayersState {
  std::shared_ptr<TMapShapeLayer> RadarSitesLayer, StationsLayer, BuoysLayer;
  std::shared_ptr<TMapIndexedShapeLayer> StatesLayer, DetailedCountiesLayer, CountiesLayer,
      RoadsLayer, CountriesLayer;
  double LabelPixelSize = 0;  // one screen pixel in map units, as of the last label placement
  // Outline layers (by TOutlineSet) whose geometry waits to be built when a frame shows them.
  std::array<bool, 5> OutlinesAwaitingBuild{};
};
extern TBaseLayersState BaseLayersState;
// Back to the state of a fresh start.
void ResetBaseLayersState();

// The five installed outline cache files under InstalledDataFolder, with their kinds.
std::vector<TShapeCacheThreadRequestResults> OutlineCacheRequests(
    const std::string& InstalledDataFolder);
// Opens every outline cache at once on the calling thread; EInOutError when one cannot be read.
// Each set's shapes are parsed when first used: by its layer's first build or, for the detailed
// counties, by the county hit test.
void LoadOutlineCaches(const std::vector<TShapeCacheThreadRequestResults>& Requests);

// Creates the radar site, station and buoy layers (hidden) and adds them to WeatherMap.
// PointSprite: the round point sprite; LabelFont: the heavy label font.
void CreatePointLayers(std::int32_t PointSprite, std::int32_t LabelFont);
// Creates the five outline layers (visible) and adds them to WeatherMap in the order states,
// detailed counties, counties, roads, countries.
void CreateOutlineLayers();
// Frees the eight layers, whose slots in WeatherMap then read as empty, and the outline files
// not yet parsed.
void ReleaseBaseLayers();

void RadarSitesPreDraw();
void StationsPreDraw();
void BuoysPreDraw();

// Each replaces its layer's geometry from its outline set in the settings' colour; needs the map
// device.
void BuildStatesGeometry();
void BuildCountiesGeometry();
void BuildDetailedCountiesGeometry();
void BuildRoadsGeometry();
void BuildCountriesGeometry();
// The settings changed: each outline layer's geometry is built anew when a frame next shows the
// layer, in DrawBorderLayers. The layers the scale hides (at the start, the counties and the
// detailed counties) cost nothing until the view shows them.
void BuildOutlinesWhenShown();

// Visibility of the outline layers for the settings and MapScale (map units per pixel); called
// after every change of the scale or of the boundary settings.
void UpdateShapeLayers();

// Draws the outline layers at the border layer's slot: detailed counties, counties, roads,
// states, countries, each only when its outline set is loaded; first builds the geometry that
// waits for a visible layer.
void DrawBorderLayers(TFrameContext& Context);

// Hides every buoy whose id does not appear with one of the data file suffixes in the buoy
// listing StatusFile (CacheFolder + "Buoys.status"); a missing listing hides every buoy.
void MarkBuoysWithData(const std::string& StatusFile);
// "Hide Dead Buoys" switched off: the marker item of every buoy is shown again.
void ShowAllBuoys();

}  // namespace sq

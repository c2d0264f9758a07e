#pragma once
// The built-in catalogues: radar sites, buoys, world surface stations, forecast-zone points,
// populated places, the half-degree land mask and the county codes of the detailed county
// outlines (generated from public sources at build time), the numbering of the national alert
// feed's event types, and the installed outline sets read at start-up.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/coordinates.h"

namespace sq {

struct TWSR88DRadar {
  std::string Place;   // place name and state, "Aberdeen, SD"
  std::string SiteId;  // four letters, "KABR"
  TMapPoint Position;  // X longitude, Y latitude
  bool Flag = false;   // the site's up flag
};

struct TBuoy {
  std::string_view Id;
  std::string_view Owner;
  std::string_view Kind;
  std::string_view Name;
  TMapPoint Position;
};

struct TOriginalWeatherStation {
  std::string_view Name;
  std::string_view Id;
  TMapPoint Position;
};

// One row of the built-in radar site list, in the order of `RadarSites`.
struct TBuiltInRadarSite {
  std::string_view Place;
  std::string_view SiteId;
  double Latitude;
  double Longitude;
};

constexpr int RadarSiteCount = 156;

// Generated tables, read directly by index.
extern const std::span<const TBuiltInRadarSite> BuiltInRadarSites;
extern const std::span<const TBuoy> Buoys;                                      // by Id
extern const std::span<const TOriginalWeatherStation> OriginalWeatherStations;  // by Id
extern const std::span<const std::string_view> ForecastZones;  // code, latitude, longitude, ...
extern const std::span<const std::string_view> CityNames;      // largest population first
extern const std::span<const float> CityLatitudes;
extern const std::span<const float> CityLongitudes;
extern const std::span<const std::int32_t> CityPopulations;
extern const std::span<const std::int32_t> CountyFipsCodes;  // per shape of outline set 1
extern const std::string_view LandMask;  // 360 rows of 720 cells from the south pole, '3' land

constexpr int LandMaskColumns = 720;
constexpr int LandMaskRows = 360;
constexpr char LandMaskLand = '3';

// Index into LandMask of the half-degree cell holding a position; -1 for a latitude outside
// -90 (included) to 90 (excluded) or a longitude that is no number.
int LandMaskIndex(double Latitude, double Longitude);

// Builds one radar site record.
TWSR88DRadar MakeRadarSite(std::string Place, std::string Id, const TMapPoint& Position, bool Flag);

// Fills RadarSites from the built-in list, every site up.
void InitRadarSites();

constexpr int AdvisoryEventCount = 122;
constexpr std::uint8_t UnknownAdvisoryCode = 255;

// The code of an alert event name: blanks are ignored, the rest must match exactly;
// UnknownAdvisoryCode when the name is not in the list.
std::uint8_t AdvisoryCodeOf(std::string_view EventName);

// The display name of a code; empty for codes outside the list.
std::string AdvisoryName(int Code);

struct TMapDataState {
  // Filled by InitRadarSites; radar numbers used program-wide are indexes into it.
  std::vector<TWSR88DRadar> RadarSites;
  // The installed outline sets (map coordinates) and the bounds of each of their shapes.
  std::vector<std::vector<std::vector<TMapPoint>>> CachedShapePoints;
  std::vector<std::vector<TMapExtents>> CachedShapeBounds;
};
extern TMapDataState MapDataState;
// Back to the state of a fresh start.
void ResetMapDataState();

}  // namespace sq

/*
 * Holds the program-wide radar site list and the lookups that turn positions and alert event names
 * into table indexes. InitRadarSites fills the shared MapDataState from the built-in table and has
 * to run before a radar number is used as an index; ResetMapDataState empties it again. The land
 * mask and event name lookups do not touch that state, and they answer input outside their range
 * with -1, UnknownAdvisoryCode or empty text instead of raising.
 */
#include "foundations/map_data.h"

#include <array>
#include <cmath>

namespace sq {

TMapDataState MapDataState;

// Drops the cached outlines along with the radar sites, so radar numbers have nothing to index
// until InitRadarSites runs again.
void ResetMapDataState() { MapDataState = {}; }

namespace {

// The alert event names in ASCII order of the names without blanks; a name's position is its
// code, which also indexes the advisory colours and the advisory filters.
constexpr std::array<std::string_view, AdvisoryEventCount> kAdvisoryNames = {
    "911 Telephone Outage",
    "Administrative Message",
    "Air Quality Alert",
    "Air Stagnation Advisory",
    "Ashfall Advisory",
    "Avalanche Warning",
    "Avalanche Watch",
    "Blizzard Warning",
    "Blizzard Watch",
    "Blowing Dust Advisory",
    "Blowing Snow Advisory",
    "Brisk Wind Advisory",
    "Child Abduction Emergency",
    "Civil Danger Warning",
    "Civil Emergency Message",
    "Coastal Flood Advisory",
    "Coastal Flood Statement",
    "Coastal Flood Warning",
    "Coastal Flood Watch",
    "Dense Fog Advisory",
    "Dense Smoke Advisory",
    "Dust Storm Warning",
    "Earthquake Warning",
    "Evacuation Immediate",
    "Excessive Heat Warning",
    "Excessive Heat Watch",
    "Extreme Cold Warning",
    "Extreme Cold Watch",
    "Extreme Fire Danger",
    "Extreme Wind Warning",
    "Fire Warning",
    "Fire Weather Watch",
    "Flash Flood Statement",
    "Flash Flood Warning",
    "Flash Flood Watch",
    "Flood Advisory",
    "Flood Statement",
    "Flood Warning",
    "Flood Watch",
    "Freeze Warning",
    "Freeze Watch",
    "Freezing Drizzle Advisory",
    "Freezing Fog Advisory",
    "Freezing Rain Advisory",
    "Freezing Spray Advisory",
    "Frost Advisory",
    "Gale Warning",
    "Gale Watch",
    "Hard Freeze Warning",
    "Hard Freeze Watch",
    "Hazardous Materials Warning",
    "Hazardous Seas Warning",
    "Hazardous Seas Watch",
    "Hazardous Weather Outlook",
    "Heat Advisory",
    "Heavy Freezing Spray Warning",
    "Heavy Freezing Spray Watch",
    "Heavy Snow Warning",
    "High Surf Advisory",
    "High Surf Warning",
    "High Wind Warning",
    "High Wind Watch",
    "Hurricane Force Wind Warning",
    "Hurricane Force Wind Watch",
    "Hurricane Statement",
    "Hurricane Warning",
    "Hurricane Watch",
    "Hurricane Wind Warning",
    "Hurricane Wind Watch",
    "Hydrologic Advisory",
    "Ice Storm Warning",
    "Lake Effect Snow Advisory",
    "Lake Effect Snow Warning",
    "Lake Effect Snow Watch",
    "Lake Effect Snow and Blowing Snow Advisory",
    "Lake Wind Advisory",
    "Lakeshore Flood Advisory",
    "Lakeshore Flood Statement",
    "Lakeshore Flood Warning",
    "Lakeshore Flood Watch",
    "Law Enforcement Warning",
    "Local Area Emergency",
    "Low Water Advisory",
    "Marine Weather Statement",
    "Nuclear Power Plant Warning",
    "Radiological Hazard Warning",
    "Red Flag Warning",
    "Severe Thunderstorm Warning",
    "Severe Thunderstorm Watch",
    "Severe Weather Statement",
    "Shelter In Place Warning",
    "Short Term Forecast",
    "Sleet Advisory",
    "Sleet Warning",
    "Small Craft Advisory",
    "Snow Advisory",
    "Snow and Blowing Snow Advisory",
    "Special Marine Warning",
    "Special Weather Statement",
    "Storm Warning",
    "Storm Watch",
    "Test",
    "Tornado Warning",
    "Tornado Watch",
    "Tropical Storm Warning",
    "Tropical Storm Watch",
    "Tropical Storm Wind Warning",
    "Tropical Storm Wind Watch",
    "Tsunami Advisory",
    "Tsunami Warning",
    "Tsunami Watch",
    "Typhoon Statement",
    "Typhoon Warning",
    "Typhoon Watch",
    "Volcano Warning",
    "Wind Advisory",
    "Wind Chill Advisory",
    "Wind Chill Warning",
    "Wind Chill Watch",
    "Winter Storm Warning",
    "Winter Storm Watch",
    "Winter Weather Advisory",
};

// Removes the space character alone; tabs and other white space stay and will prevent a match.
std::string WithoutBlanks(std::string_view Text) {
  std::string result;
  for (char c : Text) {
    if (c != ' ')
      result += c;
  }
  return result;
}

}  // namespace

int LandMaskIndex(double Latitude, double Longitude) {
  // The range test is negated so that a NaN latitude, for which both comparisons are false, is
  // refused too. Latitude 90 is left out because it would give row 360, one past the last row.
  if (!(Latitude >= -90.0 && Latitude < 90.0) || !std::isfinite(Longitude))
    return -1;
  // std::fmod keeps the sign of its argument, so -98.5 stays negative and becomes 261.5 below,
  // while 370 becomes 10.
  double lon = std::fmod(Longitude, 360.0);
  if (lon < 0)
    lon += 360.0;
  // Two rows per degree, counted from the south pole. The sum cannot be negative here, so
  // truncation rounds down.
  const int row = static_cast<int>(std::trunc((Latitude + 90.0) * 2.0));
  const int column = static_cast<int>(std::trunc(lon * 2.0));
  // Latitude 45.5 and longitude -98.5 give row 271 and column 523, so the index is 271 * 720 + 523
  // = 195643.
  return row * LandMaskColumns + column;
}

TWSR88DRadar MakeRadarSite(std::string Place, std::string Id, const TMapPoint& Position,
                           bool Flag) {
  // Both texts are taken by value and moved on, so temporaries such as those from InitRadarSites
  // are not copied again.
  return TWSR88DRadar{std::move(Place), std::move(Id), Position, Flag};
}

void InitRadarSites() {
  // Clearing first makes a repeated call rebuild the list instead of doubling it.
  MapDataState.RadarSites.clear();
  MapDataState.RadarSites.reserve(BuiltInRadarSites.size());
  for (const TBuiltInRadarSite& site : BuiltInRadarSites) {
    // Sites are appended in table order, so a radar number equals the row in BuiltInRadarSites and
    // means the same site after a refill. LatLonToMapPoint takes the latitude first, although the
    // resulting point has the longitude in X.
    MapDataState.RadarSites.push_back(
        MakeRadarSite(std::string(site.Place), std::string(site.SiteId),
                      LatLonToMapPoint(site.Latitude, site.Longitude), true));
  }
}

std::uint8_t AdvisoryCodeOf(std::string_view EventName) {
  const std::string wanted = WithoutBlanks(EventName);
  for (std::size_t code = 0; code < kAdvisoryNames.size(); ++code) {
    // Blanks are removed on both sides, so "Air Quality Alert" and "AirQualityAlert" both give
    // code 2; upper and lower case must still agree. The table has 122 entries, so codes end at
    // 121, fit in 8 bits and cannot collide with UnknownAdvisoryCode.
    if (WithoutBlanks(kAdvisoryNames[code]) == wanted)
      return static_cast<std::uint8_t>(code);
  }
  return UnknownAdvisoryCode;
}

std::string AdvisoryName(int Code) {
  // The parameter is an int, so UnknownAdvisoryCode arrives as 255 and yields empty text. Negative
  // codes must be stopped before the cast below, which would make them huge indexes.
  if (Code < 0 || Code >= AdvisoryEventCount)
    return {};
  return std::string(kAdvisoryNames[static_cast<std::size_t>(Code)]);
}

}  // namespace sq

/*
 * Checks the built-in map tables: radar sites, advisory names, land mask, buoys, weather stations,
 * forecast zones and cities. Loops check the order, size and range rules across a table, while a
 * few known rows catch shifted entries or swapped coordinates. The radar sites live in the shared
 * MapDataState and are filled at run time, so each test that reads them calls InitRadarSites
 * first; the other tables are read directly.
 */
#include "foundations/map_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sq {
namespace {

TEST(RadarSitesTest, InitFillsTheFixedOrderWithPositions) {
  InitRadarSites();
  // A wrong size must stop the test here, because the rows below are reached by fixed index.
  ASSERT_EQ(MapDataState.RadarSites.size(), static_cast<std::size_t>(RadarSiteCount));
  struct Row {
    int index;
    const char* id;
    const char* place;
    double lat, lon;
  };
  const Row rows[] = {
      {0, "KABR", "Aberdeen, SD", 45.4558, -98.4132},
      {4, "PGUA", "Andersen AFB, GU", 13.4560, 144.8111},
      {132, "TJUA", "San Juan, PR", 18.1157, -66.0782},
      {155, "KLGX", "Langley Hill, WA", 47.12, -124.10},
  };
  for (const Row& row : rows) {
    const TWSR88DRadar& site = MapDataState.RadarSites[static_cast<std::size_t>(row.index)];
    EXPECT_EQ(site.SiteId, row.id);
    EXPECT_EQ(site.Place, row.place);
    // Y holds the latitude and X the longitude, with east positive, so the table's order of lat,
    // lon is the reverse of X, Y.
    EXPECT_NEAR(site.Position.Y, row.lat, 0.01) << row.id;
    EXPECT_NEAR(site.Position.X, row.lon, 0.01) << row.id;
    EXPECT_EQ(site.Position.Z, 0);
    EXPECT_TRUE(site.Flag);
  }
}

TEST(RadarSitesTest, PlacesAreAlphabeticalExceptTheLastSite) {
  InitRadarSites();
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  // The bound i + 1 leaves out the last site. That is Langley Hill, at 155, which comes after San
  // Juan at 132 and so breaks the alphabet. The strict comparison also rules out two equal places.
  for (std::size_t i = 1; i + 1 < MapDataState.RadarSites.size(); ++i) {
    EXPECT_LT(lower(MapDataState.RadarSites[i - 1].Place), lower(MapDataState.RadarSites[i].Place))
        << i;
  }
}

TEST(RadarSitesTest, OnlyGuamHasAnEastLongitudeAndOutlyingIdsStartWithPOrT) {
  InitRadarSites();
  for (const TWSR88DRadar& site : MapDataState.RadarSites) {
    // Comparing the two conditions checks both directions: PGUA must be east, and no other site
    // may be.
    EXPECT_EQ(site.Position.X > 0, site.SiteId == "PGUA") << site.SiteId;
    EXPECT_TRUE(site.SiteId[0] == 'K' || site.SiteId[0] == 'P' || site.SiteId[0] == 'T');
  }
}

TEST(AdvisoryCodesTest, LookUpIgnoresBlanksAndIsCaseSensitive) {
  struct Case {
    const char* name;
    int code;
  };
  // Blanks are dropped from the name but letter case counts, so "Tornado warning" is unknown.
  // Unknown and empty names give 255, since 0 is a real code.
  const Case cases[] = {
      {"Tornado Warning", 102},
      {"TornadoWarning", 102},
      {"Tornado warning", 255},
      {"Severe Thunderstorm Warning", 87},
      {"Winter Weather Advisory", 121},
      {"Lake Effect Snow and Blowing Snow Advisory", 74},
      {"Lake Effect Snow Watch", 73},
      {"911 Telephone Outage", 0},
      {"", 255},
      {"Zombie Warning", 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdvisoryCodeOf(c.name), c.code) << c.name;
}

TEST(AdvisoryCodesTest, NamesRoundTripAndFollowTheBlanklessAsciiOrder) {
  EXPECT_EQ(AdvisoryName(0), "911 Telephone Outage");
  EXPECT_EQ(AdvisoryName(122), "");
  EXPECT_EQ(AdvisoryName(255), "");
  EXPECT_EQ(AdvisoryName(-1), "");
  auto blankless = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };
  // A code is the name's position in ASCII order without blanks, where capitals sort before small
  // letters. So "LakeEffectSnowWatch" is 73 and "LakeEffectSnowandBlowingSnowAdvisory" is 74, W
  // being less than a. A new name therefore has to go in at its sorted place, which shifts the
  // codes after it.
  for (int code = 0; code < AdvisoryEventCount; ++code) {
    EXPECT_EQ(AdvisoryCodeOf(AdvisoryName(code)), code) << AdvisoryName(code);
    if (code > 0) {
      EXPECT_LT(blankless(AdvisoryName(code - 1)), blankless(AdvisoryName(code)));
    }
  }
}

TEST(LandMaskTest, CellsOfKnownPlaces) {
  ASSERT_EQ(LandMask.size(), static_cast<std::size_t>(LandMaskRows * LandMaskColumns));
  struct Case {
    double lat, lon;
    char cell;
  };
  const Case cases[] = {{38.5, -98, LandMaskLand}, {0, -150, '0'}, {-85, 0, LandMaskLand}};
  for (const Case& c : cases) {
    const int index = LandMaskIndex(c.lat, c.lon);
    // This must hold before the cast below, which would turn -1 into a huge index.
    ASSERT_GE(index, 0);
    EXPECT_EQ(LandMask[static_cast<std::size_t>(index)], c.cell) << c.lat << " " << c.lon;
  }
  EXPECT_EQ(LandMask.find_first_not_of("03"), std::string_view::npos);
}

// Cells are half a degree wide, rows count from the south pole and columns run east from longitude
// 0, with negative longitudes wrapped by 360. For (0, -0.25) the row is 90 * 2 = 180 and the
// column is 359.75 * 2 cut to 719, giving 180 * 720 + 719 = 130319. Latitude 90 would need row
// 360, so it gives -1.
TEST(LandMaskTest, IndexFollowsTheCellRule) {
  EXPECT_EQ(LandMaskIndex(-90, 0), 0);
  EXPECT_EQ(LandMaskIndex(-89.9, -180), 360);
  EXPECT_EQ(LandMaskIndex(0, -0.25), 180 * 720 + 719);
  EXPECT_EQ(LandMaskIndex(89.99, 359.9), 359 * 720 + 719);
  EXPECT_EQ(LandMaskIndex(90, 0), -1);
  EXPECT_EQ(LandMaskIndex(-91, 0), -1);
}

TEST(BuiltInTablesTest, BuoysAndStationsAreSortedByIdWithPlausiblePositions) {
  // The tables must be known to hold rows, since the loops and all_of below would pass on empty
  // ones.
  ASSERT_FALSE(Buoys.empty());
  ASSERT_FALSE(OriginalWeatherStations.empty());
  for (std::size_t i = 1; i < Buoys.size(); ++i)
    EXPECT_LT(Buoys[i - 1].Id, Buoys[i].Id);
  for (std::size_t i = 1; i < OriginalWeatherStations.size(); ++i) {
    EXPECT_LT(OriginalWeatherStations[i - 1].Id, OriginalWeatherStations[i].Id);
  }
  auto inRange = [](const TMapPoint& p) {
    return p.X >= -180 && p.X <= 180 && p.Y >= -90 && p.Y <= 90 && p.Z == 0;
  };
  EXPECT_TRUE(std::all_of(Buoys.begin(), Buoys.end(),
                          [&](const TBuoy& b) { return inRange(b.Position) && !b.Id.empty(); }));
  EXPECT_TRUE(std::all_of(
      OriginalWeatherStations.begin(), OriginalWeatherStations.end(),
      [&](const TOriginalWeatherStation& s) { return inRange(s.Position) && s.Id.size() == 4; }));
}

TEST(BuiltInTablesTest, KnownStationAndBuoyPositions) {
  auto station = std::find_if(OriginalWeatherStations.begin(), OriginalWeatherStations.end(),
                              [](const TOriginalWeatherStation& s) { return s.Id == "KOKC"; });
  // The search result must be checked before it is dereferenced.
  ASSERT_NE(station, OriginalWeatherStations.end());
  EXPECT_NEAR(station->Position.Y, 35.39, 0.05);
  EXPECT_NEAR(station->Position.X, -97.60, 0.05);
  auto buoy =
      std::find_if(Buoys.begin(), Buoys.end(), [](const TBuoy& b) { return b.Id == "13001"; });
  ASSERT_NE(buoy, Buoys.end());
  EXPECT_EQ(buoy->Owner, "PR");
  EXPECT_EQ(buoy->Kind, "Atlas Buoy");
  EXPECT_NEAR(buoy->Position.Y, 12.0, 1e-9);
  EXPECT_NEAR(buoy->Position.X, -23.0, 1e-9);
}

TEST(BuiltInTablesTest, ForecastZonesAreTriplesOfCodeAndDegrees) {
  ASSERT_FALSE(ForecastZones.empty());
  // The zones are one flat list of code, latitude, longitude. A size divisible by 3 keeps i + 1
  // and i + 2 in range.
  ASSERT_EQ(ForecastZones.size() % 3, 0u);
  bool sawArizona17 = false;
  for (std::size_t i = 0; i < ForecastZones.size(); i += 3) {
    // std::stod throws when the text does not start with a number, which fails the test too.
    const double lat = std::stod(std::string(ForecastZones[i + 1]));
    const double lon = std::stod(std::string(ForecastZones[i + 2]));
    EXPECT_TRUE(lat > -20 && lat < 75 && lon > -180 && lon < 180) << ForecastZones[i];
    if (ForecastZones[i] == "AZ017") {
      sawArizona17 = true;
      EXPECT_NEAR(lat, 33.93, 0.1);
      EXPECT_NEAR(lon, -109.65, 0.1);
    }
  }
  // Without this flag, the position check inside the loop would be skipped silently if AZ017 were
  // gone.
  EXPECT_TRUE(sawArizona17);
}

TEST(BuiltInTablesTest, CitiesAreParallelAndLargestFirst) {
  ASSERT_FALSE(CityNames.empty());
  // Name, latitude, longitude and population of a city share one index across four arrays, so a
  // city must be added to or removed from them together.
  EXPECT_EQ(CityLatitudes.size(), CityNames.size());
  EXPECT_EQ(CityLongitudes.size(), CityNames.size());
  EXPECT_EQ(CityPopulations.size(), CityNames.size());
  EXPECT_EQ(CityNames[0], "New York City");
  EXPECT_NEAR(CityLatitudes[0], 40.71, 0.05);
  EXPECT_NEAR(CityLongitudes[0], -74.01, 0.05);
  // The greater-than comparison asks for falling order and still lets neighbours have equal
  // populations.
  EXPECT_TRUE(std::is_sorted(CityPopulations.begin(), CityPopulations.end(),
                             [](std::int32_t a, std::int32_t b) { return a > b; }));
}

}  // namespace
}  // namespace sq

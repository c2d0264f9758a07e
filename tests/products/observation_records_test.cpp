// The observation feed parsers, from in-memory text and from the hand-written fixtures in the
// feeds' column layouts.

#include "products/observation_records.h"

#include "products/feed_times.h"
#include "products/test_application.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

namespace sq {
namespace {

// Feeds each observation parser a fixture file or a short text and checks the records it returns
// field by field. The parsers share one habit: a line with an unusable position or key value is
// dropped while the lines around it are still read, so the tests check the record count before
// they index into the result. The colour of a river gauge and the reading of month names are
// tested here too, because they work directly on parsed values. No server, layer or drawing is
// involved.
const std::filesystem::path ObservationRecordFixtures =
    std::filesystem::path(SQ_FIXTURES_DIR) / "products/observations";

std::string ObservationFixture(const std::string& Name) {
  return sqtest::ReadFile(ObservationRecordFixtures / Name);
}

TEST(MetarCsvTest, FixedColumnsGiveStationsInFahrenheitAndBadLinesAreLeftOut) {
  const auto stations = ParseMetarCsv(ObservationFixture("METAR.txt"));
  ASSERT_EQ(stations.size(), 3u);  // KBAD's latitude is no number: left out, not put at 0,0
  const TDMETAR& ict = stations[0];
  EXPECT_EQ(ict.StationId, "KICT");
  // The tolerance allows for the conversion to Fahrenheit; values kept in the feed's own unit,
  // such as the wind speed in metres per second, are compared as exact doubles.
  EXPECT_NEAR(ict.Temperature, 70.0, 0.01);
  EXPECT_NEAR(ict.DewPoint, 28.0, 0.01);
  EXPECT_DOUBLE_EQ(ict.Humidity, 65.0);
  EXPECT_DOUBLE_EQ(ict.Altimeter, 1013.2);
  EXPECT_EQ(ict.WindDirection, 200);
  EXPECT_DOUBLE_EQ(ict.WindSpeed, 5.1);
  EXPECT_DOUBLE_EQ(ict.WindGust, MissingValue);
  EXPECT_DOUBLE_EQ(ict.Latitude, 37.65);
  EXPECT_DOUBLE_EQ(ict.Longitude, -97.43);
  EXPECT_EQ(ict.Weather, "RA");
  EXPECT_EQ(FormatDateTime(ict.Time), "12/16/2026 12:00:00 PM");
  EXPECT_EQ(stations[1].StationId, "KDDC");  // later lines start at column 2
  EXPECT_DOUBLE_EQ(stations[1].DewPoint, MissingValue);
  EXPECT_EQ(stations[2].StationId, "KGLD");  // after the "</PRE>" line
  EXPECT_DOUBLE_EQ(stations[2].Temperature, MissingValue);
  // The direction is an int, so a missing one is MissingValue cast to int, and callers must
  // compare it in that form.
  EXPECT_EQ(stations[2].WindDirection, int(MissingValue));
}

TEST(MetarCsvTest, ShortOrHeaderOnlyAnswersGiveNoStations) {
  // The last text has enough lines to reach the data, but its data line is too short for the fixed
  // columns.
  for (const char* text : {"", "one\r\ntwo\r\n", "1\n2\n3\n4\n5\n6\n7\n8\n9\n<PRE> too short\n"})
    EXPECT_TRUE(ParseMetarCsv(text).empty()) << text;
}

TEST(ShipObservationsTest, BlankRunsOfAnyLengthSplitColumnsAndTheFirstHourIsTheLatest) {
  const auto ships = ParseShipObservations(ObservationFixture("ship_obs.txt"));
  ASSERT_EQ(ships.size(), 3u);  // the report with latitude "bad" is left out
  EXPECT_DOUBLE_EQ(ships[0].Position.X, -97.5);
  EXPECT_DOUBLE_EQ(ships[0].Position.Y, 37.5);
  EXPECT_EQ(ships[0].WindDirection, "230");
  EXPECT_EQ(ships[0].WindSpeed, "7.0");
  EXPECT_EQ(ships[0].WindGust, "MM");
  EXPECT_EQ(ships[0].WaveHeight, "1.5");
  EXPECT_EQ(ships[0].Pressure, "1015.2");
  EXPECT_EQ(ships[0].AirTemperature, "12.0");
  EXPECT_EQ(ships[0].WaterTemperature, "18.0");
  EXPECT_EQ(ships[0].DewPoint, "10.0");
  EXPECT_EQ(ships[1].Visibility, "5.0");
  EXPECT_EQ(ships[1].PressureTrend, "-0.3");
  EXPECT_EQ(ships[1].CloudCover, "4");
  EXPECT_EQ(ships[2].WindDirection, "VRB");
  EXPECT_EQ(FormatDateTime(ships[0].Time), "12/16/2026 12:00:00 PM");
  // The hour of the first report sets the latest hour. The first two reports share it, and the
  // third is from an earlier hour.
  EXPECT_TRUE(ships[0].Latest);
  EXPECT_TRUE(ships[1].Latest);
  EXPECT_FALSE(ships[2].Latest);
}

// An unreadable month costs only the time, which becomes 0, whereas an unreadable latitude drops
// the whole report. "MM" is kept as the feed's own text, and a column past the end of the line
// gives an empty string.
TEST(ShipObservationsTest, BadDateKeepsTheReportWithTimeZeroAndShortLinesHaveEmptyValues) {
  const auto ships = ParseShipObservations("SHIP 2026 xx 16 12 10.0 20.0 90\tMM\n");
  ASSERT_EQ(ships.size(), 1u);
  EXPECT_EQ(ships[0].Time, 0);
  EXPECT_EQ(ships[0].WindDirection, "90");
  EXPECT_EQ(ships[0].WindSpeed, "MM");  // a tab separates as a blank does
  EXPECT_EQ(ships[0].SwellDirection, "");
}

TEST(SatelliteWindsTest, FieldsAndWestPositiveLongitudes) {
  const auto winds = ParseSatelliteWinds(ObservationFixture("GECurrent.txt"));
  ASSERT_EQ(winds.size(), 2u);  // the title, the bad pressure and the blank line are skipped
  EXPECT_FALSE(winds[0].WaterVapour);
  EXPECT_DOUBLE_EQ(winds[0].Pressure, 250);
  EXPECT_EQ(winds[0].Direction, 270);
  EXPECT_DOUBLE_EQ(winds[0].Speed, 45);
  EXPECT_DOUBLE_EQ(winds[0].Latitude, 37.5);
  // The feed counts longitudes positive to the west, so the parser turns the sign round to the
  // east-positive form used by the other records.
  EXPECT_DOUBLE_EQ(winds[0].Longitude, -97.5);
  EXPECT_TRUE(winds[1].WaterVapour);
}

TEST(EarthquakesTest, DateSplitOverTwoFieldsAndUnreadableLinesSkipped) {
  const auto quakes = ParseEarthquakes(ObservationFixture("eqs1day-M0.txt"));
  ASSERT_EQ(quakes.size(), 2u);  // no magnitude, and a month name that is not English
  EXPECT_EQ(FormatDateTime(quakes[0].Time), "12/16/2026 11:30:00 AM");
  EXPECT_DOUBLE_EQ(quakes[0].Magnitude, 2.0);
  EXPECT_DOUBLE_EQ(quakes[0].Depth, 7.1);
  EXPECT_EQ(quakes[0].StationCount, "25");
  EXPECT_DOUBLE_EQ(quakes[0].Longitude, -97.5);
  EXPECT_DOUBLE_EQ(quakes[0].Latitude, 37.5);
}

TEST(EarthquakesTest, MonthNamesAreReadTheSameInAnyLocale) {
  // setlocale returns a pointer to storage that a later call may overwrite, so the name is copied
  // before the locale changes. The locale belongs to the whole process and is put back at the end.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // when present; the C locale otherwise
  EXPECT_EQ(MonthNumber("October"), "10");
  // An unknown month gives the text "0". Names must match the English ones exactly, including the
  // capital letter.
  EXPECT_EQ(MonthNumber("Oktober"), "0");
  EXPECT_EQ(MonthNumber("october"), "0");
  EXPECT_EQ(ParseEarthquakes(ObservationFixture("eqs1day-M0.txt")).size(), 2u);
  std::setlocale(LC_ALL, before.c_str());
}

TEST(RiverGaugesTest, TableFieldsAndColours) {
  // Columns are split at the bars: 2 is the category, 4 and 5 the position, 6 the river's name, 8
  // the observed value, 10 its unit and 12 the flood stage. The blank value, the latitude "north"
  // and the one-column line each drop their row. The value -999.00 keeps its row and marks it as
  // having no data.
  const std::string table =
      "WCHK1|minor|Wichita|37.6500|-97.4300|Arkansas River|KS|12.40|t|ft|10.0|12.0\r\n"
      "HUTK1|major|Hutchinson|38.05|-97.93|Little Arkansas|KS|-999.00|t|ft|8.0|10.0\r\n"
      "NOOBS|action|Nowhere|38.2|-97.2|Dry Creek|KS|  |t|ft|8.0|10.0\r\n"
      "BADLL|action|Nowhere|north|-97.2|Dry Creek|KS|3.0|t|ft|8.0|10.0\r\n"
      "x\r\n";
  const auto gauges = ParseRiverGauges(table);
  ASSERT_EQ(gauges.size(), 2u);
  EXPECT_EQ(gauges[0].Name, "Arkansas River");
  EXPECT_EQ(gauges[0].Observed, "12.40");
  EXPECT_EQ(gauges[0].Unit, "ft");
  EXPECT_EQ(gauges[0].FloodStage, "12.0");
  EXPECT_EQ(RiverGaugeColor(gauges[0]), 0x0099FFu);
  EXPECT_EQ(RiverGaugeColor(gauges[1]), 0xFEE2E2u);  // no data whatever the category
  const std::pair<const char*, TColor> categories[] = {{"moderate", 0x0000FF},
                                                       {"action", 0x00FFFF},
                                                       {"minor", 0x0099FF},
                                                       {"major", 0xFF33CC},
                                                       {"none", 0x00FF00}};
  // The observed value "1.0" is there so that the category decides the colour and not the rule for
  // missing data.
  for (const auto& [category, colour] : categories)
    EXPECT_EQ(RiverGaugeColor({0, 0, "", category, "1.0", "ft", "2"}), colour) << category;
}

TEST(FireDetectionsTest, ShortTimesArePaddedAndSatellitesNamed) {
  // The ninth column is the time as hours and minutes without leading zeros, so 5 is 00:05 and
  // 1830 is 18:30. The third row, with a date of seven digits and the satellite code X, gives no
  // detection.
  const auto fires = ParseFireDetections(
      "1|0|0|1|37.5|-97.5|20261216|350|5|310.2|1|1|gsfc|T|80\r\n"
      "2|0|0|2|38.0|-97.0|20261214|348|1830|320.0|1|1|gsfc|A|55\r\n"
      "3|0|0|3|38.0|-97.0|2026121|348|1830|320.0|1|1|gsfc|X|55\r\n");
  ASSERT_EQ(fires.size(), 2u);
  EXPECT_EQ(FormatDateTime(fires[0].Time), "12/16/2026 12:05:00 AM");  // "5" is 00:05
  EXPECT_EQ(fires[0].Satellite, "TERRA MODIS");
  EXPECT_EQ(fires[1].Satellite, "AQUA MODIS");
  EXPECT_EQ(fires[0].Confidence, "80");
  EXPECT_DOUBLE_EQ(fires[0].BrightnessK, 310.2);
}

}  // namespace
}  // namespace sq

// The buoy data file parsers, from the hand-written files in the service's column layouts.

#include "products/buoy_records.h"

#include "products/feed_times.h"
#include "products/test_application.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sq {
namespace {

// Hands the parsers the whole fixture as one string, since they take the text of a file and not
// its path.
std::string BuoyFixture(const std::string& Name) {
  return sqtest::ReadFile(std::filesystem::path(SQ_FIXTURES_DIR) / "products/buoys" / Name);
}

// A name counts as listed only when nothing runs into it on either side. "41001.txt" occurs only
// as the tail of "141001.txt", and "41002.txt" only as the start of "41002.txt.gz", so both are
// refused.
TEST(BuoyFileListedTest, WholeFileNamesOnly) {
  // The names end in different ways on purpose: at a quote or tag, at a blank, at a line break
  // (41003.spec) and at the end of the text (13008.drift).
  const std::string listing =
      "<a href=\"141001.txt\">141001.txt</a> 41002.txt.gz 41003.spec\r\n13008.drift";
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"41001", ".txt", false}, {"141001", ".txt", true}, {"41002", ".txt", false},
      {"41003", ".spec", true}, {"41003", ".txt", false}, {"13008", ".drift", true},
      {"0y2w3", ".txt", false}};
  for (const auto& [id, extension, listed] : cases)
    EXPECT_EQ(BuoyFileListed(listing, id, extension), listed) << id << extension;
  // Letter case is ignored: the listing has capitals while the identifier is in small letters.
  EXPECT_TRUE(BuoyFileListed("0Y2W3.txt", "0y2w3", ".txt"));
}

TEST(BuoyRecordsTest, StandardMeteorologicalColumnsNewestFirstAndBadTimesLeftOut) {
  // The flag selects the column layout: false here, true for the drifting buoy file, which has
  // position columns and one hour-minute column.
  const auto records = ParseStandardMeteorological(BuoyFixture("41001.txt"), false);
  // The size is asserted first because the indexing below would otherwise run past the end of a
  // shorter result.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(FormatDateTime(records[0].Time), "12/16/2026 12:50:00 PM");
  EXPECT_EQ(records[0].WindDir, "230");
  EXPECT_EQ(records[0].WindSpeed, "7.0");
  EXPECT_EQ(records[0].Gust, "9.0");
  EXPECT_EQ(records[0].WaveHeight, "1.5");
  EXPECT_EQ(records[0].DominantPeriod, "10");
  EXPECT_EQ(records[0].AveragePeriod, "6.2");
  EXPECT_EQ(records[0].MeanWaveDir, "220");
  EXPECT_EQ(records[0].Pressure, "1015.2");
  EXPECT_EQ(records[0].AirTemp, "12.0");
  EXPECT_EQ(records[0].WaterTemp, "18.0");
  EXPECT_EQ(records[0].DewPoint, "10.0");
  // A missing value stays the text "MM". The fields are strings, so no number has to stand for "no
  // value".
  EXPECT_EQ(records[0].Visibility, "MM");
  EXPECT_EQ(records[0].PressureTendency, "-0.3");
  EXPECT_EQ(records[0].TideOrLocation, "MM");
  EXPECT_EQ(records[1].WindDir, "VRB");
  // With 12:50 PM in the first record and 9:50 AM in the last, the order is newest first.
  EXPECT_EQ(FormatDateTime(records[2].Time), "12/16/2026 9:50:00 AM");
}

TEST(BuoyRecordsTest, DriftingBuoyHasItsPositionAndAnHourMinuteColumn) {
  const auto records = ParseStandardMeteorological(BuoyFixture("13008.drift"), true);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(FormatDateTime(records[0].Time), "12/16/2026 12:00:00 PM");
  // Both position columns share one field, joined by a blank. In the other layout the same field
  // holds the tide.
  EXPECT_EQ(records[0].TideOrLocation, "12.345 -23.456");
  EXPECT_EQ(records[0].WindDir, "90");
  EXPECT_EQ(records[0].WindSpeed, "5.0");
  EXPECT_EQ(records[0].Gust, "6.0");
  EXPECT_EQ(records[0].Pressure, "1012.0");
  EXPECT_EQ(records[0].PressureTendency, "-0.5");
  EXPECT_EQ(records[0].AirTemp, "25.0");
  EXPECT_EQ(records[0].WaterTemp, "26.0");
  EXPECT_EQ(records[0].DewPoint, "");
}

TEST(BuoyRecordsTest, ContinuousWindsMarkTheFilesMissingValues) {
  const auto winds = ParseContinuousWinds(BuoyFixture("41001.cwind"));
  ASSERT_EQ(winds.size(), 3u);
  EXPECT_EQ(winds[0].WindSpeed, "7.0");
  EXPECT_EQ(winds[0].GustDir, "240");
  EXPECT_EQ(winds[0].GustMinute, "42");
  // Each of these five fields must come out as "MM", the same mark the other parsers give, so a
  // reader of the records needs only one test for a missing value.
  for (const std::string& value :
       {winds[1].WindSpeed, winds[1].Gust, winds[1].WindDir, winds[1].GustDir, winds[1].GustMinute})
    EXPECT_EQ(value, "MM");
}

TEST(BuoyRecordsTest, SpectralOceanTsunameterAndSolarColumns) {
  const auto waves = ParseSpectralWaves(BuoyFixture("41001.spec"));
  ASSERT_EQ(waves.size(), 2u);
  EXPECT_EQ(waves[0].SignificantHeight, "1.5");
  EXPECT_EQ(waves[0].SwellHeight, "1.2");
  EXPECT_EQ(waves[0].SwellPeriod, "10.0");
  EXPECT_EQ(waves[0].WindWaveHeight, "0.8");
  EXPECT_EQ(waves[0].WindWavePeriod, "5.0");
  EXPECT_EQ(waves[0].SwellDir, "SSW");
  EXPECT_EQ(waves[0].Steepness, "AVERAGE");
  EXPECT_EQ(waves[0].MeanWaveDir, "220");
  const auto ocean = ParseOceanographic(BuoyFixture("41001.ocean"));
  ASSERT_EQ(ocean.size(), 1u);
  EXPECT_EQ(ocean[0].OceanTemp, "18.05");
  EXPECT_EQ(ocean[0].Salinity, "35.10");
  EXPECT_EQ(ocean[0].Redox, "MM");
  const auto dart = ParseTsunameter(BuoyFixture("41001.dart"));
  ASSERT_EQ(dart.size(), 1u);
  EXPECT_EQ(dart[0].ColumnHeight, "5855.123");
  const auto solar = ParseSolarRadiation(BuoyFixture("41001.srad"));
  ASSERT_EQ(solar.size(), 2u);
  EXPECT_EQ(solar[1].Radiation, "300.0");
}

TEST(BuoyRecordsTest, CurrentProfileLevelsFromTheColumnCount) {
  const auto profiles = ParseOceanCurrents(BuoyFixture("41001.adcp"));
  ASSERT_EQ(profiles.size(), 1u);
  // Five time columns come first and each level takes three more (depth, direction, speed), so 17
  // columns give (17 - 5) / 3 = 4 levels.
  ASSERT_EQ(profiles[0].Levels.size(), 4u);  // 17 columns
  EXPECT_EQ(profiles[0].Levels[3].Depth, "26");
  EXPECT_EQ(profiles[0].Levels[3].Direction, "175");
  EXPECT_EQ(profiles[0].Levels[3].Speed, "15");
  // Two header lines are skipped. The data line has seven columns, which leaves two after the
  // time: too few for a level, yet the profile itself is still returned.
  EXPECT_TRUE(ParseOceanCurrents("h\nh\n2026 12 16 12 00 1 2\n")[0].Levels.empty());
}

}  // namespace
}  // namespace sq

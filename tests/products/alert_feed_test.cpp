/*
 * Checks how the alert feed becomes advisories and how county outline files become lists of
 * vertices. The two meet in the county code: an advisory carries it as a number,
 * CountyOutlineFileName turns the number into a file name, and ParseCountyOutline reads that
 * file's bytes. Damaged input is expected to cost as little as the format allows, without an
 * exception.
 */
#include "products/alert_feed.h"

#include "foundations/map_data.h"
#include "products/test_application.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sq {
namespace {

std::string Fixture(const std::string& name) {
  return sqtest::FixtureText("products/warnings/" + name);
}

TEST(ParseCapFeed, ReadsEveryEntryWithItsCountyCodes) {
  const auto advisories = ParseCapFeed(Fixture("alerts.xml"));
  ASSERT_EQ(advisories.size(), 2u);
  const TWeatherAdvisory& first = advisories[0];
  EXPECT_EQ(first.Event, AdvisoryCodeOf("Tornado Warning"));
  EXPECT_EQ(AdvisoryName(first.Event), "Tornado Warning");
  EXPECT_EQ(first.Summary, "A TORNADO WARNING REMAINS IN EFFECT.");
  // The times stay as the feed's text, offset included: 16:00 at -06:00 is 22:00 UTC, but nothing
  // is converted here.
  EXPECT_EQ(first.Effective, "2026-12-15T16:00:00-06:00");
  EXPECT_EQ(first.Expires, "2026-12-15T17:00:00-06:00");
  EXPECT_EQ(first.AreaDesc, "Allen; Anderson");
  EXPECT_EQ(first.Id, "https://alerts.weather.gov/cap/wwacapget.php?x=KS1");
  EXPECT_EQ(first.Areas, (std::vector<std::int32_t>{20001, 20003}));

  // An event that is not recognised does not drop the entry, and a bad county code costs only
  // itself.
  EXPECT_EQ(advisories[1].Event, UnknownAdvisoryCode);
  EXPECT_EQ(advisories[1].Areas, std::vector<std::int32_t>{6001}) << "x6013 is no number";
}

TEST(ParseCapFeed, BrokenOrEmptyFeedsGiveNoAdvisories) {
  EXPECT_TRUE(ParseCapFeed("").empty());
  EXPECT_TRUE(ParseCapFeed("<feed><entry><id>x</id>").empty());
  EXPECT_TRUE(ParseCapFeed("<feed><title/></feed>").empty());
  // A lone value with no name beside it adds no area, but the entry still counts as an advisory.
  const auto noCodes =
      ParseCapFeed("<feed><entry><geocode><value>1</value></geocode></entry></feed>");
  ASSERT_EQ(noCodes.size(), 1u);
  EXPECT_TRUE(noCodes[0].Areas.empty());
}

TEST(ParseCountyOutline, PartsEndAtTerminatorsWithTheirPrimitiveTypes) {
  const auto parts = ParseCountyOutline(Fixture("06001.wcounty"));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].PrimitiveType, 4);
  EXPECT_EQ(parts[0].Vertices.size(), 3u);
  EXPECT_EQ(parts[1].PrimitiveType, 6);
  EXPECT_EQ(parts[1].Vertices.size(), 4u);
  EXPECT_DOUBLE_EQ(parts[1].Vertices[0].X, -122.0);
  EXPECT_DOUBLE_EQ(parts[1].Vertices[0].Y, 37.7);
}

TEST(ParseCountyOutline, TruncatedAndNonFiniteRecordsAreIgnored) {
  std::string bytes = Fixture("20001.wcounty");
  const std::string whole = bytes;
  bytes.resize(bytes.size() - 5);  // the terminator is cut: the part never ends
  EXPECT_TRUE(ParseCountyOutline(bytes).empty());
  std::string nan = whole;
  const double notANumber = 0.0 / 0.0;
  // Overwrites the first eight bytes, one coordinate of the first vertex. Only that vertex is
  // lost: the part still ends at its terminator with the other five.
  std::memcpy(nan.data(), &notANumber, sizeof notANumber);
  const auto parts = ParseCountyOutline(nan);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].Vertices.size(), 5u);
  EXPECT_EQ(ParseCountyOutline(whole)[0].PrimitiveType, 4);
}

TEST(CountyOutlineFileName, FourDigitCodesGetALeadingZero) {
  // The number has lost the leading zero that the file name needs: 6001 is padded to five digits.
  EXPECT_EQ(CountyOutlineFileName(6001), "06001.wcounty");
  EXPECT_EQ(CountyOutlineFileName(48001), "48001.wcounty");
}

}  // namespace
}  // namespace sq

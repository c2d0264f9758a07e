// The readers of the hurricane centre's index, advisory feed, reconnaissance bulletins and
// converter texts, from in-memory text.

#include "products/tropical_feeds.h"

#include "foundations/numbers.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

// Two sound systems and a broken one. The discussion item has a description but no link, the
// broken entry has no wallet and a malformed atcf, and Barry's advisory stands after that entry,
// apart from its summary.
const std::string Index = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:nhc="https://www.nhc.noaa.gov">
<channel>
<title>Atlantic Tropical Cyclones</title>
<item>
<title>Summary for Tropical Storm Andrea (AT1/AL012013)</title>
<link>https://www.nhc.noaa.gov/text/refresh/MIATCPAT1+shtml/052054.shtml</link>
<nhc:Cyclone>
<nhc:center>25.3, -85.5</nhc:center>
<nhc:type>Tropical Storm</nhc:type>
<nhc:name>Andrea</nhc:name>
<nhc:wallet>AT1</nhc:wallet>
<nhc:atcf>AL012013</nhc:atcf>
</nhc:Cyclone>
</item>
<item>
<title>Tropical Storm Andrea Public Advisory Number 5</title>
<link>https://www.nhc.noaa.gov/text/refresh/MIATCPAT1+shtml/052054.shtml</link>
</item>
<item>
<title>Tropical Storm Andrea Forecast Discussion Number 5</title>
<description>Preformatted discussion text</description>
</item>
<item>
<title>Summary for Hurricane Barry (AT2/AL022013)</title>
<nhc:Cyclone>
<nhc:type>Hurricane</nhc:type>
<nhc:name>Barry</nhc:name>
<nhc:wallet>AT2</nhc:wallet>
<nhc:atcf>AL022013</nhc:atcf>
</nhc:Cyclone>
</item>
<item>
<title>Summary for a broken entry</title>
<nhc:Cyclone><nhc:name>Nobody</nhc:name><nhc:atcf>../x</nhc:atcf></nhc:Cyclone>
</item>
<item><title>Hurricane Barry Public Advisory Number 1</title><link>https://www.nhc.noaa.gov/b</link></item>
</channel>
</rss>)";

TEST(CycloneIndex, SystemsWithTheirTextProductsInFeedOrder) {
  const std::vector<TActiveCyclone> list = ParseCycloneIndex(Index, true);
  // The broken entry is left out without stopping the read; Barry's advisory behind it is still
  // found.
  ASSERT_EQ(list.size(), 2u);
  // The code is turned to lower case, while the name is the type and the name joined in upper
  // case.
  EXPECT_EQ(list[0].Code, "al012013");
  EXPECT_EQ(list[0].Name, "TROPICAL STORM ANDREA");
  EXPECT_EQ(list[0].FeedNumber, 1);
  EXPECT_EQ(list[0].StormNumber, 1);
  EXPECT_TRUE(list[0].Atlantic);
  ASSERT_EQ(list[0].TextProducts.size(), 2u);
  EXPECT_EQ(list[0].TextProducts[0].Caption, "Tropical Storm Andrea Public Advisory Number 5");
  EXPECT_EQ(list[0].TextProducts[0].URL,
            "https://www.nhc.noaa.gov/text/refresh/MIATCPAT1+shtml/052054.shtml");
  // An item without a link puts its description here, so code that uses URL has to be ready for
  // the text itself instead of an address.
  EXPECT_EQ(list[0].TextProducts[1].URL, "Preformatted discussion text");
  EXPECT_EQ(list[1].Name, "HURRICANE BARRY");
  EXPECT_EQ(list[1].FeedNumber, 2);
  ASSERT_EQ(list[1].TextProducts.size(), 1u);
}

TEST(CycloneIndex, TextThatIsNoFeedGivesNoSystems) {
  // No text at all, a page that is no feed, a feed cut off inside an item and control characters:
  // each gives an empty list and no exception.
  for (const char* text : {"", "<html>Service down</html>", "<rss><channel><item>", "\x01\x02"})
    EXPECT_TRUE(ParseCycloneIndex(text, false).empty()) << text;
}

TEST(CycloneIndex, OverrideLinesBuildOneAtlanticSystem) {
  // The fields are feed number, code, name and type. STORM is written out as TROPICAL STORM and
  // put before the name; the zeros are not needed, as the four-field line for Barry shows.
  const auto andrea = CycloneFromOverride("1 al012013 ANDREA STORM 0 0 0 0 0 0 0 0");
  ASSERT_TRUE(andrea);
  EXPECT_EQ(andrea->Code, "al012013");
  EXPECT_EQ(andrea->Name, "TROPICAL STORM ANDREA");
  EXPECT_EQ(andrea->FeedNumber, 1);
  EXPECT_EQ(andrea->StormNumber, 1);
  EXPECT_TRUE(andrea->Atlantic);
  EXPECT_EQ(CycloneFromOverride("2 al022013 BARRY HURRICANE")->Name, "HURRICANE BARRY");
  // There are two ways to fail: NONE as the code or too few fields give an empty result, but a
  // first field that is no number throws, so a caller has to deal with both.
  EXPECT_FALSE(CycloneFromOverride("1 NONE x y"));
  EXPECT_FALSE(CycloneFromOverride("1 al012013 ANDREA"));
  EXPECT_THROW(CycloneFromOverride("x al012013 ANDREA STORM"), EConvertError);
}

TEST(CycloneIndex, AdvisoryFeedPages) {
  TActiveCyclone cyclone;
  cyclone.Code = "ep052013";
  cyclone.FeedNumber = 2;
  // The number in the path is FeedNumber, not the storm number in the code: ep052013 with feed 2
  // gives ep2. The basin letters al become at.
  EXPECT_EQ(AdvisoryFeedPath(cyclone), "/nhc_ep2.xml");
  cyclone.Code = "al012013";
  cyclone.FeedNumber = 1;
  EXPECT_EQ(AdvisoryFeedPath(cyclone), "/nhc_at1.xml");
}

// Wraps a location in an advisory entry. Wind and pressure are fixed, so the tests vary the
// position alone.
std::string Advisory(const std::string& Location) {
  return "<item><description><![CDATA[\r\nSummary...\r\n<strong>Location:</strong> " + Location +
         "<br />\r\n<strong>Max sustained winds:</strong> 50 mph<br />\r\n"
         "<strong>Moving:</strong> NE at 9 mph<br />\r\n<strong>Min pressure:</strong> 998 mb<br "
         "/>\r\n]]>"
         "</description></item>";
}

TEST(AdvisoryFix, PositionWindAndPressure) {
  const auto fix = ParseAdvisoryFix(Advisory("25.3&deg;N 80.5&deg;W"));
  ASSERT_TRUE(fix);
  EXPECT_DOUBLE_EQ(fix->Position.Y, 25.3);
  EXPECT_DOUBLE_EQ(fix->Position.X, -80.5);
  // The feed gives mph and the knots are worked out: 50 / 1.15078 = 43.4, shown as 43.
  EXPECT_EQ(fix->Wind, "50mph (43 knots)");
  EXPECT_EQ(fix->Pressure, "998mb");
  const auto south = ParseAdvisoryFix(Advisory("10.0&deg;S 170.0&deg;E"));
  ASSERT_TRUE(south);
  // South makes the latitude negative and east leaves the longitude positive, the reverse of the
  // case above.
  EXPECT_DOUBLE_EQ(south->Position.Y, -10.0);
  EXPECT_DOUBLE_EQ(south->Position.X, 170.0);
}

TEST(AdvisoryFix, UnusableFeedsGiveNoFix) {
  // The second text has a location but none of the feed's markup, and the last has a latitude
  // without a longitude; half a position gives no fix at all.
  for (const std::string& feed : {std::string(), std::string("Location: 25N 80W"),
                                  Advisory("unknown"), Advisory("25.3&deg;N")})
    EXPECT_FALSE(ParseAdvisoryFix(feed)) << feed;
}

TEST(CycloneTitles, ByWindInKnots) {
  EXPECT_EQ(FormatCycloneTitle("HURRICANE KATRINA", "100", "3", "HU"), "CAT3 HURRICANE KATRINA");
  // The wind overrules the name passed in: 30 knots is below the limit of 34, so the storm is
  // titled a depression. The next check sits right on the limit and keeps the name.
  EXPECT_EQ(FormatCycloneTitle("TROPICAL STORM ANDREA", "30", "0", "TS"),
            "TROPICAL DEPRESSION ANDREA");
  EXPECT_EQ(FormatCycloneTitle("TROPICAL STORM ANDREA", "34", "0", "TS"), "TROPICAL STORM ANDREA");
  // For INVEST the name, wind and category are all ignored.
  EXPECT_EQ(FormatCycloneTitle("ANY", "120", "4", "INVEST"), "INVEST");
  EXPECT_THROW(FormatCycloneTitle("ANY", "x", "0", ""), EConvertError);
}

TEST(CycloneTitles, TrackWindRoundsToFiveMph) {
  // Converted first, then taken to the nearest five: 65 knots is 74.8 mph and 64 is 73.7, both 75,
  // while 58 is 66.7 and goes down to 65. The knots are shown as given.
  EXPECT_EQ(TrackWindText(65), "Wind: 75mph (65 knots)");
  EXPECT_EQ(TrackWindText(64), "Wind: 75mph (64 knots)");
  EXPECT_EQ(TrackWindText(58), "Wind: 65mph (58 knots)");
}

// Two header lines, then five observations and the end mark. The first observation is complete,
// the second and third have slashes for missing values, the fourth has an unreadable latitude and
// the fifth an unreadable static pressure.
const std::string Bulletin =
    "URNT15 KNHC 052130\r\n"
    "AF303 0101A ANDREA HDOB 23 20130605\r\n"
    "212600 2512N 08530W 6969 03127 0051 +091 +082 270045 047 048 003 00\r\n"
    "212630 2513N 08531W 5234 05127 0151 -011 //// ////// /// /// /// 05\r\n"
    "212700 2514N 08532W 0123 00127 //// +251 +241 090010 012 /// 000 00\r\n"
    "212730 9999X 08533W 6969 03127 0051 +091 +082 270045 047 048 003 00\r\n"
    "212800 2516N 08534W 69x9 03127 0051 +091 +082 270045 047 048 003 00\r\n"
    "$$\r\n";

TEST(ReconBulletin, PositionsAreDegreesAndMinutes) {
  const std::vector<TReconObservation> obs = ParseReconBulletin(Bulletin);
  ASSERT_EQ(obs.size(), 4u);  // the line with a bad latitude is left out, "$$" is too short
  struct Case {
    double Latitude, Longitude;
  };
  // 2512N is 25 + 12 / 60 = 25.2 and 08530W is -(85 + 30 / 60) = -85.5. The last row belongs to
  // the 212800 line, because the one before it was dropped.
  const Case cases[] = {{25.2, -85.5},
                        {25 + 13 / 60.0, -(85 + 31 / 60.0)},
                        {25 + 14 / 60.0, -(85 + 32 / 60.0)},
                        {25 + 16 / 60.0, -(85 + 34 / 60.0)}};
  for (std::size_t i = 0; i < obs.size(); ++i) {
    EXPECT_NEAR(obs[i].Position.Y, cases[i].Latitude, 1e-9) << i;
    EXPECT_NEAR(obs[i].Position.X, cases[i].Longitude, 1e-9) << i;
  }
}

TEST(ReconBulletin, LabelLinesAsTheValuesRead) {
  const std::vector<TReconObservation> obs = ParseReconBulletin(Bulletin);
  ASSERT_EQ(obs.size(), 4u);
  // 6969 is tenths of a millibar, 696.9, and 0051 has lost its leading thousand, 1005.1. +091 is
  // 9.1 C, or 48.4 F, and a wind of 045 knots is 52 mph. The literals are split after \xB0 because
  // F is a hex digit and would join the escape.
  EXPECT_EQ(obs[0].Text,
            "HDOB Observation at 212600GMT\r\nAircraft Static Pressure: 696.9mb\r\n"
            "Geopotenial Height: 03127M\r\nExtrapolated Surface Pressure: 1005.1mb\r\n"
            "Air Temperature: 48.4\xB0"
            "F\r\nDew Point: 46.8\xB0"
            "F\r\nWind: 52mph at270\xB0\r\n"
            "Peak 10-s Average Wind: 54mph\r\nPeak 10-s Average Surface Wind: 55mph\r\n"
            "SFMR-Derived Rain Rate: 003mm/hour");
  // At this lower static pressure, 523.4, the sixth field is labelled D-Value instead of surface
  // pressure. Fields of slashes leave out their lines, and no line end is left behind the last
  // one.
  EXPECT_EQ(obs[1].Text,
            "HDOB Observation at 212630GMT\r\nAircraft Static Pressure: 523.4mb\r\n"
            "Geopotenial Height: 05127M\r\nD-Value: 0151M\r\nAir Temperature: 30.0\xB0"
            "F");
  // A static pressure with a leading zero has lost its thousand: 0123 is 1012.3, whereas 5234
  // above stays 523.4.
  EXPECT_NE(obs[2].Text.find("Aircraft Static Pressure: 1012.3mb"), std::string::npos);
  // Here the slashes leave the line in place with an empty value, unlike the missing surface wind
  // checked next, whose line is gone.
  EXPECT_NE(obs[2].Text.find("Extrapolated Surface Pressure: mb"), std::string::npos);
  EXPECT_EQ(obs[2].Text.find("Peak 10-s Average Surface Wind"), std::string::npos);
  // A static pressure that does not read ends the text after its title.
  EXPECT_EQ(obs[3].Text, "HDOB Observation at 212800GMT");
}

// A bulletin whose first line holds millions of carriage returns reads in one pass over its text;
// stripping them one at a time would hold the program for hours.
TEST(ReconBulletin, MillionsOfCarriageReturnsAreStrippedInOnePass) {
  // 16 << 20 is 16,777,216 carriage returns, all ahead of the first header line, which must still
  // be recognised as the first.
  const std::string flooded = std::string(std::size_t(16) << 20, '\r') + Bulletin;
  EXPECT_EQ(ParseReconBulletin(flooded).size(), ParseReconBulletin(Bulletin).size());
}

TEST(ReconBulletin, AnOversizedValueEndsOnlyItsOwnLine) {
  // Each of the first two lines has one oversized value, in the latitude and in the static
  // pressure; the third is sound and shows that reading goes on.
  const std::vector<TReconObservation> obs = ParseReconBulletin(
      "URNT15 KNHC 052130\r\nAF303 0101A ANDREA HDOB 23 20130605\r\n"
      "212600 99999999999999N 08530W 6969 03127 0051 +091 +082\r\n"
      "212630 2513N 08531W 9E307 05127 0151 -011 //// ////// /// /// ///\r\n"
      "212700 2514N 08532W 0123 00127 //// +251 +241 090010 012 /// 000\r\n");
  ASSERT_EQ(obs.size(), 2u) << "a latitude too long to read leaves its line out";
  EXPECT_TRUE(
      obs[0].Text.starts_with("HDOB Observation at 212630GMT\r\nAircraft Static Pressure: "));
  // 9E307 does read as a number, so the pressure and height lines are written before the label
  // stops. The 69x9 in Bulletin does not read and stops it right after the title.
  EXPECT_TRUE(obs[0].Text.ends_with("\r\nGeopotenial Height: 05127M"))
      << "a pressure too large to round ends the label after the lines read";
  EXPECT_NE(obs[1].Text.find("Aircraft Static Pressure: 1012.3mb"), std::string::npos);
}

TEST(ConverterTexts, RecordsAndShapes) {
  // The blank line and the x without a bar give no record, so the line starting with 50 becomes
  // the second.
  const auto records = TableRecords("34|a\r\n\r\nx\r\n50|b|c\r\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], (TExplodeArray{"50", "b", "c"}));
  // Points ahead of the first Shape line go to Leading. The bad line and the blank one are skipped
  // without closing the shape they stand in, which keeps its one point.
  const TConvertedShapes shapes =
      ParseConvertedShapes("1 2 \r\nShape\r\n-80.5 25 \r\nbad line\r\n  \r\nShape\r\n3 4 \r\n");
  ASSERT_EQ(shapes.Leading.size(), 1u);
  ASSERT_EQ(shapes.Shapes.size(), 2u);
  ASSERT_EQ(shapes.Shapes[0].size(), 1u);
  EXPECT_DOUBLE_EQ(shapes.Shapes[0][0].X, -80.5);
  EXPECT_DOUBLE_EQ(shapes.Shapes[1][0].Y, 4);
}

}  // namespace
}  // namespace sq

/*
 * Checks the readers of severe-weather text: daily storm reports, outlook points, the discussion
 * feed and its pages, storm attributes and local storm reports. Input is fixture files or literal
 * text, and the current time is passed in as a value, so results do not hang on the clock. The
 * expectations pin down what is left out as closely as what is read: a bad record goes while its
 * neighbours stay. Storm attributes also lean on shared state, the radar site table, which has to
 * be filled before parsing.
 */
#include "products/severe_texts.h"

#include "foundations/map_data.h"
#include "products/feed_times.h"
#include "products/test_application.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

std::string SevereFixture(const std::string& name) {
  return sqtest::FixtureText("products/severe/" + name);
}

TEST(ParseStormReports, ReadsTheThreeSectionsEndsCommentsAtACommaAndSkipsBadPositions) {
  const auto reports = ParseStormReports(SevereFixture("reports.csv"));
  // ASSERT rather than EXPECT, because the lines below index up to reports[2]; a shorter list has
  // to end the test here.
  ASSERT_EQ(reports.size(), 3u) << "the report at \"north\" is left out";
  // Kind names the section a line stands in, not the section's place in the file: the reports come
  // out in file order with the kinds 1, 2 and 0.
  EXPECT_EQ(reports[0].Kind, 1);
  EXPECT_EQ(reports[0].Magnitude, "EF1");
  EXPECT_EQ(reports[0].Comments, "Roof damage (OUN)");
  EXPECT_DOUBLE_EQ(reports[0].Latitude, 35.25);
  EXPECT_DOUBLE_EQ(reports[0].Longitude, -97.45);
  EXPECT_EQ(reports[1].Kind, 2);
  EXPECT_EQ(reports[1].Time, "1900");
  EXPECT_EQ(reports[1].Comments, "Trees down") << "a comment ends at its first comma";
  EXPECT_EQ(reports[2].Kind, 0);
  EXPECT_EQ(reports[2].Magnitude, "175");
}

TEST(ParseStormReports, TornadoHeaderAndThreeLinesGiveThreeTornadoes) {
  // The header alone decides the kind: F_Scale in its second column makes the lines below it Kind
  // 1. The last line has no line end and must still be read whole.
  const auto reports = ParseStormReports(
      "Time,F_Scale,Location,County,State,Lat,Lon,Comments\n1,0,a,b,c,30,-90,x\n2,0,a,b,c,31,-91,"
      "y\n"
      "3,0,a,b,c,32,-92,z");
  ASSERT_EQ(reports.size(), 3u);
  for (const auto& report : reports)
    EXPECT_EQ(report.Kind, 1);
  EXPECT_EQ(reports[2].Comments, "z");
}

TEST(StormReportDays, PathsAndRangesTakeExactlyTheDays) {
  const TDateTime today = EncodeCivilTime(2026, 12, 16, 15, 0);
  // The day is midnight and today is 15:00, so the two values differ; they have to be matched by
  // calendar date.
  EXPECT_EQ(StormReportDayPath(EncodeCivilTime(2026, 12, 16, 0, 0), today),
            "/climo/reports/today.csv");
  // Other days are named by two digits each of year, month and day: 27 April 2011 becomes 110427.
  EXPECT_EQ(StormReportDayPath(EncodeCivilTime(2011, 4, 27, 0, 0), today),
            "/climo/reports/110427_rpts.csv");
  // The later date comes first and the earlier one carries a noon time. The range must still be
  // ordered and cut to whole days, or the 25th would come last or the count would be off.
  const auto days =
      StormReportRangeDays(*ParseShortDate("4/27/2011"), *ParseShortDate("4/25/2011 12:00:00 PM"));
  ASSERT_EQ(days.size(), 3u) << "25th, 26th and 27th";
  EXPECT_EQ(StormReportDayPath(days.front(), today), "/climo/reports/110425_rpts.csv");
  EXPECT_EQ(StormReportDayPath(days.back(), today), "/climo/reports/110427_rpts.csv");
  EXPECT_FALSE(ParseShortDate("13/45/2011"));
  EXPECT_FALSE(ParseShortDate(""));
}

TEST(ParseOutlookPoints, SectionsContinuationLinesAndCategoricalPart) {
  TConvectiveOutlook outlook;
  ParseOutlookPoints(SevereFixture("outlook.txt"), outlook);
  ASSERT_EQ(outlook.Sections.size(), 2u);
  EXPECT_EQ(outlook.Sections[0].Name, "TORNADO");
  ASSERT_EQ(outlook.Sections[0].Fields.size(), 1u);
  EXPECT_EQ(outlook.Sections[0].Fields[0].RiskLabel, "0.05");
  // Tokens stay as text, one per point, and the first point is repeated at the end. The last token
  // stands on a continuation line or not without any trace in the list.
  EXPECT_EQ(outlook.Sections[0].Fields[0].Tokens,
            (std::vector<std::string>{"35009800", "37009800", "37009600", "35009600", "35009800"}));
  EXPECT_EQ(outlook.Sections[1].Name, "HAIL");
  ASSERT_EQ(outlook.Sections[1].Fields.size(), 2u);
  EXPECT_EQ(outlook.Sections[1].Fields[1].RiskLabel, "SIGN");
  // This token is kept in its place although, read as a position, 99.99 would lie beyond the pole.
  // Code that walks Tokens has to expect entries that are not points.
  EXPECT_EQ(outlook.Sections[1].Fields[1].Tokens[2], "99999999");
  // The categorical part has its own member and is not counted among the two Sections.
  EXPECT_EQ(outlook.Categorical.Name, "CATEGORICAL");
  ASSERT_EQ(outlook.Categorical.Fields.size(), 2u);
  EXPECT_EQ(outlook.Categorical.Fields[0].RiskLabel, "SLGT");
  EXPECT_EQ(outlook.Categorical.Fields[0].Tokens.size(), 5u);
  EXPECT_EQ(outlook.Categorical.Fields[1].RiskLabel, "TSTM");
}

TEST(ParseOutlookPoints, ABulletinWithoutCategoricalPartKeepsTheNameAndEmptiesTheFields) {
  TConvectiveOutlook outlook;
  ParseOutlookPoints(SevereFixture("outlook.txt"), outlook);
  // Parses into the outlook already filled above, so that anything left over from the first
  // bulletin would show.
  ParseOutlookPoints("... TORNADO ...\n\n0.02   35009800\n&&\n", outlook);
  EXPECT_EQ(outlook.Categorical.Name, "CATEGORICAL");
  EXPECT_TRUE(outlook.Categorical.Fields.empty());
  EXPECT_TRUE(outlook.Sections.empty()) << "no PROBABILISTIC line: no sections";
}

// Builds one feed entry whose validity starts on the 16th at 15:00Z; valid is the end as day, hour
// and minute, so 162030 is the 16th at 20:30.
std::string FeedEntry(const std::string& valid, const std::string& url) {
  return "<item><description><![CDATA[<a href=\"" + url + "\">MD 1</a> VALID 161500Z - " + valid +
         "Z\r\n]]></description></item>";
}

TEST(ValidDiscussionPages, ValidityUsesWholeDateTimesAcrossMonthEnds) {
  const std::string base = "https://spc.example";
  const TDateTime at1900 = EncodeCivilTime(2026, 12, 16, 19, 0);
  // Seen from the 16th at 19:00, a runs until 20:30 and ended.html stopped at 18:30. The third
  // runs until 02:00 on the 17th: comparing clock times alone would drop it, as 02:00 is less than
  // 19:00. An end that does not read drops its entry.
  const std::string feed = "<rss>" + FeedEntry("162030", base + "/md/a.html") +
                           FeedEntry("161830", base + "/md/ended.html") +
                           FeedEntry("170200", base + "/md/b.html") +
                           FeedEntry("garbage", base + "/md/c.html") + "</rss>";
  EXPECT_EQ(ValidDiscussionPages(feed, at1900, base),
            (std::vector<std::string>{base + "/md/a.html", base + "/md/b.html"}));
  const TDateTime lastDay = EncodeCivilTime(2026, 12, 31, 23, 0);
  EXPECT_EQ(ValidDiscussionPages("<rss>" + FeedEntry("010200", base + "/md/n.html"), lastDay, base)
                .size(),
            1u)
      << "day 01 of the next month is after the 31st";
  // A TDateTime counts days, so 30.0 / 86400 adds thirty seconds. At 20:30:30 the entry ending at
  // 20:30 still counts, which with b.html makes two.
  const TDateTime midMinute = EncodeCivilTime(2026, 12, 16, 20, 30) + 30.0 / 86400;
  EXPECT_EQ(ValidDiscussionPages(feed, midMinute, base).size(), 2u)
      << "a discussion is valid through the minute it ends";
}

TEST(ValidDiscussionPages, OnlyPagesOfTheServiceHostOverHttpAreTaken) {
  const std::string base = "https://spc.example";
  const TDateTime now = EncodeCivilTime(2026, 12, 16, 19, 0);
  // The third address begins with the very text of base, so a plain prefix comparison would take
  // it; the host has to end where base ends.
  const std::string feed = FeedEntry("162030", "https://elsewhere.example/md.html") +
                           FeedEntry("162030", "file:///etc/passwd") +
                           FeedEntry("162030", "https://spc.example.evil/md.html") +
                           FeedEntry("162030", base + "/md/ok.html");
  EXPECT_EQ(ValidDiscussionPages("x" + feed, now, base),
            (std::vector<std::string>{base + "/md/ok.html"}));
  std::string many = "x";
  // Each address is different, so only the limit, not the removal of duplicates, can shorten the
  // list.
  for (int i = 0; i < 100; ++i)
    many += FeedEntry("162030", base + "/md/" + std::to_string(i));
  EXPECT_EQ(ValidDiscussionPages(many, now, base).size(), MaxDiscussionPages);
}

TEST(ParseDiscussionPage, TextConcernAndOutline) {
  const auto discussion = ParseDiscussionPage(
      "<html><pre>\r\nMesoscale Discussion 0001\r\nCONCERNING...SEVERE POTENTIAL...WATCH "
      "LIKELY\r\n\r\n"
      "LAT...LON   35009800 36009800 36009700\r\n            35009800\r\n</pre></html>");
  ASSERT_TRUE(discussion);
  // Only the dots right after CONCERNING are cut off; later ones belong to the concern, which ends
  // with its line.
  EXPECT_EQ(discussion->Concern, "SEVERE POTENTIAL...WATCH LIKELY");
  EXPECT_TRUE(discussion->Text.starts_with("Mesoscale Discussion 0001"));
  // Three points from the LAT...LON line and one from the line after it. In 36009800 the first
  // four digits are the latitude in hundredths, 36.00, and the rest the longitude west, 98.00,
  // hence the negative X.
  ASSERT_EQ(discussion->Outline.size(), 4u);
  EXPECT_NEAR(discussion->Outline[1].Y, 36.0, 1e-9);
  EXPECT_NEAR(discussion->Outline[1].X, -98.0, 1e-9);
  // A concern alone is not enough: without an outline there is no discussion.
  EXPECT_FALSE(ParseDiscussionPage("<pre>CONCERNING...HEAVY SNOW\r\nno outline</pre>"));
}

TEST(ParseStormAttributes, DirectionSpeedSiteAndTexts) {
  // Has to run before parsing, since SiteIndex points into MapDataState.RadarSites, where TLX is
  // found as KTLX.
  InitRadarSites();
  const std::string shapes =
      "Shape\r\n-97.5 35.2 \r\nShape\r\n-98.0 36.0 \r\nShape\r\n-99.0 37.0 \r\n";
  const std::string table =
      "x|Q0|TLX|a|b|TVS|MESO|30|50|1.25|40|55|12.5|35|250|20\r\n"
      "x|R1|TLX|a|b|NONE|NONE|0|0|0.00|10|30|5|20|NEW|0\r\n";
  // Shapes give the positions and table lines the attributes; they are paired by order, here three
  // shapes with two lines.
  const auto cells = ParseStormAttributes(shapes, table);
  ASSERT_EQ(cells.size(), 3u);
  // The table gives where the cell comes from, the result where it goes: 250 - 180 = 70. The speed
  // turns from knots to mph: 20 * 1.15078 = 23.0156.
  EXPECT_EQ(cells[0].Direction, "70");
  EXPECT_NEAR(cells[0].Speed, 23.015589, 1e-5);
  ASSERT_GE(cells[0].SiteIndex, 0);
  EXPECT_EQ(MapDataState.RadarSites[std::size_t(cells[0].SiteIndex)].SiteId, "KTLX");
  EXPECT_EQ(cells[0].CellId, "Q0");
  EXPECT_EQ(cells[0].MaxDbzHeight, "12.5");
  EXPECT_EQ(cells[0].HailSize, "1.25");
  EXPECT_EQ(cells[1].Direction, "NEW");
  EXPECT_EQ(cells[1].Speed, 0);
  EXPECT_EQ(cells[2].SiteIndex, -1) << "a shape without a table line keeps only its position";
  EXPECT_DOUBLE_EQ(cells[2].GeoPosition.Y, 37.0);
  // 100 turns to 280, the other way round the circle. A speed that does not read gives 0 but keeps
  // the direction, and NEW has speed 0 even beside a good 20.
  struct Case {
    std::string from, knots, direction;
    double speed;
  } cases[] = {{"100", "0", "280", 0}, {"250", "x", "70", 0}, {"NEW", "20", "NEW", 0}};
  for (const Case& c : cases) {
    // The fourteen filler fields put from and knots at indexes 14 and 15, where the table above
    // has 250 and 20.
    const auto cell = ParseStormAttributes("Shape\r\n-97 35\r\n",
                                           "a|b|c|d|e|f|g|h|i|j|k|l|m|n|" + c.from + "|" + c.knots);
    ASSERT_EQ(cell.size(), 1u);
    EXPECT_EQ(cell[0].Direction, c.direction) << c.from << " " << c.knots;
    EXPECT_EQ(cell[0].Speed, c.speed) << c.from << " " << c.knots;
  }
}

TEST(LocalStormReports, RecordsFiltersAndTypes) {
  const auto record = [](const std::string& time, const std::string& magnitude,
                         const std::string& letter) {
    return LocalStormReportOf(
        {time, magnitude, "", letter, "HAIL", "Norman", "Cleveland", "Public", "Big"});
  };
  EXPECT_FALSE(record("2026121615xx", "1", "H")) << "a time that is no number";
  const auto unreadable = record("202612161500", "1.x", "H");
  ASSERT_TRUE(unreadable) << "a magnitude that is no number matters only to the magnitude filter";
  const TDateTime now = EncodeCivilTime(2026, 12, 16, 18, 0);
  const auto twoHoursAgo = record("202612161600", "0.75", "H"),
             fourHoursAgo = record("202612161400", "1.75", "T");
  ASSERT_TRUE(twoHoursAgo && fourHoursAgo);
  TLsrFilter filter;
  filter.Hours = 3;
  EXPECT_TRUE(LsrShown(*twoHoursAgo, filter, now));
  EXPECT_FALSE(LsrShown(*fourHoursAgo, filter, now));
  // Widened so that age hides nothing and the magnitude alone decides the next checks.
  filter.Hours = 24;
  EXPECT_TRUE(LsrShown(*unreadable, filter, now));
  filter.UseMagnitude = true;
  filter.Magnitude = 1.0;
  EXPECT_FALSE(LsrShown(*twoHoursAgo, filter, now));
  EXPECT_TRUE(LsrShown(*fourHoursAgo, filter, now));
  EXPECT_FALSE(LsrShown(*unreadable, filter, now));
  // Resets Hours as well, so the default window has to reach back at least four hours for the
  // check below.
  filter = {};
  filter.UseTypes = true;
  filter.Types = {"T", "H"};
  EXPECT_TRUE(LsrShown(*fourHoursAgo, filter, now));
  // With UseTypes set, an empty list shows nothing; it does not mean every type.
  filter.Types = {};
  EXPECT_FALSE(LsrShown(*fourHoursAgo, filter, now));
  EXPECT_TRUE(IsInTypeList("s", {"S", "s"}));
  EXPECT_FALSE(IsInTypeList("s", {"S"}));
  EXPECT_EQ(
      LsrHoverText(*twoHoursAgo),
      "HAIL\r\nMag: 0.75\r\nValid: 12/16/2026 4:00:00 PM\r\nNorman\r\nCleveland county\r\nRemark: "
      "Big\r\nSource: Public");
}

}  // namespace
}  // namespace sq

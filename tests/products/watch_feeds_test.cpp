/*
 * Checks the two readers of weather watches, one for an XML feed and one for a text bulletin. Both
 * take the text and a clock, and return a list whose entries hold a kind, a title, local time
 * texts and outline corners. Some cases read fixture files and others pass short inline texts, so
 * that damaged input stands next to what is expected of it.
 */
#include "products/watch_feeds.h"

#include "products/test_application.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

// Now is 23:10 UTC on 15 June 2009 at -5 hours, which is 6:10 PM local time on the same day.
const TFeedClock Clock{EncodeCivilTime(2009, 6, 15, 23, 10), -5};

std::string WatchFixture(const std::string& name) {
  return sqtest::FixtureText("products/warnings/" + name);
}

TEST(ParseWatchFeed, ReadsKindTitleTimesOutlineAndPds) {
  const auto watches = ParseWatchFeed(WatchFixture("watches.xml"), Clock);
  ASSERT_EQ(watches.size(), 2u);
  EXPECT_EQ(watches[0].Kind, 0);
  EXPECT_EQ(watches[0].Title, "PDS Tornado Watch #42");
  EXPECT_TRUE(watches[0].PDS);
  EXPECT_EQ(watches[0].IssuedText, "6/10/2009 6:20:00 PM");
  EXPECT_EQ(watches[0].ExpiresText, "6/11/2009 1:00:00 AM");
  ASSERT_EQ(watches[0].Points.size(), 4u);
  // X is the longitude and Y the latitude, although the outline text names the latitude first.
  EXPECT_DOUBLE_EQ(watches[0].Points[0].X, -99.0);
  EXPECT_DOUBLE_EQ(watches[0].Points[0].Y, 39.0);

  EXPECT_EQ(watches[1].Kind, 1);
  EXPECT_EQ(watches[1].Title, "Severe T-Strm Watch #43");
  EXPECT_FALSE(watches[1].PDS);
  EXPECT_EQ(watches[1].Points.size(), 3u) << "the corner \"north, -94.00\" is skipped";
}

TEST(ParseWatchFeed, ABadValueKeepsWhatWasReadBeforeIt) {
  // The first watch's issue time is no number, so reading of that watch ends there: its title is
  // already set, but the outline after it stays empty. The next watch is still read, and having no
  // type it counts as a tornado watch.
  const auto watches = ParseWatchFeed(
      "<r><watches><type>TORNADO</type><wnum>7</wnum><issue>soon</issue>"
      "<outline>39.0, -99.0</outline></watches><watches><wnum>8</wnum><issue>0</issue>"
      "<expire>0</expire><pds>0</pds></watches></r>",
      Clock);
  ASSERT_EQ(watches.size(), 2u);
  EXPECT_EQ(watches[0].Title, "Tornado Watch #7");
  EXPECT_TRUE(watches[0].Points.empty());
  EXPECT_EQ(watches[1].Title, "Tornado Watch #8");
  // Zero seconds is midnight UTC on 1 January 1970, which is five hours earlier, on the last day
  // of 1969, in local time.
  EXPECT_EQ(watches[1].IssuedText, "12/31/1969 7:00:00 PM");
}

TEST(ParseWatchFeed, NoDocumentIsAnError) {
  // Broken XML throws, while a whole document that holds no watches gives an empty list.
  EXPECT_THROW(ParseWatchFeed("<watches><type>", Clock), EConvertError);
  EXPECT_TRUE(ParseWatchFeed("<r/>", Clock).empty());
}

TEST(ParseWatchBulletin, ReadsHeadersCornersAndTimesAcrossMidnight) {
  const auto watches = ParseWatchBulletin(WatchFixture("bulletin.txt"), Clock);
  ASSERT_EQ(watches.size(), 2u);
  EXPECT_EQ(watches[0].Title, "Tornado Watch #42");
  EXPECT_EQ(watches[0].Kind, 0);
  // 23:00 UTC at -5 hours is 6 PM of the same day (today); the end 05:00 is on the next day.
  EXPECT_EQ(watches[0].IssuedText, "6:00:00 PM");
  EXPECT_EQ(watches[0].ExpiresText, "6/16/2009 12:00:00 AM");
  ASSERT_EQ(watches[0].Points.size(), 4u);
  EXPECT_DOUBLE_EQ(watches[0].Points[1].X, -97.0);
  EXPECT_DOUBLE_EQ(watches[0].Points[1].Y, 39.0);

  EXPECT_EQ(watches[1].Title, "Severe Thunderstorm Watch #43");
  EXPECT_EQ(watches[1].Kind, 1);
  EXPECT_EQ(watches[1].IssuedText, "1:00:00 PM");
  EXPECT_EQ(watches[1].ExpiresText, "5:00:00 PM");
  EXPECT_EQ(watches[1].Points.size(), 3u) << "the corner 37x0.9400 is skipped, not put at 0,0";
}

TEST(ParseWatchBulletin, LocalTimeOnAnotherDayShowsItsDate) {
  // At -5 hours, 02:00 UTC on 16 June is 9 PM on 15 June; the 05:00 end is midnight of the 16th.
  const TFeedClock clock{EncodeCivilTime(2009, 6, 16, 2, 0), -5};
  // The end 0500 has no date of its own and is less than the start 2300, so it belongs to 16 June.
  const auto watches = ParseWatchBulletin("000\r\nX\r\nY\r\nWW 090615 2300 WT0042 0500\r\n", clock);
  ASSERT_EQ(watches.size(), 1u);
  EXPECT_EQ(watches[0].IssuedText, "6:00:00 PM");
  EXPECT_EQ(watches[0].ExpiresText, "6/16/2009 12:00:00 AM");
  EXPECT_TRUE(watches[0].Points.empty());
}

TEST(ParseWatchBulletin, NoWatchesAndBadHeaders) {
  EXPECT_TRUE(
      ParseWatchBulletin("000\r\nX\r\nY\r\n no watches currently active \r\n", Clock).empty());
  EXPECT_TRUE(ParseWatchBulletin("", Clock).empty());
  // The letters in the first header's date make it unreadable, so neither it nor its corner line
  // gives a watch, and reading goes on with the next header.
  const auto watches = ParseWatchBulletin(
      "000\r\nX\r\nY\r\nWW 0906xx 2300 WT0042 0500\r\n3900.9900\r\n"
      "WW 090615 2300 WS0043 2330\r\n3900.9900\r\n",
      Clock);
  ASSERT_EQ(watches.size(), 1u);
  EXPECT_EQ(watches[0].Title, "Severe Thunderstorm Watch #43");
}

}  // namespace
}  // namespace sq

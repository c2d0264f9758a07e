/*
 * Checks the date arithmetic and the text forms used for feed times. Times are day counts with the
 * clock time as a fraction; the tests encode a calendar date, shift or format it, and compare the
 * parts or the text.
 */
#include "products/feed_times.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sq {
namespace {

TEST(FeedTimes, EncodesAndDecodesCalendarDates) {
  // A whole number is midnight, and 39980 days before 16 June 2009 is 30 December 1899, which is
  // therefore day 0.
  const TDateTime t = EncodeCivilTime(2009, 6, 16, 0, 0);
  EXPECT_DOUBLE_EQ(t, 39980.0);
  const TCivilTime c = DecodeCivilTime(EncodeCivilTime(2024, 2, 29, 23, 59));
  EXPECT_EQ(c.Year, 2024);
  EXPECT_EQ(c.Month, 2);
  EXPECT_EQ(c.Day, 29);
  EXPECT_EQ(c.Hour, 23);
  EXPECT_EQ(c.Minute, 59);
}

TEST(FeedTimes, RefusesDatesThatDoNotExist) {
  EXPECT_THROW(EncodeCivilTime(2025, 2, 29, 0, 0), EConvertError);
  EXPECT_THROW(EncodeCivilTime(2025, 13, 1, 0, 0), EConvertError);
  EXPECT_THROW(EncodeCivilTime(2025, 4, 31, 0, 0), EConvertError);
  EXPECT_THROW(EncodeCivilTime(2025, 4, 30, 24, 0), EConvertError);
  // A value that is not a number must be refused, as it has no calendar date.
  EXPECT_THROW(DecodeCivilTime(0.0 / 0.0), EConvertError);
}

TEST(FeedTimes, ArithmeticCrossesMidnightMonthAndYearEnds) {
  const TCivilTime back = DecodeCivilTime(AddHours(EncodeCivilTime(2026, 1, 1, 3, 0), -5));
  EXPECT_EQ(back.Year, 2025);
  EXPECT_EQ(back.Month, 12);
  EXPECT_EQ(back.Day, 31);
  EXPECT_EQ(back.Hour, 22);
  const TCivilTime next = DecodeCivilTime(AddDays(EncodeCivilTime(2024, 2, 29, 23, 0), 1));
  EXPECT_EQ(next.Month, 3);
  EXPECT_EQ(next.Day, 1);
  // February 2025 has no 31st, so the day is cut to the month's last, the 28th; the hour stays.
  const TCivilTime month = DecodeCivilTime(AddMonths(EncodeCivilTime(2025, 1, 31, 6, 0), 1));
  EXPECT_EQ(month.Month, 2);
  EXPECT_EQ(month.Day, 28);
  EXPECT_EQ(month.Hour, 6);
}

// Covers the leap day, since 1 March 2012 gives 20120229, and the change of year.
TEST(FeedTimes, YesterdayStampCrossesMonthAndYearEnds) {
  EXPECT_EQ(YesterdayStamp(EncodeCivilTime(2012, 3, 1, 0, 30)), "20120229");
  EXPECT_EQ(YesterdayStamp(EncodeCivilTime(2026, 1, 1, 23, 59)), "20251231");
  EXPECT_EQ(YesterdayStamp(EncodeCivilTime(2026, 12, 16, 12, 0)), "20261215");
}

TEST(FeedTimes, TextsUseFixedPatternsWhateverTheLocale) {
  // Both settings would show in the texts if they were used: German times have no AM or PM, and
  // Kolkata would move the Unix epoch to 5:30 AM. They are unset at the end because the
  // environment is shared by the whole process.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  setenv("TZ", "Asia/Kolkata", 1);
  const TDateTime t = EncodeCivilTime(2009, 6, 15, 23, 5);
  EXPECT_EQ(FormatLongTime(t), "11:05:00 PM");
  EXPECT_EQ(FormatLongTime(EncodeCivilTime(2009, 6, 15, 0, 30)), "12:30:00 AM");
  EXPECT_EQ(FormatShortDate(t), "6/15/2009");
  EXPECT_EQ(FormatDateTime(t), "6/15/2009 11:05:00 PM");
  EXPECT_EQ(FormatDateTime(UnixSecondsToDateTime(0)), "1/1/1970 12:00:00 AM");
  // A value far outside the calendar gives an empty text here, not an exception.
  EXPECT_EQ(FormatLongTime(1e300), "");
  unsetenv("LC_ALL");
  unsetenv("TZ");
}

// A feed's ISO 8601 time is moved to UTC by its own zone, then by the clock's offset; a text
// that is no such time is given back as it is.
TEST(FeedTimes, IsoFeedTimesAreShownInTheClocksZone) {
  // For example, 16:00 at -06:00 is 22:00 UTC, and an offset of -5 shows it as 5:00 PM. With
  // +05:30, 00:07 falls back to 18:37 on the day before. 30 February has the right form but does
  // not exist, so it is returned unchanged.
  struct Case {
    const char* Iso;
    int OffsetHours;
    const char* Shown;
  } cases[] = {
      {"2026-12-15T16:00:00-06:00", 0, "12/15/2026 10:00:00 PM"},
      {"2026-12-15T16:00:00-06:00", -5, "12/15/2026 5:00:00 PM"},
      {"2026-12-31T23:30:15Z", 2, "1/1/2027 1:30:15 AM"},
      {"2026-12-18T00:07:00+05:30", 0, "12/17/2026 6:37:00 PM"},
      {"2026-02-30T00:00:00Z", 0, "2026-02-30T00:00:00Z"},
      {"tomorrow", 0, "tomorrow"},
      {"", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsoFeedTimeText(c.Iso, {0, c.OffsetHours}), c.Shown) << c.Iso;
}

}  // namespace
}  // namespace sq

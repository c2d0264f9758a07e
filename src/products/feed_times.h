#pragma once
// Calendar arithmetic and time texts of the severe-weather feeds. Feed times are UTC; the texts
// shown are moved by a whole-hour offset and formatted with fixed patterns, so the results do
// not depend on the machine's time zone or locale. Dates are TDateTime values (days since
// 30 December 1899).

#include <string>

#include "foundations/globals.h"

namespace sq {

// The moment a feed is read: UTC now and the local zone's whole-hour offset for shown texts.
struct TFeedClock {
  TDateTime NowUtc = 0;
  int OffsetHours = 0;
};

// The clock of this machine (NowUTC, UtcOffsetHours with daylight time).
TFeedClock CurrentFeedClock();

struct TCivilTime {
  int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0;
};

// The date-time of a calendar date and time of day; EConvertError when the date does not exist
// (day 31 of a 30-day month, month 13) or the time is out of range.
TDateTime EncodeCivilTime(int Year, int Month, int Day, int Hour, int Minute);
// The calendar fields of a date-time, rounded to the second; EConvertError for NaN or a value
// far outside the calendar.
TCivilTime DecodeCivilTime(TDateTime Time);

// Time moved by whole hours, days or calendar months (a month later than 31 January is the
// last day of February).
TDateTime AddHours(TDateTime Time, int Hours);
TDateTime AddDays(TDateTime Time, int Days);
TDateTime AddMonths(TDateTime Time, int Months);

// The day before Time's date as eight digits, year, month and day run together ("20120229" for
// 1 March 2012): the dated folder of a daily product request.
std::string YesterdayStamp(TDateTime Time);

// Seconds since 1970-01-01 00:00 UTC as a date-time.
TDateTime UnixSecondsToDateTime(long long Seconds);

// "h:mm:ss AM" (the long time format), "M/d/yyyy" (the short date format) and both joined by a
// blank (the default date-time format); empty for a value that is no date.
std::string FormatLongTime(TDateTime Time);
std::string FormatShortDate(TDateTime Time);
std::string FormatDateTime(TDateTime Time);

// A feed's ISO 8601 time ("2026-12-15T16:00:00-06:00", or with "Z") moved to UTC, then by the
// clock's offset, in the default date-time format; the text itself when it is not such a time.
std::string IsoFeedTimeText(const std::string& IsoTime, const TFeedClock& Clock);

}  // namespace sq

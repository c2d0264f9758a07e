/*
 * Converts between day-count date-times, calendar fields and display texts. ToSeconds and
 * FromSeconds form the bridge: a day count becomes whole seconds, std::chrono does the calendar
 * work on those, and the result turns back into days. The formatting functions build on
 * DecodeCivilTime and turn its EConvertError into an empty text, while YesterdayStamp and
 * AddMonths let it through to the caller.
 */
#include "products/feed_times.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <regex>

namespace sq {

namespace {

using namespace std::chrono;

constexpr sys_days Origin = sys_days{year(1899) / December / 30};
constexpr double SecondsPerDay = 86400.0;
constexpr double LargestDay = 2958465.0;  // 31 December 9999

TDateTime FromSeconds(sys_seconds Time) { return double((Time - Origin).count()) / SecondsPerDay; }

sys_seconds ToSeconds(TDateTime Time) {
  // The check comes before llround, whose result is unspecified for NaN or a value too large for
  // the integer.
  if (!std::isfinite(Time) || std::fabs(Time) > LargestDay)
    throw EConvertError("Invalid date-time");
  return Origin + seconds(std::llround(Time * SecondsPerDay));
}

}  // namespace

TFeedClock CurrentFeedClock() { return {NowUTC(), UtcOffsetHours(true)}; }

TDateTime EncodeCivilTime(int Year, int Month, int Day, int Hour, int Minute) {
  // An impossible date can be built without harm; date.ok() then refuses it, so 29 February passes
  // for 2012 but not for 2011.
  const year_month_day date{year(Year), month(unsigned(Month)), day(unsigned(Day))};
  if (Month < 1 || Month > 12 || Day < 1 || !date.ok() || Hour < 0 || Hour > 23 || Minute < 0 ||
      Minute > 59)
    throw EConvertError("Invalid date or time");
  return FromSeconds(sys_days(date) + hours(Hour) + minutes(Minute));
}

TCivilTime DecodeCivilTime(TDateTime Time) {
  const sys_seconds stamp = ToSeconds(Time);
  // Flooring, not truncating, keeps the time of day positive before the origin: -0.25 decodes as
  // 18:00 on 29 December 1899.
  const sys_days day = floor<days>(stamp);
  const year_month_day date{day};
  const hh_mm_ss<seconds> clock{stamp - day};
  return {int(date.year()),           int(unsigned(date.month())),  int(unsigned(date.day())),
          int(clock.hours().count()), int(clock.minutes().count()), int(clock.seconds().count())};
}

// Dividing by 24.0 keeps the fraction, which integer division would drop; tiny errors in the sum
// vanish when ToSeconds rounds.
TDateTime AddHours(TDateTime Time, int Hours) { return Time + Hours / 24.0; }

TDateTime AddDays(TDateTime Time, int Days) { return Time + Days; }

std::string YesterdayStamp(TDateTime Time) {
  const TCivilTime day = DecodeCivilTime(AddDays(Time, -1));
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d", day.Year, day.Month, day.Day);
  return stamp;
}

TDateTime AddMonths(TDateTime Time, int Months) {
  const sys_seconds stamp = ToSeconds(Time);
  const sys_days day = floor<days>(stamp);
  const year_month_day date{day};
  year_month_day moved = date + months(Months);
  // Adding months leaves the day number alone, so 31 January 2012 plus one month is first 31
  // February, then 29 February. The clamp is not undone by moving back, which gives 29 January.
  if (!moved.ok())
    moved = year_month_day_last(moved.year(), month_day_last(moved.month()));
  return FromSeconds(sys_days(moved) + (stamp - day));
}

TDateTime UnixSecondsToDateTime(long long Seconds) {
  return FromSeconds(sys_seconds(sys_days{year(1970) / January / 1}) + seconds(Seconds));
}

std::string FormatLongTime(TDateTime Time) {
  TCivilTime t;
  try {
    t = DecodeCivilTime(Time);
  } catch (const EConvertError&) {
    return {};
  }
  // Hours 0 and 12 both show as 12, and 15 shows as 3.
  const int hour12 = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
  return std::to_string(hour12) + ":" + TwoDigits(t.Minute) + ":" + TwoDigits(t.Second) +
         (t.Hour < 12 ? " AM" : " PM");
}

std::string FormatShortDate(TDateTime Time) {
  try {
    const TCivilTime t = DecodeCivilTime(Time);
    return std::to_string(t.Month) + "/" + std::to_string(t.Day) + "/" + std::to_string(t.Year);
  } catch (const EConvertError&) {
    return {};
  }
}

std::string FormatDateTime(TDateTime Time) {
  const std::string date = FormatShortDate(Time);
  return date.empty() ? date : date + " " + FormatLongTime(Time);
}

std::string IsoFeedTimeText(const std::string& IsoTime, const TFeedClock& Clock) {
  // Group 7 is the whole zone and 8 to 10 its sign, hours and minutes; a fraction of a second is
  // matched but dropped.
  static const std::regex pattern(
      R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(Z|([+-])(\d{2}):(\d{2})))");
  std::smatch m;
  if (!std::regex_match(IsoTime, m, pattern))
    return IsoTime;
  const auto number = [&m](int Index) { return std::stoi(m[Index].str()); };
  try {
    const TDateTime local = EncodeCivilTime(number(1), number(2), number(3), number(4), number(5)) +
                            number(6) / 86400.0;
    // The zone is subtracted to reach UTC: 16:00 at -06:00 gives -0.25 days, hence 22:00 UTC, and
    // a clock offset of -5 then shows 5:00:00 PM.
    const double zoneDays =
        m[7] == "Z" ? 0 : (m[8] == "-" ? -1 : 1) * (number(9) + number(10) / 60.0) / 24.0;
    return FormatDateTime(AddHours(local - zoneDays, Clock.OffsetHours));
  } catch (const EConvertError&) {
    return IsoTime;
  }
}

}  // namespace sq

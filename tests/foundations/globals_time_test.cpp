/*
 * Checks the helpers that depend on the clock, the time zone and the user against values from the
 * C library and the id program. The zone tests set TZ within a scope, so their results don't hang
 * on the zone of the machine, and call tzset afterwards to make the C library read the variable
 * again.
 */
#include "foundations/globals.h"

#include <gtest/gtest.h>

#include <ctime>

#include "scoped_env.h"

namespace sq {
namespace {

TEST(UtcOffsetHours, WholeHoursOfStandardAndDaylightTime) {
  struct Case {
    const char* zone;
    int standard;
    int daylight;
  };
  // POSIX zone rules count hours west of Greenwich as positive, so EST5 means UTC-5 and IST-5:30
  // means UTC+5:30.
  const Case cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", -5, -4},
      {"IST-5:30", 5, 5},                        // UTC+5:30 truncates to 5
      {"NST3:30NDT,M3.2.0,M11.1.0", -3, -2},     // -3:30 and -2:30 truncate towards zero
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", 10, 11},  // daylight time in the southern summer
      {"UTC0", 0, 0},
  };
  for (const Case& c : cases) {
    sqtest::ScopedEnv zone("TZ", c.zone);
    EXPECT_EQ(UtcOffsetHours(false), c.standard) << c.zone;
    EXPECT_EQ(UtcOffsetHours(true), c.daylight) << c.zone;
  }
  tzset();
}

TEST(TimeZoneAbbreviation, NamesTheZoneInEffectNow) {
  {
    sqtest::ScopedEnv zone("TZ", "UTC0");
    EXPECT_EQ(TimeZoneAbbreviation(), "UTC");
  }
  {
    sqtest::ScopedEnv zone("TZ", "EST5EDT,M3.2.0,M11.1.0");
    // Whether daylight time applies depends on the day of the run, so the expected name comes from
    // tm_isdst, which is positive during daylight time.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(TimeZoneAbbreviation(), local.tm_isdst > 0 ? "EDT" : "EST");
  }
  tzset();
}

TEST(NowUTC, CountsDaysFromTheEndOf1899) {
  // Day 25569 is 1 January 1970 counted from 30 December 1899, and a day has 86400 seconds.
  // std::time drops the fraction of a second, so the upper bound adds a whole one.
  double before = 25569.0 + static_cast<double>(std::time(nullptr)) / 86400.0;
  TDateTime now = NowUTC();
  double after = 25569.0 + static_cast<double>(std::time(nullptr) + 1) / 86400.0;
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

TEST(GetCurrentUserName, NamesTheRunningUser) {
  std::string name = GetCurrentUserName();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(RunAndCapture({"id", "-un"}).Output, name + "\n");
}

}  // namespace
}  // namespace sq

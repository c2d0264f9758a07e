#pragma once
// ATCF deck lines in their fixed columns, for the deck reader and product tests.

#include "products/feed_times.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace sqtest {

// One deck line of storm Number of the Atlantic; Long adds the gust, heading, speed and name
// columns.
inline std::string AtcfDeckLine(const char* Tech, const std::string& Run, int Tau, const char* Lat,
                                const char* Lon, const char* Wind, const char* Pressure,
                                bool Long = false, const char* Name = "ANDREA",
                                const char* Number = "01") {
  char text[200];
  std::snprintf(text, sizeof text, "AL, %2s, %10s, %2s, %4s, %3d, %4s, %5s, %3s, %4s, TS", Number,
                Run.c_str(), "03", Tech, Tau, Lat, Lon, Wind, Pressure);
  std::string line = text;
  if (Long) {
    line.resize(160, ' ');
    line.replace(114, 3, " 45");
    line.replace(139, 3, " 45");
    line.replace(144, 3, " 10");
    line.replace(149, std::strlen(Name), Name);
  }
  return line;
}

// "YYYYMMDDHH" of a UTC time, as the decks name a run.
inline std::string AtcfRun(sq::TDateTime Time) {
  const sq::TCivilTime t = sq::DecodeCivilTime(Time);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d", t.Year, t.Month, t.Day, t.Hour);
  return text;
}

// Today's decks of storm 01 (Andrea) and invest 90 and the listings of the hurricane centre's
// ATCF folders, as paths below the service ("btk/...", "aid_public/...") and texts: best tracks at
// 88 W from 24 N to 25 N, and the forecast aids of today's 00 UTC run and the one before from
// 87 W, 25 N to 87 W, 26 N. The aid decks are listed gzipped ("a....dat.gz"); their texts are
// given under the names without ".gz" for the caller to compress.
struct AtcfDecks {
  std::vector<std::pair<std::string, std::string>> Files;
  std::string BestList, AidList;
};

inline AtcfDecks TodaysAtcfDecks() {
  const sq::TCivilTime today = sq::DecodeCivilTime(sq::NowUTC());
  const sq::TDateTime latest = sq::EncodeCivilTime(today.Year, today.Month, today.Day, 0, 0);
  const std::string run = AtcfRun(latest), previous = AtcfRun(sq::AddHours(latest, -6));
  const std::string year = run.substr(0, 4),
                    day = year + "-" + run.substr(4, 2) + "-" + run.substr(6, 2);
  AtcfDecks decks;
  for (const auto& [number, name] : {std::pair{"01", "ANDREA"}, std::pair{"90", "INVEST"}}) {
    const std::string code = std::string("al") + number + year;
    decks.Files.emplace_back(
        "btk/b" + code + ".dat",
        AtcfDeckLine("BEST", previous, 0, "240N", "880W", " 35", "1005", true, name, number) +
            "\n" + AtcfDeckLine("BEST", run, 0, "250N", "880W", " 40", "1002", true, name, number) +
            "\n");
    std::string aids;
    for (const std::string& r : {previous, run})
      for (const char* tech : {"CARQ", "OFCL", "AVNO", "AP01"})
        for (const int tau : {0, 12})
          aids += AtcfDeckLine(tech, r, tau, tau ? "260N" : "250N", "870W", " 50", "1000", false,
                               name, number) +
                  "\n";
    decks.Files.emplace_back("aid_public/a" + code + ".dat", aids);
    decks.BestList += "<a href=\"b" + code + ".dat\">b" + code + ".dat</a> " + day + " 00:10 1K\n";
    decks.AidList +=
        "<a href=\"a" + code + ".dat.gz\">a" + code + ".dat.gz</a> " + day + " 00:10 1K\n";
  }
  return decks;
}

}  // namespace sqtest

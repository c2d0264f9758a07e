#pragma once
// ATCF deck lines in their fixed columns, for the deck reader and product tests.

#include <cstdio>
#include <cstring>
#include <string>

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

}  // namespace sqtest

#pragma once
// The fire detections' archives that a load started on a given day may ask for: the archive of
// its local date, or the next day's when the load starts after midnight.

#include "products/observation_products.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace sqtest {

// The served paths (under the service's folder "fire") of the archives of Day and the next day.
inline std::array<std::string, 2> FireArchives(const QDate& Day) {
  const auto path = [](const QDate& Of) {
    return "fire" + sq::FireDetectionsPath(Of.year(), Of.dayOfYear());
  };
  return {path(Day), path(Day.addDays(1))};
}

// Whether Asked (the request targets a server answered) holds the archive of Day, or the next
// day's when the date is no longer Day.
inline bool AskedForTheDaysFireArchive(const std::vector<std::string>& Asked, const QDate& Day) {
  const std::array<std::string, 2> archives = FireArchives(Day);
  const auto wasAsked = [&Asked](const std::string& Path) {
    return std::ranges::find(Asked, "/" + Path) != Asked.end();
  };
  return wasAsked(archives[0]) || (QDate::currentDate() != Day && wasAsked(archives[1]));
}

}  // namespace sqtest

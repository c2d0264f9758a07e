#include "mainwindow/status_polling.h"

#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "foundations/parse.h"
#include "mainwindow/map.h"

#include <cstdio>
#include <limits>

namespace sq {

namespace {

using namespace std::chrono;

std::string TwoDigits(long value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02ld", value);
  return text;
}

long HourOf(TModelRunTime time) { return duration_cast<hours>(time - floor<days>(time)).count(); }

// The text after marker up to the end of its line, or "" when the marker is absent.
std::string RestOfLineAfter(const std::string& text, const std::string& marker) {
  const auto start = text.find(marker);
  if (start == std::string::npos)
    return {};
  const auto from = start + marker.size();
  return text.substr(from, text.find_first_of("\r\n", from) - from);
}

std::string FirstWord(const std::string& text) {
  const std::string trimmed = Trim(text);
  return trimmed.substr(0, trimmed.find(' '));
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const auto start = text.find(open);
  if (start == std::string::npos)
    return {};
  const auto from = start + open.size();
  const auto end = text.find(close, from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

std::string RunStamp(TModelRunTime time) {
  const year_month_day date{floor<days>(time)};
  return std::to_string(int(date.year())) + TwoDigits(unsigned(date.month())) +
         TwoDigits(unsigned(date.day())) + TwoDigits(HourOf(time));
}

TModelRunTime NewestListedRun(const std::string& folderListing, TModelRunTime nowUtc) {
  TModelRunTime run = NextModelRunTime(nowUtc) + hours(6);
  for (int attempt = 0; attempt < 4; ++attempt)
    if (folderListing.find(RunStamp(run)) == std::string::npos)
      run -= hours(6);
  return run;
}

TModelRunList ModelRunListFor(TModelRunTime latest) {
  TModelRunList list;
  list.Latest = "Latest (" + TwoDigits(HourOf(latest)) + "Z)";
  for (std::size_t i = 0; i < list.Runs.size(); ++i)
    list.Runs[i] = RunStamp(latest - hours(6 * long(i + 1)));
  return list;
}

TModelRunTime ConfirmedRun(TModelRunTime requested, const std::string& runListing,
                           const std::string& forecastHour) {
  const std::string name = "gfs.t" + TwoDigits(HourOf(requested)) + "z.mastergrb2f" + forecastHour;
  return runListing.find(name) != std::string::npos ? requested : requested - hours(6);
}

std::optional<TModelRunTime> RunConfirmedByListing(TModelRunTime candidate, TModelRunTime listed,
                                                   const std::string& runListing,
                                                   const std::string& forecastHour) {
  if (listed != candidate)
    return std::nullopt;
  return ConfirmedRun(candidate, runListing, forecastHour);
}

std::string HomeConditionsText(const std::string& report) {
  std::string conditions;
  if (report.find("Temperature: ") != std::string::npos)
    conditions += FirstWord(RestOfLineAfter(report, "Temperature: ")) +
                  "\xB0"
                  "F    ";
  if (report.find("Pressure (altimeter): ") != std::string::npos) {
    double pressure = 0;
    if (TryStrToFloat(FirstWord(RestOfLineAfter(report, "Pressure (altimeter): ")), pressure))
      conditions += FormatFloat("##.00", pressure) + "inHg   ";
  }
  if (report.find("Sky conditions: ") != std::string::npos)
    conditions += ProperCase(RestOfLineAfter(report, "Sky conditions: "));
  return conditions;
}

std::string ZoneAlertCode(const std::string& zoneCode) {
  if (zoneCode.size() < 2)
    return UpperCase(zoneCode);
  return UpperCase(zoneCode.substr(0, 2) + "Z" + zoneCode.substr(2));
}

std::vector<std::string> HomeAlertEntries(
    const std::string& feed,
    const std::function<std::string(const std::string&, int)>& fetchEntry) {
  std::vector<std::string> alerts;
  const TExplodeArray parts = Explode("<id>", feed);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string id = parts[i].substr(0, parts[i].find("</id>"));
    if (id.find("wwacapget") == std::string::npos)
      continue;
    const std::string entry = fetchEntry(id, int(i));
    if (entry.empty())
      continue;  // refused or not fetched: no empty line in the list
    alerts.push_back(Between(entry, "<event>", "</event>") + "|" +
                     Between(entry, "<description>", "</description>"));
  }
  return alerts;
}

std::string MakerMessageToShow(const std::string& reply) {
  if (UpperCase(reply).find("HTML") != std::string::npos)
    return {};
  return Trim(reply);
}

std::string RadarOfficeMessageText(const std::string& page) {
  const std::string message = page.substr(0, page.find("</pre>"));
  const auto start = message.find("000");
  return start == std::string::npos ? std::string() : Trim(message.substr(start));
}

int NearestStationIndex(const TMapPoint& mapPosition) {
  int nearest = -1;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < OriginalWeatherStations.size(); ++i) {
    const TMapPoint station = GeoPointToMap(OriginalWeatherStations[i].Position, false);
    const double distance = PlanarDistance(station.X, mapPosition.X, station.Y, mapPosition.Y);
    if (distance < best) {
      best = distance;
      nearest = int(i);
    }
  }
  return nearest;
}

}  // namespace sq

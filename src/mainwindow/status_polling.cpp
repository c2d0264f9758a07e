/*
 * Turns downloaded text and clock times into the values the main window offers: model run stamps,
 * current conditions, alert entries, messages and the nearest station. The run functions build on
 * each other: NewestListedRun picks a candidate from a folder listing, RunConfirmedByListing keeps
 * that candidate or steps back once its own listing is in, and ModelRunListFor turns a run into
 * the texts offered. The text functions cut fields out between markers and treat an absent marker
 * as an empty result. Little here reaches beyond its arguments: TakeFirstRunMark touches the disk
 * and NearestStationIndex reads the built-in station table.
 */
#include "mainwindow/status_polling.h"

#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "foundations/parse.h"
#include "foundations/text_fields.h"
#include "mainwindow/map.h"

#include <cstdio>
#include <fstream>
#include <limits>

namespace sq {

namespace {

using namespace std::chrono;

// Flooring to the day, not truncating, keeps the hour within 0 to 23 for times before 1970 too.
long HourOf(TModelRunTime Time) { return duration_cast<hours>(Time - floor<days>(Time)).count(); }

// The text after marker up to the end of its line, or "" when the marker is absent.
std::string RestOfLineAfter(const std::string& Text, const std::string& Marker) {
  const auto start = Text.find(Marker);
  if (start == std::string::npos)
    return {};
  const auto from = start + Marker.size();
  // Without a line end the count is npos - from, which is still at least what is left, and substr
  // stops at the end of the text.
  return Text.substr(from, Text.find_first_of("\r\n", from) - from);
}

std::string FirstWord(const std::string& Text) {
  // Trimming comes first because a leading blank would otherwise make the first word empty.
  const std::string trimmed = Trim(Text);
  return trimmed.substr(0, trimmed.find(' '));
}

std::string Between(const std::string& Text, const std::string& Open, const std::string& Close) {
  const auto start = Text.find(Open);
  if (start == std::string::npos)
    return {};
  const auto from = start + Open.size();
  const auto end = Text.find(Close, from);
  // A missing Close is not an error: everything after Open is returned.
  return Text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

std::string RunStamp(TModelRunTime Time) {
  // The stamp serves both as search key in listings and as displayed text, so month, day and hour
  // keep two digits: 5 March 2024, 06 UTC gives "2024030506".
  const year_month_day date{floor<days>(Time)};
  return std::to_string(int(date.year())) + TwoDigits(unsigned(date.month())) +
         TwoDigits(unsigned(date.day())) + TwoDigits(HourOf(Time));
}

TModelRunTime NewestListedRun(const std::string& FolderListing, TModelRunTime NowUtc) {
  TModelRunTime run = NextModelRunTime(NowUtc) + hours(6);
  // A hit does not end the loop, but run then stays put and the remaining passes find it again.
  // Starting at 18Z with only 06Z listed, the passes go 18, 12, 06, 06. After four misses the
  // result is 24 hours before the start and has not itself been looked up.
  for (int attempt = 0; attempt < 4; ++attempt)
    if (FolderListing.find(RunStamp(run)) == std::string::npos)
      run -= hours(6);
  return run;
}

TModelRunList ModelRunListFor(TModelRunTime Latest) {
  TModelRunList list;
  list.Latest = "Latest (" + TwoDigits(HourOf(Latest)) + "Z)";
  // Index 0 is already one run back, since the latest run stands in Latest: for 2024030506,
  // Runs[0] is "2024030500" and Runs[4], 30 hours back, is "2024030400".
  for (std::size_t i = 0; i < list.Runs.size(); ++i)
    list.Runs[i] = RunStamp(Latest - hours(6 * long(i + 1)));
  return list;
}

TModelRunTime ConfirmedRun(TModelRunTime Requested, const std::string& RunListing,
                           const std::string& ForecastHour) {
  // The file name carries the hour but no date, so RunListing must be the listing of the requested
  // run itself. The earlier run returned on a miss is not checked.
  const std::string name = "gfs.t" + TwoDigits(HourOf(Requested)) + "z.mastergrb2f" + ForecastHour;
  return RunListing.find(name) != std::string::npos ? Requested : Requested - hours(6);
}

std::optional<TModelRunTime> RunConfirmedByListing(TModelRunTime Candidate, TModelRunTime Listed,
                                                   const std::string& RunListing,
                                                   const std::string& ForecastHour) {
  if (Listed != Candidate)
    return std::nullopt;
  return ConfirmedRun(Candidate, RunListing, ForecastHour);
}

std::string HomeConditionsText(const std::string& Report) {
  std::string conditions;
  // The marker is tested first so that a report without it adds no lone unit. The degree byte has
  // a literal of its own because the F after it would be read as another hex digit of the escape.
  if (Report.find("Temperature: ") != std::string::npos)
    conditions += FirstWord(RestOfLineAfter(Report, "Temperature: ")) +
                  "\xB0"
                  "F    ";
  if (Report.find("Pressure (altimeter): ") != std::string::npos) {
    double pressure = 0;
    // A pressure that does not parse is left out together with its unit.
    if (TryStrToFloat(FirstWord(RestOfLineAfter(Report, "Pressure (altimeter): ")), pressure))
      conditions += FormatFloat("##.00", pressure) + "inHg   ";
  }
  if (Report.find("Sky conditions: ") != std::string::npos)
    conditions += ProperCase(RestOfLineAfter(Report, "Sky conditions: "));
  return conditions;
}

std::string ZoneAlertCode(const std::string& ZoneCode) {
  // A shorter code must leave here, because substr(2) throws when the text has fewer than two
  // characters.
  if (ZoneCode.size() < 2)
    return UpperCase(ZoneCode);
  return UpperCase(ZoneCode.substr(0, 2) + "Z" + ZoneCode.substr(2));
}

std::vector<std::string> HomeAlertEntries(
    const std::string& Feed,
    const std::function<std::string(const std::string&, int)>& FetchEntry) {
  std::vector<std::string> alerts;
  const TExplodeArray parts = Explode("<id>", Feed);
  // Piece 0 is the text before the first "<id>". The number given to FetchEntry counts skipped ids
  // too, so the numbers can have gaps.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string id = parts[i].substr(0, parts[i].find("</id>"));
    if (id.find("wwacapget") == std::string::npos)
      continue;
    const std::string entry = FetchEntry(id, int(i));
    if (entry.empty())
      continue;  // refused or not fetched: no empty line in the list
    alerts.push_back(Between(entry, "<event>", "</event>") + "|" +
                     Between(entry, "<description>", "</description>"));
  }
  return alerts;
}

bool TakeFirstRunMark(const std::filesystem::path& Marker) {
  // A failed existence check also returns false and so counts as a missing marker. The call
  // changes its own answer: once the marker is written, a second call returns false, so a caller
  // has to keep the first result.
  std::error_code error;
  if (std::filesystem::exists(Marker, error))
    return false;
  std::ofstream(Marker, std::ios::binary) << "1\r\n";
  return true;
}

std::string MakerMessagePath(bool FirstRun) {
  // The same fixed code in every request: it tells the maker's server which program asks.
  constexpr const char* accessCode = "418207735160294";
  return std::string("/QZData/load.php?firstrun=") + (FirstRun ? "True" : "False") +
         "&code=" + accessCode + "&version=2.0";
}

std::string MakerMessageToShow(const std::string& Reply) {
  if (UpperCase(Reply).find("HTML") != std::string::npos)
    return {};
  // Trimming before the cut keeps leading blanks from using up the limit.
  return Trim(Reply).substr(0, MakerMessageLimit);
}

std::string ConsoleText(std::string_view Message) {
  std::string text;
  // Splitting comes before escaping, so the line ends survive as '\n' and only the bytes within a
  // line are escaped.
  for (const std::string& line : TextLines(Message))
    text += EscapeControlBytes(line) + '\n';
  return text;
}

std::string RadarOfficeMessageText(const std::string& Page) {
  // Without "</pre>" the whole page is searched for the "000".
  const std::string message = Page.substr(0, Page.find("</pre>"));
  const auto start = message.find("000");
  return start == std::string::npos ? std::string() : Trim(message.substr(start));
}

int NearestStationIndex(const TMapPoint& MapPosition) {
  int nearest = -1;
  // Starting at infinity lets the first finite distance win, so -1 remains only when no station
  // gave one.
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < OriginalWeatherStations.size(); ++i) {
    const TMapPoint station = GeoPointToMap(OriginalWeatherStations[i].Position, false);
    const double distance = PlanarDistance(station.X, MapPosition.X, station.Y, MapPosition.Y);
    if (distance < best) {
      best = distance;
      nearest = int(i);
    }
  }
  return nearest;
}

}  // namespace sq

#pragma once
// The background facts the main window keeps fresh: the newest GFS model run and the runs before
// it, the current conditions near the home location, the home zone's alerts and the maker's
// message. These are the text and time rules; the main window's timers run the downloads.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/coordinates.h"

namespace sq {

using TModelRunTime = std::chrono::sys_seconds;

// "YYYYMMDDHH" of a UTC time.
std::string RunStamp(TModelRunTime Time);

// The run whose listing is requested: starting 6 hours after the next synoptic time, step back
// 6 hours (four times at most) while the listing of the production folder lacks the run's stamp.
TModelRunTime NewestListedRun(const std::string& FolderListing, TModelRunTime NowUtc);

// The run offered as "Latest" and the 20 runs before it, newest first.
struct TModelRunList {
  std::string Latest;                // "Latest (" two-digit hour "Z)"
  std::array<std::string, 20> Runs;  // stamps of the runs 6, 12, ..., 120 hours earlier
};
TModelRunList ModelRunListFor(TModelRunTime Latest);

// The run that a run listing confirms: the requested run when its listing holds the forecast-hour
// file "gfs.t" HH "z.mastergrb2f" forecastHour, else the run before it.
TModelRunTime ConfirmedRun(TModelRunTime Requested, const std::string& RunListing,
                           const std::string& ForecastHour);

// The run to offer when the listing of run `listed` arrives while `candidate` is the run last
// asked for: nothing for a late listing of an earlier candidate (it must not move the offered
// run), else ConfirmedRun(candidate, ...).
std::optional<TModelRunTime> RunConfirmedByListing(TModelRunTime Candidate, TModelRunTime Listed,
                                                   const std::string& RunListing,
                                                   const std::string& ForecastHour);

// Current conditions of a decoded station report: temperature, pressure and sky, each when the
// report has it ("72°F    30.01inHg   Partly Cloudy").
std::string HomeConditionsText(const std::string& Report);

// A forecast zone code as the alert service asks for it: "MA015" becomes "MAZ015".
std::string ZoneAlertCode(const std::string& ZoneCode);

// The home zone's alerts from the zone alert feed: every entry whose id is an alert document
// ("wwacapget") is fetched with fetchEntry(url, number) and gives "event|description"; an entry
// whose document comes back empty (refused or not fetched) is left out.
std::vector<std::string> HomeAlertEntries(
    const std::string& Feed, const std::function<std::string(const std::string&, int)>& FetchEntry);

// The per-machine file whose presence says the program has run on this machine before.
inline constexpr std::string_view FirstRunMarkerFileName = "firstrun.dat";

// Whether this is the program's first run on this machine: true when Marker is missing, which is
// then written so that later runs see it (a marker that cannot be written leaves every run a
// first one).
bool TakeFirstRunMark(const std::filesystem::path& Marker);

// The maker's message request below the "product-web" service: the first-run flag ("True" or
// "False"), the program's access code and its version.
std::string MakerMessagePath(bool FirstRun);

// The most of a maker's reply that is shown: a message is a few lines of news.
inline constexpr std::size_t MakerMessageLimit = 4096;
// The largest reply fetched at all; a larger one fails as a download and shows nothing.
inline constexpr std::int64_t MakerReplyLimit = 64 * 1024;

// The text of a maker's reply worth showing: trimmed and cut to MakerMessageLimit bytes, or ""
// for an empty reply or a web page.
std::string MakerMessageToShow(const std::string& Reply);

// A message for a console: its lines with every control byte written as "\xNN", so that a
// reply cannot move the cursor, recolour or clear the console of whoever runs the program.
std::string ConsoleText(std::string_view Message);

// The radar office's status message in its product page: the text before the first "</pre>",
// from the first "000" on, trimmed; "" when the page holds no message.
std::string RadarOfficeMessageText(const std::string& Page);

// The built-in station nearest to a map position (plain distance in map units; ties keep the
// earlier station); -1 when there is none.
int NearestStationIndex(const TMapPoint& MapPosition);

}  // namespace sq

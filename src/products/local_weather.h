#pragma once
// The data of the local weather window, as plain records from the downloaded texts: the latest
// observation of a station (the national current-observation XML for "K" stations, the aviation
// service's METAR XML elsewhere), the cut-out point forecast page, the 48-hour observation
// history (the national HTML table or the aviation service's comma-separated text), and the
// hourly forecast graph page (its request, its image address and its hover areas). No widgets,
// no files: the window reads the files and shows what these functions return.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/coordinates.h"

namespace sq {

// ---- Nearest station ----------------------------------------------------------------------

// The index in OriginalWeatherStations of the station nearest the geographic position (planar
// distance in degrees; the first of equally near stations wins); -1 only for an empty table.
int NearestWeatherStation(const TMapPoint& Position);

// The index of the station whose identifier equals the trimmed text in any letter case; -1 when
// there is none.
int WeatherStationById(const std::string& Text);

// True when the station's observations come from the national feeds ("K" stations).
bool IsUsStation(const std::string& StationId);

// ---- Current observation ------------------------------------------------------------------

// The latest observation, every text cut to its field's capacity.
struct TCurrentObservation {
  std::string TemperatureBoth, TemperatureF, TemperatureC;
  std::string PressureBoth, PressureIn, PressureMb;
  std::string Weather, ObservationTime;
  std::string WindText, WindMph, WindDirection, WindDegrees, WindGust;
  std::string RelativeHumidity;
  std::string DewpointBoth, DewpointF, DewpointC;
  std::string HeatIndexBoth, HeatIndexF, HeatIndexC;
  std::string WindChillBoth, WindChillF, WindChillC;
  std::string Visibility, IconFile;
};

// An observation file read: the record and the window texts it sets. An empty optional text
// leaves the window's text as it was.
struct TObservationReport {
  TCurrentObservation Observation;
  std::optional<std::string> LocationName;  // the caption's place and "ICAO Id: " label
  std::optional<std::string> Latitude, Longitude;
  std::optional<std::string> UpdateText;  // the observation time label
  std::string HistoryUrl;                 // the feed's two-day history page, when it names one
};

// Reads an observation file of either source. The record starts cleared, with WindGust,
// HeatIndexBoth and WindChillBoth "NA" and Weather the station identifier. Text that is no XML
// gives that cleared record.
TObservationReport ParseCurrentObservation(std::string_view Xml, const std::string& StationId);

// "Lat: " + latitude + "N Lon: " + longitude + "W".
std::string LatLonText(const std::string& Latitude, const std::string& Longitude);

// ---- Point forecast page ------------------------------------------------------------------

// The shown page for an unusable forecast, and for a point outside the United States.
inline constexpr const char* ForecastUnavailablePage =
    "<body bgcolor=#f0f0f0>Forecast unavailable</body>";
inline constexpr const char* ForecastUsOnlyPage =
    "<body bgcolor=#f0f0f0>5-day forecast available for US points only</body>";

// The forecast part of the service's point page, its medium icons addressed on ImageBase, with a
// style sheet link to StyleSheetFile in front; ForecastUnavailablePage when the page holds no
// forecast. Scripts and event attributes are removed.
std::string ForecastFragment(std::string Page, const std::string& ImageBase,
                             const std::string& StyleSheetFile);

// Html with the forecast periods (the elements directly inside the periods' container) laid
// out side by side: each becomes a cell of one table row, as a browser with the service's style
// sheet shows them. The text browser stacks blocks; table cells it puts in a row.
std::string ForecastPeriodsInARow(const std::string& Html);

// One picture of a shown forecast: its address on the forecast service and the plain name it has
// in the picture folder.
struct TForecastPicture {
  std::string Url;
  std::string CacheName;
};

// A forecast ready to show from local files: its text and the pictures it needs fetched.
struct TLocalForecast {
  std::string Html;
  std::vector<TForecastPicture> Pictures;
};

inline constexpr std::size_t MaxForecastPictures = 40;

// Html (a forecast fragment, quotes already removed) with each picture address on ServiceBase
// (absolute, or a path of the service) pointed at its file in Folder, named after a hash of the
// address; at most MaxForecastPictures different pictures. Every other picture loses its address,
// so nothing of the page reaches out to another host.
TLocalForecast LocalForecastPictures(const std::string& Html, const std::string& ServiceBase,
                                     const std::string& Folder);

// The loading page; its image is the program's own "data/load.gif" below ProgramFolder.
std::string LoadingForecastPage(const std::string& ProgramFolder);

// Html without script, style-less active content and event attributes: <script>, <iframe>,
// <object>, <embed> elements go, and so do attributes whose name begins with "on" and
// "javascript:" addresses.
std::string WithoutActiveContent(const std::string& Html);

// ---- Observation history ------------------------------------------------------------------

// One history record, texts cut to their capacities. Date is empty for non-US records.
struct THistoryObservation {
  std::string Date, Time, Wind, Visibility, Weather, SkyConditions, AirTemperature, Dewpoint,
      SixHourMax, SixHourMin, Altimeter, SeaLevelPressure, Precip1h, Precip3h, Precip6h;
};

// Told the parse progress ("Parsing History (3/72)"); returns false to stop the parse.
using THistoryProgress = std::function<bool(const std::string& Status)>;

// The national history page (an HTML table), newest first; the record a closing "<HR" cell or the
// last row opened stays, empty. No value when Progress stopped the parse.
std::optional<std::vector<THistoryObservation>> ParseUsHistory(std::string_view Page,
                                                               const THistoryProgress& Progress);

// The aviation service's comma-separated history, newest first.
std::vector<THistoryObservation> ParseCsvHistory(std::string_view Text,
                                                 const THistoryProgress& Progress);

// The English ordinal suffix of a day of the month text ("01" "st", "22" "nd", "11" "th").
std::string OrdinalSuffix(const std::string& Day);

// The slider's label for a history record: the time text of a non-US record, "14th 3:53 PM" for
// a US one; no value for a US record whose time does not begin with an hour.
std::optional<std::string> HistoryTimeLabel(const THistoryObservation& Record);

// The record a slider position shows among Count records (positions 1 ... Count); -1 for the
// latest observation.
int HistoryIndexAt(int Position, int Count);

// ---- Hourly forecast graph ----------------------------------------------------------------

inline constexpr int GraphSeriesCount = 12;
inline constexpr int GraphStartHours = 108;

// The series in the order their query parts are appended.
struct TGraphSeries {
  const char* Name;  // the check box
  const char* Caption;
  const char* QueryPart;
};
extern const std::array<TGraphSeries, GraphSeriesCount> GraphSeries;

// "/MapClick.php?" + the checked series' parts + "AheadHour=" ... + "&FcstType=graphical".
std::string GraphPagePath(const std::array<bool, GraphSeriesCount>& Checked, int AheadHour,
                          double Latitude, double Longitude);

// The path ("/meteograms/Plotter.php?...") of the graph image that the page names, checked to
// hold only address characters; no value when the page names none.
std::optional<std::string> GraphImagePath(const std::string& Page);

// One hover area of the graph: its horizontal extent and its text.
struct TGraphData {
  int X1 = 0, X2 = 0;
  std::string Text;
};

// The image map's areas of the page, in page order (the page in upper case).
std::vector<TGraphData> ParseGraphData(const std::string& Page);

// The first area whose extent holds X; -1 when none does.
int GraphAreaAt(const std::vector<TGraphData>& Areas, int X);

// An area's text as the conditions label shows it: entities and bold marks replaced, line
// breaks, proper case.
std::string GraphHoverText(const std::string& Text);

// The 108 start hours after Now (local time, days since 30 December 1899), one entry each:
// "12am Mon, Dec 21st".
std::vector<std::string> GraphStartEntries(double Now);

// Which step buttons are enabled for the selected start index.
struct TGraphSteps {
  bool Back = false, Forward = false;
};
TGraphSteps GraphStepButtons(int Index, int Count);

}  // namespace sq

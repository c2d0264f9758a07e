/*
 * Turns the text that weather services send into records, page fragments and addresses, and leaves
 * downloading and display to its callers. Observation XML is applied element by element to a
 * report, history tables become lists of records, and graph pages yield a picture path and hover
 * areas. Forecast pages start in ForecastFragment, which removes the double quotes that
 * ForecastPeriodsInARow and LocalForecastPictures do not expect, so it has to come before them.
 * Nothing is kept between calls. The station lookups alone depend on shared data, the list
 * OriginalWeatherStations.
 */
#include "products/local_weather.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "foundations/conversions.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "foundations/parse.h"
#include "foundations/text_fields.h"
#include "products/feed_times.h"

namespace sq {

namespace {

constexpr double MillibarsPerInchHg = 33.8637526;

// Capacity counts bytes, and a shorter text is returned whole.
std::string Cut(std::string_view Text, std::size_t Capacity) {
  return std::string(Text.substr(0, Capacity));
}

// Runs of white space as one blank, none at either end.
std::string NormalisedSpace(std::string_view Text) {
  std::string result;
  bool blank = false;
  for (const char c : Text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // A blank is only noted here and written when another character follows, which drops
      // trailing ones. Nothing is noted while the result is empty, which drops leading ones.
      blank = !result.empty();
      continue;
    }
    if (blank)
      result += ' ';
    blank = false;
    result += c;
  }
  return result;
}

// Infinities and NaN count as no number, so callers can round and convert the result without
// further checks.
std::optional<double> NumberOf(const std::string& Text) {
  double value = 0;
  if (!TryStrToFloat(Text, value) || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// ---- Current observation ------------------------------------------------------------------

std::string BothUnits(const std::string& F, const std::string& C) { return F + "F (" + C + "C)"; }

// The icon's file name with the extension ".jpg", reduced to a plain name in the icons folder.
std::string IconFileName(const std::string& Content) {
  // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole text is taken.
  // "icons/few.png" becomes "few.png" and then "few.jpg".
  std::string name = Content.substr(Content.find_last_of("/\\") + 1);
  if (name == "." || name == "..")
    return {};
  const std::size_t dot = name.rfind('.');
  return Cut((dot == std::string::npos ? name : name.substr(0, dot)) + ".jpg", 20);
}

// A pair of derived readings in both units from a value in degrees F.
void SetDerived(double ValueF, std::string& F, std::string& C, std::string& Both) {
  // Celsius is worked out from the rounded Fahrenheit text, so the two shown figures agree: 85.04
  // gives "85.0" and from that "29.4".
  F = FormatFloat("00.0", ValueF);
  C = FormatFloat("00.0", FahrenheitToCelsius(StrToFloat(F)));
  Both = Cut(BothUnits(F, C), 25);
}

// Humidity, heat index and wind chill of an aviation report from its measured values.
void DeriveAviationValues(TCurrentObservation& O) {
  // Both temperatures are required. Without them no value is derived, not even the wind chill.
  const auto t = NumberOf(O.TemperatureC);
  const auto td = NumberOf(O.DewpointC);
  if (!t || !td)
    return;
  // Ratio of the vapour pressures at dewpoint and at air temperature, by the Magnus formula. 25 C
  // with a dewpoint of 15 C gives about 53.8 percent, and equal temperatures give 100.
  const double rh =
      std::exp(17.625 * *td / (*td + 243.04)) / std::exp(17.625 * *t / (*t + 243.04)) * 100;
  O.RelativeHumidity = Cut(FormatFloat("00.0", rh), 10);
  const double tf = CelsiusToFahrenheit(*t);
  // The heat index is kept only if both the temperature and the result reach 80 F. Otherwise the
  // "NA" set by ParseCurrentObservation stays in HeatIndexBoth.
  if (tf >= 80) {
    const double heat = HeatIndex(tf, rh);
    if (heat >= 80)
      SetDerived(heat, O.HeatIndexF, O.HeatIndexC, O.HeatIndexBoth);
  }
  // WindMph is the text stored by the wind speed element, already rounded to a tenth. The wind
  // chill needs at least 3 mph and a temperature from -45 to 45 F.
  const auto v = NumberOf(O.WindMph);
  if (v && tf >= -45 && tf <= 45 && *v >= 3)
    SetDerived(WindChill(tf, *v), O.WindChillF, O.WindChillC, O.WindChillBoth);
}

// An aviation element with content; elements the source does not describe are ignored.
void ApplyAviationElement(const std::string& Name, const std::string& Content,
                          TObservationReport& R) {
  TCurrentObservation& O = R.Observation;
  // Content that is no number leaves value empty. The raw text may still be stored, but no
  // converted figure is made from it.
  const auto value = NumberOf(Content);
  if (Name == "station_id") {
    R.LocationName = Content;
  } else if (Name == "latitude") {
    R.Latitude = Content;
  } else if (Name == "longitude") {
    R.Longitude = Content;
  } else if (Name == "observation_time") {
    R.UpdateText = Content;
    O.ObservationTime = Cut(Content, 100);
  } else if (Name == "temp_c") {
    O.TemperatureC = Cut(Content, 10);
    if (value) {
      O.TemperatureF = Cut(FormatFloat("0.#", CelsiusToFahrenheit(*value)), 10);
      O.TemperatureBoth = Cut(BothUnits(O.TemperatureF, O.TemperatureC), 25);
    }
  } else if (Name == "wx_string") {
    O.Weather = Cut(Content, 100);
  } else if (Name == "altim_in_hg") {
    if (value) {
      O.PressureIn = Cut(FormatFloat("00.00", *value), 10);
      O.PressureMb = Cut(FormatFloat("000.0", *value * MillibarsPerInchHg), 10);
      O.PressureBoth = Cut(O.PressureIn + "inHg (" + O.PressureMb + "mb)", 40);
    }
  } else if (Name == "dewpoint_c") {
    O.DewpointC = Cut(Content, 10);
    if (value) {
      O.DewpointF = Cut(FloatToStr(CelsiusToFahrenheit(*value)), 10);
      O.DewpointBoth = Cut(BothUnits(O.DewpointF, O.DewpointC), 25);
    }
  } else if (Name == "wind_speed_kt") {
    if (value) {
      O.WindMph = Cut(FormatFloat("0.#", KnotsToMph(*value)), 10);
      O.WindText = Cut(O.WindMph + "mph", 100);
    }
  } else if (Name == "wind_dir_degrees") {
    O.WindDegrees = Cut(Content, 10);
    // The limit keeps the rounded value within int before it goes to CompassPoint.
    if (value && std::abs(*value) < 100000)
      O.WindDirection = Cut(CompassPoint(int(std::lround(*value)), false), 20);
  } else if (Name == "wind_gust_kt") {
    if (value)
      O.WindGust = Cut(FormatFloat("0.#", KnotsToMph(*value)), 10);
  } else if (Name == "visibility_statute_mi") {
    O.Visibility = Cut(Content, 10);
  } else if (Name == "metar_type") {
    // Acts as the signal to derive values. It works from the temperature, dewpoint and wind stored
    // so far, so those elements must come earlier in the report.
    DeriveAviationValues(O);
  }
}

// The national feed's fields by element name.
using TObservationField =
    std::pair<const char*, std::pair<std::string TCurrentObservation::*, int>>;
// Maps an element name to a member of the observation and its capacity in bytes. A further plain
// text field needs only a new row. The table is built on the first call and shared afterwards.
const std::vector<TObservationField>& NationalFields() {
  using O = TCurrentObservation;
  static const std::vector<TObservationField> fields = {
      {"temperature_string", {&O::TemperatureBoth, 25}},
      {"temp_f", {&O::TemperatureF, 10}},
      {"temp_c", {&O::TemperatureC, 10}},
      {"weather", {&O::Weather, 100}},
      {"pressure_string", {&O::PressureBoth, 40}},
      {"pressure_mb", {&O::PressureMb, 10}},
      {"pressure_in", {&O::PressureIn, 10}},
      {"dewpoint_string", {&O::DewpointBoth, 25}},
      {"dewpoint_f", {&O::DewpointF, 10}},
      {"dewpoint_c", {&O::DewpointC, 10}},
      {"wind_string", {&O::WindText, 100}},
      {"wind_mph", {&O::WindMph, 10}},
      {"wind_dir", {&O::WindDirection, 20}},
      {"wind_degrees", {&O::WindDegrees, 10}},
      {"wind_gust_mph", {&O::WindGust, 10}},
      {"relative_humidity", {&O::RelativeHumidity, 10}},
      {"heat_index_string", {&O::HeatIndexBoth, 25}},
      {"heat_index_f", {&O::HeatIndexF, 10}},
      {"heat_index_c", {&O::HeatIndexC, 10}},
      {"windchill_string", {&O::WindChillBoth, 25}},
      {"windchill_f", {&O::WindChillF, 10}},
      {"windchill_c", {&O::WindChillC, 10}},
      {"visibility_mi", {&O::Visibility, 10}},
  };
  return fields;
}

// Also receives the empty elements of aviation reports, with "NA" as content.
void ApplyNationalElement(const std::string& Name, const std::string& Content,
                          TObservationReport& R) {
  if (Name == "location")
    R.LocationName = Content;
  else if (Name == "latitude")
    R.Latitude = Content;
  else if (Name == "longitude")
    R.Longitude = Content;
  else if (Name == "observation_time")
    R.UpdateText = Content;
  else if (Name == "icon_url_name")
    R.Observation.IconFile = IconFileName(Content);
  else if (Name == "two_day_history_url")
    R.HistoryUrl = Content;
  // The names handled above do not occur in the table, so no element is stored twice.
  for (const auto& [element, field] : NationalFields())
    if (Name == element)
      R.Observation.*field.first = Cut(Content, std::size_t(field.second));
}

// ---- Forecast page ------------------------------------------------------------------------

constexpr const char* ForecastMarker = "<div class=div-full point-forecast-icons>";
constexpr int ForecastPeriodWidth = 90;  // pixels: the service's pictures are 86 wide

// Searches upper-cased copies, while callers use the offset on the text itself, so UpperCase must
// keep the length. Each call copies the whole text.
std::size_t FindNoCase(const std::string& Text, const std::string& Part, std::size_t From = 0) {
  return UpperCase(Text).find(UpperCase(Part), From);
}

// The end of the tag that begins at Open ("<"), one past its ">"; the text's end without one.
std::size_t TagEnd(const std::string& Html, std::size_t Open) {
  const std::size_t close = Html.find('>', Open);
  return close == std::string::npos ? Html.size() : close + 1;
}

// Starts after the "<" and skips slashes and blanks, so "</DIV>" and "< div>" both give "div". A
// comment such as "<!-- -->" gives an empty name, because "!" is not alphanumeric.
std::string TagName(const std::string& Tag) {
  std::size_t i = 1;
  while (i < Tag.size() && (Tag[i] == '/' || Tag[i] == ' '))
    ++i;
  std::size_t end = i;
  while (end < Tag.size() && std::isalnum(static_cast<unsigned char>(Tag[end])))
    ++end;
  return LowerCase(Tag.substr(i, end - i));
}

// Text with every "javascript:" (any letter case) removed, also one that a removal brings
// together from its parts. Each byte is appended once and the scheme checked at the end of what
// is kept, so the work stays linear however many the text holds.
std::string WithoutScriptAddresses(std::string_view Text) {
  constexpr std::string_view scheme = "JAVASCRIPT:";
  std::string kept;
  kept.reserve(Text.size());
  for (const char c : Text) {
    kept += c;
    // The scheme ends in a colon, so other characters need no check. In "javajavascript:script:"
    // the first colon cuts the text back to "java", the rest completes the word again, and the
    // second colon removes that too.
    if (c == ':' && kept.size() >= scheme.size() &&
        SameText(kept.substr(kept.size() - scheme.size()), std::string(scheme)))
      kept.resize(kept.size() - scheme.size());
  }
  return kept;
}

// The tag with its event attributes and script addresses removed.
std::string SafeTag(const std::string& Tag) {
  std::string result;
  std::size_t i = 0;
  while (i < Tag.size()) {
    // An attribute can only begin after white space, so "on" inside a name or a value without
    // blanks is left alone.
    const bool attributeStart = i > 0 && std::isspace(static_cast<unsigned char>(Tag[i - 1])) != 0;
    if (attributeStart && LowerCase(Tag.substr(i, 2)) == "on") {
      // Skip the attribute: its name, "=", and a quoted or bare value.
      std::size_t j = i;
      while (j < Tag.size() && Tag[j] != '=' && Tag[j] != ' ' && Tag[j] != '>' && Tag[j] != '/')
        ++j;
      if (j < Tag.size() && Tag[j] == '=') {
        ++j;
        if (j < Tag.size() && (Tag[j] == '"' || Tag[j] == '\'')) {
          const std::size_t quoteEnd = Tag.find(Tag[j], j + 1);
          // Without a closing quote the skip stops at the tag's last character, so its ">" is
          // still copied.
          j = quoteEnd == std::string::npos ? Tag.size() - 1 : quoteEnd + 1;
        } else {
          while (j < Tag.size() && Tag[j] != ' ' && Tag[j] != '>')
            ++j;
        }
      }
      // Blanks after the removed attribute go too, while the one before it has been copied: "<a
      // onclick=x href=y>" becomes "<a href=y>". The next attribute still has a blank before it,
      // so it is checked in turn.
      while (j < Tag.size() && Tag[j] == ' ')
        ++j;
      i = j;
      continue;
    }
    result += Tag[i++];
  }
  return WithoutScriptAddresses(result);
}

// These elements are dropped together with their content by WithoutActiveContent, where other tags
// only pass through SafeTag.
bool IsActiveElement(const std::string& Name) {
  return Name == "script" || Name == "iframe" || Name == "object" || Name == "embed" ||
         Name == "applet";
}

// Where the value of a tag's "src=" attribute (unquoted) begins and ends; npos when it has none.
std::pair<std::size_t, std::size_t> SourceValue(const std::string& Tag) {
  const std::string lower = LowerCase(Tag);
  for (std::size_t at = lower.find("src="); at != std::string::npos;
       at = lower.find("src=", at + 1)) {
    // Requires white space before the name, so "data-src=" is passed over and the search goes on
    // behind it.
    if (at == 0 || !std::isspace(static_cast<unsigned char>(lower[at - 1])))
      continue;
    // The value starts four characters after "src=" begins. LocalForecastPictures counts back by
    // the same four to remove the attribute.
    const std::size_t begin = at + 4;
    std::size_t end = begin;
    while (end < Tag.size() && !std::isspace(static_cast<unsigned char>(Tag[end])) &&
           Tag[end] != '>')
      ++end;
    return {begin, end};
  }
  return {std::string::npos, std::string::npos};
}

// The picture's address on the service, or "" when it lies on another host or under another
// scheme, steps up with "..", or holds characters no address has.
std::string ServicePictureUrl(const std::string& Source, const std::string& ServiceBase) {
  // A colon marks a scheme only when it comes before the first "/" or "?". In "a.php?t=1:2" it
  // belongs to the query, and the source is treated as a relative address.
  const std::size_t colon = Source.find(':');
  const bool otherScheme =
      colon != std::string::npos && colon < Source.find_first_of("/?") && !IsUrl(Source);
  if (otherScheme)
    return {};
  std::string url;
  // An address that begins with "//" names a host without a scheme and takes over the scheme of
  // ServiceBase, such as "https:".
  if (Source.starts_with("//"))
    url = ServiceBase.substr(0, ServiceBase.find("//")) + Source;
  else if (IsUrl(Source))
    url = Source;
  else
    url = ServiceBase + (Source.starts_with("/") ? "" : "/") + Source;
  // Admits only the bytes 0x21 to 0x7E, which leaves out blanks, control characters and everything
  // beyond ASCII.
  const bool plain = std::all_of(url.begin(), url.end(), [](char C) {
    return static_cast<unsigned char>(C) > ' ' && static_cast<unsigned char>(C) < 0x7F;
  });
  // The slash added to ServiceBase makes the host name match as a whole. Without it a longer host
  // that merely begins with the same text would pass.
  if (!plain || url.find("..") != std::string::npos ||
      !LowerCase(url).starts_with(LowerCase(ServiceBase + "/")))
    return {};
  return url;
}

// A name for the picture's file made from its whole address (the service names many pictures by
// a script and a query), so no part of the address reaches the path.
std::string PictureCacheName(const std::string& Url) {
  std::uint64_t hash = 14695981039346656037ULL;  // 64-bit FNV-1a
  for (const char c : Url) {
    // FNV-1a mixes the byte in before it multiplies. The multiplication wraps at 64 bits, as
    // unsigned arithmetic defines. The same address gives the same name in every run, so names in
    // the cache stay valid.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  // Room for 16 hexadecimal digits, ".img" and the final zero, 21 bytes in all.
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.img", static_cast<unsigned long long>(hash));
  return name;
}

// "file://" and the path, every byte but letters, digits, "/", "-", ".", "_" and "~" written as
// %XX, so that a folder with blanks stays one attribute value.
std::string FileAddress(const std::string& Path) {
  std::string address = "file://";
  for (const char c : Path) {
    if (std::isalnum(static_cast<unsigned char>(c)) ||
        std::string_view("/-._~").find(c) != std::string_view::npos) {
      address += c;
      continue;
    }
    // Holds "%", two digits and the final zero. The cast to unsigned char keeps bytes above 0x7F
    // at two digits, and a blank becomes "%20".
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
    address += escaped;
  }
  return address;
}

// ---- History ------------------------------------------------------------------------------

// The US table's columns in record order; columns 10 to 12 and beyond 17 are dropped.
void StoreUsCell(THistoryObservation& R, int Column, const std::string& Cell) {
  // Cells arrive in upper case, because ParseUsHistory reads them from an upper-cased copy of the
  // page.
  switch (Column) {
    case 0: R.Date = Cut(Cell, 5); break;
    case 1: R.Time = Cut(Cell, 25); break;
    case 2: R.Wind = Cut(Cell, 25); break;
    case 3: R.Visibility = Cut(Cell, 10); break;
    case 4: R.Weather = Cut(Cell, 50); break;
    case 5: R.SkyConditions = Cut(Cell, 40); break;
    case 6: R.AirTemperature = Cut(Cell, 5); break;
    case 7: R.Dewpoint = Cut(Cell, 5); break;
    case 8: R.SixHourMax = Cut(Cell, 5); break;
    case 9: R.SixHourMin = Cut(Cell, 5); break;
    case 13: R.Altimeter = Cut(Cell, 15); break;
    case 14: R.SeaLevelPressure = Cut(Cell, 15); break;
    case 15: R.Precip1h = Cut(Cell, 10); break;
    case 16: R.Precip3h = Cut(Cell, 10); break;
    case 17: R.Precip6h = Cut(Cell, 10); break;
    default: break;
  }
}

std::string ParsingStatus(std::size_t Number, const std::string& Expected) {
  return "Parsing History (" + std::to_string(Number) + "/" + Expected + ")";
}

// One aviation column of a history record; Gust collects the gust apart.
void StoreCsvColumn(THistoryObservation& R, std::string& Gust, const std::string& Name,
                    const std::string& Value) {
  const auto number = NumberOf(Value);
  if (Name == "observation_time") {
    R.Time = Cut(Value, 25);
  } else if (Name == "visibility_statute_mi") {
    R.Visibility = Cut(Value, 10);
  } else if (Name == "wx_string") {
    R.Weather = Cut(Value, 50);
  } else if (Name == "precip_in") {
    R.Precip1h = Cut(Value, 10);
  } else if (Name == "pcp3hr_in") {
    R.Precip3h = Cut(Value, 10);
  } else if (Name == "pcp6hr_in") {
    R.Precip6h = Cut(Value, 10);
  } else if (!number) {
    // Text columns are handled above this test and numeric ones below it, so the branches that
    // follow may dereference number.
    return;
  } else if (Name == "temp_c") {
    R.AirTemperature = Cut(FormatFloat("0.#", CelsiusToFahrenheit(*number)), 5);
  } else if (Name == "dewpoint_c") {
    R.Dewpoint = Cut(FormatFloat("0.#", CelsiusToFahrenheit(*number)), 5);
  } else if (Name == "wind_dir_degrees") {
    // The direction goes in front of what Wind already holds and the speed behind it, so either
    // order of the columns gives the same text, for example "NW 12" for a speed of 10 knots.
    if (std::abs(*number) < 100000)
      R.Wind = Cut(CompassPoint(int(std::lround(*number)), true) + " " + R.Wind, 25);
  } else if (Name == "wind_speed_kt") {
    R.Wind = Cut(R.Wind + FormatFloat("0", KnotsToMph(*number)), 25);
  } else if (Name == "wind_gust_kt") {
    // Kept apart until the row is complete, since it has to stand after the speed wherever its
    // column lies.
    Gust = "G " + FormatFloat("0", KnotsToMph(*number));
  } else if (Name == "altim_in_hg") {
    R.Altimeter = Cut(FormatFloat("00.00", *number), 15);
    // Aviation history has one pressure column here, so the sea level pressure is converted from
    // the altimeter value.
    R.SeaLevelPressure = Cut(FormatFloat("000.0", *number * MillibarsPerInchHg), 15);
  }
}

// The record count that the line before the header announces ("144 results"); "?" otherwise.
std::string ExpectedCount(const std::string& Line) {
  const TExplodeArray words = Explode(" ", NormalisedSpace(Line));
  int count = 0;
  // Asks for a number followed by at least one more word, so a lone "144" gives "?".
  if (words.size() > 1 && TryStrToInt(words[0], count))
    return std::to_string(count);
  return "?";
}

// ---- Graph --------------------------------------------------------------------------------

constexpr const char* PlotterMarker = "meteograms/Plotter.php?";
// Longest path in bytes that GraphImagePath accepts.
constexpr std::size_t MaxGraphPathLength = 2048;

// Blanks, quotes, angle brackets and "#" are not in the set, so a path cut out of a page cannot
// carry markup along.
bool IsAddressCharacter(char C) {
  return std::isalnum(static_cast<unsigned char>(C)) ||
         std::string_view("-._~!$&'()*+,;=:@/?%").find(C) != std::string_view::npos;
}

}  // namespace

// ---- Nearest station ----------------------------------------------------------------------

int NearestWeatherStation(const TMapPoint& Position) {
  // Stays -1 when there are no stations.
  int nearest = -1;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < OriginalWeatherStations.size(); ++i) {
    const TMapPoint& at = OriginalWeatherStations[i].Position;
    // Position must be in the same coordinates as the stations, as the distance is a plain planar
    // one.
    const double distance = PlanarDistance(at.X, Position.X, at.Y, Position.Y);
    // The strict comparison keeps the earlier of two stations at equal distance.
    if (distance < best) {
      best = distance;
      nearest = int(i);
    }
  }
  return nearest;
}

// Trims the text and ignores letter case. The result is an index into OriginalWeatherStations, or
// -1.
int WeatherStationById(const std::string& Text) {
  const std::string id = UpperCase(Trim(Text));
  for (std::size_t i = 0; i < OriginalWeatherStations.size(); ++i)
    if (UpperCase(std::string(OriginalWeatherStations[i].Id)) == id)
      return int(i);
  return -1;
}

// Chooses between the national feed and the aviation reports. Only a leading capital K counts, so
// "PANC" is read as an aviation station.
bool IsUsStation(const std::string& StationId) { return StationId.starts_with("K"); }

// ---- Current observation ------------------------------------------------------------------

TObservationReport ParseCurrentObservation(std::string_view Xml, const std::string& StationId) {
  TObservationReport report;
  TCurrentObservation& O = report.Observation;
  // Stand for readings that the source leaves out, since an absent element never reaches the
  // appliers.
  O.WindGust = O.HeatIndexBoth = O.WindChillBoth = "NA";
  // The station's id fills the weather text until a weather element replaces it, and it remains
  // there when the XML cannot be parsed.
  O.Weather = Cut(StationId, 100);
  pugi::xml_document document;
  if (!document.load_buffer(Xml.data(), Xml.size()))
    return report;
  const bool national = IsUsStation(StationId);
  // Visits every element in document order, containers included. When a name occurs more than
  // once, the later element overwrites the earlier.
  for (const pugi::xpath_node& found : document.select_nodes("//*")) {
    const pugi::xml_node element = found.node();
    const std::string name = element.name();
    const std::string text = NormalisedSpace(element.text().get());
    // Only aviation elements with content go to the aviation branch. An empty one falls through
    // and marks a field of the same name, such as temp_c, with "NA", which DeriveAviationValues
    // then treats as no number.
    if (!national && !text.empty()) {
      ApplyAviationElement(name, text, report);
      continue;
    }
    ApplyNationalElement(name, text.empty() ? "NA" : text, report);
  }
  return report;
}

std::string LatLonText(const std::string& Latitude, const std::string& Longitude) {
  return "Lat: " + Latitude + "N Lon: " + Longitude + "W";
}

// ---- Forecast page ------------------------------------------------------------------------

std::string ForecastFragment(std::string Page, const std::string& ImageBase,
                             const std::string& StyleSheetFile) {
  // The markers here and in the later forecast steps are written without quotes, so these go
  // first. Page is taken by value because it is changed.
  std::erase(Page, '"');
  if (!ContainsNoCase(Page, ForecastMarker) ||
      ContainsNoCase(Page, "A point forecast is unavailable for the requested location") ||
      ContainsNoCase(Page, "temporarily not available for this location for technical reasons"))
    return ForecastUnavailablePage;
  Page = WithAllReplaced(Page, "/images/wtf/medium", ImageBase + "/images/wtf/medium");
  // The marker is sure to be found, since a page without it has returned above.
  std::string forecast = Page.substr(FindNoCase(Page, ForecastMarker));
  constexpr std::string_view closingPair = "</div>\r\n</div>";
  // The fragment ends with the first pair of closing tags on adjoining lines. If there is none,
  // the rest of the page is kept.
  if (const std::size_t end = forecast.find(closingPair); end != std::string::npos)
    forecast.erase(end + closingPair.size());
  // Added after the quotes have been erased, so its own quotes survive.
  const std::string link =
      "<link href=\"file://" + StyleSheetFile + "\" rel=\"stylesheet\" type=\"text/css\" />";
  return WithoutActiveContent(link + forecast);
}

// Rewrites the period container as a one-row table. The first opening div at depth 1 starts the
// table and each one becomes a cell, while deeper elements stay as they are. Text before and after
// the container is copied unchanged, and a page without the marker is returned as it came.
std::string ForecastPeriodsInARow(const std::string& Html) {
  const std::size_t container = FindNoCase(Html, ForecastMarker);
  if (container == std::string::npos)
    return Html;
  std::string result(Html, 0, container);
  bool inRow = false;
  int depth = 0;  // of div elements, the periods' container being 1
  std::size_t i = container;
  // The second condition lets the loop begin, as depth is still 0 at the container's own tag.
  // Afterwards depth 0 means that the container has closed.
  while (i < Html.size() && (depth > 0 || i == container)) {
    const std::size_t open = std::min(Html.find('<', i), Html.size());
    result.append(Html, i, open - i);
    if (open == Html.size()) {
      i = open;
      break;
    }
    i = TagEnd(Html, open);
    std::string tag = Html.substr(open, i - open);
    if (TagName(tag) == "div") {
      // Looks past "<" and blanks for the slash of a closing tag.
      const std::size_t first = tag.find_first_not_of("< ");
      const bool closing = first != std::string::npos && tag[first] == '/';
      // Tested before depth changes, because a period is a div opened directly inside the
      // container. "<div class=x>" loses its first four characters and becomes "<td valign=top
      // width=90 class=x>".
      if (!closing && depth == 1) {
        result += inRow ? "" : "<table><tr>";
        inRow = true;
        // Each period keeps the width of its picture: a narrower cell would break its words
        // inside their letters; a row wider than the box scrolls instead.
        tag = "<td valign=top width=" + std::to_string(ForecastPeriodWidth) + tag.substr(4);
      }
      // The closing tests follow the change. The container takes depth from 0 to 1, a period to 2,
      // and its end back to 1, which writes "</td>". The container's end reaches 0 and closes the
      // table.
      depth += closing ? -1 : 1;
      if (closing && depth == 1)
        tag = "</td>";
      if (closing && depth == 0 && inRow) {
        result += "</tr></table>";
        inRow = false;
      }
    }
    result += tag;
  }
  // Closes the table when the text ends inside the container.
  if (inRow)
    result += "</tr></table>";
  return result + Html.substr(i);
}

// Copies the page while each picture source is replaced by a file address in Folder. Pictures
// receives every address once, with the file name under which it must be stored for the page to
// find it. Folder has to end with a separator, since the name is appended directly.
TLocalForecast LocalForecastPictures(const std::string& Html, const std::string& ServiceBase,
                                     const std::string& Folder) {
  TLocalForecast local;
  std::size_t i = 0;
  while (i < Html.size()) {
    const std::size_t open = Html.find('<', i);
    if (open == std::string::npos) {
      local.Html.append(Html, i);
      break;
    }
    local.Html.append(Html, i, open - i);
    i = TagEnd(Html, open);
    std::string tag = Html.substr(open, i - open);
    // Equal ends cover both a tag without a source, where both are npos, and an empty value.
    if (const auto [begin, end] = SourceValue(tag); TagName(tag) == "img" && begin != end) {
      const std::string url = ServicePictureUrl(tag.substr(begin, end - begin), ServiceBase);
      const auto listed = [&local, &url] {
        // Asked twice: first to avoid a second entry for a repeated picture, then to learn whether
        // the picture is in the list after all, since the limit may have kept it out.
        return std::any_of(local.Pictures.begin(), local.Pictures.end(),
                           [&url](const TForecastPicture& P) { return P.Url == url; });
      };
      if (!url.empty() && !listed() && local.Pictures.size() < MaxForecastPictures)
        local.Pictures.push_back({url, PictureCacheName(url)});
      // A source that ServicePictureUrl refused, or that came after the limit was reached, loses
      // its whole "src=" attribute, so the page asks for listed files only.
      if (!url.empty() && listed())
        tag.replace(begin, end - begin, FileAddress(Folder + PictureCacheName(url)));
      else
        tag.erase(begin - 4, end - begin + 4);
    }
    local.Html += tag;
  }
  return local;
}

std::string LoadingForecastPage(const std::string& ProgramFolder) {
  return "<body bgcolor=#f0f0f0><center><img src=" + ProgramFolder +
         "/data/load.gif /><font size=\"5\" face=Helvetica align=center>   Loading "
         "Forecast...</font></body>";
}

// Copies text as it is, passes ordinary tags through SafeTag and leaves out active elements with
// everything inside them.
std::string WithoutActiveContent(const std::string& Html) {
  std::string result;
  std::size_t i = 0;
  while (i < Html.size()) {
    const std::size_t open = Html.find('<', i);
    if (open == std::string::npos) {
      result.append(Html, i);
      break;
    }
    result.append(Html, i, open - i);
    const std::size_t end = TagEnd(Html, open);
    const std::string tag = Html.substr(open, end - open);
    const std::string name = TagName(tag);
    i = end;
    if (!IsActiveElement(name)) {
      result += SafeTag(tag);
      continue;
    }
    // The element goes whole, up to its closing tag (or the text's end).
    const std::size_t closing = FindNoCase(Html, "</" + name, end);
    // Without a closing tag the rest of the page is dropped.
    i = closing == std::string::npos ? Html.size() : TagEnd(Html, closing);
  }
  return result;
}

// ---- History ------------------------------------------------------------------------------

std::optional<std::vector<THistoryObservation>> ParseUsHistory(std::string_view Page,
                                                               const THistoryProgress& Progress) {
  // Upper case makes the tag searches independent of the page's spelling. The cells are cut from
  // this copy too.
  const std::string text = UpperCase(std::string(Page));
  constexpr std::string_view rowMarker = R"(<TR ALIGN="CENTER" VALIGN="TOP" BGCOLOR="#EEEEEE">)";
  std::vector<THistoryObservation> records;
  std::size_t at = text.find(rowMarker);
  // A page without the row marker gives an empty list. The empty optional is reserved for a run
  // that Progress stopped.
  if (at == std::string::npos)
    return records;
  std::size_t row = 0;
  int column = 0;
  for (;;) {
    // Opens the record of the current row when its first cell is reached and changes nothing for
    // later cells.
    records.resize(std::max(records.size(), row + 1));
    const std::size_t td = text.find("<TD", at);
    if (td == std::string::npos)
      break;
    const std::size_t cellStart = text.find('>', td);
    if (cellStart == std::string::npos)
      break;
    at = cellStart + 1;
    // A cell that is never closed runs to the end of the text.
    const std::size_t cellEnd = std::min(text.find("</TD>", at), text.size());
    const std::string cell = text.substr(at, cellEnd - at);
    // A rule inside a cell marks the end of the table.
    if (cell.find("<HR") != std::string::npos)
      break;
    StoreUsCell(records[row], column, cell);
    // Progress counts rows from 0 against an expected 72. From row 73 on the total is shown as
    // "?".
    const std::string status = ParsingStatus(row, row < 73 ? std::string("72") : std::string("?"));
    if (Progress && !Progress(status))
      return std::nullopt;
    const std::size_t nextTd = text.find("<TD", at);
    if (nextTd == std::string::npos)
      break;
    ++column;
    // A row tag before the next cell means that the cell starts a new row. When no row tag is
    // left, npos is larger than any offset, so the row goes on.
    const std::size_t tr = text.find("<TR", at);
    if (tr < nextTd) {
      column = 0;
      ++row;
    }
  }
  return records;
}

std::vector<THistoryObservation> ParseCsvHistory(std::string_view Text,
                                                 const THistoryProgress& Progress) {
  const std::vector<std::string> lines = TextLines(Text);
  std::vector<THistoryObservation> records;
  std::size_t header = 0;
  // The header is the first line with a comma. Lines before it are a preamble, the last of which
  // may announce the number of records.
  while (header < lines.size() && lines[header].find(',') == std::string::npos)
    ++header;
  if (header == lines.size())
    return records;
  const std::string expected = header > 0 ? ExpectedCount(lines[header - 1]) : "?";
  TExplodeArray names = Explode(",", lines[header]);
  for (std::string& name : names)
    name = Trim(name);
  // A blank line ends the table, even if more text follows.
  for (std::size_t i = header + 1; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
    const TExplodeArray values = Explode(",", lines[i]);
    THistoryObservation record;
    std::string gust;
    // Column 0 is skipped. Going no further than the shorter of row and header keeps both lookups
    // in range when a row has too few or too many values.
    for (std::size_t column = 1; column < values.size() && column < names.size(); ++column)
      if (!values[column].empty())
        StoreCsvColumn(record, gust, names[column], values[column]);
    // Added once all columns are in, so it follows the direction and speed: "NW 12" and "G 20"
    // give "NW 12 G 20".
    if (!gust.empty())
      record.Wind = Cut(record.Wind + " " + gust, 25);
    if (Trim(record.Wind).empty())
      record.Wind = "VB 0";
    records.push_back(std::move(record));
    // Stopping here keeps the records read so far, this one included, while a stopped
    // ParseUsHistory returns nothing.
    if (Progress && !Progress(ParsingStatus(records.size(), expected)))
      break;
  }
  return records;
}

std::string OrdinalSuffix(const std::string& Day) {
  int day = 0;
  if (!TryStrToInt(Trim(Day), day))
    return "th";
  // 11, 12 and 13 take "th" although they end in 1, 2 and 3, so they are caught before the last
  // digit decides: 12 gives "th" and 22 gives "nd".
  if (day % 100 >= 11 && day % 100 <= 13)
    return "th";
  switch (day % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

std::optional<std::string> HistoryTimeLabel(const THistoryObservation& Record) {
  // Records from ParseCsvHistory have no Date, so their time is shown as it came.
  if (Record.Date.empty())
    return Record.Time;
  int hour = 0;
  if (!TryStrToInt(Record.Time.substr(0, 2), hour))
    return std::nullopt;
  // The length test matters because substr throws for a start beyond the end.
  const std::string minutes = Record.Time.size() > 2 ? Record.Time.substr(2) : std::string();
  std::string time;
  // Converts the 24-hour clock and gives up on an hour outside 0 to 23. "13:53" becomes "1:53 PM"
  // and "00:53" becomes "12:53 AM", while "09:53" keeps its zero as "09:53 AM".
  if (hour >= 1 && hour <= 11)
    time = Record.Time + " AM";
  else if (hour == 12)
    time = Record.Time + " PM";
  else if (hour >= 13 && hour <= 23)
    time = std::to_string(hour - 12) + minutes + " PM";
  else if (hour == 0)
    time = "12" + minutes + " AM";
  else
    return std::nullopt;
  return Record.Date + OrdinalSuffix(Record.Date) + " " + time;
}

// Counts backwards from the end: with 10 records, position 1 gives index 8 and position 9 gives
// index 0. Position 0, positions from Count on, and lists of fewer than two records give -1.
int HistoryIndexAt(int Position, int Count) {
  if (Count < 2 || Position >= Count || Position < 1)
    return -1;
  return Count - Position - 1;
}

// ---- Graph --------------------------------------------------------------------------------

const std::array<TGraphSeries, GraphSeriesCount> GraphSeries{{
    {"CheckBox1", "Temperature (°F)", "w0=t&"},
    {"CheckBox2", "Dewpoint (°F)", "w1=td&"},
    {"CheckBox3", "Feels Like  (°F)", "w2=wc&"},
    {"CheckBox4", "Surface Wind (mph)", "w3=sfcwind&"},
    {"CheckBox5", "Sky Coverage", "w4=sky&"},
    {"CheckBox6", "Precipitation Potential", "w5=pop&"},
    {"CheckBox7", "Relative Humidity", "w6=rh&"},
    {"CheckBox12", "Thunder", "w7=thunder&"},
    {"CheckBox11", "Rain", "w8=rain&"},
    {"CheckBox10", "Snow", "w9=snow&"},
    {"CheckBox8", "Freezing Rain", "w10=fzg&"},
    {"CheckBox9", "Sleet", "w11=sleet&"},
}};

// Checked runs parallel to GraphSeries. Each query part ends with "&", so the pieces join without
// separators: the first and sixth series checked give "w0=t&w5=pop&AheadHour=".
std::string GraphPagePath(const std::array<bool, GraphSeriesCount>& Checked, int AheadHour,
                          double Latitude, double Longitude) {
  std::string path = "/MapClick.php?";
  for (std::size_t i = 0; i < GraphSeries.size(); ++i)
    if (Checked[i])
      path += GraphSeries[i].QueryPart;
  return path + "AheadHour=" + std::to_string(AheadHour) +
         "&lg=english&unit=0&w3u=1&textField1=" + FormatFloat("00.000000", Latitude) +
         "&textField2=" + FormatFloat("00.000000", Longitude) + "&FcstType=graphical";
}

std::optional<std::string> GraphImagePath(const std::string& Page) {
  std::string page = Page;
  // Without quotes the address runs straight up to " usemap", which serves as its end mark below.
  std::erase(page, '"');
  const std::size_t begin = page.find(PlotterMarker);
  if (begin == std::string::npos)
    return std::nullopt;
  const std::size_t end = page.find(" usemap", begin);
  if (end == std::string::npos)
    return std::nullopt;
  std::string path = page.substr(begin, end - begin);
  // Decoded before the check, so the length and the characters are judged on the path that is
  // returned.
  path = WithAllReplaced(path, "&amp;", "&");
  if (path.size() > MaxGraphPathLength ||
      !std::all_of(path.begin(), path.end(), IsAddressCharacter))
    return std::nullopt;
  return "/" + path;
}

// Reads one area per COORDS attribute and returns those whose two horizontal ends are integers. A
// tag without its ALT, its hover call or the call's closing bracket ends the scan, and the areas
// found up to there are returned.
std::vector<TGraphData> ParseGraphData(const std::string& Page) {
  const std::string text = UpperCase(Page);
  std::vector<TGraphData> areas;
  std::size_t at = 0;
  while (text.find("COORDS", at) != std::string::npos) {
    const std::size_t coords = text.find("COORDS=", at);
    if (coords == std::string::npos)
      break;
    // Steps over the seven characters of "COORDS=".
    at = coords + 7;
    const std::size_t alt = text.find(" ALT", at);
    if (alt == std::string::npos)
      break;
    std::string extent = text.substr(at, alt - at);
    // Reduces a rectangle to its left and right ends: "10,0,35,300" becomes "10 35,300", and the
    // cut at the comma leaves "10 35", so X1 is 10 and X2 is 35.
    extent = WithAllReplaced(extent, ",0,", " ");
    extent = extent.substr(0, extent.find(','));
    const TExplodeArray ends = Explode(" ", extent);
    std::size_t textAt = alt;
    std::string hover;
    const std::string opening = "ONMOUSEOVER=WRITETEXT(";
    const std::size_t call = text.find(opening, textAt);
    if (call == std::string::npos || call + opening.size() >= text.size())
      break;
    // The character after the opening bracket is taken as the quote, so either kind works. The
    // text then reaches to the last such character before the closing bracket.
    const char quote = text[call + opening.size()];
    textAt = call + opening.size() + 1;
    const std::size_t closeParen = text.find(')', textAt);
    if (closeParen == std::string::npos)
      break;
    const std::size_t closeQuote = text.rfind(quote, closeParen);
    // A quote found before textAt is the opening one, which means that the text was never closed.
    // It is left empty.
    hover = closeQuote != std::string::npos && closeQuote >= textAt
                ? text.substr(textAt, closeQuote - textAt)
                : std::string();
    // Moves past this area even when it is not stored, so the loop makes progress.
    at = closeParen;
    TGraphData area;
    if (ends.size() == 2 && TryStrToInt(ends[0], area.X1) && TryStrToInt(ends[1], area.X2)) {
      area.Text = hover;
      areas.push_back(std::move(area));
    }
  }
  return areas;
}

int GraphAreaAt(const std::vector<TGraphData>& Areas, int X) {
  // Both ends belong to an area. Where two areas share an edge, the earlier one wins.
  for (std::size_t i = 0; i < Areas.size(); ++i)
    if (Areas[i].X1 <= X && X <= Areas[i].X2)
      return int(i);
  return -1;
}

std::string GraphHoverText(const std::string& Text) {
  std::string text = Text;
  // ParseGraphData returns upper-case text, so the entities and tags are looked up in capitals.
  // The degree sign is written as the single byte 0xB0, not as UTF-8.
  text = WithAllReplaced(text, "&DEG;", "\xB0");
  text = WithAllReplaced(text, "&NBSP;", " ");
  text = WithAllReplaced(text, "<B>", "");
  text = WithAllReplaced(text, "</B>", "");
  text = WithAllReplaced(text, "</BR>", "\r\n");
  text = WithAllReplaced(text, "<BR>", "\r\n");
  text = WithAllReplaced(text, "<Br>", "\r\n");
  text = WithAllReplaced(text, "TEMPERATURE", "\r\n TEMPURATURE");
  // Comes last because it changes the letter case that the replacements above depend on.
  return ProperCase(text);
}

std::vector<std::string> GraphStartEntries(double Now) {
  std::vector<std::string> entries;
  for (int hour = 1; hour <= GraphStartHours; ++hour) {
    const TDateTime moment = AddHours(Now, hour);
    const TCivilTime civil = DecodeCivilTime(moment);
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int clock = civil.Hour % 12 == 0 ? 12 : civil.Hour % 12;
    // Gives 1 for Sunday to 7 for Saturday: day 0 makes 6 % 7 + 1 = 7, and day 1 makes 7 % 7 + 1 =
    // 1.
    const int weekday = int(std::floor(moment) + 6) % 7 + 1;  // day 0 was a Saturday
    const std::string day = std::to_string(civil.Day);
    entries.push_back(std::to_string(clock) + (civil.Hour < 12 ? "am" : "pm") + " " +
                      DayAbbreviation(weekday) + ", " + MonthAbbreviation(civil.Month) + " " + day +
                      OrdinalSuffix(day));
  }
  return entries;
}

// With a Count of 100 the limit is 51. Index 48 gives false and true, index 50 gives true for
// both, and index 51 gives true and false. A Count of 49 or less gives true and false for every
// index from 0 on.
TGraphSteps GraphStepButtons(int Index, int Count) {
  if (Index < Count - 49)
    return {Index > 48, true};
  return {true, false};
}

}  // namespace sq

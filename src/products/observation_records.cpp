/*
 * Turns the text of the point observation feeds into typed records, one line at a time. The public
 * parsers cut the text into lines and hand them to a reader for their format, which picks values
 * by position and converts them through small helpers that answer nullopt for text that does not
 * read. A reader passes that nullopt on when a value it needs is missing, and the loop then goes
 * on with the next line. ReadLines holds this loop for the feeds whose lines stand alone; stations
 * and ships have loops of their own because they carry state from line to line. Nothing is kept
 * between calls.
 */
#include "products/observation_records.h"

#include <optional>
#include <sstream>

#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "products/feed_times.h"

namespace sq {

namespace {

constexpr std::size_t MetarHeaderLines = 9;
constexpr std::size_t MetarLineLimit = 255;
// Counted from 1, as Columns expects: the station id starts at index 10 of the first observation
// line and at index 1 of later ones.
constexpr std::size_t FirstMetarColumn = 11, LaterMetarColumn = 2;
constexpr std::size_t MetarValueWidth = 13, MetarWeatherWidth = 25;

// Columns counted from 1 relative to the line's start column s: "s+51" is offset 51.
std::string_view Columns(std::string_view Line, std::size_t Start, std::size_t Offset,
                         std::size_t Width) {
  // Start counts from 1 and Offset from 0, so offset 51 is index 61 with start 11 and index 52
  // with start 2.
  const std::size_t from = Start - 1 + Offset;
  // substr throws when it starts beyond the end, so a short line gives an empty view here instead;
  // a column cut off by the line's end comes back shorter.
  return from < Line.size() ? Line.substr(from, Width) : std::string_view();
}

// The optional keeps an unreadable value apart from a real 0, which is a valid latitude or wind
// speed.
std::optional<double> Number(std::string_view Text) {
  double value = 0;
  if (!TryStrToFloat(Text, value))
    return std::nullopt;
  return value;
}

std::optional<int> WholeNumber(std::string_view Text) {
  int value = 0;
  if (!TryStrToInt(Trim(std::string(Text)), value))
    return std::nullopt;
  return value;
}

// Keeps empty fields, so the numbering stays fixed: "a||b" gives "a", "", "b". The result has one
// field more than there are separators, and an empty line gives one empty field.
std::vector<std::string> Fields(std::string_view Line, char Separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t found; (found = Line.find(Separator, start)) != std::string_view::npos;
       start = found + 1)
    fields.emplace_back(Line.substr(start, found - start));
  fields.emplace_back(Line.substr(start));
  return fields;
}

// Lets readers ask for a field beyond the end of a short line. The static string keeps the
// returned reference valid in that case; otherwise it points into Fields and lives only as long as
// that vector.
const std::string& FieldOr(const std::vector<std::string>& Fields, std::size_t Index) {
  static const std::string none;
  return Index < Fields.size() ? Fields[Index] : none;
}

// "M/D/YYYY" (leading zeros allowed) and "H:MM" or "H:MM:SS" as a UTC date-time.
std::optional<TDateTime> DateAndTime(std::string_view Date, std::string_view Time) {
  const auto date = Fields(Trim(std::string(Date)), '/');
  const auto time = Fields(Trim(std::string(Time)), ':');
  if (date.size() != 3 || time.size() < 2 || time.size() > 3)
    return std::nullopt;
  const auto month = WholeNumber(date[0]), day = WholeNumber(date[1]), year = WholeNumber(date[2]);
  const auto hour = WholeNumber(time[0]), minute = WholeNumber(time[1]);
  // Missing seconds count as 0. The range is checked below because EncodeCivilTime gets no seconds
  // and so cannot refuse them.
  const auto second = time.size() == 3 ? WholeNumber(time[2]) : std::optional<int>(0);
  if (!month || !day || !year || !hour || !minute || !second || *second < 0 || *second > 59)
    return std::nullopt;
  try {
    // A date-time counts in days, so seconds are added as a fraction of 86400: 30 seconds add
    // about 0.00035.
    return EncodeCivilTime(*year, *month, *day, *hour, *minute) + *second / 86400.0;
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

std::optional<TDMETAR> MetarRecord(std::string_view Line, std::size_t S) {
  TDMETAR record;
  record.StationId = Trim(std::string(Columns(Line, S, 0, 10)));
  const auto time = DateAndTime(Columns(Line, S, 11, 10), Columns(Line, S, 22, 5));
  // The numeric columns are 13 wide and start 14 apart, from 51 to 163, which leaves one separator
  // column between neighbours.
  const auto value = [&](std::size_t Offset) {
    return Number(Columns(Line, S, Offset, MetarValueWidth));
  };
  const auto dew = value(51), humidity = value(65), altimeter = value(79), temperature = value(93),
             direction = value(107), speed = value(121), latitude = value(135),
             longitude = value(149), gust = value(163);
  if (record.StationId.empty() || !time || !dew || !humidity || !altimeter || !temperature ||
      !direction || !speed || !latitude || !longitude || !gust)
    return std::nullopt;
  record.Time = *time;
  record.DewPoint = KelvinToFahrenheit(*dew);
  record.Humidity = *humidity;
  record.Altimeter = *altimeter;
  record.Temperature = KelvinToFahrenheit(*temperature);
  // Converting a double that does not fit an int is undefined, so a huge value drops the line
  // before the cast below.
  if (*direction < -1e6 || *direction > 1e6)
    return std::nullopt;
  record.WindDirection = int(Round(*direction));
  record.WindSpeed = *speed;
  record.Latitude = *latitude;
  record.Longitude = *longitude;
  record.WindGust = *gust;
  record.Weather = Trim(std::string(Columns(Line, S, 177, MetarWeatherWidth)));
  return record;
}

std::optional<TShipObservation> ShipRecord(const std::vector<std::string>& F) {
  const auto longitude = Number(FieldOr(F, 6)), latitude = Number(FieldOr(F, 5));
  if (!longitude || !latitude)
    return std::nullopt;
  TShipObservation ship;
  ship.Position = {*longitude, *latitude, 0};
  const auto year = WholeNumber(FieldOr(F, 1)), month = WholeNumber(FieldOr(F, 2)),
             day = WholeNumber(FieldOr(F, 3)), hour = WholeNumber(FieldOr(F, 4));
  // Unlike the position, the time is optional: a report with an unreadable or refused date stays
  // in the list with Time 0.
  if (year && month && day && hour) {
    try {
      ship.Time = EncodeCivilTime(*year, *month, *day, *hour, 0);
    } catch (const EConvertError&) {
      ship.Time = 0;
    }
  }
  // In the order of the file's columns, not of the struct's members: wind direction comes before
  // speed. The twenty entries take fields 7 to 26, so adding, removing or moving one shifts every
  // text after it.
  std::string* const texts[] = {
      &ship.WindDirection,      &ship.WindSpeed,         &ship.WindGust,          &ship.WaveHeight,
      &ship.DominantWavePeriod, &ship.AverageWavePeriod, &ship.MeanWaveDirection, &ship.Pressure,
      &ship.AirTemperature,     &ship.WaterTemperature,  &ship.DewPoint,          &ship.Visibility,
      &ship.PressureTrend,      &ship.CloudCover,        &ship.SwellHeight,       &ship.SwellPeriod,
      &ship.SwellDirection,     &ship.Extra[0],          &ship.Extra[1],          &ship.Extra[2]};
  std::size_t field = 7;
  for (std::string* text : texts)
    *text = FieldOr(F, field++);
  return ship;
}

std::optional<TSatelliteWind> WindRecord(std::string_view Line) {
  std::vector<std::string> f = Fields(Line, ',');
  // Splitting at the comma alone leaves the blank that follows it, and " WV" would not equal "WV"
  // below.
  for (std::string& field : f)
    field = Trim(field);
  const auto pressure = Number(FieldOr(f, 3)), speed = Number(FieldOr(f, 6)),
             latitude = Number(FieldOr(f, 7)), westLongitude = Number(FieldOr(f, 8));
  const auto direction = WholeNumber(FieldOr(f, 5));
  if (!pressure || !speed || !latitude || !westLongitude || !direction)
    return std::nullopt;
  // The feed counts west as positive, so 95.5 becomes -95.5. f[2] is read without FieldOr and
  // relies on the check above: a line too short to have it also has no field 8 to read as a
  // number.
  return TSatelliteWind{-*westLongitude, *latitude, *pressure, *direction, *speed, f[2] == "WV"};
}

// Fields splits at commas inside quotes too, so pieces of a quoted date can carry a stray quote
// mark at either end.
std::string Unquoted(const std::string& Text) {
  std::string result;
  for (char c : Text)
    if (c != '"')
      result += c;
  return Trim(result);
}

std::optional<TEarthquake> EarthquakeRecord(std::string_view Line) {
  const std::vector<std::string> f = Fields(Line, ',');
  const auto magnitude = Number(FieldOr(f, 8));
  const auto latitude = Number(FieldOr(f, 6)), longitude = Number(FieldOr(f, 7)),
             depth = Number(FieldOr(f, 9));
  if (!magnitude || !latitude || !longitude || !depth)
    return std::nullopt;
  const std::vector<std::string> monthDay = BlankSeparated(Unquoted(FieldOr(f, 4)));
  std::string yearTime = Unquoted(FieldOr(f, 5));
  // The suffix has to go before the split, or the year and time would come out as three parts and
  // the line would be dropped.
  if (yearTime.size() >= 4 && yearTime.ends_with(" UTC"))
    yearTime = Trim(yearTime.substr(0, yearTime.size() - 4));
  const std::vector<std::string> parts = BlankSeparated(yearTime);
  if (monthDay.size() != 2 || parts.size() != 2)
    return std::nullopt;
  // "March 7" and "2024 6:05:30" become "3/7/2024" and "6:05:30". An unknown month name arrives as
  // month 0, so leaving out such a line rests on EncodeCivilTime refusing it.
  const auto time =
      DateAndTime(MonthNumber(monthDay[0]) + "/" + monthDay[1] + "/" + parts[0], parts[1]);
  if (!time)
    return std::nullopt;
  return TEarthquake{*longitude, *latitude, *magnitude, *depth, Trim(FieldOr(f, 10)), *time};
}

std::optional<TRiverGauge> GaugeRecord(std::string_view Line) {
  const std::vector<std::string> f = Fields(Line, '|');
  const std::string observed = Trim(FieldOr(f, 7));
  const auto latitude = Number(FieldOr(f, 3)), longitude = Number(FieldOr(f, 4));
  if (observed.empty() || !latitude || !longitude)
    return std::nullopt;
  // The values follow the struct's member order, not the table's. The observed value stays text,
  // because RiverGaugeColor compares its exact spelling.
  return TRiverGauge{*longitude, *latitude,           Trim(FieldOr(f, 5)), Trim(FieldOr(f, 1)),
                     observed,   Trim(FieldOr(f, 9)), Trim(FieldOr(f, 11))};
}

std::optional<TFireDetection> FireRecord(std::string_view Line) {
  const std::vector<std::string> f = Fields(Line, '|');
  const auto latitude = Number(FieldOr(f, 4)), longitude = Number(FieldOr(f, 5)),
             brightness = Number(FieldOr(f, 9));
  const std::string date = Trim(FieldOr(f, 6));
  std::string hhmm = Trim(FieldOr(f, 8));
  if (!latitude || !longitude || !brightness || date.size() != 8 || hhmm.empty() || hhmm.size() > 4)
    return std::nullopt;
  // Restores lost leading zeros so that the hour and minute can be cut at fixed places: "45"
  // becomes "0045" and reads as 00:45. The length check above keeps 4 - size from wrapping around.
  hhmm.insert(0, 4 - hhmm.size(), '0');
  const auto time =
      DateAndTime(date.substr(4, 2) + "/" + date.substr(6, 2) + "/" + date.substr(0, 4),
                  hhmm.substr(0, 2) + ":" + hhmm.substr(2, 2));
  if (!time)
    return std::nullopt;
  const std::string satellite = Trim(FieldOr(f, 13));
  return TFireDetection{*longitude,
                        *latitude,
                        *time,
                        *brightness,
                        satellite == "T"   ? "TERRA MODIS"
                        : satellite == "A" ? "AQUA MODIS"
                                           : satellite,
                        Trim(FieldOr(f, 14))};
}

// Record(line) for every line from the first line index on that gives one.
template <typename Record, typename Reader>
std::vector<Record> ReadLines(std::string_view Text, std::size_t First, Reader Read) {
  std::vector<Record> records;
  // The lines are views into Text, so Text must stay alive during the loop; the records own their
  // strings and may outlive it.
  const std::vector<std::string_view> lines = TextLineViews(Text);
  for (std::size_t i = First; i < lines.size(); ++i)
    if (auto record = Read(lines[i]))
      records.push_back(std::move(*record));
  return records;
}

}  // namespace

std::vector<TDMETAR> ParseMetarCsv(std::string_view Text) {
  std::vector<TDMETAR> records;
  const std::vector<std::string_view> lines = TextLineViews(Text);
  bool first = true;
  for (std::size_t i = MetarHeaderLines; i < lines.size(); ++i) {
    const std::string_view line = std::string_view(lines[i]).substr(0, MetarLineLimit);
    // The first observation line is exempt from the markup test, since its data starts only at
    // column 11 and other text may stand before it.
    if (!first && line.starts_with('<'))
      continue;
    const std::size_t start = first ? FirstMetarColumn : LaterMetarColumn;
    // Cleared before the line is read, so later lines use column 2 even when the first one gives
    // no record.
    first = false;
    if (auto record = MetarRecord(line, start))
      records.push_back(std::move(*record));
  }
  return records;
}

std::vector<TShipObservation> ParseShipObservations(std::string_view Text) {
  std::vector<TShipObservation> ships;
  int latestHour = -1;
  for (const std::string_view line : TextLineViews(Text)) {
    if (line.starts_with('#'))
      continue;
    const std::vector<std::string> fields = BlankSeparated(line);
    auto ship = ShipRecord(fields);
    if (!ship)
      continue;
    const int hour = WholeNumber(FieldOr(fields, 4)).value_or(-1);
    // The reference hour comes from the first report that is kept; one without a readable position
    // was skipped above and does not set it.
    if (ships.empty())
      latestHour = hour;
    ship->Latest = hour == latestHour;
    ships.push_back(std::move(*ship));
  }
  return ships;
}

std::vector<TSatelliteWind> ParseSatelliteWinds(std::string_view Text) {
  return ReadLines<TSatelliteWind>(Text, 1, [](std::string_view Line) {
    return Trim(std::string(Line)).empty() ? std::nullopt : WindRecord(Line);
  });
}

std::vector<TEarthquake> ParseEarthquakes(std::string_view Text) {
  return ReadLines<TEarthquake>(Text, 1, EarthquakeRecord);
}

std::vector<TRiverGauge> ParseRiverGauges(std::string_view Table) {
  return ReadLines<TRiverGauge>(Table, 0, [](std::string_view Line) {
    return Line.size() > 1 ? GaugeRecord(Line) : std::nullopt;
  });
}

TColor RiverGaugeColor(const TRiverGauge& Gauge) {
  // Tested first, so a gauge without data gets this colour whatever its flood category says.
  if (Gauge.Observed == "-999.00")
    return 0xFEE2E2;
  // Windows colours hold blue in the high byte and red in the low one, so 0x0000FF is red and
  // 0x00FFFF yellow. The categories match in exact lower case, and any other text ends in the
  // green below.
  if (Gauge.FloodCategory == "moderate")
    return 0x0000FF;
  if (Gauge.FloodCategory == "action")
    return 0x00FFFF;
  if (Gauge.FloodCategory == "minor")
    return 0x0099FF;
  if (Gauge.FloodCategory == "major")
    return 0xFF33CC;
  return 0x00FF00;
}

std::vector<TFireDetection> ParseFireDetections(std::string_view Table) {
  return ReadLines<TFireDetection>(Table, 0, [](std::string_view Line) {
    return Line.size() >= 2 ? FireRecord(Line) : std::nullopt;
  });
}

// Returns text because the earthquake reader joins it into a date string: "March" is found at
// index 2 and gives "3".
std::string MonthNumber(const std::string& Name) {
  static constexpr const char* Months[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
  for (int m = 0; m < 12; ++m)
    if (Name == Months[m])
      return std::to_string(m + 1);
  return "0";
}

}  // namespace sq

#pragma once
// The parsers of the point observation feeds: surface stations (fixed columns), ships (blank
// separated columns), satellite winds, earthquakes, and the river gauge and fire detection
// tables as the table converter writes them. Each is a plain function from the downloaded text
// to records. A line that does not read is left out whole, so no record ever sits at a made-up
// position; dates and month names are read the same way whatever the user's locale.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/colors.h"
#include "foundations/conversions.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"

namespace sq {

// One surface station observation. Numbers hold MissingValue (-99999) when the service
// reported them missing.
struct TDMETAR {
  double WindSpeed = MissingValue;    // m/s
  double WindGust = MissingValue;     // m/s
  double Temperature = MissingValue;  // degrees F
  double DewPoint = MissingValue;     // degrees F
  double Altimeter = MissingValue;    // as delivered
  double Humidity = MissingValue;     // %
  double Latitude = 0;
  double Longitude = 0;
  int WindDirection = int(MissingValue);
  std::string Weather;
  std::string StationId;
  TDateTime Time = 0;  // UTC
};

// The station answer: nine header lines, then one observation per line in fixed columns that
// start at column 11 on the first observation line and at column 2 on later ones (where lines
// beginning with "<" are markup and skipped). Lines are read up to 255 characters.
std::vector<TDMETAR> ParseMetarCsv(std::string_view Text);

// One ship report; the values are the feed's texts, unchanged ("MM" for missing).
struct TShipObservation {
  TMapPoint Position;   // X longitude, Y latitude
  TDateTime Time = 0;   // 0 when the date fields are no numbers
  bool Latest = false;  // from the same hour as the file's first report
  std::string WindSpeed, WindDirection, WindGust, WaveHeight, DominantWavePeriod, AverageWavePeriod,
      MeanWaveDirection, Pressure, AirTemperature, WaterTemperature, DewPoint, Visibility,
      PressureTrend, CloudCover, SwellHeight, SwellPeriod, SwellDirection;
  std::array<std::string, 3> Extra;  // the columns after the swell direction
};

// The ship file: "#" lines are headers; other lines are split at runs of blanks. A report whose
// position does not read is left out.
std::vector<TShipObservation> ParseShipObservations(std::string_view Text);

struct TSatelliteWind {
  double Longitude = 0, Latitude = 0;  // degrees, west negative
  double Pressure = 0;                 // hPa
  int Direction = 0;                   // degrees
  double Speed = 0;
  bool WaterVapour = false;
};

// The winds file: a title line, then ", "-separated lines of type (field 2, "WV" for water
// vapour), pressure (3), direction (5), speed (6), latitude (7) and west-positive longitude (8).
std::vector<TSatelliteWind> ParseSatelliteWinds(std::string_view Text);

struct TEarthquake {
  double Longitude = 0, Latitude = 0;
  double Magnitude = 0, Depth = 0;
  std::string StationCount;
  TDateTime Time = 0;  // UTC
};

// The earthquake list: a title line, then comma-separated lines whose date is split over field 4
// ("Month day") and field 5 ("year h:mm:ss UTC"), then latitude, longitude, magnitude, depth
// and station count. Lines without a readable magnitude, position or time are left out.
std::vector<TEarthquake> ParseEarthquakes(std::string_view Text);

struct TRiverGauge {
  double Longitude = 0, Latitude = 0;
  std::string Name, FloodCategory, Observed, Unit, FloodStage;
};

// The river observation table ("|"-joined fields per line): flood category (field 1), latitude
// (3), longitude (4), name (5), observed value (7), unit (9), flood stage (11). Gauges without
// an observed value are left out.
std::vector<TRiverGauge> ParseRiverGauges(std::string_view Table);

// The Windows colour of a gauge: no-data pink for "-999.00", else by flood category.
TColor RiverGaugeColor(const TRiverGauge& Gauge);

struct TFireDetection {
  double Longitude = 0, Latitude = 0;
  TDateTime Time = 0;      // UTC
  double BrightnessK = 0;  // kelvin
  std::string Satellite;   // "TERRA MODIS", "AQUA MODIS" or the table's text
  std::string Confidence;
};

// The fire detection table: latitude (4), longitude (5), date yyyymmdd (6), time hhmm (8, leading
// zeros may be missing), brightness temperature (9), satellite (13), confidence (14).
std::vector<TFireDetection> ParseFireDetections(std::string_view Table);

// "1" ... "12" for the English long month name (exact case), "0" for anything else.
std::string MonthNumber(const std::string& Name);

}  // namespace sq

/*
 * Converts weather measurements between units, derives heat index, wind chill and humidity, and
 * turns observation values and phrases into display text and icon names. The numeric functions
 * work on doubles; the text routines parse their input, answer a marker when it can't be used, and
 * otherwise call the numeric functions and format the result. FormatObservationValue is driven by
 * a table in which the kind picks a list and the unit number picks a conversion, pattern and
 * suffix. ObservationValueText wraps it to absorb conversion errors, and ConditionIcon searches a
 * second constant table of phrases.
 */
#include "foundations/conversions.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundations/globals.h"
#include "foundations/numbers.h"

namespace sq {

// The sentinel is matched by exact equality, so it must arrive unmodified by arithmetic. The other
// converters here have no such test and would scale it like a real reading. 300 K gives 540 -
// 459.67 = 80.33.
double KelvinToFahrenheit(double X) { return X == MissingValue ? X : X * 1.8 - 459.67; }
double MetresToFeet(double X) { return X * 3.2808399; }
// Goes through feet, 5280 to the mile, with the same factor as MetresToFeet, so the two results
// agree with each other.
double MetresToMiles(double X) { return X * 3.2808399 / 5280; }
double HectopascalsToInchesHg(double X) { return X / 33.86389; }
// Scales by one standard atmosphere expressed in both units: 1013.25 hPa gives 14.7 psi.
double HectopascalsToPsi(double X) { return X * 14.7 / 1013.25; }
double MpsToMph(double X) { return X * 2.23693629; }
double MpsToKph(double X) { return X * 3.6; }
double MpsToKnots(double X) { return X * 1.94384449; }
double MpsToFeetPerSecond(double X) { return X * 3.2808399; }
double KnotsToMph(double X) { return X * 1.15077945; }
double MphToKnots(double X) { return X / 1.15077945; }
// Evaluated left to right in double: 212 gives 180 * 5 / 9 = 100. Grouping 5 / 9 in brackets would
// make it an integer division and turn every result into 0.
double FahrenheitToCelsius(double X) { return (X - 32) * 5 / 9; }
double CelsiusToFahrenheit(double X) { return X * 1.8 + 32; }
double CelsiusToKelvin(double X) { return X + 273.15; }

// Tests run from the strongest category down, so the first threshold reached decides; reversing
// them would stop at category 1. Each bound is inclusive: 110.9 is category 2 and 111 is category
// 3. NaN fails every comparison and gives 0.
int SaffirSimpsonCategory(double WindMph) {
  if (WindMph >= 156)
    return 5;
  if (WindMph >= 131)
    return 4;
  if (WindMph >= 111)
    return 3;
  if (WindMph >= 96)
    return 2;
  if (WindMph >= 74)
    return 1;
  return 0;
}

namespace {

// The Rothfusz regression alone.
double HeatIndexRegression(double T, double RH) {
  // A polynomial fit with T in degrees F and RH in percent, not as a fraction. T 90 and RH 50 give
  // about 94.6. It has no range check, so callers decide where the result is meaningful.
  return -42.379 + 2.04901523 * T + 10.14333127 * RH - 0.22475541 * T * RH - 6.83783e-3 * T * T -
         5.481717e-2 * RH * RH + 1.22874e-3 * T * T * RH + 8.5282e-4 * T * RH * RH -
         1.99e-6 * T * T * RH * RH;
}

// A temperature text formatted "#.#" after a conversion; "NA" for no number, "0" for "".
std::string ConvertTemperatureText(const std::string& Text, double (*Convert)(double)) {
  double value = 0;
  if (!TryStrToFloat(Text, value))
    return "NA";
  // The pattern has no mandatory digit, so a zero result formats as empty text, which the next
  // line turns into "0". For example, 32 degrees F converts to 0 C.
  std::string formatted = FormatFloat("#.#", Convert(value));
  return formatted.empty() ? "0" : formatted;
}

// Relative humidity in whole percent from temperature and dew point in degrees C.
bool RelativeHumidity(const std::string& TemperatureC, const std::string& DewPointC,
                      std::int64_t& Percent) {
  // Both texts must parse before the formula runs. Percent is written only on success, so callers
  // must check the result before using it.
  double t = 0, td = 0;
  if (!TryStrToFloat(TemperatureC, t) || !TryStrToFloat(DewPointC, td))
    return false;
  // Equal temperature and dew point make the fraction 1 and the humidity 100. With 20 and 10 it is
  // (120 / 130) to the 8th power, about 0.527, which rounds to 53 percent.
  double rh = std::pow((112 - 0.1 * t + td) / (112 + 0.9 * t), 8) * 100;
  // A denominator of zero or an extreme input can give infinity, NaN or a huge value. The limit
  // stays below the int64 maximum so that the rounded result fits in Percent.
  if (!std::isfinite(rh) || std::fabs(rh) >= 9.0e18)
    return false;
  Percent = Round(rh);
  return true;
}

}  // namespace

// Starts from the regression and applies at most one correction, since the dry and humid
// conditions exclude each other. HeatIndexText calls the regression directly, so its text doesn't
// include these corrections.
double HeatIndex(double TemperatureF, double RelativeHumidity) {
  double T = TemperatureF, RH = RelativeHumidity;
  double hi = HeatIndexRegression(T, RH);
  // The temperature limits keep the square root's argument from going negative: at 112 it is (17 -
  // 17) / 17 = 0. At T 95 and RH 5 the correction is 2 * 1, so 2 degrees are taken off.
  if (RH < 13 && T >= 80 && T <= 112)
    hi -= ((13 - RH) / 4) * std::sqrt((17 - std::fabs(T - 95)) / 17);
  // The correction grows with humidity and fades to nothing at 87 degrees. T 82 and RH 95 add 1 *
  // 1 = 1 degree.
  if (RH > 85 && T >= 80 && T <= 87)
    hi += ((RH - 85) / 10) * ((87 - T) / 5);
  return hi;
}

// The wind term is computed once and used twice. 30 degrees F with a 10 mph wind gives about 21.2.
// A negative wind has no real power of 0.16 and yields NaN; WindChillText filters out such winds
// before calling.
double WindChill(double TemperatureF, double WindMph) {
  double v = std::pow(WindMph, 0.16);
  return 35.74 + 0.6215 * TemperatureF - 35.75 * v + 0.4275 * TemperatureF * v;
}

std::string NauticalMilesToMetresText(const std::string& Text) {
  double value = 0;
  if (!TryStrToFloat(Text, value))
    return "MM";
  // Counts 6076 feet to the nautical mile and then converts feet to metres, so "1" gives about
  // 1851.96. The result is not rounded to a fixed number of decimals.
  return FloatToStr(value * 6076 / 3.2808399);
}

std::string FahrenheitTextToCelsius(const std::string& Text) {
  return ConvertTemperatureText(Text, FahrenheitToCelsius);
}

std::string CelsiusTextToFahrenheit(const std::string& Text) {
  return ConvertTemperatureText(Text, CelsiusToFahrenheit);
}

std::string RelativeHumidityText(const std::string& Temperature, const std::string& DewPoint,
                                 bool InputF) {
  // Fahrenheit input passes through the text conversion and is therefore rounded to one decimal
  // before the formula sees it: 70 becomes 21.1. A bad input becomes "NA", which fails to parse in
  // RelativeHumidity and so ends as "NA" here too.
  std::string t = InputF ? FahrenheitTextToCelsius(Temperature) : Temperature;
  std::string td = InputF ? FahrenheitTextToCelsius(DewPoint) : DewPoint;
  std::int64_t percent = 0;
  return RelativeHumidity(t, td, percent) ? std::to_string(percent) : "NA";
}

std::string HeatIndexText(const std::string& Temperature, const std::string& DewPoint,
                          bool InputF) {
  std::string t = InputF ? FahrenheitTextToCelsius(Temperature) : Temperature;
  std::string td = InputF ? FahrenheitTextToCelsius(DewPoint) : DewPoint;
  std::int64_t percent = 0;
  double temperatureF = 0;
  // At this point t is in degrees C whichever unit came in, so it is converted back for the
  // regression. Fahrenheit input thus makes a round trip through one-decimal text: 70 becomes 21.1
  // and then 69.98, formatted as 70.
  if (!RelativeHumidity(t, td, percent) || !TryStrToFloat(CelsiusTextToFahrenheit(t), temperatureF))
    return "NA";
  if (temperatureF < 65)
    return "NA";
  // Uses the humidity already rounded to whole percent, so this agrees with the figure
  // RelativeHumidityText shows for the same input.
  return FloatToStr(HeatIndexRegression(temperatureF, static_cast<double>(percent)));
}

std::string WindChillText(const std::string& Temperature, const std::string& WindMph, bool InputF) {
  double temperatureF = 0;
  int wind = 0;
  // The formula needs degrees F. Fahrenheit text is parsed directly, while Celsius text is
  // converted first and rounded to one decimal; an "NA" from that conversion fails the parse.
  if (!TryStrToFloat(InputF ? Temperature : CelsiusTextToFahrenheit(Temperature), temperatureF))
    return "NA";
  // The wind must parse before it is compared, hence the order of the tests. Text such as "10.5"
  // is rejected because only whole numbers are accepted. Exactly 50 degrees and exactly 3 mph
  // still give a result.
  if (!TryStrToInt(WindMph, wind) || temperatureF > 50 || wind < 3)
    return "NA";
  return FloatToStr(WindChill(temperatureF, wind));
}

std::string FormatNumberText(const std::string& Pattern, const std::string& Text) {
  double value = 0;
  return TryStrToFloat(Text, value) ? FormatFloat(Pattern, value) : Text;
}

namespace {

// One unit choice: how to convert the feed's value, how many decimals to show and what to append.
// The suffix carries its own leading space.
struct TUnitFormat {
  double (*Convert)(double);  // nullptr: the value as given
  const char* Pattern;
  const char* Suffix;
};

double MetresToKilometres(double X) { return X / 1000; }
// Reuses MetresToFeet, so yards and feet stay consistent at three feet to the yard.
double MetresToYards(double X) { return MetresToFeet(X) / 3; }

// The unit choices of each kind, by unit number.
const std::vector<TUnitFormat>& UnitFormats(int Kind) {
  // The outer order must match okSpeed, okTemperature, okPressure and okDistance, and the position
  // inside each list is the unit number callers pass. Inserting or moving an entry changes what
  // existing unit numbers mean. Millibars and hectopascals are equal in size, so neither converts.
  // The degree sign is the single byte 0xB0, not its two-byte UTF-8 form.
  static const std::vector<TUnitFormat> formats[] = {
      {{MpsToMph, "0.#", " mph"},
       {MpsToKph, "0.#", " kph"},
       {MpsToKnots, "0.#", " knots"},
       {nullptr, "0.#", " m/s"},
       {MpsToFeetPerSecond, "0.#", " ft/s"}},
      {{CelsiusToFahrenheit, "0.#", " F\xB0"},
       {nullptr, "0.#", " C\xB0"},
       {CelsiusToKelvin, "0.#", " K\xB0"}},
      {{HectopascalsToInchesHg, "0.00", " inHg"},
       {nullptr, "0.#", " mb"},
       {HectopascalsToPsi, "0.##", " psi"},
       {nullptr, "0.#", " hPa"}},
      {{MetresToFeet, "0.#", " ft"},
       {MetresToMiles, "0.###", " mi"},
       {MetresToKilometres, "0.#", " km"},
       {nullptr, "0.#", " m"},
       {MetresToYards, "0.#", " yd"}},
  };
  // Kind is used as an index without a range check, so callers must first confine it to okSpeed
  // through okDistance, as FormatObservationValue does.
  return formats[Kind];
}

}  // namespace

std::string FormatObservationValue(const std::string& Value, int Kind, int SpeedUnit,
                                   int TemperatureUnit, int PressureUnit, int DistanceUnit) {
  // The markers are tested before the kind, so blank, "MM" and "VRB" get their fixed wording even
  // for okText. The comparison is case-sensitive and ignores surrounding spaces.
  std::string trimmed = Trim(Value);
  if (trimmed.empty() || trimmed == "MM")
    return "N/A";
  if (trimmed == "VRB")
    return "Variable";
  // Direction has no unit choice, so it is finished here, before the table lookup. StrToInt
  // requires a whole number and otherwise raises EConvertError.
  if (Kind == okDirection)
    return trimmed + "\xB0 (" + CompassPoint(StrToInt(trimmed), false) + ")";
  // okText and unrecognised kinds give the original text back, surrounding spaces included. This
  // test also protects the two array lookups below.
  if (Kind < okSpeed || Kind > okDistance)
    return Value;
  // Listed in the order of the kind enumerators, so that Kind indexes both this array and the
  // format table.
  const int units[] = {SpeedUnit, TemperatureUnit, PressureUnit, DistanceUnit};
  const std::vector<TUnitFormat>& formats = UnitFormats(Kind);
  int unit = units[Kind];
  // Checked before the number is parsed, so an unknown unit gives empty text even when Value is
  // not numeric.
  if (unit < 0 || unit >= static_cast<int>(formats.size()))
    return "";
  const TUnitFormat& format = formats[unit];
  double number = StrToFloat(Value);
  // With speed unit 0, a value of 10 becomes 22.3693629 and is shown as "22.4 mph". A null Convert
  // passes the number through unconverted.
  return FormatFloat(format.Pattern, format.Convert ? format.Convert(number) : number) +
         format.Suffix;
}

std::string ObservationValueText(const std::string& Value, int Kind, int SpeedUnit,
                                 int TemperatureUnit, int PressureUnit, int DistanceUnit) {
  // Only EConvertError is turned into the original text; other exceptions still reach the caller.
  // The fixed markers and the empty text for an unknown unit come back unchanged.
  try {
    return FormatObservationValue(Value, Kind, SpeedUnit, TemperatureUnit, PressureUnit,
                                  DistanceUnit);
  } catch (const EConvertError&) {
    return Value;
  }
}

std::string CompassPoint(int Direction, bool VBForZero) {
  // Widened before taking the absolute value, because the smallest int has no positive counterpart
  // in int.
  long long d = std::llabs(static_cast<long long>(Direction));
  // 360 itself is not reduced, so it is named "N" even when VBForZero is set, whereas 720 reduces
  // to 0 and then gives "VB".
  if (d > 360)
    d %= 360;
  if (d == 0 && VBForZero)
    return "VB";
  // The ninth entry repeats "N" for directions from 338 to 360. Doubling the angle keeps the
  // half-sector offset in integers: 22 gives 89 / 90 = 0, N; 23 gives 91 / 90 = 1, NE; 360 gives
  // 765 / 90 = 8, the last entry.
  static const char* const points[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW", "N"};
  // Sector k spans (k - 0.5) x 45 to (k + 0.5) x 45 degrees; whole degrees never fall on a bound.
  return points[(d * 2 + 45) / 90];
}

namespace {

// One picture and the weather phrases that select it. Groups without a separate night picture
// repeat the day name, so NightIcon can be returned without a fallback.
struct TIconGroup {
  const char* DayIcon;
  const char* NightIcon;
  std::vector<const char*> Phrases;
};

// In order; where a phrase stands in two groups the later one wins.
const std::vector<TIconGroup>& IconGroups() {
  // Built on the first call and kept for the life of the program, so the returned reference and
  // the literal pointers stay valid. The order of groups matters to ConditionIcon when a phrase is
  // listed twice; order within a group does not.
  static const std::vector<TIconGroup> groups = {
      {"bkn.jpg",
       "nbkn.jpg",
       {"Mostly Cloudy", "Mostly Cloudy with Haze", "Mostly Cloudy and Breezy"}},
      {"skc.jpg",
       "nskc.jpg",
       {"Fair", "Clear", "Fair with Haze", "Clear with Haze", "Fair and Breezy",
        "Clear and Breezy"}},
      {"few.jpg",
       "nfew.jpg",
       {"A Few Clouds", "A Few Clouds with Haze", "A Few Clouds and Breezy"}},
      {"sct.jpg",
       "nsct.jpg",
       {"Partly Cloudy", "Partly Cloudy with Haze", "Partly Cloudy and Breezy"}},
      {"ovc.jpg", "novc.jpg", {"Overcast", "Overcast with Haze", "Overcast and Breezy"}},
      {"fg.jpg",
       "nfg.jpg",
       {"Fog/Mist", "Fog", "Freezing Fog", "Shallow Fog", "Partial Fog", "Patches of Fog",
        "Fog in Vicinity", "Freezing Fog in Vicinity", "Shallow Fog in Vicinity",
        "Partial Fog in Vicinity", "Patches of Fog in Vicinity", "Showers in Vicinity Fog",
        "Light Freezing Fog", "Heavy Freezing Fog"}},
      {"smoke.jpg", "smoke.jpg", {"Smoke"}},
      {"fzra.jpg",
       "fzra.jpg",
       {"Freezing Rain", "Freezing Drizzle", "Light Freezing Rain", "Light Freezing Drizzle",
        "Heavy Freezing Rain", "Heavy Freezing Drizzle", "Freezing Rain in Vicinity",
        "Freezing Drizzle in Vicinity"}},
      {"ip.jpg",
       "ip.jpg",
       {"Ice Pellets", "Light Ice Pellets", "Heavy Ice Pellets", "Ice Pellets in Vicinity",
        "Showers Ice Pellets", "Thunderstorm Ice Pellets", "Ice Crystals", "Hail",
        "Small Hail/Snow Pellets", "Light Small Hail/Snow Pellets", "Heavy small Hail/Snow Pellets",
        "Showers Hail", "Hail Showers"}},
      {"mix.jpg",
       "nmix.jpg",
       {"Freezing Rain Snow", "Light Freezing Rain Snow", "Heavy Freezing Rain Snow",
        "Freezing Drizzle Snow", "Light Freezing Drizzle Snow", "Heavy Freezing Drizzle Snow",
        "Snow Freezing Rain", "Light Snow Freezing Rain", "Heavy Snow Freezing Rain",
        "Snow Freezing Drizzle", "Light Snow Freezing Drizzle", "Heavy Snow Freezing Drizzle"}},
      {"raip.jpg",
       "raip.jpg",
       {"Rain Ice Pellets", "Light Rain Ice Pellets", "Heavy Rain Ice Pellets",
        "Drizzle Ice Pellets", "Light Drizzle Ice Pellets", "Heavy Drizzle Ice Pellets",
        "Ice Pellets Rain", "Light Ice Pellets Rain", "Heavy Ice Pellets Rain",
        "Ice Pellets Drizzle", "Light Ice Pellets Drizzle", "Heavy Ice Pellets Drizzle"}},
      {"rasn.jpg",
       "nrasn.jpg",
       {"Rain Snow", "Light Rain Snow", "Heavy Rain Snow", "Snow Rain", "Light Snow Rain",
        "Heavy Snow Rain", "Drizzle Snow", "Light Drizzle Snow", "Heavy Drizzle Snow",
        "Snow Drizzle", "Light Snow Drizzle"}},
      {"shra.jpg",
       "shra.jpg",
       {"Rain Showers", "Light Rain Showers", "Light Rain and Breezy", "Heavy Rain Showers",
        "Rain Showers in Vicinity", "Light Showers Rain", "Heavy Showers Rain", "Showers Rain",
        "Showers Rain in Vicinity", "Rain Showers Fog/Mist", "Light Rain Showers Fog/Mist",
        "Heavy Rain Showers Fog/Mist", "Rain Showers in Vicinity Fog/Mist",
        "Light Showers Rain Fog/Mist", "Heavy Showers Rain Fog/Mist", "Showers Rain Fog/Mist",
        "Showers Rain in Vicinity Fog/Mist"}},
      {"tsra.jpg",
       "ntsra.jpg",
       {"Thunderstorm",
        "Thunderstorm Rain",
        "Light Thunderstorm Rain",
        "Heavy Thunderstorm Rain",
        "Thunderstorm Rain Fog/Mist",
        "Light Thunderstorm Rain Fog/Mist",
        "Heavy Thunderstorm Rain Fog and Windy",
        "Heavy Thunderstorm Rain Fog/Mist",
        "Thunderstorm Showers in Vicinity",
        "Light Thunderstorm Rain Haze",
        "Heavy Thunderstorm Rain Haze",
        "Thunderstorm Fog",
        "Light Thunderstorm Rain Fog",
        "Heavy Thunderstorm Rain Fog",
        "Thunderstorm Light Rain",
        "Thunderstorm Heavy Rain",
        "Thunderstorm Light Rain Fog/Mist",
        "Thunderstorm Heavy Rain Fog/Mist",
        "Thunderstorm in Vicinity Fog/Mist",
        "Thunderstorm in Vicinity Haze",
        "Thunderstorm Haze in Vicinity",
        "Thunderstorm Light Rain Haze",
        "Thunderstorm Heavy Rain Haze",
        "Thunderstorm Light Rain Fog",
        "Thunderstorm Heavy Rain Fog",
        "Thunderstorm Hail",
        "Light Thunderstorm Rain Hail",
        "Heavy Thunderstorm Rain Hail",
        "Thunderstorm Rain Hail Fog/Mist",
        "Light Thunderstorm Rain Hail Fog/Mist",
        "Heavy Thunderstorm Rain Hail Fog/Hail",
        "Thunderstorm Showers in Vicinity Hail",
        "Light Thunderstorm Rain Hail Haze",
        "Heavy Thunderstorm Rain Hail Haze",
        "Thunderstorm Hail Fog",
        "Light Thunderstorm Rain Hail Fog",
        "Heavy Thunderstorm Rain Hail Fog",
        "Thunderstorm Light Rain Hail",
        "Thunderstorm Heavy Rain Hail",
        "Thunderstorm Light Rain Hail Fog/Mist",
        "Thunderstorm Heavy Rain Hail Fog/Mist",
        "Thunderstorm in Vicinity Hail",
        "Thunderstorm in Vicinity Hail Haze",
        "Thunderstorm Haze in Vicinity Hail",
        "Thunderstorm Light Rain Hail Haze",
        "Thunderstorm Heavy Rain Hail Haze",
        "Thunderstorm Light Rain Hail Fog",
        "Thunderstorm Heavy Rain Hail Fog",
        "Thunderstorm Small Hail/Snow Pellets",
        "Thunderstorm Rain Small Hail/Snow Pellets",
        "Light Thunderstorm Rain Small Hail/Snow Pellets",
        "Heavy Thunderstorm Rain Small Hail/Snow Pellets"}},
      {"sn.jpg",
       "nsn.jpg",
       {"Snow",
        "Light Snow",
        "Heavy Snow",
        "Snow Showers",
        "Light Snow Showers",
        "Heavy Snow Showers",
        "Showers Snow",
        "Light Showers Snow",
        "Heavy Showers Snow",
        "Snow Fog/Mist",
        "Light Snow Fog/Mist",
        "Heavy Snow Fog/Mist",
        "Snow Showers Fog/Mist",
        "Light Snow Showers Fog/Mist",
        "Heavy Snow Showers Fog/Mist",
        "Showers Snow Fog/Mist",
        "Light Showers Snow Fog/Mist",
        "Heavy Showers Snow Fog/Mist",
        "Snow Fog",
        "Light Snow Fog",
        "Heavy Snow Fog",
        "Snow Showers Fog",
        "Light Snow Showers Fog",
        "Heavy Snow Showers Fog",
        "Showers Snow Fog",
        "Light Showers Snow Fog",
        "Heavy Showers Snow Fog",
        "Showers in Vicinity Snow",
        "Snow Showers in Vicinity",
        "Snow Showers in Vicinity Fog/Mist",
        "Snow Showers in Vicinity Fog",
        "Low Drifting Snow",
        "Blowing Snow",
        "Snow Low Drifting Snow",
        "Snow Blowing Snow",
        "Light Snow Low Drifting Snow",
        "Light Snow Blowing Snow",
        "Light Snow Blowing Snow Fog/Mist",
        "Heavy Snow Low Drifting Snow",
        "Heavy Snow Blowing Snow",
        "Thunderstorm Snow",
        "Light Thunderstorm Snow",
        "Heavy Thunderstorm Snow",
        "Snow Grains",
        "Light Snow Grains",
        "Heavy Snow Grains",
        "Heavy Blowing Snow",
        "Blowing Snow in Vicinity"}},
      {"wind.jpg",
       "nwind.jpg",
       {"Windy", "Breezy", "Fair and Windy", "A Few Clouds and Windy", "Partly Cloudy and Windy",
        "Mostly Cloudy and Windy", "Overcast and Windy"}},
      {"hi_shwrs.jpg",
       "hi_nshwrs.jpg",
       {"Showers in Vicinity", "Showers in Vicinity Fog/Mist", "Showers in Vicinity Fog",
        "Showers in Vicinity Haze"}},
      {"fzrara.jpg",
       "fzrara.jpg",
       {"Freezing Rain Rain", "Light Freezing Rain Rain", "Heavy Freezing Rain Rain",
        "Rain Freezing Rain", "Light Rain Freezing Rain", "Heavy Rain Freezing Rain",
        "Freezing Drizzle Rain", "Light Freezing Drizzle Rain", "Heavy Freezing Drizzle Rain",
        "Rain Freezing Drizzle", "Light Rain Freezing Drizzle", "Heavy Rain Freezing Drizzle"}},
      {"hi_tsra.jpg",
       "hi_ntsra.jpg",
       {"Thunderstorm in Vicinity", "Thunderstorm in Vicinity Fog",
        "Thunderstorm in Vicinity Haze"}},
      {"ra1.jpg",
       "nra.jpg",
       {"Light Rain", "Drizzle", "Light Drizzle", "Heavy Drizzle", "Light Rain Fog/Mist",
        "Drizzle Fog/Mist", "Light Drizzle Fog/Mist", "Heavy Drizzle Fog/Mist", "Light Rain Fog",
        "Drizzle Fog", "Light Drizzle Fog", "Heavy Drizzle Fog"}},
      {"ra.jpg",
       "nra.jpg",
       {"Rain", "Heavy Rain", "Rain Fog/Mist", "Heavy Rain Fog/Mist", "Rain Fog",
        "Heavy Rain Fog"}},
      {"nsvrtsra.jpg",
       "nsvrtsra.jpg",
       {"Funnel Cloud", "Funnel Cloud in Vicinity", "Tornado/Water Spout"}},
      {"dust.jpg",
       "dust.jpg",
       {"Dust", "Low Drifting Dust", "Blowing Dust", "Sand", "Blowing Sand", "Low Drifting Sand",
        "Dust/Sand Whirls", "Dust/Sand Whirls in Vicinity", "Dust Storm", "Heavy Dust Storm",
        "Dust Storm in Vicinity", "Sand Storm", "Heavy Sand Storm", "Sand Storm in Vicinity"}},
      {"mist.jpg", "mist.jpg", {"Haze"}},
  };
  return groups;
}

}  // namespace

std::string ConditionIcon(const std::string& Phrase, bool Night) {
  const std::vector<TIconGroup>& groups = IconGroups();
  // Walking the groups backwards lets the search stop at its first hit and still give the later
  // group precedence. "light rain" matches "Light Rain" and gives "ra1.jpg" by day or "nra.jpg" by
  // night. The whole phrase must match, so a new wording from the feed needs its own table entry.
  for (auto group = groups.rbegin(); group != groups.rend(); ++group)
    for (const char* phrase : group->Phrases)
      if (SameText(Phrase, phrase))
        return Night ? group->NightIcon : group->DayIcon;
  return "";
}

}  // namespace sq

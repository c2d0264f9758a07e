#pragma once
// Unit conversions with their exact factors, derived weather quantities (heat index, wind
// chill, relative humidity, hurricane category) and the observation texts the windows and
// read-outs show. Pure functions. Text routines answer bad input with fixed markers: "MM",
// "NA", "N/A", "Variable", "0".

#include <string>

namespace sq {

// The missing-value sentinel that KelvinToFahrenheit passes through unchanged.
inline constexpr double MissingValue = -99999.0;

double KelvinToFahrenheit(double X);
double MetresToFeet(double X);
double MetresToMiles(double X);  // statute miles
double HectopascalsToInchesHg(double X);
double HectopascalsToPsi(double X);
double MpsToMph(double X);
double MpsToKph(double X);
double MpsToKnots(double X);
double MpsToFeetPerSecond(double X);
double KnotsToMph(double X);
double MphToKnots(double X);
double FahrenheitToCelsius(double X);
double CelsiusToFahrenheit(double X);
double CelsiusToKelvin(double X);

// 0 below 74 mph, then 1 from 74, 2 from 96, 3 from 111, 4 from 131, 5 from 156.
int SaffirSimpsonCategory(double WindMph);

// The Rothfusz regression with the national weather service's low- and high-humidity
// adjustments; T in degrees F, RH in percent; no range limits.
double HeatIndex(double TemperatureF, double RelativeHumidity);

// 35.74 + 0.6215 T - 35.75 V^0.16 + 0.4275 T V^0.16; T in degrees F, V in mph.
double WindChill(double TemperatureF, double WindMph);

// Nautical miles text to metres in the general number format; "MM" when no number.
std::string NauticalMilesToMetresText(const std::string& Text);

// Degrees F to C (and back) formatted "#.#"; "NA" when no number, "0" for a zero result.
std::string FahrenheitTextToCelsius(const std::string& Text);
std::string CelsiusTextToFahrenheit(const std::string& Text);

// Relative humidity in whole percent from temperature and dew point (degrees F when InputF,
// else C); "NA" when either is no number.
std::string RelativeHumidityText(const std::string& Temperature, const std::string& DewPoint,
                                 bool InputF);

// The heat index in degrees F (regression only) from temperature and dew point; "NA" below
// 65 degrees F or on bad input.
std::string HeatIndexText(const std::string& Temperature, const std::string& DewPoint, bool InputF);

// The wind chill in degrees F; "NA" above 50 degrees F, for a wind that is no whole number or
// below 3 mph, or on bad input.
std::string WindChillText(const std::string& Temperature, const std::string& WindMph, bool InputF);

// Text formatted with a picture pattern (FormatFloat); Text unchanged when it is no number.
std::string FormatNumberText(const std::string& Pattern, const std::string& Text);

// Observation value kinds and the unit choices of FormatObservationValue.
enum TObservationKind {
  okText = -1,
  okSpeed = 0,
  okTemperature = 1,
  okPressure = 2,
  okDistance = 3,
  okDirection = 4
};

// A feed value (m/s, degrees C, hPa, metres or degrees of direction) in the chosen unit with
// its suffix ("22.4 mph", "270° (W)"). "MM" or blank gives "N/A", "VRB" "Variable"; an
// unknown unit number gives ""; EConvertError when Value is no number.
std::string FormatObservationValue(const std::string& Value, int Kind, int SpeedUnit,
                                   int TemperatureUnit, int PressureUnit, int DistanceUnit);
// FormatObservationValue, except that a Value it cannot read as a number is given back as it is
// (a window shows the feed's own text rather than failing).
std::string ObservationValueText(const std::string& Value, int Kind, int SpeedUnit,
                                 int TemperatureUnit, int PressureUnit, int DistanceUnit);

// The eight-point compass name of a direction in degrees; "VB" for 0 when VBForZero.
std::string CompassPoint(int Direction, bool VBForZero);

// The day or night icon file name of an observation's weather phrase (whole phrase, any
// letter case); "" when the phrase is unknown.
std::string ConditionIcon(const std::string& Phrase, bool Night);

}  // namespace sq

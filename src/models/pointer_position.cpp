#include "models/pointer_position.h"

#include <cmath>

#include "foundations/numbers.h"
#include "models/program_settings.h"

namespace sq {

TPointerTrackingState PointerTrackingState;

void ResetPointerTrackingState() { PointerTrackingState = {}; }

namespace {

const std::string Degree = "\xB0";  // in the program's 8-bit text

std::string Hemisphere(double Value, const char* Negative, const char* Positive) {
  return Value < 0 ? Negative : Positive;
}

// The value is rounded to whole seconds first and then cut into degrees, minutes and seconds, so
// that a rounding up carries into the minutes and degrees (59.6 seconds reads as the next minute,
// never as 60 seconds).
std::string DegreesMinutesSeconds(double Value, const std::string& Letter) {
  const double seconds = std::round(std::fabs(Value) * 3600);
  const double d = std::trunc(seconds / 3600);
  const double m = std::trunc(std::fmod(seconds, 3600) / 60);
  const double s = std::fmod(seconds, 60);
  return FormatFloat("0" + Degree + " ", d) + FormatFloat("00 ", m) + "'" + FormatFloat("00", s) +
         "\" " + Letter;
}

}  // namespace

std::string FormatCursorPosition(bool Short, double Longitude, double Latitude) {
  const std::string lat = Hemisphere(Latitude, "S", "N");
  const std::string lon = Hemisphere(Longitude, "W", "E");
  if (Short)
    return FormatFloat("0.000" + Degree + lat, std::fabs(Latitude)) + " " +
           FormatFloat("0.000" + Degree + lon, std::fabs(Longitude));
  if (ProgramSettings.TraditionalCoordinates)
    return DegreesMinutesSeconds(Latitude, lat) + "  " + DegreesMinutesSeconds(Longitude, lon);
  return FormatFloat("0.00000000" + Degree + " " + lat, std::fabs(Latitude)) + "    " +
         FormatFloat("0.00000000" + Degree + " " + lon, std::fabs(Longitude));
}

std::string FormatLatLon(const TMapPoint& Point, bool Precise) {
  const std::string digits = Precise ? "0.00000" : "0.0";
  return FormatFloat(digits + Degree + " " + Hemisphere(Point.Y, "S", "N"), std::fabs(Point.Y)) +
         "    " +
         FormatFloat(digits + Degree + " " + Hemisphere(Point.X, "W", "E"), std::fabs(Point.X));
}

}  // namespace sq

/*
 * Turns a stream of received bytes into positions. Receive joins the chunks in Buffer, cuts off
 * whole lines and gives each to ParseLine, which checks it, splits it at the commas and writes the
 * values to State. PositionAccepted runs inside ParseLine, so for a line with a position it comes
 * before LineRead. AddTrackPoint stands apart and works only on the track it is given.
 */
#include "panels/gps_reader.h"

#include "foundations/conversions.h"
#include "foundations/globals.h"
#include "foundations/numbers.h"

#include <cmath>
#include <cstdlib>

namespace sq {

namespace {

int HexDigit(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  return -1;
}

// Empty fields are kept, so "a,,b" gives three and later fields hold their positions. The result
// has at least one field, which ParseLine relies on for f[0].
std::vector<std::string> Fields(std::string_view Sentence) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = Sentence.find(',', start);
    fields.emplace_back(Sentence.substr(start, comma - start));
    if (comma == std::string_view::npos)
      return fields;
    start = comma + 1;
  }
}

double Number(const std::string& Text) { return StrToFloat(Trim(Text)); }

double SignedDegrees(const std::string& Value, const std::string& Hemisphere, char Negative) {
  const double degrees = NmeaDegrees(Value);
  return !Hemisphere.empty() && Hemisphere[0] == Negative ? -degrees : degrees;
}

}  // namespace

double NmeaDegrees(const std::string& Text) {
  // "4807.038" becomes 48.07038; the fraction 0.07038 divided by 0.6 is 0.1173, giving 48.1173
  // degrees.
  const double a = Number(Text) / 100;
  const double whole = std::trunc(a);
  return whole + (a - whole) / 0.6;
}

bool NmeaChecksumValid(std::string_view Line) {
  const std::size_t star = Line.rfind('*');
  if (star == std::string_view::npos)
    return true;
  // A "*" without two hex digits after it fails, whereas a line with no "*" passes above.
  const int high = star + 1 < Line.size() ? HexDigit(Line[star + 1]) : -1;
  const int low = star + 2 < Line.size() ? HexDigit(Line[star + 2]) : -1;
  if (high < 0 || low < 0)
    return false;
  const std::size_t dollar = Line.find('$');
  const std::size_t first = dollar == std::string_view::npos || dollar > star ? 0 : dollar + 1;
  unsigned sum = 0;
  for (std::size_t i = first; i < star; ++i)
    sum ^= static_cast<unsigned char>(Line[i]);
  return sum == unsigned(high * 16 + low);
}

void TGpsReader::Receive(std::string_view Bytes) {
  Buffer.append(Bytes);
  std::size_t start = 0;
  for (std::size_t end; (end = Buffer.find('\n', start)) != std::string::npos; start = end + 1) {
    // The view points into Buffer, so neither callback may change Buffer while the loop runs.
    std::string_view line(Buffer.data() + start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    ParseLine(line);
    if (LineRead && !Trim(std::string(line)).empty())
      LineRead();
  }
  // Whole lines are gone after this, so the limit below measures only the unfinished rest.
  Buffer.erase(0, start);
  // A receiver that never ends its lines must not grow the buffer without bound.
  if (Buffer.size() > MaxNmeaLine)
    Buffer.clear();
}

bool TGpsReader::ParseLine(std::string_view Line) {
  const std::string line = Trim(std::string(Line));
  if (line.empty() || !NmeaChecksumValid(line))
    return false;
  const std::size_t star = line.rfind('*');
  std::vector<std::string> f = Fields(std::string_view(line).substr(0, star));
  const std::string head = Trim(f[0]);
  // Only the last three characters count, so "$GPGGA" and "$GNGGA" are both read as GGA.
  const std::string type = head.size() >= 3 ? head.substr(head.size() - 3) : head;
  // The latitude is stored before later fields are converted, so a bad number there could leave
  // half a position. The catch block puts back these two values and no others.
  const double longitude = State.Longitude, latitude = State.Latitude;
  try {
    if (type == "GGA" && f.size() >= 10) {
      // Fix quality 0: no fix.
      if (Trim(f[6]) == "0")
        return false;
      State.FixTime = f[1];
      State.Latitude = SignedDegrees(f[2], f[3], 'S');
      State.Longitude = SignedDegrees(f[4], f[5], 'W');
      State.Satellites = StrToInt(Trim(f[7]));
      State.Altitude = MetresToFeet(Number(f[9]));
    } else if (type == "RMC" && f.size() >= 12) {
      if (Trim(f[2]) == "V")
        return false;
      State.FixTime = f[1];
      State.Latitude = SignedDegrees(f[3], f[4], 'S');
      State.Longitude = SignedDegrees(f[5], f[6], 'W');
      State.Speed = std::fabs(KnotsToMph(Number(f[7])));
      State.Heading = std::fabs(Number(f[8]));
      State.Declination = f[10] + " " + f[11].substr(0, 1);
    } else if (type == "GLL" && f.size() >= 6) {
      // Six fields are enough here; the status is tested only when a seventh is present.
      if (f.size() >= 7 && Trim(f[6]) == "V")
        return false;
      State.Latitude = SignedDegrees(f[1], f[2], 'S');
      State.Longitude = SignedDegrees(f[3], f[4], 'W');
      State.FixTime = f[5];
    } else {
      return false;
    }
  } catch (const EConvertError&) {
    State.Longitude = longitude;
    State.Latitude = latitude;
    return false;
  }
  // Reached only when every field converted, and outside the try block, so an exception from the
  // callback is not taken for a bad number.
  if (PositionAccepted)
    PositionAccepted();
  return true;
}

void AddTrackPoint(std::vector<TMapPoint>& Track, const TMapPoint& Point, bool Limited, int Limit) {
  if (Limited) {
    const std::size_t keep = std::size_t(std::max(Limit, 1));
    // With 25 points and a limit of 20, the oldest 6 go, 19 stay and the new one makes 20. A
    // lowered limit thus takes effect at the next point.
    if (Track.size() >= keep)
      Track.erase(Track.begin(), Track.end() - std::ptrdiff_t(keep - 1));
  }
  Track.push_back(Point);
}

}  // namespace sq

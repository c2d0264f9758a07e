#pragma once
// The GPS receiver's NMEA 0183 sentences: the receive buffer cut into lines, the GGA, RMC and
// GLL sentences read into the receiver state, and the track of accepted positions. Plain C++:
// the readout window feeds it the bytes of its serial port.

#include "foundations/coordinates.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sq {

struct TGpsState {
  double Longitude = 0, Latitude = 0;  // degrees, west and south negative
  double Altitude = 0;                 // feet
  double Speed = 0;                    // miles per hour; negative: unknown
  double Heading = 0;                  // degrees true; negative: unknown
  int Satellites = 0;
  std::string Declination = "N/A";  // as received: value, blank, "E" or "W"
  std::string FixTime = "N/A";      // UTC "hhmmss[.ss]" as received
};

// The longest unfinished line kept; a longer one is dropped (sentences are at most 82 bytes).
constexpr std::size_t MaxNmeaLine = 1024;

// Degrees of an NMEA angle "ddmm.mmmm" / "dddmm.mmmm"; EConvertError when it is no number.
double NmeaDegrees(const std::string& Text);
// True when the sentence carries no checksum or its "*hh" matches the exclusive-or of the
// characters between "$" and "*".
bool NmeaChecksumValid(std::string_view Line);

class TGpsReader {
public:
  TGpsState State;
  std::string Buffer;  // received bytes of the unfinished line

  // Called after each accepted position (the state holds it).
  std::function<void()> PositionAccepted;
  // Called after each line that is not blank, whatever it gave.
  std::function<void()> LineRead;

  // Appends received bytes and parses every complete line (ended by LF, with or without CR).
  void Receive(std::string_view Bytes);
  // Reads one sentence; true when it gave a position. Sentences of other types, with too few
  // fields, a bad checksum, a void fix or a number that does not read change no position.
  bool ParseLine(std::string_view Line);
};

// Keeps a track of at most Limit points (Limit > 0) when Limited: the oldest are dropped so that
// the new point is the Limit-th; a limit below 1 keeps the newest point only.
void AddTrackPoint(std::vector<TMapPoint>& Track, const TMapPoint& Point, bool Limited, int Limit);

}  // namespace sq

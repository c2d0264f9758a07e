#pragma once
// The severe weather watches in force, from either source: the XML watch feed (one element per
// watch with type, number, Unix issue and expiry times, outline and PDS flag) or the national
// text bulletin of aviation watch boxes (a header line and a corner line per watch). Plain
// functions from the downloaded text to records.

#include <cstdint>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "products/feed_times.h"

namespace sq {

struct TPolygonWatch {
  std::string Title;              // "Tornado Watch #12", "PDS Severe T-Strm Watch #13", ...
  std::string IssuedText;         // effective time, local
  std::string ExpiresText;        // expiry time, local
  std::uint8_t Kind = 0;          // 0 tornado watch, 1 severe thunderstorm watch
  std::vector<TMapPoint> Points;  // outline corners in degrees (X longitude, Y latitude)
  bool PDS = false;               // particularly dangerous situation (feed only)
};

// The watches of the XML feed. A malformed document raises EConvertError; a watch element with
// a bad value keeps what was read before it, and an outline corner that is not two numbers is
// skipped.
std::vector<TPolygonWatch> ParseWatchFeed(const std::string& Xml, const TFeedClock& Clock);

// The watches of the aviation watch bulletin ("NO WATCHES CURRENTLY ACTIVE" on the fourth line:
// none). A watch whose header has an unreadable date or time is left out; a corner that is not
// two numbers is skipped.
std::vector<TPolygonWatch> ParseWatchBulletin(const std::string& Text, const TFeedClock& Clock);

}  // namespace sq

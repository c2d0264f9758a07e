#pragma once
// The national alert feed (an ATOM document, one "entry" per alert with CAP fields) as advisory
// records, and the county outline files that the county advisories are drawn from. Plain
// functions from downloaded or installed bytes to records.

#include <cstdint>
#include <string>
#include <vector>

#include "foundations/coordinates.h"

namespace sq {

struct TWeatherAdvisory {
  std::uint8_t Event = 0;  // event code 0..121, UnknownAdvisoryCode for an unlisted event
  std::string Effective;   // as in the feed
  std::string Expires;
  std::string Id;  // the address of the alert's own document
  std::string AreaDesc;
  std::string Summary;
  std::vector<std::int32_t> Areas;  // FIPS6 county codes
};

// The advisories of the feed, in entry order. A document that is no XML gives none; an entry
// with a bad value keeps what was read before it, and an area code that is no number is skipped.
std::vector<TWeatherAdvisory> ParseCapFeed(const std::string& Xml);

// One part of a county outline file: triangle vertices (X longitude, Y latitude) and their
// primitive kind (4 list, 5 strip, 6 fan as in the outline file; 0 polyline for any other).
struct TCountyOutlinePart {
  std::vector<TMapPoint> Vertices;
  std::uint8_t PrimitiveType = 0;
};

// The parts of a county outline file (records of two little-endian doubles: a vertex, or with
// x rounding to 0 the end of a part whose type is y). Vertices after the last terminator, records
// that are not finite numbers and a short tail are ignored.
std::vector<TCountyOutlinePart> ParseCountyOutline(const std::string& Bytes);

// The installed file name of a county code: five digits ("06001.wcounty").
std::string CountyOutlineFileName(std::int32_t AreaCode);

}  // namespace sq

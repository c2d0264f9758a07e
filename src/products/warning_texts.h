#pragma once
// The polygon warnings and significant weather statements read from raw text products: the
// tornado, severe thunderstorm, flash flood and special marine warnings of the hourly warning
// archives (with the severe weather statements that cancel or reshape them), and the statements
// of the national text-product page. Plain functions from the downloaded text to records.

#include <cstdint>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "products/feed_times.h"
#include "products/memory_shapefile.h"

namespace sq {

struct TPolygonWarning {
  std::vector<TMapPoint> Points;  // corners in degrees: X longitude (west negative), Y latitude
  std::string Text;               // the product; statements about it are put in front
  std::string ExpiresText;        // the end time in local time, long time format
  std::string Key;                // "." + event number + office + "." + phenomenon + "."
  TDateTime Expires = 0;          // UTC
  bool Shown = false;             // drawn
  bool Ended = false;             // a statement hid it for good
  std::uint8_t Kind = 0;          // a TWarningKind
};

enum TWarningKind : std::uint8_t {
  TornadoWarning = 0,
  SevereThunderstormWarning = 1,
  FlashFloodWarning = 2,
  SpecialMarineWarning = 3,
  SignificantWeatherStatement = 4
};

// "Tornado Warning", ..., and "Significant Weather Advisory" for any other kind.
std::string WarningKindName(std::uint8_t Kind);

// The most corners one warning polygon may have. Real products stay below a hundred; a polygon
// beyond this would hold a build for minutes, so its warning is left out and a line says so.
inline constexpr std::size_t MaxWarningPolygonPoints = 1000;

// A polygon of more than MaxWarningPolygonPoints corners.
class EPolygonTooLarge : public EConvertError {
public:
  EPolygonTooLarge();
};

// True for a decimal digit.
bool IsDigitChar(char C);

// The numbers of a "LAT...LON" block (Text starts after the 9 characters "LAT...LON"): from the
// first digit up to the first character that is neither a digit nor a line end or blank, the
// digit runs joined by single blanks. "" when there is no digit.
std::string ExtractLatLonNumbers(const std::string& Text);

// The polygon of the first "LAT...LON" block of Text: pairs of latitude and west longitude in
// hundredths of a degree, an odd last number dropped. EConvertError when a number does not read
// as an integer; EPolygonTooLarge when the block holds more than MaxWarningPolygonPoints pairs.
std::vector<TMapPoint> LatLonPolygon(const std::string& Text);

// Text with every line end (CR CR LF, CR LF, LF or CR) as CR LF. Bulletins end their lines with
// CR CR LF, which counts as one line end here; no line end is added at the end of the text.
std::string NormalizeBulletinLineEnds(const std::string& Text);
// The same done in Text itself, without a copy unless a line end (a lone CR or LF) grows.
void NormalizeBulletinLineEndsInPlace(std::string& Text);

// The warnings of the joined hourly archive texts (newest hour first), with the severe weather
// statements applied. Products are separated by the start-of-product character $01. A warning
// whose polygon does not read stays listed, hidden; one whose polygon is too large is left out.
// A statement's polygon that does not read or is too large leaves the warning's shape as it was.
// Each polygon left out or ignored gives a line in Problems (when given).
std::vector<TPolygonWarning> ParseWarningTexts(std::string JoinedTexts, const TFeedClock& Clock,
                                               std::vector<std::string>* Problems = nullptr);

// The statements with a "LAT...LON" block of the national text-product page (kind 4, end time
// from the zone line's "ddhhnn" of this or the next month). A statement whose polygon is too
// large is left out, with a line in Problems (when given).
std::vector<TPolygonWarning> ParseStatementsPage(std::string Page, const TFeedClock& Clock,
                                                 std::vector<std::string>* Problems = nullptr);

// The warnings of the national shapefile's bytes: the shape's vertices, the kind from field 3,
// the text from field 6 and the end from field 1's hour and minute (characters 5-8) on the day
// nearest to now. Empty when the shapes do not read; a table that does not read leaves kinds,
// texts and ends unset. A shape of more than MaxWarningPolygonPoints vertices is left out, with a
// line in Problems (when given).
std::vector<TPolygonWarning> ParseLegacyWarnings(const TShapefileBytes& Files,
                                                 const TFeedClock& Clock,
                                                 std::vector<std::string>* Problems = nullptr);

// ParseLegacyWarnings of Folder + "warnings.shp", ".shx" and ".dbf"; empty when the .shp or the
// .dbf file is missing. Raises EInOutError when a file cannot be read.
std::vector<TPolygonWarning> LoadLegacyWarnings(const std::string& Folder, const TFeedClock& Clock,
                                                std::vector<std::string>* Problems = nullptr);

}  // namespace sq

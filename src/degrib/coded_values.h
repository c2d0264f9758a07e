#pragma once
// The number of values that the packed data of a GRIB2 message codes, checked against its grid
// before ecCodes decodes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sq {

// The unsigned big-endian number in Count bytes of Bytes from Offset, as GRIB stores numbers.
std::uint64_t BigEndian(std::string_view Bytes, std::size_t Offset, int Count);

// The bitmap of the first field of a GRIB2 message, as its bitmap section gives it.
struct TFieldBitmap {
  enum class TKind { None, Own, Other };  // every point has a value; its own bits; any other
  TKind Kind = TKind::Other;
  // Own: one bit a point in the grid's order, the first in the highest bit of the first byte,
  // set where the point has a value; at least as many bits as the grid has points.
  std::string_view Bits;
  std::uint64_t Present = 0;  // Own: the points it marks as having a value
};

// What the sections of a message's first field say about its values.
struct TFirstField {
  std::uint64_t GridPoints = 0;             // section 3
  std::optional<std::uint64_t> GridValues;  // points less those the bitmap marks missing
  // A regular latitude/longitude grid (template 3.0): its points along a parallel and along a
  // meridian, and its scanning mode flags.
  struct TLatLon {
    std::uint64_t Ni = 0;
    std::uint64_t Nj = 0;
    unsigned ScanningMode = 0;
  };
  std::optional<TLatLon> LatLon;
  std::uint64_t CodedValues = 0;  // section 5
  int Template = -1;
  // A coded value X stands for (R + X × 2^E) ÷ 10^D.
  double ReferenceValue = 0;
  int BinaryScale = 0;
  int DecimalScale = 0;
  int BitsPerValue = 0;
  std::string_view Data;  // section 7 after its header
  // Other also for a predefined bitmap, the bitmap of an earlier field and a bitmap shorter than
  // the grid.
  TFieldBitmap Bitmap;
};

// The sections of Message up to its first data section. Throws TDegribError for message Number
// when a section states an impossible length.
TFirstField ReadFirstField(std::string_view Message, int Number);

// Whether the field's data is a JPEG 2000 codestream.
bool IsJpeg2000(const TFirstField& Field);

// Throws TDegribError for message Number when the packed data of the first field of the GRIB2
// message Message codes another number of values than its grid has: the values of the data
// representation section against the grid's points (less those the bitmap marks missing), and
// for a JPEG 2000 codestream or a PNG image its width × height against those values. ecCodes
// decodes an image of any size into a buffer of the grid's size, writing past its end or
// leaving values unset, and stops the process when a grid point has no coded value.
void CheckCodedValues(std::string_view Message, int Number);

}  // namespace sq

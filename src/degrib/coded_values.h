#pragma once
// The number of values that the packed data of a GRIB2 message codes, checked against its grid
// before ecCodes decodes it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sq {

// The unsigned big-endian number in Count bytes of Bytes from Offset, as GRIB stores numbers.
std::uint64_t BigEndian(std::string_view Bytes, std::size_t Offset, int Count);

// Throws TDegribError for message Number when the packed data of the first field of the GRIB2
// message Message codes another number of values than its grid has: the values of the data
// representation section against the grid's points (less those the bitmap marks missing), and
// for a JPEG 2000 codestream or a PNG image its width × height against those values. ecCodes
// decodes an image of any size into a buffer of the grid's size, writing past its end or
// leaving values unset, and stops the process when a grid point has no coded value.
void CheckCodedValues(std::string_view Message, int Number);

}  // namespace sq

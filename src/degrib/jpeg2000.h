#pragma once
// JPEG 2000 codestreams decoded with OpenJPEG, for the GRIB2 fields packed as images.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace sq {

// Decodes the JPEG 2000 codestream Codestream and hands its samples, row after row, to Use.
// False, with Use not called, when the codestream does not decode as one component of Count
// samples.
bool DecodeJpeg2000(std::string_view Codestream, std::size_t Count,
                    const std::function<void(const std::int32_t* Samples)>& Use);

}  // namespace sq

// Feeds arbitrary .shp and .shx contents to Vectorbarge's conversion. The first two bytes give
// the length of the .shx part; the rest after it is the .shp file.

#include <cstdint>
#include <exception>

#include "converter/shape_converter.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) {
    return 0;
  }
  const std::size_t indexSize = std::min<std::size_t>(Size - 2, Data[0] | (Data[1] << 8));
  sqfuzz::WriteFile(sqfuzz::Folder() / "in.shx", Data + 2, indexSize);
  sqfuzz::WriteFile(sqfuzz::Folder() / "in.shp", Data + 2 + indexSize, Size - 2 - indexSize);
  try {
    sq::ConvertShapefile((sqfuzz::Folder() / "in.shp").string(),
                         (sqfuzz::Folder() / "out.bshp").string());
  } catch (const std::exception&) {
    // Refused input is a correct outcome; only crashes and sanitizer reports are findings.
  }
  return 0;
}

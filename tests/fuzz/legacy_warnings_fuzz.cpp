// Feeds arbitrary bytes to the reader of the legacy warnings shapefile. The first two bytes give
// the length of the .shx part and the next two that of the .dbf part; the rest is the .shp file.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "products/warning_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 4) {
    return 0;
  }
  std::string_view rest(reinterpret_cast<const char*>(Data) + 4, Size - 4);
  const auto take = [&rest](std::size_t Length) {
    const std::string_view part = rest.substr(0, std::min(Length, rest.size()));
    rest.remove_prefix(part.size());
    return part;
  };
  const std::string_view index = take(Data[0] | (Data[1] << 8));
  const std::string_view table = take(Data[2] | (Data[3] << 8));
  const sq::TFeedClock clock{sq::EncodeCivilTime(2009, 6, 15, 23, 10), -5};
  sq::ParseLegacyWarnings({rest, index, table}, clock);
  return 0;
}

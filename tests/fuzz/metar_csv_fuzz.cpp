// Feeds arbitrary text to the fixed-column reader of the surface station answer.

#include <cstdint>
#include <string_view>

#include "products/observation_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  sq::ParseMetarCsv(text);
  return 0;
}

// Feeds arbitrary text to the reader of the blank-separated ship report file.

#include <cstdint>
#include <string_view>

#include "products/observation_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  sq::ParseShipObservations(text);
  return 0;
}

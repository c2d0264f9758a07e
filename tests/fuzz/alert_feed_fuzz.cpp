// Feeds arbitrary bytes to the alert feed reader and the county outline reader.

#include <cstdint>
#include <string>

#include "products/alert_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  sq::ParseCapFeed(bytes);
  sq::ParseCountyOutline(bytes);
  return 0;
}

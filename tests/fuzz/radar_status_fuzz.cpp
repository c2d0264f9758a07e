// Feeds arbitrary text to the reader of the radar status page, with site ids of every kind the
// site table holds (and an empty one).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "products/radar_products.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view page(reinterpret_cast<const char*>(Data), Size);
  const std::vector<std::string> ids{"KTLX", "", "K", "PAHG", "TJUA"};
  sq::RadarSiteStates(page, ids);
  return 0;
}

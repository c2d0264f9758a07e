// Feeds arbitrary text to the local radar index page reader; every name it gives must be a
// plain frame name of the asked site and product.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "products/animation_loops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view page(reinterpret_cast<const char*>(Data), Size);
  for (const std::string& name : sq::LocalRadarFrameNames(page, "TLX", "N0R"))
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        name.rfind("TLX_", 0) != 0 || !name.ends_with("_N0R.gif") ||
        sq::LocalRadarFrameTime(name) <= 0)
      std::abort();
  return 0;
}

// Feeds arbitrary text to the readers of every buoy data file kind.

#include <cstdint>
#include <string_view>

#include "products/buoy_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  sq::ParseStandardMeteorological(text, false);
  sq::ParseStandardMeteorological(text, true);
  sq::ParseContinuousWinds(text);
  sq::ParseSpectralWaves(text);
  sq::ParseOceanCurrents(text);
  sq::ParseOceanographic(text);
  sq::ParseTsunameter(text);
  sq::ParseSolarRadiation(text);
  return 0;
}

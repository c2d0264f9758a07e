// Feeds arbitrary text to the coded surface analysis reader; no element may lie at 0 N 0 E.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "products/surface_analysis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const sq::TSurfaceAnalysis analysis =
      sq::ParseSurfaceAnalysis(std::string_view(reinterpret_cast<const char*>(Data), Size));
  for (const auto& centre : analysis.Centres)
    if (centre.Position.X > 0 || centre.Position.Y < 0 ||
        (centre.Position.X == 0 && centre.Position.Y == 0))
      std::abort();
  for (const auto& front : analysis.Fronts)
    if (front.Points.size() < 2)
      std::abort();
  return 0;
}

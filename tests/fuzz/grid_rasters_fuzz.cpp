// Feeds arbitrary bytes to the grid rasterisers: as the decoder's CSV text of a small grid, and
// as one frame of a binary grid (with and without an index table) whose size fits the input.

#include <cstdint>
#include <string_view>

#include "products/data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  sq::RasterizeCsvText(bytes, 4, 3, 8, true, true, 2.5, 9999);
  const int columns = Size >= 8 ? 2 : 1;
  const int rows = int(Size / 4 / std::size_t(columns));
  const sq::TModelGridTable table{{{1, 1}, {-7, 300}}, {{0, 0}}};
  for (const bool indexed : {false, true}) {
    const sq::TGridLevels levels{
        .NoData = 9999, .UseIndexTable = indexed, .Scale = indexed, .InMaximum = 10};
    sq::RasterizeGridFrame(bytes.substr(0, std::size_t(columns * rows) * 4), columns, rows, levels,
                           table);
  }
  return 0;
}

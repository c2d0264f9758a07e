// Feeds arbitrary placefile text to the placefile parser (no device: nothing is drawn).

#include <cstdint>

#include "engine/placefile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const sq::TWorldFile world = sq::BuiltInWorldFile();
  static const bool ready = [] {
    sq::SetActiveWorldFile(&world, sq::BuiltInWorldImageWidth, sq::BuiltInWorldImageHeight);
    sq::PlacefileCacheFolder = (sqfuzz::Folder() / "cache").string() + "/";
    return true;
  }();
  (void)ready;
  const std::string file = (sqfuzz::Folder() / "in.txt").string();
  sqfuzz::WriteFile(file, Data, Size);
  sq::TMapPlacefileLayer layer(file);
  layer.Parse(file);
  return 0;
}

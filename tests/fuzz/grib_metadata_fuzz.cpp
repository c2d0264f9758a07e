// Feeds arbitrary bytes to the reader of the decoder's metadata text and of its time texts.

#include <cstdint>
#include <string>

#include "products/model_grid_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  const sq::TGribMetadata meta = sq::ParseGribMetadata(bytes);
  static_cast<void>(meta.ValidTime());
  sq::ParseGribTime(bytes);
  sq::ParseModelRun(bytes);
  return 0;
}

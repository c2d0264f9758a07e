// Feeds arbitrary text to the reader of the geocoding service's answer.

#include <cstdint>
#include <string_view>

#include "mainwindow/find_box.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  sq::ParseGeocodeAnswer(text);
  return 0;
}

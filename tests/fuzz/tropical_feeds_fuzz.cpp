// Feeds arbitrary text to the readers of the advisory index, the advisory feed, the recon
// bulletins and the converter texts.

#include <cstdint>
#include <string>

#include "products/tropical_feeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  sq::ParseCycloneIndex(text, true);
  sq::ParseAdvisoryFix(text);
  sq::ParseReconBulletin(text);
  sq::TableRecords(text);
  sq::ParseConvertedShapes(text);
  return 0;
}

// Feeds arbitrary text to the ATCF deck and listing readers.

#include <cstdint>
#include <string>

#include "products/atcf_decks.h"
#include "products/feed_times.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  std::string latest;
  // The best track is read first because AddModelRuns takes the system it returns and the same
  // latest string; the one input serves as both decks.
  sq::TInvestSystem system = sq::ParseBestTrack(text, latest);
  sq::AddModelRuns(system, latest, text);
  const sq::TDateTime day = sq::EncodeCivilTime(2013, 6, 5, 0, 0);
  sq::AtcfListingNames(text, 'a', day);
  sq::AtcfListingNames(text, 'b', day);
  return 0;
}

// Feeds arbitrary text to the readers of the watch feed and the aviation watch bulletin.

#include <cstdint>
#include <string>

#include "foundations/numbers.h"
#include "products/watch_feeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const sq::TFeedClock clock{sq::EncodeCivilTime(2026, 2, 28, 23, 30), 9};
  try {
    sq::ParseWatchFeed(text, clock);
  } catch (const sq::EConvertError&) {
    // A text that is no XML document is refused: the stated result.
  }
  sq::ParseWatchBulletin(text, clock);
  return 0;
}

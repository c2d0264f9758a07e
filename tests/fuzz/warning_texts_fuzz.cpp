// Feeds arbitrary text to the readers of the raw warning archives and the statements page.

#include <cstdint>
#include <string>
#include <vector>

#include "products/warning_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const sq::TFeedClock clock{sq::EncodeCivilTime(2026, 12, 31, 23, 30), -6};
  std::vector<std::string> problems;
  sq::ParseWarningTexts(text, clock, &problems);
  sq::ParseStatementsPage(text, clock, &problems);
  return 0;
}

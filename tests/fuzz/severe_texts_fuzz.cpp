// Feeds arbitrary text to the readers of the severe weather products: the storm report CSV, the
// outlook point bulletin, the discussion feed and page, the storm attribute tables and the local
// storm report record.

#include <cstdint>
#include <string>

#include "foundations/globals.h"
#include "products/feed_times.h"
#include "products/severe_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  sq::ParseStormReports(text);
  sq::TConvectiveOutlook outlook;
  sq::ParseOutlookPoints(text, outlook);
  sq::ValidDiscussionPages(text, sq::EncodeCivilTime(2026, 12, 31, 23, 30), "https://spc.example");
  sq::ParseDiscussionPage(text);
  const auto half = text.begin() + std::ptrdiff_t(text.size() / 2);
  sq::ParseStormAttributes(std::string(text.begin(), half), std::string(half, text.end()));
  sq::LocalStormReportOf(sq::Explode("|", text));
  sq::ParseShortDate(text);
  return 0;
}

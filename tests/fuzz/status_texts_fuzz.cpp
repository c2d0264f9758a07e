// Feeds arbitrary bytes to the status cycle's readers: the model folder and run listings, the
// decoded station report, the home zone's alert feed and its documents, the radar office page
// and the maker's reply.

#include <chrono>
#include <cstdint>
#include <string>

#include "mainwindow/status_polling.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  const sq::TModelRunTime now{std::chrono::seconds{1'800'000'000}};
  const sq::TModelRunTime run = sq::NewestListedRun(bytes, now);
  sq::RunConfirmedByListing(run, run, bytes, "00");
  sq::HomeConditionsText(bytes);
  sq::HomeAlertEntries(bytes, [&bytes](const std::string&, int) { return bytes; });
  sq::RadarOfficeMessageText(bytes);
  sq::MakerMessageToShow(bytes);
  sq::ZoneAlertCode(bytes);
  return 0;
}

// Feeds arbitrary text to the local weather readers: both observation sources, the forecast
// page and its pictures, both history formats and the hourly graph page.

#include <cstdint>
#include <string>
#include <string_view>

#include "products/local_weather.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  sq::ParseCurrentObservation(text, "KBOS");
  sq::ParseCurrentObservation(text, "EGLL");
  sq::LocalForecastPictures(
      sq::ForecastPeriodsInARow(sq::ForecastFragment(text, "http://forecast", "/style.css")),
      "http://forecast", "/cache/");
  sq::ForecastPeriodsInARow(text);
  sq::ParseUsHistory(text, {});
  sq::ParseCsvHistory(text, {});
  sq::GraphImagePath(text);
  for (const sq::TGraphData& area : sq::ParseGraphData(text))
    sq::GraphHoverText(area.Text);
  return 0;
}

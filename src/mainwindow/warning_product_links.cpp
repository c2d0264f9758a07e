/*
 * Gathers the callbacks and values through which the warning products reach the main window's
 * state, and looks up the text of a listed record. Fonts and the counties folder are read from
 * MapState while the links are being made, so they must be set by then; the index flag is read
 * anew at each call.
 */
#include "mainwindow/warning_product_links.h"

#include "models/advisory_filters.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "models/program_settings.h"

namespace sq {

TWarningProductLinks MainWindowWarningProductLinks(
    std::function<void(bool Started)> CountiesLoaderRunning) {
  TWarningProductLinks links;
  links.ReadSetting = [](const TLayerSettings& Settings, std::string_view Name) {
    return GetLayerSetting(Settings, Name);
  };
  links.WarningLabelFont = MapState.SemiBoldFont12;
  links.WatchTitleFont = MapState.SemiBoldFont16;
  links.WatchTimesFont = MapState.MediumFont16;
  // Codes outside the table, negative ones included, get the grey instead of reaching
  // AdvisoryColor.
  links.AdvisoryColor = [](int Code) {
    return Code >= 0 && Code < AdvisoryColorCount ? AdvisoryColor(Code) : UnknownAdvisoryColor;
  };
  links.AdvisoryShown = AdvisoryShownByFilter;
  links.CountiesFolder = MapState.InstalledDataFolder + "counties/";
  links.WarningsIndexRequested = [] { return MapState.WarningsIndexRequested; };
  links.CountiesLoaderRunning = std::move(CountiesLoaderRunning);
  return links;
}

std::string ListedWarningText(int Item, int Index) {
  const auto& list = Item == WarningsItem ? WarningProductsState.PolygonWarnings
                                          : WarningProductsState.SignificantWeatherAdvisories;
  // Any other Item has picked the statements list above, so it must be turned away here.
  if ((Item != WarningsItem && Item != StatementsItem) || Index < 0 ||
      std::size_t(Index) >= list.size())
    return {};
  return list[std::size_t(Index)].Text;
}

}  // namespace sq

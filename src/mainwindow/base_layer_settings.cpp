// The outline settings taken from the settings record. Kept apart from the layer code: the
// settings record and the engine's headers cannot share one translation unit.

#include "mainwindow/base_layers.h"
#include "mainwindow/program_settings.h"

namespace sq {

TOutlineSettings OutlineSettingsOf(const TProgramSettings& Settings) {
  TOutlineSettings outline;
  outline.ShowStates = Settings.ShowStates;
  outline.ShowCounties = Settings.ShowCounties;
  outline.ShowRoads = Settings.ShowRoads;
  outline.ShowCountries = Settings.ShowCountries;
  outline.StatesColor = Settings.StatesColor;
  outline.CountiesColor = Settings.CountiesColor;
  outline.RoadsColor = Settings.RoadsColor;
  outline.CountriesColor = Settings.CountriesColor;
  outline.StatesAlpha = Settings.StatesAlpha;
  outline.CountiesAlpha = Settings.CountiesAlpha;
  outline.RoadsAlpha = Settings.RoadsAlpha;
  outline.CountriesAlpha = Settings.CountriesAlpha;
  return outline;
}

}  // namespace sq

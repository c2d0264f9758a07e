/*
 * Gathers what the observation products need from the main window into one
 * TObservationProductLinks value. Fonts, sprites and the account are read from global state when
 * MainWindowObservationProductLinks runs, while the two colour functions look up their palette at
 * each call and so follow a later palette change. Plot fonts are made on demand and kept for the
 * whole run.
 */
#include "mainwindow/observation_product_links.h"

#include <map>
#include <utility>

#include "engine/draw_primitives.h"
#include "engine/render.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "foundations/palettes.h"
#include "mainwindow/severe_weather.h"
#include "models/station_account.h"

namespace sq {

TObservationProductLinksState ObservationProductLinksState;

void ResetObservationProductLinksState() { ObservationProductLinksState = {}; }

namespace {

constexpr int PlotFontWeight = 700;

// One device font per face and height for the whole run, so that rebuilding the station plots
// at every refresh adds nothing to the font table.
int PlotFont(const std::string& Face, int Height) {
  static std::map<std::pair<std::string, int>, int> fonts;
  const auto key = std::make_pair(Face, Height);
  // A remembered handle is reused only while MapFontMade still confirms it; otherwise the font is
  // made again and the new handle replaces the old one under the same key.
  if (const auto found = fonts.find(key); found != fonts.end() && MapFontMade(found->second))
    return found->second;
  const int font = CreateMapFont(Face, Height, 0, false, PlotFontWeight);
  fonts[key] = font;
  return font;
}

}  // namespace

TObservationProductLinks MainWindowObservationProductLinks() {
  TObservationProductLinks links;
  links.ReadSetting = [](const TLayerSettings& Settings, std::string_view Name) {
    return GetLayerSetting(Settings, Name);
  };
  links.TemperatureColor = [](double Value) {
    return PaletteColorAt(PalettesState.AirTemperaturePalette, true, Value);
  };
  links.WindSpeedColor = [](double Value) {
    return PaletteColorAt(PalettesState.WindSpeedPalette, true, Value);
  };
  links.PlotFont = PlotFont;
  links.LabelFont = DrawPrimitivesState.BoldFont15;
  links.DotSprite = DrawPrimitivesState.RadarSiteTexture;
  // Stays -1 when this runs before the map icons are loaded, as does the earthquake sprite below.
  links.RiverGaugeSprite = ObservationProductLinksState.RiverGaugeSprite;
  // find leaves the texture map unchanged when the icon is absent, where operator[] would add an
  // entry; -1 then stands for no sprite.
  const auto fire = SevereWeatherState.LsrIconTextures.find("FireIcon");
  links.FireSprite = fire == SevereWeatherState.LsrIconTextures.end() ? -1 : fire->second;
  links.EarthquakeSprite = ObservationProductLinksState.EarthquakeSprite;
  links.WindBarbSprites = MapState.WindBarbTextures;
  const TStationAccount account = ReadStationAccount();
  links.StationAccount = account.User;
  links.StationPassword = account.Password;
  return links;
}

}  // namespace sq

/*
 * Connects the image product builders to the program's settings, palettes and local radar lists
 * through a set of callbacks and pointers. CopyItemSettingsToSite is one of those callbacks.
 */
#include "mainwindow/image_product_links.h"

#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "mainwindow/map_files.h"
#include "foundations/palettes.h"
#include "models/product_catalogue.h"

namespace sq {

void CopyItemSettingsToSite(const TWeatherProductCategoryItem& Item,
                            TWeatherProductCategoryItem& Site) {
  // The settings must be copied first, since the steering values are then read from the site's own
  // settings. A value that is absent there leaves the site's field unchanged, and opacity also
  // needs a layer to be set on.
  LayerSettingsFromText(Site.Settings, LayerSettingsToText(Item.Settings));
  const TLayerSteering steering = ReadLayerSteering(Site.Settings, Site.Layer != nullptr);
  if (steering.UpdateMinutes)
    Site.UpdateMinutes = *steering.UpdateMinutes;
  if (steering.ZIndex)
    Site.ZIndex = *steering.ZIndex;
  if (steering.Opacity && Site.Layer)
    Site.Layer->Opacity = *steering.Opacity;
  if (steering.SilentUpdate)
    Site.SilentUpdate = *steering.SilentUpdate;
  if (steering.AutoUpdate)
    Site.AutoUpdate = *steering.AutoUpdate;
}

TImageProductLinks MainWindowImageProductLinks(std::function<TMapShapeLayer*()> RadarSiteLayer) {
  TImageProductLinks links;
  links.ReadSetting = [](const TLayerSettings& Settings, std::string_view Name) {
    return GetLayerSetting(Settings, Name);
  };
  links.WriteSetting = [](TLayerSettings& Settings, std::string_view Name, std::string_view Value) {
    SetLayerSetting(Settings, Name, Value, false, 0);
  };
  // These pointers refer to the program's global lists, so the links see later changes to them and
  // own none of them.
  links.BuiltInPalettes = &PalettesState.BuiltInPalettes;
  links.UserPalettes = &PalettesState.UserPalettes;
  links.LocalRadarItems = &LocalRadarItems;
  links.LocalRadarRequests = &LocalRadarRequests;
  links.LocalRadarBatchLoad = &MapFilesState.LocalRadarBatchLoad;
  links.CopyItemSettings = CopyItemSettingsToSite;
  links.RadarSiteLayer = std::move(RadarSiteLayer);
  return links;
}

}  // namespace sq

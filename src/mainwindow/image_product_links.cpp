#include "mainwindow/image_product_links.h"

#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "mainwindow/map_files.h"
#include "foundations/palettes.h"
#include "mainwindow/product_catalogue.h"

namespace sq {

void CopyItemSettingsToSite(const TWeatherProductCategoryItem& Item,
                            TWeatherProductCategoryItem& Site) {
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
  links.ReadSetting = [](const TLayerSettings& settings, std::string_view name) {
    return GetLayerSetting(settings, name);
  };
  links.WriteSetting = [](TLayerSettings& settings, std::string_view name, std::string_view value) {
    SetLayerSetting(settings, name, value, false, 0);
  };
  links.BuiltInPalettes = &PalettesState.BuiltInPalettes;
  links.UserPalettes = &PalettesState.UserPalettes;
  links.LocalRadarItems = &LocalRadarItems;
  links.LocalRadarRequests = &LocalRadarRequests;
  links.LocalRadarBatchLoad = &MapFilesState.LocalRadarBatchLoad;
  links.CopyItemSettings = CopyItemSettingsToSite;
  links.RadarSiteLayer = std::move(RadarSiteLayer);
  links.PressureLabelFont = [] { return MapState.SemiBoldFont12; };
  return links;
}

}  // namespace sq

#include "products/image_products.h"

#include <stdexcept>

#include "engine/map_types.h"
#include "products/radar_products.h"
#include "products/satellite_products.h"

namespace sq {

namespace {
TImageProductLinks Links;
constexpr std::int32_t FadeInSteps = 10;
}  // namespace

void InstallImageProducts(TImageProductLinks NewLinks) {
  Links = std::move(NewLinks);
  RegisterRadarProducts();
  RegisterSatelliteProducts();
}

const TImageProductLinks& ImageProductLinks() { return Links; }

std::string ItemSetting(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  return Links.ReadSetting ? Links.ReadSetting(Item.Settings, Name) : std::string();
}

TImageRasterLayer& ItemRasterLayer(TWeatherProductCategoryItem& Item, bool& NewLayer) {
  NewLayer = Item.Layer == nullptr;
  if (NewLayer)
    Item.Layer = std::make_unique<TImageRasterLayer>();
  auto* layer = dynamic_cast<TImageRasterLayer*>(Item.Layer.get());
  if (!layer)
    throw std::logic_error("the item's layer is no raster layer");
  return *layer;
}

void ConvertAndUpload(TImageRasterLayer& Layer, TTextureFilter MinFilter, TTextureFilter MagFilter) {
  Layer.UpdateFromBitmap();
  Layer.SourceBitmap = QImage();
  CreateLayerTexture(Layer, MinFilter, MagFilter);
}

void SetGeographicExtents(TMapImageLayer& Layer, double Lon1, double Lat1, double Lon2, double Lat2) {
  const TMapPoint a = GeoToMap(Lon1, Lat1);
  const TMapPoint b = GeoToMap(Lon2, Lat2);
  Layer.Left = std::min(a.X, b.X);
  Layer.Right = std::max(a.X, b.X);
  Layer.Top = std::min(a.Y, b.Y);
  Layer.Bottom = std::max(a.Y, b.Y);
}

void PlaceImageLayer(TWeatherProductCategoryItem& Item, bool NewLayer, bool Visible) {
  TMapLayer& layer = *Item.Layer;
  if (Item.MapSlot == 0 && WeatherMap)
    Item.MapSlot = WeatherMap->AddLayer(&layer);
  if (NewLayer)
    layer.ZIndex = Item.ZIndex;
  layer.Visible = NewLayer || Visible;
  if (!layer.Visible) {
    layer.Fade = 0;
    return;
  }
  if (Item.SilentUpdate && !NewLayer) {
    layer.Fade = 1000;
    return;
  }
  layer.Fade = 0;
  FadeLayerOpacity(layer, 1000, FadeInSteps);
}

}  // namespace sq

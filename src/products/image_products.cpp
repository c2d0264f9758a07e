/*
 * Holds the links shared by the image products and offers them common helpers for palettes,
 * settings, textures and extents. InstallImageProducts must run first, since the palette and
 * setting helpers read those links.
 */
#include "products/image_products.h"

#include "products/animation_loops.h"
#include "products/radar_products.h"
#include "products/satellite_products.h"
#include "products/surface_analysis.h"

namespace sq {

namespace {
TImageProductLinks Links;
}  // namespace

void InstallImageProducts(TImageProductLinks NewLinks) {
  // The links are stored before the products register, so a registration that asks for them gets
  // the new ones.
  Links = std::move(NewLinks);
  RegisterRadarProducts();
  RegisterSatelliteProducts();
  RegisterSurfaceAnalysisProduct();
  RegisterAnimationLoops();
}

const TImageProductLinks& ImageProductLinks() { return Links; }

// The last palette of a repeated name wins. The result points into List and is null when nothing
// matches or List is null.
const TColorPalette* NamedPalette(const std::vector<TMapColorPalette>* List,
                                  std::string_view Name) {
  const TColorPalette* found = nullptr;
  if (List)
    for (const auto& palette : *List)
      if (palette.Name == Name)
        found = &palette.Colors;
  return found;
}

const TColorPalette* BuiltInPalette(std::string_view Name) {
  return NamedPalette(Links.BuiltInPalettes, Name);
}

std::string ItemSetting(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  return Links.ReadSetting ? Links.ReadSetting(Item.Settings, Name) : std::string();
}

void ConvertAndUpload(TImageRasterLayer& Layer, TTextureFilter MinFilter, TTextureFilter MagFilter,
                      std::uint8_t Mode) {
  Layer.UpdateFromBitmap();
  // The bitmap is released only after UpdateFromBitmap has run.
  Layer.SourceBitmap = QImage();
  CreateLayerTexture(Layer, MinFilter, MagFilter, Mode);
}

void SetGeographicExtents(TMapImageLayer& Layer, double Lon1, double Lat1, double Lon2,
                          double Lat2) {
  const TMapPoint a = GeoToMap(Lon1, Lat1);
  const TMapPoint b = GeoToMap(Lon2, Lat2);
  // Ordering the two corners lets callers pass either pair of opposite ones.
  Layer.Left = std::min(a.X, b.X);
  Layer.Right = std::max(a.X, b.X);
  Layer.Top = std::min(a.Y, b.Y);
  Layer.Bottom = std::max(a.Y, b.Y);
}

}  // namespace sq

#pragma once
// What the image product builders (radar, satellite and their display settings) take from the
// main window, installed once by it, and the build steps every image product shares: the
// texture of a raster layer and its geographic rectangle.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/raster_layers.h"
#include "foundations/map_data.h"
#include "foundations/palettes.h"
#include "products/catalogue_item.h"

namespace sq {

constexpr int LocalRadarRows = 9;  // products 0..6 used; 7 and 8 have codes only
using TLocalRadarEntries =
    std::array<std::array<TWeatherProductCategoryItem, RadarSiteCount>, LocalRadarRows>;
using TLocalRadarMarks = std::array<std::array<bool, RadarSiteCount>, LocalRadarRows>;

struct TImageProductLinks {
  // The value of the first setting named Name ("" when none).
  std::function<std::string(const TLayerSettings& Settings, std::string_view Name)> ReadSetting;
  // Sets Value on every setting named Name (none is added).
  std::function<void(TLayerSettings& Settings, std::string_view Name, std::string_view Value)>
      WriteSetting;
  const std::vector<TMapColorPalette>* BuiltInPalettes = nullptr;
  const std::vector<TMapColorPalette>* UserPalettes = nullptr;
  TLocalRadarEntries* LocalRadarItems = nullptr;
  TLocalRadarMarks* LocalRadarRequests = nullptr;
  bool* LocalRadarBatchLoad = nullptr;
  bool* LocalRadarRefreshPending = nullptr;  // may be null: no timer refresh hand-over
  int* LocalRadarRefreshSavedSite = nullptr;
  // The local-radar product whose refresh is pending; a build of another product leaves the
  // hand-over alone. May be null: any product's build takes it.
  const int* LocalRadarRefreshProduct = nullptr;
  // Gives a site entry the product item's settings and applies them to the entry and its layer.
  std::function<void(const TWeatherProductCategoryItem& Item, TWeatherProductCategoryItem& Site)>
      CopyItemSettings;
  // The map's radar-site point layer (one point per site in its first object), or null.
  std::function<TMapShapeLayer*()> RadarSiteLayer;
};

// Installs the links and registers the radar, satellite, surface analysis and loop branches
// with product assembly.
void InstallImageProducts(TImageProductLinks Links);
const TImageProductLinks& ImageProductLinks();

// The colours of the last palette of List named Name; null when none (or no list).
const TColorPalette* NamedPalette(const std::vector<TMapColorPalette>* List, std::string_view Name);
// The same among the built-in palettes.
const TColorPalette* BuiltInPalette(std::string_view Name);

// The item's setting Name, through the installed reader.
std::string ItemSetting(const TWeatherProductCategoryItem& Item, std::string_view Name);

// Converts the layer's source image into its pixels, makes and uploads the texture (in the
// texture mode, CreateLayerTexture) with the filter pair, and lets the source image go.
void ConvertAndUpload(TImageRasterLayer& Layer, TTextureFilter MinFilter, TTextureFilter MagFilter,
                      std::uint8_t Mode = TMapTexture::Tiled);

// The rectangle of two geographic corners in map coordinates, left < right and top < bottom.
void SetGeographicExtents(TMapImageLayer& Layer, double Lon1, double Lat1, double Lon2,
                          double Lat2);

}  // namespace sq

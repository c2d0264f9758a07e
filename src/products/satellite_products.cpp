/*
 * Downloads satellite pictures and lays them on the map as raster layers, each over a fixed box or
 * one taken from the item's settings. A request function picks the address and the local file, and
 * the matching build function loads that file, applies the display settings and sets the extents.
 * The GOES pair works out its choice of file format from the item number and the "customarea"
 * setting, once on request and again on build, so both must keep using the same helper functions.
 */
#include "products/satellite_products.h"

#include <array>
#include <filesystem>

#include "foundations/globals.h"
#include "net/services.h"
#include "products/data.h"
#include "products/display_settings.h"
#include "products/product_assembly.h"

namespace sq {

namespace {

constexpr int BasicCategory = 0;
constexpr int GoesCategory = 7;

// The field order is west, east, south, north, which differs from the west, south, east, north
// order of the bounding box texts and of the call in SetBox.
struct TGeoBox {
  double West, East, South, North;
};

constexpr TGeoBox UnitedStatesBox{-126, -66, 24, 50};
constexpr TGeoBox GoesEastTiffBox{-111.0, -28.98, -16.03, 65.99};
constexpr TGeoBox GoesWestTiffBox{-196.75, -85.21, -16.03, 65.99};
constexpr TGeoBox GoesWestRgbBox{-178.75, -103.21, -16.03, 65.99};
constexpr TGeoBox CaribbeanBox{-77.0001224172, -58.6293342132, 9.0022121402, 26.4218224778};
constexpr TGeoBox GoesEastDefaultBox{-98.11, -39.65, 15.63, 60};
constexpr TGeoBox GoesWestDefaultBox{-146.45, -98.11, 24.048, 60};
// These texts must hold the same edges as the default boxes above: the text decides what the
// service draws, and the box decides where the picture is placed.
constexpr const char* GoesEastDefaultText = "-98.11,15.63,-39.65,60";
constexpr const char* GoesWestDefaultText = "-146.45,24.048,-98.11,60";

// Items 0 to 2 are east and 3 to 5 west, each in the order infrared, water vapour, visible.
// IsEast, HasTiffChoice and IsWaterVapor depend on this order, and MapLayers must follow it too.
constexpr std::array<const char*, 6> MapScripts{"east_ir.cgi", "east_wv.cgi", "east_vis.cgi",
                                                "west_ir.cgi", "west_wv.cgi", "west_vis.cgi"};
constexpr std::array<const char*, 6> MapLayers{"goes_east_ir", "goes_east_wv", "goes_east_vis",
                                               "goes_west_ir", "goes_west_wv", "goes_west_vis"};

bool IsEast(int Item) { return Item <= 2; }
bool HasTiffChoice(int Item) { return Item == 0 || Item == 1 || Item == 3 || Item == 4; }
bool IsWaterVapor(int Item) { return Item == 1 || Item == 4; }

// True when the item shows the service's fixed GeoTIFF.
bool UsesGoesTiff(const TWeatherProductCategoryItem& Item, int Index) {
  // Items 6 and 7 are GeoTIFFs whatever the settings say. Items 0, 1, 3 and 4 are when
  // "customarea" is "0", while the visible items 2 and 5 ignore that value and use the map
  // service.
  return Index == 6 || Index == 7 ||
         (HasTiffChoice(Index) && ItemSetting(Item, "customarea") == "0");
}

void SetBox(TMapImageLayer& Layer, const TGeoBox& Box) {
  SetGeographicExtents(Layer, Box.West, Box.South, Box.East, Box.North);
}

const TColorPalette* SimpleReflectivity() { return BuiltInPalette("Simple Reflectivity"); }

void RequestBasicSatellite(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  DownloadFile(Item.URL, Item.CacheFile + ".tif", true, BasicCategory, Call.Item, Call.Visible, {},
               false);
}

void BuildBasicSatellite(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const int index = Call.Item;
  QImage image = LoadTiffImage(Item.CacheFile + ".tif");
  TImageRasterLayer& layer = ProductLayer<TImageRasterLayer>(Item, Call);
  ApplyContourSettings(Item);
  layer.SourceBitmap = std::move(image);
  ApplyPaletteSettings(Item, Item, TTextureFilter::Linear,
                       index == 2 ? SimpleReflectivity() : nullptr, false, false, Call);
  if (index == 2)
    ConvertAndUpload(layer, ChooseTextureFilter(1), TTextureFilter::Linear);
  else if (index == 3)
    ConvertAndUpload(layer, layer.Smoother.Filter, layer.Smoother.Filter);
  else
    ConvertAndUpload(layer, TTextureFilter::Linear, TTextureFilter::Linear);
  SetBox(layer, UnitedStatesBox);
  PresentProductLayer(Item, Call);
}

void RequestGoes(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const int index = Call.Item;
  std::string url;
  // Item 8 has a fixed address like the GeoTIFFs, but its picture is saved in the plain cache file
  // and loaded as a PNG. It must not reach GoesMapServicePath, whose tables end at item 5.
  if (UsesGoesTiff(Item, index) || index == 8)
    url = Item.URL;
  else
    url = ServiceUrl("gis", GoesMapServicePath(index, GoesBoundingBox(Item, index)));
  const std::string file = UsesGoesTiff(Item, index) ? GoesTiffFile(Item, index) : Item.CacheFile;
  DownloadFile(url, file, true, GoesCategory, index, Call.Visible, {}, false);
}

TGeoBox GoesBox(const TWeatherProductCategoryItem& Item, int Index) {
  // Items 6 to 8 are settled before IsEast is asked, because IsEast(6) is false and would give the
  // western box.
  switch (Index) {
    case 6: return GoesEastTiffBox;
    case 7: return GoesWestRgbBox;
    case 8: return CaribbeanBox;
    default: break;
  }
  if (UsesGoesTiff(Item, Index))
    return IsEast(Index) ? GoesEastTiffBox : GoesWestTiffBox;
  // Corner 1 is the upper left and corner 2 the lower right. These are the four settings that
  // GoesBoundingBox puts into the request, so the picture is placed where it was asked for.
  if (ItemSetting(Item, "customarea") == "-1") {
    const double west = StrToFloat(ItemSetting(Item, "ca1X"));
    const double north = StrToFloat(ItemSetting(Item, "ca1Y"));
    const double east = StrToFloat(ItemSetting(Item, "ca2X"));
    const double south = StrToFloat(ItemSetting(Item, "ca2Y"));
    return {west, east, south, north};
  }
  return IsEast(Index) ? GoesEastDefaultBox : GoesWestDefaultBox;
}

void BuildGoes(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const int index = Call.Item;
  const TGeoBox box = GoesBox(Item, index);
  QImage image;
  if (UsesGoesTiff(Item, index))
    image = LoadTiffImage(GoesTiffFile(Item, index));
  else
    LoadPngImage(Item.CacheFile, image, false, 0, 0);
  TImageRasterLayer& layer = ProductLayer<TImageRasterLayer>(Item, Call);
  ApplyContourSettings(Item);
  layer.SourceBitmap = std::move(image);
  ApplyPaletteSettings(Item, Item, TTextureFilter::Linear, SimpleReflectivity(), false, false,
                       Call);
  // Set after the palette settings and before the conversion, so that ConvertAndUpload is given a
  // layer that already holds these colours.
  if (IsWaterVapor(index))
    layer.TransparentColors = {{0, 0, 0, 0, 1}, {100, 100, 100, 0, 1}};
  ConvertAndUpload(layer, ChooseTextureFilter(1), TTextureFilter::Linear);
  SetBox(layer, box);
  PresentProductLayer(Item, Call);
}

}  // namespace

std::string GoesBoundingBox(const TWeatherProductCategoryItem& Item, int ItemIndex) {
  if (ItemSetting(Item, "customarea") == "-1")
    return ItemSetting(Item, "ca1X") + "," + ItemSetting(Item, "ca2Y") + "," +
           ItemSetting(Item, "ca2X") + "," + ItemSetting(Item, "ca1Y");
  return IsEast(ItemIndex) ? GoesEastDefaultText : GoesWestDefaultText;
}

std::string GoesMapServicePath(int Item, const std::string& BoundingBox) {
  // Item must be 0 to 5, as it indexes both tables unchecked. CRS:84 takes longitude before
  // latitude, which suits a box text that starts with west.
  const auto i = std::size_t(Item);
  return std::string("/cgi-bin/wms/goes/") + MapScripts[i] +
         "?VERSION=1.3.0&LAYERS=" + MapLayers[i] +
         "&REQUEST=GetMap&CRS=CRS:84&BBOX=" + BoundingBox +
         "&WIDTH=2048&HEIGHT=2048&STYLES=&FORMAT=png";
}

std::string GoesTiffFile(const TWeatherProductCategoryItem& Item, int ItemIndex) {
  // Item 3 with the cache file "c/x.png" gives "c/GOES_3.tif".
  const std::string name = "GOES_" + std::to_string(ItemIndex) + ".tif";
  return (std::filesystem::path(Item.CacheFile).parent_path() / name).string();
}

void RegisterSatelliteProducts() {
  // Item 0 of this category is left out here, since the radar products register it.
  for (int item = 1; item <= 3; ++item)
    RegisterProductBranch(BasicCategory, item, {RequestBasicSatellite, BuildBasicSatellite});
  // The GOES branch is registered once, under item -1, and its functions read the actual item from
  // Call.Item.
  RegisterProductBranch(GoesCategory, -1, {RequestGoes, BuildGoes});
}

}  // namespace sq

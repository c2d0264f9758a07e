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
constexpr const char* GoesEastDefaultText = "-98.11,15.63,-39.65,60";
constexpr const char* GoesWestDefaultText = "-146.45,24.048,-98.11,60";

constexpr std::array<const char*, 6> MapScripts{"east_ir.cgi", "east_wv.cgi", "east_vis.cgi",
                                                "west_ir.cgi", "west_wv.cgi", "west_vis.cgi"};
constexpr std::array<const char*, 6> MapLayers{"goes_east_ir", "goes_east_wv", "goes_east_vis",
                                               "goes_west_ir", "goes_west_wv", "goes_west_vis"};

bool IsEast(int item) { return item <= 2; }
bool HasTiffChoice(int item) { return item == 0 || item == 1 || item == 3 || item == 4; }
bool IsWaterVapor(int item) { return item == 1 || item == 4; }

// True when the item shows the service's fixed GeoTIFF.
bool UsesGoesTiff(const TWeatherProductCategoryItem& item, int index) {
  return index == 6 || index == 7 ||
         (HasTiffChoice(index) && ItemSetting(item, "customarea") == "0");
}

void SetBox(TMapImageLayer& layer, const TGeoBox& box) {
  SetGeographicExtents(layer, box.West, box.South, box.East, box.North);
}

const TColorPalette* SimpleReflectivity() { return BuiltInPalette("Simple Reflectivity"); }

void RequestBasicSatellite(TWeatherProductCategoryItem& item, TProductCall& call) {
  DownloadFile(item.URL, item.CacheFile + ".tif", true, BasicCategory, call.Item, call.Visible, {},
               false);
}

void BuildBasicSatellite(TWeatherProductCategoryItem& item, TProductCall& call) {
  const int index = call.Item;
  QImage image = LoadTiffImage(item.CacheFile + ".tif");
  TImageRasterLayer& layer = ProductLayer<TImageRasterLayer>(item, call);
  ApplyContourSettings(item);
  layer.SourceBitmap = std::move(image);
  ApplyPaletteSettings(item, item, TTextureFilter::Linear,
                       index == 2 ? SimpleReflectivity() : nullptr, false, false, call);
  if (index == 2)
    ConvertAndUpload(layer, ChooseTextureFilter(1), TTextureFilter::Linear);
  else if (index == 3)
    ConvertAndUpload(layer, layer.Smoother.Filter, layer.Smoother.Filter);
  else
    ConvertAndUpload(layer, TTextureFilter::Linear, TTextureFilter::Linear);
  SetBox(layer, UnitedStatesBox);
  PresentProductLayer(item, call);
}

void RequestGoes(TWeatherProductCategoryItem& item, TProductCall& call) {
  const int index = call.Item;
  std::string url;
  if (UsesGoesTiff(item, index) || index == 8)
    url = item.URL;
  else
    url = ServiceUrl("gis", GoesMapServicePath(index, GoesBoundingBox(item, index)));
  const std::string file = UsesGoesTiff(item, index) ? GoesTiffFile(item, index) : item.CacheFile;
  DownloadFile(url, file, true, GoesCategory, index, call.Visible, {}, false);
}

TGeoBox GoesBox(const TWeatherProductCategoryItem& item, int index) {
  switch (index) {
    case 6: return GoesEastTiffBox;
    case 7: return GoesWestRgbBox;
    case 8: return CaribbeanBox;
    default: break;
  }
  if (UsesGoesTiff(item, index))
    return IsEast(index) ? GoesEastTiffBox : GoesWestTiffBox;
  if (ItemSetting(item, "customarea") == "-1") {
    const double west = StrToFloat(ItemSetting(item, "ca1X"));
    const double north = StrToFloat(ItemSetting(item, "ca1Y"));
    const double east = StrToFloat(ItemSetting(item, "ca2X"));
    const double south = StrToFloat(ItemSetting(item, "ca2Y"));
    return {west, east, south, north};
  }
  return IsEast(index) ? GoesEastDefaultBox : GoesWestDefaultBox;
}

void BuildGoes(TWeatherProductCategoryItem& item, TProductCall& call) {
  const int index = call.Item;
  const TGeoBox box = GoesBox(item, index);
  QImage image;
  if (UsesGoesTiff(item, index))
    image = LoadTiffImage(GoesTiffFile(item, index));
  else
    LoadPngImage(item.CacheFile, image, false, 0, 0);
  TImageRasterLayer& layer = ProductLayer<TImageRasterLayer>(item, call);
  ApplyContourSettings(item);
  layer.SourceBitmap = std::move(image);
  ApplyPaletteSettings(item, item, TTextureFilter::Linear, SimpleReflectivity(), false, false,
                       call);
  if (IsWaterVapor(index))
    layer.TransparentColors = {{0, 0, 0, 0, 1}, {100, 100, 100, 0, 1}};
  ConvertAndUpload(layer, ChooseTextureFilter(1), TTextureFilter::Linear);
  SetBox(layer, box);
  PresentProductLayer(item, call);
}

}  // namespace

std::string GoesBoundingBox(const TWeatherProductCategoryItem& Item, int ItemIndex) {
  if (ItemSetting(Item, "customarea") == "-1")
    return ItemSetting(Item, "ca1X") + "," + ItemSetting(Item, "ca2Y") + "," +
           ItemSetting(Item, "ca2X") + "," + ItemSetting(Item, "ca1Y");
  return IsEast(ItemIndex) ? GoesEastDefaultText : GoesWestDefaultText;
}

std::string GoesMapServicePath(int Item, const std::string& BoundingBox) {
  const auto i = std::size_t(Item);
  return std::string("/cgi-bin/wms/goes/") + MapScripts[i] +
         "?VERSION=1.3.0&LAYERS=" + MapLayers[i] +
         "&REQUEST=GetMap&CRS=CRS:84&BBOX=" + BoundingBox +
         "&WIDTH=2048&HEIGHT=2048&STYLES=&FORMAT=png";
}

std::string GoesTiffFile(const TWeatherProductCategoryItem& Item, int ItemIndex) {
  const std::string name = "GOES_" + std::to_string(ItemIndex) + ".tif";
  return (std::filesystem::path(Item.CacheFile).parent_path() / name).string();
}

void RegisterSatelliteProducts() {
  for (int item = 1; item <= 3; ++item)
    RegisterProductBranch(BasicCategory, item, {RequestBasicSatellite, BuildBasicSatellite});
  RegisterProductBranch(GoesCategory, -1, {RequestGoes, BuildGoes});
}

}  // namespace sq

#include "products/marine_products.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "net/services.h"
#include "products/data.h"
#include "products/degrib_bridge.h"
#include "products/display_settings.h"
#include "products/feed_times.h"
#include "products/image_products.h"
#include "products/model_grid_texts.h"
#include "products/product_assembly.h"

namespace sq {

namespace {

constexpr int MarineCategory = 5;
constexpr int SeaIceItem = 5;
constexpr int SeaIceColumnShift = 2160;

struct TMarineGrid {
  const char* Palette;
  int ValueWidth;
  double Scale;
  int NoData;
};

const TMarineGrid& GridOf(int Item) {
  static const TMarineGrid grids[] = {
      {"Water Temperature", 6, 1.0, 0},      // sea-surface temperature
      {"Wave Height", 8, 10.0, 9999},        // significant wave height
      {"Wave Height", 8, 10.0, 9999},        // mean wave period
      {"Wave Height", 8, 10.0, 9999},        // peak wave period
      {"Wave Height", 8, 2.23693629, 9999},  // winds: metres per second to miles per hour
  };
  return grids[std::clamp(Item, 0, 4)];
}

std::string WithExtension(const std::string& File, const char* Extension) {
  return std::filesystem::path(File).replace_extension(Extension).string();
}

void RemoveFiles(std::initializer_list<std::string> Files) {
  std::error_code error;
  for (const std::string& file : Files)
    std::filesystem::remove(file, error);
}

void RequestMarine(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const int index = Call.Item;
  std::string url = Item.URL;
  std::string file = Item.CacheFile;
  if (index == 0)
    url = ServiceUrl("ftpprd", SeaSurfaceTemperaturePath(NowLocal()));
  else if (index == SeaIceItem)
    file += ".gif";
  DownloadFile(url, file, true, MarineCategory, index, Call.Visible, {}, false);
}

// The decoder writes every grid with its rows from the south and its points from the west,
// whatever order the file stores them in: the rasteriser turns the rows over so that the
// northern row is the image's top, and mirrors no column.
constexpr bool DecodedRowsFromSouth = true;
constexpr bool DecodedColumnsMirrored = false;

// The rasteriser turns a global grid's columns by half a turn, which puts a grid whose western
// cell begins at 0° in its place; a grid starting elsewhere (at -180°, say) is turned on by the
// western edge of its western cell, half a column west of its point (the analysis's first point
// at 0.25° is the cell 0°..0.5°). The first and last points' longitudes run monotonically along
// a row whichever way the file scans, so the smaller one is the western column's.
int ColumnShiftOf(const TGribMetadata& Meta) {
  const double west = std::remainder(std::min(Meta.Lon1, Meta.Lon2), 360.0);
  return int(std::lround(0.5 - west * Meta.Nx / 360.0));
}

// The grid's rectangle from its metadata: the points' rows widened by half a row at each end,
// and all longitudes (the rasteriser turns a grid starting at 0° to start at -180°).
void PlaceGlobalGrid(TMapImageLayer& Layer, const TGribMetadata& Meta) {
  const double south = std::min(Meta.Lat1, Meta.Lat2), north = std::max(Meta.Lat1, Meta.Lat2);
  const double halfRow = Meta.Ny > 1 ? (north - south) / (Meta.Ny - 1) / 2 : 0;
  SetGeographicExtents(Layer, -180, std::max(south - halfRow, -90.0), 180,
                       std::min(north + halfRow, 90.0));
}

void BuildMarineGrid(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const int index = Call.Item;
  const TMarineGrid& grid = GridOf(index);
  const std::string csv = WithExtension(Item.CacheFile, ".csv");
  const std::string metadata = WithExtension(Item.CacheFile, ".txt");
  RunDegribProgram({"-in", Item.CacheFile, "-out", csv, "-C", "-Csv"}, {csv, metadata});
  const TGribMetadata meta = ParseGribMetadata(ReadTextFile(metadata));
  if (meta.Nx <= 0 || meta.Ny <= 0)
    throw EInOutError("Decoder failed: no grid in " +
                      std::filesystem::path(Item.CacheFile).filename().string());
  QImage image = RasterizeCsvGrid(meta.Nx, meta.Ny, csv, grid.ValueWidth, DecodedRowsFromSouth,
                                  DecodedColumnsMirrored, grid.Scale, grid.NoData);
  TImageRasterLayer& layer = ProductLayer<TImageRasterLayer>(Item, Call);
  ApplyContourSettings(Item);
  layer.SourceBitmap = std::move(image);
  layer.ColumnShift = ColumnShiftOf(meta);
  const TTextureFilter filter = index == 0 ? TTextureFilter::Linear : ChooseTextureFilter(1);
  ApplyPaletteSettings(Item, Item, ChooseTextureFilter(1), BuiltInPalette(grid.Palette), false,
                       false, Call);
  ConvertAndUpload(layer, filter, filter, TMapTexture::Single);
  PlaceGlobalGrid(layer, meta);
  PresentProductLayer(Item, Call);
  if (index == 0)
    RemoveFiles({csv});
  else
    RemoveFiles({Item.CacheFile, csv, metadata});
}

void BuildSeaIce(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  QImage image = LoadGifImage(Item.CacheFile + ".gif");
  TImageRasterLayer& layer = ProductLayer<TImageRasterLayer>(Item, Call);
  ApplyContourSettings(Item);
  layer.SourceBitmap = std::move(image);
  ApplyPaletteSettings(Item, Item, TTextureFilter::Linear, BuiltInPalette("Sea Ice"), false, false,
                       Call);
  layer.ColumnShift = SeaIceColumnShift;
  ConvertAndUpload(layer, TTextureFilter::Linear, TTextureFilter::Linear, TMapTexture::Single);
  SetGeographicExtents(layer, -180, -90, 180, 90);
  PresentProductLayer(Item, Call);
}

}  // namespace

std::string SeaSurfaceTemperaturePath(TDateTime Today) {
  return "/pub/data/nccf/com/gfs/prod/sst." + YesterdayStamp(Today) + "/rtgssthr_grb_0.5.grib2";
}

void RegisterMarineProducts() {
  for (int item = 0; item < SeaIceItem; ++item)
    RegisterProductBranch(MarineCategory, item, {RequestMarine, BuildMarineGrid});
  RegisterProductBranch(MarineCategory, SeaIceItem, {RequestMarine, BuildSeaIce});
}

}  // namespace sq

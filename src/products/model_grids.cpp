#include "products/model_grids.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "foundations/numbers.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"
#include "net/services.h"
#include "products/data.h"
#include "products/degrib_bridge.h"
#include "products/display_settings.h"
#include "products/image_products.h"
#include "products/marine_products.h"
#include "products/product_assembly.h"

namespace sq {

namespace {

TModelProductLinks ModelLinks;

constexpr int NdfdItem = 0;
constexpr double DataLevelMax = 255;
// The no-data mark of the data images (green 1, red 0) is keyed out: a missing value shows the
// map below, not the palette's lowest colour.
constexpr TChromaKey NoDataKey{0, 1, 0, 0, 0};

struct TModelTraits {
  TGridModel Model;
  const char* SingleName;
  const char* LoopName;
  double West, South, East, North;  // fixed rectangle of NAM and RAP
  int IndexColumns, IndexRows;
};

const TModelTraits& Traits(int Item) {
  static const TModelTraits table[] = {
      {TGridModel::Gfs, "GFS Frame", "GFS Data", 0, 0, 0, 0, 0, 0},
      {TGridModel::Nam, "NAM Frame", "NAM Data", -133.459, 12.19, -49.415987, 57.328, 614, 428},
      {TGridModel::Rap, "RAP Frame", "RAP Data", -126.138, 16.281, -57.378719, 55.481819, 301, 225},
  };
  return table[std::clamp(Item, 1, 3) - 1];
}

std::string GridSetting(const TWeatherProductCategoryItem& Item, const char* Name) {
  return ItemSetting(Item, Name);
}

bool SwitchSetting(const TWeatherProductCategoryItem& Item, const char* Name) {
  const std::string text = GridSetting(Item, Name);
  return text == "-1" || text == "1" || text == "True" || text == "true";
}

int GridIntegerSetting(const TWeatherProductCategoryItem& Item, const char* Name) {
  return StrToInt(GridSetting(Item, Name));
}

void WriteSetting(const TProductCall& Call, const char* Name, const std::string& Value) {
  if (TProductHost* host = InstalledProductHost())
    host->SetLayerSetting(Call.Category, Call.Item, Name, Value);
}

void ShowStatus(const TProductCall& Call, const std::string& Text) {
  if (TProductHost* host = InstalledProductHost())
    host->SetItemStatus(Call.Category, Call.Item, Text);
}

std::string IndexFile(const std::string& Model, const std::string& Name) {
  return ModelLinks.IndexFolder + Model + "/" + Name;
}

// Line Index of a model index file (the last line when the file is shorter).
std::string IndexLine(const std::string& File, int Index) {
  std::string line;
  ReadTextFileLine(File, Index, line);
  return line;
}

// The lines of an index file, without the empty lines that end it.
std::vector<std::string> IndexLines(const std::string& File) {
  std::vector<std::string> lines = TextLines(ReadTextFile(File));
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  return lines;
}

// A GFS product that also appears among the analysis-hour products exists at hour 0.
bool GfsProductAtHourZero(int ProductIndex) {
  const std::string caption =
      LowerCase(IndexLine(IndexFile("gfs", "6hr_captions.dat"), ProductIndex));
  for (const std::string& line : IndexLines(IndexFile("gfs", "0hr_captions.dat")))
    if (LowerCase(line) == caption)
      return true;
  return false;
}

std::string CacheFile(const std::string& Name) { return ModelLinks.CacheFolder + Name; }

TGribMetadata DecodeMetadata(const std::string& GridFile, int Message, const std::string& Output) {
  RunDegribProgram(
      {GridFile, "-C", "-Met", "-msg", std::to_string(Message), "-Interp", "1", "-out", Output},
      {Output});
  TGribMetadata meta = ParseGribMetadata(ReadTextFile(Output));
  if (meta.Nx <= 0 || meta.Ny <= 0)
    throw EInOutError("Decoder failed: no grid in " +
                      std::filesystem::path(GridFile).filename().string());
  return meta;
}

void DecodeData(const std::string& GridFile, int Message) {
  RunDegribProgram({GridFile, "-Data", "-out", CacheFile("gribdata.dat"), "-Index",
                    CacheFile("gribdata.ind"), "-msg", std::to_string(Message)},
                   {CacheFile("gribdata.dat")});
}

// The item's old layer leaves the map, the loop strip and the legend; the new one takes its
// place. Until then the old layer stays where it was, so a build that raises keeps it.
void ReplaceItemLayer(TWeatherProductCategoryItem& Item, std::shared_ptr<TModelGridLayer> Layer,
                      std::shared_ptr<TMapLayer> Old, TProductCall& Call) {
  if (Old) {
    if (TLayerAnimationOwner* loop = Old->AnimationOwner(); loop && ModelLinks.RemoveLoopRow)
      ModelLinks.RemoveLoopRow(&loop->Animation);
    if (ModelLinks.RemoveLegend)
      ModelLinks.RemoveLegend(Old.get());
    if (WeatherMap && Item.MapSlot != 0)
      WeatherMap->RemoveLayer(Item.MapSlot);
    Item.MapSlot = 0;
    Old.reset();
  }
  TModelGridLayer* layer = Layer.get();
  Item.GridLayer = Layer;
  Item.Layer = std::move(Layer);
  Call.NewLayer = true;
  PresentProductLayer(Item, Call);
  if (layer->Animation && !layer->SingleGrid && ModelLinks.AddLoopRow)
    ModelLinks.AddLoopRow(&layer->Animation);
}

// Holds the item's current layer aside while the new one is built in its place (the display
// settings read the item's layer); puts it back when the build does not finish.
class TLayerSwap {
public:
  TLayerSwap(TWeatherProductCategoryItem& Item, std::shared_ptr<TModelGridLayer> Layer)
      : item_(Item), old_(std::move(Item.Layer)), layer_(std::move(Layer)) {
    Item.Layer = layer_;
  }
  ~TLayerSwap() {
    if (!done_)
      item_.Layer = std::move(old_);
  }
  TModelGridLayer& Layer() { return *layer_; }
  void Finish(TProductCall& Call) {
    item_.Layer.reset();  // the new layer is the item's again once the old one has left
    done_ = true;
    ReplaceItemLayer(item_, layer_, std::move(old_), Call);
  }

private:
  TWeatherProductCategoryItem& item_;
  std::shared_ptr<TMapLayer> old_;
  std::shared_ptr<TModelGridLayer> layer_;
  bool done_ = false;
};

std::shared_ptr<TModelGridLayer> NewGridLayer(const TGribMetadata& Meta, bool SingleFrame,
                                              const TProductCall& Call) {
  const TTextureFilter filter = ChooseTextureFilter(1);
  auto layer = std::make_shared<TModelGridLayer>(filter, filter, GridTextureSide(Meta.Nx),
                                                 GridTextureSide(Meta.Ny));
  layer->SingleGrid = SingleFrame;
  layer->CatalogueItem = {Call.Category, Call.Item};
  layer->DataTime = Meta.ValidTime();
  layer->TimeStamped = Meta.ReferenceKnown;
  return layer;
}

// The frames hold data levels in red, 0 .. MaxValue, and the no-data mark in green.
void ShowAsData(TModelGridLayer& Layer, double MaxValue) {
  Layer.KeepBlueGreen = true;
  Layer.ColorMode = ColorModeRedData;
  Layer.TransparentColors.push_back(NoDataKey);
  Layer.MaxValue = MaxValue;
}

// The display settings of the new layer, after which its frames are converted.
void ApplyGridDisplay(TWeatherProductCategoryItem& Item, TModelGridLayer& Layer,
                      const TColorPalette* DataPalette, bool FullRange, TProductCall& Call) {
  ApplyPaletteSettings(Item, Item, ChooseTextureFilter(1), DataPalette, true, FullRange, Call);
  ShowAsData(Layer, DataLevelMax);
  if (!FullRange) {
    // The legend shows the palette's own range.
    const auto& entries = Layer.Palette.Entries;
    Call.DataMinimum = entries.empty() ? 0 : entries.front().Value;
    Call.DataMaximum = entries.empty() ? DataLevelMax : entries.back().Value;
  }
}

// How a frame's grid becomes its data image.
struct TFrameRaster {
  bool UseIndexTable = false;  // remap through ModelGridIndex
  bool FlipRows = true;
  bool Scale = true;
  double Minimum = 0, Maximum = 0, OutMaximum = DataLevelMax;
};

// Contour line width of the grids' frames.
constexpr double kContourLineWidth = 0.15;

// Contour line width of a GFS animation's frames, by the larger side of the grid.
double GfsLoopLineWidth(const TGribMetadata& Meta) {
  const int side = std::max(Meta.Nx, Meta.Ny);
  return side < 64 ? 0.01875 : side < 128 ? 0.0375 : side < 256 ? 0.075 : kContourLineWidth;
}

// One frame: the data image of the decoded grid, appended to the layer's texture, and with
// contours on the lines traced on the grid's own points.
void AddFrame(TModelGridLayer& Layer, std::size_t Frame, const TGribMetadata& Meta, int GridFrame,
              const TFrameRaster& Raster, double LineWidth = kContourLineWidth) {
  if (Layer.Frames.size() <= Frame)
    Layer.Frames.resize(Frame + 1);
  const std::string data = CacheFile("gribdata.dat");
  Layer.Frames[Frame] = RasterizeGrid(Meta.Nx, Meta.Ny, data, Layer.Grid, 9999, GridFrame,
                                      Raster.UseIndexTable, Raster.FlipRows, Raster.Scale,
                                      Raster.Minimum, Raster.Maximum, Raster.OutMaximum, false);
  const bool loaded = Layer.LoadFrame(Frame, LineWidth);
  Layer.Frames[Frame] = QImage();
  if (!Layer.DrawContours)
    return;
  if (!loaded) {  // out of texture memory: the frame gets no lines
    Layer.FrameContours.emplace_back();
    return;
  }
  RasterizeGrid(Meta.Nx, Meta.Ny, data, Layer.Grid, 9999, GridFrame, false, Raster.FlipRows,
                Raster.Scale, Raster.Minimum, Raster.Maximum, Raster.OutMaximum, true);
  const int levels = Layer.Contours.empty() ? 0 : Layer.Contours.front().Step;
  Layer.FrameContours.push_back(TraceGridContours(Layer.Grid, levels));
  Layer.Width = Meta.Nx;
  Layer.Height = Meta.Ny;
}

// A loop's decoded frame is read once: its data (and a GFS frame's own metadata) leaves the
// cache once the frame is in the texture. The first file's metadata stays.
void RemoveFrameFiles(int Frame, bool Gfs) {
  std::error_code error;
  std::filesystem::remove(CacheFile("gribdata.dat"), error);
  if (Gfs && Frame >= 1)
    std::filesystem::remove(CacheFile("gribmeta" + std::to_string(Frame) + ".txt"), error);
}

// The latitude/longitude of every point of a projected model grid, made once from the installed
// grid by the decoder.
TGridLocations ModelGridLocations(const std::string& Model, int Columns, int Rows) {
  const std::string index = CacheFile(Model + "idx.dat");
  std::error_code error;
  if (std::filesystem::exists(index, error))
    return ReadGridLocations(index, Columns, Rows);
  return DecodeGridLocations(IndexFile(Model, "grid.bin"), "all", Model + "idx", Columns, Rows);
}

// The traced lines from grid positions to map positions: linearly over the layer's rectangle,
// or through the grid's locations.
void PlaceContours(TModelGridLayer& Layer, const TGridLocations* Locations) {
  for (TContourVertices& vertices : Layer.FrameContours) {
    if (Locations)
      PlaceContoursOnGrid(vertices, *Locations, Layer.Width, Layer.Height);
    else
      PlaceContoursLinear(vertices, Layer.Left, Layer.Top, Layer.Right, Layer.Bottom, Layer.Width,
                          Layer.Height);
  }
}

// An animation runs even with one frame, so that its loop-strip row has a loop to drive.
void StartAnimation(TModelGridLayer& Layer, std::uint32_t Frames, const char* Name) {
  Layer.SetAnimation(std::make_unique<TMapLayerAnimation>(Frames, Name));
  Layer.FrameCount = int(Frames);
  if (!Layer.SingleGrid) {
    Layer.Animation->Continuous = true;
    Layer.Animation->SetFrameDelay(600);
    Layer.Animation->SetDwell(300);
    Layer.Animation->Start();
  }
}

void EnsureFolder(const std::string& File) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(File).parent_path(), error);
}

// ---- GFS, NAM and RAP ----

TRunTime ModelRun(const TWeatherProductCategoryItem& Item, TGridModel Model) {
  const std::string text = GridSetting(Item, "modelrun");
  if (text != "0" && !text.empty()) {
    if (const auto run = ParseModelRun(text))
      return *run;
    throw EConvertError("'" + text + "' is not a model run");
  }
  const TRunTime now =
      ModelLinks.NowUtc
          ? ModelLinks.NowUtc()
          : std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  switch (Model) {
    case TGridModel::Nam: return NamRunTime(now);
    case TGridModel::Rap: return RapRunTime(now);
    case TGridModel::Gfs: break;
  }
  return ModelLinks.GfsRunTime ? ModelLinks.GfsRunTime() : now;
}

// Before the GFS run list has arrived a GFS load only asks to be repeated once it has.
bool GfsWaitsForRunList(TWeatherProductCategoryItem& Item, int ItemIndex, TProductCall& Call) {
  if (ItemIndex != 1 || !ModelLinks.GfsRunListArrived || ModelLinks.GfsRunListArrived())
    return false;
  if (ModelLinks.DeferGfsLoad)
    ModelLinks.DeferGfsLoad(Call.Category);
  Item.Busy = false;
  ShowStatus(Call, "Waiting for the model run list...");
  Call.SkipFinishingSteps = true;
  if (TProductHost* host = InstalledProductHost())
    host->UpdateItemButtons(Call.Category, Call.Item);
  return true;
}

struct TModelFiles {
  std::string Levels, Variables, Palettes;
};

TModelFiles ProductFiles(const TWeatherProductCategoryItem& Item, TGridModel Model) {
  const std::string folder = ModelFolderName(Model);
  if (Model == TGridModel::Gfs) {
    const std::string prefix = SwitchSetting(Item, "listtag1") ? "0hr_" : "6hr_";
    const std::string palettes = GridIntegerSetting(Item, "timeIdx") >= 1 ? "6hr_" : "0hr_";
    return {IndexFile(folder, prefix + "levels.dat"), IndexFile(folder, prefix + "indices.dat"),
            IndexFile(folder, palettes + "palettes.dat")};
  }
  return {IndexFile(folder, "levels.dat"), IndexFile(folder, "indices.dat"),
          IndexFile(folder, "palettes.dat")};
}

void RequestModel(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const int itemIndex = Call.Item;
  if (GfsWaitsForRunList(Item, itemIndex, Call))
    return;
  const TModelTraits& traits = Traits(itemIndex);
  const std::string folder = ModelFolderName(traits.Model);
  const std::vector<std::string> hours = IndexLines(IndexFile(folder, "hours.dat"));
  const int timeIndex = GridIntegerSetting(Item, "timeIdx");
  const int productIndex = GridIntegerSetting(Item, "productIdx");
  if (timeIndex < 0 || std::size_t(timeIndex) >= hours.size() || productIndex < 0)
    throw EConvertError("forecast hour " + std::to_string(timeIndex) + " is not offered");
  const bool single = SwitchSetting(Item, "singleframe");
  int first = timeIndex;
  if (!single)
    first = traits.Model == TGridModel::Gfs && !GfsProductAtHourZero(productIndex) ? 1 : 0;
  first = std::min(first, timeIndex);
  const TModelFiles files = ProductFiles(Item, traits.Model);
  const std::string level = IndexLine(files.Levels, productIndex);
  const std::string variable = IndexLine(files.Variables, productIndex);
  std::string area;
  if (traits.Model == TGridModel::Gfs)
    area = GfsAreaPart(SwitchSetting(Item, "customarea"), GridSetting(Item, "ca1X"),
                       GridSetting(Item, "ca1Y"), GridSetting(Item, "ca2X"),
                       GridSetting(Item, "ca2Y"), GridIntegerSetting(Item, "regionIdx"));
  const TRunTime run = ModelRun(Item, traits.Model);
  TFileDownloadRequestArray requests;
  for (int i = first, k = 0; i <= timeIndex; ++i, ++k) {
    TFileDownloadRequest request;
    request.URL = ServiceUrl("nomads", ModelRequestPath(traits.Model, hours[std::size_t(i)], i,
                                                        level, variable, area, run));
    request.LocalFile = single ? ModelGridFile(folder) : ModelFrameFile(folder, k);
    request.Visible = Call.Visible;
    requests.push_back(std::move(request));
  }
  EnsureFolder(requests.back().LocalFile);
  requests.back().Category = Call.Category;
  requests.back().Item = Call.Item;
  DownloadFiles(requests, true);
}

// Palette mode of the model's palette file: -1 none, 0 the fill item's palette decides, 1 the
// palette's own range, 2 and above the data's range.
int ApplyPaletteFile(const TWeatherProductCategoryItem& Item, const TModelFiles& Files,
                     const TProductCall& Call) {
  std::error_code error;
  if (!SwitchSetting(Item, "autoSettings") || !std::filesystem::exists(Files.Palettes, error))
    return -1;
  const TExplodeArray fields =
      Explode("|", IndexLine(Files.Palettes, GridIntegerSetting(Item, "productIdx")));
  if (fields.size() < 2)
    return -1;
  WriteSetting(Call, "colorPal", fields[0]);
  int mode = -1;
  return TryStrToInt(fields[1], mode) ? mode : -1;
}

bool FullRangeFor(int Mode, const TWeatherProductCategoryItem& Item, int ItemIndex, double Minimum,
                  double Maximum) {
  if (Mode < 0)
    return SwitchSetting(Item, "scalePalette");
  if (Mode == 0) {
    TProductHost* host = InstalledProductHost();
    const TWeatherProductCategoryItem* fill = host ? host->CatalogueItem(10, ItemIndex) : nullptr;
    const TColorPalette* palette = fill ? FindPalette(*fill, "colorPal") : nullptr;
    return palette && !palette->Entries.empty() &&
           (palette->Entries.front().Value > Minimum || palette->Entries.back().Value < Maximum);
  }
  return Mode == 1;
}

// Layer extents: GFS from the grid's corners, NAM and RAP from their fixed rectangles.
void PlaceModelLayer(TModelGridLayer& Layer, const TModelTraits& Traits,
                     const TGribMetadata& Meta) {
  if (Traits.Model != TGridModel::Gfs) {
    SetGeographicExtents(Layer, Traits.West, Traits.South, Traits.East, Traits.North);
    return;
  }
  double lon1 = Meta.Lon1 >= 180 ? Meta.Lon1 - 360 : Meta.Lon1;
  const double lon2 = Meta.Lon2 >= 180 ? Meta.Lon2 - 360 : Meta.Lon2;
  // A grid that crosses the date line starts west of it.
  if (lon1 > lon2)
    lon1 -= 360;
  SetGeographicExtents(Layer, lon1, Meta.Lat1, lon2, Meta.Lat2);
}

void BuildModel(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const int itemIndex = Call.Item;
  if (GfsWaitsForRunList(Item, itemIndex, Call))
    return;
  const TModelTraits& traits = Traits(itemIndex);
  const std::string folder = ModelFolderName(traits.Model);
  const bool gfs = traits.Model == TGridModel::Gfs;
  const bool single = SwitchSetting(Item, "singleframe");
  const int mode = ApplyPaletteFile(Item, ProductFiles(Item, traits.Model), Call);

  const std::string firstFile = single ? ModelGridFile(folder) : ModelFrameFile(folder, 0);
  TGribMetadata meta = DecodeMetadata(firstFile, 0, CacheFile("gribmeta.txt"));
  Item.Units = meta.Units;
  Item.HasUnits = Item.HasUnits || !gfs;

  TLayerSwap swap(Item, NewGridLayer(meta, single, Call));
  TModelGridLayer& layer = swap.Layer();
  ApplyContourSettings(Item);
  layer.RecreateTexture();
  // NAM and RAP images are remapped from their projected grids into their rectangles; their
  // contours are traced on the grid's own points and placed through its locations.
  if (!gfs)
    ReadModelGridIndex(IndexFile(folder, "index.dat"), traits.IndexColumns, traits.IndexRows);
  double minimum = meta.Minimum, maximum = meta.Maximum;

  if (single) {
    layer.FrameTimes = {layer.DataTime};
    DecodeData(firstFile, gfs ? 1 : 0);
    Call.DataMinimum = minimum;
    Call.DataMaximum = maximum;
    ApplyGridDisplay(Item, layer, BuiltInPalette("Simple Reflectivity"),
                     FullRangeFor(mode, Item, itemIndex, minimum, maximum), Call);
    AddFrame(layer, 0, meta, 0, {!gfs, true, true, minimum, maximum});
    StartAnimation(layer, 1, traits.SingleName);
    layer.ProbeBase = 0;
  } else {
    const int n = GridIntegerSetting(Item, "timeIdx") + 1 -
                  (gfs && !GfsProductAtHourZero(GridIntegerSetting(Item, "productIdx")) ? 1 : 0);
    if (n < 1)
      throw EConvertError("the animation has no forecast hour");
    std::vector<TGribMetadata> frames(std::size_t(n), meta);
    layer.FrameTimes.assign(std::size_t(n), layer.DataTime);
    for (int k = n - 1; k >= 0; --k) {
      if (!gfs && n > 1)
        ShowStatus(Call, "Analyzing... (" +
                             std::to_string(int(std::lround(100.0 * (n - 1 - k) / (n - 1)))) +
                             "%)");
      if (k >= 1) {
        frames[std::size_t(k)] = DecodeMetadata(ModelFrameFile(folder, k), 0,
                                                CacheFile("gribmeta" + std::to_string(k) + ".txt"));
        layer.FrameTimes[std::size_t(n - 1 - k)] = frames[std::size_t(k)].ValidTime();
        layer.TimeStamped = layer.TimeStamped || frames[std::size_t(k)].ReferenceKnown;
        minimum = std::min(minimum, frames[std::size_t(k)].Minimum);
        maximum = std::max(maximum, frames[std::size_t(k)].Maximum);
      }
    }
    Call.DataMinimum = minimum;
    Call.DataMaximum = maximum;
    ApplyGridDisplay(Item, layer, nullptr, FullRangeFor(mode, Item, itemIndex, minimum, maximum),
                     Call);
    for (int k = n - 1; k >= 0; --k) {
      ShowStatus(Call,
                 "Processing frame " + std::to_string(n - 1 - k) + " of " + std::to_string(n - 1));
      // NAM and RAP frames all lie on the first file's grid.
      const TGribMetadata& grid = gfs ? frames[std::size_t(k)] : meta;
      DecodeData(ModelFrameFile(folder, k), 1);
      AddFrame(layer, std::size_t(k), grid, 0, {!gfs, true, true, minimum, maximum},
               gfs ? GfsLoopLineWidth(grid) : kContourLineWidth);
      RemoveFrameFiles(k, gfs);
    }
    layer.Frames.clear();
    StartAnimation(layer, std::uint32_t(n), traits.LoopName);
    layer.ProbeBase = n;
    if (gfs)
      meta = frames.back();
  }
  layer.ValueMinimum = minimum;
  layer.ValueMaximum = maximum;
  PlaceModelLayer(layer, traits, meta);
  if (gfs) {
    // The GFS corners are its first and last grid points.
    layer.ExtentsAtPixelCentres = true;
    PlaceContours(layer, nullptr);
  } else if (layer.DrawContours) {
    const TGridLocations locations =
        ModelGridLocations(folder, traits.IndexColumns, traits.IndexRows);
    PlaceContours(layer, &locations);
  }
  swap.Finish(Call);
}

// ---- NDFD ----

// The element file: entry "productIdx" of the sector's own product list, as the model bar
// offers it.
std::string NdfdElementFile(const TWeatherProductCategoryItem& Item, const std::string& Sector) {
  const int product = GridIntegerSetting(Item, "productIdx");
  const std::vector<std::string> files =
      NdfdRegionProducts(IndexLines(IndexFile("ndfd", "ndfd.dat")),
                         IndexLines(IndexFile("ndfd", "product_names.dat")), Sector)
          .Files;
  if (product < 0 || std::size_t(product) >= files.size())
    throw EConvertError("NDFD product " + std::to_string(product) + " is not offered for " +
                        Sector);
  return files[std::size_t(product)];
}

// The sector of "regionIdx"; only sectors whose grid index is installed are offered.
std::string NdfdSector(const TWeatherProductCategoryItem& Item) {
  const int region = GridIntegerSetting(Item, "regionIdx");
  if (region < 0 || region >= int(NdfdSectorCodes.size()))
    throw EConvertError("NDFD sector " + std::to_string(region) + " is not offered");
  const std::string code = NdfdSectorCodes[std::size_t(region)];
  std::error_code error;
  if (!std::filesystem::exists(IndexFile("ndfd", code + ".dat"), error))
    throw EInOutError("The NDFD sector " + code + " has no installed grid index");
  return code;
}

void RequestNdfd(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const std::string sector = NdfdSector(Item);
  const std::string path = NdfdRequestPath(sector, NdfdElementFile(Item, sector));
  EnsureFolder(ModelGridFile("ndfd"));
  DownloadFile(ServiceUrl("tgftp", path), ModelGridFile("ndfd"), true, Call.Category, Call.Item,
               Call.Visible, {}, false);
}

void BuildNdfd(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const std::string sector = NdfdSector(Item);
  const std::string gridFile = ModelGridFile("ndfd");
  const std::string inventory = RunDegribProgram({gridFile, "-I"}, {});
  const int messages = int(Explode("\r\n", inventory).size()) - 2;
  const int n = std::min(GridIntegerSetting(Item, "timeIdx") + 1, messages);
  if (n < 1)
    throw EInOutError("The NDFD file holds no forecast time");
  if (SwitchSetting(Item, "autoSettings")) {
    const TNdfdPaletteChoice choice = NdfdPaletteFor(NdfdElementFile(Item, sector));
    WriteSetting(Call, "colorPal", choice.Palette);
    if (choice.NoScale)
      WriteSetting(Call, "scalePalette", "0");
  }
  const TGribMetadata meta = DecodeMetadata(gridFile, n, CacheFile("gribmeta.txt"));
  Item.Units = meta.Units;
  ReadModelGridIndex(IndexFile("ndfd", sector + ".dat"), meta.Nx, meta.Ny);
  const bool single = SwitchSetting(Item, "singleframe");
  TLayerSwap swap(Item, NewGridLayer(meta, single, Call));
  TModelGridLayer& layer = swap.Layer();
  ApplyContourSettings(Item);
  layer.RecreateTexture();
  double minimum = meta.Minimum, maximum = meta.Maximum;
  const bool scale = SwitchSetting(Item, "scalePalette");
  if (single) {
    layer.FrameTimes = {layer.DataTime};
  } else {
    layer.FrameTimes.assign(std::size_t(n), layer.DataTime);
    for (int k = n - 1; k >= 1; --k) {
      const TGribMetadata frame =
          DecodeMetadata(gridFile, k, CacheFile("gribmeta" + std::to_string(k) + ".txt"));
      layer.FrameTimes[std::size_t(n - k)] = frame.ValidTime();
      layer.TimeStamped = layer.TimeStamped || frame.ReferenceKnown;
      minimum = std::min(minimum, frame.Minimum);
      maximum = std::max(maximum, frame.Maximum);
    }
  }
  DecodeData(gridFile, 0);
  Call.DataMinimum = minimum;
  Call.DataMaximum = maximum;
  ApplyPaletteSettings(Item, Item, ChooseTextureFilter(1),
                       single ? BuiltInPalette("Simple Reflectivity") : nullptr, false, false,
                       Call);
  const double paletteMaximum =
      layer.Palette.Entries.empty() ? 0 : layer.Palette.Entries.back().Value;
  ShowAsData(layer, paletteMaximum);
  // The fill is remapped through the sector index; the contours are traced on the grid's own
  // points, rows from the north, and placed through their positions from the file's own grid
  // definition (a Lambert grid is not linear in latitude and longitude).
  const TFrameRaster raster{true, true, scale, minimum, maximum, paletteMaximum};
  if (single) {
    AddFrame(layer, 0, meta, n - 1, raster);
    StartAnimation(layer, 1, "NDFD Frame");
    layer.ProbeBase = n;
  } else {
    for (int k = n - 1; k >= 0; --k)
      AddFrame(layer, std::size_t(k), meta, k, raster);
    layer.Frames.clear();
    // A single frame keeps the decoded grids; an animation has read all of them.
    std::error_code error;
    std::filesystem::remove(CacheFile("gribdata.dat"), error);
    StartAnimation(layer, std::uint32_t(n), "NDFD Data");
    layer.ProbeBase = n;
  }
  if (!scale) {
    Call.DataMaximum = paletteMaximum;
    Call.DataMinimum = layer.Palette.Entries.empty() ? 0 : layer.Palette.Entries.front().Value;
  }
  layer.ValueMinimum = minimum;
  layer.ValueMaximum = maximum;
  const int region = GridIntegerSetting(Item, "regionIdx");
  const std::array<TMapPoint2D, 2> box = NdfdSectorBounds(region);
  SetGeographicExtents(layer, box[0].X, box[0].Y, box[1].X, box[1].Y);
  if (layer.DrawContours) {
    const TGridLocations locations =
        DecodeGridLocations(gridFile, "1", "ndfdidx", meta.Nx, meta.Ny);
    PlaceContours(layer, &locations);
  }
  swap.Finish(Call);
}

}  // namespace

std::string ModelGridFile(const std::string& Model) {
  return ModelLinks.CacheFolder + "model/" + Model + "/grid.bin";
}

std::string ModelFrameFile(const std::string& Model, int Frame) {
  return ModelLinks.CacheFolder + "model/" + Model + "/grid" + std::to_string(Frame) + ".bin";
}

TGridLocations DecodeGridLocations(const std::string& GribFile, const std::string& Message,
                                   const std::string& Name, int Columns, int Rows) {
  const std::string csv = CacheFile(Name + ".csv"), index = CacheFile(Name + ".dat");
  RunDegribProgram({GribFile, "-C", "-msg", Message, "-nMet", "-Csv", "-out", csv}, {csv});
  ConvertCsvToGridLocations(csv, index, Columns, Rows);
  return ReadGridLocations(index, Columns, Rows);
}

void ReadModelGridIndex(const std::string& FileName, int Nx, int Ny) {
  const std::optional<std::string> bytes = ReadWholeFile(FileName);
  std::optional<TModelGridTable> table = bytes ? ModelGridIndexCells(*bytes, Nx, Ny) : std::nullopt;
  if (!table)
    throw EInOutError("The grid index " + FileName + " does not fit a " + std::to_string(Nx) +
                      " x " + std::to_string(Ny) + " grid");
  DataState.ModelGridIndex = std::move(*table);
}
const TModelGridLayer* ItemModelGridLayer(const TWeatherProductCategoryItem& Item) {
  const std::shared_ptr<TModelGridLayer> grid = Item.GridLayer.lock();
  return grid && grid == Item.Layer ? grid.get() : nullptr;
}

void InstallModelProducts(TModelProductLinks NewLinks) {
  ModelLinks = std::move(NewLinks);
  RegisterMarineProducts();
  for (int category : {10, 11}) {
    RegisterProductBranch(category, NdfdItem, {RequestNdfd, BuildNdfd});
    for (int item = 1; item <= 3; ++item)
      RegisterProductBranch(category, item, {RequestModel, BuildModel});
  }
}

const TModelProductLinks& ModelProductLinks() { return ModelLinks; }

void UninstallModelProductLinks() { ModelLinks = {}; }

void SetModelCacheFolder(std::string Folder) { ModelLinks.CacheFolder = std::move(Folder); }

}  // namespace sq

#pragma once
// The forecast grid products of the categories "Model Data Fills" (10) and "Model Data
// Contours" (11): item 0 the NDFD forecast grids, items 1..3 the GFS, NAM and RAP model grids.
// The request phase fetches GRIB2 files, the build phase decodes them with degrib, rasterises
// each grid into a data image and makes the frames of an animated raster layer coloured by the
// item's palette. Every build makes a new layer; it replaces the old one only once it is whole,
// so a failed decoder run keeps what the map showed.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/animation.h"
#include "engine/contour.h"
#include "engine/raster_layers.h"
#include "products/model_grid_texts.h"

namespace sq {

struct TWeatherProductCategoryItem;

// The layer of a forecast grid item, owning its animation.
class TModelGridLayer : public TImageAnimatedRasterLayer {
public:
  using TImageAnimatedRasterLayer::TImageAnimatedRasterLayer;
  TDateTime DataTime = 0;  // valid time of the first file (single frame: the frame's)
  bool TimeStamped = false;
  // The probe's base: NDFD the output line of the last shown time, the models the number of
  // frame files.
  int ProbeBase = 0;
  int FrameCount = 0;
  double ValueMinimum = 0, ValueMaximum = 0;
};

// The item's layer when it is a forecast grid layer; null when the item has none or another kind.
const TModelGridLayer* ItemModelGridLayer(const TWeatherProductCategoryItem& Item);

// What the grid builds take from the main window.
struct TModelProductLinks {
  std::string IndexFolder;  // the installed model index tables, ending in "/"
  std::string CacheFolder;  // the writable model cache, ending in "/"
  // True once the GFS run list has arrived; until then GFS loads wait for it.
  std::function<bool()> GfsRunListArrived;
  std::function<TRunTime()> GfsRunTime;
  // Loads the category's GFS item once the run list has arrived.
  std::function<void(int Category)> DeferGfsLoad;
  std::function<void(TMapLayerAnimation* const* Reference)> AddLoopRow;
  std::function<void(TMapLayerAnimation* const* Reference)> RemoveLoopRow;
  std::function<void(const TMapLayer* Layer)> RemoveLegend;
  std::function<TRunTime()> NowUtc;
};

// Installs the links and registers the branches of categories 10 and 11 and of the marine
// grids.
void InstallModelProducts(TModelProductLinks Links);
const TModelProductLinks& ModelProductLinks();
// Empties the links, for a main window that goes; the branches stay registered.
void UninstallModelProductLinks();
// Points the model grids and the decoder's work files at Folder (ending in "/").
void SetModelCacheFolder(std::string Folder);

// The model cache files of a model ("gfs", "nam", "rap", "ndfd"): the single grid, and frame k.
std::string ModelGridFile(const std::string& Model);
std::string ModelFrameFile(const std::string& Model, int Frame);

// The latitude and longitude of every point of message Message (a number, or "all" for a file
// of one grid) of a GRIB file, from the decoder's point list, so that a projected grid is placed
// by its own grid definition; kept as the cache index Name + ".dat" beside the list Name + ".csv".
// EInOutError when the decoder fails or the list does not hold Columns x Rows points.
TGridLocations DecodeGridLocations(const std::string& GribFile, const std::string& Message,
                                   const std::string& Name, int Columns, int Rows);

// The installed model grid index table into ModelGridIndex; EInOutError when the file is
// missing, unreadable or not the table of an Nx x Ny grid (ModelGridIndex is then unchanged).
void ReadModelGridIndex(const std::string& FileName, int Nx, int Ny);

}  // namespace sq

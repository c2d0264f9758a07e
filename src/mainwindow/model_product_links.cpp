/*
 * Connects the forecast grid products to the main window and runs the GFS loads that had to wait
 * for the run list. A load that comes too early sets a pending flag in MapState through
 * DeferGfsLoad; LoadDeferredGfsProducts clears the flag and starts the load once GfsRunListReady
 * is set. In between, GfsRequestHour reads the waiting item's settings to name the hour in
 * question.
 */
#include "mainwindow/model_product_links.h"

#include <QComboBox>

#include <algorithm>

#include "foundations/layer_settings.h"
#include "foundations/numbers.h"
#include "foundations/program_files.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/map.h"
#include "models/product_catalogue.h"
#include "panels/loop_controls.h"

namespace sq {

TModelProductLinks MainWindowModelProductLinks(std::function<void(const TMapLayer*)> RemoveLegend) {
  TModelProductLinks links;
  links.IndexFolder = ProgramFolder() + "/data/model_indices/";
  // This is a copy taken when the links are built, unlike the run state below, which is read at
  // each call. A later change of folder has to be passed on separately, as
  // UseAppDataForModelLayers does.
  links.CacheFolder = MapState.ModelCacheFolder;
  // Only a run confirmed by its listing is used: until then a GFS load waits.
  links.GfsRunListArrived = [] { return MapState.GfsRunListReady; };
  links.GfsRunTime = [] { return MapState.ModelRunTime; };
  links.DeferGfsLoad = [](int Category) {
    (Category == 11 ? MapState.GfsContourLoadPending : MapState.GfsLoadPending) = true;
  };
  links.AddLoopRow = [](TMapLayerAnimation* const* Reference) {
    // The loop panel may not exist when a layer is added or removed; its row is then skipped.
    if (FrmMapLoopControls)
      FrmMapLoopControls->AddAnimation(Reference);
  };
  links.RemoveLoopRow = [](TMapLayerAnimation* const* Reference) {
    if (FrmMapLoopControls)
      FrmMapLoopControls->RemoveAnimation(Reference);
  };
  links.RemoveLegend = std::move(RemoveLegend);
  links.NowUtc = [] {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  };
  return links;
}

namespace {

// The last forecast hour of the run folder's "master" files; later hours lie elsewhere.
constexpr int LastMasterHourIndex = 64;

// The forecast-hour index a GFS request will use: the waiting load's, else the model bar's
// while it shows GFS, else the first.
int GfsRequestHourIndex() {
  // If both GFS items wait, the one in category 10 decides the hour.
  const TWeatherProductCategoryItem* waiting = MapState.GfsLoadPending ? CatalogueItem(10, 1)
                                               : MapState.GfsContourLoadPending
                                                   ? CatalogueItem(11, 1)
                                                   : nullptr;
  int index = 0;
  // A missing or unreadable "timeIdx" counts as the first hour.
  if (waiting)
    return TryStrToInt(GetLayerSetting(waiting->Settings, "timeIdx"), index) ? index : 0;
  if (HeadBarControls && HeadBarControls->ModelBox->currentIndex() == ChoiceGfs)
    return HeadBarControls->HourBox->currentIndex();
  return index;
}

}  // namespace

std::string GfsRequestHour() {
  std::string hour;
  ReadTextFileLine(ProgramFolder() + "/data/model_indices/gfs/hours.dat",
                   std::clamp(GfsRequestHourIndex(), 0, LastMasterHourIndex), hour);
  return hour;
}

void LoadDeferredGfsProducts() {
  if (!MapState.GfsRunListReady)
    return;
  if (MapState.GfsLoadPending) {
    // The flag is cleared before the load, so that a deferral made during the load stays set for
    // the next call.
    MapState.GfsLoadPending = false;
    LoadProduct(10, 1, false, true);
  }
  if (MapState.GfsContourLoadPending) {
    MapState.GfsContourLoadPending = false;
    LoadProduct(11, 1, false, true);
  }
}

std::string ProgramModelCacheFolder() { return WritableTwin("data/map_cache/").string(); }

void UseAppDataForModelLayers(bool On) {
  MapState.ModelCacheFolder = On ? MapState.CacheFolder : ProgramModelCacheFolder();
  SetModelCacheFolder(MapState.ModelCacheFolder);
}

}  // namespace sq

#include "mainwindow/model_product_links.h"

#include "mainwindow/map.h"
#include "mainwindow/product_catalogue.h"
#include "panels/loop_controls.h"

namespace sq {

bool GfsContourLoadPending = false;

TModelProductLinks MainWindowModelProductLinks(std::function<void(const TMapLayer*)> RemoveLegend) {
  TModelProductLinks links;
  links.IndexFolder = ProgramFolder() + "/data/model_indices/";
  links.CacheFolder = MapState.CacheFolder;
  links.GfsRunListArrived = [] { return MapState.ModelRunLatest != "Latest"; };
  links.GfsRunTime = [] { return MapState.ModelRunTime; };
  links.DeferGfsLoad = [](int Category) {
    (Category == 11 ? GfsContourLoadPending : MapState.GfsLoadPending) = true;
  };
  links.AddLoopRow = [](TMapLayerAnimation* const* Reference) {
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

void LoadDeferredGfsProducts() {
  if (!MapState.GfsRunListReady)
    return;
  if (MapState.GfsLoadPending) {
    MapState.GfsLoadPending = false;
    LoadProduct(10, 1, false, true);
  }
  if (GfsContourLoadPending) {
    GfsContourLoadPending = false;
    LoadProduct(11, 1, false, true);
  }
}

}  // namespace sq

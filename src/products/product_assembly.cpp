#include "products/product_assembly.h"

#include "engine/raster_layers.h"
#include "engine/video_clock.h"
#include "foundations/globals.h"

#include <QTime>

#include <chrono>
#include <map>
#include <utility>

namespace sq {

TProductAssemblyState ProductAssemblyState;

void ResetProductAssemblyState() { ProductAssemblyState = {}; }

namespace {

constexpr int LoopCategory = 9;
constexpr int FadeSteps = 10;

TProductHost* ProductHost = nullptr;
std::map<std::pair<int, int>, TProductBranch> ProductBranches;

const TProductBranch* FindBranch(int category, int item) {
  for (const auto& key : {std::pair(category, item), std::pair(category, -1)}) {
    if (const auto found = ProductBranches.find(key); found != ProductBranches.end())
      return &found->second;
  }
  return nullptr;
}

std::string LastUpdatedStatus() {
  return "Last Updated " +
         QTime::currentTime().toString(QStringLiteral("h:mm:ss AP")).toStdString();
}

// Entry steps shared by both phases.
void EnterCall(TProductHost& host, TWeatherProductCategoryItem& entry, TProductCall& call) {
  const int category = call.Category, item = call.Item;
  host.EnsureLoopControls();
  RestoreWorkingFolder();
  if (!call.Downloaded)
    entry.Busy = true;
  host.ApplyMapLabelSettings(category, item);
  if (category == LocalRadarCategory && host.GetLayerSetting(category, item, "tagIdx") == "-1") {
    call.NoSiteChosen = true;
    host.SetLayerSetting(category, item, "tagIdx", "0");
  }
  host.UpdateCaptions();
  entry.ListBuilt = false;
  if (!call.Downloaded)
    host.SetItemStatus(category, item, "Downloading...");
  else if (!(category == 2 && item == 1))  // the warnings build writes its own progress texts
    host.SetItemStatus(category, item, "Processing...");
}

// A download that failed, a build that raised or a request that started nothing: the item stops
// being busy, keeps its layer, shows the failure and is tried again on its next refresh.
void FailProduct(TProductHost& host, int category, int item, const std::string& reason) {
  TWeatherProductCategoryItem* entry = host.CatalogueItem(category, item);
  if (!entry)
    return;
  entry->Busy = false;
  if (category != LocalRadarCategory)
    entry->LastTick = TickCount64();
  host.SetItemStatus(category, item, ProductFailedStatus);
  host.RenderMapFrame(true, true, false);
  host.UpdateItemButtons(category, item);
  host.ProductFailed(category, item, reason);
}

// While a video is rendered the renderer steps every raster loop one frame per video frame: a
// rebuilt loop holds the position it has reached instead of running on by itself.
void HoldLoopForVideo(TWeatherProductCategoryItem& entry) {
  auto* layer = dynamic_cast<TMapAnimatedRasterLayer*>(entry.Layer.get());
  if (layer && layer->Animation)
    layer->Animation->Pause(-1);
}

void FinishCall(TProductHost& host, const TProductCall& call) {
  const int category = call.Category, item = call.Item;
  TWeatherProductCategoryItem* entry = host.CatalogueItem(category, item);
  if (!entry)
    return;
  host.RenderMapFrame(true, true, false);
  if (call.Downloaded) {
    if (category == LoopCategory && IsRenderingVideo())
      HoldLoopForVideo(*entry);
    entry->Busy = false;
    if (entry->SettingsProc)
      entry->SettingsProc();
    if (!call.KeepStatus)
      host.SetItemStatus(category, item, LastUpdatedStatus());
    host.ApplyItemZIndex(category, item);
    if (category != LocalRadarCategory)  // local radars keep their ticks per site
      entry->LastTick = TickCount64();
    host.AddItemLegend(category, item, call.DataMinimum, call.DataMaximum);
  }
  host.UpdateItemButtons(category, item);
  if (call.Downloaded) {
    host.RefreshLayerOrderPanel();
    host.CountLoadedLayer();
  }
}

}  // namespace

void TProductHost::ProductDownloadFailed(int category, int item, const std::string& reason) {
  FailProduct(*this, category, item, reason);
}

void RegisterProductBranch(int category, int item, TProductBranch branch) {
  ProductBranches[{category, item}] = std::move(branch);
}

void ClearProductBranches() { ProductBranches.clear(); }

void InstallProductHost(TProductHost* host) {
  ProductHost = host;
  SetDownloadHost(host);
}

TProductHost* InstalledProductHost() { return ProductHost; }

void PresentProductLayer(TWeatherProductCategoryItem& item, const TProductCall& call) {
  if (!item.Layer || !ProductHost)
    return;
  TMapLayer& layer = *item.Layer;
  if (item.MapSlot == 0)
    item.MapSlot = ProductHost->AddLayerToMap(layer);
  ProductHost->ApplyItemZIndex(call.Category, call.Item);
  layer.Visible = call.NewLayer || call.Visible;
  if (call.NewLayer || !item.SilentUpdate) {
    for (int step = 1; step <= FadeSteps; ++step) {
      layer.Fade = step * (1000 / FadeSteps);
      ProductHost->RenderMapFrame(true, false, false);
    }
  }
  if (!layer.Visible)
    layer.Fade = 0;
}

std::int64_t TickCount64() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void AssembleProduct() {
  if (!ProductHost)
    return;
  TProductHost& host = *ProductHost;
  TProductCall call;
  call.Category = ProductAssemblyState.ProductCategory;
  call.Item = ProductAssemblyState.ProductItem;
  call.Downloaded = ProductAssemblyState.ProductDownloaded;
  call.Visible = ProductAssemblyState.ProductVisible;
  const int category = call.Category, item = call.Item;
  TWeatherProductCategoryItem* entry = host.CatalogueItem(category, item);
  if (!entry)
    return;
  EnterCall(host, *entry, call);
  if (!call.Downloaded && !entry->Layer)
    entry->MapSlot = 0;  // the next build registers the layer anew
  try {
    if (const TProductBranch* branch = FindBranch(category, item)) {
      const TProductPhase& phase = call.Downloaded ? branch->Build : branch->Request;
      if (phase)
        phase(*entry, call);
    }
  } catch (...) {
    FailProduct(host, category, item, CaughtExceptionText());
    return;
  }
  if (call.SkipFinishingSteps)
    return;
  // A request that started no download, and was not settled by a synchronous one, fails here.
  if (!call.Downloaded && entry->Busy && !IsProductDownloadPending(category, item)) {
    FailProduct(host, category, item, "no download was started");
    return;
  }
  FinishCall(host, call);
}

}  // namespace sq

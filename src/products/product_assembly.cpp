#include "products/product_assembly.h"

#include "engine/frame.h"
#include "engine/raster_layers.h"
#include "engine/video_clock.h"
#include "foundations/globals.h"
#include "foundations/layer_settings.h"
#include "foundations/numbers.h"
#include "products/download_cache.h"

#include <QTime>

#include <algorithm>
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

const TProductBranch* FindBranch(int Category, int Item) {
  for (const auto& key : {std::pair(Category, Item), std::pair(Category, -1)}) {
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
void EnterCall(TProductHost& Host, TWeatherProductCategoryItem& Entry, TProductCall& Call) {
  const int category = Call.Category, item = Call.Item;
  Host.EnsureLoopControls();
  RestoreWorkingFolder();
  if (!Call.Downloaded)
    Entry.Busy = true;
  Host.ApplyMapLabelSettings(category, item);
  if (category == LocalRadarCategory && Host.GetLayerSetting(category, item, "tagIdx") == "-1") {
    Call.NoSiteChosen = true;
    Host.SetLayerSetting(category, item, "tagIdx", "0");
  }
  Host.UpdateCaptions();
  Entry.ListBuilt = false;
  if (!Call.Downloaded)
    Host.SetItemStatus(category, item, "Downloading...");
  else if (!(category == 2 && item == 1))  // the warnings build writes its own progress texts
    Host.SetItemStatus(category, item, "Processing...");
}

// A download that failed, a build that raised or a request that started nothing: the item stops
// being busy, keeps its layer, shows the failure (Status) and is tried again on its next refresh.
void FailProduct(TProductHost& Host, int Category, int Item, const std::string& Reason,
                 const char* Status = ProductFailedStatus) {
  TWeatherProductCategoryItem* entry = Host.CatalogueItem(Category, Item);
  if (!entry)
    return;
  entry->Busy = false;
  if (Category != LocalRadarCategory)
    entry->LastTick = TickCount64();
  Host.SetItemStatus(Category, Item, Status);
  Host.RenderMapFrame(true, true, false);
  Host.UpdateItemButtons(Category, Item);
  Host.ProductFailed(Category, Item, Reason);
}

// While a video is rendered the renderer steps every raster loop one frame per video frame: a
// rebuilt loop holds the position it has reached instead of running on by itself.
void HoldLoopForVideo(TWeatherProductCategoryItem& Entry) {
  TMapAnimatedRasterLayer* layer = Entry.Layer ? Entry.Layer->RasterLoop() : nullptr;
  if (layer && layer->Animation)
    layer->Animation->Pause(-1);
}

void FinishCall(TProductHost& Host, const TProductCall& Call) {
  const int category = Call.Category, item = Call.Item;
  TWeatherProductCategoryItem* entry = Host.CatalogueItem(category, item);
  if (!entry)
    return;
  Host.RenderMapFrame(true, true, false);
  if (Call.Downloaded) {
    if (category == LoopCategory && IsRenderingVideo())
      HoldLoopForVideo(*entry);
    entry->Busy = false;
    if (entry->SettingsProc)
      entry->SettingsProc();
    if (!Call.BuildFailure.empty())
      Host.SetItemStatus(category, item, ProductUnreadableStatus);
    else if (!Call.KeepStatus)
      Host.SetItemStatus(category, item, LastUpdatedStatus());
    Host.ApplyItemZIndex(category, item);
    if (category != LocalRadarCategory)  // local radars keep their ticks per site
      entry->LastTick = TickCount64();
    Host.AddItemLegend(category, item, Call.DataMinimum, Call.DataMaximum);
  }
  Host.UpdateItemButtons(category, item);
  if (Call.Downloaded) {
    Host.RefreshLayerOrderPanel();
    if (Call.BuildFailure.empty())
      Host.ProductLoaded(category, item);
    else
      Host.ProductFailed(category, item, Call.BuildFailure);
  }
}

}  // namespace

TMapShapeLayer* ItemShapeLayer(const TWeatherProductCategoryItem& Item) {
  return Item.Layer ? Item.Layer->ShapeLayer() : nullptr;
}

void FailBuild(TProductCall& Call, const std::string& Reason,
               const std::vector<std::string>& Downloads) {
  if (Call.BuildFailure.empty())
    Call.BuildFailure = Reason;
  Call.UnusableDownloads.insert(Call.UnusableDownloads.end(), Downloads.begin(), Downloads.end());
}

void TProductHost::ProductDownloadFailed(int Category, int Item, const std::string& Reason) {
  FailProduct(*this, Category, Item, Reason);
}

void RegisterProductBranch(int Category, int Item, TProductBranch Branch) {
  ProductBranches[{Category, Item}] = std::move(Branch);
}

void ClearProductBranches() { ProductBranches.clear(); }

void InstallProductHost(TProductHost* Host) {
  ProductHost = Host;
  SetDownloadHost(Host);
}

TProductHost* InstalledProductHost() { return ProductHost; }

void RenderProductFrame() {
  if (ProductHost)
    ProductHost->RenderMapFrame(true, false, false);
}

void PresentProductLayer(TWeatherProductCategoryItem& Item, const TProductCall& Call) {
  if (!Item.Layer || !ProductHost)
    return;
  TMapLayer& layer = *Item.Layer;
  if (Item.MapSlot == 0)
    Item.MapSlot = ProductHost->AddLayerToMap(Item.Layer);
  ProductHost->ApplyItemZIndex(Call.Category, Call.Item);
  // Settings applied before the item had a layer (a map or layer file) could not set its
  // opacity; a layer made now takes the one its settings keep.
  if (int opacity = 0;
      Call.NewLayer && TryStrToInt(GetLayerSetting(Item.Settings, "targetAlpha"), opacity))
    layer.Opacity = std::clamp(opacity, 0, 1000);
  layer.Visible = Call.NewLayer || Call.Visible;
  if (Call.NewLayer || !Item.SilentUpdate) {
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
  const bool renderingWasLocked = RenderingLocked();
  try {
    if (const TProductBranch* branch = FindBranch(category, item)) {
      const TProductPhase& phase = call.Downloaded ? branch->Build : branch->Request;
      if (phase)
        phase(*entry, call);
    }
  } catch (...) {
    // A phase that raised between locking and unlocking the renderer would leave the map frozen.
    if (renderingWasLocked)
      LockRendering();
    else
      UnlockRendering();
    // A download that does not build is of no use to a later build either: it leaves the disk
    // instead of waiting there for the next refresh to replace it.
    if (call.Downloaded)
      RemoveDownloadedFile(entry->CacheFile);
    FailProduct(host, category, item, CaughtExceptionText(),
                call.Downloaded ? ProductUnreadableStatus : ProductFailedStatus);
    return;
  }
  // Downloads a build could not use are of no use to a later build either, as in the case above.
  for (const std::string& download : call.UnusableDownloads)
    RemoveDownloadedFile(download);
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

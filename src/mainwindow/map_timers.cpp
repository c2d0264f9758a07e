// What the main window's timers do while the program runs (members of TFrmMap): frames, the
// refresh pass of products and placefiles, the status polls (radar status, model runs, the
// maker's message, the home conditions), the county selection's pulse and the end of a wheel
// burst. The start-up stages and the command-line job's timer sit with the window's
// construction and the job runner.

#include "mainwindow/map.h"

#include "engine/frame.h"
#include "engine/frame_demand.h"
#include "engine/map_texture.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/path_checks.h"
#include "mainwindow/county_selection.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/home_alerts.h"
#include "mainwindow/model_product_links.h"
#include "mainwindow/office_messages.h"
#include "mainwindow/refresh_pass.h"
#include "mainwindow/status_polling.h"
#include "mainwindow/tropical_controls.h"
#include "models/product_catalogue.h"
#include "models/user_lists.h"
#include "net/services.h"
#include "products/download.h"
#include "products/placefile_load.h"
#include "products/product_assembly.h"
#include "products/radar_products.h"
#include "products/severe_products.h"

#include <QThread>

#include <filesystem>
#include <iostream>

namespace sq {

// Between refreshes the storm cells move on: the pinned cells' cones are drawn again, then every
// marker moves along its cell's motion. Nothing happens while no storm attributes are loaded.
void TFrmMap::saUpdateTimer() {
  UpdateStormCellShapes(true);
  UpdateStormCellShapes(false);
}

void TFrmMap::PlacefileTimerTimer() {
  ReparseArrivedPlacefiles();
  MarkFrameDirty();  // a parse changes a layer's drawing without changing the layer list
}

void TFrmMap::StartStatusTimers() {
  RadarStatusTimer();
  RadarStatus->SetEnabled(true);
  HomeTimerTimer();
  HomeTimer->SetEnabled(true);
}

// Every minute: the tropical and model indexes, the radar status page and the warnings index;
// the first cycle of a run also asks for the maker's message, which the radar status page's
// handler picks up.
void TFrmMap::RadarStatusTimer() {
  std::error_code error;
  std::filesystem::create_directories(MapState.CacheFolder + "model/gfs", error);
  const auto request = [](std::string Url, std::string File, std::function<void()> Callback) {
    TFileDownloadRequest r;
    r.URL = std::move(Url);
    r.LocalFile = MapState.CacheFolder + File;
    r.Callback = std::move(Callback);
    return r;
  };
  DownloadFiles({request(ServiceUrl("nhc", "/index-at.xml"), "advat", nullptr),
                 request(ServiceUrl("nhc", "/index-ep.xml"), "advep", nullptr),
                 request(ServiceUrl("ftpprd", "/pub/data/nccf/com/gfs/prod/"), "model/gfs/index",
                         [this] { IndexBatchDownloaded(); })},
                true);
  const std::string zone =
      UserListsState.HomeLocation.Defined ? UserListsState.HomeLocation.ZoneCode : std::string();
  TFileDownloadRequestArray statusBatch;
  if (!MapState.MakerMessageRequested) {
    statusBatch.push_back(
        request(ServiceUrl("product-web", MakerMessagePath(MapState.FirstRunOnMachine)), "load.dat",
                nullptr));
    statusBatch.back().MaxBytes = MakerReplyLimit;
  }
  statusBatch.push_back(request(ServiceUrl("radar-status", "/monitor/radar/"), "RSM",
                                [this, zone] { RadarStatusPageDownloaded(zone); }));
  DownloadFiles(statusBatch, true);
  MapState.MakerMessageRequested = true;
  MapState.WarningsIndexRequested = false;
  std::filesystem::remove(MapState.CacheFolder + "warnings_index", error);
  DownloadFile(ServiceUrl("warnings", "/"), MapState.CacheFolder + "warnings_index", true, -1, -1,
               true, nullptr, false);
  MapState.WarningsIndexRequested = true;
}

// On the download thread: the home zone's alerts are fetched here, while the site colours, the
// alert list and the maker's reply change on the main thread.
void TFrmMap::RadarStatusPageDownloaded(const std::string& ZoneCode) {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (const std::string message = MapState.CacheFolder + "load.dat"; PathExists(message)) {
          makerMessage_ = ReadTextFile(message);
          std::error_code ignored;
          std::filesystem::remove(message, ignored);
        }
        ParseRadarStatusPage(MapState.CacheFolder + "RSM");
        homeAlerts_->ShowReceiving();
      },
      Qt::QueuedConnection);
  std::optional<std::vector<std::string>> alerts;
  if (!ZoneCode.empty())
    alerts = FetchHomeAlerts(ZoneCode);
  QMetaObject::invokeMethod(
      this,
      [this, alerts = std::move(alerts)] {
        if (alerts)
          MapState.HomeAlerts = *alerts;
        homeAlerts_->ShowAlerts();
      },
      Qt::QueuedConnection);
}

// The newest GFS run, once the production folder listing of a cycle has arrived.
void TFrmMap::LoadTimer2Timer() {
  if (indexBatchDone_.exchange(false)) {
    tropical_->IndexesArrived();
    const std::string listing = ReadTextFile(MapState.CacheFolder + "model/gfs/index");
    const TModelRunTime run = NewestListedRun(
        listing, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    gfsRunCandidate_ = run;
    // The listing is read as it arrives: the next cycle's folder listing reuses the file.
    DownloadFile(
        ServiceUrl("nomads", "/pub/data/nccf/com/gfs/prod/gfs." + RunStamp(run) + "/master/"),
        MapState.CacheFolder + "model/gfs/index", true, -1, -1, true,
        [this, run] {
          QMetaObject::invokeMethod(
              this,
              [this, run, listing = ReadTextFile(MapState.CacheFolder + "model/gfs/index")] {
                GfsRunListingDownloaded(run, listing);
              },
              Qt::QueuedConnection);
        },
        false);
    OfferModelRuns(run - std::chrono::hours(6));
    LoadTimer2->SetInterval(1300);
  }
}

void TFrmMap::GfsRunListingDownloaded(TModelRunTime Run, const std::string& Listing) {
  const std::optional<TModelRunTime> confirmed =
      RunConfirmedByListing(gfsRunCandidate_, Run, Listing, GfsRequestHour());
  if (!confirmed)
    return;
  OfferModelRuns(*confirmed);
  MapState.GfsRunListReady = true;
}

void TFrmMap::OfferModelRuns(TModelRunTime Latest) {
  MapState.ModelRunTime = Latest;
  const TModelRunList list = ModelRunListFor(Latest);
  MapState.ModelRunLatest = list.Latest;
  MapState.ModelRuns = list.Runs;
  HeadBarControls->OfferGfsRuns();
}

void TFrmMap::MsgTimerTimer() {
  if (makerMessage_.empty())
    return;
  MsgTimer->SetEnabled(false);
  const std::string text = MakerMessageToShow(makerMessage_);
  makerMessage_.clear();
  if (text.empty())
    return;
  if (JobIsHidden())
    std::cerr << ConsoleText(text);  // a hidden job has no window to show it in
  else
    ShowRemoteText(this, text);
}

// Every five minutes: the current conditions at the station nearest the home location.
void TFrmMap::HomeTimerTimer() {
  HomeTimer->SetInterval(300000);
  if (!UserListsState.HomeLocation.Defined)
    return;
  const int station = NearestStationIndex(UserListsState.HomeLocation.Position);
  if (station < 0)
    return;
  const std::string id = UpperCase(std::string(OriginalWeatherStations[std::size_t(station)].Id));
  DownloadFile(
      ServiceUrl("tgftp", "/data/observations/metar/decoded/" + id + ".TXT"),
      MapState.CacheFolder + "homeweather.METAR", true, -1, -1, true,
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { HomeWeatherDownloaded(); }, Qt::QueuedConnection);
      },
      false);
}

void TFrmMap::HomeWeatherDownloaded() {
  UserListsState.HomeLocation.Conditions =
      HomeConditionsText(ReadTextFile(MapState.CacheFolder + "homeweather.METAR"));
  UserListsState.HomeLocation.ConditionsReady = true;
}

void TFrmMap::RequestBuoyListing() {
  DownloadFile(ServiceUrl("ndbc", "/data/realtime2/"), MapState.CacheFolder + "Buoys.status", true,
               -1, -1, true, nullptr, false);
}

void TFrmMap::RenderTimerTimer() {
  LoadDeferredGfsProducts();
  // At rest nothing is drawn: only a change or something moving by itself needs a frame.
  if (!HiddenImageJob()) {
    RenderNeededFrame();
    FollowLayerLabels();
  }
}

// The refresh pass: due placefiles, then catalogue products, then local radars.
void TFrmMap::ProductUpdateTimer() {
  ReloadDuePlacefiles();
  ForEachDueProduct(TickCount64(),
                    [this](int Category, int Item) { RefreshProduct(Category, Item); });
  RefreshDueLocalRadars();
}

void TFrmMap::ReloadDuePlacefiles() {
  const TDateTime now = NowLocal();
  for (std::size_t slot = 0; slot < PlacefileLoadState.Placefiles.size(); ++slot) {
    const auto& layer = PlacefileLoadState.Placefiles[slot];
    if (!layer || !IsPlacefileReloadDue(*layer, now))
      continue;
    const std::string source = layer->Source;
    const bool visible = layer->Visible;
    UnloadPlacefile(std::int32_t(slot), false);
    LoadPlacefile(source, std::int32_t(slot), false, visible, false, false);
  }
}

void TFrmMap::FadeOutForRefresh(TMapLayer& Layer, bool Silent) {
  if (Silent)
    return;
  for (int k = Layer.Fade / 100; k >= 0; --k) {
    Layer.Fade = k * 100;
    RenderMapFrame(true, false, false);
  }
  Layer.Visible = false;
}

void TFrmMap::RefreshProduct(int Category, int Item) {
  TWeatherProductCategoryItem& entry =
      ProductCategories[std::size_t(Category)].Items[std::size_t(Item)];
  TMapLayer* layer = entry.Layer.get();
  const bool visible = layer->Visible;
  FadeOutForRefresh(*layer, entry.SilentUpdate);
  if (layer->IsStillPicture() && layer->ImageTexture()) {
    LockRendering();
    QThread::msleep(50);
    ReleaseTextureTiles(layer->ImageTexture());
    UnlockRendering();
  }
  LoadProduct(Category, Item, false, visible);
  RepaintProductList();
}

// A local radar is refreshed by pointing its product's "tagIdx" at the site for one load; the
// build phase puts the saved site back. One site is refreshed at a time: the saved site is held
// once for all products, so a second refresh begun before the first has been built would save
// the first one's site as the one to put back. Other due sites wait for a later pass.
void TFrmMap::RefreshDueLocalRadars() {
  if (MapState.LocalRadarRefreshPending)
    return;
  const std::int64_t now = TickCount64();
  for (int product = 0; product < LocalRadarProductRows; ++product) {
    for (int site = 0; site < RadarSiteCount; ++site) {
      TWeatherProductCategoryItem& entry = LocalRadarItems[std::size_t(product)][std::size_t(site)];
      TMapLayer* raster = entry.Layer.get();
      if (!raster || !raster->IsStillPicture() || !raster->ImageTexture() ||
          !IsRefreshDue(entry, now) || product >= ItemCount(LocalRadarCategory))
        continue;
      const bool visible = raster->Visible;
      FadeOutForRefresh(*raster, entry.SilentUpdate);
      LockRendering();
      QThread::msleep(100);
      ReleaseTextureTiles(raster->ImageTexture());
      MapState.LocalRadarRefreshPending = true;
      MapState.LocalRadarRefreshProduct = product;
      MapState.LocalRadarRefreshSite = site;
      MapState.SavedLocalRadarSite =
          int(StrToInt64OrZero(GetLayerSetting(LocalRadarCategory, product, "tagIdx")));
      SetLayerSetting(LocalRadarCategory, product, "tagIdx", std::to_string(site));
      UnlockRendering();
      LoadProduct(LocalRadarCategory, product, false, visible);
      RepaintProductList();
      return;
    }
  }
}

// A local-radar refresh that fails is never built, so the build's hand-back of the product's
// site is done here; otherwise the product would keep naming the refreshed site, and no local
// radar would be refreshed again. The site is tried again one update interval later, not on
// the next pass.
void TFrmMap::EndFailedLocalRadarRefresh(int Product) {
  if (!MapState.LocalRadarRefreshPending || Product != MapState.LocalRadarRefreshProduct)
    return;
  MapState.LocalRadarRefreshPending = false;
  SetLayerSetting(LocalRadarCategory, Product, "tagIdx",
                  std::to_string(MapState.SavedLocalRadarSite));
  LocalRadarItems[std::size_t(Product)][std::size_t(MapState.LocalRadarRefreshSite)].LastTick =
      TickCount64();
}

void TFrmMap::Thread1Timer() {
  const TWeatherProductCategoryItem* counties = sq::CatalogueItem(2, 2);
  if (!counties || !counties->Layer || Thread1->Tag != 1)
    return;
  Thread1->SetEnabled(false);
  LoadProduct(2, 2, true, true);
}

void TFrmMap::CountySelectTimer() {
  CountySelectTick(CountyAdvisoryLayer());
  RenderMapFrame(true, false, false);
}

void TFrmMap::ScrollStopTimer() {
  if (MapState.WheelCount != MapState.WheelCountSeen) {
    MapState.WheelCountSeen = MapState.WheelCount;
    return;
  }
  StartLabeler(false);
  RenderMapFrame(true, true, false);
  MapState.WheelCount = 0;
  ScrollStop->SetEnabled(false);
}

}  // namespace sq

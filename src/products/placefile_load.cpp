#include "products/placefile_load.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "engine/map_types.h"
#include "engine/placefile_files.h"
#include "engine/placefile_preparse.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "products/data.h"
#include "products/download.h"
#include "products/main_thread_call.h"

namespace sq {

TPlacefileLoadState PlacefileLoadState;

void ResetPlacefileLoadState() {
  ShutdownPlacefileLoaders();
  PlacefileLoadState = {};
}

namespace {

void StartPlacefileThread(std::unique_ptr<TDownloadThread> Thread) {
  std::vector<std::unique_ptr<TDownloadThread>>& threads = PlacefileLoadState.PlacefileThreads;
  std::erase_if(threads, [](const auto& Running) { return Running->Finished(); });
  Thread->Start();
  threads.push_back(std::move(Thread));
}

bool IsSlot(std::int32_t Slot) {
  return Slot >= 0 && Slot < static_cast<std::int32_t>(PlacefileLoadState.Placefiles.size());
}

bool SameSource(const std::string& A, const std::string& B) {
  return UpperCase(Trim(A)) == UpperCase(Trim(B));
}

bool IsDuplicate(const std::string& Source) {
  return std::any_of(PlacefileLoadState.Placefiles.begin(), PlacefileLoadState.Placefiles.end(),
                     [&](const auto& Layer) { return Layer && SameSource(Layer->Source, Source); });
}

// One icon or image file of a placefile layer, fetched on a thread of its own. Done runs when
// the transfer has ended, also after a failure, so that the parse goes on and the statement
// meets the missing file.
class TPlacefileFileDownload final : public TDownloadThread {
public:
  TPlacefileFileDownload(std::string Url, std::string LocalFile, std::int32_t Slot,
                         std::function<void()> Done)
      : url_(std::move(Url)),
        localFile_(std::move(LocalFile)),
        slot_(Slot),
        done_(std::move(Done)) {}
  ~TPlacefileFileDownload() override { Join(); }

private:
  void Execute() override {
    HttpDownload(url_, localFile_, "", false, nullptr, slot_, true, nullptr);
    done_();
  }

  std::string url_, localFile_;
  std::int32_t slot_;
  std::function<void()> done_;
};

// One load: the duplicate test, the slot, the download and the parse. Runs as a thread or at
// once; whatever touches the list, the map or the device runs on the main thread.
class TPlacefileLoader final : public TDownloadThread {
public:
  TPlacefileLoader(std::string Source, std::int32_t Slot, bool ShowErrors, bool Reload,
                   bool Visible, bool IgnoreDuplicate, bool Threaded)
      : source_(std::move(Source)),
        slot_(Slot),
        showErrors_(ShowErrors),
        reload_(Reload),
        visible_(Visible),
        ignoreDuplicate_(IgnoreDuplicate),
        threaded_(Threaded) {}
  ~TPlacefileLoader() override {
    Join();
    // The layer is released here, on the main thread that frees loaders, and no longer hands its
    // work to this loader.
    if (layer_)
      layer_->MainThread = nullptr;
    layer_.reset();
  }

  void Execute() override {
    bool proceed = false;
    OnMainThread([&] { proceed = Prepare(); });
    if (!proceed)
      return;
    std::string file = source_;
    bool downloaded = true;
    if (IsUrl(source_)) {
      file = PlacefileDownloadFile(layer_->Slot);
      std::error_code ignored;
      std::filesystem::create_directories(PlacefileState.PlacefileCacheFolder, ignored);
      std::filesystem::remove(file, ignored);
      HttpDownload(requestUrl_, file, "", false, nullptr, -1, false, nullptr);
      // A failed download leaves an empty placefile: the layer stays listed with no commands,
      // and its status and error list say that the download failed.
      downloaded = FileSizeByName(file) >= 0;
      if (!downloaded)
        WriteTextFile(file, "");
    }
    const TPlacefileParseResult result = layer_->Parse(file);
    OnMainThread([&] {
      layer_->MainThread = nullptr;
      Conclude(result, downloaded);
    });
  }

private:
  void OnMainThread(const std::function<void()>& Work) {
    if (threaded_)
      RunOnMainThread(Work, &Cancelled());
    else
      Work();
  }

  bool StillInSlot() const {
    return IsSlot(layer_->Slot) && PlacefileLoadState.Placefiles[layer_->Slot] == layer_;
  }

  // Main thread: the duplicate test, the target slot and the new layer in it.
  bool Prepare() {
    if (!reload_ && !ignoreDuplicate_ && IsDuplicate(source_)) {
      if (showErrors_)
        ShowMessage("A placefile with the same source already exists!");
      return false;
    }
    std::int32_t target = slot_;
    if (!IsSlot(target)) {
      PlacefileLoadState.Placefiles.emplace_back();
      target = static_cast<std::int32_t>(PlacefileLoadState.Placefiles.size()) - 1;
    }
    if (IsUrl(source_)) {
      requestUrl_ = PlacefileRequestUrl(source_);
      if (PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus)
        PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus("Status: Downloading...");
    }
    // The slot's previous layer goes first, so that no layer is left in the map unowned.
    UnloadPlacefile(target, false);
    layer_ = std::make_shared<TMapPlacefileLayer>(source_);
    layer_->Slot = target;
    layer_->ShowOnLoad = visible_;
    if (threaded_)
      layer_->MainThread = [this](const std::function<void()>& Work) {
        RunOnMainThread(
            [&] {
              if (StillInSlot())
                Work();
            },
            &Cancelled());
      };
    PlacefileLoadState.Placefiles[target] = layer_;
    return true;
  }

  // Main thread: what the download's and the parse's end mean for the slot.
  void Conclude(TPlacefileParseResult Result, bool Downloaded) {
    if (!StillInSlot())
      return;
    if (!Downloaded)
      ReportFailedDownload();
    if (Result == TPlacefileParseResult::Discarded) {
      if (showErrors_)
        ShowTextWindow(PlacefileErrorText(*layer_), PlacefileErrorCaption(*layer_), false);
      UnloadPlacefile(layer_->Slot, false);
    } else if (Result == TPlacefileParseResult::FormatError) {
      UnloadPlacefile(layer_->Slot, true);
    }
    if (PlacefileLoadState.PlacefileLoadHooks.LoadEnded)
      PlacefileLoadState.PlacefileLoadHooks.LoadEnded();
  }

  void ReportFailedDownload() {
    layer_->StatusText = PlacefileDownloadFailedStatus;
    layer_->LogError("Error: the placefile could not be downloaded from " + requestUrl_, 0);
    if (PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus)
      PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus("Status: Download failed.");
  }

  std::string source_;
  std::string requestUrl_;  // made on the main thread, which owns the site box
  std::int32_t slot_;
  bool showErrors_, reload_, visible_, ignoreDuplicate_, threaded_;
  std::shared_ptr<TMapPlacefileLayer> layer_;
};

}  // namespace

void InstallPlacefileDownloads() {
  // Through the program's own TIFF reader, which also takes files libtiff refuses.
  PlacefileState.PlacefileHooks.TiffToBitmap = [](const std::string& TiffFile,
                                                  const std::string& BitmapFile) {
    TiffToBitmapFile(TiffFile, BitmapFile, false);
  };
  PlacefileState.PlacefileHooks.StartDownload = [](const std::string& Url,
                                                   const std::string& LocalFile, std::int32_t Slot,
                                                   std::function<void()> Done) {
    auto start = [&] {
      StartPlacefileThread(std::make_unique<TPlacefileFileDownload>(
          PlacefileRequestUrl(Url), LocalFile, Slot, std::move(Done)));
    };
    // A parse on a loader thread starts its downloads through the main thread, which owns the
    // thread list and the site box.
    if (IsMainThread())
      start();
    else
      RunOnMainThread(start);
  };
}

std::string PlacefileRequestUrl(const std::string& Url) {
  const std::string separator = Url.find('?') == std::string::npos ? "?" : "&";
  const std::string site = PlacefileLoadState.PlacefileLoadHooks.SelectedRadarSite
                               ? PlacefileLoadState.PlacefileLoadHooks.SelectedRadarSite()
                               : std::string();
  const auto found = std::find_if(MapDataState.RadarSites.begin(), MapDataState.RadarSites.end(),
                                  [&](const TWSR88DRadar& Radar) { return Radar.SiteId == site; });
  if (site.empty() || found == MapDataState.RadarSites.end())
    return Url;
  return Url + separator + "lat=" + FormatFloat("000.000", found->Position.Y) +
         "&lon=" + FormatFloat("000.000", found->Position.X) + "&version=1.2";
}

std::string PlacefileDownloadFile(std::int32_t Slot) {
  return PlacefileState.PlacefileCacheFolder + std::to_string(Slot + 1) + ".tplacefile";
}

void LoadPlacefile(const std::string& Source, std::int32_t Slot, bool ShowErrors, bool Visible,
                   bool IgnoreDuplicate, bool Reload) {
  auto loader =
      std::make_unique<TPlacefileLoader>(Source, Slot, ShowErrors, Reload, Visible, IgnoreDuplicate,
                                         PlacefileLoadState.PlacefilesAsync);
  if (PlacefileLoadState.PlacefilesAsync)
    StartPlacefileThread(std::move(loader));
  else
    loader->Execute();
}

bool PlacefilesLoading() {
  return std::any_of(
      PlacefileLoadState.Placefiles.begin(), PlacefileLoadState.Placefiles.end(),
      [](const auto& Layer) { return Layer && (Layer->MainThread || !Layer->ResumeFile.empty()); });
}

void UnloadPlacefile(std::int32_t Slot, bool KeepLayer) {
  if (!IsSlot(Slot) || !PlacefileLoadState.Placefiles[Slot])
    return;
  TMapPlacefileLayer& layer = *PlacefileLoadState.Placefiles[Slot];
  if (!KeepLayer) {
    layer.Drawable = false;
    layer.Visible = false;
  }
  if (WeatherMap && WeatherMap->Layer(layer.LayerIndex).get() == &layer)
    WeatherMap->RemoveLayer(layer.LayerIndex);
  // A layer that its loader thread is still parsing keeps its graphics until the loader frees
  // it on the main thread; releasing them now would race with the parse.
  if (!layer.MainThread)
    layer.ReleaseGraphics();
  if (!KeepLayer)
    PlacefileLoadState.Placefiles[Slot].reset();
}

std::int32_t PlacefileSlotOf(std::int32_t N) {
  std::int32_t loaded = 0;
  for (std::size_t slot = 0; slot < PlacefileLoadState.Placefiles.size(); ++slot)
    if (PlacefileLoadState.Placefiles[slot] && loaded++ == N)
      return static_cast<std::int32_t>(slot);
  return loaded;
}

TMapPlacefileLayer* PlacefileAt(std::int32_t N) {
  const auto loaded =
      std::count_if(PlacefileLoadState.Placefiles.begin(), PlacefileLoadState.Placefiles.end(),
                    [](const auto& Layer) { return Layer != nullptr; });
  return N >= 0 && N < loaded ? PlacefileLoadState.Placefiles[PlacefileSlotOf(N)].get() : nullptr;
}

void ReparseArrivedPlacefiles() {
  for (std::size_t slot = 0; slot < PlacefileLoadState.Placefiles.size(); ++slot) {
    const std::shared_ptr<TMapPlacefileLayer> layer = PlacefileLoadState.Placefiles[slot];
    // A layer still being parsed by its loader thread waits for the next timer tick.
    if (!layer || layer->MainThread || !layer->DownloadArrived->load())
      continue;
    const TPlacefileParseResult result = layer->Parse(layer->ResumeFile);
    if (result == TPlacefileParseResult::Discarded)
      UnloadPlacefile(static_cast<std::int32_t>(slot), false);
    else if (result == TPlacefileParseResult::FormatError)
      UnloadPlacefile(static_cast<std::int32_t>(slot), true);
  }
  // Each parse switched the timer off; a download that arrived meanwhile needs it again.
  const bool arrived =
      std::any_of(PlacefileLoadState.Placefiles.begin(), PlacefileLoadState.Placefiles.end(),
                  [](const auto& Layer) { return Layer && Layer->DownloadArrived->load(); });
  if (arrived && PlacefileState.PlacefileHooks.SetPlacefileTimer)
    PlacefileState.PlacefileHooks.SetPlacefileTimer(true);
}

namespace {

std::shared_ptr<TMapPlacefileLayer> ListedPlacefile(const std::string& Source,
                                                    const std::string& Title, std::int32_t Slot) {
  auto layer = std::make_shared<TMapPlacefileLayer>(Source);
  layer->Disabled = true;
  layer->Title = Title;
  layer->Slot = Slot;
  return layer;
}

}  // namespace

void AddListedPlacefile(const std::string& Source, const std::string& Title) {
  PlacefileLoadState.Placefiles.push_back(ListedPlacefile(
      Source, Title, static_cast<std::int32_t>(PlacefileLoadState.Placefiles.size())));
}

void DisablePlacefile(std::int32_t Slot) {
  if (!IsSlot(Slot) || !PlacefileLoadState.Placefiles[Slot])
    return;
  const std::string source = PlacefileLoadState.Placefiles[Slot]->Source;
  const std::string title = PlacefileLoadState.Placefiles[Slot]->Title;
  UnloadPlacefile(Slot, false);
  PlacefileLoadState.Placefiles[Slot] = ListedPlacefile(source, title, Slot);
}

void RecordPlacefileServerExt(std::int32_t Slot, const std::string& Extension) {
  if (IsSlot(Slot) && PlacefileLoadState.Placefiles[Slot] && IsPlacefileImageExtension(Extension))
    PlacefileLoadState.Placefiles[Slot]->ServerExt = LowerCase(Extension);
}

void ShutdownPlacefileLoaders() {
  for (auto& thread : PlacefileLoadState.PlacefileThreads)
    thread->Cancel();
  PlacefileLoadState.PlacefileThreads.clear();
  DropBegunPlacefileParses();
}

}  // namespace sq

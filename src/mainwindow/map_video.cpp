#include "mainwindow/map_video.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/animation.h"
#include "engine/camera_flights.h"
#include "engine/render.h"
#include "foundations/numbers.h"
#include "gfx/map_panel.h"
#include "gfx/render_surface.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/layer_menus.h"
#include "mainwindow/map.h"
#include "models/program_settings.h"
#include "panels/products.h"
#include "products/placefile_load.h"
#include "tools/upload.h"

namespace sq {

namespace {

constexpr int LoopCategory = 9;

// A click step names a catalogue item, or a placefile of the layer selector's placefile group by
// its ordinal, as a click there is recorded.
void CheckClickedEntry(int Category, int Item) {
  if (Category == TFrmMapProducts::PlacefileRow) {
    if (!PlacefileAt(Item))
      throw ESequenceStep("Sequence step names no placefile " + std::to_string(Item));
    return;
  }
  if (!CatalogueItem(Category, Item))
    throw ESequenceStep("Sequence step names no catalogue item " + std::to_string(Category) + "-" +
                        std::to_string(Item));
}

}  // namespace

void TMapVideoHost::VideoStatus(const std::string& Text) {
  if (MapState.CmdRenderJob.Active && MapState.CmdRenderJob.OutputMode == 1)
    std::cout << Text << std::endl;
  else if (ShowStatus)
    ShowStatus(Text);
}

// The frames are drawn at the video's size: the window is sized so that the map panel shows them
// whole where it can, and the presented area is fixed at that size in any case (a window cannot
// always shrink to a small video's size). A video larger than the screen is drawn at the screen's
// size and fitted into the video with its proportions kept.
void TMapVideoHost::SizeMapForVideo(int Width, int Height) {
  if (window_.headlessSurface_) {
    auto& surface = static_cast<gfx::HeadlessSurface&>(*window_.headlessSurface_);
    before_ = TMapBeforeVideo{{}, {}, surface.Width(), surface.Height()};
    surface.Resize(std::min(Width, surface.ScreenWidth()),
                   std::min(Height, surface.ScreenHeight()));
    UpdateMapViewport();
    return;
  }
  before_ = TMapBeforeVideo{window_.windowState(), window_.geometry()};
  const QSize panel = window_.DrawPanel->size();
  if (panel != QSize(Width, Height)) {
    // The normal state first: leaving the maximised state gives the window its old normal place.
    window_.showNormal();
    window_.move(0, 0);
    window_.SizeWindowForMap(QSize(Width, Height));
  }
  if (gfx::MapPanelWindow* surface = window_.MapWindow)
    surface->SetPresentedSize(std::min(Width, surface->ScreenWidth()),
                              std::min(Height, surface->ScreenHeight()));
  UpdateMapViewport();
}

void TMapVideoHost::RestoreMapAfterVideo() {
  if (before_ && window_.headlessSurface_) {
    static_cast<gfx::HeadlessSurface&>(*window_.headlessSurface_)
        .Resize(before_->PanelWidth, before_->PanelHeight);
  } else if (before_) {
    if (window_.MapWindow)
      window_.MapWindow->SetPresentedSize(0, 0);
    // The place first, then the state: where no window manager maximises, the place is the
    // maximised one.
    window_.setGeometry(before_->Geometry);
    window_.setWindowState(before_->WindowState);
  }
  before_.reset();
  UpdateMapViewport();
  RestoreShownPlacefiles();
}

// The run's map file switched the user's placefiles off; an interactive run gives them back as
// they were. A job's program ends with the run and keeps its placefile list as it found it.
void TMapVideoHost::RestoreShownPlacefiles() {
  std::vector<TShownPlacefile> shown;
  shown.swap(shownPlacefiles_);
  if (!MapState.CmdRenderJob.Active)
    ReloadShownPlacefiles(shown);
}

// Loads each placefile that the map file's clearing switched off into its slot again.
void TMapVideoHost::ReloadShownPlacefiles(const std::vector<TShownPlacefile>& Shown) {
  for (const TShownPlacefile& placefile : Shown) {
    const auto slot = static_cast<std::size_t>(placefile.Slot);
    if (slot >= PlacefileLoadState.Placefiles.size())
      continue;
    const auto& layer = PlacefileLoadState.Placefiles[slot];
    if (layer && layer->Disabled && layer->Source == placefile.Source)
      LoadPlacefile(placefile.Source, placefile.Slot, false, placefile.Visible, true, true);
  }
  if (FrmMapProducts)
    FrmMapProducts->RebuildPlacefileCategory();
}

// The map's content holds the head bar and the drawing panel: both are locked during a run.
void TMapVideoHost::SetMapInputEnabled(bool Enabled) {
  window_.MapContent->setEnabled(Enabled);
  window_.DrawPanel->setEnabled(Enabled);
  if (FrmMapProducts)
    FrmMapProducts->setEnabled(Enabled);
  window_.ProductUpdate->SetEnabled(Enabled);
}

bool TMapVideoHost::OpenVideoMapFile(const std::string& FileName, std::string& Error) {
  shownPlacefiles_.clear();
  for (const auto& layer : PlacefileLoadState.Placefiles)
    if (layer && !layer->Disabled)
      shownPlacefiles_.push_back(
          {layer->Slot, layer->Source, layer->Pending ? layer->ShowOnLoad : layer->Visible});
  MapState.JobLayersLoaded = 0;
  MapState.JobLayersFailed = 0;
  const TMapFileResult opened = OpenMapFile(FileName, window_.MapFiles());
  Error = opened.Error;
  // The video shows what the main map shows: the map file's layers over the user's placefiles.
  if (opened.Outcome == TMapFileOpen::Opened && !MapState.CmdRenderJob.Active)
    ReloadShownPlacefiles(shownPlacefiles_);
  return opened.Outcome != TMapFileOpen::Refused;
}

bool TMapVideoHost::VideoLayersReady() {
  const bool placefilesPlaced = std::ranges::none_of(shownPlacefiles_, [](const auto& Shown) {
    const auto slot = static_cast<std::size_t>(Shown.Slot);
    const auto& layer =
        slot < PlacefileLoadState.Placefiles.size() ? PlacefileLoadState.Placefiles[slot] : nullptr;
    return layer && layer->Pending && !layer->Disabled;  // still being loaded
  });
  return placefilesPlaced &&
         MapState.JobLayersLoaded + MapState.JobLayersFailed >= MapFilesState.JobLayersRequested;
}

// One frame further in playback order: positions count down and wrap to the last frame.
void TMapVideoHost::AdvanceLoops() {
  for (int item = 0; item < window_.ItemCount(LoopCategory); ++item) {
    const TWeatherProductCategoryItem* entry = CatalogueItem(LoopCategory, item);
    TLayerAnimationOwner* layer = entry && entry->Layer ? entry->Layer->AnimationOwner() : nullptr;
    if (!layer || !layer->Animation || layer->Animation->FrameCount == 0)
      continue;
    const auto count = static_cast<std::int64_t>(layer->Animation->FrameCount);
    const auto frame = Round(GetAnimationFrame(*layer->Animation, 1)) - 1;
    layer->Animation->Pause(((frame % count) + count) % count);
  }
}

int TMapVideoHost::MpegQuantization() { return ProgramSettings.MpegQuantization; }
int TMapVideoHost::MpegMotionTolerance() { return ProgramSettings.MpegMotionTolerance; }

// An uploaded video closes the program, as a finished job does, and so does a failed connection
// test, as its status says; any other failed upload keeps an interactive program open with its
// message.
void TMapVideoHost::VideoRunEnded(const TVideoConfiguration& Config, bool Written) {
  if (Written && IsUploadTarget(Config.OutputPath)) {
    const TUploadOutcome outcome = UploadRenderedOutput(
        Config.OutputPath, VideoOutputFile(Config),
        [this](const std::string& Text) { VideoStatus(Text); }, [] { return true; },
        MapState.CmdRenderJob.Active
            ? TUploadStatus([this](const std::string& Text) { window_.ConsoleMessage(Text); })
            : TUploadStatus());
    if (outcome == TUploadOutcome::Uploaded)
      window_.FinishJobAfterPause();
    else if (outcome == TUploadOutcome::ConnectionFailed || MapState.CmdRenderJob.Active)
      window_.FinishJob(1);
    return;
  }
  if (!MapState.CmdRenderJob.Active)
    return;
  VideoStatus("Closing...");
  window_.FinishJob(Written ? 0 : 1);
}

void TMapVideoHost::MoveCamera(double Scale, double CenterX, double CenterY, int FlightMs) {
  if (!std::isfinite(Scale) || Scale <= 0)
    throw ESequenceStep("Sequence step has no usable map scale");
  if (FlightMs > 0)
    QueueCameraFlight(TMapPoint{CenterX, -CenterY, 0}, FlightMs, true, Scale);
  else
    window_.MapFiles().SetView(CenterX, CenterY, Scale);
}

void TMapVideoHost::ClickCatalogueProduct(int Category, int Item) {
  CheckClickedEntry(Category, Item);
  if (window_.layerMenus_)
    window_.layerMenus_->ProductEntryTriggered(Category, Item);
}

void TMapVideoHost::ChooseRadarProduct(int Product, int Site) {
  if (Product < 0 || Product > TLayerMenus::NothingProduct || Site < 0 || Site >= RadarSiteCount)
    throw ESequenceStep("Sequence step names no radar product " + std::to_string(Product) +
                        " at site " + std::to_string(Site));
  if (window_.layerMenus_)
    window_.layerMenus_->RadarMenuChoice(Product, Site);
}

void TMapVideoHost::RestoreMapState(const std::string& MapText) {
  const TMapFileResult restored = sq::RestoreMapState(MapText, window_.MapFiles());
  if (restored.Outcome == TMapFileOpen::Refused)
    throw ESequenceStep(restored.Error);
}

TMapFileHost& TMapVideoHost::MapFiles() { return window_.MapFiles(); }

void TMapVideoHost::SequenceStepDone() {
  UpdateShapeLayers();
  window_.StartLabeler(false);
}

}  // namespace sq

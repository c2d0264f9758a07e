// The main window's command-line job runner (members of TFrmMap): the job's start, its wait for
// its layers on CMDTimer, the export of its image and its end; and the map and layer files the
// command line names.

#include "mainwindow/map.h"

#include "engine/camera_flights.h"
#include "engine/frame.h"
#include "foundations/globals.h"
#include "foundations/layer_settings.h"
#include "foundations/path_checks.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/job_watchdog.h"
#include "mainwindow/map_files.h"
#include "mainwindow/map_video.h"
#include "models/program_settings.h"
#include "net/http_client.h"
#include "products/placefile_load.h"
#include "products/product_assembly.h"
#include "tools/upload.h"
#include "tools/video_configuration.h"
#include "tools/video_render.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace sq {

namespace {

// How long past its time-out a job may still be exporting before the program is ended.
constexpr std::chrono::seconds JobOverrunGrace(10);
// Ends the program's one job should it overrun its time-out.
TJobWatchdog JobWatchdog;

std::string ExtensionOf(const std::string& FileName) {
  return std::filesystem::path(FileName).extension().string();
}

// The image file a job writes: its output, or for upload settings the temporary image that is
// uploaded.
std::string JobImageFile(const std::string& OutputFile) {
  return ExtensionOf(OutputFile) == UploadSettingsExtension ? OutputFile + "temp" : OutputFile;
}

}  // namespace

// A hidden job's window keeps its widgets' state but never reaches a screen: no native window,
// nothing painted (its frame goes to the off-screen surface).
void TFrmMap::HideForCommandLineJob() {
  if (!JobIsHidden())
    return;
  setAttribute(Qt::WA_DontShowOnScreen);
  setUpdatesEnabled(false);
  ProgramSettings.HideAll = true;
}

void TFrmMap::SizeWindowForJob() {
  const bool sizeGiven = MapState.WindowWidthOverride >= 0 || MapState.WindowHeightOverride >= 0;
  if (!JobIsHidden()) {
    if (!sizeGiven)
      showMaximized();
    if (MapState.FirstRunOnMachine)
      OpenFirstStartTour();
    activateWindow();
    ArrangePanels();
    // The map, not the find box, takes the keys at start-up.
    DrawPanel->setFocus();
    return;
  }
  if (sizeGiven)
    HeadBar->hide();
}

void TFrmMap::StartGraphicJob() {
  // The job's time runs from its start, its map file's loading included: no download outlasts
  // it, and work that holds the program well past it ends the program.
  MapState.JobStartTick = TickCount64();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(std::max(MapState.CmdRenderJob.TimeoutSeconds, 0));
  SetTransferDeadline(deadline);
  JobWatchdog.Start(deadline, JobOverrunGrace);
  MapState.JobRunsMinimized = MapState.CmdRenderJob.OutputMode < 2;
  ConsoleMessage("Loading layers...");
  if (!PathExists(MapState.CmdRenderJob.InputFile)) {
    // Exporting an empty map would report success for a job that cannot do what it was asked.
    FailJob("Error: Map file does not exist");
    return;
  }
  // The image (or an upload's temporary image) written over the map file would destroy it.
  if (SameFile(MapState.CmdRenderJob.OutputFile, MapState.CmdRenderJob.InputFile) ||
      SameFile(JobImageFile(MapState.CmdRenderJob.OutputFile), MapState.CmdRenderJob.InputFile)) {
    FailJob("Error: Output file is the map file");
    return;
  }
  if (PathExists(MapState.CmdRenderJob.OutputFile) &&
      ExtensionOf(MapState.CmdRenderJob.OutputFile) != ".qzupload")
    ConsoleMessage("Warning: Output file will be overwritten");
  MapState.JobLayersLoaded = 0;
  MapState.JobLayersFailed = 0;
  const TMapFileResult opened = OpenMapFile(MapState.CmdRenderJob.InputFile, MapFiles());
  if (opened.Outcome == TMapFileOpen::Refused) {
    FailJob("Error: " + opened.Error);
    return;
  }
  ConsoleMessage(std::to_string(MapFilesState.JobLayersRequested) + " layers loaded");
  ConsoleMessage("Waiting for all layers to download...");
  // The first look comes as soon as this start-up step is over, not a timer period later: a map
  // whose layers are all there already is exported at once.
  QMetaObject::invokeMethod(
      this, [this] { CMDTimerTimer(); }, Qt::QueuedConnection);
}

void TFrmMap::StartVideoJob() {
  MapState.JobRunsMinimized = MapState.CmdRenderJob.OutputMode < 2;
  ConsoleMessage("Checking Input File...");
  if (!PathExists(MapState.CmdRenderJob.InputFile)) {
    FailJob("Error: Input File does not exist");
    return;
  }
  ConsoleMessage("Input File existent. Initializing...");
  TVideoConfiguration config;
  try {
    LoadVideoConfiguration(MapState.CmdRenderJob.InputFile, config);
  } catch (const EInOutError& error) {
    FailJob(std::string("Error: ") + error.what());
    return;
  }
  if (!StartVideoRendering(config, *videoHost_))
    FinishJob(1);
}

// Only a graphic job has opened a map file by now: with a video job the map and layer file
// arguments open as they do without a job.
void TFrmMap::OpenFileArguments() {
  const bool jobMapOpened = MapState.CmdRenderJob.Active && MapState.CmdRenderJob.IsGraphic;
  const TFileArguments files = ReadFileArguments(arguments_, jobMapOpened);
  if (!files.MapFile.empty()) {
    const TMapFileResult opened = OpenMapFile(files.MapFile, MapFiles());
    if (opened.Outcome == TMapFileOpen::Refused)
      RefuseFileArgument(opened.Error);
  }
  for (const std::string& file : files.LayerFiles)
    if (const TLayerFileResult opened = OpenLayerFile(file, true, *this); !opened.Index) {
      RefuseFileArgument(opened.Error);
      if (MapState.CmdRenderJob.Active)
        return;
    }
}

// A file given on the command line that cannot be used is named to the user; a job cannot do
// what it was asked without it and fails.
void TFrmMap::RefuseFileArgument(const std::string& Error) {
  if (MapState.CmdRenderJob.Active)
    FailJob("Error: " + Error);
  else
    ShowMessage(Error);
}

void TFrmMap::ConsoleMessage(const std::string& Text) const {
  if (MapState.CmdRenderJob.OutputMode == 1)
    std::cout << Text << std::endl;
}

void TFrmMap::FailJob(const std::string& Message) {
  ConsoleMessage(Message);
  FinishJob(1);
}

// The first outcome stands: a job failed while its video still ran is not made a success by the
// video's end that the closing brings.
void TFrmMap::FinishJob(int ExitCode) {
  if (jobFinished_)
    return;
  exitCode_ = ExitCode;
  jobFinished_ = true;
  close();
}

void TFrmMap::FinishJobAfterPause() {
  constexpr int CloseDelayMs = 1200;
  QTimer::singleShot(CloseDelayMs, this, [this] { FinishJob(0); });
}

// Waits for the job's layers or its time-out, then exports the image and closes the program.
void TFrmMap::CMDTimerTimer() {
  CMDTimer->SetEnabled(false);
  bool done = false;
  // The county advisories' outlines load on a thread after the item's build phase; their layer
  // is complete only when Thread1 has run the build again with them.
  if (MapState.JobLayersLoaded + MapState.JobLayersFailed >= MapFilesState.JobLayersRequested &&
      !PlacefilesLoading() && !Thread1->Enabled()) {
    // A failed layer also ends the wait; the transcript then does not claim that all arrived.
    ConsoleMessage(MapState.JobLayersFailed == 0
                       ? "All layers have finished downloading. Proceeding..."
                       : std::to_string(MapState.JobLayersFailed) + " of " +
                             std::to_string(MapFilesState.JobLayersRequested) +
                             " layers failed to load. Proceeding...");
    done = true;
  }
  if ((TickCount64() - MapState.JobStartTick) / 1000 >= MapState.CmdRenderJob.TimeoutSeconds) {
    ConsoleMessage("Timeout of " + std::to_string(MapState.CmdRenderJob.TimeoutSeconds) +
                   " seconds exceeding. Proceeding...");
    done = true;
  }
  if (!done) {
    CMDTimer->SetEnabled(true);
    return;
  }
  // The layers may be ready before the camera has flown to the map file's view. The labeler
  // publishes the landed view before it copies it, so a hidden job draws no frame here: its only
  // frame is the one it captures.
  FinishCameraFlights();
  if (!HiddenImageJob())
    RenderMapFrame(true, false, false);
  StartLabeler(true);
  ConsoleMessage("Exporting graphic to image...");
  if (ExtensionOf(MapState.CmdRenderJob.OutputFile) == UploadSettingsExtension) {
    const std::string temporary = JobImageFile(MapState.CmdRenderJob.OutputFile);
    const TUploadStatus console = [this](const std::string& Text) { ConsoleMessage(Text); };
    const TUploadOutcome outcome = UploadRenderedOutput(
        MapState.CmdRenderJob.OutputFile, temporary, console,
        [this, &temporary] {
          ConsoleMessage("Exporting graphic to temporary location...");
          std::string error;
          if (SaveMapImage(false, MapState.CmdRenderJob.FormatIndex, temporary, error))
            return true;
          ConsoleMessage("Error: " + error);
          return false;
        },
        console);
    if (outcome == TUploadOutcome::Uploaded)
      FinishJobAfterPause();
    else
      FinishJob(1);
    return;
  }
  std::string error;
  if (!SaveMapImage(false, MapState.CmdRenderJob.FormatIndex, MapState.CmdRenderJob.OutputFile,
                    error)) {
    FailJob("Error: " + error);
    return;
  }
  ConsoleMessage("Graphic has been sucessfully rendered to:");
  ConsoleMessage(MapState.CmdRenderJob.OutputFile);
  ConsoleMessage("Closing...");
  if (MapState.CmdRenderJob.OutputMode == 1)
    FinishJobAfterPause();
  else
    FinishJob(0);
}

void TFrmMap::StopJobWatchdog() { JobWatchdog.Stop(); }

}  // namespace sq

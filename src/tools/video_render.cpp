#include "tools/video_render.h"

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/frame.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"
#include "foundations/globals.h"
#include "foundations/path_checks.h"
#include "foundations/record_files.h"
#include "gfx/image_writers.h"
#include "tools/mpeg/streams.h"
#include "tools/video_writers.h"

namespace sq {

namespace {

// The one video run: its configuration, clocks, writer and sequence position.
struct TVideoRun {
  TVideoConfiguration Config;
  TVideoRenderHost* Host = nullptr;
  std::uint32_t FrameCounter = 0;
  std::uint32_t StepFrames = 0;  // frames since the current sequence step began
  std::uint32_t StartTick = 0;
  std::int64_t StepTime = -1;
  std::int64_t StepInterval = 0;
  bool IsMapFile = true;
  std::unique_ptr<TVideoWriter> Writer;
  std::string CaptureError;  // why the last frame could not be added
  std::vector<std::string> Steps;
  std::size_t StepIndex = 0;
  QTimer* Timer = nullptr;
  bool Active = false;
};

TVideoRun Run;

void Status(const std::string& Text) { Run.Host->VideoStatus(Text); }

std::uint32_t VirtualTick() {
  return Run.StartTick + static_cast<std::uint32_t>(VideoFrameMs) * Run.FrameCounter;
}

void CaptureFrame() {
  if (!Run.Writer || !Run.CaptureError.empty())
    return;
  const QImage frame = PresentedFrame();
  try {
    if (frame.isNull())
      throw EInOutError("the map has no graphics device");
    Run.Writer->AddFrame(frame, Run.FrameCounter);
  } catch (const std::exception& error) {
    Run.CaptureError = error.what();
  }
}

// Ends the run: the file is finished (or dropped after an error), the map given back to the user.
void EndRun() {
  if (!Run.Active && !Run.Writer)
    return;
  Run.Timer->stop();
  bool written = false;
  if (Run.Writer && Run.CaptureError.empty()) {
    try {
      Run.Writer->Finish();
      written = true;
    } catch (const std::exception& error) {
      Status(std::string("Error: ") + error.what());
    }
  }
  Run.Writer.reset();  // an unfinished file is removed with its writer
  Run.Active = false;
  SetVideoTickSource(nullptr);
  SetVideoFrameCapture(nullptr);
  Run.Host->RestoreMapAfterVideo();
  Run.Host->SetMapInputEnabled(true);
  Status("Rendering complete.");
  Run.Host->VideoRunEnded(Run.Config, written);
}

void RenderVideoFrame() {
  RenderMapFrame(true, false, true);
  if (!Run.CaptureError.empty()) {
    Status("Error: " + Run.CaptureError);
    EndRun();
  }
}

// Whether a camera step names the view the map shows now. Its target is compared, not the view
// after the move: a smooth flight has not moved the view yet when the step has been played.
bool StepKeepsView(const TSequenceStep& Step) {
  return MapView.MapScale == Step.Scale && MapView.ViewCenterX == Step.CenterX &&
         MapView.ViewCenterY == Step.CenterY;
}

// The interval of the step just read: the custom one, or the time to the next recorded step.
std::int64_t StepIntervalAfter(std::size_t NextIndex) {
  if (Run.Config.CustomInterval)
    return Run.Config.CustomIntervalMs;
  if (NextIndex >= Run.Steps.size() || Trim(Run.Steps[NextIndex]).empty())
    return 0;
  return SequenceStepTime(Run.Steps[NextIndex]) - Run.StepTime;
}

void PlayNextStep(bool MaySkipUnmoved);

void PlayStep(const TSequenceStep& Step, bool MaySkipUnmoved) {
  TVideoRenderHost& host = *Run.Host;
  switch (Step.Letter) {
    case 'M': {
      const bool unmoved = StepKeepsView(Step);
      const std::int64_t flight =
          Run.Config.SmoothCamera
              ? std::clamp<std::int64_t>(
                    std::min<std::int64_t>(Run.StepInterval, Run.Config.SmoothingMs), 0, 60000)
              : 0;
      host.MoveCamera(Step.Scale, Step.CenterX, Step.CenterY, static_cast<int>(flight));
      RenderMapFrame(true, false, false);
      // A camera step that leaves the view where it was would only hold the picture still.
      if (MaySkipUnmoved && unmoved) {
        host.SequenceStepDone();
        PlayNextStep(false);
        return;
      }
      break;
    }
    case 'C': host.ClickCatalogueProduct(Step.First, Step.Second); break;
    case 'R': host.ChooseRadarProduct(Step.First, Step.Second); break;
    case 'S': host.RestoreMapState(Step.MapText); break;
    case 'E': EndRun(); return;
    default: break;
  }
  host.SequenceStepDone();
}

void PlayNextStep(bool MaySkipUnmoved) {
  if (Run.StepIndex >= Run.Steps.size()) {
    ViewNavigationState.SavedCenterX = MapView.ViewCenterX;
    ViewNavigationState.SavedCenterY = MapView.ViewCenterY;
    EndRun();
    return;
  }
  const std::string& event = Run.Steps[Run.StepIndex];
  ++Run.StepIndex;
  try {
    const std::optional<TSequenceStep> step = ReadSequenceStep(event);
    if (!step)
      return;
    Run.StepTime = step->Time;
    Run.StepInterval = StepIntervalAfter(Run.StepIndex);
    Status("Current Step Interval: " + std::to_string(Run.StepInterval) + "ms");
    PlayStep(*step, MaySkipUnmoved);
  } catch (const ESequenceStep& error) {
    // A bad step is passed over with one message; the next tick plays the following one.
    Status(std::string("Error: ") + error.what());
  }
}

void SequenceTick() {
  if (static_cast<std::int64_t>(Run.StepFrames) * VideoFrameMs >= Run.StepInterval ||
      Run.StepInterval < 0) {
    Status("Proceeding to next sequence step...");
    PlayNextStep(true);
    if (!Run.Active)
      return;
    Run.StepFrames = 0;
  } else {
    ++Run.StepFrames;
  }
  RenderVideoFrame();
  if (!Run.Active)
    return;
  Status("Rendering frame " + std::to_string(Run.FrameCounter));
  ++Run.FrameCounter;
}

// A map file plays for the video's length: its frames at 30 a second fill exactly that time (a
// length of 0 still gives the map's one frame).
void MapFileTick() {
  const std::int64_t frames = std::max<std::int64_t>(
      static_cast<std::int64_t>(Run.Config.MapLengthSeconds) * FramesPerSecond, 1);
  if (Run.FrameCounter >= frames) {
    EndRun();
    return;
  }
  // While layers load, the clock stands still unless the run records them loading.
  if (!Run.Config.RecordWhileLoading && !Run.Host->VideoLayersReady())
    return;
  Run.Host->AdvanceLoops();
  RenderVideoFrame();
  if (!Run.Active)
    return;
  Status("Rendering frame " + std::to_string(Run.FrameCounter) + " out of " +
         std::to_string(frames));
  ++Run.FrameCounter;
}

void FrameTimerTick() {
  if (!Run.Active)
    return;
  if (Run.IsMapFile)
    MapFileTick();
  else
    SequenceTick();
}

// Why the configuration cannot start a run; empty when it can.
std::string RefusalOf(const TVideoConfiguration& Config) {
  if (Run.Active)
    return "Error: A video is already being rendered";
  if (VideoPathFault(Config) != TVideoPathFault::None)
    return "Error: Invalid or non-existent file path";
  if (Config.Width < 1 || Config.Height < 1)
    return "Error: The video has no width or height";
  if (Config.Format == TVideoFormat::Mpeg &&
      (Config.Width > MaxMpegPictureSize || Config.Height > MaxMpegPictureSize))
    return "Error: MPEG videos can be at most " + std::to_string(MaxMpegPictureSize) +
           " pixels wide and high";
  return {};
}

// Ends a run whose source could not be opened: nothing was rendered, so the run fails and
// leaves no file.
bool FailStart(const std::string& Error) {
  Status("Error: " + Error);
  Run.Writer.reset();
  Run.Active = true;
  EndRun();
  return false;
}

}  // namespace

bool SaveMapImage(bool Flag, int Format, const std::string& FileName, std::string& Error) {
  if (Flag)
    RenderMapFrame(false, true, false);
  else
    RenderMapFrame(true, false, false);
  bool saved = false;
  if (!MapDevice()) {
    Error = "the map has no graphics device";
  } else {
    LockRendering();
    const int width = MapPresentRect().Right - MapPresentRect().Left;
    const int height = MapPresentRect().Bottom - MapPresentRect().Top;
    // The picture is read back a stripe at a time as the file is written: read whole, it would
    // add its size to the memory the frame has just drawn with.
    const gfx::ImageRowReader readRows = [&](int First, int Count,
                                             std::span<gfx::DeviceColor> Out) {
      const auto rows = MapDevice()->ReadPixels(MapPresentRect().Left, MapPresentRect().Top + First,
                                                width, Count);
      std::copy(rows.begin(), rows.end(), Out.begin());
    };
    saved = gfx::SaveImageFile(width, height, readRows, Format, FileName, Error);
    UnlockRendering();
  }
  // A capture without the navigator is followed by the usual frame; any other capture already
  // is that frame, and drawing it again would only cost a job its time.
  if (Flag)
    RenderMapFrame(true, false, false);
  return saved;
}

QImage PresentedFrame() {
  if (!MapDevice())
    return {};
  LockRendering();
  const int width = MapPresentRect().Right - MapPresentRect().Left;
  const int height = MapPresentRect().Bottom - MapPresentRect().Top;
  const auto pixels =
      MapDevice()->ReadPixels(MapPresentRect().Left, MapPresentRect().Top, width, height);
  UnlockRendering();
  if (width < 1 || height < 1)
    return {};
  // Device colours are 0xAARRGGBB: the bytes of Qt's 32-bit RGB format.
  return QImage(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4,
                QImage::Format_RGB32)
      .copy();
}

bool IsUploadTarget(const std::string& OutputPath) {
  return OutputPath.ends_with(UploadSettingsExtension);
}

std::string VideoOutputFile(const TVideoConfiguration& Config) {
  return IsUploadTarget(Config.OutputPath) ? Config.OutputPath + "temp" : Config.OutputPath;
}

bool VideoRunActive() { return Run.Active; }

TVideoPathFault VideoPathFault(const TVideoConfiguration& Config) {
  if (Config.OutputPath.empty())
    return TVideoPathFault::Output;
  if (!FileExists(Config.SourcePath))
    return TVideoPathFault::Source;
  return TVideoPathFault::None;
}

bool StartVideoRendering(const TVideoConfiguration& Config, TVideoRenderHost& Host) {
  if (!Run.Active)
    Run.Host = &Host;
  if (const std::string refusal = RefusalOf(Config); !refusal.empty()) {
    Host.VideoStatus(refusal);
    return false;
  }
  if (PathExists(Config.OutputPath) && !IsUploadTarget(Config.OutputPath))
    Status("Warning: Output file will be overwritten");
  Host.SizeMapForVideo(Config.Width, Config.Height);
  Status("Video Dimensions set. W: " + std::to_string(Config.Width) +
         " H: " + std::to_string(Config.Height));
  Run.Config = Config;
  Run.FrameCounter = 0;
  Run.StepFrames = 0;
  Run.StartTick = EngineTickCount();
  Run.StepTime = -1;
  Run.StepInterval = 0;
  Run.IsMapFile = std::filesystem::path(Config.SourcePath).extension() != ".qzsequence";
  Run.CaptureError.clear();
  try {
    Run.Writer = CreateVideoWriter({Config.Format, Config.Width, Config.Height,
                                    Host.MpegQuantization(), Host.MpegMotionTolerance()},
                                   VideoOutputFile(Config));
  } catch (const std::exception& error) {
    Host.VideoStatus(std::string("Error: ") + error.what());
    Host.RestoreMapAfterVideo();
    return false;
  }
  Host.SetMapInputEnabled(false);
  if (!Run.Timer) {
    Run.Timer = new QTimer;  // lives as long as the program, like the run
    Run.Timer->setInterval(1);
    QObject::connect(Run.Timer, &QTimer::timeout, [] { FrameTimerTick(); });
  }
  EngineHooks.IsRenderingVideo = [] { return Run.Active; };
  if (Run.IsMapFile) {
    std::string error;
    if (!Host.OpenVideoMapFile(Config.SourcePath, error))
      return FailStart(error);
  } else {
    std::optional<std::string> text;
    try {
      text = ReadWholeFile(Config.SourcePath);
    } catch (const EInOutError& error) {
      return FailStart(error.what());
    }
    Run.Steps = SplitSequence(text.value_or(""));
    Run.StepIndex = 0;
    PlayNextStep(true);
  }
  if (!Run.Writer)  // the first step ended the run
    return true;
  SetVideoTickSource(&VirtualTick);
  SetVideoFrameCapture(&CaptureFrame);
  Run.Active = true;
  Run.Timer->start();
  Status("Begin Rendering...");
  return true;
}

void StopVideoRendering() {
  if (Run.Active)
    EndRun();
}

}  // namespace sq

#include "engine/placefile.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>

#include "engine/placefile_draw.h"
#include "engine/placefile_files.h"
#include "engine/placefile_preparse.h"
#include "engine/render.h"
#include "engine/tesselation.h"
#include "foundations/globals.h"
#include "foundations/termination.h"

namespace sq {

TPlacefileState PlacefileState;

void ResetPlacefileState() { PlacefileState = {}; }

std::string PlacefileSlotFolder(std::int32_t Slot) {
  return PlacefileState.PlacefileCacheFolder + std::to_string(Slot) + "/";
}

// What a parse read, kept until the layer is placed: while an icon or image download runs the
// parse waits here and goes on when it arrives.
struct TPlacefilePendingParse {
  struct TFetched {
    TPlacefileIconSheet Sheet;  // an icon file's icons
    std::string ImageFile;      // an image's file
  };
  std::string File;  // the placefile read
  TPlacefileParseOutput Output;
  // The drawing plan of Output's commands, made where they were parsed, for a layer placed shown.
  std::unique_ptr<TPlacefileDrawingPlan> Plan;
  std::size_t NextFile = 0;  // the first file request not fetched yet
  std::vector<TFetched> Fetched;
};

namespace {

// One line of the error log: the message, " (Line ", its line, ") [", the system error, "]".
std::string LogEntry(const TPlacefileMessage& Message) {
  return Message.Text + " (Line " + std::to_string(Message.Line) + ") [" +
         std::to_string(Message.SystemError) + "]\r\n";
}

// Each closed contour of more than two vertices becomes a triangle list of its own. Main thread:
// the tessellator's stores are shared.
void TessellatePolygon(TMapPlacefileDrawingCommand_Polygon& Polygon) {
  TPolygonTesselator tesselator(Polygon.DefaultColor, GLU_TESS_WINDING_ODD_RULE);
  for (std::size_t i = 0; i + 1 < Polygon.Contours.size(); ++i) {
    if (Polygon.Contours[i].size() <= 2)
      continue;
    tesselator.BeginTesselation();
    tesselator.BeginPolygon();
    tesselator.BeginContour();
    tesselator.AddContour(Polygon.Contours[i]);
    tesselator.EndContour();
    tesselator.EndPolygon();
    Polygon.Geometry.push_back(tesselator.BuildTriangles());
  }
  Polygon.Contours.clear();
  Polygon.Contours.shrink_to_fit();
}

}  // namespace

std::string PlacefileName(const TMapPlacefileLayer& Layer) {
  return Layer.Title.empty() ? Layer.Source : Layer.Title;
}

// A placefile without a title is named by its source, so that the caption names it.
std::string PlacefileErrorCaption(const TMapPlacefileLayer& Layer) {
  return "Parser errors for: " + PlacefileName(Layer);
}

std::string PlacefileErrorText(const TMapPlacefileLayer& Layer) {
  const std::string log = Trim(Layer.ErrorLog);
  return log.empty() ? "<No parser errors>" : log;
}

// ---- The layer ------------------------------------------------------------------------------

TMapPlacefileLayer::TMapPlacefileLayer(const std::string& ASource)
    : Source(ASource), DownloadArrived(std::make_shared<std::atomic<bool>>(false)) {
  Visible = false;
  Drawable = false;
  Opacity = 0;
  Fonts.fill(-1);
}

TMapPlacefileLayer::~TMapPlacefileLayer() { ReleaseGraphics(); }

void TMapPlacefileLayer::OnMainThread(const std::function<void()>& Work) {
  if (MainThread)
    MainThread(Work);
  else
    Work();
}

void TMapPlacefileLayer::ReleaseGraphics() {
  Textures.clear();
  for (TPlacefileIconFile& file : IconFiles) {
    if (file.Loaded)
      ReleasePlacefileSprite(file.SpriteIndex);
    file = {};
  }
  for (std::int32_t& font : Fonts) {
    if (font >= 0)
      FreeMapFont(font);
    font = -1;
  }
  for (TMapPlacefileDrawingCommand* command : Commands)
    if (command->Kind() == TPlacefileCommandKind::Polygon)
      static_cast<TMapPlacefileDrawingCommand_Polygon&>(*command).Geometry.clear();
  Drawing.reset();
}

std::function<void()> TMapPlacefileLayer::RequestRefresh() const {
  return [arrived = DownloadArrived] {
    arrived->store(true);
    if (PlacefileState.PlacefileHooks.SetPlacefileTimer)
      PlacefileState.PlacefileHooks.SetPlacefileTimer(true);
  };
}

void TMapPlacefileLayer::LogError(const std::string& Message, std::int64_t LineNumber) {
  ErrorLog += LogEntry({Message, LineNumber, errno});
}

TPlacefileParseResult TMapPlacefileLayer::Parse(const std::string& FileName) {
  if (PlacefileState.PlacefileHooks.SetPlacefileTimer)
    PlacefileState.PlacefileHooks.SetPlacefileTimer(false);
  DownloadArrived->store(false);
  StatusText.clear();
  if (pending_ && !ResumeFile.empty())
    return Resume();
  std::ifstream in(FileName, std::ios::binary);
  if (!in)
    return LeaveAsItWas();
  const TPlacefileParseOptions options{PlacefileState.PlacefileLimits,
                                       [] { return TerminationRequested(); }};
  pending_ = std::make_unique<TPlacefilePendingParse>();
  pending_->File = FileName;
  // A parse of this file begun at start-up, if its result still holds, saves reading it again.
  std::optional<TBegunPlacefileParse> begun =
      TakeBegunPlacefileParse(FileName, ActiveWorldFile(), options.Limits);
  if (begun) {
    pending_->Output = std::move(begun->Output);
    pending_->Plan = std::move(begun->Plan);
  } else {
    pending_->Output = ParsePlacefile(in, options);
  }
  if (pending_->Output.End == TPlacefileParseEnd::Cancelled) {
    pending_.reset();
    return TPlacefileParseResult::Cancelled;
  }
  if (pending_->Output.End == TPlacefileParseEnd::Unreadable) {
    pending_.reset();
    return LeaveAsItWas();
  }
  // A parse off the main thread (one that hands its main-thread work over) makes the plan there
  // as well; on the main thread it would only be made earlier than at the placement.
  if (!pending_->Plan && MainThread && ShowOnLoad &&
      pending_->Output.End == TPlacefileParseEnd::Complete)
    pending_->Plan =
        std::make_unique<TPlacefileDrawingPlan>(pending_->Output.Commands, PlacefileLayerAlpha);
  return Resume();
}

TPlacefileParseResult TMapPlacefileLayer::LeaveAsItWas() {
  ResumeFile.clear();
  ResumeLine = -1;
  return TPlacefileParseResult::Missing;
}

TPlacefileParseResult TMapPlacefileLayer::Resume() {
  TPlacefilePendingParse& parse = *pending_;
  const auto& files = parse.Output.Files;
  parse.Fetched.resize(files.size());
  for (; parse.NextFile < files.size(); ++parse.NextFile) {
    const TPlacefileFileRequest& request = files[parse.NextFile];
    auto& fetched = parse.Fetched[parse.NextFile];
    const bool icon = request.Kind == TPlacefileFileRequest::TKind::IconFile;
    const TPlacefileFileOutcome outcome =
        icon ? FetchPlacefileIconFile(*this, request, parse.File, fetched.Sheet)
             : FetchPlacefileImage(*this, request, parse.File, fetched.ImageFile);
    if (outcome == TPlacefileFileOutcome::Interrupted)
      return TPlacefileParseResult::Interrupted;
    if (outcome == TPlacefileFileOutcome::Failed)
      return FailAt(request.Line, icon ? "Error: IconFile - error assembling icon."
                                       : "Error: Image - error assembling image.");
  }
  return Conclude();
}

TPlacefileParseResult TMapPlacefileLayer::Conclude() {
  TPlacefileParseOutput& output = pending_->Output;
  if (output.Title)
    Title = *output.Title;
  if (output.RefreshMinutes)
    RefreshMinutes = *output.RefreshMinutes;
  if (output.RefreshSeconds)
    RefreshSeconds = *output.RefreshSeconds;
  if (output.End != TPlacefileParseEnd::Complete) {
    AppendMessages();
    const bool format = output.End == TPlacefileParseEnd::FormatError;
    if (format)
      StatusText = "Format error.";
    pending_.reset();
    return format ? TPlacefileParseResult::FormatError : TPlacefileParseResult::Discarded;
  }
  OnMainThread([&] {
    MakeGraphics();
    AppendMessages();
    PlaceInMap();
  });
  pending_.reset();
  ResumeFile.clear();
  ResumeLine = -1;
  return TPlacefileParseResult::Placed;
}

TPlacefileParseResult TMapPlacefileLayer::FailAt(std::int64_t Line, const char* Message) {
  const int systemError = errno;
  TPlacefileParseOutput& output = pending_->Output;
  std::erase_if(output.Messages, [&](const TPlacefileMessage& M) { return M.Line >= Line; });
  if (output.Messages.size() < PlacefileState.PlacefileLimits.Messages)
    output.Messages.push_back({Message, Line, systemError});
  AppendMessages();
  pending_.reset();
  ResumeFile.clear();
  ResumeLine = -1;
  return TPlacefileParseResult::Discarded;
}

void TMapPlacefileLayer::AppendMessages() {
  for (const TPlacefileMessage& message : pending_->Output.Messages)
    ErrorLog += LogEntry(message);
}

void TMapPlacefileLayer::MakeGraphics() {
  TPlacefilePendingParse& parse = *pending_;
  for (const TPlacefileFontRequest& font : parse.Output.Fonts) {
    // A font number defined again replaces its font instead of leaving the old one behind.
    std::int32_t& index = Fonts[font.Number - 1];
    if (index >= 0)
      FreeMapFont(index);
    index = CreateMapFont(font.Face, -font.Pixels, 0, font.Flags == 2, font.Flags == 1 ? 700 : 400);
  }
  const auto firstTexture = static_cast<std::int32_t>(Textures.size());
  const auto& files = parse.Output.Files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].Kind == TPlacefileFileRequest::TKind::IconFile)
      InstallPlacefileIconFile(*this, files[i], parse.Fetched[i].Sheet);
    else
      InstallPlacefileImage(*this, parse.Fetched[i].ImageFile);
  }
  for (TMapPlacefileDrawingCommand* command : parse.Output.Commands) {
    switch (command->Kind()) {
      case TPlacefileCommandKind::Threshold: {
        auto& threshold = static_cast<TMapPlacefileDrawingCommand_Threshold&>(*command);
        threshold.Threshold = ScaleByViewHeight(threshold.Miles);
        break;
      }
      case TPlacefileCommandKind::Image:
        static_cast<TMapPlacefileDrawingCommand_Image&>(*command).TextureIndex += firstTexture;
        break;
      case TPlacefileCommandKind::Polygon:
        TessellatePolygon(static_cast<TMapPlacefileDrawingCommand_Polygon&>(*command));
        break;
      default: break;
    }
  }
  // The plan holds for the layer's commands only when they are all the parse's.
  if (!Commands.empty())
    parse.Plan.reset();
  Commands.Splice(std::move(parse.Output.Commands));
  Drawing.reset();
  // A layer to be shown has its vertex data built now rather than in the next frame; a hidden
  // one's waits until it is first drawn.
  if (ShowOnLoad && MapDevice())
    PreparePlacefileDrawing(*this, std::move(parse.Plan));
}

void TMapPlacefileLayer::PlaceInMap() {
  RecreateFolder(PlacefileSlotFolder(Slot));
  ZIndex = 15;
  const bool inMap = WeatherMap && LayerIndex > 0 && WeatherMap->Layer(LayerIndex).get() == this;
  if (WeatherMap && !inMap)
    LayerIndex = WeatherMap->AddLayer(shared_from_this());
  LastUpdated = NowLocal();
  Opacity = 1000;
  Fade = 1000;
  PreDraw = nullptr;
  Pending = false;
  Disabled = false;
  Drawable = true;
  Visible = ShowOnLoad;
  if (PlacefileState.PlacefileHooks.LayerPlaced)
    PlacefileState.PlacefileHooks.LayerPlaced(*this);
}

}  // namespace sq

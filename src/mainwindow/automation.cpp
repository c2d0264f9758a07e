/*
 * Saves map images on request or on a timer, records map actions as text events, and plays such
 * events back one click at a time. The recorders append to recorded_ only while recording_ is set,
 * and EndRecording offers to write that list to a file. StartPlayback splits such a file into
 * events_, and index_ walks through it; the events act on the map through videoHost_. After a file
 * or folder dialog RestoreWorkingFolder is called before the chosen name is used.
 */
#include "mainwindow/automation.h"

#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <algorithm>
#include <iostream>
#include <filesystem>
#include <optional>

#include "engine/frame.h"
#include "engine/map_view.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"
#include "foundations/globals.h"
#include "foundations/record_files.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/map.h"
#include "mainwindow/map_files.h"
#include "mainwindow/map_utils.h"
#include "mainwindow/map_video.h"
#include "models/program_settings.h"
#include "mainwindow/tool_windows.h"
#include "panels/products.h"
#include "panels/text_focus.h"
#include "tools/autocapture.h"
#include "tools/cmd_builder.h"
#include "tools/mpeg/streams.h"
#include "tools/presentation_sequence.h"
#include "tools/upload.h"
#include "tools/video_dialog.h"
#include "tools/video_render.h"
#include "tools/web_uploading.h"

namespace sq {

TAutomation* Automation = nullptr;

namespace {

constexpr int PlaybackFlightMs = 500;
constexpr char PlaybackTitle[] =
    "Stormquill - Playing a presentation sequence: click the map for each next step";
constexpr const char* SequenceFilter = "Storm Quill Sequence (*.qzsequence)";
constexpr const char* CaptureFilter =
    "Bitmap (*.bmp);;JPEG (*.jpg);;Portable Nework Graphic (*.png);;*.tga;;"
    "DirectDraw Surface (*.dds);;*.hdr;;*.pfm;;*.ppm;;Device Independent Bitmap (*.dib)";

std::uint32_t Tick() { return VideoTickCount(); }

// A chosen file name with the default extension added when it has none.
std::string WithExtension(const QString& Name, const char* Extension) {
  // Only a name without an extension gets the default: "storm" becomes "storm.bmp", while
  // "storm.jpg" stays as typed. The empty name of a cancelled dialog stays empty, so callers can
  // still test for it.
  std::string file = Name.toStdString();
  if (!file.empty() && std::filesystem::path(file).extension().empty())
    file += Extension;
  return file;
}

// The menu owns the action and is also the context of the connection, so Run is no longer called
// once the menu is gone. What Run captures must live as long as the menu.
QAction* AddItem(QMenu* Menu, const char* Caption, std::function<void()> Run) {
  QAction* action = Menu->addAction(Caption);
  QObject::connect(action, &QAction::triggered, Menu, std::move(Run));
  return action;
}

}  // namespace

TAutomation::TAutomation(TFrmMap& Window, TMapVideoHost& VideoHost)
    : QObject(&Window), window_(Window), videoHost_(VideoHost) {
  ACTimer = new TFormTimer(this, 60000, false, [this] { ACTimerTimer(); });
}

// Must run before recording, playback or AutoCapture is used: those methods change the actions
// stored here without testing them for null.
void TAutomation::CreateMenu(QMenuBar& Bar) {
  QMenu* menu = Bar.addMenu("Automation");
  AddItem(menu, "Web Uploading", [this] { ShowWebUploading(); });
  AddItem(menu, "Command Line Graphics", [this] { ShowCommandLineGraphics(); });
  AddItem(menu, "Video Rendering", [this] { ShowVideoRendering(); });
  QMenu* sequences = menu->addMenu("Presentation Sequences");
  QMenu* record = sequences->addMenu("Record");
  beginRecording_ = AddItem(record, "Begin Recording", [this] { BeginRecording(); });
  endRecording_ = AddItem(record, "End Recording", [this] { EndRecording(); });
  endRecording_->setEnabled(false);
  QMenu* playback = sequences->addMenu("Playback");
  startPlayback_ = AddItem(playback, "Start", [this] {
    const QString name = QFileDialog::getOpenFileName(&window_, "Open Recorded Sequence...",
                                                      QString(), SequenceFilter);
    RestoreWorkingFolder();
    if (!name.isEmpty())
      StartPlayback(name.toStdString());
  });
  endPlayback_ = AddItem(playback, "End", [this] { EndPlayback(); });
  endPlayback_->setEnabled(false);
  QMenu* autoCapture = menu->addMenu("AutoCapture");
  autoCapture_ = AddItem(autoCapture, "Begin AutoCapture", [this] { AutoCaptureClick(); });
  AddItem(autoCapture, "Create mpeg from AutoCapture Directory",
          [this] { CreateMpegFromAutoCaptureDirectory(); });
}

void TAutomation::ApplySettings() {
  // A setting of 5 minutes gives 300000 ms. Zero or a negative setting counts as one minute, so
  // the timer never gets an interval of zero.
  ACTimer->SetInterval(std::max(1, ProgramSettings.AutoCaptureMinutes) * 60000);
}

// ---- Capture and AutoCapture -----------------------------------------------------------------

void TAutomation::CaptureMapClick() {
  QString filter;
  const QString name =
      QFileDialog::getSaveFileName(&window_, "Select location", QString(), CaptureFilter, &filter);
  RestoreWorkingFolder();
  if (name.isEmpty())
    return;
  const std::string file = WithExtension(name, ".bmp");
  std::string error;
  if (!SaveMapImage(true,
                    ImageFormatFromExtension(std::filesystem::path(file).extension().string()),
                    file, error))
    ShowMessage("Cannot save the map image: " + error);
}

// One menu item both starts and stops the capture, and its caption is the only record of which
// comes next: a changed caption must be changed in the test and in both setText calls. A cancelled
// folder dialog returns before the caption or the timers are touched.
void TAutomation::AutoCaptureClick() {
  if (autoCapture_->text().contains("Begin AutoCapture")) {
    autoCaptureFolder_.clear();
    const QString folder = QFileDialog::getExistingDirectory(&window_, "Select AutoCapture Folder");
    RestoreWorkingFolder();
    if (Trim(folder.toStdString()).empty())
      return;
    autoCaptureFolder_ = folder.toStdString();
    autoCapture_->setText("End AutoCapture");
    autoCaptureFrame_ = 0;
    ACTimer->SetEnabled(true);
    // ACTimerTimer calls the product update itself after each capture, so the regular update timer
    // rests until the capture ends.
    window_.ProductUpdate->SetEnabled(false);
    return;
  }
  try {
    // The number of the next frame is also the count of saved ones: after frames 0, 1 and 2 it is
    // 3. A failed write is reported, but the capture still stops and the update timer starts
    // again.
    ReplaceFile(std::filesystem::path(autoCaptureFolder_) / AutoCaptureCountFile,
                std::to_string(autoCaptureFrame_));
  } catch (const EInOutError& error) {
    ShowMessage(error.what());
  }
  autoCapture_->setText("Begin AutoCapture");
  window_.ProductUpdate->SetEnabled(true);
  ACTimer->SetEnabled(false);
}

// Saves the map as it stands and only then asks for new products, so a frame shows the data from
// before this tick's update. The number advances only after a successful save; a failed frame is
// tried under the same number at the next tick and leaves no gap in the numbering. Errors go to
// the error stream because a message window would interrupt an unattended capture.
void TAutomation::ACTimerTimer() {
  std::string error;
  const auto frame =
      std::filesystem::path(autoCaptureFolder_) / AutoCaptureFrameFile(autoCaptureFrame_);
  if (SaveMapImage(true, 0, frame.string(), error))
    ++autoCaptureFrame_;
  else
    std::cerr << "AutoCapture: " << error << '\n';
  window_.ProductUpdateTimer();
}

void TAutomation::CreateMpegFromAutoCaptureDirectory() {
  const QString folder = QFileDialog::getExistingDirectory(&window_, "Select AutoCapture Folder");
  RestoreWorkingFolder();
  // A cancelled dialog gives an empty name, which ends the command without a message.
  if (Trim(folder.toStdString()).empty())
    return;
  const std::filesystem::path video =
      std::filesystem::path(folder.toStdString()) / AutoCaptureVideoFile;
  try {
    const int frames = MpegFromAutoCaptureFolder(
        folder.toStdString(), ProgramSettings.MpegQuantization, ProgramSettings.MpegMotionTolerance,
        ProgramSettings.AutoCaptureFps);
    ShowMessage(frames > 0 ? "The video of " + std::to_string(frames) + " frames was written to " +
                                 video.string()
                           : "No AutoCapture frames were found in " + folder.toStdString() +
                                 ": no video was written.");
  } catch (const std::exception& error) {
    ShowMessage(std::string("Cannot make the video: ") + error.what());
  }
}

// ---- Recording -------------------------------------------------------------------------------

void TAutomation::BeginRecording() {
  // Set before the two recorder calls below, which add nothing while it is false. They put the
  // current view and map state at the head of the list, so playback starts from the same scene.
  recording_ = true;
  recorded_.clear();
  RecordCameraEvent();
  RecordMapStateEvent();
  beginRecording_->setEnabled(false);
  endRecording_->setEnabled(true);
}

void TAutomation::EndRecording() {
  // The end event has to be added before recording_ is cleared, or the recorder would ignore it.
  // If the save dialog is cancelled, the events stay in memory until the next BeginRecording
  // clears them.
  RecordEndEvent();
  recording_ = false;
  if (!recorded_.empty()) {
    const QString name = QFileDialog::getSaveFileName(&window_, "Save Recorded Sequence...",
                                                      QString(), SequenceFilter);
    RestoreWorkingFolder();
    if (!name.isEmpty())
      SaveRecording(WithExtension(name, ".qzsequence"));
  }
  beginRecording_->setEnabled(true);
  endRecording_->setEnabled(false);
}

void TAutomation::SaveRecording(const std::string& FileName) {
  try {
    ReplaceFile(FileName, SequenceFileText(recorded_));
    recorded_.clear();
  } catch (const EInOutError& error) {
    ShowMessage(error.what());  // the events stay for another try
  }
}

void TAutomation::RecordCameraEvent() {
  if (recording_)
    recorded_.push_back(
        CameraEvent(Tick(), MapView.MapScale, MapView.ViewCenterX, MapView.ViewCenterY));
}

void TAutomation::RecordCatalogueEvent(int Category, int Item) {
  if (recording_)
    recorded_.push_back(CatalogueEvent(Tick(), Category, Item));
}

void TAutomation::RecordRadarMenuEvent(int Product, int Site) {
  if (recording_)
    recorded_.push_back(RadarMenuEvent(Tick(), Product, Site));
}

void TAutomation::RecordMapStateEvent() {
  if (recording_)
    recorded_.push_back(MapStateEvent(Tick(), MapFileText(videoHost_.MapFiles(), false)));
}

void TAutomation::RecordEndEvent() {
  if (recording_)
    recorded_.push_back(EndEvent(Tick()));
}

// ---- Playback --------------------------------------------------------------------------------

void TAutomation::StartPlayback(const std::string& FileName) {
  // The file is read before any state or menu item changes, so a read error leaves the window as
  // it was.
  std::optional<std::string> text;
  try {
    text = ReadWholeFile(FileName);
  } catch (const EInOutError& error) {
    ShowMessage(error.what());
    return;
  }
  if (FrmMapProducts)
    FrmMapProducts->setEnabled(false);
  startPlayback_->setEnabled(false);
  endPlayback_->setEnabled(true);
  events_ = SplitSequence(text.value_or(""));
  // Set before ShowPlaybackHint, which picks the title and the pointer from it, and before
  // HandleMapEvent can take the next click.
  playing_ = true;
  index_ = 0;
  ShowPlaybackHint();
  PlaySequenceStep();
}

void TAutomation::EndPlayback() {
  playing_ = false;
  if (FrmMapProducts)
    FrmMapProducts->setEnabled(true);
  startPlayback_->setEnabled(true);
  endPlayback_->setEnabled(false);
  ShowPlaybackHint();
}

// The map waits for a click per step and takes no other pointer input meanwhile: the title and
// the pointer say so for as long as the sequence plays.
void TAutomation::ShowPlaybackHint() {
  window_.setWindowTitle(playing_ ? PlaybackTitle : MainWindowTitle);
  window_.SetMapCursor(playing_);
}

// Plays the event at index_ or, past the last one, ends the playback. With three events
// StartPlayback plays event 0, the first two clicks play events 1 and 2, and the third click
// stores the view centre as the saved one and ends.
void TAutomation::PlaySequenceStep() {
  if (index_ >= events_.size()) {
    ViewNavigationState.SavedCenterX = MapView.ViewCenterX;
    ViewNavigationState.SavedCenterY = MapView.ViewCenterY;
    EndPlayback();
    return;
  }
  try {
    if (const std::optional<TSequenceStep> step = ReadSequenceStep(events_[index_]))
      PlayEvent(*step);
    // Reached also when ReadSequenceStep gives no step: such an event uses up its click without
    // changing the map. An ESequenceStep skips this line.
    ++index_;
  } catch (const ESequenceStep& error) {
    // The step is abandoned where it failed: the next click tries the same event again.
    ShowMessage(error.what());
  }
}

void TAutomation::PlayEvent(const TSequenceStep& Step) {
  switch (Step.Letter) {
    case 'M': FlyToRecordedView(Step); break;
    case 'C': videoHost_.ClickCatalogueProduct(Step.First, Step.Second); break;
    case 'R': videoHost_.ChooseRadarProduct(Step.First, Step.Second); break;
    case 'S': videoHost_.RestoreMapState(Step.MapText); break;
    default: break;
  }
  // Runs after each letter, even one that the switch ignores, but not when a step throws.
  videoHost_.SequenceStepDone();
}

// A flight queued while another one ends may not take hold in the frame that follows: when the
// view has not moved after that frame, the flight is queued once more.
void TAutomation::FlyToRecordedView(const TSequenceStep& Step) {
  constexpr int Attempts = 2;
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    // The view before the flight, compared exactly with the one after the rendered frame: the
    // slightest movement proves that the flight has begun. If the view stays put, both attempts
    // are used and the step still counts as done.
    const double scale = MapView.MapScale, x = MapView.ViewCenterX, y = MapView.ViewCenterY;
    videoHost_.MoveCamera(Step.Scale, Step.CenterX, Step.CenterY, PlaybackFlightMs);
    window_.RenderMapFrame(true, false, false);
    if (MapView.MapScale != scale || MapView.ViewCenterX != x || MapView.ViewCenterY != y)
      return;
  }
}

// Steps on the release of the left button, so one click gives one step; a double click brings two
// releases and plays two. Presses, moves, the wheel and releases of other buttons are taken
// without effect, which keeps the user from moving the map between steps. Other events, such as
// painting, pass through.
bool TAutomation::HandleMapEvent(QEvent* Event) {
  if (!playing_)
    return false;
  switch (Event->type()) {
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
        PlaySequenceStep();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
  }
}

// ---- Windows ---------------------------------------------------------------------------------

void TAutomation::ShowVideoRendering() {
  // The window is made at the first request and then kept, so its callbacks and text tracking are
  // set up once and later requests only bring it to the front.
  if (!FrmVideo) {
    FrmVideo = new TFrmVideo(
        &window_,
        [this](const TVideoConfiguration& Config) {
          return StartVideoRendering(Config, videoHost_);
        },
        [this] { ShowCompressionSettings(window_); });
    videoHost_.ShowStatus = [](const std::string& Text) {
      // The host keeps this function, so the window is looked up at each call and a status without
      // a window is dropped.
      if (FrmVideo)
        FrmVideo->SetStatus(Text);
    };
    TrackEditingTextIn(*FrmVideo);
  }
  FrmVideo->show();
  FrmVideo->raise();
}

void TAutomation::ShowWebUploading() {
  if (!FrmWebUpload) {
    FrmWebUpload = new TFrmWebUpload(&window_);
    TrackEditingTextIn(*FrmWebUpload);
  }
  FrmWebUpload->show();
  FrmWebUpload->raise();
}

void TAutomation::ShowCommandLineGraphics() {
  if (!FrmGraphicsCMDBuilder) {
    FrmGraphicsCMDBuilder = new TFrmGraphicsCMDBuilder(&window_, [](QWidget* Owner) {
      // Without the map utilities window there is nothing to choose from, and the builder gets an
      // empty name, like that of a cancelled choice.
      const QString name = FrmMapUtils ? FrmMapUtils->ChooseMapFile(Owner) : QString();
      RestoreWorkingFolder();
      return name;
    });
    TrackEditingTextIn(*FrmGraphicsCMDBuilder);
  }
  FrmGraphicsCMDBuilder->show();
  FrmGraphicsCMDBuilder->raise();
}

}  // namespace sq

#pragma once
// The main window's "Automation" menu and "Capture Map" button: map captures, AutoCapture with
// its video, presentation sequence recording and click-stepped playback, and the windows for web
// uploading, command-line graphics and video rendering.

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QEvent;
class QMenuBar;

namespace sq {

class TFormTimer;
class TFrmMap;
class TMapVideoHost;
struct TSequenceStep;

class TAutomation final : public QObject {
public:
  TAutomation(TFrmMap& Window, TMapVideoHost& VideoHost);

  // Adds the "Automation" menu to the bar.
  void CreateMenu(QMenuBar& Bar);
  // Sets the AutoCapture interval from the settings.
  void ApplySettings();

  // "Capture Map": saves what the map shows in the format of the chosen file's extension.
  void CaptureMapClick();
  void AutoCaptureClick();
  void ACTimerTimer();
  void CreateMpegFromAutoCaptureDirectory();

  // Recording: each recorder adds one event while a recording runs.
  void BeginRecording();
  void EndRecording();
  void RecordCameraEvent();
  void RecordCatalogueEvent(int Category, int Item);
  void RecordRadarMenuEvent(int Product, int Site);
  void RecordMapStateEvent();
  void RecordEndEvent();
  bool SequenceRecording() const { return recording_; }
  const std::vector<std::string>& RecordedSequence() const { return recorded_; }

  // Playback: Start reads the file and plays the first event; each click on the map plays the
  // next; a click after the last event ends it.
  void StartPlayback(const std::string& FileName);
  void EndPlayback();
  void PlaySequenceStep();
  bool SequencePlaying() const { return playing_; }
  // While a sequence plays, the map's pointer events only step it. True when Event was taken.
  bool HandleMapEvent(QEvent* Event);

  TFormTimer* ACTimer = nullptr;

private:
  void SaveRecording(const std::string& FileName);
  void ShowPlaybackHint();
  // Plays one read event and finishes the step (shape layers, city labels).
  void PlayEvent(const TSequenceStep& Step);
  void FlyToRecordedView(const TSequenceStep& Step);
  void ShowVideoRendering();
  void ShowWebUploading();
  void ShowCommandLineGraphics();

  TFrmMap& window_;
  TMapVideoHost& videoHost_;
  std::string autoCaptureFolder_;
  int autoCaptureFrame_ = 0;
  bool recording_ = false;
  std::vector<std::string> recorded_;
  bool playing_ = false;
  std::vector<std::string> events_;
  std::size_t index_ = 0;
  QAction* autoCapture_ = nullptr;
  QAction* beginRecording_ = nullptr;
  QAction* endRecording_ = nullptr;
  QAction* startPlayback_ = nullptr;
  QAction* endPlayback_ = nullptr;
};

// The main window's automation, made with its menu.
extern TAutomation* Automation;

}  // namespace sq

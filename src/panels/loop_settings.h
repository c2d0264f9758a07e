#pragma once
// The loop settings window: whether an image loop shows its latest frames or frames from a
// chosen start, the start date and time, the number of frames and their spacing. Every control
// writes its layer setting at once (there is no cancel); a change of start, count or spacing
// removes the loop's download marker, so its next build fetches the frames again. The window
// does not reload the loop. One window for the run, created on first use; "Done" hides it.

#include <QDialog>
#include <QPointer>

#include <string>

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimeEdit;
class QTimer;
class QToolButton;

namespace sq {

class TProductHost;
struct TWeatherProductCategoryItem;

class TFrmMapLoopSettings : public QDialog {
  Q_OBJECT
public:
  TFrmMapLoopSettings(TProductHost& Host, QWidget* Owner = nullptr);

  // Loads the window from loop item LoopNumber of the loop category; nothing when Item is null.
  // A stored value that is no number leaves the window partly loaded (EConvertError).
  void EditLayer(TWeatherProductCategoryItem* Item, int LoopNumber);

  // The spin button beside the time: B minutes down or up within the hour.
  void SpinDown();
  void SpinUp();

  QRadioButton* LatestFrames = nullptr;
  QRadioButton* FramesStartingAt = nullptr;
  QDateEdit* DateTimePicker1 = nullptr;
  QTimeEdit* DateTimePicker2 = nullptr;
  QToolButton* SpinButtonUp = nullptr;
  QToolButton* SpinButtonDown = nullptr;
  QLabel* FrameCountValue = nullptr;
  QSlider* TrackBar1 = nullptr;
  QLabel* IntervalValue = nullptr;
  QSlider* TrackBar2 = nullptr;
  QPushButton* Done = nullptr;
  QTimer* Timer1 = nullptr;

private:
  std::string Setting(const char* Name) const;
  void Store(const char* Name, const std::string& Value);
  void DeleteMarker();
  void ShowInterval();
  void Timer1Timer();
  void TimeChanged();
  void SetMinute(int Minute);

  TProductHost& host_;
  TWeatherProductCategoryItem* item_ = nullptr;
  int loop_ = 0;
  int baseInterval_ = 1;  // minutes between two frames the archive offers
  bool loading_ = false;  // the controls are being filled, not changed by the user
};

extern QPointer<TFrmMapLoopSettings> FrmMapLoopSettings;

}  // namespace sq

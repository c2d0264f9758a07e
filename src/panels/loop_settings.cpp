/*
 * Shows the settings of one image loop and writes each change straight back through host_.
 * EditLayer picks the loop and fills the controls while loading_ is set; that flag keeps the
 * change handlers from storing the values just read. After that the handlers store the user's
 * changes under loop_, and those for date, time, count and spacing also delete the loop's marker
 * file. Times move in steps of baseInterval_ minutes, so EditLayer reads that number before it
 * sets the time or shows the interval.
 */
#include "panels/loop_settings.h"

#include <QDateEdit>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "panels/option_dialog.h"
#include "products/animation_loops.h"
#include "products/product_assembly.h"

namespace sq {

// A QPointer falls back to null when its window is destroyed, so test it before use.
QPointer<TFrmMapLoopSettings> FrmMapLoopSettings;

namespace {

constexpr const char* ShortDate = "M/d/yyyy";

// The time cannot be typed: it changes only through the arrows.
class TKeyBlocker : public QObject {
public:
  using QObject::QObject;
  // Returning true ends the event here, so the time edit does not see the key press; other events
  // pass on.
  bool eventFilter(QObject*, QEvent* Event) override { return Event->type() == QEvent::KeyPress; }
};

// Nothing is trimmed and case counts: "True" and an empty text both read as false.
bool IsTrueText(const std::string& Text) { return Text == "-1" || Text == "1" || Text == "true"; }

template <typename Widget>
Widget* Place(Widget* Control, int X, int Y, int W, int H) {
  Control->setGeometry(X, Y, W, H);
  return Control;
}

}  // namespace

TFrmMapLoopSettings::TFrmMapLoopSettings(TProductHost& Host, QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), host_(Host) {
  setWindowTitle("Loop Settings");
  setFixedSize(357, 231);
  // The fixed client area holds its controls side by side at an 8-point font.
  QFont small = font();
  small.setPointSize(8);
  setFont(small);
  LatestFrames = Place(new QRadioButton("Loop Latest Frames", this), 16, 12, 200, 20);
  LatestFrames->setChecked(true);
  FramesStartingAt = Place(new QRadioButton("Loop Frames Starting at:", this), 16, 40, 170, 20);
  DateTimePicker1 = Place(new QDateEdit(this), 186, 38, 86, 22);
  DateTimePicker1->setDisplayFormat(ShortDate);
  DateTimePicker1->setMaximumDate(QDate::currentDate());
  DateTimePicker2 = Place(new QTimeEdit(this), 274, 38, 58, 22);
  DateTimePicker2->setDisplayFormat("HH:mm");
  DateTimePicker2->installEventFilter(new TKeyBlocker(DateTimePicker2));
  SpinButtonUp = Place(new QToolButton(this), 333, 38, 16, 11);
  SpinButtonUp->setArrowType(Qt::UpArrow);
  SpinButtonDown = Place(new QToolButton(this), 333, 49, 16, 11);
  SpinButtonDown->setArrowType(Qt::DownArrow);
  Place(new QLabel("Number of Frames:", this), 16, 76, 110, 18);
  FrameCountValue = Place(new QLabel(this), 128, 76, 60, 18);
  FrameCountValue->setStyleSheet("font-weight: bold");
  TrackBar1 = Place(new QSlider(Qt::Horizontal, this), 16, 96, 325, 24);
  TrackBar1->setRange(1, 30);
  TrackBar1->setValue(12);
  Place(new QLabel("Frame Interval:", this), 16, 128, 110, 18);
  IntervalValue = Place(new QLabel(this), 128, 128, 120, 18);
  IntervalValue->setStyleSheet("font-weight: bold");
  TrackBar2 = Place(new QSlider(Qt::Horizontal, this), 16, 148, 325, 24);
  TrackBar2->setRange(1, 36);
  Done = Place(new QPushButton("Done", this), 266, 194, 75, 25);
  Done->setDefault(true);
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);

  // The two radio buttons share a parent and exclude each other, so choosing the other one also
  // toggles this one; one handler covers both.
  connect(LatestFrames, &QRadioButton::toggled, this, [this] {
    if (!loading_)
      Store("Loop Latest Frames", LatestFrames->isChecked() ? "-1" : "0");
  });
  connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this](const QDate& Date) {
    if (loading_)
      return;
    Store("Start Date", Date.toString(ShortDate).toStdString());
    DeleteMarker();
  });
  connect(DateTimePicker2, &QTimeEdit::timeChanged, this, [this] { TimeChanged(); });
  connect(SpinButtonUp, &QToolButton::clicked, this, [this] { SpinUp(); });
  connect(SpinButtonDown, &QToolButton::clicked, this, [this] { SpinDown(); });
  // The label follows the slider during loading too; only the storing is held back.
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int Position) {
    FrameCountValue->setText(QString::number(Position));
    if (loading_)
      return;
    Store("Frame Count", std::to_string(Position));
    DeleteMarker();
  });
  connect(TrackBar2, &QSlider::valueChanged, this, [this](int Position) {
    ShowInterval();
    if (loading_)
      return;
    Store("Frame Interval", std::to_string(Position));
    DeleteMarker();
  });
  connect(Done, &QPushButton::clicked, this, &QDialog::hide);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
}

std::string TFrmMapLoopSettings::Setting(const char* Name) const {
  return host_.GetLayerSetting(AnimationLoopCategory, loop_, Name);
}

// Until EditLayer has given the window a loop there is nothing to write to, and the change is
// dropped.
void TFrmMapLoopSettings::Store(const char* Name, const std::string& Value) {
  if (item_)
    host_.SetLayerSetting(AnimationLoopCategory, loop_, Name, Value);
}

void TFrmMapLoopSettings::DeleteMarker() {
  if (!item_)
    return;
  // With an error code, a marker that does not exist or cannot be removed raises no exception.
  std::error_code ignored;
  std::filesystem::remove(LoopMarkerFile(*item_), ignored);
}

// The slider counts base intervals: position 3 at 15 minutes shows "45 Minutes".
void TFrmMapLoopSettings::ShowInterval() {
  IntervalValue->setText(QString::number(TrackBar2->value() * baseInterval_) + " Minutes");
}

// Runs on every timer tick, ten times a second. EditLayer also calls it directly, so the pickers
// are right before the next tick.
void TFrmMapLoopSettings::Timer1Timer() {
  const bool chosen = FramesStartingAt->isChecked();
  DateTimePicker1->setEnabled(chosen);
  DateTimePicker2->setEnabled(chosen);
}

void TFrmMapLoopSettings::EditLayer(TWeatherProductCategoryItem* Item, int LoopNumber) {
  if (!Item)
    return;
  // Only the pointer is kept and DeleteMarker dereferences it later, so the item must outlive its
  // editing here.
  item_ = Item;
  loop_ = LoopNumber;
  loading_ = true;
  // The destructor clears loading_ on every way out, also when a number fails to convert; a flag
  // left on would keep later changes from being stored.
  struct TLoadingEnd {
    bool& flag;
    ~TLoadingEnd() { flag = false; }
  } loadingEnd{loading_};
  setWindowTitle(QString::fromStdString("Loop Settings: " + Item->Caption));
  const bool latest = IsTrueText(Setting("Loop Latest Frames"));
  LatestFrames->setChecked(latest);
  FramesStartingAt->setChecked(!latest);
  FramesStartingAt->setEnabled(IsTrueText(Setting("Archive")));
  // The limit goes first: under a later minimum left by the previous loop, an earlier start date
  // would be clamped.
  DateTimePicker1->setMinimumDate(StoredShortDate(Setting("Archive Start")));
  DateTimePicker1->setDate(StoredShortDate(Setting("Start Date")));
  // At least 1, because TimeChanged divides by it.
  baseInterval_ = std::max(StrToInt(Trim(Setting("Base Frame Interval"))), 1);
  // The start time counts base intervals from midnight: 50 at 15 minutes is 750 minutes, which
  // gives 12:30.
  const int startTime = StrToInt(Trim(Setting("Start Time")));
  DateTimePicker2->setTime(
      QTime((startTime * baseInterval_) / 60 % 24, (startTime * baseInterval_) % 60));
  // Maximum before value: with an old maximum of 12, a count of 24 would be cut to 12.
  TrackBar1->setMaximum(StrToInt(Trim(Setting("Max Frame Count"))));
  TrackBar1->setValue(StrToInt(Trim(Setting("Frame Count"))));
  // Set by hand, since the slider sends no signal when its value stays the same.
  FrameCountValue->setText(QString::number(TrackBar1->value()));
  const int interval = StrToInt(Trim(Setting("Frame Interval")));
  // A negative interval greys out the slider and its label, and the slider keeps its old position.
  TrackBar2->setEnabled(interval >= 0);
  IntervalValue->setEnabled(interval >= 0);
  if (interval >= 0)
    TrackBar2->setValue(interval);
  ShowInterval();
  Timer1Timer();
}

// Snaps the minute down to a multiple of baseInterval_ and stores the time as a count of base
// intervals. With 15, 12:37 becomes 12:30; the second pass stores 12 * 4 + 30 / 15 = 50, which
// EditLayer turns back into 12:30.
void TFrmMapLoopSettings::TimeChanged() {
  if (loading_)
    return;
  DeleteMarker();
  const QTime time = DateTimePicker2->time();
  const int minute = std::max(time.minute() - time.minute() % baseInterval_, 0) % 60;
  if (minute != time.minute()) {
    SetMinute(minute);  // comes back here with the snapped time
    return;
  }
  Store("Start Time", std::to_string(time.hour() * (60 / baseInterval_) + minute / baseInterval_));
}

void TFrmMapLoopSettings::SetMinute(int Minute) {
  const QTime time = DateTimePicker2->time();
  DateTimePicker2->setTime(QTime(time.hour(), Minute));
}

// Stops at the full hour: 10 minus 15 gives 0, not the hour before.
void TFrmMapLoopSettings::SpinDown() {
  const int minute = std::max(DateTimePicker2->time().minute() - baseInterval_, 0) % 60;
  SetMinute(minute);
  TimeChanged();
}

// Wraps within the hour: 45 plus 15 gives 0 and the hour stays.
void TFrmMapLoopSettings::SpinUp() {
  SetMinute((DateTimePicker2->time().minute() + baseInterval_) % 60);
  // Called directly as well, because SetMinute causes no signal when the minute comes out
  // unchanged.
  TimeChanged();
}

}  // namespace sq

/*
 * Builds a row of widgets for each animated layer and turns clicks and slider moves into calls on
 * that layer's animation. Handlers hold the animation reference and look through it at the moment
 * of use, so they act on whatever animation the layer then has. Which row is master and which are
 * linked is kept only in the rows' check marks; LinkBoxClick carries that over to the animations.
 * Rows are never taken out singly: RemoveAnimation deletes them all and adds the remaining ones
 * again, which keeps the row positions held by the handlers valid.
 */
#include "panels/loop_controls.h"

#include "foundations/globals.h"
#include "foundations/numbers.h"

#include <QCheckBox>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>

namespace sq {

QPointer<TFrmMapLoopControls> FrmMapLoopControls;

namespace {

// Both levels may be null: no reference, or a layer that holds no animation now. The place
// referred to must itself outlive the row, as it is read anew on each call.
TMapLayerAnimation* AnimationAt(TAnimationReference Reference) {
  return Reference ? *Reference : nullptr;
}

// The frame shown now, rounded to a whole frame (halves to even); the first frame when the
// position is no number.
std::int64_t ShownFrame(const TMapLayerAnimation& Animation) {
  // Frames count down in time: FrameCount - 1 is the first and 0 the last. This start value is
  // what remains when the position cannot be rounded. The cast comes before the subtraction, so a
  // count of 0 gives -1 even if the count is unsigned.
  std::int64_t frame = std::int64_t(Animation.FrameCount) - 1;
  TryRound(GetAnimationFrame(Animation, 1), frame);
  return frame;
}

// Stepping wraps round the loop.
std::int64_t Wrapped(std::int64_t Index, std::int64_t Count) {
  // With 8 frames, 7 + 1 = 8 becomes 0 and 0 - 1 = -1 becomes 7. An index below zero is raised by
  // one Count only, which is enough for callers that step by one. No frames gives 0 and avoids a
  // division by zero.
  if (Count <= 0)
    return 0;
  if (Index < 0)
    return Index + Count;
  return Index > Count - 1 ? Index % Count : Index;
}

QPixmap PlayerPicture(const std::string& Base, const char* Suffix) {
  QPixmap picture(
      QString::fromStdString(ProgramFolder() + "/data/map_art/player/" + Base + Suffix + ".bmp"));
  if (!picture.isNull())
    return picture;
  // A missing picture is drawn plainly, so the strip still works.
  picture = QPixmap(24, 20);
  picture.fill(QColor(30, 30, 30));
  QPainter painter(&picture);
  // Made a std::string so that the text is compared and not the pointers. Only the hover picture
  // is yellow; normal and pressed are both white.
  painter.setPen(std::string(Suffix) == "_over" ? Qt::yellow : Qt::white);
  const char* symbol = Base == "start"   ? "|<"
                       : Base == "prev"  ? "<"
                       : Base == "play"  ? ">"
                       : Base == "pause" ? "||"
                       : Base == "next"  ? ">"
                                         : ">|";
  painter.drawText(picture.rect(), Qt::AlignCenter, symbol);
  return picture;
}

// A track bar that holds its loop still while the mouse is down anywhere on it (the handle or
// the groove) and lets it go on from there when the mouse is released.
class TLoopBar : public QSlider {
public:
  TLoopBar(QWidget* Parent, TAnimationReference Reference)
      : QSlider(Qt::Horizontal, Parent), reference_(Reference) {}

protected:
  void mousePressEvent(QMouseEvent* Event) override {
    // Paused before QSlider handles the press, since that may already move the handle and send a
    // new value to the animation.
    if (TMapLayerAnimation* a = AnimationAt(reference_))
      a->Pause(ShownFrame(*a));
    QSlider::mousePressEvent(Event);
  }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    QSlider::mouseReleaseEvent(Event);
    // Started last, after the slider has dealt with the release, and whatever the state was before
    // the press.
    if (TMapLayerAnimation* a = AnimationAt(reference_))
      a->Start();
  }

private:
  TAnimationReference reference_;
};

QLabel* BarText(QWidget* Parent, const QString& Text, int Left) {
  auto* label = new QLabel(Text, Parent);
  QFont font("Arial");
  font.setPointSize(7);
  font.setBold(true);
  label->setFont(font);
  label->setStyleSheet("color: lime");
  label->move(Left, 22);
  // Measured after the font is set, since the size depends on it.
  label->adjustSize();
  return label;
}

}  // namespace

// ---- Player images --------------------------------------------------------------------------

TLoopPlayerImage::TLoopPlayerImage(QWidget* Parent, TKind AKind, TAnimationReference AReference)
    : QLabel(Parent), Kind(AKind), Reference(AReference) {
  ShowPicture("");
}

std::string TLoopPlayerImage::BaseName() const {
  switch (Kind) {
    case Start: return "start";
    case Prev: return "prev";
    case Next: return "next";
    case End: return "end";
    case PlayPause: break;
  }
  // The picture shows what a click would do, not the present state: a running loop shows "pause".
  // A row without an animation shows "play".
  const TMapLayerAnimation* animation = AnimationAt(Reference);
  return animation && animation->GetState() == TMapAnimation::Running ? "pause" : "play";
}

void TLoopPlayerImage::ShowPicture(const char* Suffix) {
  // The base name is asked for on each call, because play and pause swap with the animation's
  // state. Nothing here watches that state, so PlayerReleased redraws the images after a click.
  setPixmap(PlayerPicture(BaseName(), Suffix));
  adjustSize();
}

void TLoopPlayerImage::enterEvent(QEnterEvent*) { ShowPicture("_over"); }
void TLoopPlayerImage::leaveEvent(QEvent*) { ShowPicture(""); }
void TLoopPlayerImage::mousePressEvent(QMouseEvent*) { ShowPicture("_down"); }

// The image does nothing to the animation itself; the handler does, and it also replaces the
// "_down" picture.
void TLoopPlayerImage::mouseReleaseEvent(QMouseEvent*) {
  if (OnReleased)
    OnReleased(*this);
}

// ---- The strip ------------------------------------------------------------------------------

TFrmMapLoopControls::TFrmMapLoopControls(QWidget* Panel3, QWidget* ScrollBox1,
                                         std::function<void()> ArrangePanels, QWidget* Owner)
    : QWidget(Owner),
      panel3_(Panel3),
      scrollBox_(ScrollBox1),
      arrangePanels_(std::move(ArrangePanels)) {
  setWindowTitle("Loop Controls");
  hide();
  panel3_->setFixedWidth(NarrowLoopStrip);
  if (arrangePanels_)
    arrangePanels_();
  FrmMapLoopControls = this;
}

TFrmMapLoopControls::~TFrmMapLoopControls() {
  // Another form may have registered itself since, and its pointer must stay.
  if (FrmMapLoopControls == this)
    FrmMapLoopControls = nullptr;
}

void TFrmMapLoopControls::SetPanelWidth() {
  if (rows_.size() > 1)
    panel3_->setFixedWidth(WideLoopStrip);
}

void TFrmMapLoopControls::AddAnimation(TAnimationReference Reference) {
  panel3_->show();
  panel3_->raise();
  raise();
  Tag = 1;
  masterChangesEnabled_ = true;
  SetPanelWidth();
  AddRow(Reference, rows_.empty());
  // Needed again after AddRow: the strip widens at more than one row, and the row just added may
  // be the second.
  SetPanelWidth();
}

void TFrmMapLoopControls::AddRow(TAnimationReference Reference, bool First) {
  TMapLayerAnimation* animation = AnimationAt(Reference);
  TLoopRow row;
  row.Reference = Reference;
  row.Panel = new QFrame(scrollBox_);
  // Row 2 starts at 2 * 38 + 1 = 77 and ends at 112; the next starts at 115, which leaves 3 pixels
  // between them.
  row.Panel->setGeometry(1, int(rows_.size()) * LoopRowSpacing + 1, scrollBox_->width() - 2, 35);
  row.Panel->setStyleSheet("QFrame { background-color: rgb(30, 30, 30); border-radius: 6px; }");
  row.Link = new QCheckBox(row.Panel);
  row.Link->move(3, 8);
  row.Link->setChecked(First);
  row.Master = new QRadioButton(row.Panel);
  // Qt makes radio buttons exclusive among siblings only, and each of these is alone in its row's
  // panel. MasterRadioClick sees to it that one row is master.
  row.Master->setAutoExclusive(false);
  row.Master->move(20, 8);
  row.Master->setChecked(First);
  row.Name = new QLabel(animation ? QString::fromStdString(animation->Name) : QString(), row.Panel);
  QFont nameFont("Calibri");
  nameFont.setPointSize(13);
  row.Name->setFont(nameFont);
  row.Name->setStyleSheet("color: white");
  row.Name->move(36, 6);
  row.Name->adjustSize();
  const int w = row.Name->width();

  // All controls to the right keep their usual places up to a name width of 154 (168 = 154 + 14,
  // 326 = 154 + 172, 515 = 154 + 361). A wider name moves them all by the excess: at 200 the first
  // image is at 214, 46 further right. A new control needs a pair of numbers that differ by 154 as
  // well.
  const int imageLefts[] = {std::max(168, w + 14), std::max(198, w + 44), std::max(228, w + 74),
                            std::max(258, w + 104), std::max(288, w + 134)};
  for (int kind = 0; kind < 5; ++kind) {
    auto* image = new TLoopPlayerImage(row.Panel, TLoopPlayerImage::TKind(kind), Reference);
    image->move(imageLefts[kind], 8);
    image->OnReleased = [this](TLoopPlayerImage& Released) { PlayerReleased(Released); };
    row.Images.push_back(image);
  }
  const auto bar = [&](int Left, int Maximum, int Tick, int Position, const char* Role) {
    auto* slider = new TLoopBar(row.Panel, Reference);
    slider->setGeometry(Left, 0, 90, 20);
    // The maximum tells the two bars apart: 1000 is the Delay bar, which starts at 0; the Interval
    // bar starts at 30.
    slider->setRange(Maximum == 1000 ? 0 : 30, Maximum);
    slider->setTickInterval(Tick);
    slider->setTickPosition(QSlider::TicksBelow);
    // Clamped for display only. The valueChanged handler is connected further down, so a delay of
    // 2000 shows as 1500 but the animation keeps its 2000 until the bar is moved.
    slider->setValue(std::clamp(Position, slider->minimum(), slider->maximum()));
    slider->setToolTip(Role);
    return slider;
  };
  // The names cross over: the animation's Delay is on the bar called "Interval", and its Dwell is
  // on the bar called "Delay".
  const int delay = animation ? int(animation->Delay) : 500;
  const int dwell = animation ? int(animation->Dwell) : 1000;
  // A delay of 300 gets a bar from 30 to 300, one of 301 a bar from 30 to 1500. The range is
  // chosen once, when the row is built.
  row.Interval = bar(std::max(326, w + 172), delay > 300 ? 1500 : 300, 25, delay, "Interval");
  row.IntervalText =
      BarText(row.Panel, "Interval: " + QString::number(row.Interval->value()) + "ms",
              std::max(332, w + 178));
  row.Delay = bar(std::max(422, w + 268), 1000, 50, dwell, "Delay");
  row.DelayText = BarText(row.Panel, "Delay: " + QString::number(row.Delay->value()) + "ms",
                          std::max(428, w + 274));
  const auto button = [&](int Top, const QString& Caption) {
    auto* b = new QPushButton(Caption, row.Panel);
    b->setGeometry(std::max(515, w + 361), Top, 60, 17);
    return b;
  };
  // Like the play image, both buttons name what a click switches to: "Loop" while the animation
  // rocks.
  row.Rock = button(1, animation && animation->Rock ? "Loop" : "Rock");
  row.Continuous = button(18, animation && animation->Continuous ? "Discrete" : "Continuous");

  const std::size_t index = rows_.size();
  // The handlers keep the row's position, not its address, because rows_ may move its elements
  // when it grows. The row itself is pushed only at the end of this method, under this same index.
  const auto rowAt = [this, index]() -> TLoopRow& { return rows_[index]; };
  connect(row.Link, &QCheckBox::clicked, this, [this, rowAt] { LinkBoxClick(rowAt()); });
  connect(row.Master, &QRadioButton::clicked, this, [this, rowAt] { MasterRadioClick(rowAt()); });
  connect(row.Rock, &QPushButton::clicked, this, [this, rowAt] { RockClick(rowAt()); });
  connect(row.Continuous, &QPushButton::clicked, this, [this, rowAt] { ContinuousClick(rowAt()); });
  for (QSlider* slider : {row.Interval, row.Delay}) {
    const bool interval = slider == row.Interval;
    QLabel* text = interval ? row.IntervalText : row.DelayText;
    // The text label can be held as a plain pointer: it has the same parent panel as the slider
    // and is deleted with it.
    connect(slider, &QSlider::valueChanged, this, [Reference, interval, text](int Position) {
      if (TMapLayerAnimation* a = AnimationAt(Reference)) {
        if (interval)
          a->SetFrameDelay(std::uint32_t(Position));
        else
          a->SetDwell(std::uint32_t(Position));
      }
      text->setText(QString(interval ? "Interval: " : "Delay: ") + QString::number(Position) +
                    "ms");
      text->adjustSize();
    });
  }
  row.Panel->show();
  rows_.push_back(row);
}

// Deleting a panel deletes the widgets in it and ends their connections. It must therefore not run
// inside a handler of one of those widgets.
void TFrmMapLoopControls::ClearRows() {
  for (TLoopRow& row : rows_)
    delete row.Panel;
  rows_.clear();
}

void TFrmMapLoopControls::RemoveAnimation(TAnimationReference Reference) {
  // No loop may keep following the animation of the row that goes.
  for (const TLoopRow& row : rows_)
    if (TMapLayerAnimation* a = AnimationAt(row.Reference); a && a->Master == Reference)
      a->SetMaster(nullptr);
  // Copied out in order before ClearRows empties rows_. Rows are matched by the place where the
  // layer keeps its animation, not by the animation.
  std::vector<TAnimationReference> kept;
  for (const TLoopRow& row : rows_)
    if (row.Reference != Reference)
      kept.push_back(row.Reference);
  ClearRows();
  for (TAnimationReference reference : kept)
    AddAnimation(reference);
  // The links follow what the rebuilt strip shows: the first row is master, nothing linked.
  for (TLoopRow& row : rows_)
    LinkBoxClick(row);
  if (kept.empty()) {
    Tag = 0;
    hide();
    panel3_->setFixedWidth(NarrowLoopStrip);
    panel3_->hide();
  }
  SetPanelWidth();
}

void TFrmMapLoopControls::LinkBoxClick(TLoopRow& Row) {
  // The master is found by its check mark, so the marks must be set before this is called. Without
  // a master, or without an animation in this row, the links stay as they are.
  const auto master = std::find_if(rows_.begin(), rows_.end(),
                                   [](const TLoopRow& R) { return R.Master->isChecked(); });
  TMapLayerAnimation* animation = AnimationAt(Row.Reference);
  if (master == rows_.end() || !animation)
    return;
  // Compares addresses, so Row must be an element of rows_ and not a copy. The master row never
  // follows itself, even with its link box ticked; it is unlinked instead.
  const bool follows = Row.Link->isChecked() && &*master != &Row;
  animation->SetMaster(follows ? master->Reference : nullptr);
}

void TFrmMapLoopControls::MasterRadioClick(TLoopRow& Row) {
  if (rows_.empty() || !masterChangesEnabled_)
    return;
  // setChecked does not emit clicked, so the loop below does not come back here by that signal;
  // the flag turns away any other nested call.
  masterChangesEnabled_ = false;
  for (TLoopRow& row : rows_)
    row.Master->setChecked(false);
  // Also needed when the present master is clicked: without auto-exclusion that click has just
  // unchecked it.
  Row.Master->setChecked(true);
  // Every row is gone through, since linked rows must change to the new master and the new master
  // must stop following.
  for (TLoopRow& row : rows_)
    LinkBoxClick(row);
  masterChangesEnabled_ = true;
}

void TFrmMapLoopControls::RockClick(TLoopRow& Row) {
  TMapLayerAnimation* animation = AnimationAt(Row.Reference);
  if (!animation)
    return;
  if (animation->Rock) {
    animation->DisableRock();
    Row.Rock->setText("Rock");
  } else {
    animation->EnableRock();
    Row.Rock->setText("Loop");
  }
}

void TFrmMapLoopControls::ContinuousClick(TLoopRow& Row) {
  TMapLayerAnimation* animation = AnimationAt(Row.Reference);
  if (!animation)
    return;
  animation->Continuous = !animation->Continuous;
  Row.Continuous->setText(animation->Continuous ? "Discrete" : "Continuous");
}

void TFrmMapLoopControls::PlayerReleased(TLoopPlayerImage& Image) {
  if (TMapLayerAnimation* animation = AnimationAt(Image.Reference)) {
    // Read before the switch, because the calls in it change the state.
    const bool running = animation->GetState() == TMapAnimation::Running;
    const std::int64_t count = animation->FrameCount;
    switch (Image.Kind) {
      case TLoopPlayerImage::Start:
        animation->Stop();
        if (running)
          animation->Start();
        break;
      case TLoopPlayerImage::Prev:
        // Back in time is a higher index. From the first of 8 frames, 7, this gives 8, which wraps
        // to 0, the last frame. Stepping leaves the loop paused, while Start and End let a running
        // one go on.
        animation->Pause(Wrapped(ShownFrame(*animation) + 1, count));
        break;
      case TLoopPlayerImage::PlayPause:
        if (running)
          animation->Pause(-1);
        else
          animation->Start();
        break;
      case TLoopPlayerImage::Next:
        animation->Pause(Wrapped(ShownFrame(*animation) - 1, count));
        break;
      case TLoopPlayerImage::End:
        // Index 0 is the last frame in time.
        animation->Pause(0);
        if (running)
          animation->Start();
        break;
    }
  }
  // All rows are redrawn to normal first, so that each play image matches its animation; the
  // released image then gets its hover picture, which this loop would otherwise overwrite.
  for (TLoopRow& row : rows_)
    for (TLoopPlayerImage* image : row.Images)
      image->ShowPicture("");
  Image.ShowPicture("_over");
}

}  // namespace sq

/*
 * Two small dialogs, a storm chooser and an about box, which hide rather than close when
 * dismissed. The chooser rebuilds its list from ActiveCyclonesState at each showing and hands the
 * choice over through hooks_.ApplySelection, which gets no argument; SelectedLine tells which row
 * is chosen. A refresh runs as a download batch, which a timer polls until it ends.
 */
#include "panels/cyclone_picker.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "foundations/globals.h"
#include "panels/rounded_window.h"
#include "products/active_cyclones.h"
#include "products/download.h"
#include "panels/window_placement.h"

namespace sq {

// A QPointer turns null by itself when its window is destroyed, so these globals can be tested
// before use.
QPointer<TFrmMapCyclonePicker> FrmMapCyclonePicker;
QPointer<TFrmAbout> FrmAbout;

namespace {

constexpr int RefreshWatchMs = 200;

QFrame* Divider(QWidget* Parent, int Y) {
  auto* line = new QFrame(Parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(5, Y, 188, 2);
  return line;
}

// Latin-1 maps each byte to one character, so no byte sequence is rejected as malformed.
QString Text(const std::string& Text) { return QString::fromLatin1(Text.c_str()); }

}  // namespace

TFrmMapCyclonePicker::TFrmMapCyclonePicker(TCyclonePickerHooks Hooks, QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                         Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      hooks_(std::move(Hooks)) {
  setWindowTitle("Select Storm");
  setFixedSize(202, 277);
  (new QLabel("Please select an active storm:", this))->setGeometry(8, 8, 188, 15);
  Divider(this, 25);
  ListBox1 = new QListWidget(this);
  ListBox1->setGeometry(8, 31, 185, 177);
  Divider(this, 214);
  Button2 = new QPushButton("Refresh List", this);
  Button2->setGeometry(8, 220, 185, 25);
  Button1 = new QPushButton("Select", this);
  Button1->setGeometry(8, 248, 185, 25);
  // With auto-default on, a focused button would take Enter as its own click. With it off, Enter
  // normally reaches keyPressEvent and means Select, even while Refresh List has the focus.
  Button1->setAutoDefault(false);
  Button2->setAutoDefault(false);
  refreshWatch_ = new QTimer(this);
  refreshWatch_->setInterval(RefreshWatchMs);
  connect(refreshWatch_, &QTimer::timeout, this, &TFrmMapCyclonePicker::WatchRefresh);
  connect(Button1, &QPushButton::clicked, this, &TFrmMapCyclonePicker::Select);
  connect(Button2, &QPushButton::clicked, this, &TFrmMapCyclonePicker::RefreshList);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
    if (SelectedLine() >= 0)
      hooks_.ApplySelection();
    hide();
  });
}

// Returns an index into ActiveCyclones, as FillList adds one row per storm in the same order, or
// -1. The current row alone isn't enough: clearSelection leaves it in place, hence the isSelected
// test. With three storms and the second highlighted the result is 1; with just the "no cyclones"
// line highlighted it is -1.
int TFrmMapCyclonePicker::SelectedLine() const {
  const int row = ListBox1->currentRow();
  const bool listed = row >= 0 && ListBox1->item(row)->isSelected() &&
                      ListBox1->item(row)->text() != NoCyclonesLine;
  return listed ? row : -1;
}

void TFrmMapCyclonePicker::SelectLine(int Index) {
  if (Index >= 0 && Index < ListBox1->count())
    ListBox1->setCurrentRow(Index);
  else
    ListBox1->clearSelection();
}

void TFrmMapCyclonePicker::FillList() {
  ListBox1->clear();
  for (const TActiveCyclone& cyclone : ActiveCyclonesState.ActiveCyclones)
    ListBox1->addItem(Text(cyclone.Name));
  if (ActiveCyclonesState.ActiveCyclones.empty())
    ListBox1->addItem(NoCyclonesLine);
  // Comes after the rows are added, because SelectLine checks the index against the row count and
  // clears the selection when it is out of range.
  SelectLine(ActiveCyclonesState.ActiveCycloneIndex);
}

void TFrmMapCyclonePicker::showEvent(QShowEvent* Event) {
  FillList();
  CentreOnOwner(*this);
  QDialog::showEvent(Event);
}

void TFrmMapCyclonePicker::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    Select();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// Unlike the double-click, this calls the hook even when no storm is chosen, so ApplySelection has
// to handle a SelectedLine of -1.
void TFrmMapCyclonePicker::Select() {
  hooks_.ApplySelection();
  hide();
}

void TFrmMapCyclonePicker::RefreshList() {
  // A missing hook counts as a refresh that didn't start: the batch is -1 and the button stays
  // usable.
  refreshBatch_ = hooks_.StartIndexRefresh ? hooks_.StartIndexRefresh() : -1;
  if (refreshBatch_ < 0)
    return;
  Button2->setText("Downloading...");
  // While disabled, the button can't start a second batch that would overwrite the refreshBatch_
  // being watched.
  Button2->setEnabled(false);
  // Paints the new caption right away instead of waiting for the event loop.
  Button2->repaint();
  refreshWatch_->start();
}

// The button is usable again once the batch has ended, whether or not the indexes arrived. The
// list stays as it is: the main window reads the new indexes on its own timer, and the next
// showing of the chooser lists them.
void TFrmMapCyclonePicker::WatchRefresh() {
  if (IsAsyncDownloadRunning(refreshBatch_))
    return;
  // The timer keeps running while the window is hidden, so the button is restored even if the
  // chooser was dismissed during the download.
  refreshWatch_->stop();
  Button2->setText("Refresh List");
  Button2->setEnabled(true);
}

TFrmAbout::TFrmAbout(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setFixedSize(355, 592);
  // A black rounded rectangle; the window's corners outside it are cut away.
  constexpr int CornerRadius = 16;
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  CutToRoundedRect(*this, CornerRadius);
  auto* picture = new QLabel(this);
  picture->setGeometry(14, 20, 326, 53);
  picture->setAlignment(Qt::AlignCenter);
  // The logo is fitted inside 326 by 53 without distortion: a 652 by 212 picture is limited by its
  // height and becomes 163 by 53.
  picture->setPixmap(QPixmap(QString::fromStdString(ProgramFolder() + "/data/map_art/logo.png"))
                         .scaled(326, 53, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  auto* title = new QLabel("Stormquill V2 (Final build)", this);
  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(24);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  // In the system's window colour: the background of text boxes, white in the usual themes.
  QPalette titleColours = title->palette();
  titleColours.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Base));
  title->setPalette(titleColours);
  title->setGeometry(0, 90, 355, 40);
  for (const int y : {84, 136}) {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Raised);
    line->setGeometry(10, y, 335, 2);
  }
  auto* close = new QPushButton("Close", this);
  close->setGeometry(272, 550, 63, 24);
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

}  // namespace sq

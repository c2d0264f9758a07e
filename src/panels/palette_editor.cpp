/*
 * Edits colour palettes in place in the lists of PalettesState, the built-in ones in memory and
 * the user ones also as files in the editor's folder. Choosing a list row sets the edited palette,
 * and mouse, key and picker events change its stops by index and redraw two bars over the range of
 * the Min and Max edits. List actions share one order: save unsaved stops, ask, write or remove a
 * file, then reread the folder and refill the lists. Stop indices are reset or recomputed when the
 * stops or the palette change, because they stand for positions, not for particular stops.
 */
#include "panels/palette_editor.h"

#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "foundations/palettes.h"
#include "foundations/record_files.h"
#include "panels/hsl_picker.h"
#include "panels/window_keys.h"
#include "panels/window_placement.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace sq {

// Set by the editor's constructor. Being a QPointer, it turns null by itself when the window is
// destroyed, so users must test it first.
QPointer<TFrmMapPaletteEditor> FrmMapPaletteEditor;

namespace {

namespace fs = std::filesystem;

constexpr int BarWidth = 450;
constexpr const char* DefaultPaletteName = "New Color Palette";
constexpr const char* NameInUse = "That name is already in use. Please use another";
constexpr const char* NameInvalid =
    "That name contains invalid characters.\r\nNames must not use any of the following:  "
    "\\ / : * ? \" < > |";
// The limit handed to the read of an imported file: 16 shifted left by 20 bits, 16,777,216 bytes.
constexpr std::size_t MaxImportBytes = 16u << 20;

// Takes the channels as red, green, blue but fills the quad blue first; the alpha is fixed at
// full, so stops coloured here are opaque.
TColorQuad Opaque(std::uint8_t R, std::uint8_t G, std::uint8_t B) { return {B, G, R, 255}; }

// Compares trimmed names against both the user and the built-in list, so a new user palette cannot
// share a name with an internal one, and "Rain " counts as "Rain".
bool NameTaken(const std::string& Name) {
  const std::string name = Trim(Name);
  for (const auto* list : {&PalettesState.UserPalettes, &PalettesState.BuiltInPalettes})
    for (const TMapColorPalette& palette : *list)
      if (Trim(palette.Name) == name)
        return true;
  return false;
}

// A plain conversion is enough because both types pack alpha, red, green and blue into 32 bits in
// the same order.
QRgb ToRgb(TD3DColor Color) { return QRgb(Color); }

// Fills in just the hooks the caller left empty; a supplied one stays as it is. The lambdas keep
// Owner as a raw pointer, which holds because the editor passes itself and keeps the result as its
// own member.
TPaletteEditorDialogs WithStandardDialogs(TPaletteEditorDialogs Dialogs, QWidget* Owner) {
  if (!Dialogs.AskText)
    Dialogs.AskText = [Owner](const std::string& Default) -> std::optional<std::string> {
      bool ok = false;
      const QString text =
          QInputDialog::getText(Owner, "Palette Name", "Enter a name for this color palette",
                                QLineEdit::Normal, QString::fromStdString(Default), &ok);
      // No value means cancelled, which differs from an accepted but empty text: AskPaletteName
      // turns the first into the default name and the second into no name.
      if (!ok)
        return std::nullopt;
      return text.toStdString();
    };
  if (!Dialogs.Confirm)
    Dialogs.Confirm = [Owner](const std::string& Question) {
      return QMessageBox::question(Owner, "Stormquill", QString::fromStdString(Question)) ==
             QMessageBox::Yes;
    };
  if (!Dialogs.OpenFileName)
    Dialogs.OpenFileName = [Owner] {
      return QFileDialog::getOpenFileName(Owner, QString(), QString(),
                                          "Stormquill Color Palette (*.qzpal);;Other Format (*)")
          .toStdString();
    };
  if (!Dialogs.SaveFileName)
    Dialogs.SaveFileName = [Owner] {
      QString name = QFileDialog::getSaveFileName(Owner, QString(), QString(),
                                                  "Stormquill Color Palette (*.qzpal)");
      // An empty name means cancelled and must stay empty. Otherwise the extension is added only
      // where there is none: "Rain" becomes "Rain.qzpal", while "Rain.v2" already has a suffix and
      // is kept.
      if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += ".qzpal";
      return name.toStdString();
    };
  return Dialogs;
}

}  // namespace

// Maps a value to a pixel linearly and rounds halves away from zero: 25 in 0 to 100 over 450
// pixels is 112.5, so 113. An empty range would divide by zero and gives 0, as does an infinite or
// NaN value. Values outside the range give pixels outside the bar, which the caller must cut off.
int StopPixel(double Value, double Min, double Max, int Width) {
  if (!(Max != Min) || !std::isfinite(Value))
    return 0;
  const double x = std::round((Value - Min) / (Max - Min) * Width);
  // Half the int range leaves room for callers to add or subtract a few pixels, or to subtract two
  // results, without overflow.
  return int(std::clamp(x, double(INT_MIN / 2), double(INT_MAX / 2)));
}

// Samples the palette at the left edge of each pixel, so Max itself is not reached: over 0 to 100
// and 450 pixels the last sample is at 449, about 99.78. A width of zero or less gives an empty
// row.
std::vector<TD3DColor> GradientRow(const TColorPalette& Palette, double Min, double Max,
                                   int Width) {
  std::vector<TD3DColor> row(std::size_t(std::max(Width, 0)));
  for (int a = 0; a < Width; ++a)
    row[std::size_t(a)] = PaletteColorAt(Palette, true, Min + (Max - Min) * a / Width);
  return row;
}

// Orders the stops by value and keeps Selected on the same stop. It sorts indices rather than
// entries so the old position can still be recognised: values 10, 50, 30 with Selected 2 give the
// order 0, 2, 1, and Selected becomes 1. A Selected that matches no stop comes back as -1.
void SortStops(TColorPalette& Palette, int& Selected) {
  std::vector<int> order(Palette.Entries.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = int(i);
  // A stable sort keeps stops of equal value in their order, so two stops at one value do not swap
  // colours when another stop is dragged.
  std::stable_sort(order.begin(), order.end(), [&](int A, int B) {
    return Palette.Entries[std::size_t(A)].Value < Palette.Entries[std::size_t(B)].Value;
  });
  std::vector<TColorPaletteEntry> sorted;
  int selected = -1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    sorted.push_back(Palette.Entries[std::size_t(order[i])]);
    if (order[i] == Selected)
      selected = int(i);
  }
  Palette.Entries = std::move(sorted);
  Selected = selected;
}

// The name becomes part of a path in FileOf, so on top of the file name check it refuses an
// embedded null character, at which file functions would cut the path short, and a leading dot, as
// in "..". The check is made on the trimmed name.
bool IsSafePaletteName(const std::string& Name) {
  const std::string name = Trim(Name);
  return IsValidFileName(name) && name.find('\0') == std::string::npos && !name.starts_with('.');
}

// ---- The bars ---------------------------------------------------------------------------------

TPaletteBar::TPaletteBar(int Width, int Height, TFrmMapPaletteEditor* Editor, bool Stops)
    : QWidget(Editor), editor_(Editor), stops_(Stops) {
  setFixedSize(Width, Height);
  // Without tracking, Qt reports moves only while a button is held, and the stop under the pointer
  // could not be marked before a click.
  setMouseTracking(Stops);
}

void TPaletteBar::SetRow(std::vector<TD3DColor> Row) {
  row_ = std::move(Row);
  update();
}

// Draws the row as an image one pixel high and stretches it over the whole bar. Until a row has
// been set the bar shows the plain button colour.
void TPaletteBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (row_.empty()) {
    painter.fillRect(rect(), palette().button());
    return;
  }
  QImage image(int(row_.size()), 1, QImage::Format_ARGB32);
  for (std::size_t x = 0; x < row_.size(); ++x)
    image.setPixel(int(x), 0, ToRgb(row_[x]));
  painter.drawImage(rect(), image);
}

void TPaletteBar::mouseMoveEvent(QMouseEvent* Event) {
  if (stops_)
    editor_->StopMouseMove(int(Event->position().x()));
}

void TPaletteBar::mousePressEvent(QMouseEvent* Event) {
  if (stops_)
    editor_->StopMouseDown(int(Event->position().x()), Event->button());
}

void TPaletteBar::mouseReleaseEvent(QMouseEvent* Event) {
  if (stops_)
    editor_->StopMouseUp(Event->button());
}

void TPaletteBar::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (stops_ && Event->button() == Qt::LeftButton)
    editor_->StopDoubleClick();
}

void TPaletteBar::leaveEvent(QEvent*) {
  if (stops_)
    editor_->StopMouseLeave();
}

// ---- The editor -------------------------------------------------------------------------------

TFrmMapPaletteEditor::TFrmMapPaletteEditor(QWidget* Owner, fs::path Folder,
                                           TPaletteEditorDialogs Dialogs)
    : QWidget(Owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint),
      folder_(std::move(Folder)),
      dialogs_(WithStandardDialogs(std::move(Dialogs), this)) {
  FrmMapPaletteEditor = this;
  setWindowTitle("Color Palette Editor");
  CloseOnEscape(*this);
  InternalList = new QListWidget;
  UserList = new QListWidget;
  connect(InternalList, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* Entry) { ChooseInternal(InternalList->row(Entry)); });
  connect(UserList, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* Entry) { ChooseUser(UserList->row(Entry)); });

  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel("Internal Palettes:"), 0, 0);
  lists->addWidget(new QLabel("User Palettes:"), 0, 1);
  lists->addWidget(InternalList, 1, 0);
  lists->addWidget(UserList, 1, 1);
  const auto button = [this](const char* Caption, void (TFrmMapPaletteEditor::*Run)()) {
    auto* b = new QPushButton(Caption);
    connect(b, &QPushButton::clicked, this, Run);
    return b;
  };
  lists->addWidget(button("Duplicate Internal Palette", &TFrmMapPaletteEditor::DuplicateInternal),
                   2, 0);
  lists->addWidget(button("Duplicate User Palette", &TFrmMapPaletteEditor::DuplicateUser), 2, 1);
  lists->addWidget(button("Load From File", &TFrmMapPaletteEditor::LoadFromFile), 3, 0);
  lists->addWidget(button("Delete Selected", &TFrmMapPaletteEditor::DeleteSelected), 3, 1);
  lists->addWidget(button("Save Palette As...", &TFrmMapPaletteEditor::SavePaletteAs), 4, 0);
  lists->addWidget(button("Rename Selected", &TFrmMapPaletteEditor::RenameSelected), 4, 1);
  lists->addWidget(button("New Palette", &TFrmMapPaletteEditor::NewPalette), 5, 1);

  GradientBar = new TPaletteBar(BarWidth, 26, this, false);
  StopBar = new TPaletteBar(BarWidth, 21, this, true);
  MinSpin = new QSpinBox;
  MaxSpin = new QSpinBox;
  for (QSpinBox* spin : {MinSpin, MaxSpin}) {
    spin->setRange(INT_MIN, INT_MAX);
    // Runs for either edit and refreshes both labels. StopRedraw may change the edits in turn,
    // which comes back here; that ends because Qt signals only a value that really changed.
    connect(spin, &QSpinBox::valueChanged, this, [this] {
      MinLabel->setText(QString::number(MinSpin->value()));
      MaxLabel->setText(QString::number(MaxSpin->value()));
      FullRedraw();
    });
  }
  MinLabel = new QLabel("0");
  MaxLabel = new QLabel("100");
  for (QLabel* label : {MinLabel, MaxLabel}) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }
  // Must come after the labels are made, since this change already runs the handler above, which
  // writes to them.
  MaxSpin->setValue(100);
  auto* ends = new QHBoxLayout;
  ends->addWidget(MinLabel);
  ends->addStretch();
  ends->addWidget(MaxLabel);
  auto* range = new QHBoxLayout;
  range->addWidget(new QLabel("Min Value: "));
  range->addWidget(MinSpin);
  range->addWidget(new QLabel("Max Value: "));
  range->addWidget(MaxSpin);

  Picker = new THslPicker;
  // The picker reports through this callback, and PickerChanged writes the colour to the selected
  // stop, if there is one.
  Picker->ColorChanged = [this](const QColor& Color) { PickerChanged(Color); };

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(
      button("Reset Internal Palettes to Default", &TFrmMapPaletteEditor::ResetInternal));
  bottom->addStretch();
  auto* done = new QPushButton("Done");
  connect(done, &QPushButton::clicked, this, &QWidget::close);
  bottom->addWidget(done);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addLayout(lists);
  layout->addWidget(GradientBar);
  layout->addWidget(StopBar);
  auto* hint =
      new QLabel("Click to select, drag to move, double click to add, and press Delete to remove.");
  hint->setWordWrap(true);  // the window is only as wide as the bars
  layout->addWidget(hint);
  layout->addLayout(ends);
  layout->addLayout(range);
  layout->addWidget(Picker);
  layout->addLayout(bottom);
  // The form sees the keys of its controls first.
  for (QWidget* control : findChildren<QWidget*>())
    if (control->focusPolicy() != Qt::NoFocus)
      control->installEventFilter(this);
  // A fixed window of 467 x 595 (the lists take the height left), larger only where Qt's fonts
  // leave its controls too little room.
  setFixedSize(minimumSizeHint().expandedTo(QSize(467, 595)));
}

// Looks the palette up by list and row at each call, and gives null when the row is out of range.
// The pointer leads into a vector of PalettesState, so it must not be kept across a reload or
// rebuild of that list.
TMapColorPalette* TFrmMapPaletteEditor::Edited() const {
  std::vector<TMapColorPalette>& list =
      editingUser_ ? PalettesState.UserPalettes : PalettesState.BuiltInPalettes;
  return editedRow_ >= 0 && editedRow_ < int(list.size()) ? &list[std::size_t(editedRow_)]
                                                          : nullptr;
}

fs::path TFrmMapPaletteEditor::FileOf(const std::string& Name) const {
  return folder_ / (Name + ".qzpal");
}

void TFrmMapPaletteEditor::ChooseInternal(int Row) { Choose(false, Row); }

void TFrmMapPaletteEditor::ChooseUser(int Row) {
  // Stops changed in the palette being left are written before another one is taken up.
  SaveUserPalettes();
  Choose(true, Row);
}

// Makes a row the edited palette. The old stop indices mean nothing in the new palette and are
// dropped, and the range goes back to 0 to 100 so that it does not inherit the previous one;
// drawing then widens it if the stops need more.
void TFrmMapPaletteEditor::Choose(bool User, int Row) {
  editingUser_ = User;
  editedRow_ = Row;
  SelectedStop = HotStop = -1;
  if (const TMapColorPalette* palette = Edited())
    setWindowTitle(QString::fromStdString("Color Palette Editor: " + palette->Name));
  MinSpin->setValue(0);
  MaxSpin->setValue(100);
  // Needed although the edits redraw on change: when they already stood at 0 and 100, setting them
  // signals nothing.
  FullRedraw();
}

// The inverse of StopPixel, without rounding: pixel 90 of 450 in 0 to 100 is 20. X is not limited
// to the bar, so a drag to pixel -45 gives -10.
double TFrmMapPaletteEditor::ValueAt(int X) const {
  return MinSpin->value() + double(MaxSpin->value() - MinSpin->value()) * X / BarWidth;
}

void TFrmMapPaletteEditor::FullRedraw() {
  TMapColorPalette* palette = Edited();
  if (!palette)
    return;
  // The stops go first because StopRedraw may widen the range, and the gradient has to be sampled
  // over the final one.
  StopRedraw();
  GradientBar->SetRow(GradientRow(palette->Colors, MinSpin->value(), MaxSpin->value(), BarWidth));
}

// Widens Min and Max until they take in the stops, then draws the marks. The range therefore
// cannot be narrowed past a stop: with a stop at 100, a Max of 80 springs back to 100.
void TFrmMapPaletteEditor::StopRedraw() {
  TMapColorPalette* edited = Edited();
  if (!edited)
    return;
  for (const TColorPaletteEntry& stop : edited->Colors.Entries) {
    // Infinite and NaN values cannot be turned into an int and would spoil the range.
    if (!std::isfinite(stop.Value))
      continue;
    // The edits hold whole numbers, so a stop at -10.4 sets Min to -10 and stays a fraction
    // outside. Each clamp needs one side only, since the value is already known to lie beyond an
    // edit that is itself an int.
    const double rounded = std::round(stop.Value);
    if (stop.Value < MinSpin->value())
      MinSpin->setValue(int(std::max(rounded, double(INT_MIN))));
    if (stop.Value > MaxSpin->value())
      MaxSpin->setValue(int(std::min(rounded, double(INT_MAX))));
  }
  const TD3DColor face = palette().button().color().rgba();
  std::vector<TD3DColor> row(BarWidth, face);
  const auto& stops = edited->Colors.Entries;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const int x = StopPixel(stops[i].Value, MinSpin->value(), MaxSpin->value(), BarWidth);
    // The selected stop is tested first, so it stays green while the pointer is also nearest to
    // it; the nearest stop is red and the others black.
    const TD3DColor mark = int(i) == SelectedStop ? RGBAToD3DColor(0, 255, 0, 255)
                           : int(i) == HotStop    ? RGBAToD3DColor(255, 0, 0, 255)
                                                  : RGBAToD3DColor(0, 0, 0, 255);
    // A mark is three pixels wide and cut at the ends. A stop at Max falls on pixel 450, just past
    // the bar, and still shows through its left pixel, 449.
    for (int p = x - 1; p <= x + 1; ++p)
      if (p >= 0 && p < BarWidth)
        row[std::size_t(p)] = mark;
  }
  StopBar->SetRow(std::move(row));
}

// ---- Stop bar ---------------------------------------------------------------------------------

void TFrmMapPaletteEditor::StopMouseMove(int X) {
  // Once set, this stays until the next press, so a drag that returns to its starting pixel still
  // counts as a drag and not as a click.
  if (X != pressX_)
    moved_ = true;
  TMapColorPalette* edited = Edited();
  if (!edited)
    return;
  auto& stops = edited->Colors.Entries;
  if (dragging_ && moved_ && SelectedStop >= 0 && SelectedStop < int(stops.size())) {
    // Outside the bar this gives a value beyond the range, and the redraw widens the range to hold
    // it. Sorting follows at once, because the search below relies on neighbouring stops being in
    // order; SelectedStop follows the dragged stop past its neighbours.
    stops[std::size_t(SelectedStop)].Value = ValueAt(X);
    SortStops(edited->Colors, SelectedStop);
    FullRedraw();
  }
  // Finds the pair of stops around the pointer and marks the nearer one, the right one on a tie:
  // between pixels 100 and 200, 140 picks the left and 150 the right. Left of the first stop or
  // right of the last, the previous mark stays. Writing i + 1 < size avoids the unsigned wrap of
  // size - 1 on an empty list.
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const int left = StopPixel(stops[i].Value, MinSpin->value(), MaxSpin->value(), BarWidth);
    const int right = StopPixel(stops[i + 1].Value, MinSpin->value(), MaxSpin->value(), BarWidth);
    if (left <= X && X <= right) {
      const int nearer = X - left < right - X ? int(i) : int(i) + 1;
      if (nearer != HotStop) {
        HotStop = nearer;
        StopRedraw();
      }
      return;
    }
  }
}

void TFrmMapPaletteEditor::StopMouseLeave() {
  HotStop = -1;
  StopRedraw();
}

// Records the press for the later move, release and double click, and selects the stop last marked
// by the pointer. With no marked stop the selection is cleared.
void TFrmMapPaletteEditor::StopMouseDown(int X, Qt::MouseButton Button) {
  pressButton_ = Button;
  pressX_ = X;
  moved_ = false;
  if (Button != Qt::LeftButton)
    return;
  // A press that changes the selection counts as moved, so its release does not clear it again.
  // Only a click on the stop already selected, without a move, reaches the release with this unset
  // and deselects.
  if (SelectedStop != HotStop)
    moved_ = true;
  SelectedStop = HotStop;
  ShowStopColor();
  StopRedraw();
  dragging_ = true;
}

void TFrmMapPaletteEditor::StopMouseUp(Qt::MouseButton Button) {
  if (Button == Qt::LeftButton && SelectedStop == HotStop && !moved_) {
    SelectedStop = -1;
    StopRedraw();
  }
  dragging_ = false;
}

// Qt sends the double click in place of the second press, so the button and position used here are
// those recorded by StopMouseDown for the first one. Pressed at pixel 90 in 0 to 100, it adds a
// white stop at 20.
void TFrmMapPaletteEditor::StopDoubleClick() {
  TMapColorPalette* edited = Edited();
  if (!edited || pressButton_ != Qt::LeftButton)
    return;
  TColorPaletteEntry stop;
  stop.Color = Opaque(255, 255, 255);
  stop.Value = ValueAt(pressX_);
  edited->Colors.Entries.push_back(stop);
  // Points at the entry just appended, so that SortStops can carry the selection to its sorted
  // place.
  SelectedStop = int(edited->Colors.Entries.size()) - 1;
  SortStops(edited->Colors, SelectedStop);
  FullRedraw();
  ShowStopColor();
}

void TFrmMapPaletteEditor::DeleteStop() {
  TMapColorPalette* edited = Edited();
  if (!edited || SelectedStop < 0 || SelectedStop >= int(edited->Colors.Entries.size()))
    return;
  auto& stops = edited->Colors.Entries;
  stops.erase(stops.begin() + SelectedStop);
  // The selection keeps its place; after the last stop it moves to the new last one.
  SelectedStop = std::min(SelectedStop, int(stops.size()) - 1);
  // The stops after the removed one have moved down by one, so the old index could mark the wrong
  // stop until the next mouse move.
  HotStop = -1;
  FullRedraw();
  ShowStopColor();
}

void TFrmMapPaletteEditor::ShowStopColor() {
  const TMapColorPalette* edited = Edited();
  if (!edited || SelectedStop < 0 || SelectedStop >= int(edited->Colors.Entries.size()))
    return;
  const TColorQuad c = edited->Colors.Entries[std::size_t(SelectedStop)].Color;
  Picker->SetColor(QColor(c.R, c.G, c.B));
}

// Recolours the selected stop directly in the shared palette list; the file follows at the next
// save. Without a valid selection the colour is ignored.
void TFrmMapPaletteEditor::PickerChanged(const QColor& Color) {
  TMapColorPalette* edited = Edited();
  if (!edited || SelectedStop < 0 || SelectedStop >= int(edited->Colors.Entries.size()))
    return;
  edited->Colors.Entries[std::size_t(SelectedStop)].Color =
      Opaque(std::uint8_t(Color.red()), std::uint8_t(Color.green()), std::uint8_t(Color.blue()));
  FullRedraw();
}

// Acts on the real release of the key. Releases made by auto-repeat are passed over, so holding
// Delete removes one stop and not a whole series. True tells both callers that the event is used
// up.
bool TFrmMapPaletteEditor::DeleteReleased(const QKeyEvent& Event) {
  if (Event.key() != Qt::Key_Delete || Event.isAutoRepeat())
    return false;
  DeleteStop();
  return true;
}

void TFrmMapPaletteEditor::keyReleaseEvent(QKeyEvent* Event) {
  if (!DeleteReleased(*Event))
    QWidget::keyReleaseEvent(Event);
}

bool TFrmMapPaletteEditor::eventFilter(QObject* Watched, QEvent* Event) {
  // The controls act on the key press; the release of Delete is the form's, also in a spin edit.
  if (Event->type() == QEvent::KeyRelease && DeleteReleased(*static_cast<QKeyEvent*>(Event)))
    return true;
  return QWidget::eventFilter(Watched, Event);
}

// ---- Lists and files --------------------------------------------------------------------------

std::string TFrmMapPaletteEditor::AskPaletteName() {
  for (;;) {
    // A cancelled box answers the default name.
    const std::string answer = dialogs_.AskText(DefaultPaletteName).value_or(DefaultPaletteName);
    if (Trim(answer).empty())
      return {};
    if (NameTaken(answer)) {
      ShowMessage(NameInUse);
      continue;
    }
    if (!IsSafePaletteName(answer)) {
      ShowMessage(NameInvalid);
      continue;
    }
    return Trim(answer);
  }
}

// Writes one palette to the file named after it and reports failure as a message and false, never
// as an exception.
bool TFrmMapPaletteEditor::SaveUserPalette(const TMapColorPalette& Palette) {
  try {
    // An error in making the folder is not examined here: the write that follows then fails and is
    // reported instead.
    std::error_code error;
    fs::create_directories(folder_, error);
    SaveColorPalette(Palette, FileOf(Palette.Name));
    return true;
  } catch (const std::exception& error) {
    ShowMessage(std::string("Error: ") + error.what());
    return false;
  }
}

// Writes every user palette, changed or not. One whose name fails the check is passed over, since
// the name would go into the path; it exists in memory alone.
void TFrmMapPaletteEditor::SaveUserPalettes() {
  for (const TMapColorPalette& palette : PalettesState.UserPalettes)
    if (IsSafePaletteName(palette.Name))
      SaveUserPalette(palette);
}

// Rereads the folder, which may change the number and order of user palettes, so an edited user
// row is given up. When an internal palette is being edited, its row and stops are untouched and
// editing goes on.
void TFrmMapPaletteEditor::ReloadUserPalettes() {
  LoadUserPalettes(folder_, [](const std::string& Text) { ShowMessage(Text); });
  if (editingUser_) {
    editedRow_ = -1;
    SelectedStop = HotStop = -1;
  }
  FillLists();
}

// Rows must match the vectors index for index, because the rows are used as indices. Clearing
// drops the current row, so the next action needs a new choice; refilling does not start editing,
// as that hangs on a click.
void TFrmMapPaletteEditor::FillLists() {
  InternalList->clear();
  for (const TMapColorPalette& palette : PalettesState.BuiltInPalettes)
    InternalList->addItem(QString::fromStdString(palette.Name));
  UserList->clear();
  for (const TMapColorPalette& palette : PalettesState.UserPalettes)
    UserList->addItem(QString::fromStdString(palette.Name));
}

void TFrmMapPaletteEditor::showEvent(QShowEvent* Event) {
  // A window restored from its icon shows again by the window system's doing: it stays where it
  // is and keeps the stops being edited. Only showing the form rereads the user palettes.
  const bool shownByTheForm = !Event->spontaneous();
  if (shownByTheForm)
    CentreOnOwner(*this);
  QWidget::showEvent(Event);
  if (shownByTheForm)
    ReloadUserPalettes();
}

void TFrmMapPaletteEditor::closeEvent(QCloseEvent* Event) {
  SaveUserPalettes();
  QWidget::closeEvent(Event);
}

void TFrmMapPaletteEditor::NewPalette() {
  // The user palettes are read again afterwards: unsaved stops are saved first.
  SaveUserPalettes();
  const std::string name = AskPaletteName();
  if (name.empty())
    return;
  // Starts with black and white at 100, so the gradient has two ends; the black stop keeps the
  // default value of its entry.
  TMapColorPalette palette{name, {}};
  TColorPaletteEntry black, white;
  black.Color = Opaque(0, 0, 0);
  white.Color = Opaque(255, 255, 255);
  white.Value = 100;
  palette.Colors.Entries = {black, white};
  SaveUserPalette(palette);
  ReloadUserPalettes();
}

void TFrmMapPaletteEditor::DuplicateInternal() {
  Duplicate(*InternalList, PalettesState.BuiltInPalettes);
}

void TFrmMapPaletteEditor::DuplicateUser() { Duplicate(*UserList, PalettesState.UserPalettes); }

// Copies the chosen palette's colours under a new name. Palettes may be the user list itself, so
// the copy has to be complete before the reload replaces that list.
void TFrmMapPaletteEditor::Duplicate(const QListWidget& List,
                                     const std::vector<TMapColorPalette>& Palettes) {
  SaveUserPalettes();
  const int row = List.currentRow();
  if (row < 0 || row >= int(Palettes.size()))
    return;
  const std::string name = AskPaletteName();
  if (name.empty())
    return;
  TMapColorPalette copy{name, {}};
  CopyPalette(Palettes[std::size_t(row)].Colors, copy.Colors);
  SaveUserPalette(copy);
  ReloadUserPalettes();
}

const TMapColorPalette* TFrmMapPaletteEditor::ChosenUserPalette() const {
  const int row = UserList->currentRow();
  return row >= 0 && row < int(PalettesState.UserPalettes.size())
             ? &PalettesState.UserPalettes[std::size_t(row)]
             : nullptr;
}

// Checks the name as saving does, so it only touches files that this editor could have written
// under that name. A file that is missing or cannot be removed is passed over silently.
void TFrmMapPaletteEditor::RemovePaletteFile(const std::string& Name) {
  if (!IsSafePaletteName(Name))
    return;
  std::error_code ignored;
  fs::remove(FileOf(Name), ignored);
}

void TFrmMapPaletteEditor::DeleteSelected() {
  // The user palettes are read again afterwards: unsaved stops are saved first.
  SaveUserPalettes();
  const TMapColorPalette* chosen = ChosenUserPalette();
  if (!chosen || !dialogs_.Confirm("Are you sure you want to delete " + chosen->Name + "?"))
    return;
  // Deleting means removing the file; the entry leaves the list through the reload. Saving after
  // this point would write the file anew.
  RemovePaletteFile(chosen->Name);
  ReloadUserPalettes();
}

void TFrmMapPaletteEditor::RenameSelected() {
  // The user palettes are read again afterwards: unsaved stops are saved first.
  SaveUserPalettes();
  const TMapColorPalette* chosen = ChosenUserPalette();
  if (!chosen)
    return;
  const std::string name = AskPaletteName();
  if (name.empty())
    return;
  TMapColorPalette renamed = *chosen;
  renamed.Name = name;
  // The new file first: a failed write leaves the palette under its old name.
  if (!SaveUserPalette(renamed))
    return;
  // Must run before the reload, because chosen points into the list that the reload replaces.
  RemovePaletteFile(chosen->Name);
  ReloadUserPalettes();
}

// Takes two kinds of file. One without a colour key is copied unchanged into the palette folder
// under its own file name, replacing a file of that name; one with such a key is parsed as a text
// palette and saved under a name the user gives.
void TFrmMapPaletteEditor::LoadFromFile() {
  // The user palettes are read again afterwards: unsaved stops are saved first.
  SaveUserPalettes();
  const std::string chosen = dialogs_.OpenFileName();
  std::error_code error;
  if (chosen.empty() || !fs::is_regular_file(chosen, error))
    return;
  // Stays without a value when the read fails. That case skips the copy and ends in the same
  // message as a text that cannot be parsed.
  std::optional<std::string> text;
  try {
    text = ReadWholeFile(chosen, MaxImportBytes);
  } catch (const EInOutError&) {
  }
  // Upper case makes the search for the keys independent of how the file writes them.
  const std::string upper = text ? UpperCase(*text) : std::string();
  if (text && upper.find("COLOR:") == std::string::npos &&
      upper.find("COLOR4:") == std::string::npos) {
    fs::create_directories(folder_, error);
    fs::copy_file(chosen, folder_ / fs::path(chosen).filename(),
                  fs::copy_options::overwrite_existing, error);
    if (error)
      ShowMessage("Error: " + error.message());
    ReloadUserPalettes();
    return;
  }
  TMapColorPalette imported;
  try {
    if (!text)
      throw EConvertError("unreadable");
    imported.Colors = ParseTextPalette(*text);
  } catch (const std::exception&) {
    ShowMessage("Error reading color palette file.");
    return;
  }
  imported.Name = AskPaletteName();
  if (imported.Name.empty())
    return;
  SaveUserPalette(imported);
  ReloadUserPalettes();
}

// Writes a copy of the chosen user palette to any place the user picks. The palette keeps its name
// and the lists stay as they are, so no reload follows.
void TFrmMapPaletteEditor::SavePaletteAs() {
  SaveUserPalettes();
  const TMapColorPalette* chosen = ChosenUserPalette();
  if (!chosen)
    return;
  const std::string file = dialogs_.SaveFileName();
  if (file.empty())
    return;
  try {
    SaveColorPalette(*chosen, file);
  } catch (const std::exception& error) {
    ShowMessage(std::string("Error: the palette could not be saved: ") + error.what());
  }
}

// Discards changes to the internal palettes by building them anew. The edited row is dropped
// whichever list it came from; unsaved stops of user palettes remain in memory and are written by
// the next save.
void TFrmMapPaletteEditor::ResetInternal() {
  BuildBuiltInPalettes();
  editedRow_ = -1;
  SelectedStop = HotStop = -1;
  FillLists();
}

}  // namespace sq

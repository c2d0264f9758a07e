/*
 * Lets the user choose which storm reports are fetched and how their markers look, writing each
 * change to the product's options through links_. A change of mode or date only raises
 * reportsChanged_, which Done turns into a reload, while kinds, colours and size go through
 * MarkersChanged and redraw at once. showEvent fills the controls from the stored options without
 * this counting as a change by the user. The marker colours live in SevereProductsState and are
 * kept in the options as decimal text too.
 */
#include "panels/sr_select.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "foundations/globals.h"
#include "foundations/layer_settings.h"
#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "panels/window_placement.h"
#include "products/feed_times.h"

namespace sq {

QPointer<TFrmMapProductsSr> FrmMapProductsSr;

namespace {

constexpr const char* ShowKeys[] = {"Show Hail", "Show Wind", "Show Tornado"};
constexpr const char* ColorKeys[] = {"Hail Color", "Wind Color", "Tornado Color"};
constexpr const char* ReportCaptions[] = {"Hail Reports:", "Wind Reports:", "Tornado Reports:"};

// Returns a reference, so callers assign through it to change the shared colour. Any kind other
// than 0 or 1 gives the tornado colour.
TColor& KindColor(int Kind) {
  switch (Kind) {
    case 0: return SevereProductsState.StormReportColors.Hail;
    case 1: return SevereProductsState.StormReportColors.Wind;
    default: return SevereProductsState.StormReportColors.Tornado;
  }
}

// A TColor holds red in its lowest byte, then green, then blue: 0x0000FF is red and 0xFF0000 is
// blue.
QColor QtColorOf(TColor Colour) {
  return QColor(int(Colour & 0xFF), int((Colour >> 8) & 0xFF), int((Colour >> 16) & 0xFF));
}

// The reverse of QtColorOf; alpha is dropped. Red 255, green 128, blue 0 gives 255 + 128 * 256 =
// 33023.
TColor ColorOf(const QColor& Colour) {
  return TColor(Colour.red()) | TColor(Colour.green()) << 8 | TColor(Colour.blue()) << 16;
}

void PaintPanel(QPushButton& Panel, TColor Colour) {
  Panel.setStyleSheet(QString("background-color: %1").arg(QtColorOf(Colour).name()));
}

std::string ShortDateOf(const QDate& Date) {
  return FormatShortDate(EncodeCivilTime(Date.year(), Date.month(), Date.day(), 0, 0));
}

}  // namespace

TFrmMapProductsSr::TFrmMapProductsSr(TProductOptionLinks Links, QWidget* Owner)
    : QWidget(Owner), links_(std::move(Links)) {
  const char* captions[] = {"Latest Reports (last three hours)", "Yesterday's Storm Reports",
                            "Storm Reports from a certain day:", "Reports on and between dates:"};
  auto* layout = new QVBoxLayout(this);
  // The pickers accept dates from 1 April 2004 to the day on which the window was built.
  const QDate lowest(2004, 4, 1), highest = QDate::currentDate();
  const auto picker = [&](const QDate& Date) {
    auto* edit = new QDateEdit(Date, this);
    edit->setDisplayFormat("M/d/yyyy");
    edit->setCalendarPopup(true);
    edit->setDateRange(lowest, highest);
    return edit;
  };
  DayPicker = picker(highest.addDays(-2));
  FirstDatePicker = picker(highest.addDays(-2));
  // The second date starts a month before the first: on 12 May they show 10 April and 10 May.
  SecondDatePicker = picker(highest.addDays(-2).addMonths(-1));
  for (int mode = 0; mode < 4; ++mode) {
    ModeRadios[std::size_t(mode)] = new QRadioButton(captions[mode], this);
    layout->addWidget(ModeRadios[std::size_t(mode)]);
    // The clicked signal comes from the user only, so setChecked in showEvent does not run
    // ModeClicked, and the radios need no signal blocker there.
    connect(ModeRadios[std::size_t(mode)], &QRadioButton::clicked, this,
            [this, mode] { ModeClicked(mode); });
    if (mode == 2)
      layout->addWidget(DayPicker);
  }
  auto* range = new QHBoxLayout;
  range->addWidget(FirstDatePicker);
  range->addWidget(SecondDatePicker);
  layout->addLayout(range);
  // DayPicker and FirstDatePicker both write "Date1". Only the picker of the chosen mode is
  // enabled, and ModeClicked rewrites the key when the mode changes, so the stored date belongs to
  // that mode.
  connect(DayPicker, &QDateEdit::dateChanged, this, [this] { StoreDate("Date1", *DayPicker); });
  connect(FirstDatePicker, &QDateEdit::dateChanged, this,
          [this] { StoreDate("Date1", *FirstDatePicker); });
  connect(SecondDatePicker, &QDateEdit::dateChanged, this,
          [this] { StoreDate("Date2", *SecondDatePicker); });

  for (int kind = 0; kind < 3; ++kind) {
    auto* group = new QGroupBox(ReportCaptions[kind], this);
    auto* row = new QHBoxLayout(group);
    ShowBoxes[std::size_t(kind)] = new QCheckBox("Show on map", group);
    ColorPanels[std::size_t(kind)] = new QPushButton(group);
    ColorPanels[std::size_t(kind)]->setFixedSize(40, 20);
    row->addWidget(ShowBoxes[std::size_t(kind)]);
    row->addWidget(new QLabel("Color:", group));
    PaintPanel(*ColorPanels[std::size_t(kind)], KindColor(kind));
    row->addWidget(ColorPanels[std::size_t(kind)]);
    layout->addWidget(group);
    // One click writes all three flags, not just that of the box clicked.
    connect(ShowBoxes[std::size_t(kind)], &QCheckBox::clicked, this, [this] {
      for (int k = 0; k < 3; ++k)
        links_.Set(ShowKeys[k], BooleanText(ShowBoxes[std::size_t(k)]->isChecked()), -1);
      MarkersChanged();
    });
    connect(ColorPanels[std::size_t(kind)], &QPushButton::clicked, this, [this, kind] {
      // Cancelling the colour dialog returns an invalid colour, which leaves everything as it was.
      const QColor chosen = QColorDialog::getColor(QtColorOf(KindColor(kind)), this);
      if (chosen.isValid())
        SetKindColor(kind, ColorOf(chosen));
    });
  }
  auto* sizeRow = new QHBoxLayout;
  SizeEdit = new QSpinBox(this);
  SizeEdit->setRange(1, 25);
  // Set before the signal is connected, so this starting value is not written to the options.
  SizeEdit->setValue(6);
  sizeRow->addWidget(new QLabel("Size:", this));
  sizeRow->addWidget(SizeEdit);
  layout->addLayout(sizeRow);
  connect(SizeEdit, &QSpinBox::valueChanged, this, [this](int Size) {
    links_.Set("Size", std::to_string(Size), -1);
    MarkersChanged();
  });
  DoneButton = new QPushButton("Done", this);
  DoneButton->setDefault(true);
  layout->addWidget(DoneButton);
  connect(DoneButton, &QPushButton::clicked, this, [this] { Done(); });
  timer_ = StartControlUpdates(*this, [this] { UpdateControls(); });
  TrackTextEditing(*this, links_.Editing);
  StyleOptionDialog(*this, "Storm Reports Selector");
}

void TFrmMapProductsSr::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (Event->spontaneous())
    return;  // restored from its icon: what is being edited stays as it is
  std::vector<QWidget*> controls{DayPicker, FirstDatePicker, SecondDatePicker, SizeEdit};
  for (auto* box : ShowBoxes)
    controls.push_back(box);
  // Setting a date or a size from code emits the same signals as the user's edits. Without these
  // blockers, filling would store the values again, raise reportsChanged_ and redraw the markers.
  // They last until the function returns.
  std::vector<std::unique_ptr<QSignalBlocker>> quiet;
  for (QWidget* control : controls)
    quiet.push_back(std::make_unique<QSignalBlocker>(control));
  FillFromSettings([this] {
    // The mode indexes ModeRadios, so a stored value outside it is pulled in: 7 becomes 3 and -1
    // becomes 0.
    const int mode = std::clamp(StrToInt(Trim(links_.Get("Report Mode"))), 0, 3);
    ModeRadios[std::size_t(mode)]->setChecked(true);
    // Only the pickers of the stored mode are loaded; the others keep the date they show.
    if (mode == 2)
      DayPicker->setDate(StoredShortDate(links_.Get("Date1")));
    if (mode == 3) {
      FirstDatePicker->setDate(StoredShortDate(links_.Get("Date1")));
      SecondDatePicker->setDate(StoredShortDate(links_.Get("Date2")));
    }
    for (int kind = 0; kind < 3; ++kind)
      ShowBoxes[std::size_t(kind)]->setChecked(StrToBool(links_.Get(ShowKeys[kind])));
    for (int kind = 0; kind < 3; ++kind) {
      // Opening the window also puts the stored colour into the shared state, so the panel and the
      // markers' colour agree.
      KindColor(kind) = TColor(StrToInt64(Trim(links_.Get(ColorKeys[kind]))));
      PaintPanel(*ColorPanels[std::size_t(kind)], KindColor(kind));
    }
    SizeEdit->setValue(StrToInt(Trim(links_.Get("Size"))));
  });
  UpdateControls();
  // A new showing starts with nothing to reload. The early return above skips this line, so a
  // change made before minimising still reloads on Done.
  reportsChanged_ = false;
  CentreOnOwner(*this);
}

// Stores the mode together with the dates it uses, taken from its own pickers; modes 0 and 1 need
// none. UpdateControls is called directly so that the pickers switch without waiting for the
// timer.
void TFrmMapProductsSr::ModeClicked(int Mode) {
  links_.Set("Report Mode", std::to_string(Mode), -1);
  if (Mode == 2)
    links_.Set("Date1", ShortDateOf(DayPicker->date()), DateTimeKind);
  if (Mode == 3) {
    links_.Set("Date1", ShortDateOf(FirstDatePicker->date()), DateTimeKind);
    links_.Set("Date2", ShortDateOf(SecondDatePicker->date()), DateTimeKind);
  }
  UpdateControls();
  reportsChanged_ = true;
}

void TFrmMapProductsSr::StoreDate(const char* Key, const QDateEdit& Picker) {
  links_.Set(Key, ShortDateOf(Picker.date()), DateTimeKind);
  reportsChanged_ = true;
}

void TFrmMapProductsSr::UpdateControls() {
  DayPicker->setEnabled(ModeRadios[2]->isChecked());
  FirstDatePicker->setEnabled(ModeRadios[3]->isChecked());
  SecondDatePicker->setEnabled(ModeRadios[3]->isChecked());
}

void TFrmMapProductsSr::SetKindColor(int Kind, TColor Colour) {
  // The shared colour is set before MarkersChanged, so the rebuild finds the new one.
  KindColor(Kind) = Colour;
  PaintPanel(*ColorPanels[std::size_t(Kind)], Colour);
  links_.Set(ColorKeys[Kind], std::to_string(Colour), -1);
  MarkersChanged();
}

// Nothing that ends here alters which reports are fetched, so reportsChanged_ stays untouched and
// no reload follows.
void TFrmMapProductsSr::MarkersChanged() {
  ResetStormReportMarkers();
  links_.Rebuild();
}

void TFrmMapProductsSr::Done() {
  if (reportsChanged_) {
    links_.FadeOut();
    links_.Reload();
  }
  // Cleared so that a second Done without further changes reloads nothing.
  reportsChanged_ = false;
  close();
}

}  // namespace sq

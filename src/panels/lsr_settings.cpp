/*
 * Edits the report filters through links_, which reads and writes the product's options by name.
 * When the program shows the panel, showEvent fills the controls from the stored options; after
 * that each change by the user is written by its own handler. The ticked types are stored as
 * comma-separated letters, joined by StoreTypes and split again in showEvent. Both rely on list
 * row i standing for LsrTypeCaptions[i].
 */
#include "panels/lsr_settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <set>

#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "panels/window_placement.h"

namespace sq {

// Turns null by itself when the panel it points to is destroyed.
QPointer<TFrmMapProductsLSR> FrmMapProductsLSR;

// The first character of a caption is what gets stored. Case matters, as S is snow and s is sleet,
// and two captions with the same first character would be ticked together.
const std::vector<std::string> LsrTypeCaptions{"5 (Ice/Freezing Rain)",
                                               "8 (Wildfire)",
                                               "A (High Sustained Wind)",
                                               "C (Funnel Cloud)",
                                               "D (T-strm Wind Damage)",
                                               "G (T-strm Wind Gust)",
                                               "M (Marine T-strm Wind)",
                                               "E (Flood)",
                                               "F (Flash Flood)",
                                               "H (Hail)",
                                               "N (Non-Tstrm Wind Gust)",
                                               "O (Non-Tstrm Wind Damage)",
                                               "R (Heavy Rain)",
                                               "S (Snow/Heavy Snow)",
                                               "s (Sleet)",
                                               "T (Tornado)",
                                               "Z (Blizzard)",
                                               "L (Lightning)"};

TFrmMapProductsLSR::TFrmMapProductsLSR(TProductOptionLinks Links, QWidget* Owner)
    : QWidget(Owner), links_(std::move(Links)) {
  auto* layout = new QVBoxLayout(this);
  ShowAll = new QRadioButton("Show All", this);
  FilterTypes = new QRadioButton("Filter:", this);
  layout->addWidget(ShowAll);
  layout->addWidget(FilterTypes);
  layout->addWidget(new QLabel("Visible LSR Types", this));
  TypeList = new QListWidget(this);
  TypeList->setFlow(QListView::TopToBottom);
  TypeList->setWrapping(true);
  TypeList->setMinimumSize(380, 230);
  // The rows and the hours get their first values before any signal is connected, so building the
  // panel stores nothing.
  for (const std::string& caption : LsrTypeCaptions) {
    auto* row = new QListWidgetItem(QString::fromStdString(caption), TypeList);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Unchecked);
  }
  layout->addWidget(TypeList);
  MagnitudeBox = new QCheckBox("Filter by magnitude", this);
  // This text stands only until showEvent loads the stored threshold.
  MagnitudeEdit = new QLineEdit("70.0", this);
  auto* magnitudeRow = new QHBoxLayout;
  magnitudeRow->addWidget(MagnitudeBox);
  magnitudeRow->addWidget(new QLabel("Magnitude threshold:", this));
  magnitudeRow->addWidget(MagnitudeEdit);
  layout->addLayout(magnitudeRow);
  HoursEdit = new QSpinBox(this);
  HoursEdit->setRange(1, 24);
  HoursEdit->setValue(24);
  auto* hoursRow = new QHBoxLayout;
  hoursRow->addWidget(new QLabel("Show reports from the last", this));
  hoursRow->addWidget(HoursEdit);
  hoursRow->addWidget(new QLabel("hours", this));
  layout->addLayout(hoursRow);
  DoneButton = new QPushButton("Done", this);
  DoneButton->setDefault(true);
  layout->addWidget(DoneButton);

  // setChecked does not send clicked, so the radio buttons and the magnitude box can be filled in
  // showEvent without being blocked.
  connect(ShowAll, &QRadioButton::clicked, this, [this] { links_.Set("useFilter", "0", -1); });
  connect(FilterTypes, &QRadioButton::clicked, this, [this] { links_.Set("useFilter", "1", -1); });
  connect(TypeList, &QListWidget::itemChanged, this, [this] { StoreTypes(); });
  connect(MagnitudeBox, &QCheckBox::clicked, this,
          [this](bool On) { links_.Set("useMagFilter", BooleanText(On), -1); });
  // Sent on Enter or on loss of focus rather than on each key, so a half-typed number is not
  // refused.
  connect(MagnitudeEdit, &QLineEdit::editingFinished, this, [this] { MagnitudeEntered(); });
  connect(HoursEdit, &QSpinBox::valueChanged, this,
          [this](int Hours) { links_.Set("hoursFilter", std::to_string(Hours), -1); });
  connect(DoneButton, &QPushButton::clicked, this, [this] { close(); });
  TrackTextEditing(*this, links_.Editing);
  StyleOptionDialog(*this, "Local Storm Report Options");
}

void TFrmMapProductsLSR::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (Event->spontaneous())
    return;  // restored from its icon: what is being edited stays as it is
  // Without the blockers, a row ticked by the code below would run StoreTypes and store a
  // half-filled list, and the hours would be written back while being read. They lift when the
  // method ends.
  const QSignalBlocker quietList(TypeList), quietHours(HoursEdit), quietEdit(MagnitudeEdit);
  FillFromSettings([this] {
    const bool filtered = StrToBool(links_.Get("useFilter"));
    ShowAll->setChecked(!filtered);
    FilterTypes->setChecked(filtered);
    MagnitudeBox->setChecked(StrToBool(links_.Get("useMagFilter")));
    MagnitudeEdit->setText(QString::fromStdString(links_.Get("magFilter")));
    // The spin box holds 1 to 24: a stored 48 shows as 24, and as the signal is blocked the option
    // keeps 48 until the user changes the hours.
    HoursEdit->setValue(StrToInt(Trim(links_.Get("hoursFilter"))));
    const TExplodeArray letters = Explode(",", links_.Get("filterType"));
    // Whole entries are compared, so "H,T" ticks Hail and Tornado. A letter that starts no caption
    // ticks nothing and is gone after the next StoreTypes.
    const std::set<std::string> ticked(letters.begin(), letters.end());
    for (int i = 0; i < TypeList->count(); ++i)
      TypeList->item(i)->setCheckState(ticked.contains(LsrTypeCaptions[std::size_t(i)].substr(0, 1))
                                           ? Qt::Checked
                                           : Qt::Unchecked);
  });
  CentreOnOwner(*this);
}

// Rebuilds the text from all rows in list order, whatever the order of ticking: Tornado and then
// Hail still gives "H,T". With no row ticked an empty text is stored.
void TFrmMapProductsLSR::StoreTypes() {
  std::string letters;
  for (int i = 0; i < TypeList->count(); ++i)
    if (TypeList->item(i)->checkState() == Qt::Checked)
      letters += (letters.empty() ? "" : ",") + LsrTypeCaptions[std::size_t(i)].substr(0, 1);
  links_.Set("filterType", letters, -1);
}

// A refused text stays in the edit while the option keeps its old value, which the next showing of
// the panel loads again.
void TFrmMapProductsLSR::MagnitudeEntered() {
  double value = 0;
  if (!TryStrToFloat(Trim(MagnitudeEdit->text().toStdString()), value)) {
    ShowMessage("A decimal value must be entered");
    return;
  }
  // The parsed number is written out again, so the stored text can differ from the typed one.
  links_.Set("magFilter", FloatToStr(value), -1);
}

}  // namespace sq

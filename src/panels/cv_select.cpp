/*
 * Each edit is written to the settings at once through links_.Set, and one of two flags records
 * what it made stale. Showing the window clears both flags and loads the controls from the same
 * settings; Done turns the flags into at most one call, Reload or Rebuild, and closes. In between,
 * a timer repeats UpdateControls so that the hazard controls follow the chosen day.
 */
#include "panels/cv_select.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "panels/window_placement.h"

namespace sq {

QPointer<TFrmMapProductsCv> FrmMapProductsCv;

TFrmMapProductsCv::TFrmMapProductsCv(TProductOptionLinks Links, QWidget* Owner)
    : QWidget(Owner), links_(std::move(Links)) {
  CurrentOutlooks = new QRadioButton("Current Outlooks", this);
  PeriodList = new QComboBox(this);
  PeriodList->addItems({"Day 1", "Day 2", "Day 3"});
  Categorical = new QRadioButton("Categorical", this);
  Probabilistic = new QRadioButton("Probabilistic:", this);
  ProbabilityList = new QComboBox(this);
  ProbabilityList->addItems({"Tornado", "Hail", "Wind"});
  ProbabilityList->setPlaceholderText("Any Severe");  // the text while no hazard is chosen
  // The group keeps these two exclusive of each other only. Without it, Qt would treat all three
  // radio buttons of this parent as one set, and choosing a kind would uncheck CurrentOutlooks.
  auto* kinds = new QButtonGroup(this);
  kinds->addButton(Categorical);
  kinds->addButton(Probabilistic);
  DoneButton = new QPushButton("Done", this);
  DoneButton->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CurrentOutlooks);
  auto* form = new QFormLayout;
  form->addRow("Outlook Period:", PeriodList);
  form->addRow(Categorical);
  form->addRow(Probabilistic, ProbabilityList);
  layout->addLayout(form);
  layout->addWidget(DoneButton);

  connect(CurrentOutlooks, &QRadioButton::clicked, this, [this] {
    links_.Set("Current Outlooks", BooleanText(CurrentOutlooks->isChecked()), -1);
    outlookChanged_ = true;
  });
  connect(PeriodList, &QComboBox::activated, this, [this](int Index) {
    // The list position is stored, not the day number: "Day 2" is saved as "1", and showEvent
    // reads it back as an index.
    links_.Set("Outlook Period", std::to_string(Index), -1);
    outlookChanged_ = true;
  });
  for (QRadioButton* kind : {Categorical, Probabilistic})
    connect(kind, &QRadioButton::clicked, this, [this] {
      // Whichever radio was clicked, the state of Categorical is saved; the group has already
      // switched it by the time clicked arrives.
      links_.Set("Categorical", BooleanText(Categorical->isChecked()), -1);
      viewChanged_ = true;
    });
  connect(ProbabilityList, &QComboBox::activated, this, [this](int Index) {
    links_.Set("Probablistic Mode", std::to_string(std::max(Index, 0)), -1);
    viewChanged_ = true;
  });
  connect(DoneButton, &QPushButton::clicked, this, [this] { Done(); });
  timer_ = StartControlUpdates(*this, [this] { UpdateControls(); });
  TrackTextEditing(*this, links_.Editing);
  StyleOptionDialog(*this, "Convective Outlook Options");
}

void TFrmMapProductsCv::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (Event->spontaneous())
    return;  // restored from its icon: what is being edited stays as it is
  outlookChanged_ = viewChanged_ = false;
  FillFromSettings([this] {
    CurrentOutlooks->setChecked(StrToBool(links_.Get("Current Outlooks")));
    PeriodList->setCurrentIndex(StrToInt(Trim(links_.Get("Outlook Period"))));
    ProbabilityList->setCurrentIndex(StrToInt(Trim(links_.Get("Probablistic Mode"))));
    const bool categorical = StrToBool(links_.Get("Categorical"));
    Categorical->setChecked(categorical);
    Probabilistic->setChecked(!categorical);
  });
  UpdateControls();
  CentreOnOwner(*this);
}

void TFrmMapProductsCv::UpdateControls() {
  // An index of -1, with no day chosen, counts as day 1.
  const bool dayOne = PeriodList->currentIndex() <= 0;
  // Days 2 and 3 give one outlook for any severe weather: no hazard is chosen.
  if (!dayOne)
    ProbabilityList->setCurrentIndex(-1);
  ProbabilityList->setVisible(dayOne);
  ProbabilityList->setEnabled(dayOne && Probabilistic->isChecked());
  Probabilistic->setText(dayOne ? "Probabilistic:" : "Probabilistic");
}

void TFrmMapProductsCv::Done() {
  // When both flags are set, say after a new day and a new hazard, only Reload runs.
  if (outlookChanged_)
    links_.Reload();
  else if (viewChanged_)
    links_.Rebuild();
  outlookChanged_ = viewChanged_ = false;
  close();
}

}  // namespace sq

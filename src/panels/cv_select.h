#pragma once
// "Convective Outlook Options": the outlook day, and categorical or probabilistic drawing with
// the hazard. A change of the day (or of "Current Outlooks") downloads the outlook again on
// "Done"; a change of the drawing only rebuilds the layer from the outlook already parsed.

#include <QWidget>
#include <QPointer>

#include "panels/option_dialog.h"

class QComboBox;
class QPushButton;
class QRadioButton;
class QTimer;

namespace sq {

class TFrmMapProductsCv : public QWidget {
public:
  TFrmMapProductsCv(TProductOptionLinks Links, QWidget* Owner = nullptr);

  // Keeps the hazard list's visibility, enablement and the radio's caption (every 100 ms).
  void UpdateControls();
  void Done();

  QRadioButton* CurrentOutlooks = nullptr;
  QComboBox* PeriodList = nullptr;
  QRadioButton* Categorical = nullptr;
  QRadioButton* Probabilistic = nullptr;
  QComboBox* ProbabilityList = nullptr;
  QPushButton* DoneButton = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  TProductOptionLinks links_;
  QTimer* timer_ = nullptr;
  bool outlookChanged_ = false;
  bool viewChanged_ = false;
};

extern QPointer<TFrmMapProductsCv> FrmMapProductsCv;

}  // namespace sq

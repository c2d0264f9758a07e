#pragma once
// "Local Storm Report Options": the age, magnitude and type filters of the local storm reports.
// Each change is stored at once and takes effect when the product next builds its layer.

#include <QWidget>
#include <QPointer>

#include "panels/option_dialog.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace sq {

// The report types in list order, each starting with its type letter.
extern const std::vector<std::string> LsrTypeCaptions;

class TFrmMapProductsLSR : public QWidget {
public:
  TFrmMapProductsLSR(TProductOptionLinks Links, QWidget* Owner = nullptr);

  // The magnitude edit was left: a decimal number is stored, anything else is refused with a
  // message.
  void MagnitudeEntered();

  QRadioButton* ShowAll = nullptr;
  QRadioButton* FilterTypes = nullptr;
  QListWidget* TypeList = nullptr;
  QCheckBox* MagnitudeBox = nullptr;
  QLineEdit* MagnitudeEdit = nullptr;
  QSpinBox* HoursEdit = nullptr;
  QPushButton* DoneButton = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void StoreTypes();

  TProductOptionLinks links_;
};

extern QPointer<TFrmMapProductsLSR> FrmMapProductsLSR;

}  // namespace sq

#pragma once
// "Storm Reports Selector": which reports to fetch (the last three hours, yesterday, one day or a
// range of days), and the markers' kinds, colours and size. A change of what to fetch reloads
// the product on "Done"; kinds, colours and size redraw the markers at once.

#include <QWidget>
#include <QPointer>

#include <array>

#include "panels/option_dialog.h"
#include "products/severe_products.h"

class QCheckBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace sq {

class TFrmMapProductsSr : public QWidget {
public:
  TFrmMapProductsSr(TProductOptionLinks Links, QWidget* Owner = nullptr);

  // The enabled state of the date pickers (every 100 ms).
  void UpdateControls();
  // A colour panel (0 hail, 1 wind, 2 tornado) takes Colour: the markers follow at once.
  void SetKindColor(int Kind, TColor Colour);
  void Done();

  std::array<QRadioButton*, 4> ModeRadios{};
  QDateEdit* DayPicker = nullptr;
  QDateEdit* FirstDatePicker = nullptr;
  QDateEdit* SecondDatePicker = nullptr;
  std::array<QCheckBox*, 3> ShowBoxes{};      // hail, wind, tornado
  std::array<QPushButton*, 3> ColorPanels{};  // hail, wind, tornado
  QSpinBox* SizeEdit = nullptr;
  QPushButton* DoneButton = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void ModeClicked(int Mode);
  void StoreDate(const char* Key, const QDateEdit& Picker);
  void MarkersChanged();

  TProductOptionLinks links_;
  QTimer* timer_ = nullptr;
  bool reportsChanged_ = false;
};

extern QPointer<TFrmMapProductsSr> FrmMapProductsSr;

}  // namespace sq

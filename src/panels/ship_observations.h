#pragma once
// The ship observation popup: every value of one ship report in the units chosen in its four
// lists. The main window creates it on first use and fills it through ShowObservation when the
// user clicks a ship; a change of unit redraws the report shown last; "Close" hides it.

#include <QWidget>
#include <QPointer>

#include <array>
#include <string>

class QComboBox;
class QLabel;

namespace sq {

struct TShipObservation;

class TFrmMapShipObs : public QWidget {
public:
  explicit TFrmMapShipObs(QWidget* Owner);

  // Fills the popup from ShipObservations[Index] and shows it; an index outside the list does
  // nothing.
  void ShowObservation(int Index);

  QLabel* Label1 = nullptr;  // the title
  std::array<QLabel*, 17> ValueLabels{};
  QComboBox* ComboBox1 = nullptr;  // speed unit
  QComboBox* ComboBox2 = nullptr;  // temperature unit
  QComboBox* ComboBox3 = nullptr;  // pressure unit
  QComboBox* ComboBox4 = nullptr;  // distance unit

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void Fill(const TShipObservation& Ship);
  int shown_ = -1;  // the report shown last
};

// The title of a report: "Ship Observation at 12.30S, 033.40W as of 12/16/2026 12:00:00 PM UTC".
std::string ShipObservationTitle(const TShipObservation& Ship);

extern QPointer<TFrmMapShipObs> FrmMapShipObs;

}  // namespace sq

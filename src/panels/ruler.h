#pragma once
// The ruler window: great-circle lengths of the map's ruler line, path and circle (their points
// live in the engine's ruler figures, placed by the map's pointer handlers) in eight units, and
// the buttons that clear the figures. Created on first use, kept for the run; while it is shown
// the map places ruler points for the tab in view and draws that figure in white.

#include <QWidget>
#include <QPointer>

#include <array>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace sq {

// The unit texts of the unit lists, in list order.
extern const std::array<const char*, 8> RulerUnitNames;
// The Earth's radius in unit Unit; any index outside the list gives the radius in miles.
double RulerUnitRadius(int Unit);

// The figures' lengths for an Earth of the given radius: the line (0 unless both ends are
// placed), the path (0 below two points) and the circle's circumference.
double RulerLineLength(double Radius);
double RulerPathLength(double Radius);
double RulerCircumference(double Radius);

// "5,280,000.00 Feet": the length with thousands separators and two decimals, and the unit.
std::string RulerLengthText(double Length, int Unit);

class TFrmMapRuler : public QWidget {
  Q_OBJECT
public:
  // DrawFrame draws a map frame after the figures changed.
  TFrmMapRuler(QWidget* Owner, std::function<void()> DrawFrame);

  QTabWidget* RulerControl = nullptr;  // tab 0 "Line", 1 "Path", 2 "Circumference"
  std::array<QComboBox*, 3> UnitLists{};
  std::array<QLabel*, 3> Results{};
  QPushButton* ClearButton = nullptr;  // "Clear " + the tab in view
  QPushButton* ClearAllButton = nullptr;

  // The Earth's radius in the unit chosen on tab Kind (another kind: miles).
  double GetRadius(int Kind) const;
  void UpdateListDist();
  void UpdatePathDist();
  void UpdatePeriDist();
  // The result of tool 0 (line), 1 (path) or 2 (circle), after the map changed that figure.
  void UpdateDistances(int Tool);

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  // Closing the ruler takes its figures off the map: a measure is drawn only with its window.
  void closeEvent(QCloseEvent* Event) override;

private:
  void TabChanged(int Tab);
  void ClearLine();
  void ClearPath();
  void ClearCircle();
  void ClearButtonClicked();
  void ClearAllClicked();

  std::function<void()> drawFrame_;
};

extern QPointer<TFrmMapRuler> FrmMapRuler;

}  // namespace sq

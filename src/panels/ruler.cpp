/*
 * Measures the ruler figures held in HitTestsState and shows the results in a tabbed tool window.
 * A great-circle length scales with the radius of the sphere, so the unit chosen on a tab only
 * decides which Earth radius goes into the length functions. The window keeps no points of its
 * own: its clear functions reset the shared figures and refresh the result, and their callers then
 * ask for a frame through drawFrame_. MapOverlayState carries the tab in view and the window's
 * visibility.
 */
#include "panels/ruler.h"

#include "engine/hit_tests.h"
#include "engine/map_overlays.h"
#include "foundations/coordinates.h"
#include "foundations/numbers.h"
#include "panels/window_keys.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <numbers>

namespace sq {

QPointer<TFrmMapRuler> FrmMapRuler;

const std::array<const char*, 8> RulerUnitNames = {
    "Miles", "Nautical Miles", "Yards", "Feet", "Inches", "Kilometers", "Meters", "Centimeters"};

namespace {

// The Earth's radius in each unit, in the order of RulerUnitNames; one index picks from both, so
// they must stay in step. Entry 3, for example, is 3963.1676 miles x 5280 = 20925524.928 feet.
constexpr std::array<double, 8> UnitRadii = {3963.1676,     3443.9, 6975174.976, 20925524.928,
                                             251106299.136, 6378.1, 6.3781e6,    6.3781e8};

constexpr int LineTab = 0, PathTab = 1, CircleTab = 2;

double Distance(const TMapPoint& From, const TMapPoint& To, double Radius) {
  return GreatCircleDistance(MapToGeo(From.X, From.Y, false), MapToGeo(To.X, To.Y, false), Radius);
}

// Zero in both X and Y stands for an end that is not placed. A single zero coordinate still counts
// as placed, so (0, 5) passes.
bool Placed(const TMapPoint& Point) { return Point.X != 0 || Point.Y != 0; }

}  // namespace

double RulerUnitRadius(int Unit) {
  return Unit >= 0 && Unit < int(UnitRadii.size()) ? UnitRadii[std::size_t(Unit)] : UnitRadii[0];
}

double RulerLineLength(double Radius) {
  const TMapPoint& start = HitTestsState.RulerLinePoints[0].Position;
  const TMapPoint& end = HitTestsState.RulerLinePoints[1].Position;
  return Placed(start) && Placed(end) ? Distance(start, end, Radius) : 0;
}

double RulerPathLength(double Radius) {
  double length = 0;
  // Adds up the legs between neighbouring points. Starting at 1 keeps i - 1 in range.
  for (std::size_t i = 1; i < HitTestsState.RulerPathPoints.size(); ++i)
    length += Distance(HitTestsState.RulerPathPoints[i - 1].Position,
                       HitTestsState.RulerPathPoints[i].Position, Radius);
  return length;
}

double RulerCircumference(double Radius) {
  // A point on the circle, one map radius from the centre along X. Its great-circle distance from
  // the centre serves as r in 2 x pi x r, so 100 miles gives about 628.32; a zero radius gives 0.
  const TMapPoint edge{HitTestsState.RulerCircleCenter.X + HitTestsState.RulerCircleRadius,
                       HitTestsState.RulerCircleCenter.Y, 0};
  return 2 * std::numbers::pi * Distance(HitTestsState.RulerCircleCenter, edge, Radius);
}

std::string RulerLengthText(double Length, int Unit) {
  // Falls back to entry 0 just as RulerUnitRadius does, so the number and the unit name agree even
  // for the -1 of a list without a choice.
  const int unit = Unit >= 0 && Unit < int(RulerUnitNames.size()) ? Unit : 0;
  return FormatFloat(",0.00", Length) + " " + RulerUnitNames[std::size_t(unit)];
}

TFrmMapRuler::TFrmMapRuler(QWidget* Owner, std::function<void()> DrawFrame)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint), drawFrame_(std::move(DrawFrame)) {
  FrmMapRuler = this;
  setWindowTitle("Ruler");
  CloseOnEscape(*this);
  RulerControl = new QTabWidget(this);
  const std::array<const char*, 3> tabs = {"Line", "Path", "Circumference"};
  for (int tab = 0; tab < 3; ++tab) {
    auto* page = new QWidget;
    auto* rows = new QVBoxLayout(page);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(tab == CircleTab ? "Diameter Unit:" : "Length Unit:"));
    QComboBox*& units = UnitLists[std::size_t(tab)];
    units = new QComboBox;
    for (const char* name : RulerUnitNames)
      units->addItem(name);
    unitRow->addWidget(units);
    rows->addLayout(unitRow);
    QLabel*& result = Results[std::size_t(tab)];
    result = new QLabel("0.00 Miles");
    QFont bold = result->font();
    bold.setBold(true);
    result->setFont(bold);
    result->setAlignment(Qt::AlignCenter);
    rows->addWidget(result);
    RulerControl->addTab(page, tabs[std::size_t(tab)]);
    // Connected only after the entries are in: the first entry moves the index from -1 to 0, and
    // an earlier connection would run UpdateDistances before the result label exists.
    connect(units, &QComboBox::currentIndexChanged, this, [this, tab] { UpdateDistances(tab); });
  }
  // The left button starts as "Clear Line" with the circumference in view; a change of tab
  // names the tab then in view.
  ClearButton = new QPushButton("Clear Line", this);
  ClearAllButton = new QPushButton("Clear All", this);
  // Comes before the connection below, so TabChanged does not run and call drawFrame_ during
  // construction. For the same reason RulerTab is set by hand at the end.
  RulerControl->setCurrentIndex(CircleTab);
  connect(RulerControl, &QTabWidget::currentChanged, this, &TFrmMapRuler::TabChanged);
  connect(ClearButton, &QPushButton::clicked, this, &TFrmMapRuler::ClearButtonClicked);
  connect(ClearAllButton, &QPushButton::clicked, this, &TFrmMapRuler::ClearAllClicked);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ClearButton);
  buttons->addWidget(ClearAllButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(RulerControl);
  layout->addLayout(buttons);
  // A tool window of one size: 238 x 123, grown only where the controls need more room.
  setFixedSize(sizeHint().expandedTo(QSize(238, 123)));
  MapOverlayState.RulerTab = CircleTab;
}

double TFrmMapRuler::GetRadius(int Kind) const {
  if (Kind < 0 || Kind >= int(UnitLists.size()))
    return RulerUnitRadius(-1);
  return RulerUnitRadius(UnitLists[std::size_t(Kind)]->currentIndex());
}

void TFrmMapRuler::UpdateDistances(int Tool) {
  if (Tool < 0 || Tool >= int(Results.size()))
    return;
  using TLength = double (*)(double);
  // The functions stand in tab order, so Tool picks the matching function, unit list and result
  // label.
  constexpr std::array<TLength, 3> lengths = {RulerLineLength, RulerPathLength, RulerCircumference};
  const double length = lengths[std::size_t(Tool)](GetRadius(Tool));
  Results[std::size_t(Tool)]->setText(QString::fromStdString(
      RulerLengthText(length, UnitLists[std::size_t(Tool)]->currentIndex())));
}

void TFrmMapRuler::UpdateListDist() { UpdateDistances(LineTab); }
void TFrmMapRuler::UpdatePathDist() { UpdateDistances(PathTab); }
void TFrmMapRuler::UpdatePeriDist() { UpdateDistances(CircleTab); }

void TFrmMapRuler::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  MapOverlayState.RulerWindowVisible = true;
  MapOverlayState.RulerTab = RulerControl->currentIndex();
  UpdatePathDist();
  UpdateListDist();
}

void TFrmMapRuler::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  MapOverlayState.RulerWindowVisible = false;
}

void TFrmMapRuler::closeEvent(QCloseEvent* Event) {
  QWidget::closeEvent(Event);
  // The window is hidden only after this event, so RulerWindowVisible is still true during the
  // frame drawn here; the figures are already cleared by then.
  ClearAllClicked();
}

void TFrmMapRuler::TabChanged(int Tab) {
  MapOverlayState.RulerTab = Tab;
  HitTestsState.RulerLineComplete = true;
  // ClearButtonClicked reads this caption back to decide what to clear.
  ClearButton->setText("Clear " + RulerControl->tabText(Tab));
  UpdatePathDist();
  UpdateListDist();
  drawFrame_();
}

void TFrmMapRuler::ClearLine() {
  HitTestsState.RulerLinePoints = {};
  HitTestsState.RulerLineComplete = false;
  UpdateListDist();
}

void TFrmMapRuler::ClearPath() {
  HitTestsState.RulerPathPoints.clear();
  UpdatePathDist();
}

void TFrmMapRuler::ClearCircle() {
  HitTestsState.RulerCircleCenter = {};
  HitTestsState.RulerCircleRadius = 0;
  HitTestsState.RulerCircleComplete = false;
  UpdatePeriDist();
}

void TFrmMapRuler::ClearButtonClicked() {
  // The caption is the only record of which figure the button clears, so the texts compared here
  // must match "Clear " plus the tab names. Any other text, such as "Clear Circumference", clears
  // the circle.
  const QString caption = ClearButton->text();
  if (caption == "Clear Line")
    ClearLine();
  else if (caption == "Clear Path")
    ClearPath();
  else
    ClearCircle();
  drawFrame_();
}

// The three clear functions draw nothing themselves, so a single frame at the end serves them all.
void TFrmMapRuler::ClearAllClicked() {
  ClearLine();
  ClearPath();
  ClearCircle();
  drawFrame_();
}

}  // namespace sq

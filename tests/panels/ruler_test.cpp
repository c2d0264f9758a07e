// The ruler window: lengths of the line, path and circle in the eight units, and its buttons.

#include "panels/ruler.h"

#include "engine/hit_tests.h"
#include "engine/map_overlays.h"
#include "foundations/coordinates.h"

#include "panel_application.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace sq {
namespace {

// The fixture passes a pointer to this object and takes it back with nullptr, so it lives at
// namespace scope, where it outlasts each test.
const TWorldFile kRulerWorld = BuiltInWorldFile();

// Longitude comes first, then latitude, both in degrees; the ruler state holds the converted map
// coordinates.
TMapPoint At(double Lon, double Lat) { return GeoToMap(Lon, Lat); }

// Base classes are built before members, so what WithPanelApplication sets up is in place before
// ruler_, a widget, is constructed.
class RulerTest : public testing::Test, sqtest::WithPanelApplication {
protected:
  // The figures live in the global HitTestsState and survive from test to test, so the click gives
  // each one an empty start.
  RulerTest() {
    SetActiveWorldFile(&kRulerWorld, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    ruler_.ClearAllButton->click();
  }
  // This body runs before the members are destroyed, so ruler_ still exists when the world file is
  // withdrawn.
  ~RulerTest() override { SetActiveWorldFile(nullptr, 0, 0); }

  // Tab 0 is the line, 1 the path and 2 the circle.
  std::string Result(int Tab) { return ruler_.Results[std::size_t(Tab)]->text().toStdString(); }
  void Unit(int Tab, int Unit) { ruler_.UnitLists[std::size_t(Tab)]->setCurrentIndex(Unit); }

  int frames_ = 0;
  // Declared after frames_, so that a frame requested during construction would count on an
  // initialised counter.
  TFrmMapRuler ruler_{nullptr, [this] { ++frames_; }};
};

TEST_F(RulerTest, LineOfOneDegreeOfLatitudeInEachUnit) {
  HitTestsState.RulerLinePoints[0].Position = At(-90, 30);
  HitTestsState.RulerLinePoints[1].Position = At(-90, 31);
  ruler_.UpdateListDist();
  EXPECT_EQ(Result(0), "69.17 Miles");
  const struct {
    int Unit;
    const char* Text;
  } cases[] = {{5, "111.32 Kilometers"},
               {1, "60.11 Nautical Miles"},
               {3, "365,219.31 Feet"},
               {0, "69.17 Miles"}};
  // No update call follows the choice of a unit, so the selection itself must rewrite the result.
  // Ending on unit 0 shows that the first text comes back unchanged.
  for (const auto& c : cases) {
    Unit(0, c.Unit);
    EXPECT_EQ(Result(0), c.Text);
  }
}

// An end that is not placed must not be measured as if it were a real point at the default
// position.
TEST_F(RulerTest, LineWithOnlyItsStartPlacedAndARepeatedPointMeasureZero) {
  HitTestsState.RulerLinePoints[0].Position = At(-90, 30);
  ruler_.UpdateListDist();
  EXPECT_EQ(Result(0), "0.00 Miles");
  HitTestsState.RulerLinePoints[1].Position = HitTestsState.RulerLinePoints[0].Position;
  ruler_.UpdateListDist();
  EXPECT_EQ(Result(0), "0.00 Miles");
  HitTestsState.RulerPathPoints = {{At(-97, 35), false}, {At(-97, 35), false}};
  ruler_.UpdatePathDist();
  EXPECT_EQ(Result(1), "0.00 Miles");
}

TEST_F(RulerTest, PathSumsItsLegsWithThousandsSeparatorsAndClearPathEmptiesIt) {
  HitTestsState.RulerPathPoints = {{At(-90, 30), false}};
  ruler_.UpdatePathDist();
  EXPECT_EQ(Result(1), "0.00 Miles");
  HitTestsState.RulerPathPoints.push_back({At(-90, 31), false});
  HitTestsState.RulerPathPoints.push_back({At(-90, 32), false});
  Unit(1, 3);
  // Two legs of one degree along a meridian are 2 * 365,219.31 = 730,438.62 feet, hence the
  // leading "730,". The tolerance of one foot leaves room for rounding.
  const double feet = 2 * GreatCircleDistance({-90, 30, 0}, {-90, 31, 0}, 20925524.928);
  EXPECT_NEAR(RulerPathLength(RulerUnitRadius(3)), feet, 1);
  EXPECT_EQ(Result(1).substr(0, 4), "730,");
  EXPECT_TRUE(Result(1).ends_with(" Feet"));

  ruler_.RulerControl->setCurrentIndex(1);
  EXPECT_EQ(ruler_.ClearButton->text(), "Clear Path");
  ruler_.ClearButton->click();
  EXPECT_TRUE(HitTestsState.RulerPathPoints.empty());
  EXPECT_EQ(Result(1), "0.00 Feet");
}

// The circumference is 2 * pi times the radius along the ground, 6.28319 * 69.1703 = 434.61. The
// circle's true length on the sphere, with the sine of one degree, would be 434.59.
TEST_F(RulerTest, CircumferenceOfOneDegreeRadiusOnTheEquator) {
  HitTestsState.RulerCircleCenter = At(0, 0);
  // The radius is a distance in map X units, not degrees, and is stored as a float.
  HitTestsState.RulerCircleRadius = float(At(1, 0).X - HitTestsState.RulerCircleCenter.X);
  ruler_.UpdatePeriDist();
  EXPECT_EQ(Result(2), "434.61 Miles");
  // The circumference is in view at first, under a left button that clears the line.
  EXPECT_EQ(ruler_.RulerControl->currentIndex(), 2);
  EXPECT_EQ(ruler_.ClearButton->text(), "Clear Line");
  HitTestsState.RulerLinePoints[0].Position = At(-90, 30);
  ruler_.ClearButton->click();
  EXPECT_EQ(HitTestsState.RulerLinePoints[0].Position, TMapPoint{});
  EXPECT_NE(HitTestsState.RulerCircleCenter, TMapPoint{});
  // Setting the tab already in view signals no change, so the test leaves tab 2 and returns to it
  // to refresh the caption.
  ruler_.RulerControl->setCurrentIndex(0);
  ruler_.RulerControl->setCurrentIndex(2);
  EXPECT_EQ(ruler_.ClearButton->text(), "Clear Circumference");
  ruler_.ClearButton->click();
  EXPECT_EQ(HitTestsState.RulerCircleCenter, TMapPoint{});
  EXPECT_EQ(HitTestsState.RulerCircleRadius, 0);
  EXPECT_EQ(Result(2), "0.00 Miles");
}

TEST_F(RulerTest, TabDecidesTheClearButtonTheDrawnFigureAndFixesTheLine) {
  // An unfinished line, which the change of tab has to complete.
  HitTestsState.RulerLineComplete = false;
  // Construction and the fixture's click may have asked for frames already, so only the increase
  // counts.
  const int framesBefore = frames_;
  ruler_.RulerControl->setCurrentIndex(0);
  EXPECT_EQ(ruler_.ClearButton->text(), "Clear Line");
  EXPECT_EQ(MapOverlayState.RulerTab, 0);
  EXPECT_TRUE(HitTestsState.RulerLineComplete);
  EXPECT_GT(frames_, framesBefore);
  ruler_.show();
  EXPECT_TRUE(MapOverlayState.RulerWindowVisible);
  ruler_.hide();
  EXPECT_FALSE(MapOverlayState.RulerWindowVisible);
}

TEST_F(RulerTest, IsAToolWindowOfOneSizeThatStaysOnTop) {
  EXPECT_EQ(ruler_.windowTitle(), "Ruler");
  EXPECT_TRUE(ruler_.windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(ruler_.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(ruler_.minimumSize(), ruler_.maximumSize());
  EXPECT_GE(ruler_.width(), 238);
  EXPECT_GE(ruler_.height(), 123);
  EXPECT_GE(ruler_.height(), ruler_.sizeHint().height());
}

// Indices outside 0 to 7 fall back to the radius in miles.
TEST(RulerUnits, RadiusTableAndItsFallback) {
  EXPECT_EQ(RulerUnitRadius(0), 3963.1676);
  EXPECT_EQ(RulerUnitRadius(7), 6.3781e8);
  EXPECT_EQ(RulerUnitRadius(8), 3963.1676);
  EXPECT_EQ(RulerUnitRadius(-1), 3963.1676);
  // The length is already in the chosen unit: the index only picks the name, and nothing is
  // converted.
  EXPECT_EQ(RulerLengthText(5280000, 3), "5,280,000.00 Feet");
}

}  // namespace
}  // namespace sq

// The ship observation popup: one report's values in the chosen units, redrawn when a unit
// changes, and unit captions that fit their room whatever face stands in for the named font.

#include "panels/ship_observations.h"

#include "foundations/conversions.h"
#include "panels/panel_application.h"
#include "products/observation_products.h"
#include "products/observation_records.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace sq {
namespace {

class ShipObservationsTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  void SetUp() override {
    ObservationProductsState.ShipObservations = ParseShipObservations(
        "#SHIP  YY  MM DD hh  LAT   LON  WDIR WSPD GST WVHT  DPD  APD MWD   PRES  ATMP  WTMP  DEWP"
        "  VIS PTDY  TCC S1HT S1PD S1DIR S2HT S2PD S2DIR\n"
        "SHIP  2026 12 16 12 -12.3 -33.4  90   3.0  4.0  MM   MM   MM  MM 1011.0  25.0  26.0  "
        "20.0  5.0 -0.3    4   MM   MM    MM   MM   MM    MM\n");
    ASSERT_EQ(ObservationProductsState.ShipObservations.size(), 1u);
  }
  void TearDown() override { ObservationProductsState.ShipObservations.clear(); }

  QString Line(std::size_t Row) const { return popup.ValueLabels[Row]->text(); }
  // A value line as the formatter writes it (8-bit text).
  static QString Expected(const std::string& Prefix, const std::string& Value) {
    return QString::fromLatin1(Prefix + Value);
  }

  TFrmMapShipObs popup{nullptr};
};

TEST_F(ShipObservationsTest, ShowsTheReportAndRedrawsItWhenAUnitChanges) {
  popup.ShowObservation(0);
  EXPECT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.Label1->text().toStdString(),
            "Ship Observation at 12.30S, 33.40W as of 12/16/2026 12:00:00 PM UTC");
  EXPECT_EQ(Line(0), Expected("Air Temperature: ",
                              FormatObservationValue("25.0", okTemperature, 0, 0, 0, 0)));
  EXPECT_EQ(Line(8), "Cloud Cover: 4") << "shown as the ship reported it";
  // A missing value reads "N/A", also where the value is shown as the ship reported it.
  EXPECT_EQ(Line(10), "Dominant Wave Period: N/A");
  EXPECT_EQ(Line(12), "Mean Wave Direction: N/A");
  EXPECT_EQ(Line(15), "Swell Wave Period: N/A");
  popup.ComboBox2->setCurrentIndex(1);  // degrees C
  EXPECT_EQ(Line(0), Expected("Air Temperature: ",
                              FormatObservationValue("25.0", okTemperature, 0, 1, 0, 0)));
  EXPECT_TRUE(Line(0).endsWith(QString::fromUtf8("C\u00B0"))) << Line(0).toStdString();
}

TEST_F(ShipObservationsTest, IndexOutsideTheReportsShowsNothing) {
  popup.ShowObservation(1);
  EXPECT_FALSE(popup.isVisible());
}

TEST_F(ShipObservationsTest, UnitCaptionsFitTheirRoom) {
  int captions = 0;
  for (QLabel* label : popup.findChildren<QLabel*>()) {
    if (!label->text().endsWith("Unit:"))
      continue;
    ++captions;
    label->ensurePolished();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
    EXPECT_LE(label->geometry().right(), popup.width() - 8) << label->text().toStdString();
  }
  EXPECT_EQ(captions, 4);
}

}  // namespace
}  // namespace sq

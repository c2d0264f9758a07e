// The head bar's radar site box and GOES range in the whole program: choosing a site moves the
// radar sweep there, the range radios switch the GOES items between the full satellite image and
// the user's own area, and the "Custom" button with two clicks on the map stores that area.

#include "engine/map_overlays.h"
#include "engine/render.h"
#include "engine/view_navigation.h"
#include "foundations/coordinates.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "foundations/program_files.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/head_bar.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "models/product_catalogue.h"
#include "models/program_settings.h"

#include "program_run.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace sq {
namespace {

using sqtest::WaitFor;

constexpr int GoesItems = 6;

std::string GoesSetting(int item, const char* name) {
  return GetLayerSetting(ProductCategories[7].Items[std::size_t(item)].Settings, name);
}

double GoesCorner(int item, const char* name) {
  double value = -999;
  TryStrToFloat(GoesSetting(item, name), value);
  return value;
}

using sqtest::SiteIndex;

class MainWindowHeadBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    run = sqtest::ProgramRun::Get({}, [] {
      // The stored settings name a default radar other than the box's design-time "KBOX".
      InitProgramFolders();
      InitRadarSites();
      ProgramSettings = DefaultProgramSettings();
      ProgramSettings.DefaultRadar = SiteIndex("KTLX");
      WriteSettingsFile();
    });
    if (!run)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(WaitFor(
        [] { return FrameState.MainWindowReady && HeadBarControls && RenderState.MapDevice; }));
    controls = HeadBarControls;
  }

  // A click of the left button on the map at (x, y) of the map panel, and the geographic point
  // under it.
  TMapPoint ClickMap(int x, int y) {
    auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
    const TMapPoint at = MapPointToGeo(ScreenToMap(x, y, 0, false), true);
    QTest::mouseMove(panel, QPoint(x, y));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(x, y));
    return at;
  }

  sqtest::ProgramRun* run = nullptr;
  THeadBarControls* controls = nullptr;
};

// The box starts at the settings' default radar, and so does the radar sweep.
TEST_F(MainWindowHeadBarTest, SiteBoxStartsAtTheDefaultRadar) {
  const std::string& id =
      MapDataState.RadarSites.at(std::size_t(ProgramSettings.DefaultRadar)).SiteId;
  ASSERT_NE(id, "KBOX");  // the box's design-time entry
  EXPECT_EQ(controls->RadarSiteBox->currentText().toStdString(), id);
  EXPECT_EQ(controls->CurrentRadarSite(), ProgramSettings.DefaultRadar);
  EXPECT_EQ(MapOverlayState.SweepSiteIndex, ProgramSettings.DefaultRadar);
}

// The box lists the radar sites in table order, so that its item index is the radar number.
TEST_F(MainWindowHeadBarTest, SiteBoxListsTheSitesInTableOrder) {
  ASSERT_EQ(controls->RadarSiteBox->count(), RadarSiteCount);
  EXPECT_EQ(controls->RadarSiteBox->itemText(0).toStdString(), "KABR");
  EXPECT_EQ(controls->RadarSiteBox->itemText(4).toStdString(), "PGUA");
  EXPECT_EQ(controls->RadarSiteBox->itemText(132).toStdString(), "TJUA");
  EXPECT_EQ(controls->RadarSiteBox->itemText(RadarSiteCount - 1).toStdString(), "KLGX");
  EXPECT_EQ(controls->RadarSiteBox->currentIndex(), ProgramSettings.DefaultRadar);
}

TEST_F(MainWindowHeadBarTest, SiteBoxMovesTheRadarSweep) {
  const auto tlx = std::find_if(MapDataState.RadarSites.begin(), MapDataState.RadarSites.end(),
                                [](const TWSR88DRadar& s) { return s.SiteId == "KTLX"; });
  ASSERT_NE(tlx, MapDataState.RadarSites.end());
  ASSERT_GE(controls->RadarSiteBox->findText("KTLX"), 0);
  controls->RadarSiteBox->setCurrentIndex(controls->RadarSiteBox->findText("KTLX"));
  EXPECT_EQ(MapOverlayState.SweepSiteIndex, int(tlx - MapDataState.RadarSites.begin()));
  controls->RadarSiteBox->setCurrentIndex(controls->RadarSiteBox->findText("KBOX"));
  EXPECT_NE(MapOverlayState.SweepSiteIndex, int(tlx - MapDataState.RadarSites.begin()));
  // The other cases of the same program expect the box at the default radar.
  controls->RadarSiteBox->setCurrentIndex(ProgramSettings.DefaultRadar);
}

TEST_F(MainWindowHeadBarTest, GoesRangeRadiosAndCustomPickSetTheSatelliteItems) {
  QTest::mouseClick(controls->CustomSatellite, Qt::LeftButton);
  ASSERT_TRUE(controls->CustomSatellite->isChecked());
  for (int item = 0; item < GoesItems; ++item)
    EXPECT_EQ(GoesSetting(item, "customarea"), "-1") << item;
  QTest::mouseClick(controls->FullSatellite, Qt::LeftButton);
  for (int item = 0; item < GoesItems; ++item)
    EXPECT_EQ(GoesSetting(item, "customarea"), "0") << item;
  EXPECT_EQ(GetLayerSetting(ProductCategories[7].Items[6].Settings, "customarea"), "");

  // The pick: "Custom", then the south-east and the north-west corner on the map.
  FrmMap->raise();
  QTest::mouseClick(controls->CustomSatelliteButton, Qt::LeftButton);
  ASSERT_TRUE(MapOverlayState.SatelliteRange.Active);
  const TMapPoint southEast = ClickMap(700, 450);
  ASSERT_TRUE(WaitFor(
      [] {
        const TMapPoint anchor = MapOverlayState.SatelliteRange.Anchor;
        return anchor.X != 0 || anchor.Y != 0;
      },
      5000));
  const TMapPoint northWest = ClickMap(300, 150);
  ASSERT_TRUE(WaitFor([] { return !MapOverlayState.SatelliteRange.Active; }, 5000));
  ASSERT_LT(northWest.X, southEast.X);
  ASSERT_GT(northWest.Y, southEast.Y);
  for (int item = 0; item < GoesItems; ++item) {
    SCOPED_TRACE(item);
    EXPECT_NEAR(GoesCorner(item, "ca1X"), northWest.X, 0.01);
    EXPECT_NEAR(GoesCorner(item, "ca1Y"), northWest.Y, 0.01);
    EXPECT_NEAR(GoesCorner(item, "ca2X"), southEast.X, 0.01);
    EXPECT_NEAR(GoesCorner(item, "ca2Y"), southEast.Y, 0.01);
  }
}

// A running pick says in the title what to do; Escape, pressed where the keyboard is, and
// "Clear Map" end it without a range, and the title and the map lose it.
TEST_F(MainWindowHeadBarTest, CustomPickSaysWhatToDoAndEndsOnEscapeOrClearMap) {
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  const std::pair<const char*, std::function<void()>> ends[] = {
      {"Escape",
       [panel] {
         QWidget* focused = QApplication::focusWidget();
         if (focused && focused->window() == FrmMap)
           QTest::keyClick(focused, Qt::Key_Escape);
         else
           QTest::keyClick(panel, Qt::Key_Escape);
       }},
      {"Clear Map", [] { sqtest::HeadBarButton("Clear Map")->click(); }},
  };
  // The pick's green cross-hair lines run through the pointer, along this row.
  const auto crossHairShown = [] {
    const QImage frame = sqtest::ProgramRun::Frame();
    int green = 0;
    for (int x = 0; x < frame.width(); ++x)
      green += frame.pixel(x, 300) == qRgb(0, 255, 0);
    return green > frame.width() / 2;
  };
  for (const auto& [name, end] : ends) {
    SCOPED_TRACE(name);
    FrmMap->raise();
    QTest::mouseClick(controls->CustomSatelliteButton, Qt::LeftButton);
    ASSERT_TRUE(MapOverlayState.SatelliteRange.Active);
    EXPECT_EQ(FrmMap->windowTitle().toStdString(), RangePickTitle);
    ClickMap(400, 300);  // the first corner
    EXPECT_TRUE(WaitFor(crossHairShown, 5000));
    end();
    EXPECT_TRUE(WaitFor([] { return !MapOverlayState.SatelliteRange.Active; }, 5000));
    EXPECT_EQ(FrmMap->windowTitle().toStdString(), MainWindowTitle);
    EXPECT_FALSE(crossHairShown());
    // A click on the map afterwards picks nothing.
    ClickMap(500, 350);
    EXPECT_FALSE(MapOverlayState.SatelliteRange.Active);
  }
}

QString Caption(const QWidget* Control) {
  if (const auto* label = qobject_cast<const QLabel*>(Control))
    return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(Control))
    return button->text();
  return {};
}

int TopInBar(const QWidget* Control) { return Control->mapTo(HeadBarControls, QPoint(0, 0)).y(); }

// With "Hide Dead Buoys" on and no buoy list (the local server has none), switching the buoys on
// shows none: the user is told why instead of a green button over an empty map.
TEST_F(MainWindowHeadBarTest, BuoysSwitchedOnWithEveryBuoyHiddenSayWhy) {
  MarkBuoysWithData(MapState.CacheFolder + "no-such-listing.status");
  TMapShapeLayer* buoys = BaseLayersState.BuoysLayer.get();
  ASSERT_NE(buoys, nullptr);
  for (const bool wasVisible : {true, false}) {
    buoys->Visible = wasVisible;
    auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
    const QPointer<QTimer> watch = sqtest::ReadNextMessageBox(seen);
    QTest::mouseClick(controls->BuoysBtn, Qt::LeftButton);  // a box opens and is answered in it
    delete watch;
    EXPECT_EQ(buoys->Visible, !wasVisible);
    EXPECT_EQ(seen->Text.startsWith("No buoy is shown: "), !wasVisible) << seen->Text.toStdString();
  }
  ShowAllBuoys();
}

// The hour and run boxes of every model show each of their texts whole ("Latest (0Z)" with its
// hour); so does the product box, where the row has room (the model data on a line of its own), for
// names of a usual length.
void ExpectModelBoxesShowTheirTextsWhole(bool Wrapped) {
  THeadBarControls& bar = *HeadBarControls;
  constexpr int Arrow = 20;  // the drop-down arrow and the frame beside the text
  for (int model = 0; model < bar.ModelBox->count(); ++model) {
    bar.ModelBox->setCurrentIndex(model);
    QApplication::processEvents();
    for (QComboBox* box : {bar.ProductBox, bar.HourBox, bar.RunBox})
      for (int i = 0; i < box->count() && (Wrapped || box != bar.ProductBox); ++i) {
        const int text = box->fontMetrics().horizontalAdvance(box->itemText(i));
        if (text < 200) {
          EXPECT_GE(box->width(), text + Arrow) << bar.ModelBox->itemText(model).toStdString()
                                                << ": " << box->itemText(i).toStdString();
        }
      }
  }
  bar.ModelBox->setCurrentIndex(0);
}

// At 1600 pixels the two groups do not fit side by side: the model data goes on below. At every
// width each caption keeps its whole width inside the bar.
TEST_F(MainWindowHeadBarTest, EveryCaptionIsWholeInANarrowWindow) {
  FrmMap->showNormal();
  for (const auto& [width, wrapped] : {std::pair{1600, true}, std::pair{1920, false}}) {
    SCOPED_TRACE(width);
    FrmMap->resize(width, 900);
    ASSERT_TRUE(WaitFor([width] { return FrmMap->width() == width; }, 5000));
    sqtest::Pause(300);
    int captions = 0;
    for (const QWidget* control : controls->findChildren<QWidget*>()) {
      const QString caption = Caption(control);
      if (caption.isEmpty() || !control->isVisible())
        continue;
      ++captions;
      EXPECT_GE(control->width(), control->sizeHint().width()) << caption.toStdString();
      const QRect inBar(control->mapTo(controls, QPoint(0, 0)), control->size());
      EXPECT_TRUE(controls->rect().contains(inBar)) << caption.toStdString();
    }
    EXPECT_GE(captions, 15);
    ExpectModelBoxesShowTheirTextsWhole(wrapped);
    EXPECT_EQ(TopInBar(controls->LoadButton) >=
                  TopInBar(controls->RadarSiteBox) + controls->RadarSiteBox->height(),
              wrapped);
  }
  FrmMap->showMaximized();
}

}  // namespace
}  // namespace sq

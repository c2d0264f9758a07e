// The severe weather products in the real main window: loaded from the layer selector, their
// option dialogs opened from the selector's options button, the storm attribute list from the
// text-list button, and the storm report popup from a click on a report.

#include <QCoreApplication>
#include <QDockWidget>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "engine/map_overlays.h"
#include "engine/render.h"
#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/product_catalogue.h"
#include "mainwindow/program_run.h"
#include "panels/cv_select.h"
#include "panels/lsr_settings.h"
#include "panels/products.h"
#include "panels/sr_info.h"
#include "panels/sr_select.h"
#include "panels/storm_list.h"
#include "products/severe_products.h"

namespace sq {
namespace {

using sqtest::WaitFor;

class MainWindowSevereTest : public sqtest::MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    MapOverlayState.ShowCityLabels = false;
  }

  static bool Loaded(const TWeatherProductCategoryItem& entry) {
    return entry.Layer && entry.Status.starts_with("Last Updated ");
  }

  // Centres the view on the place at the scale and draws a frame.
  static QImage FrameAt(double longitude, double latitude, double scale) {
    const TMapPoint centre = GeoToMap(longitude, latitude);
    RenderState.MapScale = scale;
    RenderState.ViewCenterX = ViewNavigationState.SavedCenterX = centre.X;
    RenderState.ViewCenterY = ViewNavigationState.SavedCenterY = -centre.Y;
    return sqtest::ProgramRun::Frame();
  }

  // Releases the item's options button on the layer selector, as a click does.
  static void ClickOptions(int row, int col) {
    for (TItemImageButton* button : FrmMapProducts->findChildren<TItemImageButton*>())
      if (button->objectName().startsWith("SB") && button->Row == row && button->Col == col &&
          button->OnRelease) {
        button->OnRelease(*button);
        return;
      }
    ADD_FAILURE() << "no options button for " << row << ", " << col;
  }
};

TEST_F(MainWindowSevereTest, StormReportsFromTheSelectorDrawAndOpenTheirPopupAndOptions) {
  Serve("spc/climo/reports/last3hours.csv",
        "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n1830,EF2,Here,A,OK,36.00,-97.00,"
        "\"Barn down, trees down\"\r\n");
  FrmMapProducts->ProductListButtonClicked(3, 1);  // SPC Storm Reports
  const TWeatherProductCategoryItem& item = *CatalogueItem(3, 1);
  ASSERT_TRUE(WaitFor([&item] { return Loaded(item); })) << item.Status;
  ASSERT_EQ(SevereProductsState.StormReports.size(), 1u);

  const QImage frame = FrameAt(-97, 36, 0.5);
  // The triangle's tip is the report's place at the frame's centre; the triangle stands above.
  const int x = frame.width() / 2, y = frame.height() / 2;
  EXPECT_EQ(frame.pixel(x, y - 6), qRgb(255, 0, 0));

  FrameState.CursorPos = {x, y - 6};
  EXPECT_EQ(InteractionHost().StormReportUnderCursor(), 0);
  InteractionHost().ShowStormReportPopup(0);
  ASSERT_NE(FrmMapSrInfo, nullptr);
  EXPECT_TRUE(FrmMapSrInfo->isVisible());
  EXPECT_EQ(FrmMapSrInfo->srtype->text(), "Tornado Report");
  EXPECT_EQ(FrmMapSrInfo->srtext->text(), "Barn down, trees down");
  const QPointF inside(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, inside, FrmMapSrInfo->Panel1->mapToGlobal(inside),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(FrmMapSrInfo->Panel1, &press);
  EXPECT_TRUE(FrmMapSrInfo->Panel1->styleSheet().contains("#010000")) << "pressed: nearly black";
  QMouseEvent release(QEvent::MouseButtonRelease, inside, FrmMapSrInfo->Panel1->mapToGlobal(inside),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(FrmMapSrInfo->Panel1, &release);
  EXPECT_FALSE(FrmMapSrInfo->isVisible()) << "\"Close\" closes the popup";
  InteractionHost().ShowStormReportPopup(0);
  InteractionHost().CloseMapPopups();
  EXPECT_FALSE(FrmMapSrInfo->isVisible()) << "the next press on the map closes it";

  ClickOptions(3, 1);
  ASSERT_NE(FrmMapProductsSr, nullptr);
  EXPECT_TRUE(FrmMapProductsSr->isVisible());
  EXPECT_EQ(FrmMapProductsSr->windowTitle(), "Storm Reports Selector");
  FrmMapProductsSr->Done();
  ClickOptions(3, 2);
  ASSERT_NE(FrmMapProductsCv, nullptr);
  EXPECT_EQ(FrmMapProductsCv->windowTitle(), "Convective Outlook Options");
  FrmMapProductsCv->Done();
  ClickOptions(3, 4);
  ASSERT_NE(FrmMapProductsLSR, nullptr);
  EXPECT_EQ(FrmMapProductsLSR->windowTitle(), "Local Storm Report Options");
  FrmMapProductsLSR->close();
}

TEST_F(MainWindowSevereTest, StormAttributeListRebuildsOnlyAfterNewAttributes) {
  StormAttributes.assign(2, {});
  StormAttributes[0].CellId = "Q0";
  StormAttributes[1].CellId = "R1";
  window->ShowStormAttributeList(true);
  auto* dock = window->findChild<QDockWidget*>("StormAttributesDock");
  ASSERT_NE(dock, nullptr);
  EXPECT_TRUE(dock->isVisible());
  auto* list = window->findChild<QTreeWidget*>("ListSa");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->topLevelItemCount(), 2);
  StormAttributes.resize(1);
  window->ShowStormAttributeList(false);
  EXPECT_EQ(list->topLevelItemCount(), 2) << "the same rows without new data";
  window->ShowStormAttributeList(true);
  EXPECT_EQ(list->topLevelItemCount(), 1);
  StormAttributes.clear();
}

}  // namespace
}  // namespace sq

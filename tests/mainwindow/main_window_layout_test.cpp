// The window layout in the running program: the loop strip over the map's top edge or in the
// head bar, the layer selector below them, "More Tools >>" and the bottom dock of the text lists.

#include "mainwindow/find_box.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/map.h"
#include "mainwindow/text_list_dock.h"
#include "panels/loop_controls.h"
#include "panels/products.h"

#include "program_run.h"

#include <QDockWidget>
#include <QLayout>
#include <QPushButton>
#include <gtest/gtest.h>

namespace sq {
namespace {

using sqtest::Pause;
using sqtest::ProgramRun;
using sqtest::WaitFor;

class MainWindowLayout : public testing::Test {
protected:
  void SetUp() override {
    if (!ProgramRun::Get())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(WaitFor([] { return FrameState.MainWindowReady && FrmMapProducts; }));
  }
  void TearDown() override {
    if (!FrmMap)
      return;
    if (FrmMapLoopControls)
      FrmMapLoopControls->Tag = 0;
    FrmMap->showMaximized();
    Pause(300);
  }
  static void SizeWindow(int Width) {
    FrmMap->showNormal();
    FrmMap->resize(Width, 900);
    Pause(400);
    FrmMap->ArrangePanels();
  }
  static QPoint Client() { return FrmMap->MapContent->mapToGlobal(QPoint(0, 0)); }
  static int HeadBarHeight() { return HeadBarControls->geometry().bottom() + 1; }
  static int LastControlRight() {
    int right = 0;
    for (QPushButton* button : FrmMap->HeadBar->findChildren<QPushButton*>())
      if (button != FrmMap->Button5 && button->parentWidget() == FrmMap->HeadBar)
        right = std::max(right, button->geometry().right() + 1);
    return right;
  }
};

TEST_F(MainWindowLayout, StartUpCreatesTheLoopStripWindowWhichStaysHiddenWithoutLoops) {
  ASSERT_TRUE(WaitFor([] { return FrmMapLoopControls != nullptr; }));
  EXPECT_EQ(FrmMapLoopControls->Tag, 0);
  EXPECT_FALSE(FrmMapLoopControls->isVisible());
  EXPECT_FALSE(FrmMap->Panel3->isVisible());
}

TEST_F(MainWindowLayout, LoopStripTakesTheHeadBarWhenThereIsRoomAndTheSelectorFollowsIt) {
  FrmMap->EnsureLoopControls();
  FrmMapLoopControls->Tag = 1;  // the strip has loops

  SizeWindow(1100);  // no room beside the head bar's controls: over the map's top edge
  EXPECT_TRUE(FrmMap->Panel3->isWindow());
  EXPECT_TRUE(FrmMap->Panel3->isVisible());
  EXPECT_EQ(FrmMap->Panel3->pos(), Client() + QPoint(0, HeadBarHeight()));
  EXPECT_EQ(FrmMap->Panel3->height(), 39);
  EXPECT_EQ(FrmMapProducts->mapToGlobal(QPoint(0, 0)),
            Client() + QPoint(15, HeadBarHeight() + 39 + 5));
  EXPECT_EQ(FrmMap->DrawPanel->y(), HeadBarHeight()) << "the map keeps its height under the strip";

  FrmMap->RunMenuCommand("ShowControlBar1");  // head bar off: strip at the top, selector up
  FrmMap->ArrangePanels();
  EXPECT_EQ(FrmMap->Panel3->pos(), Client());
  EXPECT_EQ(FrmMapProducts->mapToGlobal(QPoint(0, 0)), Client() + QPoint(15, 39 + 5));
  FrmMap->RunMenuCommand("ShowControlBar1");

  SizeWindow(1900);  // room between the last control and "More Tools >>": in the head bar
  EXPECT_EQ(FrmMap->Panel3->parentWidget(), FrmMap->HeadBar);
  EXPECT_FALSE(FrmMap->Panel3->isWindow());
  EXPECT_EQ(FrmMap->Panel3->x(), LastControlRight() + 3);
  EXPECT_EQ(FrmMapProducts->mapToGlobal(QPoint(0, 0)), Client() + QPoint(15, HeadBarHeight() + 5));

  FrmMapLoopControls->Tag = 0;  // no loops: no strip
  FrmMap->ArrangePanels();
  EXPECT_FALSE(FrmMap->Panel3->isVisible());
}

TEST_F(MainWindowLayout, StayOnTopHoldsTheWindowAndThePanelsOverTheMap) {
  FrmMap->EnsureLoopControls();
  FrmMapLoopControls->Tag = 1;
  SizeWindow(1100);  // the strip floats over the map
  const QWidget* windows[] = {FrmMap, FrmMapProducts, FrmMap->Panel3};
  for (const bool onTop : {true, false}) {
    FrmMap->RunMenuCommand("StayOnTop1");
    for (const QWidget* window : windows)
      EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop)
          << window->metaObject()->className();
  }
}

TEST_F(MainWindowLayout, MoreToolsShowsAndHidesTheFindBoxAndMeasure) {
  ASSERT_NE(FrmMap->Button5, nullptr);
  EXPECT_EQ(FrmMap->Button5->text(), "More Tools >>");
  EXPECT_FALSE(FrmMap->Panel1->isVisible());
  ASSERT_NE(FrmMap->Panel1->findChild<TFindBox*>(), nullptr);
  ASSERT_NE(FrmMap->Panel1->findChild<QPushButton*>("btnRuler"), nullptr);
  FrmMap->Button5->click();
  EXPECT_TRUE(FrmMap->Panel1->isVisible());
  EXPECT_EQ(FrmMap->Button5->text(), "More Tools <<");
  const QPoint mapCorner = FrmMap->DrawPanel->mapToGlobal(QPoint(FrmMap->DrawPanel->width(), 0));
  EXPECT_EQ(FrmMap->Panel1->geometry().topRight() + QPoint(1, 0), mapCorner);
  FrmMap->Button5->click();
  EXPECT_FALSE(FrmMap->Panel1->isVisible());
  EXPECT_EQ(FrmMap->Button5->text(), "More Tools >>");
}

TEST_F(MainWindowLayout, TextListsDockAsBottomTabsAndTakeTheirFloatingHeightBack) {
  FrmMap->ShowAdvisoryList();
  FrmMap->ShowStormAttributeList(true);
  auto* advisories = FrmMap->findChild<QDockWidget*>("AdvisoryListDock");
  auto* storms = FrmMap->findChild<QDockWidget*>("StormAttributesDock");
  ASSERT_NE(advisories, nullptr);
  ASSERT_NE(storms, nullptr);
  EXPECT_EQ(FrmMap->dockWidgetArea(storms), Qt::BottomDockWidgetArea);
  EXPECT_TRUE(FrmMap->tabifiedDockWidgets(advisories).contains(storms));
  EXPECT_EQ(FrmMap->tabPosition(Qt::BottomDockWidgetArea), QTabWidget::South);
  EXPECT_EQ(FrmMap->TextListDock->DockedCount(), 2);

  storms->setFloating(true);
  storms->resize(storms->width(), 260);
  Pause(200);
  EXPECT_EQ(FrmMap->TextListDock->DockedCount(), 1);
  FrmMap->ShowStormAttributeList(false);  // docks it again
  Pause(300);
  EXPECT_FALSE(storms->isFloating());
  // The dock (the list and its tab row, below the map and the splitter) is as high as the list
  // was while it floated.
  const int dockHeight = FrmMap->height() - FrmMap->MapContent->geometry().bottom() - 1;
  EXPECT_NEAR(dockHeight, 260, 6) << "the dock takes the list's floating height";

  // With every list out of the dock, the dock takes no room: the map reaches the bottom.
  storms->close();
  advisories->close();
  Pause(200);
  EXPECT_EQ(FrmMap->TextListDock->DockedCount(), 0);
  EXPECT_EQ(FrmMap->MapContent->geometry().bottom(), FrmMap->height() - 1);
}

}  // namespace
}  // namespace sq

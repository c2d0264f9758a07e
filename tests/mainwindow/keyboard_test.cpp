#include "mainwindow/keyboard.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "engine/map_types.h"
#include "gui_application.h"
#include "engine/screen_effects.h"
#include "interaction_fixture.h"
#include "mainwindow/find_box.h"
#include "mainwindow/map_clicks.h"

namespace sq {
namespace {

class KeyHost : public RecordingHost {
public:
  TMapShapeLayer* RadarSitesLayer() override { return &Radars; }
  TMapShapeLayer* StationsLayer() override { return &Stations; }
  bool MenuBarShown() override { return MenuBar; }
  void RunMenuCommand(const std::string& Item) override { Calls.push_back("menu " + Item); }
  void StyleLayerButton(TPointLayerKind, bool On) override {
    Calls.push_back(On ? "button on" : "button off");
  }
  void ShowMessage(const std::string& Text) override { Calls.push_back("message " + Text); }

  TMapShapeLayer Radars, Stations;
  bool MenuBar = true;
};

class KeyboardTest : public InteractionFixture {
protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    InstallInteractionHost(&keys_);
    TypedKeys.clear();
  }
  void TearDown() override {
    FindBoxHasFocus = false;
    RenderState.TitleOverlayActive = RenderState.ScreenFlashActive = false;
    MapClicksState.CountyProbeActive = false;
    InteractionFixture::TearDown();
  }

  void Press(int Key, bool Ctrl = false, bool Alt = false) {
    const TKeyPress key{Key, Ctrl, Alt};
    ApplicationShortCut(key);
    FormKeyDown(key);
  }
  void Type(const std::string& Keys) {
    for (char c : Keys)
      Press(c);
  }

  KeyHost keys_;
};

TEST_F(KeyboardTest, RTogglesTheRadarSitesExceptWhileTheFindBoxHasTheFocus) {
  Press(Qt::Key_R);
  EXPECT_TRUE(keys_.Radars.Visible);
  EXPECT_EQ(keys_.Count("button on"), 1);
  Press(Qt::Key_R, true);  // Ctrl+R switches it like R
  EXPECT_FALSE(keys_.Radars.Visible);
  FindBoxHasFocus = true;
  keys_.Calls.clear();
  Press(Qt::Key_R);
  EXPECT_FALSE(keys_.Radars.Visible);
  EXPECT_TRUE(keys_.Calls.empty());  // not even a frame
  FindBoxHasFocus = false;
  MapState.EditingText = true;
  Press(Qt::Key_R);
  EXPECT_FALSE(keys_.Radars.Visible);
  MapState.EditingText = false;
}

TEST_F(KeyboardTest, CtrlOWithoutAMenuBarOpensTheSettingsAndLeavesTheStations) {
  keys_.MenuBar = false;
  Press(Qt::Key_O, true);
  EXPECT_EQ(keys_.Count("menu Options1"), 1);
  EXPECT_FALSE(keys_.Stations.Visible);
  Press(Qt::Key_O, true, true);
  EXPECT_EQ(keys_.Count("menu t1"), 1);
  Press(Qt::Key_O);
  EXPECT_TRUE(keys_.Stations.Visible);
  keys_.MenuBar = true;
  Press(Qt::Key_G, true);
  EXPECT_EQ(keys_.Count("menu Start1"), 0);
}

TEST_F(KeyboardTest, EveryKeyDrawsOnDownAndOnUp) {
  Press(Qt::Key_Q);
  FormKeyUp({Qt::Key_Q});
  EXPECT_EQ(keys_.Count("frame"), 2);
}

TEST_F(KeyboardTest, ToggleKeysForSettingsAndProbes) {
  Press(Qt::Key_1, true);
  EXPECT_TRUE(ProgramSettings.HideLayerSelector);
  Press(Qt::Key_1);
  EXPECT_TRUE(ProgramSettings.HideLayerSelector);
  Press(Qt::Key_H, true);
  EXPECT_TRUE(ProgramSettings.HideAll);
  Press(Qt::Key_S);
  EXPECT_TRUE(MapClicksState.CountyProbeActive);
  Press(Qt::Key_S, true);
  EXPECT_TRUE(MapClicksState.CountyProbeActive);
}

TEST_F(KeyboardTest, KeypadMinusAtTheLargestScaleStillRestartsAndRecords) {
  RenderState.MapScale = 18;
  Press(Qt::Key_Minus);
  EXPECT_EQ(RenderState.MapScale, 18);
  EXPECT_EQ(keys_.Count("labels"), 1);
  EXPECT_EQ(keys_.Count("camera"), 1);
  Press(Qt::Key_Equal);
  EXPECT_NEAR(RenderState.MapScale, 17.5, 1e-12);
}

TEST_F(KeyboardTest, HiddenSequencesInEitherCaseAndTwiceInARow) {
  Type("zoqu82k5");
  EXPECT_TRUE(RenderState.TitleOverlayActive);
  EXPECT_EQ(RenderState.TitleOverlayText, "The Flood");
  RenderState.TitleOverlayActive = false;
  Type("ZOQU82K5");
  EXPECT_TRUE(RenderState.TitleOverlayActive);
  Type("KPL4D");
  EXPECT_EQ(keys_.Count("message KPL4D"), 1);
  Type("QWMZBRT");
  EXPECT_TRUE(RenderState.ScreenFlashActive);
  EXPECT_LE(TypedKeys.size(), 22u);
}

TEST_F(KeyboardTest, TheLongSequenceJumpsToItsView) {
  Type("PLOVATUNKEMIRDOSBYLACK");
  EXPECT_EQ(RenderState.MapScale, 0.015);
  EXPECT_EQ(ViewNavigationState.SavedCenterX, RenderState.ViewCenterX);
  EXPECT_EQ(MapState.MouseDownButton, 3);
}

TEST_F(KeyboardTest, TypingIntoTheFindBoxSwitchesNoLayer) {
  QWidget window;
  auto* box = new TFindBox(&window);
  auto* other = new QLineEdit(&window);
  TMapKeyFilter filter(&window, nullptr);
  qApp->installEventFilter(&filter);
  window.show();
  QApplication::setActiveWindow(&window);

  other->setFocus();
  QTest::keyClick(other, Qt::Key_R);
  EXPECT_TRUE(keys_.Radars.Visible);
  EXPECT_EQ(keys_.Count("frame"), 2);  // key down and key up

  box->Edit1->setFocus();
  ASSERT_TRUE(FindBoxHasFocus);
  QTest::keyClicks(box->Edit1, "rr r");
  EXPECT_TRUE(keys_.Radars.Visible);
  EXPECT_EQ(box->Edit1->text(), "rr r");
  EXPECT_EQ(TypedKeys, "R");

  // A side window's keys reach the one-key commands, but not the typed sequences.
  QWidget side;
  auto* sideBox = new QLineEdit(&side);
  side.show();
  QApplication::setActiveWindow(&side);
  sideBox->setFocus();
  ASSERT_FALSE(FindBoxHasFocus);
  QTest::keyClick(sideBox, Qt::Key_R);
  EXPECT_FALSE(keys_.Radars.Visible);
  EXPECT_EQ(TypedKeys, "R");
  qApp->removeEventFilter(&filter);
}

}  // namespace
}  // namespace sq

/*
 * Checks what single keys, Ctrl combinations and typed sequences do to the map. Two tests send
 * real Qt key events through a TMapKeyFilter installed on the application; the others hand key
 * presses straight to the handlers with Press and Type. Results are read from the shared program
 * state and from the call list of a KeyHost, which SetUp installs in place of the base fixture's
 * host. That state is global, so the tests depend on the fixture's reset between them and clear
 * flags or calls between steps to tell one key's effect from the next.
 */
#include "engine/map_view.h"
#include "mainwindow/keyboard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "engine/map_types.h"
#include "gui_application.h"
#include "engine/screen_effects.h"
#include "interaction_fixture.h"
#include "mainwindow/find_box.h"
#include "mainwindow/map_clicks.h"
#include "models/text_editing.h"

namespace sq {
namespace {

class KeyHost : public RecordingHost {
public:
  // The handlers get pointers to the host's own layers, so a test reads a toggle's result straight
  // from Radars.Visible or Stations.Visible.
  TMapShapeLayer* RadarSitesLayer() override { return &Radars; }
  TMapShapeLayer* StationsLayer() override { return &Stations; }
  bool MenuBarShown() override { return MenuBar; }
  void RunMenuCommand(const std::string& Item) override { Calls.push_back("menu " + Item); }
  void StyleLayerButton(TPointLayerKind, bool On) override {
    Calls.push_back(On ? "button on" : "button off");
  }
  void ShowMessage(const std::string& Text) override { Calls.push_back("message " + Text); }
  void ToggleFullScreen() override { Calls.push_back("full screen"); }

  TMapShapeLayer Radars, Stations;
  bool MenuBar = true;
};

class KeyboardTest : public sqtest::WithGuiApplication, public InteractionFixture {
protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    // Must follow the base SetUp, which installs host_; in the other order the calls would be
    // recorded there and the counts on keys_ would stay at zero.
    InstallInteractionHost(&keys_);
    KeyboardState.TypedKeys.clear();
  }

  // Passes one press through both entry points in turn, shortcuts first. Key up is not included; a
  // test that needs it calls FormKeyUp itself.
  void Press(int Key, bool Ctrl = false, bool Alt = false) {
    const TKeyPress key{Key, Ctrl, Alt};
    ApplicationShortCut(key);
    FormKeyDown(key);
  }
  // Each character's code serves as the key code. 'Z' is 90, the same as Qt::Key_Z, while 'z' is
  // 122 and matches no Qt letter key, so lower-case text tests the handlers' own case folding.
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
  FindBoxState.HasFocus = true;
  keys_.Calls.clear();
  Press(Qt::Key_R);
  EXPECT_FALSE(keys_.Radars.Visible);
  EXPECT_TRUE(keys_.Calls.empty());  // not even a frame
  FindBoxState.HasFocus = false;
  // The find box has given up the focus by now, so text editing alone must hold the key back.
  TextEditingState.EditingText = true;
  Press(Qt::Key_R);
  EXPECT_FALSE(keys_.Radars.Visible);
}

TEST_F(KeyboardTest, CtrlOWithoutAMenuBarOpensTheSettingsAndLeavesTheStations) {
  keys_.MenuBar = false;
  Press(Qt::Key_O, true);
  EXPECT_EQ(keys_.Count("menu Options1"), 1);
  EXPECT_FALSE(keys_.Stations.Visible);
  // Adding Alt selects another menu command, not the settings a second time.
  Press(Qt::Key_O, true, true);
  EXPECT_EQ(keys_.Count("menu t1"), 1);
  Press(Qt::Key_O);
  EXPECT_TRUE(keys_.Stations.Visible);
  // With a menu bar shown, Ctrl+G must not run the menu command from the key handler.
  keys_.MenuBar = true;
  Press(Qt::Key_G, true);
  EXPECT_EQ(keys_.Count("menu Start1"), 0);
}

// One press passes through two handlers and the release through a third, yet the total is two
// frames: the two key-down handlers together draw just one.
TEST_F(KeyboardTest, EveryKeyDrawsOnDownAndOnUp) {
  Press(Qt::Key_Q);
  FormKeyUp({Qt::Key_Q});
  EXPECT_EQ(keys_.Count("frame"), 2);
}

TEST_F(KeyboardTest, ToggleKeysForSettingsAndProbes) {
  Press(Qt::Key_1, true);
  EXPECT_TRUE(ProgramSettings.HideLayerSelector);
  // The plain key must leave alone what its Ctrl form has set; S below is the reverse, where
  // Ctrl+S must not undo the plain key.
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
  // At 18 the minus key cannot raise the scale further, but labels and camera event must still
  // follow. Both are counted before the next key, which steps the scale down by 0.5 to 17.5.
  MapView.MapScale = 18;
  Press(Qt::Key_Minus);
  EXPECT_EQ(MapView.MapScale, 18);
  EXPECT_EQ(keys_.Count("labels"), 1);
  EXPECT_EQ(keys_.Count("camera"), 1);
  Press(Qt::Key_Equal);
  EXPECT_NEAR(MapView.MapScale, 17.5, 1e-12);
}

// Zoom keys in either shift state: "=" and "+" zoom in, "-" and "_" zoom out.
TEST_F(KeyboardTest, ZoomKeysCountInEitherShiftState) {
  const struct {
    int Key;
    bool Outward;
  } cases[] = {{Qt::Key_Equal, false},
               {Qt::Key_Plus, false},
               {Qt::Key_Minus, true},
               {Qt::Key_Underscore, true}};
  for (const auto& c : cases) {
    MapView.MapScale = 1;
    Press(c.Key);
    EXPECT_EQ(MapView.MapScale > 1, c.Outward) << c.Key;
    // Needed for the inward keys: a key that did nothing would leave the scale at 1, and "not
    // greater than 1" would still hold.
    EXPECT_NE(MapView.MapScale, 1) << c.Key;
  }
}

TEST_F(KeyboardTest, HiddenSequencesInEitherCaseAndTwiceInARow) {
  Type("zoqu82k5");
  EXPECT_TRUE(ScreenEffectsState.TitleOverlayActive);
  EXPECT_EQ(ScreenEffectsState.TitleOverlayText, "The Flood");
  // Cleared so that the second, upper-case entry has to raise the overlay again by itself.
  ScreenEffectsState.TitleOverlayActive = false;
  Type("ZOQU82K5");
  EXPECT_TRUE(ScreenEffectsState.TitleOverlayActive);
  Type("KPL4D");
  EXPECT_EQ(keys_.Count("message KPL4D"), 1);
  Type("QWMZBRT");
  EXPECT_TRUE(ScreenEffectsState.ScreenFlashActive);
  // 28 keys have been typed by now, while the buffer may hold at most 22, the length of the
  // longest sequence tested here.
  EXPECT_LE(KeyboardState.TypedKeys.size(), 22u);
}

TEST_F(KeyboardTest, TheLongSequenceJumpsToItsView) {
  Type("PLOVATUNKEMIRDOSBYLACK");
  EXPECT_EQ(MapView.MapScale, 0.015);
  EXPECT_EQ(ViewNavigationState.SavedCenterX, MapView.ViewCenterX);
  EXPECT_EQ(MapState.MouseDownButton, 3);
}

TEST_F(KeyboardTest, TypingIntoTheFindBoxSwitchesNoLayer) {
  QWidget window;
  auto* box = new TFindBox(&window);
  auto* button = new QPushButton("Go", &window);
  TMapKeyFilter filter(&window, nullptr);
  // Installed on the application, the filter sees the events of the button and the find box alike
  // and has to tell them apart.
  qApp->installEventFilter(&filter);
  window.show();
  QApplication::setActiveWindow(&window);

  button->setFocus();
  QTest::keyClick(button, Qt::Key_R);
  EXPECT_TRUE(keys_.Radars.Visible);
  EXPECT_EQ(keys_.Count("frame"), 2);  // key down and key up

  box->Edit1->setFocus();
  ASSERT_TRUE(FindBoxState.HasFocus);
  QTest::keyClicks(box->Edit1, "rr r");
  EXPECT_TRUE(keys_.Radars.Visible);
  EXPECT_EQ(box->Edit1->text(), "rr r");
  // Only the R sent to the button is remembered; the four characters typed into the find box leave
  // no trace in the sequence buffer.
  EXPECT_EQ(KeyboardState.TypedKeys, "R");
  qApp->removeEventFilter(&filter);
}

TEST_F(KeyboardTest, OnlyTheMapsWindowsTakeTheOneKeyCommands) {
  QWidget window;
  auto* button = new QPushButton("Go", &window);
  auto* text = new QLineEdit(&window);
  // A panel floated over the map, as the layer selector is.
  auto* panel = new QWidget(&window, Qt::Tool | Qt::FramelessWindowHint);
  auto* panelButton = new QPushButton("Layer", panel);
  // A dialog of the window with a list and a text box.
  auto* dialog = new QWidget(&window, Qt::Tool);
  // A push button stands for the list. It is the same kind of widget as the button of the main
  // window, so the different outcome comes from the window it belongs to.
  auto* list = new QPushButton("List", dialog);
  auto* dialogText = new QLineEdit(dialog);
  TMapKeyFilter filter(&window, nullptr);
  qApp->installEventFilter(&filter);
  window.show();
  panel->show();
  dialog->show();

  const struct {
    const char* Name;
    QWidget* Target;
    bool Commands;
  } cases[] = {
      {"button of the window", button, true},      {"text box of the window", text, false},
      {"panel over the map", panelButton, true},   {"list of a dialog", list, false},
      {"text box of a dialog", dialogText, false},
  };
  for (const auto& c : cases) {
    // The target's own window is made active first, since a widget gets the keyboard focus only
    // within the active window.
    QApplication::setActiveWindow(c.Target->window());
    c.Target->setFocus();
    // R toggles, so the test compares with the state just before the click; a fixed expected value
    // would depend on the order of the cases.
    const bool before = keys_.Radars.Visible;
    QTest::keyClick(c.Target, Qt::Key_R);
    EXPECT_EQ(keys_.Radars.Visible != before, c.Commands) << c.Name;
  }
  // Typed sequences count only in the main window itself.
  EXPECT_EQ(KeyboardState.TypedKeys, "RR");
  qApp->removeEventFilter(&filter);
}

TEST_F(KeyboardTest, EscapeLeavesFullScreenOnly) {
  MapState.FullScreenStart = false;
  Press(Qt::Key_Escape);
  EXPECT_EQ(keys_.Count("full screen"), 0);
  MapState.FullScreenStart = true;
  // The host only records the request and FullScreenStart stays true, so Escape and F11 each add
  // one call.
  Press(Qt::Key_Escape);
  Press(Qt::Key_F11);
  EXPECT_EQ(keys_.Count("full screen"), 2);
}

}  // namespace
}  // namespace sq

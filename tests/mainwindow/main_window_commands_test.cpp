// The main window's commands in the running program: the layer labels on the map, the
// layer-order box opened with L and reordered by a drop, "Clear Map", full screen with F11 and
// the keys that hide and show the panels.

#include "engine/map_types.h"
#include "engine/screen_elements.h"
#include "mainwindow/keyboard.h"
#include "mainwindow/layer_menus.h"
#include "models/product_catalogue.h"
#include "models/program_settings.h"
#include "panels/products.h"
#include "engine/map_overlays.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "foundations/program_files.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_interaction.h"
#include "models/user_lists.h"
#include "products/placefile_load.h"

#include "program_run.h"

#include <QApplication>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <optional>
#include <filesystem>

namespace sq {
namespace {

using sqtest::Pause;
using sqtest::ProgramRun;
using sqtest::WaitFor;

// Returned by reference, so repeated calls read the live entry while a load fills in its Status
// and Layer. Its indices 0, 0 are the ones passed to ProductListButtonClicked and expected in the
// layer label.
const TWeatherProductCategoryItem& NationalRadar() { return ProductCategories[0].Items[0]; }

// The cast yields null if the map panel is not a QWindow; key events need the window itself, not
// the DrawPanel widget that holds the focus.
QWindow* MapPanelWindow() { return dynamic_cast<QWindow*>(RenderState.MapPanel); }

// A key typed on the map, with the keyboard focus away from every text box.
void PressKey(Qt::Key Key, Qt::KeyboardModifiers Modifiers = {}) {
  FrmMap->DrawPanel->setFocus();
  // A failure here returns from the helper before the key is sent, so a text box never receives it
  // by mistake.
  ASSERT_FALSE(TextBoxHasFocus());
  QTest::keyClick(MapPanelWindow(), Key, Modifiers);
  Pause(100);
}

// Cases that use ProgramRun::Get may find the radar still loaded by an earlier one, hence the
// early return. Otherwise the load is started as a click on the product list would start it, and
// the status text is polled until it reports an update.
void LoadNationalRadar() {
  if (NationalRadar().Layer)
    return;
  FrmMapProducts->ProductListButtonClicked(0, 0);
  ASSERT_TRUE(WaitFor([] { return NationalRadar().Status.starts_with("Last Updated "); }))
      << NationalRadar().Status;
}

// Returns a pointer that the placefile list still owns, or null if nothing was drawn in time. The
// result is not void, so the function cannot use ASSERT macros; it records the failure with EXPECT
// and leaves the null check to the caller.
TMapPlacefileLayer* LoadBasicPlacefile(ProgramRun& Run) {
  const auto file = Run.Served("basic.txt");
  // Overwriting is needed because an earlier call may have left the copy in place, and copy_file
  // would otherwise report an error.
  std::filesystem::copy_file(std::string(SQ_FIXTURES_DIR) + "/placefiles/basic.txt", file,
                             std::filesystem::copy_options::overwrite_existing);
  // An earlier case in the same program may have loaded it and cleared the map, which leaves it
  // listed and hidden, and a second load of a listed file is refused: it is loaded again in its
  // slot instead.
  auto& placefiles = PlacefileLoadState.Placefiles;
  // Entries are matched by full path, and empty entries are skipped before Source is read.
  const auto listed = std::find_if(placefiles.begin(), placefiles.end(), [&](const auto& layer) {
    return layer && layer->Source == file.string();
  });
  const bool reload = listed != placefiles.end();
  // The iterator is turned into an index before the load, which may change the list. A file found
  // third gives slot 2 with reload true; a file not listed gives -1 with reload false.
  const std::int32_t slot = reload ? std::int32_t(listed - placefiles.begin()) : -1;
  LoadPlacefile(file.string(), slot, false, true, false, reload);
  // Being listed is not enough: after "Clear Map" an entry stays in the list with Drawable and
  // Visible both unset, so the wait needs both.
  const auto drawn = [] {
    return std::any_of(
        PlacefileLoadState.Placefiles.begin(), PlacefileLoadState.Placefiles.end(),
        [](const auto& layer) { return layer && layer->Drawable && layer->Visible; });
  };
  EXPECT_TRUE(WaitFor(drawn));
  if (!drawn())
    return nullptr;
  // A reloaded file keeps its slot, while a new one is taken from the end of the list: with one
  // entry that is index 0.
  return reload ? placefiles[std::size_t(slot)].get()
                : PlacefileAt(int(PlacefileLoadState.Placefiles.size()) - 1);
}

using sqtest::HeadBarButton;

// Pixels of the lower-left label area that are nearly white.
int BrightLabelPixels(const QImage& Frame) {
  const int height = Frame.height();
  // The label's height is given on a scale from -1 at the top to 1 at the bottom and converted to
  // a pixel row. A frame 908 high gives (0.85 + 1) / 2 * 908, row 839; one 454 high gives 0.805 on
  // the scale and row 409.
  const int top = int((0.85 - 0.09 * (1 - height / 908.0) + 1) / 2 * height);
  int bright = 0;
  // With top at 839 in a frame 908 high, rows 835 to 878 and columns 20 to 319 are scanned. The
  // limits are clamped to the frame so that pixel() is not asked for a point outside it.
  for (int y = std::max(0, top - 4); y < std::min(height, top + 40); ++y)
    for (int x = 20; x < std::min(Frame.width(), 320); ++x) {
      const QRgb p = Frame.pixel(x, y);
      // The comparison adds 1 when all three channels exceed 200, so strongly coloured pixels do
      // not count.
      bright += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
    }
  return bright;
}

TEST(MainWindowCommands, LoadedRadarShowsItsLabelAtTheLowerLeft) {
  ProgramRun* run = ProgramRun::Restart();  // no other layer's label on the map
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  LoadNationalRadar();
  ASSERT_EQ(ScreenElementsState.LayerMapLabels.size(), 1u);
  EXPECT_EQ(ScreenElementsState.LayerMapLabels[0].Category, 0);
  EXPECT_EQ(ScreenElementsState.LayerMapLabels[0].Item, 0);

  // Two frames of the same map are compared, one with labels and one without, so bright map pixels
  // in the area count in both and cancel out. The setting is put back afterwards because later
  // cases share the program.
  const QImage labelled = ProgramRun::Frame();
  ScreenElementsState.ScreenElementSettings.ShowLayerLabels = false;
  const QImage plain = ProgramRun::Frame();
  ScreenElementsState.ScreenElementSettings.ShowLayerLabels = true;
  EXPECT_GT(BrightLabelPixels(labelled), BrightLabelPixels(plain) + 40);
}

TEST(MainWindowCommands, KeyLOpensTheLayerOrderBoxAndADropReordersTheLayers) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  LoadNationalRadar();
  TMapPlacefileLayer* placefile = LoadBasicPlacefile(*run);
  ASSERT_NE(placefile, nullptr);
  // L toggles the panel, so it has to start closed; otherwise the key press below would hide it.
  if (FrmMap->LayerOrderPanel->isVisible())
    FrmMap->ShowLayerOrders();

  PressKey(Qt::Key_L);
  ASSERT_TRUE(FrmMap->LayerOrderPanel->isVisible());
  // This is a copy taken before the drop, so radarLine keeps pointing at the radar's old position
  // and the line count stays usable afterwards.
  const std::vector<std::string> lines = FrmMap->LayerOrderBox->Lines();
  ASSERT_GE(lines.size(), 3u);  // the borders, the radar and the placefile
  const auto radarLine = std::find(lines.begin(), lines.end(), NationalRadar().Caption);
  ASSERT_NE(radarLine, lines.end());
  ASSERT_NE(std::find(lines.begin(), lines.end(), "Basic"), lines.end());

  // The radar's line dropped on the top line: the radar is drawn last, over everything else.
  FrmMap->LayerOrderBox->LineDropped(int(radarLine - lines.begin()), 0);
  EXPECT_EQ(FrmMap->LayerOrderBox->Lines().front(), NationalRadar().Caption);
  const int top = int(lines.size()) - 1;
  EXPECT_EQ(NationalRadar().Layer->ZIndex, top);
  EXPECT_EQ(NationalRadar().ZIndex, top);
  EXPECT_LT(placefile->ZIndex, top);
  EXPECT_EQ(GetLayerSetting(NationalRadar().Settings, "zIndex"), std::to_string(top));

  PressKey(Qt::Key_L);
  EXPECT_FALSE(FrmMap->LayerOrderPanel->isVisible());
}

TEST(MainWindowCommands, ClearMapLeavesNoLayerLabelOrPlacefile) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  LoadNationalRadar();
  ASSERT_NE(LoadBasicPlacefile(*run), nullptr);
  // The address is taken before the clear because the catalogue's Layer is null afterwards; here
  // it serves just to ask the map whether the layer still has a slot.
  const TMapLayer* radar = NationalRadar().Layer.get();

  QPushButton* clear = HeadBarButton("Clear Map");
  ASSERT_NE(clear, nullptr);
  clear->click();
  Pause(100);

  for (const auto& category : ProductCategories)
    for (const auto& item : category.Items)
      EXPECT_EQ(item.Layer, nullptr) << item.Caption;
  EXPECT_TRUE(ScreenElementsState.LayerMapLabels.empty());
  EXPECT_EQ(WeatherMap->SlotOf(radar), -1);
  for (const auto& layer : PlacefileLoadState.Placefiles) {
    ASSERT_NE(layer, nullptr);  // still listed, hidden and not loaded
    EXPECT_FALSE(layer->Drawable);
    EXPECT_FALSE(layer->Visible);
    EXPECT_EQ(WeatherMap->SlotOf(layer.get()), -1);
  }
  EXPECT_FALSE(FrmMap->Panel3->isVisible());
  EXPECT_LT(BrightLabelPixels(ProgramRun::Frame()), 40);
}

// The capture button's caption stands on two lines, which makes it taller than a one-line one.
TEST(MainWindowCommands, CaptureButtonCaptionHasTwoLines) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QPushButton* capture = HeadBarButton("Capture \nMap");
  ASSERT_NE(capture, nullptr);
  // Size hints are compared because the layout may give both buttons the same actual height.
  EXPECT_GT(capture->sizeHint().height(), HeadBarButton("Clear Map")->sizeHint().height());
}

TEST(MainWindowCommands, F11SwitchesFullScreenOnAndOff) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(FrmMap->menuBar()->isVisible());
  PressKey(Qt::Key_F11);
  EXPECT_TRUE(FrmMap->isFullScreen());
  EXPECT_FALSE(FrmMap->menuBar()->isVisible());
  EXPECT_FALSE(FrmMap->HeadBar->isVisible());
  // The second press also returns the shared window to its normal state for the cases that follow.
  PressKey(Qt::Key_F11);
  EXPECT_FALSE(FrmMap->isFullScreen());
  EXPECT_TRUE(FrmMap->menuBar()->isVisible());
  EXPECT_TRUE(FrmMap->HeadBar->isVisible());
}

TEST(MainWindowCommands, KeysHideAndShowThePanelsTheyName) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(FrmMapProducts->isVisible());
  const struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    // A pointer to member lets one loop read a different flag of ProgramSettings for each key.
    bool TProgramSettings::*Setting;
  } cases[] = {
      {Qt::Key_1, Qt::ControlModifier, &TProgramSettings::HideLayerSelector},
      {Qt::Key_H, {}, &TProgramSettings::HideAll},
  };
  // Both flags must start false: the first press sets the flag and hides the products panel, the
  // second restores both.
  for (const auto& c : cases) {
    PressKey(c.Key, c.Modifiers);
    EXPECT_TRUE(ProgramSettings.*c.Setting);
    EXPECT_FALSE(FrmMapProducts->isVisible());
    PressKey(c.Key, c.Modifiers);
    EXPECT_FALSE(ProgramSettings.*c.Setting);
    EXPECT_TRUE(FrmMapProducts->isVisible());
  }
  // The starting value is remembered instead of assumed, so the check is that one press flips it
  // and two bring it back.
  const bool legendsHidden = ProgramSettings.HideLegends;
  PressKey(Qt::Key_3, Qt::ControlModifier);
  EXPECT_NE(ProgramSettings.HideLegends, legendsHidden);
  PressKey(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(ProgramSettings.HideLegends, legendsHidden);
}

TEST(MainWindowCommands, MenuShortcutRunsItsItemWithoutTheMenuBar) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // Full screen is used here to hide the menu bar, so the shortcut has to work with no menu in
  // view.
  PressKey(Qt::Key_F11);
  ASSERT_FALSE(FrmMap->menuBar()->isVisible());
  QAction* background = FrmMap->menuBar()->findChild<QAction*>("DisplayStandardBackground1");
  ASSERT_NE(background, nullptr);
  ASSERT_TRUE(background->isChecked());
  const TMapLayer* world = WeatherMap->Layer(MapState.WorldBackgroundSlot).get();
  PressKey(Qt::Key_D, Qt::ControlModifier);
  EXPECT_FALSE(background->isChecked());
  EXPECT_FALSE(world->Visible);
  PressKey(Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(background->isChecked());
  EXPECT_TRUE(world->Visible);
  PressKey(Qt::Key_F11);
}

using sqtest::MapMenuEntry;

TEST(MainWindowCommands, MapMenuSetsTheHomeLocationAndRemovesAMarker) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The centre of the panel, for example (400, 300) in one of 800 by 600. The point is stored as
  // well as passed to the popup, and the expected coordinates below are worked out from it.
  MapClicksState.MapMenuPoint = {FrmMap->DrawPanel->width() / 2, FrmMap->DrawPanel->height() / 2};
  InteractionHost().PopupMapMenu(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y,
                                 false);
  QAction* home = MapMenuEntry("Set As Home Location");
  ASSERT_NE(home, nullptr);
  ASSERT_NE(MapMenuEntry("Add Marker"), nullptr);
  home->trigger();
  EXPECT_TRUE(UserListsState.HomeLocation.Defined);
  EXPECT_FALSE(UserListsState.HomeLocation.ZoneCode.empty());
  EXPECT_TRUE(MapOverlayState.ShowHome);
  EXPECT_TRUE(MapOverlayState.HomeDefined);
  // "home.dat" holds the menu point's longitude and latitude and the nearest zone's code.
  const TMapPoint geo = MapPointToGeo(
      ScreenToMap(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y, 0, false), true);
  EXPECT_EQ(ReadTextFile(PerMachineFile(HomeFileName).string()),
            FloatToStr(geo.X) + "\r\n" + FloatToStr(geo.Y) + "\r\n" +
                NearestZoneCode(geo.X, geo.Y) + "\r\n");
  // The home mark lies at the menu point; "Show/Hide Home Location" takes it off and back.
  const QImage shown = ProgramRun::Frame();
  // The menu is opened again before each lookup, so the entry triggered belongs to the menu just
  // built.
  const auto toggleHome = [] {
    InteractionHost().PopupMapMenu(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y,
                                   false);
    MapMenuEntry("Show/Hide Home Location")->trigger();
  };
  toggleHome();
  EXPECT_FALSE(ProgramSettings.ShowHome);
  EXPECT_FALSE(MapOverlayState.ShowHome);
  const QImage hidden = ProgramRun::Frame();
  EXPECT_NE(shown.pixel(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y),
            hidden.pixel(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y));
  toggleHome();
  EXPECT_TRUE(MapOverlayState.ShowHome);

  UserListsState.Markers = {
      {ScreenToMap(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y, 0, false),
       "Here"}};
  // Index 0 picks the marker just placed in the list, and the popup's last argument is now true to
  // ask for the menu of a marker. Removal must empty both the user's list and the overlay's own
  // copy.
  MapClicksState.MarkerUnderCursor = 0;
  InteractionHost().PopupMapMenu(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y,
                                 true);
  QAction* remove = MapMenuEntry("Remove Marker");
  ASSERT_NE(remove, nullptr);
  remove->trigger();
  EXPECT_TRUE(UserListsState.Markers.empty());
  EXPECT_TRUE(MapOverlayState.Markers.empty());
}

// The marker prompt asks again after a name of 51 characters, takes one of 50, and cancelled
// leaves the marker list and its file alone; removing the only marker leaves an empty file.
TEST(MainWindowCommands, MarkerPromptAsksAgainAndCancelChangesNothing) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const std::filesystem::path file = PerMachineFile(MarkersFileName);
  const QString fifty(50, 'm');
  // Starting from an empty list makes the later counts exact: one marker, and a file of one
  // record.
  UserListsState.Markers.clear();
  MapClicksState.MapMenuPoint = {FrmMap->DrawPanel->width() / 2, FrmMap->DrawPanel->height() / 2};
  const auto addMarker = [] {
    InteractionHost().PopupMapMenu(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y,
                                   false);
    MapMenuEntry("Add Marker")->trigger();
  };
  const QString prompt = "New Marker: Please enter the name of your new marker:";
  // The answers are used in order: 51 characters are refused with a message, then 50 are accepted,
  // which gives two prompts and one message.
  const sqtest::TBoxesSeen named = sqtest::AnswerBoxes(addMarker, {fifty + "m", fifty});
  EXPECT_EQ(named.Asked, QStringList(2, prompt));
  EXPECT_EQ(named.Messages, QStringList{"Please enter a valid marker name"});
  ASSERT_EQ(UserListsState.Markers.size(), 1u);
  EXPECT_EQ(UserListsState.Markers[0].Name, fifty.toStdString());
  EXPECT_EQ(std::filesystem::file_size(file), MarkerRecordSize);
  // With the file deleted, a write during the cancelled prompt would show up as the file existing
  // again.
  std::filesystem::remove(file);
  EXPECT_EQ(sqtest::AnswerBoxes(addMarker, {std::nullopt}).Asked, QStringList{prompt});
  EXPECT_EQ(UserListsState.Markers.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(file));

  MapClicksState.MarkerUnderCursor = 0;
  InteractionHost().PopupMapMenu(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y,
                                 true);
  MapMenuEntry("Remove Marker")->trigger();
  EXPECT_TRUE(UserListsState.Markers.empty());
  // The size can be read because removing the marker writes the file anew, with no records in it.
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

}  // namespace
}  // namespace sq

// The main window's View, Options and Help items in the running program: loading and unloading
// the background imagery, display size, Slow and Night Mode, and the announcement screen.

#include "engine/background.h"
#include "engine/frame.h"
#include "engine/map_overlays.h"
#include "engine/map_view.h"
#include "engine/screen_elements.h"
#include "engine/shapefile_drawer.h"
#include "engine/render.h"
#include "mainwindow/model_product_links.h"
#include "mainwindow/qzv3.h"

#include "program_run.h"
#include "support/answer_gate.h"
#include "support/files.h"
#include "support/video_picture.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace sq {
namespace {

using sqtest::Pause;
using sqtest::ProgramRun;
using sqtest::ReadNextMessageBox;
using sqtest::TMessageBoxSeen;
using sqtest::WaitFor;

QAction* MenuItem(const char* Name) { return FrmMap->menuBar()->findChild<QAction*>(Name); }

TEST(MainWindowMenus, LoadOrthoimageryStartsAndStopsTheTilesAndEnablesItsChoices) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QAction* load = MenuItem("t1");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->text(), "Load Orthoimagery");
  EXPECT_FALSE(MenuItem("UpdateOrthoimagery1")->isEnabled());
  // The local server has no imagery: every tile of the view fails, and the user is told once.
  auto seen = std::make_shared<TMessageBoxSeen>();
  ReadNextMessageBox(seen);
  FrmMap->RunMenuCommand("t1");
  EXPECT_NE(BackgroundState.TileManager, nullptr);
  EXPECT_EQ(load->text(), "Unload Orthoimagery");
  EXPECT_TRUE(MenuItem("UpdateOrthoimagery1")->isEnabled());
  EXPECT_TRUE(MenuItem("CloseupImageryType1")->isEnabled());
  EXPECT_TRUE(WaitFor([seen] { return !seen->Text.isEmpty(); }));
  EXPECT_EQ(seen->Title, "Stormquill");
  EXPECT_EQ(seen->Text, "No background imagery could be downloaded: HTTP status 404.");
  FrmMap->RunMenuCommand("t1");
  EXPECT_EQ(BackgroundState.TileManager, nullptr);
  EXPECT_EQ(load->text(), "Load Orthoimagery");
  EXPECT_FALSE(MenuItem("CloseupImageryType1")->isEnabled());

  // Tiles that arrive say nothing.
  const auto tiles = run->Served("imagery-wms/wms.cgi");
  std::filesystem::create_directories(tiles.parent_path());
  std::ofstream(tiles, std::ios::binary) << "tile";
  const std::size_t asked = run->Requests().size();
  auto unseen = std::make_shared<TMessageBoxSeen>();
  const QPointer<QTimer> watch = ReadNextMessageBox(unseen);
  FrmMap->RunMenuCommand("t1");
  EXPECT_TRUE(WaitFor([&] { return run->Requests().size() > asked; }));
  Pause(1500);  // three manager cycles after the first tiles came
  FrmMap->RunMenuCommand("t1");
  delete watch;
  EXPECT_EQ(unseen->Text, "");
  std::filesystem::remove(tiles);
}

// Zoomed in far over the contiguous United States, topographic close-ups ("DRG") come without
// an aerial orthoimage; with the "NAIP" source alone the same kind of view asks for one.
TEST(MainWindowMenus, DrgCloseUpsAskForNoOrthoimage) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const std::vector<std::string> tilePaths = {
      "imagery-wms/wms.cgi",
      "imagery-arcgis/ArcGIS/rest/services/DRG/TNM_Digital_Raster_Graphics/MapServer/export"};
  for (const std::string& path : tilePaths) {
    std::filesystem::create_directories(run->Served(path).parent_path());
    std::ofstream(run->Served(path), std::ios::binary) << "tile";
  }
  const auto askedSince = [run](std::size_t From, const char* Part) {
    const std::vector<std::string> requests = run->Requests();
    return std::any_of(requests.begin() + std::ptrdiff_t(std::min(From, requests.size())),
                       requests.end(),
                       [Part](const std::string& R) { return R.find(Part) != std::string::npos; });
  };
  const sqtest::KeptView keptView;
  // A tenth of a degree across, over Kansas.
  const auto lookAt = [](double Longitude) {
    const int width = CurrentViewSnapshot().PanelWidth;
    MapView.MapScale =
        (GeoToMap(Longitude + 0.05, 38.5).X - GeoToMap(Longitude - 0.05, 38.5).X) / width;
    MapView.ViewCenterX = GeoToMap(Longitude, 38.5).X;
    MapView.ViewCenterY = -GeoToMap(Longitude, 38.5).Y;
    RenderMapFrame(true, false, false);
  };

  FrmMap->RunMenuCommand("t1");
  MenuItem("DRG1")->trigger();
  ASSERT_TRUE(MenuItem("DRG1")->isChecked());
  std::size_t from = run->Requests().size();
  lookAt(-98);
  EXPECT_TRUE(WaitFor([&] { return askedSince(from, "/DRG/TNM_Digital_Raster_Graphics/"); }));
  Pause(2500);  // the view rests past the orthoimage's second, over several manager cycles
  EXPECT_FALSE(askedSince(from, "/Orthoimagery/"));

  MenuItem("DRG1")->trigger();
  ASSERT_FALSE(MenuItem("DRG1")->isChecked());
  from = run->Requests().size();
  lookAt(-97);
  EXPECT_TRUE(WaitFor([&] { return askedSince(from, "/Orthoimagery/USGS_EDC_Ortho_NAIP/"); }));

  FrmMap->RunMenuCommand("t1");
  for (const std::string& path : tilePaths)
    std::filesystem::remove(run->Served(path));
}

TEST(MainWindowMenus, SlowModeTwiceKeepsTheCacheAndNightModeFlipsItsCaption) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  FrmMap->RunMenuCommand("SlowMode1");
  EXPECT_TRUE(FrameState.CachedFrameMode);
  EXPECT_EQ(MenuItem("SlowMode1")->text(), "Fast Mode");
  FrmMap->RunMenuCommand("SlowMode1");
  EXPECT_FALSE(FrameState.CachedFrameMode);
  EXPECT_NE(FrameState.CacheTexture, nullptr);
  EXPECT_EQ(MenuItem("SlowMode1")->text(), "Slow Mode");

  FrmMap->RunMenuCommand("Button2");
  EXPECT_TRUE(ScreenElementsState.NightMode);
  EXPECT_EQ(MenuItem("Button2")->text(), "Day Mode");
  FrmMap->RunMenuCommand("Button2");
  EXPECT_FALSE(ScreenElementsState.NightMode);
  EXPECT_EQ(MenuItem("Button2")->text(), "Night Mode");
}

// The share of the picture's pixels that are of the kind.
double ShareWhere(const QImage& Picture, const std::function<bool(QRgb)>& OfTheKind) {
  return double(sqtest::PixelsWhere(Picture, OfTheKind)) /
         std::max<double>(double(Picture.width()) * Picture.height(), 1);
}

// The share of the picture's pixels that are near the colour (each channel within 40).
double ColourShare(const QImage& Picture, QColor Colour) {
  return ShareWhere(Picture, [&Colour](QRgb c) {
    return std::abs(qRed(c) - Colour.red()) < 40 && std::abs(qGreen(c) - Colour.green()) < 40 &&
           std::abs(qBlue(c) - Colour.blue()) < 40;
  });
}

// Imagery tiles that arrive while the map rests show at the render timer's next ticks, without a
// move of the view or any other change to wake the map.
TEST(MainWindowMenus, ImageryTilesArrivingWhileTheMapRestsShowOnTheMap) {
  ProgramRun* run = ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  sqtest::TempDir made;
  const std::string file = (made / "tile.jpg").string();
  QProcess convert;
  convert.start("convert", {"-size", "480x480", "xc:rgb(0,200,0)", QString::fromStdString(file)});
  ASSERT_TRUE(convert.waitForFinished(20000));
  const std::string green = sqtest::ReadWhole(file);
  ASSERT_FALSE(green.empty());
  // The tiles are answered only once the map has long come to rest.
  // The handler stays with the server after the case, so it owns what it reads.
  const auto gate = std::make_shared<sqtest::TAnswerGate>();
  run->Server().server().Get("/imagery-wms/wms.cgi",
                             [gate, green](const httplib::Request&, httplib::Response& Response) {
                               gate->WaitUntilOpen();
                               Response.set_content(green, "image/jpeg");
                             });
  const sqtest::TReleaseAtEnd releaseAtEnd{gate};
  const std::size_t asked = run->Requests().size();
  FrmMap->RunMenuCommand("t1");
  ASSERT_NE(BackgroundState.TileManager, nullptr);
  Pause(1500);
  EXPECT_LT(ColourShare(ProgramRun::Shown(), QColor(0, 200, 0)), 0.05);
  gate->Release();
  EXPECT_TRUE(WaitFor([&] { return run->Requests().size() > asked; }));
  // Several manager and loader cycles with the map at rest: nothing but the timers runs.
  WaitFor([] { return ColourShare(ProgramRun::Shown(), QColor(0, 200, 0)) > 0.3; });
  EXPECT_GT(ColourShare(ProgramRun::Shown(), QColor(0, 200, 0)), 0.3);
  FrmMap->RunMenuCommand("t1");
  EXPECT_EQ(BackgroundState.TileManager, nullptr);
}

// The share of the picture's pixels that are the map's clear colour, where no layer draws.
double ClearColourShare(const QImage& Picture) {
  const auto& [blue, green, red] = RenderState.MapBackgroundColor;
  const QRgb clear = qRgb(red, green, blue);
  return ShareWhere(Picture, [clear](QRgb c) { return (c & 0xFFFFFF) == (clear & 0xFFFFFF); });
}

// In the slow mode a change that refreshes the cache (the standard background switched off)
// shows on the map at the render timer's next ticks, not only after some later change.
TEST(MainWindowMenus, SlowModeShowsARefreshedMapAtTheNextTicks) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QAction* background = FrmMap->menuBar()->findChild<QAction*>("DisplayStandardBackground1");
  ASSERT_NE(background, nullptr);
  ASSERT_TRUE(background->isChecked());
  FrmMap->RunMenuCommand("SlowMode1");
  ASSERT_TRUE(FrameState.CachedFrameMode);
  const auto clearShare = [] { return ClearColourShare(ProgramRun::Shown()); };
  WaitFor([&] { return clearShare() < 0.1; });
  EXPECT_LT(clearShare(), 0.1);

  // Only the render timer runs while the map is waited for: nothing else wakes it.
  background->trigger();
  ASSERT_FALSE(background->isChecked());
  WaitFor([&] { return clearShare() > 0.5; });
  EXPECT_GT(clearShare(), 0.5);

  background->trigger();
  WaitFor([&] { return clearShare() < 0.1; });
  EXPECT_LT(clearShare(), 0.1);
  FrmMap->RunMenuCommand("SlowMode1");
  EXPECT_FALSE(FrameState.CachedFrameMode);
}

// Runs "Set Display Size...", answering its input boxes in turn (a text, or nothing to cancel)
// and acknowledging its message boxes.
sqtest::TBoxesSeen SetDisplaySize(std::vector<std::optional<QString>> Answers) {
  return sqtest::AnswerBoxes([] { FrmMap->RunMenuCommand("SetDisplaySize1"); }, std::move(Answers));
}

// The map panel gets the size asked for; Cancel on either box, or a value that is no number,
// changes nothing, and a value that is no number is said.
TEST(MainWindowMenus, SetDisplaySizeGivesTheMapTheAskedSizeAndSaysWhatItRefuses) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QWidget* map = FrmMap->DrawPanel;
  SetDisplaySize({QString("1100"), QString("720")});
  EXPECT_TRUE(WaitFor([map] { return map->size() == QSize(1100, 720); }))
      << map->width() << "x" << map->height();

  const struct {
    std::vector<std::optional<QString>> Answers;
    int Asked;
    QStringList Messages;
  } refused[] = {
      {{std::nullopt, QString("500")}, 1, {}},
      {{QString("800"), std::nullopt}, 2, {}},
      {{QString("wide"), QString("500")}, 1, {"\"wide\" is not a number of pixels."}},
      {{QString("800"), QString("-5")}, 2, {"\"-5\" is not a number of pixels."}},
  };
  for (const auto& c : refused) {
    const sqtest::TBoxesSeen seen = SetDisplaySize(c.Answers);
    Pause(300);
    EXPECT_EQ(seen.Asked.size(), c.Asked);
    EXPECT_EQ(seen.Messages, c.Messages);
    EXPECT_EQ(map->size(), QSize(1100, 720));
  }
  FrmMap->showMaximized();
  Pause(200);
}

TEST(MainWindowMenus, AnnouncementThemesTheApplicationOnlyWhileShown) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const QColor window = QApplication::palette().color(QPalette::Window);
  FrmMap->RunMenuCommand("UpgradetoQZV31");
  ASSERT_NE(FrmQZV3, nullptr);
  EXPECT_TRUE(FrmQZV3->isVisible());
  EXPECT_EQ(FrmQZV3->size(), QSize(693, 438));
  EXPECT_NE(QApplication::palette().color(QPalette::Window), window);
  FrmQZV3->hide();  // closed other than by "Close"
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), window);
  FrmMap->RunMenuCommand("UpgradetoQZV31");
  EXPECT_TRUE(FrmQZV3->isVisible());
  FrmQZV3->close();
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), window);
}

// The deprecation notice casts a hard navy shadow three pixels down and right; "Website" has a
// glyph.
TEST(MainWindowMenus, AnnouncementNoticeCastsANavyShadow) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  FrmMap->RunMenuCommand("UpgradetoQZV31");
  ASSERT_NE(FrmQZV3, nullptr);
  const QLabel* notice = nullptr;
  for (const QLabel* label : FrmQZV3->findChildren<QLabel*>())
    if (label->text().startsWith("Stormquill is deprecated"))
      notice = label;
  ASSERT_NE(notice, nullptr);
  const QImage picture = FrmQZV3->grab().toImage();
  // Navy comes back within a step of (0, 0, 128) after the effect's blending.
  const auto isNavy = [](const QColor& Pixel) {
    return Pixel.red() <= 4 && Pixel.green() <= 4 && std::abs(Pixel.blue() - 128) <= 4;
  };
  const QRect area = notice->geometry().adjusted(0, 0, 4, 4);
  // The background holds no navy: solid navy pixels are the shadow, and most lie 3 pixels down
  // and right of light text (the rest where glyph edges blend).
  int navy = 0, underText = 0;
  for (int y = area.top() + 3; y <= area.bottom(); ++y)
    for (int x = area.left() + 3; x <= area.right(); ++x)
      if (isNavy(picture.pixelColor(x, y))) {
        ++navy;
        const QColor text = picture.pixelColor(x - 3, y - 3);
        underText += std::min({text.red(), text.green(), text.blue()}) >= 200;
      }
  EXPECT_GT(navy, 100);
  EXPECT_GE(underText, navy * 3 / 4);
  bool glyph = false;
  for (const QPushButton* button : FrmQZV3->findChildren<QPushButton*>())
    if (button->text() == "Website")
      glyph = !button->icon().isNull();
  EXPECT_TRUE(glyph);
  FrmQZV3->close();
}

// Every text of the announcement is shown whole, inside the window.
TEST(MainWindowMenus, AnnouncementShowsEachOfItsTextsWhole) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  FrmMap->RunMenuCommand("UpgradetoQZV31");
  ASSERT_NE(FrmQZV3, nullptr);
  const QList<QLabel*> labels = FrmQZV3->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 4);
  for (const QLabel* label : labels) {
    SCOPED_TRACE(label->text().toStdString());
    if (label->wordWrap())
      EXPECT_LE(label->heightForWidth(label->width()), label->height());
    else
      EXPECT_LE(label->sizeHint().width(), label->width());
    const int textWidth = label->wordWrap() ? label->width() : label->sizeHint().width();
    const QRect text(label->geometry().center().x() - textWidth / 2, label->y(), textWidth,
                     label->height());
    EXPECT_TRUE(FrmQZV3->rect().contains(text));
  }
  FrmQZV3->close();
}

// A menu of the menu bar, or a sub-menu of one, by its title.
QMenu* MenuTitled(const QString& Title) {
  for (QAction* item : FrmMap->menuBar()->actions())
    if (item->menu() && item->text() == Title)
      return item->menu();
  for (QMenu* menu : FrmMap->menuBar()->findChildren<QMenu*>())
    if (menu->title() == Title)
      return menu;
  return nullptr;
}

TEST(MainWindowMenus, DebugItemsComeInTheirOrderAndDoTheirWork) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QMenu* debug = MenuTitled("Debug");
  ASSERT_NE(debug, nullptr);
  const QStringList expected = {"Debug Info",
                                "Debug Mode",
                                "Use AppData for Model Layers",
                                "CSC",
                                "3D",
                                "Active Cyclone Override",
                                "Menu List Variables",
                                "Meta-Debug"};
  QStringList shown;
  for (QAction* item : debug->actions())
    if (expected.contains(item->text()))
      shown << item->text();
  EXPECT_EQ(shown, expected);

  FrmMap->RunMenuCommand("DebugMode1");
  EXPECT_TRUE(ShapefileDrawerState.DebugMode);
  FrmMap->RunMenuCommand("DebugMode1");
  EXPECT_FALSE(ShapefileDrawerState.DebugMode);

  // "Use AppData for Model Layers": the model grids follow the item into the download cache.
  auto* appData = FrmMap->menuBar()->findChild<QAction*>("UseAppDataforModelLayers1");
  ASSERT_NE(appData, nullptr);
  EXPECT_TRUE(appData->isCheckable());
  EXPECT_FALSE(appData->isChecked());
  FrmMap->RunMenuCommand("UseAppDataforModelLayers1");
  EXPECT_TRUE(appData->isChecked());
  EXPECT_EQ(ModelProductLinks().CacheFolder, MapState.CacheFolder);
  FrmMap->RunMenuCommand("UseAppDataforModelLayers1");
  EXPECT_EQ(ModelProductLinks().CacheFolder, ProgramModelCacheFolder());

  // "Menu List Variables": the layer menu's top-level entries, a blank, the sweep's site.
  QMenu* layers = MenuTitled("Layers");
  ASSERT_NE(layers, nullptr);
  auto seen = std::make_shared<TMessageBoxSeen>();
  ReadNextMessageBox(seen);
  FrmMap->RunMenuCommand("MenuListVariables1");
  EXPECT_EQ(seen->Title, "Stormquill");
  EXPECT_EQ(seen->Text,
            QString("%1 %2").arg(layers->actions().size()).arg(MapOverlayState.SweepSiteIndex));

  auto info = std::make_shared<TMessageBoxSeen>();
  ReadNextMessageBox(info);
  FrmMap->RunMenuCommand("DebugInfo1");
  EXPECT_TRUE(WaitFor([info] { return !info->Text.isEmpty(); }));
  EXPECT_EQ(info->Title, "Stormquill");
  EXPECT_TRUE(info->Text.startsWith("PF: ")) << info->Text.toStdString();
  EXPECT_TRUE(info->Text.contains(" MaxPrimitiveCount: ")) << info->Text.toStdString();

  auto raised = std::make_shared<TMessageBoxSeen>();
  ReadNextMessageBox(raised);
  FrmMap->RunMenuCommand("MetaDebug1");
  EXPECT_TRUE(WaitFor([raised] { return !raised->Text.isEmpty(); }));
  EXPECT_EQ(raised->Title, "Stormquill");
  EXPECT_EQ(raised->Text, "Meta-Debug test exception");
}

// The unfinished broadcasting tools keep their menu, hidden, between "Automation" and "GPS".
TEST(MainWindowMenus, BroadcastingMenuIsThereButHidden) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QStringList titles;
  for (QAction* item : FrmMap->menuBar()->actions())
    titles << item->text();
  const auto at = titles.indexOf("Broadcasting");
  ASSERT_GT(at, 0);
  EXPECT_EQ(titles[at - 1], "Automation");
  EXPECT_EQ(titles[at + 1], "GPS");
  QAction* broadcasting = FrmMap->menuBar()->actions()[at];
  EXPECT_FALSE(broadcasting->isVisible());
  QStringList entries;
  for (QAction* group : broadcasting->menu()->actions())
    for (QAction* item : group->menu()->actions())
      entries << group->text() + " > " + item->text() + (item->isEnabled() ? "" : " (disabled)");
  EXPECT_EQ(entries,
            QStringList(
                {"Point Conditions > Select stations...", "Point Forecasts > Select points...",
                 "Show Creator > Start recording new show",
                 "Show Creator > End recording (disabled)", "Show Creator > Load saved show..."}));
}

// A message ("Not Found" of a place search) is plain news over the window: no error icon.
TEST(MainWindowMenus, AMessageIsShownPlainInAStormquillBox) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  auto seen = std::make_shared<TMessageBoxSeen>();
  ReadNextMessageBox(seen);
  ShowMessage("Not Found");
  EXPECT_EQ(seen->Title, "Stormquill");
  EXPECT_EQ(seen->Text, "Not Found");
  EXPECT_EQ(seen->Icon, QMessageBox::NoIcon);
}

// The automation windows open from the menu (each used to crash while it was being made).
TEST(MainWindowMenus, AutomationBuildersOpenFromTheMenu) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QMenu* automation = MenuTitled("Automation");
  ASSERT_NE(automation, nullptr);
  for (const QString caption : {"Command Line Graphics", "Video Rendering"}) {
    SCOPED_TRACE(caption.toStdString());
    QAction* item = nullptr;
    for (QAction* action : automation->actions())
      if (action->text() == caption)
        item = action;
    ASSERT_NE(item, nullptr);
    const QWidgetList before = QApplication::topLevelWidgets();
    item->trigger();
    Pause(200);
    QWidget* opened = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && !before.contains(window) && qobject_cast<QDialog*>(window))
        opened = window;
    ASSERT_NE(opened, nullptr);
    opened->close();
  }
}

// A menu closed without a choice releases a layer-label button pressed meanwhile.
TEST(MainWindowMenus, AClosedMenuReleasesTheLabelButton) {
  if (!ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QMenu* file = MenuTitled("File");
  ASSERT_NE(file, nullptr);
  ScreenElementsState.LabelButtonDown = true;
  file->popup(FrmMap->mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(sqtest::WaitFor([file] { return file->isVisible(); }, 2000));
  EXPECT_TRUE(ScreenElementsState.LabelButtonDown);
  file->hide();  // as Escape does
  EXPECT_FALSE(ScreenElementsState.LabelButtonDown);
}

}  // namespace
}  // namespace sq

// Keys, focus and window state of the running program: the map's one-key commands stay on the
// map's windows, full screen and stay-on-top keep the map and its keys, the side windows answer
// Escape and Enter, and failure boxes open over the window the user works in.

#include "engine/labels.h"
#include "engine/map_overlays.h"
#include "engine/map_types.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/screen_effects.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "gfx/map_panel.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/localweather.h"
#include "mainwindow/local_weather_window.h"
#include "mainwindow/map_placefile_load.h"
#include "models/program_settings.h"
#include "mainwindow/qzv3.h"
#include "mainwindow/tool_windows.h"
#include "panels/gps_configure.h"
#include "panels/gps_display.h"
#include "panels/map_layerdefeditor.h"
#include "panels/na_filter.h"
#include "panels/options.h"
#include "panels/palette_editor.h"
#include "panels/product_list.h"
#include "panels/products.h"
#include "panels/radar_select.h"
#include "panels/ruler.h"
#include "panels/shapefiles.h"
#include "panels/string_display.h"

#include "support/download_idle.h"
#include "support/files.h"
#include "support/video_picture.h"
#include "program_run.h"
#include "window_stacking.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace sq {
namespace {

using sqtest::Pause;
using sqtest::ProgramRun;
using sqtest::WaitFor;

// Types Keys the way the keyboard does, into the widget that has the focus in Window.
void TypeInto(QWidget* Window, const QString& Keys) {
  QApplication::setActiveWindow(Window);
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Window;
  QTest::keyClicks(target, Keys);
}

bool RadarSitesShown() {
  return BaseLayersState.RadarSitesLayer && BaseLayersState.RadarSitesLayer->Visible;
}

class MainWindowKeysTest : public sqtest::MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (!run)
      return;
    // A message box from a window opened here would wait for an answer: it is answered.
    dismisser_ = new QTimer(window);
    QObject::connect(dismisser_, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        box->accept();
    });
    dismisser_->start(50);
  }
  void TearDown() override {
    delete dismisser_;
    if (run)
      QApplication::setActiveWindow(window);
    ProgramSettings.HideAll = false;
  }

  QPointer<QTimer> dismisser_;  // gone with the window of a program a case restarted
};

TEST_F(MainWindowKeysTest, KeysTypedInDialogsRunNoMapCommand) {
  ASSERT_NE(BaseLayersState.RadarSitesLayer, nullptr);
  const bool radars = RadarSitesShown();

  // A file name typed into a file dialog over the map.
  QFileDialog files(window, "Select location");
  files.setOption(QFileDialog::DontUseNativeDialog);
  files.show();
  auto* name = files.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setFocus();
  TypeInto(&files, "capture1.png hcl");
  EXPECT_EQ(name->text(), "capture1.png hcl");
  EXPECT_EQ(RadarSitesShown(), radars);
  EXPECT_FALSE(ProgramSettings.HideAll);
  files.close();

  // Letters typed on a list in the settings window.
  FrmMap->RunMenuCommand("Options1");
  ASSERT_NE(FrmOptions, nullptr);
  FrmOptions->DefaultRadarList->setFocus();
  TypeInto(FrmOptions, "KTLXh");
  EXPECT_TRUE(!window->LayerOrderPanel || !window->LayerOrderPanel->isVisible());
  EXPECT_FALSE(ProgramSettings.HideAll);
  FrmOptions->close();

  // The placefile address box.
  FrmMap->RunMenuCommand("ImportPlacefile1");
  ASSERT_NE(FrmMapPlacefileLoad, nullptr);
  TypeInto(FrmMapPlacefileLoad, "h");
  EXPECT_FALSE(ProgramSettings.HideAll);
  FrmMapPlacefileLoad->close();

  // On the map the same keys still command it.
  window->DrawPanel->setFocus();
  TypeInto(window, "r");
  EXPECT_NE(RadarSitesShown(), radars);
  TypeInto(window, "r");
  EXPECT_EQ(RadarSitesShown(), radars);
}

TEST_F(MainWindowKeysTest, FullScreenAnswersF11AndEscapeWithoutAClick) {
  // The find box had the focus before: the map takes it when full screen begins.
  window->HeadBar->setFocus();
  FrmMap->RunMenuCommand("FullScreen1");
  ASSERT_TRUE(MapState.FullScreenStart);
  EXPECT_FALSE(window->menuBar()->isVisible());
  // The window's own focus: the display may give its input focus to another program of the suite.
  EXPECT_EQ(window->focusWidget(), window->DrawPanel);
  QTest::keyClick(window->focusWidget(), Qt::Key_F11);
  EXPECT_FALSE(MapState.FullScreenStart);
  EXPECT_TRUE(window->menuBar()->isVisible());

  FrmMap->RunMenuCommand("FullScreen1");
  ASSERT_TRUE(MapState.FullScreenStart);
  QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(MapState.FullScreenStart);
  EXPECT_TRUE(window->HeadBar->isVisible());
  // Out of full screen, Escape is no command.
  QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(MapState.FullScreenStart);
}

TEST_F(MainWindowKeysTest, StayOnTopKeepsTheMapsWindow) {
  auto* map = dynamic_cast<gfx::MapPanelWindow*>(RenderState.MapPanel);
  ASSERT_NE(map, nullptr);
  const WId native = window->winId();
  const WId mapNative = map->winId();
  for (const bool onTop : {true, false}) {
    window->findChild<QAction*>("StayOnTop1")->trigger();
    Pause(200);
    EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    EXPECT_EQ(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    EXPECT_EQ(window->winId(), native) << "the window was made anew";
    EXPECT_EQ(map->winId(), mapNative);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(map->isExposed());
  }
}

TEST_F(MainWindowKeysTest, CloseupImageryTypeOpensWhileImageryIsLoaded) {
  auto* closeup = window->findChild<QAction*>("CloseupImageryType1");
  ASSERT_NE(closeup, nullptr);
  ASSERT_NE(closeup->menu(), nullptr);
  EXPECT_FALSE(closeup->isEnabled());
  FrmMap->RunMenuCommand("t1");
  EXPECT_TRUE(closeup->isEnabled());
  EXPECT_TRUE(closeup->menu()->isEnabled());
  EXPECT_TRUE(closeup->menu()->actions().front()->isEnabled());
  FrmMap->RunMenuCommand("t1");
  EXPECT_FALSE(closeup->isEnabled());
}

TEST_F(MainWindowKeysTest, Debug3DShowsTheMapUntilItIsTurned) {
  QAction* tilted = window->findChild<QAction*>("N3D1");
  ASSERT_NE(tilted, nullptr);
  const QImage flat = ProgramRun::Frame();
  tilted->trigger();
  const QImage seen = ProgramRun::Frame();
  tilted->trigger();
  ASSERT_EQ(seen.size(), flat.size());
  int different = 0;
  for (int y = 0; y < flat.height(); y += 4)
    for (int x = 0; x < flat.width(); x += 4)
      different += qAbs(qGreen(flat.pixel(x, y)) - qGreen(seen.pixel(x, y))) > 8;
  EXPECT_LT(different, flat.width() * flat.height() / 16 / 50) << "of the sampled pixels";
  EXPECT_FALSE(RenderState.MapCamera->Is3D);
}

// The city labels after a zoom by key are chosen from the view the key made, not from the one
// before it: no label lies outside the zoomed view.
TEST_F(MainWindowKeysTest, KeyZoomLabelsTheCitiesOfTheNewView) {
  const bool labelsShown = ProgramSettings.ShowCityLabels;
  ProgramSettings.ShowCityLabels = true;
  const TMapPoint centre = GeoToMap(-97, 38);
  MapView.MapScale = 1.5;
  MapView.ViewCenterX = centre.X;
  MapView.ViewCenterY = -centre.Y;
  ProgramRun::Frame();
  TMapLabeler wide(TLabelerView::Current(), ProgramSettings.CityLabelSelectivity,
                   ProgramSettings.CityLabelMaxCount);
  wide.Execute();

  MapOverlayState.MapLabels.clear();
  window->DrawPanel->setFocus();
  TypeInto(window, "+");
  ASSERT_LT(MapView.MapScale, 1.5);
  ASSERT_TRUE(WaitFor([] { return !MapOverlayState.MapLabels.empty(); }));
  ProgramRun::Frame();
  const TRect view = GetViewRect();  // world space: Top above Bottom
  const auto inView = [&](const TMapLabel& Label) {
    return view.Left <= Label.Position.X && Label.Position.X <= view.Right &&
           view.Bottom <= -Label.Position.Y && -Label.Position.Y <= view.Top;
  };
  // The wider view had labels beyond the zoomed one.
  EXPECT_FALSE(std::all_of(wide.Labels.begin(), wide.Labels.end(), inView));
  for (const TMapLabel& label : MapOverlayState.MapLabels)
    EXPECT_TRUE(inView(label)) << label.Text;
  ProgramSettings.ShowCityLabels = labelsShown;
}

TEST_F(MainWindowKeysTest, PlacefileDialogFocusesTheAddressAndEnterLoads) {
  FrmMap->RunMenuCommand("ImportPlacefile1");
  TFrmMapPlacefileLoad* dialog = FrmMapPlacefileLoad;
  ASSERT_NE(dialog, nullptr);
  dialog->Button3->setFocus();
  dialog->hide();
  FrmMap->RunMenuCommand("ImportPlacefile1");
  QApplication::setActiveWindow(dialog);
  EXPECT_EQ(QApplication::focusWidget(), dialog->Edit1);

  QSignalSpy browse(dialog->Button1, &QPushButton::clicked);
  QSignalSpy load(dialog->Button2, &QPushButton::clicked);
  QTest::keyClick(dialog->Edit1, Qt::Key_Return);  // nothing typed: nothing loads
  EXPECT_EQ(load.count(), 1);
  EXPECT_EQ(browse.count(), 0);
  EXPECT_TRUE(dialog->isVisible());
  dialog->close();
}

// Below its groups the selector is cut away, so the map and its lower-left labels show there.
TEST_F(MainWindowKeysTest, LayerSelectorEndsWithItsGroupsSoTheLabelsBelowShow) {
  ASSERT_NE(FrmMapProducts, nullptr);
  FrmMapProducts->CollapseAll();
  FrmMap->ArrangePanels();
  const int content = FrmMapProducts->ProductList->ContentBottom();
  ASSERT_LT(content + 40, FrmMapProducts->height()) << "the collapsed groups fill the panel";
  const QRegion shown = FrmMapProducts->mask();
  EXPECT_EQ(shown.boundingRect(), QRect(0, 0, FrmMapProducts->width(), content));
  EXPECT_FALSE(shown.contains(QPoint(20, content + 20)));
  EXPECT_TRUE(shown.contains(QPoint(20, content / 2)));
}

TEST_F(MainWindowKeysTest, FileDialogsOpenInTheUsersLastFolderNotTheProgramFolder) {
  run = sqtest::ProgramRun::Restart();  // no case has chosen a file in it yet
  window = run->Window();
  // A dialog that would open in the program folder (where a process that has not chosen a file
  // yet opens it) opens in the user's folder instead.
  QFileDialog first(window, QString(), QString::fromStdString(ProgramFolder()));
  first.setOption(QFileDialog::DontUseNativeDialog);
  first.show();
  EXPECT_EQ(first.directory().absolutePath(), QDir::homePath());
  const auto chosen = run->Served("maps/show.qzmap");
  std::filesystem::create_directories(chosen.parent_path());
  std::ofstream(chosen) << "";
  sqtest::ChooseFile(first, chosen.string());

  QFileDialog next(window);
  next.setOption(QFileDialog::DontUseNativeDialog);
  next.show();
  EXPECT_EQ(next.directory().absolutePath(), QString::fromStdString(chosen.parent_path().string()));
  next.close();
  // A dialog given its own folder keeps it.
  QFileDialog own(window, QString(), QDir::tempPath());
  own.setOption(QFileDialog::DontUseNativeDialog);
  own.show();
  EXPECT_EQ(own.directory().absolutePath(), QDir::tempPath());
  own.close();
}

struct TSideWindow {
  const char* Name;
  std::function<QWidget*()> Open;
};

// Each side window, opened the way the user opens it, closes on Escape. (The windows ask for the
// keyboard when they open; the display that the suite's programs share may give it to another
// program meanwhile, so the case hands it to the window itself.)
TEST_F(MainWindowKeysTest, EscapeClosesTheSideWindows) {
  const TSideWindow windows[] = {
      {"Settings",
       [] {
         FrmMap->RunMenuCommand("Options1");
         return static_cast<QWidget*>(FrmOptions);
       }},
      {"Palette Editor",
       [] {
         FrmMap->RunMenuCommand("PaletteEditor1");
         return static_cast<QWidget*>(FrmMapPaletteEditor);
       }},
      {"Load Shapefiles",
       [] {
         FrmMap->RunMenuCommand("Shapefiles1");
         return static_cast<QWidget*>(FrmMapShapefiles);
       }},
      {"Layer Settings",
       [] {
         EditLayerSettings(*FrmMap, 0, 0);
         return static_cast<QWidget*>(FrmMapProductsLayerDefinitionsEditor);
       }},
      {"Local Weather",
       [this] {
         // The station's pages are served, so that no "not found" box of its downloads comes
         // up after the window closed and the case ended.
         const auto fixtures = std::filesystem::path(SQ_FIXTURES_DIR) / "local_weather";
         Serve("forecast/xml/current_obs/KBOS.xml", sqtest::ReadWhole(fixtures / "KBOS.xml"));
         Serve("forecast/data/obhistory/KBOS.html", sqtest::ReadWhole(fixtures / "KBOS.html"));
         OpenLocalWeatherStation(FrmMap, "KBOS");
         return static_cast<QWidget*>(FrmLocal);
       }},
      {"Ruler",
       [] {
         ShowRulerWindow(*FrmMap);
         return static_cast<QWidget*>(FrmMapRuler);
       }},
      {"GPS Configuration",
       [] {
         FrmMap->RunMenuCommand("Start1");
         return static_cast<QWidget*>(FrmGPSConfig);
       }},
      {"Layer Orders",
       [] {
         sqtest::HeadBarButton("Layer Orders...")->click();
         return FrmMap->LayerOrderPanel;
       }},
      {"Advisory Filters",
       [] {
         FrmMap->ShowAdvisoryFilters();
         return static_cast<QWidget*>(FrmMapProductsAdvFilter);
       }},
      {"Radar Selector",
       [] {
         FrmMapProducts->ShowRadarSelector(20, 20, 0);
         return static_cast<QWidget*>(FrmMapRadarSelector);
       }},
      {"GPS Display",
       [] {
         ShowGpsReadout(*FrmMap, {40, 40});
         return static_cast<QWidget*>(FrmGPS);
       }},
      {"Upgrade to QZV3",
       [] {
         FrmMap->RunMenuCommand("UpgradetoQZV31");
         return static_cast<QWidget*>(FrmQZV3);
       }},
      {"Parser errors",
       [] {
         GlobalsState.ShowTextHook("line 3: bad", "Parser errors for: test");
         return static_cast<QWidget*>(FrmStringDisplay);
       }},
  };
  for (const TSideWindow& side : windows) {
    SCOPED_TRACE(side.Name);
    QWidget* shown = side.Open();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(WaitFor([shown] { return shown->isVisible(); }));
    QApplication::setActiveWindow(shown);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == shown ? focus : shown, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([shown] { return !shown->isVisible(); }, 2000));
  }
}

struct TFailingAction {
  const char* Name;
  std::function<QWidget*()> OpenWindow;  // the window the user works in
  std::function<void()> Fail;            // ends once the action has failed
};

// A failure box belongs to the window whose action failed: it opens over that window (which
// stays on top of the main window), and one action that fails twice gives one box.
TEST_F(MainWindowKeysTest, FailureBoxesOpenOverTheWindowTheUserWorksIn) {
  dismisser_->stop();  // the case answers the boxes itself
  const TFailingAction actions[] = {
      {"Load Shapefiles",
       [] {
         FrmMap->RunMenuCommand("Shapefiles1");
         return static_cast<QWidget*>(FrmMapShapefiles);
       },
       [] {
         FrmMapShapefiles->PathEdit->setText("/no/such/folder/outline.shp");
         FrmMapShapefiles->LoadNewShapefile();
       }},
      {"Advisory Filters",
       [] {
         FrmMap->ShowAdvisoryFilters();
         return static_cast<QWidget*>(FrmMapProductsAdvFilter);
       },
       [] {
         FrmMapProductsAdvFilter->SelectFilter(0);  // the read-only default
         FrmMapProductsAdvFilter->ToggleNode(FrmMapProductsAdvFilter->Tree->topLevelItem(0));
       }},
      {"Local Weather",
       [] {
         OpenLocalWeatherStation(FrmMap, "KORD");  // nothing is served for it: both fail
         return static_cast<QWidget*>(FrmLocal);
       },
       // Until both have failed: a second box would come meanwhile.
       [] { WaitFor(sqtest::NoDownloadRunning); }},
  };
  for (const TFailingAction& action : actions) {
    SCOPED_TRACE(action.Name);
    QStringList shown;
    QWidget* worksIn = nullptr;
    sqtest::AnswerModals(
        [&] {
          worksIn = action.OpenWindow();
          ASSERT_NE(worksIn, nullptr);
          // The user works in it, unless its own failure box is up already.
          if (shown.isEmpty())
            QApplication::setActiveWindow(worksIn);
          action.Fail();
        },
        [&](QWidget& Modal) {
          auto* box = qobject_cast<QMessageBox*>(&Modal);
          ASSERT_NE(box, nullptr);
          shown << box->text();
          EXPECT_EQ(box->parentWidget(), worksIn);
          EXPECT_TRUE(WaitFor([&] { return sqtest::StackedAbove(*box, *worksIn); }, 5000));
          box->accept();
        });
    EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    worksIn->close();
  }
}

// The hidden word typed on the map flashes the whole map white with a message in deep blue
// over it; once the flash is over the map shows again. The flash's clock is moved to the
// phase checked, so that a slow frame does not miss it.
TEST_F(MainWindowKeysTest, TypedHiddenWordFlashesTheMapWhiteWithItsMessage) {
  window->DrawPanel->setFocus();
  TypeInto(window, "qwmzbrt");
  ASSERT_TRUE(ScreenEffectsState.ScreenFlashActive);
  ScreenEffectsState.ScreenFlashStart = EngineTickCount() - 1000;  // the white hold
  const QImage flash = ProgramRun::Frame();
  ASSERT_FALSE(flash.isNull());
  for (const QPoint& corner : {QPoint(2, 2), QPoint(flash.width() - 3, flash.height() - 3)})
    EXPECT_EQ(flash.pixel(corner) & 0xFFFFFFu, 0xFFFFFFu) << corner.x() << "," << corner.y();
  // The text's colour, 0, 20, 230.
  const auto message = [](QRgb p) {
    return qRed(p) < 30 && qAbs(qGreen(p) - 20) < 30 && qBlue(p) > 200;
  };
  EXPECT_GT(sqtest::PixelsWhere(flash, message), 100);
  ScreenEffectsState.ScreenFlashStart = EngineTickCount() - 3000;  // past its end
  ProgramRun::Frame();
  EXPECT_FALSE(ScreenEffectsState.ScreenFlashActive);
  const QImage after = ProgramRun::Frame();
  EXPECT_NE(after.pixel(2, 2) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(MainWindowKeysTest, EnterInTheGpsConfigurationPressesOk) {
  std::string port;
  int baud = 0;
  ShowGpsConfiguration(FrmMap, [&](const std::string& Port, int Baud) {
    port = Port;
    baud = Baud;
  });
  ASSERT_NE(FrmGPSConfig, nullptr);
  FrmGPSConfig->BaudList->setCurrentText("9600");
  QWidget* entry = FrmGPSConfig->PortList->isVisibleTo(FrmGPSConfig)
                       ? static_cast<QWidget*>(FrmGPSConfig->PortList)
                       : FrmGPSConfig->PortEdit;
  entry->setFocus();
  QApplication::setActiveWindow(FrmGPSConfig);
  QTest::keyClick(entry, Qt::Key_Return);
  EXPECT_FALSE(port.empty());
  EXPECT_EQ(baud, 7);  // 9600 is the seventh rate
  EXPECT_FALSE(FrmGPSConfig->isVisible());
  FrmGPSConfig->Start = nullptr;
}

}  // namespace
}  // namespace sq

// The main window's imagery and window items of "View", the "Options" and "Help" menus and
// "Upgrade to QZV3" (members of TFrmMap).

#include "mainwindow/map.h"

#include "engine/background.h"
#include "engine/frame.h"
#include "engine/map_camera.h"
#include "engine/map_overlays.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "engine/shapefile_drawer.h"
#include "foundations/globals.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/layer_menus.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/model_product_links.h"
#include "models/program_settings.h"
#include "mainwindow/qzv3.h"
#include "mainwindow/tropical_controls.h"
#include "mainwindow/window_hints.h"
#include "net/services.h"
#include "panels/legend_window.h"
#include "panels/map_controls.h"
#include "panels/products.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QInputDialog>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <optional>
#include <stdexcept>

namespace sq {

namespace {

// The imagery items that only work while imagery is loaded.
constexpr const char* ImageryChoiceItems[] = {"UpdateOrthoimagery1", "CloseupImageryType1"};

// One box of "Set Display Size...": the number of pixels given, or nothing when the user
// cancelled or gave no positive whole number (which is said).
std::optional<int> AskPixels(QWidget* Parent, const char* Title, const char* Prompt,
                             const char* Default) {
  bool accepted = false;
  const QString text =
      QInputDialog::getText(Parent, Title, Prompt, QLineEdit::Normal, Default, &accepted);
  if (!accepted)
    return std::nullopt;
  int value = 0;
  if (!TryStrToInt(text.trimmed().toStdString(), value) || value <= 0) {
    ShowMessage("\"" + TextFromWidget(text) + "\" is not a number of pixels.");
    return std::nullopt;
  }
  return value;
}

}  // namespace

void TFrmMap::CreateImageryItems(QMenu* View) {
  QAction* load =
      AddItem(View, "Load Orthoimagery", "t1", QKeySequence("Ctrl+Alt+O"), [this] { t1Click(); });
  load->setData(0);  // the loaded state
  QAction* display =
      AddCheckItem(View, "Display Orthoimagery", "UpdateOrthoimagery1", {}, [this](bool Shown) {
        BackgroundState.ImageryChoice.Display = Shown;
        RenderMapFrame(true, true, false);
      });
  display->setEnabled(false);

  QMenu* closeup = View->addMenu("Closeup imagery type");
  // Only the item in "View" is disabled: a disabled menu would stay disabled when its item is
  // enabled again.
  closeup->menuAction()->setObjectName("CloseupImageryType1");
  closeup->menuAction()->setEnabled(false);
  auto* sources = new QActionGroup(closeup);
  QAction* naip = AddCheckItem(closeup, "NAIP", "NAIP1", {}, [](bool On) {
    BackgroundState.ImageryChoice.Naip = On;
    BackgroundState.ImageryChoice.Hro = !On;
  });
  QAction* hro = AddCheckItem(
      closeup, "HRO", "HRO1", {},
      [](bool On) {
        BackgroundState.ImageryChoice.Hro = On;
        BackgroundState.ImageryChoice.Naip = !On;
      },
      false);
  sources->addAction(naip);
  sources->addAction(hro);
  closeup->addAction("------")->setEnabled(false);
  AddCheckItem(
      closeup, "DRG", "DRG1", {}, [](bool On) { BackgroundState.ImageryChoice.Drg = On; }, false);
}

void TFrmMap::t1Click() {
  QAction* load = menuBar()->findChild<QAction*>("t1");
  const bool loaded = load->data().toInt() == 1;
  if (loaded) {
    load->setText("Load Orthoimagery");
    load->setData(0);
    StopTileManager();
  } else {
    load->setText("Unload Orthoimagery");
    load->setData(1);
    TImageryStart start;
    start.TileFolder = MapState.BackgroundCacheFolder;
    start.OrthoFolder = MapState.CacheFolder;
    start.BmngOnly = ProgramSettings.OrthoBmngOnly;
    start.Month = ProgramSettings.BmngMonth;
    StartTileManager(start);
  }
  for (const char* name : ImageryChoiceItems)
    if (QAction* item = menuBar()->findChild<QAction*>(name))
      item->setEnabled(!loaded);
  RenderMapFrame(true, true, false);
}

void TFrmMap::CreateWindowItems(QMenu* View) {
  AddItem(View, "Set Display Size...", "SetDisplaySize1", {}, [this] { SetDisplaySize(); });
  AddCheckItem(
      View, "Stay on Top", "StayOnTop1", {}, [this](bool On) { SetStayOnTop(On); }, false);
}

// Both boxes are answered before either value applies; Cancel in either, or a value that is no
// number, changes nothing. The map panel gets exactly the size asked for.
void TFrmMap::SetDisplaySize() {
  const std::optional<int> width =
      AskPixels(this, "Set Screen Width", "Please enter screen width:", "1280");
  if (!width)
    return;
  const std::optional<int> height =
      AskPixels(this, "Set Screen Height", "Please enter screen height:", "720");
  if (!height)
    return;
  SizeWindowForMap(QSize(*width, *height));
}

// A narrower window may wrap the head bar's controls onto more lines (or a wider one onto fewer):
// the window's height takes in what the bar will need at the new width.
void TFrmMap::SizeWindowForMap(const QSize& Map) {
  showNormal();
  const QSize change = Map - DrawPanel->size();
  int barGrowth = 0;
  if (HeadBarControls->isVisible())
    barGrowth = HeadBarControls->heightForWidth(HeadBarControls->width() + change.width()) -
                HeadBarControls->height();
  resize(size() + change + QSize(0, barGrowth));
}

// The main window and the panel windows over the map: the selector, the legend and the loop
// strip while it floats over the map.
void TFrmMap::SetStayOnTop(bool OnTop) {
  QWidget* strip = Panel3 && Panel3->isWindow() ? Panel3 : nullptr;
  for (QWidget* window : {static_cast<QWidget*>(this), static_cast<QWidget*>(FrmMapProducts),
                          static_cast<QWidget*>(legendWindow_), strip})
    if (window)
      SetWindowHint(*window, Qt::WindowStaysOnTopHint, OnTop);
}

void TFrmMap::CreateOptionsMenu() {
  QMenu* options = menuBar()->addMenu("Options");
  AddItem(options, "Slow Mode", "SlowMode1", {}, [this] { ToggleSlowMode(); });
  AddItem(options, "Night Mode", "Button2", {}, [this] { ToggleNightMode(); });
  AddCheckItem(
      options, "Radar Sweep Effect", "RadarSweepEffect1", {},
      [](bool On) { MapOverlayState.RadarSweepOn = On; }, false);
  AddCheckItem(options, "Auto-Update Layers", "AutoUpdateLayers1", {},
               [this](bool On) { ProductUpdate->SetEnabled(On); });
}

// The cached frame is kept when the mode goes off; a cache the device cannot make leaves the
// mode off.
void TFrmMap::ToggleSlowMode() {
  SetCachedFrameMode(!FrameState.CachedFrameMode);
  if (QAction* item = menuBar()->findChild<QAction*>("SlowMode1"))
    item->setText(FrameState.CachedFrameMode ? "Fast Mode" : "Slow Mode");
}

void TFrmMap::ToggleNightMode() {
  QAction* item = menuBar()->findChild<QAction*>("Button2");
  ScreenElementsState.NightMode = item->text().contains("Night");
  item->setText(ScreenElementsState.NightMode ? "Day Mode" : "Night Mode");
  RenderMapFrame(true, true, false);
}

void TFrmMap::CreateHelpMenu() {
  QMenu* help = menuBar()->addMenu("Help");
  AddItem(help, "Quick Tour", "QuickTour1", {}, [this] { QuickTour1Click(); });
  tropical_->AddHelpItems(*help);
  QMenu* debug = help->addMenu("Debug");
  AddItem(debug, "Debug Info", "DebugInfo1", {}, [] {
    if (!MapDevice())
      return;
    const std::string size = std::to_string(MapDevice()->MaxTextureSize());
    ShowMessage(std::string("PF: ") + (QuadFiltersSupported() ? "True" : "False") +
                " MagLin: True MTW: " + size + " MTH: " + size +
                " MaxPrimitiveCount: " + std::to_string(std::numeric_limits<std::int32_t>::max()));
  });
  AddCheckItem(
      debug, "Debug Mode", "DebugMode1", {},
      [this](bool On) {
        ShapefileDrawerState.DebugMode = On;
        RenderMapFrame(true, true, false);
      },
      false);
  AddCheckItem(debug, "Use AppData for Model Layers", "UseAppDataforModelLayers1", {},
               UseAppDataForModelLayers, false);
  // Kept for the menu's shape: the item has no effect.
  debug->addAction("CSC")->setObjectName("CSC1");
  AddCheckItem(
      debug, "3D", "N3D1", {},
      [this](bool On) {
        if (!MapCamera())
          return;
        MapCamera()->Is3D = On;
        MapCamera()->UpdateProjection();
        RenderMapFrame(true, true, false);
      },
      false);
  tropical_->AddDebugItems(*debug);
  AddItem(debug, "Menu List Variables", "MenuListVariables1", {}, [this] {
    ShowMessage(std::to_string(layerMenus_->LayerMenu->actions().size()) + " " +
                std::to_string(MapOverlayState.SweepSiteIndex));
  });
  AddItem(debug, "Meta-Debug", "MetaDebug1", {}, [] {
    // Exercises the error reporting: the raised error is reported and the program goes on.
    try {
      throw std::runtime_error("Meta-Debug test exception");
    } catch (const std::exception& error) {
      ShowMessage(error.what());
    }
  });
  QAction* upgrade = menuBar()->addAction("Upgrade to QZV3");
  upgrade->setObjectName("UpgradetoQZV31");
  connect(upgrade, &QAction::triggered, this, [this] { ShowAnnouncement(); });
}

namespace {

std::string QuickTourPage() { return ServiceUrl("product-web", "/inguide.html"); }

}  // namespace

bool TFrmMap::OpenQuickTour() {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(QuickTourPage())));
}

void TFrmMap::QuickTour1Click() {
  if (!OpenQuickTour())
    ShowMessage("The Quick Tour could not be opened: no web browser is available.\r\nIts page is " +
                QuickTourPage());
}

// A newcomer's first start opens the tour by itself. Without a browser the title says so for a
// while: a box would stand in front of the first look at the map, and of a visible job's run.
void TFrmMap::OpenFirstStartTour() {
  if (OpenQuickTour())
    return;
  constexpr int NoticeMs = 60000;
  setWindowTitle(TourUnavailableTitle);
  QTimer::singleShot(NoticeMs, this, [this] {
    if (windowTitle() == TourUnavailableTitle)
      setWindowTitle(MainWindowTitle);
  });
}

void TFrmMap::ShowAnnouncement() {
  if (!FrmQZV3)
    FrmQZV3 = new TFrmQZV3(this);
  FrmQZV3->show();
  FrmQZV3->raise();
}

}  // namespace sq

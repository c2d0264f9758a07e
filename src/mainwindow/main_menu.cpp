// The main window's menu bar, the head bar's layer buttons, the layer-order box, "Clear Map",
// full screen and the on-map layer labels' hooks (members of TFrmMap).

#include "mainwindow/map.h"
#include "mainwindow/model_probe.h"

#include "engine/frame.h"
#include "engine/map_overlays.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "foundations/globals.h"
#include "foundations/layer_settings.h"
#include "foundations/map_data.h"
#include "mainwindow/automation.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/layer_menus.h"
#include "mainwindow/local_weather_window.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_files.h"
#include "mainwindow/map_labels.h"
#include "mainwindow/map_placefile_load.h"
#include "mainwindow/map_utils.h"
#include "mainwindow/map_video.h"
#include "mainwindow/menu_items.h"
#include "foundations/program_files.h"
#include "mainwindow/office_messages.h"
#include "models/program_settings.h"
#include "mainwindow/tool_windows.h"
#include "mainwindow/tropical_controls.h"
#include "models/user_lists.h"
#include "models/text_editing.h"
#include "mainwindow/window_hints.h"
#include "panels/legend_window.h"
#include "panels/loop_controls.h"
#include "panels/map_controls.h"
#include "panels/options.h"
#include "panels/products.h"
#include "panels/window_keys.h"
#include "panels/window_placement.h"
#include "products/placefile_load.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace sq {

// Keys may be empty, which registers no shortcut. Name becomes the object name by which
// RunMenuCommand finds the action, so renaming one breaks callers that pass the old name. Menu
// owns the action and is also the connection's context, so Run is dropped together with the menu.
QAction* AddItem(QMenu* Menu, const char* Caption, const char* Name, const QKeySequence& Keys,
                 std::function<void()> Run) {
  QAction* action = Menu->addAction(Caption);
  action->setObjectName(Name);
  action->setShortcut(Keys);
  QObject::connect(action, &QAction::triggered, Menu, std::move(Run));
  return action;
}

// Connects to triggered, not toggled: Toggled runs when the item is chosen or triggered and
// receives the new check state, while a setChecked call from code moves only the tick. Code that
// sets the tick itself must therefore apply the matching effect too.
QAction* AddCheckItem(QMenu* Menu, const char* Caption, const char* Name, const QKeySequence& Keys,
                      std::function<void(bool)> Toggled, bool Checked) {
  QAction* action = Menu->addAction(Caption);
  action->setObjectName(Name);
  action->setShortcut(Keys);
  action->setCheckable(true);
  action->setChecked(Checked);
  QObject::connect(action, &QAction::triggered, Menu, std::move(Toggled));
  return action;
}

namespace {

// In pixels. The panel's fixed width and the left edge computed in FillLayerOrderPanel both use
// it, so they have to change together.
constexpr int LayerOrderPanelWidth = 220;

// Head bar controls line up from the left, before the stretch that keeps "More Tools >>" at the
// right end.
void AddToHeadBar(QWidget* HeadBar, QWidget* Control) {
  auto* layout = static_cast<QHBoxLayout*>(HeadBar->layout());
  int stretch = layout->count();
  // Walks back from the right end until the item before the index is the stretch. With two
  // buttons, the stretch and "More Tools >>", the count is 4; item 3 is a widget, item 2 is the
  // spacer, so the loop ends at 3 and the control goes in at 2, just left of the stretch.
  while (stretch > 0 && !layout->itemAt(stretch - 1)->spacerItem())
    --stretch;
  // Without any spacer the loop ends at 0, and max keeps the index from becoming -1; each control
  // would then go in at the front, in reverse order of the calls.
  layout->insertWidget(std::max(stretch - 1, 0), Control);
}

// Any pop-up menu that closes, with a choice or without, releases a layer-label button pressed
// meanwhile.
class TMenuCloseWatcher final : public QObject {
public:
  using QObject::QObject;

private:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // As a filter on the application object this sees the events of all the widgets, so the cheap
    // type test comes before the cast.
    if (Event->type() == QEvent::Hide && qobject_cast<QMenu*>(Watched))
      ScreenElementsState.LabelButtonDown = false;
    // False passes the event on to its receiver; true would swallow it and the menu would not get
    // its own hide event.
    return false;
  }
};

// Each new button lands directly before the stretch, so the order of the calls is the order on the
// bar from left to right.
QPushButton* AddHeadBarButton(QWidget* HeadBar, const char* Caption) {
  auto* button = new QPushButton(Caption, HeadBar);
  // The map keeps the keyboard: a clicked button must not take the one-key commands.
  button->setFocusPolicy(Qt::NoFocus);
  AddToHeadBar(HeadBar, button);
  return button;
}

// The broadcasting tools were never finished: their menu is there but hidden, and its items do
// nothing.
void AddBroadcastingMenu(QMenuBar& Bar) {
  QMenu* broadcasting = Bar.addMenu("Broadcasting");
  broadcasting->menuAction()->setVisible(false);
  broadcasting->addMenu("Point Conditions")->addAction("Select stations...");
  broadcasting->addMenu("Point Forecasts")->addAction("Select points...");
  QMenu* show = broadcasting->addMenu("Show Creator");
  show->addAction("Start recording new show");
  show->addAction("End recording")->setEnabled(false);
  show->addAction("Load saved show...");
}

}  // namespace

// ---- Menu bar -------------------------------------------------------------------------------

void TFrmMap::CreateMainMenu() {
  // Installed on the application rather than on single menus, so it also covers those built later,
  // such as mapMenu_ and labelMenu_, which are made on first use. The window owns the watcher.
  qApp->installEventFilter(new TMenuCloseWatcher(this));
  KeepLoopStripInFront();
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("File");
  AddItem(file, "Save Map As...", "SaveMapAs1", QKeySequence("Ctrl+S"),
          [this] { SaveMapAs1Click(); });
  AddItem(file, "Open", "Open1", {}, [this] { Open1Click(); });
  AddItem(file, "Exit", "Exit1", {}, [this] { close(); });

  QMenu* view = bar->addMenu("View");
  // F11 stands in the caption only; the empty key sequence means that the key does not come
  // through this action.
  AddItem(view, "Full Screen  (F11)", "FullScreen1", {}, [this] { ToggleFullScreen(); });
  CreateImageryItems(view);
  AddCheckItem(view, "Display Standard Background", "DisplayStandardBackground1",
               QKeySequence("Ctrl+D"), [this](bool Shown) { ShowStandardBackground(Shown); });
  CreateWindowItems(view);
  AddCheckItem(view, "Show Control Bar", "ShowControlBar1", QKeySequence("Ctrl+B"),
               [this](bool Shown) { ShowControlBar(Shown); });

  // This is the same menu object that the head bar's "Map Layers" button pops up, so both places
  // show the same entries. layerMenus_ must exist before this method runs.
  layerMenus_->LayerMenu->setTitle("Layers");
  bar->addMenu(layerMenus_->LayerMenu);

  QMenu* import = bar->addMenu("Import");
  AddItem(import, "Placefiles...", "ImportPlacefile1", QKeySequence("Ctrl+P"),
          [this] { ImportPlacefile1Click(); });
  CreateOptionsMenu();
  // Automation is installed first because the next two calls work through it. videoHost_ is
  // dereferenced here and must exist by now. Menus appear on the bar in the order of these calls.
  installs_.Set(Automation, new TAutomation(*this, *videoHost_));
  Automation->ApplySettings();
  Automation->CreateMenu(*bar);
  AddBroadcastingMenu(*bar);
  AddToolWindowMenus(*this, *bar);
  CreateHelpMenu();
  // Hidden only after it is filled, so RunMenuCommand still finds the actions when the program
  // starts in full screen.
  if (MapState.FullScreenStart)
    bar->hide();
}

// The search goes down through the bar's child menus to the action with that object name; an
// unknown name does nothing. Triggering is the same as choosing the item, so a checkable one such
// as "ShowControlBar1" flips its state instead of being set to a given one.
void TFrmMap::RunMenuCommand(const std::string& Item) {
  if (QAction* action = menuBar()->findChild<QAction*>(QString::fromStdString(Item)))
    action->trigger();
}

void TFrmMap::SaveMapAs1Click() {
  const QString name = FrmMapUtils ? FrmMapUtils->ChooseMapFileToSave(this) : QString();
  // Comes before the test for an empty name, so that a cancelled dialog passes through it as well.
  RestoreWorkingFolder();
  if (name.isEmpty())
    return;
  try {
    SaveMapFile(name.toStdString(), true, MapFiles());
  } catch (const EInOutError& error) {
    ShowMessage(error.what());
  }
}

void TFrmMap::Open1Click() {
  const QString name = FrmMapUtils ? FrmMapUtils->ChooseLayerOrMapFile(this) : QString();
  RestoreWorkingFolder();
  const std::string file = name.toStdString();
  // The extension includes its dot and is compared with exact case. A cancelled dialog gives an
  // empty path, whose extension is empty too, and so ends in the last branch.
  const std::string extension = std::filesystem::path(file).extension().string();
  if (extension == ".wlayer") {
    OpenLayerFile(file, true, *this);
  } else if (extension == ".qzmap") {
    const TMapFileResult opened = OpenMapFile(file, MapFiles());
    if (opened.Outcome == TMapFileOpen::Refused)
      ShowMessage(opened.Error);
  } else {
    return;  // a cancelled dialog or another kind of file
  }
  Automation->RecordMapStateEvent();
}

void TFrmMap::ImportPlacefile1Click() {
  // The result of new is not kept here: the constructor has to set FrmMapPlacefileLoad itself,
  // since the pointer is used right afterwards. Later calls show the same window again.
  if (!FrmMapPlacefileLoad)
    new TFrmMapPlacefileLoad(this);
  FrmMapPlacefileLoad->show();
  FrmMapPlacefileLoad->raise();
}

// Changes only the visibility of the two background layers and leaves them loaded, so showing them
// again needs no new load. A slot without a layer is skipped.
void TFrmMap::ShowStandardBackground(bool Shown) {
  for (const int slot : {MapState.WorldBackgroundSlot, MapState.DetailBackgroundSlot})
    if (const std::shared_ptr<TMapLayer> layer = WeatherMap->Layer(slot))  // slot 0 stays empty
      layer->Visible = Shown;
  RenderMapFrame(true, true, false);
}

void TFrmMap::ShowControlBar(bool Shown) {
  HeadBar->setVisible(Shown);
  HeadBar->raise();
  ArrangePanels();
}

// The window over the whole screen without head bar, menu and border; and back.
void TFrmMap::ToggleFullScreen() {
  // The head bar's visibility decides the direction, not the window's state: visible means go to
  // full screen, hidden means come back. Whatever else hides the bar, as ShowControlBar does,
  // therefore also decides what the next call does.
  const bool toFullScreen = HeadBar->isVisible();
  HeadBar->setVisible(!toFullScreen);
  menuBar()->setVisible(!toFullScreen);
  MapState.FullScreenStart = toFullScreen;
  if (toFullScreen) {
    showFullScreen();
  } else {
    // A window started with "-fullscreen" has no border until it leaves full screen.
    if (windowFlags() & Qt::FramelessWindowHint)
      SetWindowHint(*this, Qt::FramelessWindowHint, false);
    // Coming back always gives a maximized window, whatever size it had before full screen.
    showMaximized();
  }
  ArrangePanels();
  // The map takes the keys, so that F11 and Escape answer at once without a menu bar.
  activateWindow();
  DrawPanel->setFocus();
}

// What the layer menus' commands need of the window: label placement, the advisory probe and
// the placefile dialog.
TLayerMenuHooks TFrmMap::LayerMenuHooks() {
  // The hooks that capture this must not be called after the window is gone. The others work on
  // shared state and read it when they run, so Automation may be installed after the hooks are
  // built.
  TLayerMenuHooks hooks;
  hooks.PlaceCustomLabel = [](int Category, int Item) {
    MapOverlayState.LabelPlacementCategory = Category;
    MapOverlayState.LabelPlacementItem = Item;
    MapOverlayState.LabelPlacementActive = true;
  };
  hooks.ToggleAdvisoryProbe = [] {
    // The assignment's value is returned, so the caller gets the new state: from false, the probe
    // is switched on and true comes back.
    return MapClicksState.CountyProbeActive = !MapClicksState.CountyProbeActive;
  };
  hooks.SetDataProbe = SetDataProbe;
  hooks.ImportPlacefile = [this] { ImportPlacefile1Click(); };
  hooks.RecordRadarMenuEvent = [](int Product, int Site) {
    Automation->RecordRadarMenuEvent(Product, Site);
  };
  hooks.ShowRadarStatusMessage = [this](int Site) { ShowRadarStatusMessage(this, Site); };
  return hooks;
}

// ---- Head bar -------------------------------------------------------------------------------

void TFrmMap::CreateHeadBarButtons() {
  CreateMoreTools();
  auto* layers = AddHeadBarButton(HeadBar, "Map Layers");
  connect(layers, &QPushButton::clicked, this, [this] {
    // A click that arrives while the main window is still starting is ignored.
    if (FrameState.MainWindowReady)
      layerMenus_->LayerMenu->popup(QCursor::pos());
  });
  auto* placefiles = AddHeadBarButton(HeadBar, "Placefiles...");
  connect(placefiles, &QPushButton::clicked, this, [this] {
    // Rebuilt at each click, so the menu shows the placefiles as they are at that moment.
    layerMenus_->BuildPlacefileMenu();
    layerMenus_->PlacefileMenu->popup(QCursor::pos());
  });
  connect(AddHeadBarButton(HeadBar, "Layer Orders..."), &QPushButton::clicked, this,
          [this] { ShowLayerOrders(); });
  connect(AddHeadBarButton(HeadBar, "Capture \nMap"), &QPushButton::clicked, this,
          [] { Automation->CaptureMapClick(); });
  connect(AddHeadBarButton(HeadBar, "Clear Map"), &QPushButton::clicked, this,
          [this] { ClearMapClick(); });
  connect(AddHeadBarButton(HeadBar, "Set Cyclone"), &QPushButton::clicked, this,
          [this] { tropical_->SelectActiveCyclone(false, -1); });
  AddToHeadBar(HeadBar, new QLabel("Radar Loop:", HeadBar));
  LoopProductBox = new QComboBox(HeadBar);
  LoopProductBox->setFocusPolicy(Qt::NoFocus);
  // Items are added from product 0 upwards, so the box's index is the product number.
  // StartRadarLoop stores that index as it is; sorting the box or leaving out a product would make
  // it load the wrong one.
  for (int product = 0; product < LocalRadarProducts; ++product)
    LoopProductBox->addItem(
        WidgetText(ProductCategories[LocalRadarCategory].Items[std::size_t(product)].Caption));
  AddToHeadBar(HeadBar, LoopProductBox);
  connect(AddHeadBarButton(HeadBar, "Start"), &QPushButton::clicked, this,
          [this] { StartRadarLoop(); });
}

int TFrmMap::CurrentRadarSite() const { return HeadBarControls->CurrentRadarSite(); }

void TFrmMap::StartRadarLoop() {
  // Valid sites run from 0 to RadarSiteCount - 1. With a site outside that range, or without the
  // loop's catalogue item, the button does nothing.
  const int site = CurrentRadarSite();
  if (site < 0 || site >= RadarSiteCount || !CatalogueItem(RadarLoopCategory, RadarLoopItem))
    return;
  // The choice travels through the item's settings as text, so both must be written before the
  // load is requested. The third product with site 17 gives prodIdx "2" and tagIdx "17".
  SetLayerSetting(RadarLoopCategory, RadarLoopItem, "prodIdx",
                  std::to_string(LoopProductBox->currentIndex()));
  SetLayerSetting(RadarLoopCategory, RadarLoopItem, "tagIdx", std::to_string(site));
  LoadRequestedProduct(RadarLoopCategory, RadarLoopItem);
}

// ---- Layer order ----------------------------------------------------------------------------

void TFrmMap::CreateLayerOrderPanel() {
  // A tool window with this window as its parent stays in front of it and is deleted with it.
  LayerOrderPanel = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
  LayerOrderPanel->setWindowTitle("Layer Orders");
  auto* layout = new QVBoxLayout(LayerOrderPanel);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(
      new QLabel("Drag layers to change their drawing order (top: drawn last)", LayerOrderPanel));
  // Relies on the label being the first item in the layout; a widget added before it would make
  // this cast wrong.
  static_cast<QLabel*>(layout->itemAt(0)->widget())->setWordWrap(true);
  LayerOrderBox = new TLayerOrderBox(LayerOrderPanel);
  LayerOrderBox->OnOrderChanged = [this] { RenderMapFrame(true, true, false); };
  layout->addWidget(LayerOrderBox);
  LayerOrderPanel->setFixedWidth(LayerOrderPanelWidth);
  CloseOnEscape(*LayerOrderPanel);
  LayerOrderPanel->hide();
}

void TFrmMap::ShowLayerOrders() {
  // The button works as a switch: a second click closes the panel. The list is filled before it is
  // shown, so it opens with current layers and in its place.
  if (LayerOrderPanel->isVisible()) {
    LayerOrderPanel->hide();
  } else {
    FillLayerOrderPanel();
    ShowInFront(*LayerOrderPanel);
  }
  RenderMapFrame(true, true, false);
}

// Refilled where it is, without taking the keyboard from the window the user works in.
void TFrmMap::RefreshLayerOrderPanel() {
  // May be called before the panel is created. A hidden panel needs no refill, because
  // ShowLayerOrders fills it when it opens.
  if (!LayerOrderPanel || !LayerOrderPanel->isVisible())
    return;
  FillLayerOrderPanel();
  RenderMapFrame(true, true, false);
}

// The loaded layers, in the map's top right corner.
void TFrmMap::FillLayerOrderPanel() {
  LayerOrderBox->Fill(FillLayerSortItems(&bordersItem_));
  // The panel is a top-level window and moves in screen coordinates, so the map's corner has to be
  // converted first.
  const QPoint corner = DrawPanel->mapToGlobal(QPoint(DrawPanel->width(), 0));
  // Half the map's height but at least 200 pixels: a map 900 high gives 450, one 300 high gives
  // 200. With the map's right edge at x = 1920, the panel starts at 1920 - 220 - 10 = 1690, which
  // leaves a gap of 10 pixels.
  LayerOrderPanel->setFixedHeight(std::max(200, DrawPanel->height() / 2));
  LayerOrderPanel->move(corner.x() - LayerOrderPanelWidth - 10, corner.y() + 10);
}

// ---- Clear Map ------------------------------------------------------------------------------

void TFrmMap::ClearMap() {
  // Works through the separate stores in turn: radar requests, labels, placefiles, catalogue
  // layers, local radar, then the windows that describe them. Without the layer selector it throws
  // after the first three; ClearMapClick catches that.
  ClearLocalRadarRequests();
  ClearMapLabels();
  for (std::size_t slot = 0; slot < PlacefileLoadState.Placefiles.size(); ++slot)
    if (PlacefileLoadState.Placefiles[slot])
      DisablePlacefile(std::int32_t(slot));
  if (!FrmMapProducts)
    throw std::runtime_error("no layer selector");
  for (int category = 0; category < ProductCategoryCount; ++category) {
    // Local radar is held per product and site rather than as one layer per item, so the loop
    // below unloads it.
    if (category == LocalRadarCategory)
      continue;
    for (int item = 0; item < ItemCount(category); ++item)
      if (CatalogueItem(category, item)->Layer)
        FrmMapProducts->ClearLayer(category, item);
  }
  for (int product = 0; product < LocalRadarProductRows; ++product) {
    for (int site = 0; site < RadarSiteCount; ++site)
      FrmMapProducts->UnloadLocalRadar(product, site, true);
    // Once per product, after all its sites are unloaded, so the buttons are updated for the final
    // state.
    FrmMapProducts->UpdateItemButtons(LocalRadarCategory, product);
  }
  // Has to follow the unloading above, because an item that still has its layer keeps its status
  // text.
  ClearFailureTexts();
  CloseAdvisoryList();
  if (FrmMapLoopControls) {
    FrmMapLoopControls->ClearRows();
    FrmMapLoopControls->Tag = 0;
    FrmMapLoopControls->hide();
  }
  if (legendWindow_) {
    legendWindow_->Clear();
    legendWindow_->hide();
  }
  UpdateLocalRadarLabels();
  FrmMapProducts->RebuildPlacefileCategory();
  // The narrow width is set before ArrangePanels, so that the panels are laid out around the
  // strip's new size.
  Panel3->setFixedWidth(NarrowLoopStrip);
  ArrangePanels();
}

// A product whose load failed keeps no layer but shows why; a cleared map shows no such text. A
// product still loading keeps its progress.
void TFrmMap::ClearFailureTexts() {
  // One rule for both tables: the catalogue's items and the local radar items, which are stored
  // apart by product and site.
  const auto clear = [](TWeatherProductCategoryItem& Item) {
    if (!Item.Busy && !Item.Layer)
      Item.Status.clear();
  };
  for (TWeatherProductCategory& category : ProductCategories)
    std::ranges::for_each(category.Items, clear);
  for (auto& product : LocalRadarItems)
    std::ranges::for_each(product, clear);
  RepaintProductList();
}

void TFrmMap::ClearMapClick() {
  CancelRangePicks();
  try {
    ClearMap();
  } catch (const std::exception&) {
    // The text is the same for every failure. The refresh and redraw below still run, so the panel
    // and the map show what was cleared before the error.
    ShowMessage("Error clearing map.");
  }
  RefreshLayerOrderPanel();
  RenderMapFrame(true, true, false);
}

// ---- Map menu: home location and markers ---------------------------------------------------

void TFrmMap::PopupMapMenu(bool OnMarker) {
  // Built on first use and then reused. Only the marker action is kept in a member, because its
  // caption changes with each opening.
  if (!mapMenu_) {
    mapMenu_ = new QMenu(this);
    connect(mapMenu_->addAction("Set As Home Location"), &QAction::triggered, this,
            [this] { SetAsHome1Click(); });
    connect(mapMenu_->addAction("Show/Hide Home Location"), &QAction::triggered, this,
            [this] { ShowHideHomeLocation1Click(); });
    addMarker_ = mapMenu_->addAction("Add Marker");
    connect(addMarker_, &QAction::triggered, this, [this] { AddMarker1Click(); });
    connect(mapMenu_->addAction("View Current conditions/Forecast for this point"),
            &QAction::triggered, this,
            [this] { ViewCurrentconditionsForecastforthispoint1Click(); });
  }
  // The caption is also the switch that AddMarker1Click reads: it adds a marker if the text
  // contains "Add" and removes one otherwise. New wording or a translation must keep that
  // difference.
  addMarker_->setText(OnMarker ? "Remove Marker" : "Add Marker");
  mapMenu_->popup(QCursor::pos());
}

void TFrmMap::SetAsHome1Click() {
  // Uses the point where the menu was opened, since the pointer has moved to the menu item by now.
  const TMapPoint geo = MapPointToGeo(
      ScreenToMap(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y, 0, false), true);
  const auto file = PerMachineFile(HomeFileName);
  try {
    SaveHomeLocation(file, geo, NearestZoneCode(geo.X, geo.Y));
  } catch (const EInOutError& error) {
    ShowMessage(error.what());
    return;
  }
  // Read back from the file just written, so the home location in memory is what the next start
  // will load. A failed save returned above and left the previous home in use.
  LoadHomeLocation(file);
  ProgramSettings.ShowHome = true;
  MapOverlayState.ShowHome = true;
  MapOverlayState.HomeDefined = UserListsState.HomeLocation.Defined;
  MapOverlayState.HomePosition = UserListsState.HomeLocation.Position;
  RenderMapFrame(true, true, false);
  // The home weather and alerts of the new place are fetched at once.
  HomeTimer->SetInterval(50);
  RadarStatusTimer();
}

void TFrmMap::ShowHideHomeLocation1Click() {
  ProgramSettings.ShowHome = !ProgramSettings.ShowHome;
  // The overlay draws from its own copy of the setting, so both are changed together; an options
  // window that already exists reloads its settings to match.
  MapOverlayState.ShowHome = ProgramSettings.ShowHome;
  if (FrmOptions)
    FrmOptions->LoadSettings();
  RenderMapFrame(true, true, false);
}

// The local weather window for the geographic point where the map menu was opened.
void TFrmMap::ViewCurrentconditionsForecastforthispoint1Click() {
  OpenLocalWeatherAtMenuPoint(this);
}

// "Add Marker" asks for a name and places the marker where the menu was opened; "Remove Marker"
// removes the marker that was under the pointer.
void TFrmMap::AddMarker1Click() {
  // Asks until a valid name is given; false when the user cancels.
  const auto addNamedMarker = [this] {
    // Taken once, before the first question, so a name entered after several attempts still goes
    // to the same spot.
    const TMapPoint at =
        ScreenToMap(MapClicksState.MapMenuPoint.X, MapClicksState.MapMenuPoint.Y, 0, false);
    for (;;) {
      bool accepted = false;
      const QString name = QInputDialog::getText(
          this, "New Marker", "Please enter the name of your new marker:", QLineEdit::Normal,
          QString(), &accepted);
      if (!accepted)
        return false;
      const std::string text = TextFromWidget(name);
      if (IsValidMarkerName(text)) {
        AddMarker(at, text);
        return true;
      }
      ShowMessage("Please enter a valid marker name");
    }
  };
  // Stays set while the name dialog is open. The result is kept in a variable so that the flag is
  // reset before any return, also after a cancel.
  TextEditingState.EditingText = true;
  const bool changed = addMarker_->text().contains("Add")
                           ? addNamedMarker()
                           : RemoveMarker(MapClicksState.MarkerUnderCursor);
  TextEditingState.EditingText = false;
  // A cancelled dialog or a removal that found no marker leaves the file and the map as they were.
  if (!changed)
    return;
  // A failed save is only reported: the change stays in memory and is still drawn below.
  try {
    SaveMarkers(PerMachineFile(MarkersFileName));
  } catch (const EInOutError& error) {
    ShowMessage(error.what());
  }
  ShowMarkers();
  RenderMapFrame(true, true, false);
}

// The overlay holds its own copy of positions and names, rebuilt from nothing, so this has to run
// after each change to the user's markers.
void TFrmMap::ShowMarkers() {
  MapOverlayState.Markers.clear();
  for (const TMapMarker& marker : UserListsState.Markers)
    MapOverlayState.Markers.push_back({marker.Position, marker.Name});
}

// ---- Placefile list and labels --------------------------------------------------------------

void TFrmMap::SavePlacefileList() {
  // Until the stored list has been read, the loaded placefiles are not the whole list, and saving
  // them would overwrite entries not yet seen.
  if (!placefileListRead_)
    return;
  std::vector<TPlacefileListEntry> entries;
  for (const auto& layer : PlacefileLoadState.Placefiles)
    if (layer)
      entries.push_back(MakePlacefileListEntry(layer->Source, layer->Title, layer->Visible));
  try {
    // The prefix is needed: inside the class the plain name means this method, which takes no
    // arguments.
    sq::SavePlacefileList(PerMachineFile(PlacefileListFileName), entries);
  } catch (const EInOutError& error) {
    ShowMessage(error.what());
  }
}

void TFrmMap::ApplyMapLabelSettings(int Category, int Item) {
  // Without the prefix this would call itself without end.
  sq::ApplyMapLabelSettings(Category, Item);
}

void TFrmMap::PlaceItemLegend(int Category, int Item) {
  const TWeatherProductCategoryItem* item = CatalogueItem(Category, Item);
  if (!legendWindow_ || !item || !item->Layer)
    return;
  // The condition tests whether the setting is present, not its value: a stored false still places
  // the legend, with false passed on, while a missing setting leaves it where it is.
  if (const std::optional<bool> underLabel =
          ReadLayerSteering(item->Settings, true).LegendUnderLabel)
    legendWindow_->PlaceEntries(item->Layer.get(), *underLabel);
}

// A press on a layer label's button opens that product's layer menu once the button is up.
void TFrmMap::FinishLabelButton() {
  // The flag is set by the press. If a menu closed in between, TMenuCloseWatcher has already
  // cleared it and the release opens nothing.
  if (!ScreenElementsState.LabelButtonDown)
    return;
  ScreenElementsState.LabelButtonDown = false;
  if (!labelMenu_)
    labelMenu_ = new QMenu(this);
  layerMenus_->BuildLayerMenu(labelMenu_, ScreenElementsState.LabelButtonIndex,
                              ScreenElementsState.LabelButtonCategory);
  // A product without menu entries gets no empty pop-up.
  if (!labelMenu_->isEmpty())
    labelMenu_->popup(QCursor::pos());
}

}  // namespace sq

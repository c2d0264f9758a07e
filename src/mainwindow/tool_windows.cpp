/*
 * Opens the side windows of the main window and connects them to it. An opener makes its window
 * when the global pointer is still null and then shows it; the GPS readout is instead made along
 * with the menus. The new expressions store nothing here, and the code goes on with the global
 * pointers, so it depends on the constructors setting them. The windows act on the map through
 * callbacks that hold the main window by reference, which must therefore outlive them.
 */
#include "mainwindow/tool_windows.h"

#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "foundations/globals.h"
#include "mainwindow/automation.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/map.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_utils.h"
#include "mainwindow/menu_items.h"
#include "foundations/palettes.h"
#include "foundations/program_files.h"
#include "models/user_lists.h"
#include "panels/gps_display.h"
#include "panels/map_layerdefeditor.h"
#include "panels/options.h"
#include "panels/palette_editor.h"
#include "panels/products.h"
#include "panels/ruler.h"
#include "panels/shapefiles.h"
#include "panels/window_placement.h"

#include <QMenu>
#include <QMenuBar>

namespace sq {

namespace {

// The bar's menu of that title; a new one at the end when there is none.
QMenu* MenuTitled(QMenuBar& Bar, const QString& Title) {
  // The text has to match exactly, an "&" for a shortcut included; otherwise a further menu is
  // added.
  for (QAction* action : Bar.actions())
    if (action->menu() && action->text() == Title)
      return action->menu();
  return Bar.addMenu(Title);
}

// Collects the actions the settings dialog can trigger elsewhere in the program. The callbacks
// read the global windows and settings when they run, not when they are built, so they see later
// changes.
TOptionsHooks OptionsHooks(TFrmMap& Window) {
  TOptionsHooks hooks;
  hooks.UpdateShapeLayers = [] { UpdateShapeLayers(); };
  hooks.DrawFrame = [&Window] { Window.RenderMapFrame(true, true, false); };
  hooks.CollapseSelector = [] {
    if (FrmMapProducts)
      FrmMapProducts->CollapseAll();
  };
  hooks.HideDeadBuoys = [](bool HideDead) {
    if (HideDead)
      MarkBuoysWithData(MapState.CacheFolder + "Buoys.status");
    else
      ShowAllBuoys();
  };
  hooks.LoadCustomLogo = [] {
    const TProgramSettings& s = ProgramSettings;
    // Only the part of LogoFile before the first NUL is the name; without a NUL, find gives npos
    // and the whole string is used.
    LoadCustomLogo(s.DefaultLogo, s.LogoFile.substr(0, s.LogoFile.find('\0')), s.LogoLeft,
                   s.LogoTop);
  };
  hooks.SaveMarkers = [] { SaveMarkers(PerMachineFile(MarkersFileName)); };
  hooks.ImageryCacheFolder = MapState.BackgroundCacheFolder;
  hooks.OpenGeoreferenceFile = []() -> std::string {
    // An empty result stands for no choice, whether the dialog is unavailable, cancelled or closed
    // without a file.
    if (!FrmMapUtils)
      return {};
    QFileDialog* open = FrmMapUtils->GeoreferenceDialog();
    // The dialog is borrowed from FrmMapUtils and put under the settings window while it runs. The
    // flags are passed along because setParent with a parent alone would clear them and make the
    // dialog an embedded child.
    open->setParent(FrmOptions, open->windowFlags());
    const bool chosen = open->exec() == QDialog::Accepted && !open->selectedFiles().isEmpty();
    // Made parentless again, because a dialog left under the settings window would be deleted with
    // it while FrmMapUtils could still hand it out.
    open->setParent(nullptr, open->windowFlags());
    return chosen ? open->selectedFiles().first().toStdString() : std::string();
  };
  return hooks;
}

}  // namespace

// Meant to run once per main window: another call would add the items again and make a second GPS
// readout.
void AddToolWindowMenus(TFrmMap& Window, QMenuBar& Bar) {
  AddItem(MenuTitled(Bar, "Import"), "Shapefiles...", "Shapefiles1", QKeySequence("Ctrl+Alt+S"),
          [&Window] {
            if (!FrmMapShapefiles)
              new TFrmMapShapefiles(
                  &Window,
                  [] {
                    // A failed save ends in a message here, so the exception does not pass into
                    // the shapefile window that made the call.
                    try {
                      SaveUserShapefiles(PerMachineFile(ShapefileListFileName));
                    } catch (const std::exception& error) {
                      ShowMessage(std::string("Error: ") + error.what());
                    }
                  },
                  [&Window] { Window.RenderMapFrame(true, false, false); });
            ShowInFront(*FrmMapShapefiles);
          });
  QMenu* options = MenuTitled(Bar, "Options");
  AddItem(options, "Palette Editor", "PaletteEditor1", {}, [&Window] {
    if (!FrmMapPaletteEditor)
      new TFrmMapPaletteEditor(&Window, UserPaletteFolder());
    ShowInFront(*FrmMapPaletteEditor);
  });
  AddItem(options, "Settings", "Options1", QKeySequence("Ctrl+O"),
          [&Window] { ShowSettingsWindow(Window); });

  // One item both starts and stops the GPS. It is made before the readout, whose caption callback
  // needs it, and its handler can use FrmGPS unchecked because the readout exists before the user
  // can reach the menu.
  QAction* start = AddItem(MenuTitled(Bar, "GPS"), "Start", "Start1", QKeySequence("Ctrl+G"), [] {
    if (FrmGPS->IsGPSRunning())
      FrmGPS->StopGPS();
    else
      FrmGPS->StartGPS("", -1);
  });
  // The readout exists, hidden, from the start: the map draws its mark and track.
  new TFrmGPS(
      &Window, [&Window] { Window.RenderMapFrame(true, false, false); },
      [start](const QString& Caption) { start->setText(Caption); },
      [](const TMapPoint& At) {
        // The view centre holds Y with the opposite sign of the map point: a Y of 40 is stored as
        // -40. Publishing comes after both coordinates are set, so no half-moved view goes out.
        MapView.ViewCenterX = At.X;
        MapView.ViewCenterY = -At.Y;
        PublishRenderView();
      });
}

void ShowGpsReadout(TFrmMap& Window, const TPoint& At) {
  if (!FrmGPS)
    return;
  // A readout already shown stays where the user has it.
  TPoint corner;
  // The corner is in panel pixels and is turned into screen coordinates, which move expects of a
  // window. If PlacePopup finds no place, the readout opens where it last was.
  if (!FrmGPS->isVisible() &&
      PlacePopup(At, FrmGPS->width(), FrmGPS->height(), Window.DrawPanel->width(),
                 Window.DrawPanel->height(), corner))
    FrmGPS->move(Window.DrawPanel->mapToGlobal(QPoint(corner.X, corner.Y)));
  ShowInFront(*FrmGPS);
}

void ShowSettingsWindow(TFrmMap& Window) {
  if (!FrmOptions)
    new TFrmOptions(&Window, OptionsHooks(Window));
  ShowInFront(*FrmOptions);
}

void ShowCompressionSettings(TFrmMap& Window) {
  ShowSettingsWindow(Window);
  // FrmOptions can be used without a check because the call above has made it if needed.
  FrmOptions->ShowVideoPage();
}

// The ruler first opens over the map's top right corner, under the "More Tools" panel that holds
// its button, clear of the menu bar and the head bar.
void PlaceRulerOverMap(TFrmMap& Window) {
  constexpr int Margin = 10;
  const QWidget& map = *Window.DrawPanel;
  // A hidden panel takes no room and counts as height 0.
  const int top = Window.Panel1->isVisible() ? Window.Panel1->height() : 0;
  // The frame width is subtracted so that the window border stays inside the map too. With a map
  // 1000 wide, a ruler 250 wide and a panel 60 high, the ruler goes to (740, 70) in the panel.
  FrmMapRuler->move(map.mapToGlobal(
      QPoint(map.width() - FrmMapRuler->frameGeometry().width() - Margin, top + Margin)));
}

void ShowRulerWindow(TFrmMap& Window) {
  if (!FrmMapRuler) {
    new TFrmMapRuler(&Window, [&Window] { Window.RenderMapFrame(true, false, false); });
    // Placed only when made, so a ruler the user has moved reopens where it was left.
    PlaceRulerOverMap(Window);
  }
  ShowInFront(*FrmMapRuler);
}

void EditLayerSettings(TFrmMap& Window, int Category, int Item) {
  // Besides ignoring other rows, this keeps invalid numbers away from the catalogue indexing in
  // the hooks below.
  if (!IsCatalogueProduct(Category, Item))
    return;
  if (!FrmMapProductsLayerDefinitionsEditor) {
    TLayerEditorHooks hooks;
    // The edited item comes in as arguments and is not captured, because the one editor serves
    // whichever item is opened later. The redraw stands last so that it shows the legend, settings
    // and stacking order together.
    hooks.ApplyLayerSettings = [&Window](int EditedCategory, int EditedItem) {
      Window.PlaceItemLegend(EditedCategory, EditedItem);
      ApplyLayerSettings(
          ProductCategories[std::size_t(EditedCategory)].Items[std::size_t(EditedItem)]);
      Window.ApplyItemZIndex(EditedCategory, EditedItem);
      Window.RenderMapFrame(true, false, false);
    };
    hooks.ApplyMapLabelSettings = [&Window](int EditedCategory, int EditedItem) {
      Window.ApplyMapLabelSettings(EditedCategory, EditedItem);
    };
    hooks.RecordMapStateEvent = [] {
      // Checked at each call, since Automation may be null.
      if (Automation)
        Automation->RecordMapStateEvent();
    };
    new TFrmMapProductsLayerDefinitionsEditor(&Window, std::move(hooks));
  }
  FrmMapProductsLayerDefinitionsEditor->EditLayer(Category, Item);
  FrmMapProductsLayerDefinitionsEditor->activateWindow();
}

}  // namespace sq

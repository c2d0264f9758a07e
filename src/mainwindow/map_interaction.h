#pragma once
// What the map's pointer, key and find handlers need of the main window around them: the point
// layers, the frame and the timers, the view's follow-up work, and the menus and windows a click
// or a key opens. The main window derives from TMapInteractionHost and installs itself. The
// layers, frames, timers, outline layers, messages and the ruler's tool default to the engine's
// and the base map's own state; every other operation defaults to doing nothing, so a window that
// does not exist yet simply does not open.

#include <cstdint>
#include <string>

#include "foundations/coordinates.h"

namespace sq {

class TMapShapeLayer;

// The head-bar switches of the three point layers.
enum class TPointLayerKind { RadarSitePoints, StationPoints, BuoyPoints };

class TMapInteractionHost {
public:
  virtual ~TMapInteractionHost() = default;

  // Point layers of the base map (null while they do not exist).
  virtual TMapShapeLayer* RadarSitesLayer();
  virtual TMapShapeLayer* StationsLayer();
  virtual TMapShapeLayer* BuoysLayer();
  virtual TMapShapeLayer* OverlayLayer();  // the GPS mark

  // Frames, timers and the view's follow-up work.
  virtual void DrawFrame(bool DrawNavigator, bool RefreshCache);
  virtual void SetRenderTimerInterval(int Milliseconds);
  virtual void EnableScrollStop() {}
  virtual void StartLabeler(bool Synchronous) {}
  virtual void UpdateShapeLayers();
  virtual void ResolveStormAttributeOverlaps() {}
  virtual void UpdateStormAttributeShapes(bool Hover) {}
  virtual void RecordCameraEvent() {}
  virtual void SetHandCursor(bool Hand) {}
  virtual void FocusMap() {}
  virtual void ShowMessage(const std::string& Text);

  // Head bar and panels.
  virtual void StyleLayerButton(TPointLayerKind Kind, bool On) {}
  virtual void SelectRadarSiteInHeadBar(int Site) {}
  virtual void ArrangePanels() {}
  virtual void CollapseProductsPanel() {}
  virtual void ShowLayerOrders() {}
  virtual void ToggleFullScreen() {}
  virtual bool MenuBarShown() { return true; }
  // The main menu's shortcut rows, by their items' names ("Start1", "t1", ...).
  virtual void RunMenuCommand(const std::string& Item) {}
  virtual void SetProductsPanelOpacity(std::uint8_t Target) {}
  virtual void RepaintProductsPanel() {}
  // The products panel's rectangle in screen coordinates, Right = Left + Width and Bottom = Top +
  // Height; false when the panel does not exist.
  virtual bool ProductsPanelRect(TRect& Rect) { return false; }
  // The pointer's position on the screen.
  virtual TPoint ScreenCursor() { return {}; }
  virtual void EnableCountySelect() {}
  virtual void HideRadarSelector() {}
  // Whether a text box of a side window (advisory filter, local weather entries) has the focus.
  virtual bool SideTextBoxFocused() { return false; }

  // Menus and windows that clicks open. X, Y are panel pixels.
  virtual void CloseMapPopups() {}
  virtual void ShowRadarMenu(int Site, int X, int Y) {}
  virtual void ShowStationMenu(int Station, int X, int Y) {}
  virtual void OpenLocalStation(const std::string& Id) {}
  // The same in a new window: an open local weather window is freed first.
  virtual void OpenLocalStationInNewWindow(const std::string& Id) {}
  virtual void OpenBuoyExplorer(int Buoy) {}
  virtual void ShowShipObservation(int Report) {}
  virtual void ShowTextWindow(const std::string& Text, const std::string& Title) {}
  virtual void ShowTropicalMenu(int System, int X, int Y) {}
  virtual void ShowGpsReadout(const TPoint& At) {}
  virtual void PopupMapMenu(int X, int Y, bool OnMarker) {}
  virtual void ShowStormReportPopup(int Report) {}
  virtual void ShowTropicalAdvisory(int System) {}
  // Opens the layer menu of the layer label whose button went down, when one did.
  virtual void FinishLabelButton() {}
  // Says in the window's title, while a range pick runs, how to make it or leave it.
  virtual void ShowRangePickHint(bool Picking) {}

  // The ruler window's tool (0 line, 1 path, 2 circle), −1 while it is not shown; its distance
  // read-outs are recomputed after the map changed a figure.
  virtual int RulerTool();
  virtual void UpdateRulerDistances(int Tool) {}

  // Product lists of product assembly, as far as the handlers need them.
  virtual int StormReportUnderCursor() { return -1; }
  virtual int StormCellUnderCursor() { return -1; }
  virtual void ToggleStormCellPin(int Cell) {}
  // Sets the hover flag of that cell (−1: none) and clears it on every other cell not pinned.
  virtual void HoverStormCell(int Cell) {}
  // The ship reports: their count and each one's position (X longitude, Y latitude).
  virtual int ShipReportCount() { return 0; }
  virtual TMapPoint ShipReportPosition(int Report) { return {}; }
  // The text of entry Index of the list behind a warning (category 2, item 1) or significant
  // weather advisory (2, 3) label.
  virtual std::string ListedProductText(int Category, int Item, int Index) { return {}; }
  // Shows the advisories of a county (FIPS code) that advisories cover in the advisory list when
  // that list exists; true when the list took the selection (the county probe then ends).
  virtual bool ShowCountyAdvisories(int FipsCode) { return false; }
  // Downloads the text of the county advisory with this feed id and shows it once it arrives.
  virtual void OpenAdvisoryText(const std::string& Id) {}
};

// The host the handlers use; a host that does nothing until the main window installs itself.
TMapInteractionHost& InteractionHost();
void InstallInteractionHost(TMapInteractionHost* Host);

// The shape layer of a catalogue item; null when the item has none (or, with VisibleOnly, when
// it is hidden).
TMapShapeLayer* CatalogueShapeLayer(int Category, int Item, bool VisibleOnly);
// A random integer from 0 to Range − 1 (the odds of the handlers' occasional work).
int RandomBelow(int Range);

// Installs the frame's camera flights and screen effects stages and the navigator's hold actions,
// with the follow-up work of an ended flight (labels, outline layers, camera event) and of a held
// zoom button (storm-attribute overlaps) going to the installed host.
void InstallMapInteractionStages();

}  // namespace sq

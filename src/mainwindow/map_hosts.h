#pragma once
// The main window's host objects, each the window's side of one interface: opening map files,
// the layer selector's panel host and the map interaction. Private to the main window's files.

#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/product_panel_host.h"

namespace sq {

// What opening a map file needs of the window: the catalogue, the view and the layer list.
class TFrmMap::MapFileHost final : public TMapFileHost {
public:
  explicit MapFileHost(TFrmMap& Window) : window_(Window) {}

  int ItemCount(int Category) const override;
  TLayerSettings& ItemSettings(int Category, int Item) override;
  void LoadProduct(int Category, int Item, bool Downloaded, bool Visible) override;
  void ClearMap() override;
  double ViewCenterX() const override;
  double ViewCenterY() const override;
  double MapScale() const override;
  void QueueCameraFlight(const TMapPoint& Target, int DurationMs, bool ZoomOutIn,
                         double TargetScale) override;
  void SetView(double CenterX, double CenterY, double Scale) override;
  void ViewChanged() override;
  bool ItemSaved(int Category, int Item) const override;
  bool LocalRadarLayerVisible(int Product, int Site) const override;

private:
  TFrmMap& window_;
};

// The main window's half of the layer selector's host: the view, the legend and the layout.
class TFrmMap::PanelHost final : public TCatalogueProductPanelHost {
public:
  explicit PanelHost(TFrmMap& Window) : window_(Window) {}

  int CurrentRadarSite() const override;
  void RecordCatalogueEvent(int Category, int Item) override;
  void RenderMapFrame(bool DrawNavigator, bool RefreshCache, bool DuringVideo) override;
  void RemoveLegendEntry(TMapLayer& Layer) override;
  void ArrangePanels() override;
  void FocusMainWindow() override;
  void ShowTextList(int Kind, bool Rebuild) override;
  bool StormAttributeListCurrent() const override;
  void ShowItemOptions(int Row, int Col) override;
  void EditLayerSettings(int Row, int Col) override;
  void FreeMapLabel(int Category, int Item) override;
  void UpdateLocalRadarLabels() override;
  void SelectRadarSite(int Site) override;
  void SavePlacefileList() override;
  bool RedrawPanels() const override;
  void StartRangeSelection() override;
  // The advisory probe of row 2; the data probe of a forecast grid item in the other rows.
  void ProbeItem(int Row, int Col) override;

private:
  TFrmMap& window_;
};

// The main window's half of the map interaction: its timers, panels, menus and the map panel.
class TFrmMap::InteractionHost final : public TMapInteractionHost {
public:
  explicit InteractionHost(TFrmMap& Window) : window_(Window) {}

  void EnableScrollStop() override;
  void RecordCameraEvent() override;
  void StartLabeler(bool Synchronous) override;
  void ArrangePanels() override;
  void FocusMap() override;
  void SetHandCursor(bool Hand) override;
  bool MenuBarShown() override;
  void RunMenuCommand(const std::string& Item) override;
  void ShowLayerOrders() override;
  void StyleLayerButton(TPointLayerKind Kind, bool On) override;
  void SelectRadarSiteInHeadBar(int Site) override;
  void ToggleFullScreen() override;
  void CollapseProductsPanel() override;
  void RepaintProductsPanel() override;
  bool ProductsPanelRect(TRect& Rect) override;
  void SetProductsPanelOpacity(std::uint8_t Target) override;
  void HideRadarSelector() override;
  void FinishLabelButton() override;
  void ShowRangePickHint(bool Picking) override;
  void ShowGpsReadout(const TPoint& At) override;
  void UpdateRulerDistances(int Tool) override;
  void PopupMapMenu(int, int, bool OnMarker) override;
  void ShowRadarMenu(int Site, int X, int Y) override;
  void ShowStationMenu(int Station, int X, int Y) override;
  void ShowTropicalMenu(int System, int, int) override;
  void ShowTropicalAdvisory(int System) override;
  void ShowTextWindow(const std::string& Text, const std::string& Title) override;
  void EnableCountySelect() override;
  bool ShowCountyAdvisories(int FipsCode) override;
  void OpenAdvisoryText(const std::string& Id) override;
  int ShipReportCount() override;
  void OpenBuoyExplorer(int Buoy) override;
  void OpenLocalStation(const std::string& Id) override;
  void OpenLocalStationInNewWindow(const std::string& Id) override;
  bool SideTextBoxFocused() override;
  void ShowShipObservation(int Report) override;
  TMapPoint ShipReportPosition(int Report) override;
  std::string ListedProductText(int Category, int Item, int Index) override;
  TPoint ScreenCursor() override;
  void ResolveStormAttributeOverlaps() override;
  void UpdateStormAttributeShapes(bool BuildCones) override;
  int StormReportUnderCursor() override;
  int StormCellUnderCursor() override;
  void ToggleStormCellPin(int Cell) override;
  void HoverStormCell(int Cell) override;
  void ShowStormReportPopup(int Report) override;
  void CloseMapPopups() override;

private:
  TFrmMap& window_;
};

}  // namespace sq

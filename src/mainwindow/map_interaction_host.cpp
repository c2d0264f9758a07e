/*
 * Passes the requests of the map's pointer, key and find handlers on to the main window, its
 * panels and menus, and the storm and observation products. Most methods hold no state and decide
 * little; they differ in what happens when their target is not there. A panel that has not been
 * made is tested for and the request dropped, whereas the station menu and the ship observation
 * window are made on first use and kept. The timers, Automation, the draw panel and the tropical
 * controls are used without a test, so they must exist before a handler calls in.
 */
#include "mainwindow/map_hosts.h"

#include "engine/frame.h"
#include "foundations/globals.h"
#include "mainwindow/advisory_text.h"
#include "mainwindow/automation.h"
#include "mainwindow/buoy_explorer_windows.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/layer_menus.h"
#include "mainwindow/local_weather_window.h"
#include "mainwindow/office_messages.h"
#include "mainwindow/severe_weather.h"
#include "mainwindow/tool_windows.h"
#include "mainwindow/tropical_controls.h"
#include "mainwindow/warning_product_links.h"
#include "panels/advisory_list.h"
#include "panels/products.h"
#include "panels/radar_select.h"
#include "panels/ruler.h"
#include "panels/ship_observations.h"
#include "panels/sr_info.h"
#include "products/observation_products.h"
#include "products/severe_products.h"

#include <QCursor>
#include <QMenuBar>

namespace sq {

void TFrmMap::InteractionHost::EnableScrollStop() { window_.ScrollStop->SetEnabled(true); }

void TFrmMap::InteractionHost::RecordCameraEvent() { Automation->RecordCameraEvent(); }

void TFrmMap::InteractionHost::StartLabeler(bool Synchronous) { window_.StartLabeler(Synchronous); }

void TFrmMap::InteractionHost::ArrangePanels() { window_.ArrangePanels(); }

void TFrmMap::InteractionHost::FocusMap() {
  window_.DrawPanel->setFocus();
  window_.RaiseLoopStrip();
}

void TFrmMap::InteractionHost::SetHandCursor(bool Hand) { window_.SetMapCursor(Hand); }

bool TFrmMap::InteractionHost::MenuBarShown() { return window_.menuBar()->isVisible(); }

void TFrmMap::InteractionHost::RunMenuCommand(const std::string& Item) {
  window_.RunMenuCommand(Item);
}

void TFrmMap::InteractionHost::ShowLayerOrders() { window_.ShowLayerOrders(); }

// Without a head bar only the button's look goes without an update; the layer's own visibility is
// not touched here.
void TFrmMap::InteractionHost::StyleLayerButton(TPointLayerKind Kind, bool On) {
  if (HeadBarControls)
    HeadBarControls->StyleLayerButton(Kind, On);
}

void TFrmMap::InteractionHost::SelectRadarSiteInHeadBar(int Site) {
  if (HeadBarControls)
    HeadBarControls->SelectRadarSite(Site);
}

void TFrmMap::InteractionHost::ToggleFullScreen() { window_.ToggleFullScreen(); }

void TFrmMap::InteractionHost::CollapseProductsPanel() {
  if (FrmMapProducts)
    FrmMapProducts->CollapseAll();
}

void TFrmMap::InteractionHost::RepaintProductsPanel() {
  if (FrmMapProducts)
    FrmMapProducts->repaint();
}

// A hidden panel counts as absent. On false Rect keeps what the caller put there, so the result
// must be tested before Rect is read.
bool TFrmMap::InteractionHost::ProductsPanelRect(TRect& Rect) {
  if (!FrmMapProducts || !FrmMapProducts->isVisible())
    return false;
  // Both edges belong to the panel: Left + Width and Top + Height are still over it.
  const QRect r(FrmMapProducts->mapToGlobal(QPoint(0, 0)), FrmMapProducts->size());
  // QRect::right() and bottom() give the last pixel inside, one less than wanted here, so the
  // edges are summed by hand: left 100 and width 300 give Right 400, not 399.
  Rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return true;
}

void TFrmMap::InteractionHost::SetProductsPanelOpacity(std::uint8_t Target) {
  if (FrmMapProducts)
    FrmMapProducts->SetTargetOpacity(Target);
}

void TFrmMap::InteractionHost::HideRadarSelector() {
  if (FrmMapRadarSelector)
    FrmMapRadarSelector->hide();
}

void TFrmMap::InteractionHost::FinishLabelButton() { window_.FinishLabelButton(); }

void TFrmMap::InteractionHost::ShowRangePickHint(bool Picking) {
  window_.setWindowTitle(Picking ? RangePickTitle : MainWindowTitle);
}

void TFrmMap::InteractionHost::ShowGpsReadout(const TPoint& At) { sq::ShowGpsReadout(window_, At); }

void TFrmMap::InteractionHost::UpdateRulerDistances(int Tool) {
  if (FrmMapRuler)
    FrmMapRuler->UpdateDistances(Tool);
}

// The click position is not used; the window is told only whether a marker was hit.
void TFrmMap::InteractionHost::PopupMapMenu(int, int, bool OnMarker) {
  window_.PopupMapMenu(OnMarker);
}

// X and Y count from the draw panel's corner while the menu opens at a screen position, hence
// mapToGlobal.
void TFrmMap::InteractionHost::ShowRadarMenu(int Site, int X, int Y) {
  if (window_.layerMenus_)
    window_.layerMenus_->PopupRadarMenu(Site, window_.DrawPanel->mapToGlobal(QPoint(X, Y)));
}

// The menu is built at the first request and serves all later ones; PopupFor gives it the station
// each time.
void TFrmMap::InteractionHost::ShowStationMenu(int Station, int X, int Y) {
  if (!window_.stationMenu_)
    window_.stationMenu_ = new TStationMenu(&window_);
  window_.stationMenu_->PopupFor(Station, window_.DrawPanel->mapToGlobal(QPoint(X, Y)));
}

// Opens where the pointer is at the time of the call, not at the click position handed in.
void TFrmMap::InteractionHost::ShowTropicalMenu(int System, int, int) {
  window_.tropical_->ShowTropicalMenu(System, QCursor::pos());
}

void TFrmMap::InteractionHost::ShowTropicalAdvisory(int System) {
  window_.tropical_->ShowTropicalAdvisory(System);
}

void TFrmMap::InteractionHost::ShowTextWindow(const std::string& Text, const std::string& Title) {
  sq::ShowTextWindow(Text, Title, false);
}

void TFrmMap::InteractionHost::EnableCountySelect() { window_.CountySelect->SetEnabled(true); }

// False lets the county probe go on. The list is brought up before the selection is tried, so it
// is shown even when SelectCounty then returns false.
bool TFrmMap::InteractionHost::ShowCountyAdvisories(int FipsCode) {
  if (!window_.advisoryList_)
    return false;
  window_.ShowAdvisoryList();
  return window_.advisoryList_->SelectCounty(FipsCode);
}

// The sq:: is needed: the bare name would find this method first, which would then call itself
// without end. The same holds for the storm cell pin and hover methods below.
void TFrmMap::InteractionHost::OpenAdvisoryText(const std::string& Id) { sq::OpenAdvisoryText(Id); }

int TFrmMap::InteractionHost::ShipReportCount() {
  return int(ObservationProductsState.ShipObservations.size());
}

void TFrmMap::InteractionHost::OpenBuoyExplorer(int Buoy) {
  OpenBuoyExplorerWindow(&window_, Buoy);
}

void TFrmMap::InteractionHost::OpenLocalStation(const std::string& Id) {
  OpenLocalWeatherStation(&window_, Id);
}

void TFrmMap::InteractionHost::OpenLocalStationInNewWindow(const std::string& Id) {
  OpenLocalWeatherStationInNewWindow(&window_, Id);
}

bool TFrmMap::InteractionHost::SideTextBoxFocused() { return LocalWeatherEntryFocused(); }

// CloseMapPopups only hides this window, so a later report reuses the same one.
void TFrmMap::InteractionHost::ShowShipObservation(int Report) {
  if (!FrmMapShipObs)
    FrmMapShipObs = new TFrmMapShipObs(&window_);
  FrmMapShipObs->ShowObservation(Report);
}

// With three reports, 0 to 2 give a position; 3 or −1 gives a default point, which does not tell
// the caller that the index was bad. The sign is tested before the cast, as −1 would turn into a
// huge std::size_t.
TMapPoint TFrmMap::InteractionHost::ShipReportPosition(int Report) {
  return Report >= 0 && std::size_t(Report) < ObservationProductsState.ShipObservations.size()
             ? ObservationProductsState.ShipObservations[std::size_t(Report)].Position
             : TMapPoint{};
}

// Only labels of the warnings category have a listed text here; another category gives an empty
// string, whatever Item and Index are.
std::string TFrmMap::InteractionHost::ListedProductText(int Category, int Item, int Index) {
  return Category == WarningsCategory ? ListedWarningText(Item, Index) : std::string();
}

TPoint TFrmMap::InteractionHost::ScreenCursor() {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void TFrmMap::InteractionHost::ResolveStormAttributeOverlaps() { ResolveStormCellOverlaps(); }

// The flag that the interface names Hover arrives here as BuildCones and is passed on unchanged.
void TFrmMap::InteractionHost::UpdateStormAttributeShapes(bool BuildCones) {
  UpdateStormCellShapes(BuildCones);
}

// The hit test uses the pointer position kept in FrameState, not the live one that ScreenCursor
// reads, so that record must be current before the call. The storm cell test below relies on it
// too.
int TFrmMap::InteractionHost::StormReportUnderCursor() {
  return StormReportAtPoint(FrameState.CursorPos);
}

int TFrmMap::InteractionHost::StormCellUnderCursor() {
  return StormCellAtPoint(FrameState.CursorPos);
}

void TFrmMap::InteractionHost::ToggleStormCellPin(int Cell) { sq::ToggleStormCellPin(Cell); }

void TFrmMap::InteractionHost::HoverStormCell(int Cell) { sq::HoverStormCell(Cell); }

void TFrmMap::InteractionHost::ShowStormReportPopup(int Report) {
  window_.ShowStormReportPopup(Report);
}

// Both windows are hidden, not freed, so their pointers stay valid for the next click.
void TFrmMap::InteractionHost::CloseMapPopups() {
  if (FrmMapSrInfo)
    FrmMapSrInfo->hide();
  if (FrmMapShipObs)
    FrmMapShipObs->hide();
}

}  // namespace sq

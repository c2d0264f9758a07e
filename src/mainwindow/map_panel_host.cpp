/*
 * Forwards the host's calls to the main window, to free functions of the program or to shared
 * state, and keeps no results itself. Some calls pick their target from a category row and an item
 * within it.
 */
#include "mainwindow/map_hosts.h"

#include "engine/map_overlays.h"
#include "mainwindow/automation.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/layer_menus.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_labels.h"
#include "mainwindow/model_probe.h"
#include "mainwindow/severe_weather.h"
#include "mainwindow/tool_windows.h"
#include "models/program_settings.h"
#include "products/animation_loops.h"
#include "products/severe_products.h"
#include "products/warning_products.h"

namespace sq {

int TFrmMap::PanelHost::CurrentRadarSite() const { return window_.CurrentRadarSite(); }

void TFrmMap::PanelHost::RecordCatalogueEvent(int Category, int Item) {
  Automation->RecordCatalogueEvent(Category, Item);
}

void TFrmMap::PanelHost::RenderMapFrame(bool DrawNavigator, bool RefreshCache, bool DuringVideo) {
  window_.RenderMapFrame(DrawNavigator, RefreshCache, DuringVideo);
}

void TFrmMap::PanelHost::RemoveLegendEntry(TMapLayer& Layer) { window_.RemoveLayerLegend(Layer); }

void TFrmMap::PanelHost::ArrangePanels() { window_.ArrangePanels(); }

void TFrmMap::PanelHost::FocusMainWindow() {
  window_.activateWindow();
  window_.RaiseLoopStrip();
}

// Rebuild matters only for the storm attribute list, which is shown for every Kind other than 1.
void TFrmMap::PanelHost::ShowTextList(int Kind, bool Rebuild) {
  if (Kind == 1)
    window_.ShowAdvisoryList();
  else
    window_.ShowStormAttributeList(Rebuild);
}

bool TFrmMap::PanelHost::StormAttributeListCurrent() const {
  return sq::SevereWeatherState.StormAttributeListCurrent;
}

// In the warnings category only the county advisories item opens options, while the severe and
// loop categories pass on whatever item they get. Any other row does nothing.
void TFrmMap::PanelHost::ShowItemOptions(int Row, int Col) {
  if (Row == WarningsCategory && Col == CountyAdvisoriesItem)
    window_.ShowAdvisoryFilters();
  else if (Row == SevereCategory)
    window_.ShowSevereOptions(Col);
  else if (Row == AnimationLoopCategory)
    window_.ShowLoopSettings(Col);
}

void TFrmMap::PanelHost::EditLayerSettings(int Row, int Col) {
  // The sq:: prefix is needed: inside the class the bare name finds this two-argument member,
  // which hides the free function.
  sq::EditLayerSettings(window_, Row, Col);
}

// Without sq:: this would call itself endlessly, since the member takes the same arguments as the
// free function. The same goes for UpdateLocalRadarLabels below.
void TFrmMap::PanelHost::FreeMapLabel(int Category, int Item) { sq::FreeMapLabel(Category, Item); }

void TFrmMap::PanelHost::UpdateLocalRadarLabels() { sq::UpdateLocalRadarLabels(); }

void TFrmMap::PanelHost::SelectRadarSite(int Site) {
  // A site chosen while there is no head bar is dropped, not kept for later.
  if (HeadBarControls)
    HeadBarControls->SelectRadarSite(Site);
}

void TFrmMap::PanelHost::SavePlacefileList() { window_.SavePlacefileList(); }

bool TFrmMap::PanelHost::RedrawPanels() const { return ProgramSettings.RedrawPanels; }

void TFrmMap::PanelHost::StartRangeSelection() { StartRangePick(MapOverlayState.Selection); }

// Row 2 toggles, so two calls leave the county probe as it was, whatever Col is. Rows 10 and 11
// pass Col on and only ever switch their probe on.
void TFrmMap::PanelHost::ProbeItem(int Row, int Col) {
  if (Row == 2)
    MapClicksState.CountyProbeActive = !MapClicksState.CountyProbeActive;
  else if (Row == 10 || Row == 11)
    SetDataProbe(Row, Col, true);  // a second release keeps the probe on
}

}  // namespace sq

// The main window's windows of the severe weather products: the storm attribute list docked in
// the text-list dock, the three option dialogs and the storm report popup.

#include "engine/camera_flights.h"
#include "engine/hit_tests.h"
#include "engine/map_view.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "mainwindow/map_clicks.h"
#include "models/pointer_position.h"
#include "models/text_editing.h"
#include "mainwindow/severe_weather.h"
#include "mainwindow/text_list_dock.h"
#include "panels/cv_select.h"
#include "panels/lsr_settings.h"
#include "panels/sr_info.h"
#include "panels/sr_select.h"
#include "panels/storm_list.h"

namespace sq {

namespace {

// How much a layer's Fade drops from one frame to the next in FadeOut.
constexpr int FadeStep = 100;
constexpr int CellFlightMs = 500;

// The links look the catalogue item up by its number at each call instead of keeping a pointer,
// and do nothing or give an empty text when it is not found. They hold Window by reference, so it
// must outlive the dialog that uses them; ShowDialog makes it the dialog's parent.
TProductOptionLinks OptionLinks(TFrmMap& Window, int Item) {
  TProductOptionLinks links;
  links.Get = [Item](const std::string& Name) {
    const TWeatherProductCategoryItem* item = CatalogueItem(SevereCategory, Item);
    return item ? GetLayerSetting(item->Settings, Name) : std::string();
  };
  // AddKind carries two arguments in one: -1 passes on false and 0, while 2 passes on true and 2.
  links.Set = [Item](const std::string& Name, const std::string& Value, int AddKind) {
    if (TWeatherProductCategoryItem* item = CatalogueItem(SevereCategory, Item))
      SetLayerSetting(item->Settings, Name, Value, AddKind >= 0,
                      std::uint8_t(std::max(AddKind, 0)));
  };
  links.Reload = [Item] { LoadProduct(SevereCategory, Item, false, true); };
  // Only the outlooks have their layer built again here; the other items just get a new frame.
  links.Rebuild = [&Window, Item] {
    if (TWeatherProductCategoryItem* item = CatalogueItem(SevereCategory, Item);
        item && Item == OutlooksItem)
      BuildConvectiveOutlookLayer(*item);
    Window.RenderMapFrame(true, false, false);
  };
  links.FadeOut = [&Window, Item] {
    TWeatherProductCategoryItem* item = CatalogueItem(SevereCategory, Item);
    if (!item || !item->Layer)
      return;
    // The start is rounded down to a multiple of FadeStep so that the last step lands exactly on
    // 0: a Fade of 250 draws frames at 200, 100 and 0. The layer is left at 0 afterwards.
    for (int fade = item->Layer->Fade / FadeStep * FadeStep; fade >= 0; fade -= FadeStep) {
      item->Layer->Fade = fade;
      Window.RenderMapFrame(true, false, false);
    }
  };
  links.Editing = [](bool Editing) { TextEditingState.EditingText = Editing; };
  return links;
}

// Makes the dialog on first use, or again after it was destroyed, since the QPointer is then null.
// Otherwise the same dialog is shown again and brought to the front.
template <typename Dialog>
void ShowDialog(QPointer<Dialog>& Form, TFrmMap& Window, int Item) {
  if (!Form)
    Form = new Dialog(OptionLinks(Window, Item), &Window);
  Form->show();
  Form->raise();
}

}  // namespace

void TFrmMap::ShowStormAttributeList(bool Rebuild) {
  // Noted before the list is made below, because a new list needs its rows even when Rebuild is
  // false.
  const bool built = !stormList_;
  if (built) {
    TStormListLinks links;
    links.FormatPosition = [](const TMapPoint& Geo) { return FormatLatLon(Geo, true); };
    // Cell indexes StormAttributes directly, so the rows must belong to the present attributes.
    // The pin is set, not toggled: opening a cell that is already pinned keeps its cone. The
    // shapes are updated before the frame that shows them.
    links.OpenCell = [this](int Cell) {
      QueueCameraFlight(StormCellsState.StormAttributes[std::size_t(Cell)].MapPosition,
                        CellFlightMs, true, MapView.MapScale);
      StormCellsState.StormAttributes[std::size_t(Cell)].ConeShown = true;
      UpdateStormCellShapes(true);
      RenderMapFrame(true, false, false);
    };
    stormList_ = new TFrmStormAttributes(std::move(links), this);
  }
  if (built || Rebuild) {
    stormList_->RebuildRows();
    SevereWeatherState.StormAttributeListCurrent = true;
  }
  TextListDock->Dock(stormList_, "StormAttributesDock");
  RenderMapFrame(true, false, false);
}

void TFrmMap::ShowSevereOptions(int Item) {
  switch (Item) {
    case StormReportsItem: ShowDialog(FrmMapProductsSr, *this, Item); break;
    case OutlooksItem: ShowDialog(FrmMapProductsCv, *this, Item); break;
    case LocalStormReportsItem: ShowDialog(FrmMapProductsLSR, *this, Item); break;
    default: break;
  }
}

// Shows the popup for one report beside its place on the map; an index outside the list, or a
// missing draw panel, does nothing.
void TFrmMap::ShowStormReportPopup(int Report) {
  if (Report < 0 || std::size_t(Report) >= SevereProductsState.StormReports.size() || !DrawPanel)
    return;
  const TStormReport& report = SevereProductsState.StormReports[std::size_t(Report)];
  if (!FrmMapSrInfo)
    FrmMapSrInfo = new TFrmMapSrInfo(this);
  const TStormReportTexts texts =
      StormReportPopupTexts(report.Kind, report.Magnitude, report.Lat, report.Lon, report.Comments);
  // The texts go in before the popup's width and height are read for its placement.
  FrmMapSrInfo->ShowReport(texts.Type, texts.Value, texts.Position, texts.Comments);
  TPoint corner;
  // When no place is found, the popup is neither moved nor shown by this call.
  if (!PlacePopup(ScreenOfGeoPoint(report.Longitude, report.Latitude), FrmMapSrInfo->width(),
                  FrmMapSrInfo->height(), DrawPanel->width(), DrawPanel->height(), corner))
    return;
  // The corner is in the draw panel's coordinates, while the popup is moved in screen coordinates.
  FrmMapSrInfo->move(DrawPanel->mapToGlobal(QPoint(corner.X, corner.Y)));
  FrmMapSrInfo->show();
}

}  // namespace sq

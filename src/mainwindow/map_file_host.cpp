/*
 * Connects the map file code to the running program. Catalogue access, product loads and clearing
 * go on to the main window, while the view is read from and written to the shared MapView. Opening
 * a file clears the map, then moves the view at once or by a camera flight, then loads the
 * products.
 */
#include "mainwindow/map_hosts.h"

#include "engine/camera_flights.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/view_navigation.h"
#include "mainwindow/base_layers.h"
#include "models/product_catalogue.h"

namespace sq {

int TFrmMap::MapFileHost::ItemCount(int Category) const { return window_.ItemCount(Category); }

TLayerSettings& TFrmMap::MapFileHost::ItemSettings(int Category, int Item) {
  return window_.ItemSettings(Category, Item);
}

void TFrmMap::MapFileHost::LoadProduct(int Category, int Item, bool Downloaded, bool Visible) {
  window_.LoadProduct(Category, Item, Downloaded, Visible);
}

void TFrmMap::MapFileHost::ClearMap() { window_.ClearMap(); }

double TFrmMap::MapFileHost::ViewCenterX() const { return sq::MapView.ViewCenterX; }

double TFrmMap::MapFileHost::ViewCenterY() const { return sq::MapView.ViewCenterY; }

double TFrmMap::MapFileHost::MapScale() const { return sq::MapView.MapScale; }

void TFrmMap::MapFileHost::QueueCameraFlight(const TMapPoint& Target, int DurationMs,
                                             bool ZoomOutIn, double TargetScale) {
  // The sq:: is needed: the plain name would find this method and call it without end.
  sq::QueueCameraFlight(Target, DurationMs, ZoomOutIn, TargetScale);
}

void TFrmMap::MapFileHost::SetView(double CenterX, double CenterY, double Scale) {
  sq::MapView.ViewCenterX = CenterX;
  sq::MapView.ViewCenterY = CenterY;
  ViewNavigationState.SavedCenterX = CenterX;
  ViewNavigationState.SavedCenterY = CenterY;
  sq::MapView.MapScale = Scale;
  // Comes after both the centre and the scale are stored, so that the published view does not mix
  // new and old values.
  PublishRenderView();
  UpdateShapeLayers();  // the outline layers that show depend on the scale
}

void TFrmMap::MapFileHost::ViewChanged() { window_.RenderMapFrame(true, true, false); }

bool TFrmMap::MapFileHost::ItemSaved(int Category, int Item) const {
  const TWeatherProductCategoryItem* entry = sq::CatalogueItem(Category, Item);
  if (!entry)
    return false;
  // Busy counts only while there is no layer: a hidden layer is left out even if its item is
  // loading.
  return entry->Layer ? entry->Layer->Visible : entry->Busy;
}

bool TFrmMap::MapFileHost::LocalRadarLayerVisible(int Product, int Site) const {
  // Both numbers index the table directly, so they are checked first.
  if (Product < 0 || Product >= LocalRadarProductRows || Site < 0 || Site >= RadarSiteCount)
    return false;
  const TMapLayer* layer = LocalRadarItems[std::size_t(Product)][std::size_t(Site)].Layer.get();
  return layer && layer->Visible;
}

}  // namespace sq

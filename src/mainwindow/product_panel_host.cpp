/*
 * Answers the layer selector's requests from the program-wide catalogue, settings, menus and loop
 * strip, and holds no state but the Menus pointer. Several methods turn a category and item number
 * into a catalogue entry and hand it to the free function of the same name. An entry that is not
 * found gives null, an empty text or no action.
 */
#include "mainwindow/product_panel_host.h"

#include "mainwindow/layer_menus.h"
#include "mainwindow/map.h"
#include "foundations/layer_settings.h"
#include "models/product_catalogue.h"
#include "models/user_lists.h"
#include "panels/loop_controls.h"

namespace sq {

TWeatherProductCategory* TCatalogueProductPanelHost::Category(int Row) {
  return Row >= 0 && Row < ProductCategoryCount ? &ProductCategories[std::size_t(Row)] : nullptr;
}

// Local radar entries sit in a table of their own, by product row and then by site, so both
// numbers are checked before the lookup.
TWeatherProductCategoryItem* TCatalogueProductPanelHost::LocalRadarEntry(int Product, int Site) {
  if (Product < 0 || Product >= LocalRadarProductRows || Site < 0 || Site >= RadarSiteCount)
    return nullptr;
  return &LocalRadarItems[std::size_t(Product)][std::size_t(Site)];
}

// The selector loads what the user pressed, chose or refreshed.
void TCatalogueProductPanelHost::LoadProduct(int Category, int Item, bool Downloaded,
                                             bool Visible) {
  // Only a visible load not marked Downloaded goes through the main window; the rest, and loads
  // before that window exists, go straight to the free function. The sq:: is needed there, as the
  // plain name would call this method again.
  if (FrmMap && !Downloaded && Visible)
    FrmMap->LoadRequestedProduct(Category, Item);
  else
    sq::LoadProduct(Category, Item, Downloaded, Visible);
}

std::string TCatalogueProductPanelHost::GetLayerSetting(int Category, int Item,
                                                        const std::string& Name) {
  const TWeatherProductCategoryItem* item = CatalogueItem(Category, Item);
  return item ? sq::GetLayerSetting(item->Settings, Name) : std::string();
}

void TCatalogueProductPanelHost::SetLayerSetting(int Category, int Item, const std::string& Name,
                                                 const std::string& Value) {
  if (TWeatherProductCategoryItem* item = CatalogueItem(Category, Item))
    sq::SetLayerSetting(item->Settings, Name, Value, false, 0);
}

std::string TCatalogueProductPanelHost::LayerFileText(int Category, int Item) {
  const TWeatherProductCategoryItem* item = CatalogueItem(Category, Item);
  return item ? sq::LayerFileText({Category, Item}, item->Settings) : std::string();
}

void TCatalogueProductPanelHost::DefineLocalRadarProducts(int Product) {
  sq::DefineLocalRadarProducts(Product, MapState.CacheFolder);
}

QMenu* TCatalogueProductPanelHost::ProductMenu(int Category, int Item) {
  // Null until Menus has been set, so the caller must expect to get no menu.
  return Menus ? Menus->ProductMenu(Category, Item) : nullptr;
}

bool TCatalogueProductPanelHost::PlacefileListLoading() const {
  return sq::UserListsState.PlacefileListLoading;
}

void TCatalogueProductPanelHost::RemoveAnimation(TMapLayerAnimation* const* Reference) {
  if (FrmMapLoopControls)
    FrmMapLoopControls->RemoveAnimation(Reference);
}

}  // namespace sq

#pragma once
// The catalogue's side of the layer selector's host: the categories, the local-radar entries,
// loading, the layer settings and layer files, the layer-menu entries and the loop strip. The
// main window derives from it and adds its window's own steps (radar site box, frames, legend,
// labels, dialogs).

#include "panels/products.h"

namespace sq {

class TLayerMenus;

class TCatalogueProductPanelHost : public TProductPanelHost {
public:
  TWeatherProductCategory* Category(int Row) override;
  TWeatherProductCategoryItem* LocalRadarEntry(int Product, int Site) override;
  void LoadProduct(int Category, int Item, bool Downloaded, bool Visible) override;
  std::string GetLayerSetting(int Category, int Item, const std::string& Name) override;
  void SetLayerSetting(int Category, int Item, const std::string& Name,
                       const std::string& Value) override;
  std::string LayerFileText(int Category, int Item) override;
  void DefineLocalRadarProducts(int Product) override;
  QMenu* ProductMenu(int Category, int Item) override;
  bool PlacefileListLoading() const override;
  void RemoveAnimation(TMapLayerAnimation* const* Reference) override;

  TLayerMenus* Menus = nullptr;  // the main window's layer menus, once made
};

}  // namespace sq

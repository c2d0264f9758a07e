#pragma once
// The product catalogue: the 12 categories of weather products with their 74 items, the
// local-radar entries per product and radar site, and the one entry that loads or refreshes a
// product. Filled once while the main window is built; read and written on the main thread.

#include "foundations/map_data.h"
#include "foundations/layer_settings.h"
#include "products/catalogue_item.h"
#include "products/product_assembly.h"

#include <QDate>

#include <array>
#include <optional>
#include <string>

namespace sq {

extern std::array<TWeatherProductCategory, ProductCategoryCount> ProductCategories;

constexpr int LocalRadarProductRows = 9;  // rows 7 and 8 exist but are never defined
constexpr int LocalRadarProducts = 7;

// One entry per local-radar product and radar site: that site's status, progress and layer.
extern std::array<std::array<TWeatherProductCategoryItem, RadarSiteCount>, LocalRadarProductRows>
    LocalRadarItems;
// The product/site pairs that a map file or a sequence asks to load.
extern std::array<std::array<bool, RadarSiteCount>, LocalRadarProductRows> LocalRadarRequests;

void ClearLocalRadarRequests();

// Fills every category: captions, sources, cache files, flags and the default settings of the
// layer files "layers/W-<category>-<item>.wlayer". today dates the fire detections' address;
// the items' cache files lie in CacheFolder (ending in "/").
void BuildProductCatalogue(const QDate& Today, const std::string& CacheFolder);

// Defines local-radar product Product (0..6) anew from its defaults, or all seven for -1; the
// other items of the category keep their contents. Cache files lie in CacheFolder.
void DefineLocalRadarProducts(int Product, const std::string& CacheFolder);

// Loads (Downloaded false: requests) or builds (Downloaded true) a catalogue product. Callers
// pass a category and item of the catalogue.
void LoadProduct(int Category, int Item, bool Downloaded, bool Visible);

// The catalogue item, or nullptr outside the catalogue.
TWeatherProductCategoryItem* CatalogueItem(int Category, int Item);

// Where the status and progress of (Category, Item) are kept: the item itself, or for a local
// radar the site entry of its "tagIdx" setting. nullptr when any of them is out of range.
TWeatherProductCategoryItem* StatusEntry(int Category, int Item);

// The layer's share of the legend step of a finished build, on the layer the legend entry is for
// (see ItemLegend): outside the local radars an image layer takes the item's units text (at most
// 10 characters) and a loop layer learns its catalogue item; a colour-enhanced image (enhancement
// mode above 0) shows no legend unless its item keeps the legend.
void PrepareItemLegendLayer(int Category, int Item);

// The legend entry that a finished build gives an item's layer: for a local radar the layer of
// the site entry of its "tagIdx", captioned by that entry, with the item's units beside the
// legend and the palette's range; for other items the item's own layer, captioned by the item
// with its units in brackets and the data range when it shows units. Nothing when that layer is
// missing, defines no legend or already has its entry.
struct TItemLegend {
  TMapLayer* Layer = nullptr;
  std::string Caption;
  std::string Units;
  float Minimum = 0;
  float Maximum = 0;
  bool UnderLabel = false;  // "showLegendUnderLabel" is not "0"
};
std::optional<TItemLegend> ItemLegend(int Category, int Item, double DataMinimum,
                                      double DataMaximum);

// Applies the settings that steer the item (update rate, z-order, silent and automatic update)
// and its layer's opacity; reading stops silently at the first value that does not convert.
void ApplyLayerSettings(TWeatherProductCategoryItem& Item);

// Store a status text or download progress; false (nothing stored) out of range. The main
// window repaints the layer selector's list after a true result.
bool SetItemStatus(int Category, int Item, const std::string& Text);
bool SetItemProgress(bool Downloading, int Position, int Max, int Category, int Item);

// The fire detections' path for a day: its day of the year, three digits, in a fixed name.
std::string FireDetectionsPath(const QDate& Day);

// The surface-observation request path and query of item 8/0 (NonMetar false) or 8/1.
std::string SurfaceObservationPath(bool NonMetar);

// The catalogue's side of the product host and of the layer-file access: items, settings,
// status and progress, and the loading entry. The main window derives from it, installs it with
// InstallProductHost and adds the window's own steps (weather map, panels, frames, legend).
class TCatalogueHost : public TProductHost, public TCatalogueAccess {
public:
  TWeatherProductCategoryItem* CatalogueItem(int Category, int Item) override;
  void LoadProduct(int Category, int Item, bool Downloaded, bool Visible) override;
  void SetItemStatus(int Category, int Item, const std::string& Text) override;
  void SetItemProgress(bool Busy, int Position, int Max, int Category, int Item) override;
  std::string GetLayerSetting(int Category, int Item, const std::string& Name) override;
  void SetLayerSetting(int Category, int Item, const std::string& Name,
                       const std::string& Value) override;
  int ItemCount(int Category) const override;
  TLayerSettings& ItemSettings(int Category, int Item) override;
  // The item's layer (when it has one) takes the item's "zIndex" setting as its z-order key; a
  // value that is no integer leaves the key as it was.
  void ApplyItemZIndex(int Category, int Item) override;

  // Repaints the layer selector's product list after a status or progress change.
  virtual void RepaintProductList() {}
};

}  // namespace sq

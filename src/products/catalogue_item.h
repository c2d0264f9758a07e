#pragma once
// The record of one catalogue product and its layer settings. The catalogue itself
// (`ProductCategories`, filled by the main window) holds these records; product assembly, the
// download service and the panels read and write them, always on the main thread.

// Only the settings record is taken from the main window's layer settings unit; its operations
// stay with the main window, reached through the product host.
#include "engine/map_types.h"
#include "foundations/globals.h"
#include "foundations/layer_settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sq {

class TModelGridLayer;  // products/model_grids.h

struct TWeatherProductCategoryItem {
  TLayerSettings Settings;
  std::function<void()> SettingsProc;  // re-applies the item's options to its layer; may be empty
  std::string Caption;
  std::string Status;  // the text on the item's selector button
  int Position = 0;    // download progress shown on the button
  int Max = 0;
  bool Downloading = false;
  std::string URL;
  std::string CacheFile;  // file, or folder ending in "/", under the cache folder
  double UpdateMinutes = 0;
  bool Busy = false;  // from the request phase until its build phase (or failure) has finished
  bool AutoUpdate = false;
  std::int64_t LastTick = 0;  // tick count (ms) of the last finished build or failed download
  int MapSlot = 0;            // slot of Layer in the weather map; 0 = not registered
  // The built layer; none = not loaded. Once it is freed, its slot in the weather map reads as
  // empty.
  std::shared_ptr<TMapLayer> Layer;
  // The forecast grid layer a grid build made Layer, as its own kind; it answers only while it is
  // still Layer.
  std::weak_ptr<TModelGridLayer> GridLayer;
  int ZIndex = 0;
  bool KeepLegend = false;    // keep the legend although a colour enhancement is on
  bool SilentUpdate = false;  // refresh without fading out and in
  bool HasOptions = false;
  bool Filtering = false;
  bool HasUnits = false;
  std::string Units;       // at most 10 characters
  bool ListBuilt = false;  // cleared by every product call; set by builders of a product list
  // The data time of the frame its loop shows now, as the legend tells it.
  TDateTime FrameTime = 0;
};

struct TWeatherProductCategory {
  std::string Caption;
  bool Collapsed = false;
  std::vector<TWeatherProductCategoryItem> Items;
};

constexpr int ProductCategoryCount = 12;
constexpr int LocalRadarCategory = 1;  // one layer per radar site, kept in the site entries
constexpr std::array<int, ProductCategoryCount> ProductCategoryItemCounts{5,  7, 4, 5, 7, 6,
                                                                          11, 9, 3, 9, 4, 4};

// True when (category, item) names a catalogue product.
constexpr bool IsCatalogueProduct(int Category, int Item) {
  return Category >= 0 && Category < ProductCategoryCount && Item >= 0 &&
         Item < ProductCategoryItemCounts[std::size_t(Category)];
}

}  // namespace sq

#pragma once
// A small stand-in catalogue for the layer-file and map-file tests: the real item counts per
// category, settings per item, and a record of the product loads asked for.

#include <map>
#include <utility>
#include <vector>

#include "foundations/layer_settings.h"

namespace sqtest {

// Base is the catalogue interface or an interface built on it.
template <typename Base>
class FakeCatalogueOf : public Base {
public:
  virtual ~FakeCatalogueOf() = default;

  int ItemCount(int Category) const override {
    static constexpr int counts[] = {5, 7, 4, 5, 7, 6, 11, 9, 3, 9, 4, 4};
    return Category >= 0 && Category < 12 ? counts[Category] : 0;
  }
  sq::TLayerSettings& ItemSettings(int Category, int Item) override {
    return settings[{Category, Item}];
  }
  void LoadProduct(int Category, int Item, bool Downloaded, bool Visible) override {
    loads.push_back({Category, Item});
    OnLoad(Category, Item);
  }

  std::map<std::pair<int, int>, sq::TLayerSettings> settings;
  std::vector<std::pair<int, int>> loads;

protected:
  virtual void OnLoad(int Category, int Item) {}
};

using FakeCatalogue = FakeCatalogueOf<sq::TCatalogueAccess>;

}  // namespace sqtest

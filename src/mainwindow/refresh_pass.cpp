#include "mainwindow/refresh_pass.h"

#include "engine/placefile.h"
#include "mainwindow/product_catalogue.h"

#include <cstdlib>

namespace sq {

bool IsRefreshDue(const TWeatherProductCategoryItem& item, std::int64_t nowTick) {
  if (!item.Layer || item.Busy)
    return false;
  const std::int64_t elapsed = std::llabs(nowTick - item.LastTick);
  return double(elapsed) >= item.UpdateMinutes * 60 * 1000;
}

bool IsPlacefileReloadDue(const TMapPlacefileLayer& layer, TDateTime nowLocal) {
  if (layer.Pending)
    return false;
  const int seconds = (layer.RefreshMinutes != -1 ? layer.RefreshMinutes * 60 : 0) +
                      (layer.RefreshSeconds != -1 ? layer.RefreshSeconds : 0);
  constexpr double SecondsPerDay = 86400.0;
  return seconds >= 1 && nowLocal >= layer.LastUpdated + seconds / SecondsPerDay;
}

void ForEachDueProduct(std::int64_t nowTick, const std::function<void(int, int)>& reload) {
  for (int category = 0; category < ProductCategoryCount; ++category) {
    if (category == LocalRadarCategory)
      continue;
    auto& items = ProductCategories[std::size_t(category)].Items;
    for (std::size_t item = 0; item < items.size(); ++item)
      if (IsRefreshDue(items[item], nowTick))
        reload(category, int(item));
  }
}

}  // namespace sq

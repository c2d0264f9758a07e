#include "mainwindow/refresh_pass.h"

#include "mainwindow/product_catalogue.h"

#include <cstdlib>

namespace sq {

bool IsRefreshDue(const TWeatherProductCategoryItem& item, std::int64_t nowTick) {
  if (!item.Layer || item.Busy)
    return false;
  const std::int64_t elapsed = std::llabs(nowTick - item.LastTick);
  return double(elapsed) >= item.UpdateMinutes * 60 * 1000;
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

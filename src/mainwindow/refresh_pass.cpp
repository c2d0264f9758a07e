/*
 * Compares the caller's present time with the last load to tell which products and placefiles are
 * due; it keeps no state and leaves the reloading to the caller.
 */
#include "mainwindow/refresh_pass.h"

#include "engine/placefile.h"
#include "models/product_catalogue.h"

#include <cstdlib>

namespace sq {

bool IsRefreshDue(const TWeatherProductCategoryItem& Item, std::int64_t NowTick) {
  if (!Item.Layer || Item.Busy)
    return false;
  const std::int64_t elapsed = std::llabs(NowTick - Item.LastTick);
  // An interval of 5 minutes is reached at 300000 ms.
  return double(elapsed) >= Item.UpdateMinutes * 60 * 1000;
}

bool IsPlacefileReloadDue(const TMapPlacefileLayer& Layer, TDateTime NowLocal) {
  if (Layer.Pending)
    return false;
  // A part of -1 is not set and counts as 0: 2 minutes and -1 seconds give 120 s, added below as
  // 120 / 86400 of a day. With both unset the sum is 0 and the placefile is never due.
  const int seconds = (Layer.RefreshMinutes != -1 ? Layer.RefreshMinutes * 60 : 0) +
                      (Layer.RefreshSeconds != -1 ? Layer.RefreshSeconds : 0);
  constexpr double SecondsPerDay = 86400.0;
  return seconds >= 1 && NowLocal >= Layer.LastUpdated + seconds / SecondsPerDay;
}

void ForEachDueProduct(std::int64_t NowTick, const std::function<void(int, int)>& Reload) {
  for (int category = 0; category < ProductCategoryCount; ++category) {
    if (category == LocalRadarCategory)
      continue;
    auto& items = ProductCategories[std::size_t(category)].Items;
    for (std::size_t item = 0; item < items.size(); ++item)
      if (IsRefreshDue(items[item], NowTick))
        Reload(category, int(item));
  }
}

}  // namespace sq

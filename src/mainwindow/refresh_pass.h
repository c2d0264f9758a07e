#pragma once
// Which loaded products are due for a refresh. The refresh timer walks the catalogue every
// 1.5 s and reloads each idle product whose update interval has passed since its last build
// (or its last failed download, so that a failure is tried again one interval later).

#include "foundations/globals.h"
#include "products/catalogue_item.h"

#include <cstdint>
#include <functional>

namespace sq {

// True when the item has a layer, is not busy, and UpdateMinutes have passed since LastTick
// (both ticks of the same 64-bit monotonic clock, so no wrap-around).
bool IsRefreshDue(const TWeatherProductCategoryItem& Item, std::int64_t NowTick);

class TMapPlacefileLayer;

// True when a loaded placefile with REFRESH or REFRESHSECONDS (together at least a second) has
// reached its last load time plus that interval; never while its first load is still running.
bool IsPlacefileReloadDue(const TMapPlacefileLayer& Layer, TDateTime NowLocal);

// Calls reload(category, item) for every due catalogue product of categories 0 to 11 except
// the local radars (category 1), in catalogue order.
void ForEachDueProduct(std::int64_t NowTick, const std::function<void(int, int)>& Reload);

}  // namespace sq

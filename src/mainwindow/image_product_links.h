#pragma once
// The main window's side of the image products: its settings store, palettes and local radar
// entries handed to the radar and satellite builders.

#include <functional>

#include "engine/map_types.h"
#include "products/image_products.h"

namespace sq {

// Links over the catalogue's globals and the palettes; RadarSiteLayer gives the map's radar-site
// point layer.
TImageProductLinks MainWindowImageProductLinks(std::function<TMapShapeLayer*()> RadarSiteLayer);

// A local radar site entry takes its product item's settings and applies the steering ones
// (refresh minutes, z-index, opacity, silent and automatic updates) to itself and its layer.
void CopyItemSettingsToSite(const TWeatherProductCategoryItem& Item,
                            TWeatherProductCategoryItem& Site);

}  // namespace sq

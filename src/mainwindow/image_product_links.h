#pragma once
// The main window's side of the image products: its settings store, palettes and local radar
// entries handed to the radar and satellite builders.

#include "products/image_products.h"

namespace sq {

// Links over the catalogue's globals, the palettes and the radar-site point layer.
TImageProductLinks MainWindowImageProductLinks();

// A local radar site entry takes its product item's settings and applies the steering ones
// (refresh minutes, z-index, opacity, silent and automatic updates) to itself and its layer.
void CopyItemSettingsToSite(const TWeatherProductCategoryItem& Item, TWeatherProductCategoryItem& Site);

}  // namespace sq

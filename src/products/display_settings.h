#pragma once
// How a raster layer turns its pixels or values into colours, read from the layer settings of
// its catalogue item: keyed colours, image filters, the enhancement mode with its colour and
// remapping palettes and lookup texture, and the contour switches. The builders call them after
// the layer exists and before it converts its image. Main thread only.

#include <string_view>

#include "engine/raster_layers.h"
#include "products/catalogue_item.h"
#include "products/product_assembly.h"

namespace sq {

// The item's layer's keys from "chromaKeyCount" and "chromaKeyColor"/"chromaKeyLeniency"/
// "chromaKeyNewTrans" + k. A count or number that is not an integer raises EConvertError.
void ApplyChromaKeySettings(TWeatherProductCategoryItem& Item);
// The item's layer's image flags from "filterCount" and "filter" + k; raises as above.
void ApplyFilterSettings(TWeatherProductCategoryItem& Item);
// The colours of the palette named by the item's setting: the last built-in palette of that
// name, else the last user palette of that name; null when none.
const TColorPalette* FindPalette(const TWeatherProductCategoryItem& Item,
                                 std::string_view SettingName);

// Keys, filters, enhancement mode, palettes and lookup texture of Item's layer. PaletteItem is
// the catalogue item whose "dataPal" names the remapping palette when the caller gives none
// (for a local radar site the product's item). Scaled spreads the lookup texture over the
// call's data range (FullRange: over the palette's own range).
void ApplyPaletteSettings(TWeatherProductCategoryItem& Item,
                          const TWeatherProductCategoryItem& PaletteItem,
                          TTextureFilter TextureFilter, const TColorPalette* DataPalette,
                          bool Scaled, bool FullRange, const TProductCall& Call);

// The contour switches of the item's raster layer; a missing or malformed value ends the reading
// quietly with the fields read so far.
void ApplyContourSettings(TWeatherProductCategoryItem& Item);

}  // namespace sq

#pragma once
// The satellite image products: the United States visible, infrared and water-vapour GeoTIFFs
// of the basic layers (0/1 .. 0/3) and the GOES images of category 7, as GeoTIFFs or as PNG
// images from the map service over the satellite's default area or the user's own.

#include <string>

#include "products/image_products.h"

namespace sq {

// The map service request of GOES item 0..5 over the bounding box text "west,south,east,north".
std::string GoesMapServicePath(int Item, const std::string& BoundingBox);
// The bounding box text of GOES item 0..5 from its "customarea" and corner settings.
std::string GoesBoundingBox(const TWeatherProductCategoryItem& Item, int ItemIndex);
// The GeoTIFF download of GOES item ItemIndex, beside the item's cache file: each item has its
// own file, so that two loads never build from each other's image.
std::string GoesTiffFile(const TWeatherProductCategoryItem& Item, int ItemIndex);

void RegisterSatelliteProducts();

}  // namespace sq

#pragma once
// The radar image products: the national mosaic (0/0) and the seven local radar products of
// category 1, each showing one raster layer per radar site, with their world files; and the
// radar status page that marks sites up or down.

#include <string>

#include "products/image_products.h"

namespace sq {

// The three-letter product code of local radar product Index ("N0R" .. "NET"); "" otherwise.
std::string RadarProductCode(int Index);

// Product assembly's copy of the local radar marks, taken by each request phase.
extern TLocalRadarMarks LocalRadarLoadSites;

// Sets each radar site's up flag from the saved status page (the 50 characters before the
// site's first mention: "black" up, else "white" down) and colours the radar-site points.
void ParseRadarStatusPage(const std::string& FileName);

void RegisterRadarProducts();

}  // namespace sq

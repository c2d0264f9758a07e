#pragma once
// The marine products of category 5: sea-surface temperature and the wave model's grids (wave
// height, mean and peak period, ocean winds), decoded by degrib to CSV and rasterised into data
// images, and the sea-ice picture. Each is one raster layer over the area its data covers.

#include <string>

#include "foundations/globals.h"

namespace sq {

// The sea-surface temperature analysis path of the day before Today (local time).
std::string SeaSurfaceTemperaturePath(TDateTime Today);

void RegisterMarineProducts();

}  // namespace sq

#pragma once
// GRIB2 forecast fields over the United States for the model products' jobs and window cases,
// encoded with ecCodes.

#include "degrib/grib_samples.h"

#include <cmath>
#include <functional>
#include <string>

namespace sqtest {

// A field over the United States of 36 x 20 points (2 degrees apart, from 55 N 130 W to 17 N
// 60 W, rows from the north), Value(row, column) at each, valid ForecastHours after its run.
inline std::string UnitedStatesGrid(const std::function<double(long, long)>& Value,
                                    long ForecastHours = 0) {
  GribSample sample;
  sample.ForecastHours = ForecastHours;
  sample.Nx = 36;
  sample.Ny = 20;
  sample.FirstLatitude = 55;
  sample.LastLatitude = 17;
  sample.FirstLongitude = 230;
  sample.LastLongitude = 300;
  for (long row = 0; row < sample.Ny; ++row)
    for (long column = 0; column < sample.Nx; ++column)
      sample.Values.push_back(Value(row, column));
  return EncodeGribMessage(sample);
}

// A bowl: the field rises with the distance from the grid's middle (95 W, 36 N), so its levels
// close in rings.
inline std::string BowlField() {
  return UnitedStatesGrid(
      [](long row, long column) { return 250 + std::hypot(column - 17.5, 1.8 * (row - 9.5)); });
}

}  // namespace sqtest

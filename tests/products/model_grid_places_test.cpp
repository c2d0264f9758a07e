// Contours of a projected grid (the NDFD's Lambert conformal grid) placed through the positions
// that the file's own grid definition gives, decoded by degrib: a field that holds each point's
// latitude gives contour lines that run along those latitudes.

#include "degrib/grib_samples.h"
#include "engine/contour.h"
#include "foundations/coordinates.h"
#include "products/converter_bridge.h"
#include "products/data.h"
#include "products/degrib_bridge.h"
#include "products/model_grids.h"
#include "support/temp_dir.h"

#include <eccodes.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace sq {
namespace {

// The latitude of every point of the sample's grid, in the message's own order.
std::vector<double> PointLatitudes(const sqtest::GribSample& Sample) {
  const std::string bytes = sqtest::EncodeGribMessage(Sample);
  codes_handle* handle = codes_handle_new_from_message(nullptr, bytes.data(), bytes.size());
  const std::size_t count = std::size_t(Sample.Nx * Sample.Ny);
  std::vector<double> latitudes(count), longitudes(count), values(count);
  sqtest::Check(codes_grib_get_data(handle, latitudes.data(), longitudes.data(), values.data()),
                "points");
  codes_handle_delete(handle);
  return latitudes;
}

TEST(ModelGridPlaces, LambertContoursRunAlongTheLatitudesOfTheGridsOwnPoints) {
  sqtest::TempDir dir;
  ConverterBridgeState.ConverterFolder = SQ_PROGRAM_DIR;
  TModelProductLinks links;
  links.CacheFolder = dir.path().string() + "/";
  InstallModelProducts(links);
  const TWorldFile world(-180, 90, 1.0 / 60, -1.0 / 60);
  SetActiveWorldFile(&world, 21600, 10800);

  sqtest::GribSample sample;
  sample.Lambert = true;
  sample.Nx = 12;
  sample.Ny = 10;
  sample.Values = PointLatitudes(sample);
  const double south = *std::min_element(sample.Values.begin(), sample.Values.end());
  const double north = *std::max_element(sample.Values.begin(), sample.Values.end());
  ASSERT_GT(north - south, 3.0);
  const std::string grib = (dir / "ndfd.bin").string(), data = (dir / "data.bin").string();
  sqtest::WriteGribFile(grib, {sample});

  // The build's road: the decoded values rasterised with their rows from the north, traced, and
  // placed through the positions of the decoder's point list.
  RunDegribProgram(
      {grib, "-Data", "-out", data, "-Index", (dir / "data.idx").string(), "-msg", "1"}, {data});
  TFltFile grid;
  RasterizeGrid(int(sample.Nx), int(sample.Ny), data, grid, 9999, 0, false, true, true, south,
                north, 255, true);
  TContourVertices lines = TraceGridContours(grid, 6);
  ASSERT_GT(lines.Points.size(), 40u);
  const TGridLocations locations =
      DecodeGridLocations(grib, "1", "ndfdidx", int(sample.Nx), int(sample.Ny));
  PlaceContoursOnGrid(lines, locations, int(sample.Nx), int(sample.Ny));

  // Within a fifth of the grid's spacing (50 km, about 0.45 degrees) of the contour's latitude;
  // rows placed the wrong way up would be degrees off.
  double worst = 0;
  for (const TMapPoint& vertex : lines.Points)
    worst = std::max(worst, std::abs(MapToGeo(vertex.X, vertex.Y, true).Y - vertex.Z));
  SetActiveWorldFile(nullptr, 0, 0);
  EXPECT_LT(worst, 0.1);
}

}  // namespace
}  // namespace sq

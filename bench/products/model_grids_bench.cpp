// The forecast grids on a 0.25-degree global field (1440 x 721 points): contour tracing at 20
// levels against gdal_contour on the same field (a whole gdal_contour process reading a GeoTIFF),
// and one frame's road: degrib's binary grid, the data image and the texture upload.

#include <cmath>
#include <fstream>

#include "../engine/headless_engine.h"
#include "../program_bench.h"
#include "../../tests/degrib/grib_samples.h"
#include "engine/contour.h"
#include "engine/raster_layers.h"
#include "products/data.h"

namespace {

constexpr int kColumns = 1440, kRows = 721, kLevels = 20;

double FieldValue(long Row, long Column) {
  return 250 + 40 * std::cos((90 - Row * 0.25) * M_PI / 180) +
         5 * std::sin(Column * 0.25 * M_PI / 45);
}

sq::TFltFile Field() {
  sq::TFltFile grid(kRows, std::vector<float>(kColumns));
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      grid[std::size_t(r)][std::size_t(c)] = float(FieldValue(r, c));
  return grid;
}

// The same field as a GeoTIFF for gdal_contour (written once through an ASCII grid).
const std::filesystem::path& FieldTiff() {
  static const std::filesystem::path tiff = [] {
    const std::filesystem::path folder = sqbench::ScratchFolder();
    {
      std::ofstream asc(folder / "field.asc");
      asc << "ncols " << kColumns << "\nnrows " << kRows
          << "\nxllcorner -0.5\nyllcorner -0.5\ncellsize 1\n";
      for (int r = kRows - 1; r >= 0; --r) {
        for (int c = 0; c < kColumns; ++c)
          asc << FieldValue(r, c) << ' ';
        asc << '\n';
      }
    }
    const std::string command = "gdal_translate -q -of GTiff " + (folder / "field.asc").string() +
                                " " + (folder / "field.tif").string();
    if (std::system(command.c_str()) != 0)
      return std::filesystem::path();
    return folder / "field.tif";
  }();
  return tiff;
}

void TraceContours(benchmark::State& State) {
  const sq::TFltFile grid = Field();
  std::size_t vertices = 0;
  for (auto _ : State)
    vertices = sq::TraceGridContours(grid, kLevels).size();
  State.counters["segments"] = double(vertices / 2);
}

void GdalContour(benchmark::State& State) {
  const sq::TFltFile grid = Field();
  const std::vector<double> levels = sq::ContourLevels(grid, kLevels);
  std::string command = "gdal_contour -q -f CSV -fl";
  for (double level : levels)
    command += " " + std::to_string(level);
  const std::filesystem::path output = sqbench::ScratchFolder() / "contours.csv";
  command += " " + FieldTiff().string() + " " + output.string() + " && rm -f " + output.string();
  sqbench::TimeCommand(State, command);
}

// degrib's binary grid of the field, the data image and its upload as one frame of a loop.
void DecodeRasteriseUpload(benchmark::State& State) {
  // The surface lives to the end of the program, as the engine's device does.
  static sq::gfx::HeadlessSurface* surface = sq::StartHeadlessEngine(256, 256).release();
  if (!surface) {
    State.SkipWithError("no OpenGL device");
    return;
  }
  const std::filesystem::path folder = sqbench::ScratchFolder();
  sqtest::GribSample sample;
  sample.Nx = kColumns;
  sample.Ny = kRows;
  sample.FirstLatitude = 90;
  sample.LastLatitude = -90;
  sample.FirstLongitude = 0;
  sample.LastLongitude = 359.75;
  for (long r = 0; r < kRows; ++r)
    for (long c = 0; c < kColumns; ++c)
      sample.Values.push_back(FieldValue(r, c));
  sqtest::WriteGribFile(folder / "field.grib2", {sample});
  const std::string data = (folder / "gribdata.dat").string();
  const std::string decode = (sqbench::ProgramFolder() / "degrib").string() + " " +
                             (folder / "field.grib2").string() + " -Data -out " + data + " -msg 1";
  for (auto _ : State) {
    if (std::system(decode.c_str()) != 0) {
      State.SkipWithError("degrib failed");
      break;
    }
    sq::TImageAnimatedRasterLayer layer(sq::TTextureFilter::Linear, sq::TTextureFilter::Linear,
                                        2048, 1024);
    layer.ColorMode = sq::ColorModeRedData;
    layer.Frames.push_back(sq::RasterizeGrid(kColumns, kRows, data, layer.Grid, 9999, 0, false,
                                             true, true, 210, 290, 255, false));
    layer.LoadFrame(0, 1);
    benchmark::DoNotOptimize(sq::RenderState.MapDevice->ReadPixels(0, 0, 1, 1));
  }
}

}  // namespace

BENCHMARK(TraceContours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(GdalContour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(DecodeRasteriseUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

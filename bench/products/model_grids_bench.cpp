// The forecast grids on a 0.25-degree global field (1440 x 721 points): contour tracing at 20
// levels against GDAL's own tracer called in this process on the same field and levels, and one
// frame's road: degrib's binary grid, the data image and the texture upload.

#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include <cmath>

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

void TraceContours(benchmark::State& State) {
  const sq::TFltFile grid = Field();
  sq::TContourVertices contours;
  for (auto _ : State)
    contours = sq::TraceGridContours(grid, kLevels);
  State.counters["segments"] = double(contours.SegmentCount());
  State.counters["strips"] = double(contours.StripCount());
}

// GDAL's contour generator on the same field (an in-memory raster) and levels, writing its lines
// into an in-memory vector layer, as a caller of the library would.
void GdalContourInProcess(benchmark::State& State) {
  GDALAllRegister();
  const sq::TFltFile grid = Field();
  GDALDatasetH raster =
      GDALCreate(GDALGetDriverByName("MEM"), "", kColumns, kRows, 1, GDT_Float32, nullptr);
  GDALRasterBandH band = GDALGetRasterBand(raster, 1);
  bool written = true;
  for (int r = 0; r < kRows; ++r)
    written = written && GDALRasterIO(band, GF_Write, 0, r, kColumns, 1,
                                      const_cast<float*>(grid[std::size_t(r)].data()), kColumns, 1,
                                      GDT_Float32, 0, 0) == CE_None;
  if (!written) {
    State.SkipWithError("cannot fill GDAL's raster");
    GDALClose(raster);
    return;
  }
  std::vector<double> levels = sq::ContourLevels(grid, kLevels);
  GDALDriverH memory = GDALGetDriverByName("Memory");
  GIntBig lines = 0;
  for (auto _ : State) {
    GDALDatasetH vector = GDALCreate(memory, "", 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(vector, "contours", nullptr, wkbLineString, nullptr);
    OGRFieldDefnH level = OGR_Fld_Create("level", OFTReal);
    OGR_L_CreateField(layer, level, 1);
    OGR_Fld_Destroy(level);
    if (GDALContourGenerate(band, 0, 0, int(levels.size()), levels.data(), 0, 0, layer, -1, 0,
                            nullptr, nullptr) != CE_None)
      State.SkipWithError("GDALContourGenerate failed");
    lines = OGR_L_GetFeatureCount(layer, 1);
    GDALClose(vector);
  }
  State.counters["lines"] = double(lines);
  GDALClose(raster);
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

BENCHMARK(TraceContours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(GdalContourInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(DecodeRasteriseUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

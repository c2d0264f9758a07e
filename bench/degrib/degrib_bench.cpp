// degrib -Data against grib_get_data on a 0.25-degree global field (1440 x 721 points).

#include <cmath>

#include "../program_bench.h"
#include "../../tests/degrib/grib_samples.h"

namespace {

const std::filesystem::path& GlobalField() {
  static const std::filesystem::path file = [] {
    sqtest::GribSample sample;
    sample.Nx = 1440;
    sample.Ny = 721;
    sample.FirstLatitude = 90;
    sample.LastLatitude = -90;
    sample.FirstLongitude = 0;
    sample.LastLongitude = 359.75;
    for (long row = 0; row < sample.Ny; ++row) {
      for (long column = 0; column < sample.Nx; ++column) {
        sample.Values.push_back(250 + 40 * std::cos((90 - row * 0.25) * M_PI / 180) +
                                5 * std::sin(column * 0.25 * M_PI / 45));
      }
    }
    const std::filesystem::path path = sqbench::ScratchFolder() / "global.grib2";
    sqtest::WriteGribFile(path, {sample});
    return path;
  }();
  return file;
}

void DegribData(benchmark::State& State) {
  const std::filesystem::path& folder = sqbench::ScratchFolder();
  sqbench::TimeCommand(State, (sqbench::ProgramFolder() / "degrib").string() + " " +
                                  GlobalField().string() + " -Data -out " +
                                  (folder / "gribdata.dat").string() + " -Index " +
                                  (folder / "gribdata.ind").string() + " -msg 1");
}

void GribGetData(benchmark::State& State) {
  sqbench::TimeCommand(State, "grib_get_data " + GlobalField().string());
}

}  // namespace

BENCHMARK(DegribData)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GribGetData)->Unit(benchmark::kMillisecond)->Iterations(5);

// degrib against grib_get_data on 0.25-degree global fields (1440 x 721 points): the binary grid
// and the CSV of a one-message file, and the first message of a file of 24 such messages,
// which must cost what the one-message file costs.

#include <cmath>

#include "../program_bench.h"
#include "../../tests/degrib/grib_samples.h"

namespace {

constexpr int kMessagesInLongFile = 24;

sqtest::GribSample GlobalSample(long ForecastHours) {
  sqtest::GribSample sample;
  sample.Nx = 1440;
  sample.Ny = 721;
  sample.FirstLatitude = 90;
  sample.LastLatitude = -90;
  sample.FirstLongitude = 0;
  sample.LastLongitude = 359.75;
  sample.ForecastHours = ForecastHours;
  for (long row = 0; row < sample.Ny; ++row) {
    for (long column = 0; column < sample.Nx; ++column) {
      sample.Values.push_back(250 + 40 * std::cos((90 - row * 0.25) * M_PI / 180) +
                              5 * std::sin((column * 0.25 + ForecastHours) * M_PI / 45));
    }
  }
  return sample;
}

const std::filesystem::path& GlobalField() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path path = sqbench::ScratchFolder() / "global.grib2";
    sqtest::WriteGribFile(path, {GlobalSample(0)});
    return path;
  }();
  return file;
}

const std::filesystem::path& GlobalForecasts() {
  static const std::filesystem::path file = [] {
    std::vector<sqtest::GribSample> samples;
    for (int message = 0; message < kMessagesInLongFile; ++message) {
      samples.push_back(GlobalSample(3 * message));
    }
    const std::filesystem::path path = sqbench::ScratchFolder() / "forecasts.grib2";
    sqtest::WriteGribFile(path, samples);
    return path;
  }();
  return file;
}

std::string Degrib(const std::string& Arguments) {
  return (sqbench::ProgramFolder() / "degrib").string() + " " + Arguments;
}

std::string DataOfFirstMessage(const std::filesystem::path& File) {
  const std::filesystem::path& folder = sqbench::ScratchFolder();
  return Degrib(File.string() + " -Data -out " + (folder / "gribdata.dat").string() + " -Index " +
                (folder / "gribdata.ind").string() + " -msg 1");
}

void DegribData(benchmark::State& State) {
  sqbench::TimeCommand(State, DataOfFirstMessage(GlobalField()));
}

void DegribDataFirstOf24(benchmark::State& State) {
  sqbench::TimeCommand(State, DataOfFirstMessage(GlobalForecasts()));
}

void DegribCsv(benchmark::State& State) {
  sqbench::TimeCommand(State,
                       Degrib("-in " + GlobalField().string() + " -out " +
                              (sqbench::ScratchFolder() / "global.csv").string() + " -C -Csv"));
}

void GribGetData(benchmark::State& State) {
  sqbench::TimeCommand(State, "grib_get_data " + GlobalField().string());
}

}  // namespace

BENCHMARK(DegribData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(DegribDataFirstOf24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(DegribCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(GribGetData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// degrib on 0.25-degree global fields (1440 x 721 points): the binary grid of a one-message file
// and the first message of a file of 24 such messages, which must cost what the one-message file
// costs; the CSV against grib_get_data and the binary grid of a JPEG 2000 packed field against
// gdal_translate, each pair run alternately and both writing a file.

#include <cmath>

#include "../program_bench.h"
#include "../../tests/degrib/grib_samples.h"

namespace {

// Generates GRIB2 files from a computed field and hands command lines that read them to the timing
// helpers. GlobalSample makes the field in memory; three accessors each write one file on first
// use and afterwards return its path. Degrib and DataOfFirstMessage only build command strings.
// Two benchmarks time degrib alone through TimeCommand, and two pass its command and another
// tool's to TimePair.
constexpr int kMessagesInLongFile = 24;

sqtest::GribSample GlobalSample(long ForecastHours, const char* PackingType = "") {
  sqtest::GribSample sample;
  sample.PackingType = PackingType;
  sample.Nx = 1440;
  sample.Ny = 721;
  sample.FirstLatitude = 90;
  sample.LastLatitude = -90;
  sample.FirstLongitude = 0;
  // 1439 steps of 0.25 degrees; a column at 360 would repeat the one at 0.
  sample.LastLongitude = 359.75;
  sample.ForecastHours = ForecastHours;
  for (long row = 0; row < sample.Ny; ++row) {
    for (long column = 0; column < sample.Nx; ++column) {
      // The first term runs from 250 at the poles to 290 at the equator. The second is a wave of 5
      // either way that repeats every 90 degrees and shifts by one degree, or four columns, per
      // forecast hour.
      sample.Values.push_back(250 + 40 * std::cos((90 - row * 0.25) * M_PI / 180) +
                              5 * std::sin((column * 0.25 + ForecastHours) * M_PI / 45));
    }
  }
  return sample;
}

const std::filesystem::path& GlobalField() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path path = sqbench::ScratchFolder() / "global.grib2";
    // The sample is built inside the callback, so its 1,038,240 values are made there and only the
    // file is used afterwards.
    sqbench::InChildProcess([&] { sqtest::WriteGribFile(path, {GlobalSample(0)}); });
    return path;
  }();
  return file;
}

const std::filesystem::path& GlobalJpegField() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path path = sqbench::ScratchFolder() / "global_jpeg.grib2";
    sqbench::InChildProcess([&] { sqtest::WriteGribFile(path, {GlobalSample(0, "grid_jpeg")}); });
    return path;
  }();
  return file;
}

const std::filesystem::path& GlobalForecasts() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path path = sqbench::ScratchFolder() / "forecasts.grib2";
    sqbench::InChildProcess([&] {
      std::vector<sqtest::GribSample> samples;
      for (int message = 0; message < kMessagesInLongFile; ++message) {
        // Hours run from 0 to 69, short of the wave's 90-hour period, so no two messages are
        // alike. Message 1 has hour 0, the same field as the file of GlobalField.
        samples.push_back(GlobalSample(3 * message));
      }
      sqtest::WriteGribFile(path, samples);
    });
    return path;
  }();
  return file;
}

std::string Degrib(const std::string& Arguments) {
  return (sqbench::ProgramFolder() / "degrib").string() + " " + Arguments;
}

std::string DataOfFirstMessage(const std::filesystem::path& File) {
  const std::filesystem::path& folder = sqbench::ScratchFolder();
  // The message number is fixed at 1, so the short and the long file are asked for the same grid.
  return Degrib(File.string() + " -Data -out " + (folder / "gribdata.dat").string() + " -Index " +
                (folder / "gribdata.ind").string() + " -msg 1");
}

void DegribData(benchmark::State& State) {
  sqbench::TimeCommand(State, DataOfFirstMessage(GlobalField()));
}

void DegribDataFirstOf24(benchmark::State& State) {
  sqbench::TimeCommand(State, DataOfFirstMessage(GlobalForecasts()));
}

void DegribCsvAgainstGribGetData(benchmark::State& State) {
  const std::filesystem::path& folder = sqbench::ScratchFolder();
  // grib_get_data prints to standard output, so its command needs the redirection to end in a file
  // as degrib's does.
  sqbench::TimePair(
      State,
      Degrib("-in " + GlobalField().string() + " -out " + (folder / "global.csv").string() +
             " -C -Csv"),
      "grib_get_data " + GlobalField().string() + " >" + (folder / "grib_get_data.txt").string());
}

void DegribJpegDataAgainstGdalTranslate(benchmark::State& State) {
  sqbench::TimePair(State, DataOfFirstMessage(GlobalJpegField()),
                    "gdal_translate -q -of ENVI " + GlobalJpegField().string() + " " +
                        (sqbench::ScratchFolder() / "gdal.envi").string());
}

}  // namespace

// Wall-clock time is used because the work is done by other programs, which this thread's CPU time
// leaves out.
BENCHMARK(DegribData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(DegribDataFirstOf24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(DegribCsvAgainstGribGetData)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(DegribJpegDataAgainstGdalTranslate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// Placefiles at scale: parsing a generated 20 MB placefile of mixed statements (throughput in
// bytes per second and the resident memory a first parse adds), and a national-view frame at
// 1920 x 1080 with and without that placefile in view.
// Run from the program folder (the build folder), where the data shaders lie.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/map_view.h"
#include "engine/placefile.h"
#include "engine/placefile_draw.h"
#include "headless_engine.h"

namespace {

constexpr std::size_t TargetBytes = 20u << 20;

// A placefile that repeats a mix of every statement kind at shifting positions.
std::string GeneratePlacefile() {
  std::string text = "Title: Benchmark\r\nRefresh: 1\r\nThreshold: 999\r\n";
  for (int i = 0; text.size() < TargetBytes; ++i) {
    const std::string lat = std::to_string(25 + (i % 2000) * 0.01);
    const std::string lon = std::to_string(-120 + (i % 5000) * 0.01);
    const std::string p = lat + ", " + lon;
    text += "Color: " + std::to_string(i % 256) + " 128 64\r\n";
    text += "Icon: " + p + ", 45, 1, 2, \"Cell " + std::to_string(i) + "\\nMoving NE\"\r\n";
    text += "Text: " + p + ", 1, \"Label, " + std::to_string(i) + "\", \"Hover\"\r\n";
    text += "Place: " + p + ", \"Town\"\r\n";
    text += "Object: " + p + "\r\nIcon: 0, 10, 0, 1, 1\r\nEnd:\r\n";
    text += "Line: 2, 0, \"Front\"\r\n" + p + "\r\n" + lat + ", -100.5\r\n30.5, -95.25\r\nEnd:\r\n";
    text += "Triangles:\r\n" + p +
            "\r\n30.1, -95.1, 255, 0, 0\r\n30.2, -95.3, 0, 255, 0, 128\r\nEnd:\r\n";
    if (i % 10 == 0)
      text += "Polygon:\r\n" + p + "\r\n30, -95\r\n31, -96\r\n" + p + "\r\nEnd:\r\n";
    text += "; a comment line\r\n";
  }
  return text;
}

// Resident memory. The command list's blocks come from a pool after the first parse, so only
// the first iteration's growth is the parse's whole memory (the largest is kept): the layer's
// commands (the buffer the text was read into is gone by then).
double ResidentMegabytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The generated placefile on disk, in a scratch folder that also holds the placefile cache.
struct BenchPlacefile {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("placefile_bench_" + std::to_string(getpid()));
  std::string file = (folder / "bench.txt").string();
  std::string text = GeneratePlacefile();

  BenchPlacefile() {
    static const sq::TWorldFile world = sq::BuiltInWorldFile();
    sq::SetActiveWorldFile(&world, sq::BuiltInWorldImageWidth, sq::BuiltInWorldImageHeight);
    std::filesystem::create_directories(folder);
    sq::PlacefileState.PlacefileCacheFolder = (folder / "cache").string() + "/";
    std::ofstream(file, std::ios::binary) << text;
  }
  ~BenchPlacefile() { std::filesystem::remove_all(folder); }
};

void BM_ParsePlacefile(benchmark::State& state) {
  const BenchPlacefile placefile;
  double memory = 0;
  std::size_t commands = 0;
  const double cpuStart = sq::ProcessCpuMilliseconds();
  for (auto _ : state) {
    const double before = ResidentMegabytes();
    sq::TMapPlacefileLayer layer(placefile.file);
    layer.Parse(placefile.file);
    memory = std::max(memory, ResidentMegabytes() - before);
    commands = layer.Commands.size();
    benchmark::DoNotOptimize(commands);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * placefile.text.size()));
  state.counters["file_MB"] = static_cast<double>(placefile.text.size()) / (1 << 20);
  state.counters["resident_MB"] = memory;
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["all_threads_cpu_ms"] =
      (sq::ProcessCpuMilliseconds() - cpuStart) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParsePlacefile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The parser alone: placefile bytes to commands and requests, no files, no main-thread work.
void BM_ParsePlacefileText(benchmark::State& state) {
  const BenchPlacefile placefile;
  std::size_t commands = 0;
  const double cpuStart = sq::ProcessCpuMilliseconds();
  for (auto _ : state) {
    const sq::TPlacefileParseOutput output = sq::ParsePlacefile(placefile.text, {});
    commands = output.Commands.size();
    benchmark::DoNotOptimize(commands);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * placefile.text.size()));
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["all_threads_cpu_ms"] =
      (sq::ProcessCpuMilliseconds() - cpuStart) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParsePlacefileText)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A national-view frame; with argument 1 the 20 MB placefile is placed in the map and in view.
void BM_PlacefileFrame(benchmark::State& state) {
  const BenchPlacefile placefile;
  auto surface = sq::StartHeadlessEngine(1920, 1080);
  if (!surface) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  sq::TWeatherMap map;
  map.AddLayer(nullptr);
  sq::WeatherMap = &map;
  sq::MapView.ViewCenterX = 5100;
  sq::MapView.ViewCenterY = -3200;
  sq::MapView.MapScale = 2;
  // Place labels in the main window's font for them, the placefile's texts in font 0.
  sq::PlacefileDrawState.PlacefileFont = sq::CreateMapFont("Arial", -13, 0, false, 900);
  {
    // Shared, as the program's placefile list holds it: a parse that places the layer gives the
    // map a handle to it.
    const auto layer = std::make_shared<sq::TMapPlacefileLayer>(placefile.file);
    layer->ShowOnLoad = true;
    if (state.range(0) == 1)
      layer->Parse(placefile.file);  // placed shown: builds the layer's vertex data
    const auto calls = sq::RenderState.MapDevice->DrawCalls();
    sq::RenderMapFrame(true, false, false);
    state.counters["draws"] = static_cast<double>(sq::RenderState.MapDevice->DrawCalls() - calls);
    for (auto _ : state) {
      sq::RenderMapFrame(true, false, false);
      benchmark::DoNotOptimize(
          sq::RenderState.MapDevice->ReadPixels(0, 0, 1, 1));  // waits for the frame
    }
    state.counters["commands"] = static_cast<double>(layer->Commands.size());
    layer->ReleaseGraphics();
  }
  sq::WeatherMap = nullptr;
  sq::ReleaseMapEngine();
}
BENCHMARK(BM_PlacefileFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace

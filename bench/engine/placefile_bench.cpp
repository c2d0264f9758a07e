// Parsing a generated 20 MB placefile of mixed statements (no device): throughput in bytes per
// second and the heap memory the parsed layer holds.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/placefile.h"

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

double HeapMegabytes() { return static_cast<double>(mallinfo2().uordblks) / (1 << 20); }

void BM_ParsePlacefile(benchmark::State& state) {
  static const sq::TWorldFile world = sq::BuiltInWorldFile();
  sq::SetActiveWorldFile(&world, sq::BuiltInWorldImageWidth, sq::BuiltInWorldImageHeight);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("placefile_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  sq::PlacefileCacheFolder = (folder / "cache").string() + "/";
  const std::string file = (folder / "bench.txt").string();
  const std::string text = GeneratePlacefile();
  std::ofstream(file, std::ios::binary) << text;

  double memory = 0;
  std::size_t commands = 0;
  for (auto _ : state) {
    const double before = HeapMegabytes();
    sq::TMapPlacefileLayer layer(file);
    layer.Parse(file);
    memory = HeapMegabytes() - before;
    commands = layer.Commands.size();
    benchmark::DoNotOptimize(layer.Commands.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["layer_MB"] = memory;
  state.counters["commands"] = static_cast<double>(commands);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ParsePlacefile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

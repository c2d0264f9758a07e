// Starting the background imagery: the manager as it starts now (the two root tiles, children
// built later where a pass needs them) against building the whole tile tree up front (1,382,638
// tiles with close-ups). Counters: tiles built and the resident memory they took (the largest
// growth over the iterations).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/background.h"

namespace sq {
namespace {

// Resident memory of the process in bytes (from /proc/self/statm).
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

TImageryStart BenchStart() {
  // Any request a manager pass makes goes nowhere.
  setenv("STORMQUILL_SERVICE_BASE", "http://127.0.0.1:9", 0);
  const auto folder = std::filesystem::temp_directory_path() / "sq_imagery_bench/";
  TImageryStart start;
  start.TileFolder = folder.string();
  start.OrthoFolder = folder.string();
  return start;
}

// The whole tree under Tile, as a start used to build it.
std::int64_t BuildWholeTree(TQuadTile& Tile, std::int32_t& NextId) {
  std::int64_t built = 1;
  const std::vector<TTileSpec> children = ChildSpecs(Tile.Spec(), false);
  for (std::size_t i = 0; i < children.size(); ++i) {
    Tile.Children[i] = std::make_unique<TQuadTile>(children[i], NextId++);
    built += BuildWholeTree(*Tile.Children[i], NextId);
  }
  return built;
}

void BM_ImageryStartLazy(benchmark::State& state) {
  const TImageryStart start = BenchStart();
  std::int64_t tiles = 0;
  double grown = 0;
  for (auto _ : state) {
    const double before = ResidentBytes();
    auto manager = std::make_unique<TTileManager>(start);  // threads started
    tiles = manager->BuiltTiles();
    grown = std::max(grown, ResidentBytes() - before);
    manager.reset();  // threads stopped and joined
  }
  state.counters["tiles"] = double(tiles);
  state.counters["resident_MB"] = grown / 1e6;
}
BENCHMARK(BM_ImageryStartLazy)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ImageryStartWholeTree(benchmark::State& state) {
  std::int64_t tiles = 0;
  double grown = 0;
  for (auto _ : state) {
    const double before = ResidentBytes();
    std::int32_t nextId = 0;
    auto west = std::make_unique<TQuadTile>(WestRootSpec, nextId++);
    auto east = std::make_unique<TQuadTile>(EastRootSpec, nextId++);
    tiles = BuildWholeTree(*west, nextId) + BuildWholeTree(*east, nextId);
    // The first build shows the growth; later ones reuse what the allocator kept.
    grown = std::max(grown, ResidentBytes() - before);
    west.reset();
    east.reset();
  }
  state.counters["tiles"] = double(tiles);
  state.counters["resident_MB"] = grown / 1e6;
  state.counters["tile_objects_MB"] = double(tiles) * sizeof(TQuadTile) / 1e6;
}
BENCHMARK(BM_ImageryStartWholeTree)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace sq

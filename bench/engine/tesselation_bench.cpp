// Tessellating a national county set: 3,231 irregular (concave) outlines of about 120 vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "engine/tesselation.h"

namespace sq {
namespace {

// The grid in CountyOutlines is 70 columns wide, so 3231 outlines fill 46 rows and put 11 in a
// 47th.
constexpr int kCounties = 3231;

// Star-shaped outlines with radial noise on a grid over the national view, like county shapes.
std::vector<TPolygonTesselatorColorVertices> CountyOutlines() {
  // The fixed seed repeats the same outlines on each run with the same standard library, which
  // keeps timings comparable.
  std::mt19937 random(3231);
  std::uniform_real_distribution<double> noise(0.6, 1.0);
  std::uniform_int_distribution<int> points(60, 180);
  std::vector<TPolygonTesselatorColorVertices> outlines;
  for (int i = 0; i < kCounties; ++i) {
    const double cx = 3300 + (i % 70) * 50.0, cy = 2400 + (i / 70) * 33.0;
    const int n = points(random);
    TPolygonTesselatorColorVertices outline;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * std::numbers::pi * k / n;
      // The radius stays between 13.2 and 22 while the angle only grows, so an outline can be
      // concave but never crosses itself.
      const double r = 22 * noise(random);
      outline.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0x91FF0000u});
    }
    outlines.push_back(std::move(outline));
  }
  return outlines;
}

void BM_TessellateCounties(benchmark::State& state) {
  const auto outlines = CountyOutlines();
  std::size_t vertices = 0;
  for (const auto& o : outlines)
    vertices += o.size();
  // Counts output vertices, not triangles; the reset in each iteration makes the counter describe
  // one pass over the set.
  std::size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const auto& outline : outlines) {
      // A new tesselator per outline keeps Output to that outline alone, and its construction is
      // part of the measured time.
      TPolygonTesselator t(0x91FF0000u, GLU_TESS_WINDING_ODD_RULE);
      t.BeginTesselation();
      t.BeginPolygon();
      t.BeginContour();
      t.AddContour(outline);
      t.EndContour();
      t.EndPolygon();
      t.EndTesselation();
      for (const auto& p : t.Output)
        triangles += p.Vertices.size();
    }
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["polygons"] = kCounties;
  state.counters["input_vertices"] = static_cast<double>(vertices);
  state.counters["output_vertices"] = static_cast<double>(triangles);
}
BENCHMARK(BM_TessellateCounties)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sq

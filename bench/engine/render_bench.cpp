// Throughput of the vertex processor and the cost of an empty frame, on a headless context.

#include <benchmark/benchmark.h>

#include "engine/map_view.h"
#include "engine/render.h"
#include "foundations/globals.h"

namespace sq {
namespace {

// A started engine on a headless 1920 x 1080 screen whose panel covers all of it.
class HeadlessEngine {
public:
  HeadlessEngine() {
    std::string error;
    surface_ = gfx::HeadlessSurface::Create(1920, 1080, error);
    if (!surface_)
      return;
    GlobalsState.ShowMessageHook = [](const std::string&) {};  // shader files are not needed here
    InitMapEngine(*surface_);
    MapView.ViewCenterX = 960;
    MapView.ViewCenterY = -540;
    MapView.MapScale = 1;
    RenderState.MapCamera->UpdateProjection();
    RenderState.MapCamera->ApplyTransforms();
  }
  ~HeadlessEngine() { ReleaseMapEngine(); }
  bool Ready() const { return RenderState.MapDevice != nullptr; }
  // Waits until the device has finished everything it was given.
  void Finish() const { benchmark::DoNotOptimize(RenderState.MapDevice->ReadPixels(0, 0, 1, 1)); }

private:
  std::unique_ptr<gfx::HeadlessSurface> surface_;
};

void BM_ColoredTriangleVertices(benchmark::State& state) {
  HeadlessEngine engine;
  if (!engine.Ready()) {
    state.SkipWithError("no headless OpenGL context");
    return;
  }
  constexpr int kVertices = 1'000'000;
  RenderState.VertexProcessor->SetColor(0x80FF0000);
  for (auto _ : state) {
    RenderState.VertexProcessor->BeginBatch(gfx::PrimitiveType::TriangleList,
                                            gfx::VertexFormat::Colored);
    for (int i = 0; i < kVertices; ++i) {
      const int corner = i % 3;
      const double x = (i / 3) % 1900 + (corner == 1 ? 10 : 0);
      const double y = -((i / 3) % 1060) - (corner == 2 ? 10 : 0);
      RenderState.VertexProcessor->AddColoredVertex(x, y, 0);
    }
    RenderState.VertexProcessor->EndBatch();
    RenderState.VertexProcessor->Flush();
    engine.Finish();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_ColoredTriangleVertices)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame1920x1080(benchmark::State& state) {
  HeadlessEngine engine;
  if (!engine.Ready()) {
    state.SkipWithError("no headless OpenGL context");
    return;
  }
  for (auto _ : state) {
    PresentBackgroundFrame();  // clear and present, finished on return
  }
}
BENCHMARK(BM_EmptyFrame1920x1080)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sq

// The base map alone, headless at 1920 x 1080: the detail background image, the outline layers
// from the installed outline caches and the city labels of the labeler, at a national view and
// at county zoom; and one labeler run over a national view.
// Run from the program folder (the build folder), where the data shaders and map data lie.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QImage>

#include <iostream>

#include "engine/map_view.h"
#include "headless_engine.h"
#include "engine/frame.h"
#include "engine/labels.h"
#include "engine/map_overlays.h"
#include "engine/map_texture.h"
#include "engine/map_types.h"
#include "engine/render.h"
#include "engine/shape_cache.h"
#include "mainwindow/base_layers.h"
#include "models/program_settings.h"

namespace sq {
namespace {

// Builds the program's base map in an off-screen engine and times whole frames of it, and
// separately times the city labeler without any engine. BaseMap::Start fills the global map,
// settings and frame hooks, View then points them at a place, and the destructor undoes the hooks
// and releases the engine. RunFrames does these steps in that order for each frame benchmark. The
// labeler benchmark instead publishes a view snapshot of its own and runs on that.
constexpr int kWidth = 1920, kHeight = 1080;
// Handed over by address to SetActiveWorldFile, so it has to outlive each BaseMap; a local
// variable would not do.
const TWorldFile kWorld = BuiltInWorldFile();

void CentreOn(double lon, double lat, double scale) {
  const TMapPoint centre = GeoToMap(lon, lat);
  MapView.ViewCenterX = centre.X;
  // The view's Y has the opposite sign to the map's Y, here and in the labeler benchmark below.
  MapView.ViewCenterY = -centre.Y;
  MapView.MapScale = scale;
  if (RenderState.MapCamera) {
    RenderState.MapCamera->UpdateExtents();
    RenderState.MapCamera->UpdateView();
    RenderState.MapCamera->ApplyTransforms();
  }
  // Published last, when centre, scale and camera agree; View asks for the labeler's current view
  // straight after this.
  PublishRenderView();
}

struct BaseMap {
  // Declared first and so destroyed last: the surface still exists while the destructor releases
  // the engine and while the map and layers go.
  std::unique_ptr<gfx::HeadlessSurface> surface;
  TWeatherMap map;
  std::shared_ptr<TMapRasterLayer> background = std::make_shared<TMapRasterLayer>();
  // Its slot draws the outline layers.
  std::shared_ptr<TMapIndexedShapeLayer> border = std::make_shared<TMapIndexedShapeLayer>();

  // Returns false without a surface or device, or when the background image can't be read. The
  // caller then skips the run, and the destructor still cleans up.
  bool Start() {
    surface = StartHeadlessEngine(kWidth, kHeight);
    if (!surface)
      return false;
    SetActiveWorldFile(&kWorld, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    map.AddLayer(nullptr);
    WeatherMap = &map;
    if (!AddBackground())
      return false;
    LoadOutlineCaches(OutlineCacheRequests("data/map_cache/"));
    CreateOutlineLayers();
    // All four kinds of outline are switched on at full opacity before the geometry is built, so
    // the run doesn't depend on the settings' defaults.
    ProgramSettings.ShowStates = ProgramSettings.ShowCounties = ProgramSettings.ShowRoads =
        ProgramSettings.ShowCountries = true;
    ProgramSettings.StatesAlpha = ProgramSettings.CountiesAlpha = ProgramSettings.RoadsAlpha =
        ProgramSettings.CountriesAlpha = 255;
    ProgramSettings.StatesColor = ProgramSettings.CountiesColor = 0xFFFFFF;
    BuildStatesGeometry();
    BuildCountiesGeometry();
    BuildDetailedCountiesGeometry();
    BuildRoadsGeometry();
    BuildCountriesGeometry();
    border->Visible = true;
    border->Fade = 1000;
    border->ZIndex = 6;
    // The frame code finds the place of the outlines in the layer order by this index; the
    // destructor sets it back to -1.
    FrameState.BordersSlotIndex = map.AddLayer(border);
    // These hooks bring the outline and label drawing into the frame. They are process-wide, so
    // the destructor empties them for the next benchmark.
    FrameState.FrameStages.BorderLayers = DrawBorderLayers;
    FrameState.FrameStages.MapOverlays = DrawMapOverlays;
    return true;
  }

  bool AddBackground() {
    QImage image("data/map_cache/background/BlueMarble.bmp");
    if (image.isNull())
      return false;
    // At four bytes per pixel the rows have no padding, so the image can be copied as one block.
    // On a little-endian machine the bytes lie as blue, green, red, alpha, which is the layout of
    // D3DFMT_A8R8G8B8.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    std::vector<std::uint8_t> pixels(image.constBits(), image.constBits() + image.sizeInBytes());
    background->Texture =
        TMapTexture::CreateBuffer(RenderState.MapDevice.get(), std::move(pixels), width, height,
                                  TMapTexture::Tiled, D3DFMT_A8R8G8B8, 4);
    background->Texture->Update();
    // The edges are the image's size in pixels, which puts the background in the same units as the
    // map coordinates.
    background->Right = width;
    background->Bottom = height;
    background->Visible = true;
    background->Fade = 1000;
    map.AddLayer(background);
    return true;
  }

  // The view, the outline layers' visibility and the city labels for it.
  void View(double lon, double lat, double scale) {
    CentreOn(lon, lat, scale);
    UpdateShapeLayers();
    TMapLabeler labeler(TLabelerView::Current(), 0, 0);
    // Execute is called directly on this thread, so the labels are ready to be moved out on the
    // next line.
    labeler.Execute();
    MapOverlayState.MapLabels = std::move(labeler.Labels);
  }

  ~BaseMap() {
    FrameState.BordersSlotIndex = -1;
    ReleaseBaseLayers();
    MapOverlayState = {};
    FrameState.FrameStages = {};
    WeatherMap = nullptr;
    // The map holds the same layer object, so this drops the texture for both owners, before the
    // engine is released.
    background->Texture.reset();
    ReleaseMapEngine();
  }
};

void RunFrames(benchmark::State& state, double scale, const std::string& name) {
  BaseMap base;
  if (!base.Start()) {
    state.SkipWithError("no headless OpenGL device or no installed map data");
    return;
  }
  base.View(-96, 38, scale);
  // Both starting values are read after the setup, which keeps loading and geometry building out
  // of the per-frame counters.
  const std::uint64_t calls = RenderState.MapDevice->DrawCalls();
  const double cpuStart = ProcessCpuMilliseconds();
  for (auto _ : state) {
    RenderMapFrame(true, false, false);
    benchmark::DoNotOptimize(RenderState.MapDevice->ReadPixels(0, 0, 1, 1));  // waits for the frame
  }
  WriteFrameIfAsked(name);
  // At least 1, so that a run without iterations doesn't divide by zero.
  const auto iterations = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["all_threads_cpu_ms"] = (ProcessCpuMilliseconds() - cpuStart) / iterations;
  state.counters["draw_calls"] =
      static_cast<double>(RenderState.MapDevice->DrawCalls() - calls) / iterations;
  state.counters["labels"] = static_cast<double>(MapOverlayState.MapLabels.size());
  // A rate is divided by the elapsed time: 120 frames in 3 seconds show as 40.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BaseMapNationalFrame(benchmark::State& state) {
  RunFrames(state, 2.0, "base_map_national");
}
BENCHMARK(BM_BaseMapNationalFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_BaseMapCountyZoomFrame(benchmark::State& state) {
  RunFrames(state, 1.0, "base_map_county");
}
BENCHMARK(BM_BaseMapCountyZoomFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_BaseMapDetailedCountiesFrame(benchmark::State& state) {
  // The closest of the three views, with the same centre at a quarter of the national scale.
  RunFrames(state, 0.5, "base_map_detailed_counties");
}
BENCHMARK(BM_BaseMapDetailedCountiesFrame)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

void BM_CityLabelerNationalView(benchmark::State& state) {
  SetActiveWorldFile(&kWorld, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  TViewSnapshot view;
  const TMapPoint centre = GeoToMap(-96, 38);
  view.MapScale = 2;
  view.ViewCenterX = centre.X;
  view.ViewCenterY = -centre.Y;
  view.BackBufferWidth = view.PanelWidth = kWidth;
  view.BackBufferHeight = view.PanelHeight = kHeight;
  PublishViewSnapshot(view);
  // Taken once, after the snapshot is published and outside the loop, so the loop times only the
  // labeler.
  const TLabelerView labelerView = TLabelerView::Current();
  std::size_t labels = 0;
  for (auto _ : state) {
    // A new labeler each time, so no run starts with the labels of the one before.
    TMapLabeler labeler(labelerView, 0, 0);
    labeler.Execute();
    labels = labeler.Labels.size();
    benchmark::DoNotOptimize(labeler.Labels.data());
  }
  state.counters["labels"] = static_cast<double>(labels);
}
BENCHMARK(BM_CityLabelerNationalView)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sq

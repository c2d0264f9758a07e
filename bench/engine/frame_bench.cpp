// One frame of a national view, headless at 1920 x 1080: three raster layers of 3400 x 1600,
// 5,000 warning polygons with fills and outlines, 50,000 line vertices, 2,000 labels; and the
// same view with one of those kinds alone, to show where a frame's CPU goes; and the rasters as
// echoes (scattered patches over a transparent image, as radar images are).
// Run from the program folder (the build folder), where the data shaders lie.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cmath>
#include <iostream>
#include <numbers>
#include <random>

#include "engine/map_view.h"
#include "headless_engine.h"
#include "engine/frame.h"
#include "engine/map_texture.h"
#include "engine/map_types.h"
#include "engine/render.h"

namespace sq {
namespace {

// Fills a map with random but repeatable content and times drawing it in an off-screen engine.
// MeasureNationalView passes a set of ViewContent bits to NationalView::Start, which starts the
// engine, sets the view and calls one Add method per chosen kind. Those methods share a single
// random generator, so their order decides what each one draws. After the frames, the counters are
// worked out per frame and the destructor releases the engine.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr std::uint32_t kRasterWidth = 3400, kRasterHeight = 1600;

// The kinds of content of the view, as bits.
enum ViewContent : int {
  Rasters = 1,
  Warnings = 2,
  Lines = 4,
  Labels = 8,
  // Comes to 15. RasterEchoes is left out because it is another form of the rasters, not a further
  // kind.
  EveryKind = Rasters | Warnings | Lines | Labels,
  RasterEchoes = 16
};

struct NationalView {
  // First member, so it is destroyed last and outlives the map and its layers.
  std::unique_ptr<gfx::HeadlessSurface> surface;
  TWeatherMap map;
  std::vector<std::shared_ptr<TMapLayer>> layers;

  bool Start(int Content) {
    surface = StartHeadlessEngine(kWidth, kHeight);
    if (!surface)
      return false;
    // The centre lies inside the area the content covers, x 3300 to 6700 and y 2400 to 4000, with
    // the sign of Y turned round for the view.
    MapView.ViewCenterX = 5100;
    MapView.ViewCenterY = -3200;
    MapView.MapScale = 2;
    map.AddLayer(nullptr);
    WeatherMap = &map;
    // The fixed seed gives the same content on each run. A kind drawn alone starts at the head of
    // the sequence, so its shapes lie elsewhere than in the full view, where the rasters have used
    // up numbers first.
    std::mt19937 random(1);
    // Either raster bit adds the three layers, and the echo bit alone decides their form: 15 gives
    // three dense rasters, 16 three with echoes.
    for (int i = 0; i < 3 && (Content & (Rasters | RasterEchoes)); ++i)
      AddRaster(i, random, Content & RasterEchoes);
    if (Content & Warnings)
      AddWarnings(random);
    if (Content & Lines)
      AddLines(random);
    if (Content & Labels)
      AddLabels(random);
    return true;
  }

  ~NationalView() {
    // The global pointer refers to a member of this object, so it is cleared before that member
    // goes.
    WeatherMap = nullptr;
    layers.clear();
    ReleaseMapEngine();
  }

  template <class Layer>
  Layer& Add(int zIndex) {
    auto layer = std::make_shared<Layer>();
    layer->Visible = true;
    layer->Fade = 1000;
    layer->ZIndex = zIndex;
    // Taken before the pointer is moved away below. The reference stays valid because the layer
    // list keeps the object alive while the caller fills it in.
    Layer& result = *layer;
    map.AddLayer(layer);
    layers.push_back(std::move(layer));
    return result;
  }

  void AddRaster(int index, std::mt19937& random, bool echoes) {
    auto& layer = Add<TMapRasterLayer>(index);
    layer.Opacity = 700;
    // 21,760,000 bytes for each raster, four per pixel.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kRasterWidth) * kRasterHeight * 4);
    // Each byte is the low eight bits of one draw, alpha included, so transparency varies from
    // pixel to pixel too.
    for (auto& b : pixels)
      b = static_cast<std::uint8_t>(random());
    if (echoes)
      KeepEchoes(pixels, random);
    layer.Texture =
        TMapTexture::CreateBuffer(RenderState.MapDevice.get(), std::move(pixels), kRasterWidth,
                                  kRasterHeight, TMapTexture::Tiled, D3DFMT_A8R8G8B8, 4);
    layer.Texture->Update();
    // The edges match the texture's size, one pixel to one map unit, and are the same for each
    // raster, so the three overlap completely.
    layer.Left = 3300;
    layer.Top = 2400;
    layer.Right = layer.Left + kRasterWidth;
    layer.Bottom = layer.Top + kRasterHeight;
  }

  // Clears the alpha of every pixel outside 40 round patches of 30 to 150 pixels' radius.
  static void KeepEchoes(std::vector<std::uint8_t>& pixels, std::mt19937& random) {
    // Patches may overlap, so they are first marked in a mask, and the pixels are cleared in one
    // pass afterwards.
    std::vector<bool> echo(static_cast<std::size_t>(kRasterWidth) * kRasterHeight);
    std::uniform_int_distribution<int> x(0, kRasterWidth - 1), y(0, kRasterHeight - 1), r(30, 150);
    for (int patch = 0; patch < 40; ++patch) {
      const int cx = x(random), cy = y(random), radius = r(random);
      // Patches are cut off at the raster's edge: centre 10 with radius 50 covers 0 to 60. The
      // type is given to std::min because the raster's size is unsigned and the centre is not.
      for (int py = std::max(cy - radius, 0); py <= std::min<int>(cy + radius, kRasterHeight - 1);
           ++py)
        for (int px = std::max(cx - radius, 0); px <= std::min<int>(cx + radius, kRasterWidth - 1);
             ++px)
          if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius)
            echo[static_cast<std::size_t>(py) * kRasterWidth + px] = true;
    }
    // Alpha is the fourth byte of a pixel, so pixel 2 has its at byte 11. The colour bytes keep
    // their noise.
    for (std::size_t i = 0; i < echo.size(); ++i)
      if (!echo[i])
        pixels[i * 4 + 3] = 0;
  }

  void AddWarnings(std::mt19937& random) {
    // Z-order 10 puts the warnings above the rasters at 0 to 2; lines follow at 15 and labels at
    // 20.
    auto& layer = Add<TMapShapeLayer>(10);
    std::uniform_real_distribution<double> x(3300, 6700), y(2400, 3960), r(5, 30);
    for (int i = 0; i < 5000; ++i) {
      const double cx = x(random), cy = y(random), radius = r(random);
      TShapeItem outline;
      outline.Kind = TShapeItem::KindPolyline;
      outline.Visible = true;
      outline.Opacity = 1000;
      outline.Size = 1;
      outline.Color = {0, 0, 255};
      auto fill = std::make_shared<TPolygonTesselator>(0x91FF0000u, GLU_TESS_WINDING_ODD_RULE);
      // The calls must nest: contour within polygon within tesselation, with vertices only inside
      // a contour.
      fill->BeginTesselation();
      fill->BeginPolygon();
      fill->BeginContour();
      for (int k = 0; k < 7; ++k) {
        const double a = 2 * std::numbers::pi * k / 7;
        // Odd corners are pulled in to 0.6 of the radius, just inside the line joining their
        // neighbours at about 0.62. The outline is therefore concave there and needs real
        // tesselation.
        const double rr = radius * (k % 2 ? 0.6 : 1.0);
        const double px = cx + rr * std::cos(a), py = cy + rr * std::sin(a);
        fill->AddVertex(0, false, px, py, 0);
        outline.Points.push_back({px, py});
      }
      // The polyline is closed by repeating its first point, which makes eight. The fill's contour
      // gets only the seven corners, since the tesselator closes it itself.
      outline.Points.push_back(outline.Points.front());
      fill->EndContour();
      fill->EndPolygon();
      fill->EndTesselation();
      outline.Fill = std::move(fill);
      // Each warning is an object of its own with one item, whose copy shares the fill through its
      // pointer.
      layer.EditObjects().push_back({outline});
    }
  }

  void AddLines(std::mt19937& random) {
    auto& layer = Add<TMapShapeLayer>(15);
    std::uniform_real_distribution<double> x(3300, 6700), y(2400, 3960), step(-4, 4);
    for (int line = 0; line < 1000; ++line) {
      TShapeItem item;
      item.Kind = TShapeItem::KindPolyline;
      item.Visible = true;
      item.Opacity = 1000;
      item.Size = 1;
      item.Color = {255, 255, 0};
      double px = x(random), py = y(random);
      // A random walk of at most 4 units a step on each axis, so a line may leave the starting
      // area, by no more than 196 units.
      for (int k = 0; k < 50; ++k) {
        item.Points.push_back({px, py});
        px += step(random);
        py += step(random);
      }
      layer.EditObjects().push_back({item});
    }
  }

  void AddLabels(std::mt19937& random) {
    auto& layer = Add<TMapShapeLayer>(20);
    std::uniform_real_distribution<double> x(3300, 6700), y(2400, 3960);
    // Unlike the warnings and lines, all 2,000 labels go into a single shape object.
    TShapeObject labels;
    for (int i = 0; i < 2000; ++i) {
      TShapeItem item;
      item.Kind = TShapeItem::KindPoints;
      item.Visible = true;
      item.Opacity = 1000;
      // The item gets no points; its label carries its own position.
      item.HasLabel = true;
      item.Label.Text = "City " + std::to_string(i);
      item.Label.Color = 0xFFFFFFFFu;
      item.Label.BoxColor = 0xFF000000u;
      item.Label.Boxed = i % 2 == 0;
      // The font is read from the engine's state, so the engine has to be started before this, as
      // Start does.
      item.Label.FontIndex = RenderState.CityFontMedium;
      item.Label.X = x(random);
      item.Label.Y = y(random);
      labels.push_back(std::move(item));
    }
    layer.EditObjects().push_back(std::move(labels));
  }
};

// Frames of the view with the given content; the view's back buffer is written when asked
// (WriteFrameIfAsked).
void MeasureNationalView(benchmark::State& state, int content) {
  NationalView view;
  if (!view.Start(content)) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  // Read after Start, so that creating textures and shapes doesn't count towards the frames.
  const std::uint64_t calls = RenderState.MapDevice->DrawCalls();
  const double cpuStart = ProcessCpuMilliseconds();
  for (auto _ : state) {
    RenderMapFrame(true, false, false);
    benchmark::DoNotOptimize(RenderState.MapDevice->ReadPixels(0, 0, 1, 1));  // waits for the frame
  }
  // The full view has a fixed name; a single kind is named by its bit, so lines alone become
  // national_view_kind_4.
  WriteFrameIfAsked(content == EveryKind ? "national_view"
                                         : "national_view_kind_" + std::to_string(content));
  // Kept at 1 or more, as it is the divisor of the counters below.
  const auto iterations = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["all_threads_cpu_ms"] = (ProcessCpuMilliseconds() - cpuStart) / iterations;
  state.counters["draw_calls"] =
      static_cast<double>(RenderState.MapDevice->DrawCalls() - calls) / iterations;
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_NationalViewFrame(benchmark::State& state) { MeasureNationalView(state, EveryKind); }
BENCHMARK(BM_NationalViewFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// One kind alone (state.range(0)).
void BM_NationalViewOneKind(benchmark::State& state) {
  MeasureNationalView(state, static_cast<int>(state.range(0)));
}
// One run for each argument, labelled with its bit value. Wall-clock time also covers the wait for
// drawing done on other threads.
BENCHMARK(BM_NationalViewOneKind)
    ->ArgName("kind")
    ->Arg(Rasters)
    ->Arg(Warnings)
    ->Arg(Lines)
    ->Arg(Labels)
    ->Arg(RasterEchoes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

}  // namespace
}  // namespace sq

// A radar loop of 24 frames of 3400 x 1600 pixels, headless at 1920 x 1080: the time to switch
// from one frame to the next (a whole frame drawn with the loop paused at the next frame), and
// the memory the loop takes, in the process (llvmpipe keeps textures in it) after its frames are
// converted. The loop keeps one tile of 1024 x 512 per frame, as product assembly makes it for
// loops of 16 frames or more; no frame image outlives its conversion.
// Run from the program folder (the build folder), where the data shaders lie.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <unistd.h>

#include <QImage>

#include "engine/animation.h"
#include "engine/map_view.h"
#include "engine/raster_layers.h"
#include "headless_engine.h"

namespace sq {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kFrames = 24;
constexpr int kFrameWidth = 3400, kFrameHeight = 1600;

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A frame with a band that moves from frame to frame, so no two tiles are alike.
QImage MakeFrame(int k) {
  QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
  image.fill(Qt::black);
  for (int y = 0; y < kFrameHeight; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = (k * 120) % kFrameWidth; x < std::min(kFrameWidth, (k * 120) % kFrameWidth + 800);
         ++x) {
      row[x * 3] = uchar(40 + 8 * k);
      row[x * 3 + 1] = uchar(200 - 5 * k);
      row[x * 3 + 2] = uchar(y * 255 / kFrameHeight);
    }
  }
  return image;
}

void BM_LoopFrameSwitch(benchmark::State& state) {
  auto surface = StartHeadlessEngine(kWidth, kHeight);
  if (!surface) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  TWeatherMap map;
  map.AddLayer(nullptr);
  WeatherMap = &map;
  MapView.ViewCenterX = 5100;
  MapView.ViewCenterY = -3200;
  MapView.MapScale = 2;

  const double before = ResidentMegabytes();
  double peak = before;
  auto loop = std::make_shared<TImageAnimatedRasterLayer>(TTextureFilter::Linear,
                                                          TTextureFilter::Linear, 1024, 512);
  for (int k = 0; k < kFrames; ++k) {
    loop->Frames.assign(std::size_t(k + 1), QImage());
    loop->Frames[std::size_t(k)] = MakeFrame(k);
    loop->LoadFrame(std::size_t(k), 1);
    peak = std::max(peak, ResidentMegabytes());
    loop->Frames.clear();
  }
  const double after = ResidentMegabytes();
  loop->SetAnimation(std::make_unique<TMapLayerAnimation>(kFrames, "Radar Loop"));
  TMapLayerAnimation& animation = *loop->Animation;
  loop->Visible = true;
  loop->Fade = 1000;
  loop->Left = 3300;
  loop->Top = 2400;
  loop->Right = loop->Left + kFrameWidth;
  loop->Bottom = loop->Top + kFrameHeight;
  map.AddLayer(loop);

  std::int64_t frame = 0;
  for (auto _ : state) {
    animation.Pause(frame);
    RenderMapFrame(true, false, false);
    frame = (frame + 1) % kFrames;
  }
  state.counters["loop_MB"] = after - before;
  state.counters["peak_while_building_MB"] = peak - before;
  state.counters["frames"] = kFrames;
  WeatherMap = nullptr;
  loop->SetAnimation(nullptr);
  loop->RecreateTexture();
  ReleaseMapEngine();
}
BENCHMARK(BM_LoopFrameSwitch)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace sq

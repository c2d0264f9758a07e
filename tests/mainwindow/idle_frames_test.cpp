// The real main window at rest: with nothing loaded and nothing changing its render timer draws
// no frames, and a change made after the rest shows on the map at the next tick.

#include "engine/frame.h"
#include "engine/frame_demand.h"
#include "engine/map_types.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "foundations/coordinates.h"

#include "program_run.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

using sqtest::Pause;
using sqtest::WaitFor;

TEST(IdleFramesTest, AtRestNoFrameIsDrawnAndAChangeAfterTheRestIsShown) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor([] { return FramesDrawn() > 0; }));
  ScreenElementsState.InfoBarItems &=
      ~16;  // the info bar's clock would ask for a frame every second
  // Start-up work (labels, status texts) settles.
  ASSERT_TRUE(WaitFor([] {
    Pause(300);
    return !FrameNeeded();
  }));

  // A late start-up step on a loaded machine may still ask for one frame; a window that draws
  // at rest never gets through 1.5 s without one.
  std::uint64_t rested = 0;
  EXPECT_TRUE(WaitFor([&] {
    rested = FramesDrawn();
    Pause(1500);
    return FramesDrawn() == rested;
  }));

  // A layer appears without anyone drawing: the next tick shows it.
  TMapShapeLayer layer;
  layer.Visible = true;
  layer.Fade = 1000;
  layer.ZIndex = 50;
  TShapeItem square;
  square.Kind = TShapeItem::KindTriangleStrip;
  square.Visible = true;
  square.Opacity = 1000;
  square.Color = {0, 0, 255};  // red (blue, green, red)
  const TMapPoint a = ScreenToMap(100, 100, 0, false), b = ScreenToMap(140, 140, 0, false);
  square.Points = {{a.X, -a.Y}, {b.X, -a.Y}, {a.X, -b.Y}, {b.X, -b.Y}};
  layer.Objects = {{square}};
  const int slot = WeatherMap->AddLayer(&layer);
  ASSERT_TRUE(WaitFor([&] { return FramesDrawn() > rested; }, 10000));
  EXPECT_EQ(RenderState.MapDevice->ReadPixels(120, 120, 1, 1)[0],
            gfx::MakeDeviceColor(255, 255, 0, 0));
  WeatherMap->RemoveLayer(slot);
  Pause(200);
}

}  // namespace
}  // namespace sq

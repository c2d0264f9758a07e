// The whole program in one process on the test display: the main window starts, a click on
// "National Radar" in the layer selector downloads the mosaic from the local server and puts it
// on the map, and a drag on the map panel pans the view.

#include "engine/frame.h"
#include "engine/map_types.h"
#include "engine/render.h"
#include "foundations/coordinates.h"
#include "mainwindow/map.h"
#include "panels/products.h"

#include "program_run.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace sq {
namespace {

using sqtest::WaitFor;

TEST(MainWindowTest, NationalRadarFromTheSelectorAppearsOnTheMapAndTheMapPans) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor(
      [] { return FrameState.MainWindowReady && FrmMapProducts && RenderState.MapDevice; }));

  FrmMapProducts->ProductListButtonClicked(0, 0);
  const TWeatherProductCategoryItem& radar = ProductCategories[0].Items[0];
  ASSERT_TRUE(WaitFor([&radar] { return radar.Status.starts_with("Last Updated "); }))
      << radar.Status;
  ASSERT_NE(radar.Layer, nullptr);
  EXPECT_TRUE(radar.Layer->Visible);
  EXPECT_EQ(WeatherMap->Layers.at(std::size_t(radar.MapSlot)), radar.Layer.get());

  // A left drag of 100 pixels to the right moves the centre 100 times the scale to the west.
  auto* panel = dynamic_cast<QWindow*>(RenderState.MapPanel);
  ASSERT_NE(panel, nullptr);
  const double startX = RenderState.ViewCenterX;
  const double scale = RenderState.MapScale;
  QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(300, 300));
  QTest::mouseMove(panel, QPoint(350, 300));
  QTest::mouseMove(panel, QPoint(400, 300));
  QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(400, 300));
  WaitFor([] { return false; }, 200);
  EXPECT_NEAR(RenderState.ViewCenterX, startX - 100 * scale, 2 * scale);
}

}  // namespace
}  // namespace sq

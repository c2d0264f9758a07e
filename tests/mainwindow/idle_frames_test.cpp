// The real main window at rest: with nothing loaded and nothing changing its render timer draws
// no frames, and a change made after the rest shows on the map at the next tick. The info bar's
// clock redraws only the screen stage, over the map kept from the last frame, with the same
// pixels a whole frame draws. A layer whose pre-draw procedure fits its labels to the view draws
// nothing at rest but follows a zoom; a layer whose content changes with time draws while it
// changes and rests once it has settled. The layer selector's fade timer rests away from the
// pointer. The clock's frames show only the info bar's band, and the window the X server shows
// is then the one a whole frame shows.

#include "engine/frame.h"
#include "engine/frame_demand.h"
#include "engine/map_types.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "foundations/coordinates.h"
#include "gfx/glx_memory.h"
#include "gfx/map_panel.h"
#include "mainwindow/base_layers.h"
#include "models/product_catalogue.h"
#include "panels/product_list.h"
#include "panels/products.h"
#include "products/severe_products.h"

#include "program_run.h"

#include <QCursor>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>

namespace sq {
namespace {

using sqtest::Pause;
using sqtest::WaitFor;

constexpr std::uint8_t kInfoPanelSize = 4, kInfoTime = 16;

// The whole back buffer as the last frame left it.
std::vector<gfx::DeviceColor> BackBuffer() {
  return RenderState.MapDevice->ReadPixels(0, 0, RenderState.MapDevice->BackBufferWidth(),
                                           RenderState.MapDevice->BackBufferHeight());
}

// Waits until the map has drawn no whole frame for 1.5 s (start-up work settled); false when it
// never rests.
bool WaitForRestingMap() {
  std::uint64_t rested = 0;
  return WaitFor([&] {
    rested = MapFramesDrawn();
    Pause(1500);
    return MapFramesDrawn() == rested;
  });
}

// A red square of 40 x 40 pixels with its top left corner at panel pixel (100, 100).
void AddSquare(TMapShapeLayer& Layer) {
  Layer.Visible = true;
  Layer.Fade = 1000;
  Layer.ZIndex = 50;
  TShapeItem square;
  square.Kind = TShapeItem::KindTriangleStrip;
  square.Visible = true;
  square.Opacity = 1000;
  square.Color = {0, 0, 255};  // red (blue, green, red)
  const TMapPoint a = ScreenToMap(100, 100, 0, false), b = ScreenToMap(140, 140, 0, false);
  square.Points = {{a.X, -a.Y}, {b.X, -a.Y}, {a.X, -b.Y}, {b.X, -b.Y}};
  Layer.EditObjects() = {{square}};
}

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
  const auto ownedLayer = std::make_shared<TMapShapeLayer>();
  TMapShapeLayer& layer = *ownedLayer;
  AddSquare(layer);
  const int slot = WeatherMap->AddLayer(ownedLayer);
  ASSERT_TRUE(WaitFor([&] { return FramesDrawn() > rested; }, 10000));
  EXPECT_EQ(RenderState.MapDevice->ReadPixels(120, 120, 1, 1)[0],
            gfx::MakeDeviceColor(255, 255, 0, 0));
  WeatherMap->RemoveLayer(slot);
  Pause(200);
}

// Shows the info bar with its clock alone, and waits until the map rests.
void ShowOnlyTheClockAtRest() {
  ASSERT_TRUE(WaitFor([] { return FramesDrawn() > 0; }));
  ScreenElementsState.ScreenElementSettings.ShowInfoBar = true;
  ScreenElementsState.InfoBarItems = kInfoTime;
  EXPECT_TRUE(WaitForRestingMap());
}

TEST(IdleFramesTest, TheClockRedrawsOnlyTheScreenStageOverTheKeptMap) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ShowOnlyTheClockAtRest();

  // A whole frame's draw calls, then those of the clock's frames over 3.5 s at rest.
  MarkFrameDirty();
  ASSERT_TRUE(WaitFor([] { return !FrameNeeded(); }));
  std::uint64_t calls = RenderState.MapDevice->DrawCalls();
  MarkFrameDirty();
  ASSERT_TRUE(WaitFor([] { return !FrameNeeded(); }));
  const std::uint64_t wholeFrameCalls = RenderState.MapDevice->DrawCalls() - calls;
  const std::uint64_t frames = FramesDrawn(), mapFrames = MapFramesDrawn();
  calls = RenderState.MapDevice->DrawCalls();
  Pause(3500);
  const std::uint64_t clockFrames = FramesDrawn() - frames;
  EXPECT_GE(clockFrames, 3u);  // one per second the clock shows
  EXPECT_LE(clockFrames, 5u);
  EXPECT_EQ(MapFramesDrawn(), mapFrames);
  EXPECT_LT(RenderState.MapDevice->DrawCalls() - calls, clockFrames * wholeFrameCalls);

  // A screen element changed over the kept map shows the pixels of a whole frame.
  ScreenElementsState.InfoBarItems = kInfoPanelSize;
  ScreenElementsState.InfoBarText = "Kept map";
  ASSERT_EQ(FrameNeed(), TFrameNeed::Screen);
  RenderNeededFrame();
  EXPECT_EQ(MapFramesDrawn(), mapFrames);
  const std::vector<gfx::DeviceColor> overKeptMap = BackBuffer();
  MarkFrameDirty();
  RenderNeededFrame();
  EXPECT_EQ(MapFramesDrawn(), mapFrames + 1);
  EXPECT_TRUE(BackBuffer() == overKeptMap);
}

// The map panel as the X server shows it.
QImage ShownPanel() {
  const auto* panel = dynamic_cast<const gfx::MapPanelWindow*>(RenderState.MapPanel);
  QCoreApplication::processEvents();
  return panel->screen()->grabWindow(panel->winId()).toImage();
}

TEST(IdleFramesTest, TheClocksBandAloneReachesTheWindowWithTheWholeFramesPixels) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ShowOnlyTheClockAtRest();

  // The test draws the frames itself: a clock frame and a whole frame within one second show
  // the same time. Another case on the shared test display may open a window over the panel and
  // change what a read-back shows: the main window is raised while the test waits for the next
  // second, and pairs are drawn until one of them shows the clock moved on and the window as a
  // whole frame shows it; a band that does not reach the window, or reaches it wrong, never does.
  FrmMap->RenderTimer->SetEnabled(false);
  struct Pair {
    bool sameSecond = false, clockMoved = false, asWhole = false;
    std::uint64_t mapFramesByClock = 0;
  } pair;
  int pairs = 0;
  bool raised = false;
  const bool shown = WaitFor([&] {
    if (pair.sameSecond && pair.clockMoved && pair.asWhole)
      return true;
    if (FrameNeed() != TFrameNeed::InfoBar) {
      if (!raised)
        FrmMap->raise();
      raised = true;
      return false;
    }
    raised = false;
    ++pairs;
    const std::time_t second = std::time(nullptr);
    const QImage lastSecond = ShownPanel();
    const std::uint64_t mapFrames = MapFramesDrawn();
    RenderNeededFrame();
    pair.mapFramesByClock = MapFramesDrawn() - mapFrames;
    const QImage clockFrame = ShownPanel();
    MarkFrameDirty();
    RenderNeededFrame();
    pair.sameSecond = std::time(nullptr) == second;
    pair.clockMoved = clockFrame != lastSecond;
    pair.asWhole = clockFrame == ShownPanel();
    return pair.sameSecond && pair.clockMoved && pair.asWhole;
  });
  FrmMap->RenderTimer->SetEnabled(true);
  EXPECT_TRUE(shown) << pairs << " pairs drawn; the last in one second: " << pair.sameSecond
                     << ", the clock moved on: " << pair.clockMoved
                     << ", the window as a whole frame shows it: " << pair.asWhole;
  EXPECT_EQ(pair.mapFramesByClock, 0u);
}

// The info bar's texture memory, which each tick's fingerprint reads, is the renderer's figure
// read once for the window's context.
TEST(IdleFramesTest, TheInfoBarsTextureMemoryIsTheWindowRenderersVideoMemory) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor([] { return FramesDrawn() > 0; }));
  ASSERT_TRUE(RenderState.MapPanel->MakeCurrent());
  const std::optional<std::int64_t> renderers = gfx::GlxVideoMemoryMiB();
  ASSERT_TRUE(renderers) << "the window's context under Xvfb is a GLX one";
  EXPECT_EQ(RenderState.MapDevice->AvailableTextureMemoryMiB(), renderers);
}

TEST(IdleFramesTest, RadarSiteLabelsDrawNothingAtRestAndFollowAZoom) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor([] { return FramesDrawn() > 0; }));
  ScreenElementsState.InfoBarItems &= ~kInfoTime;
  TMapShapeLayer& sites = *BaseLayersState.RadarSitesLayer;
  sites.Visible = true;
  EXPECT_TRUE(WaitForRestingMap()) << "the shown radar sites keep drawing frames";

  // A zoom draws frames whose pre-draw keeps each label 5 pixels right of its site.
  const std::uint64_t drawn = MapFramesDrawn();
  const double labelX = sites.Objects()[0][0].Label.X;
  MapView.MapScale /= 2;
  ASSERT_TRUE(WaitFor([&] { return MapFramesDrawn() > drawn && !FrameNeeded(); }));
  const TShapeItem& site = sites.Objects()[0][0];
  EXPECT_NE(site.Label.X, labelX);
  EXPECT_NEAR(site.Label.X - site.Points[0].X, 5 * MapUnitsPerPixel(), 1e-3 * MapUnitsPerPixel());
  EXPECT_TRUE(WaitForRestingMap());
  MapView.MapScale *= 2;
  sites.Visible = false;
  Pause(200);
}

TEST(IdleFramesTest, APulseDrawsFramesWhileItRunsAndTheMapRestsOnceItEnds) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor([] { return FramesDrawn() > 0; }));
  ScreenElementsState.InfoBarItems &= ~kInfoTime;
  // The county-advisory layer's procedures over one square "county".
  const auto ownedLayer = std::make_shared<TMapShapeLayer>();
  TMapShapeLayer& layer = *ownedLayer;
  layer.Pulse = std::make_unique<TMapCountyPulseAnimation>();
  TMapCountyPulseAnimation& pulse = *layer.Pulse;
  pulse.Period = 750;
  pulse.Start();
  AddSquare(layer);
  layer.UseObjectOpacity = true;
  layer.PreDraw = [&layer] { BlinkCountyAdvisories(layer); };
  layer.Animating = [&layer] { return CountyAdvisoriesBlinking(layer); };
  const int slot = WeatherMap->AddLayer(ownedLayer);
  EXPECT_TRUE(WaitForRestingMap()) << "a pulse that lists none of the layer's objects";

  pulse.Counties = {0};
  std::set<gfx::DeviceColor> shades;
  const std::uint64_t drawn = MapFramesDrawn();
  for (int sample = 0; sample < 8; ++sample) {
    Pause(130);
    shades.insert(RenderState.MapDevice->ReadPixels(120, 120, 1, 1)[0]);
  }
  EXPECT_GE(MapFramesDrawn() - drawn, 8u);
  EXPECT_GE(shades.size(), 3u) << "the square pulses";

  pulse.Counties.clear();
  MarkFrameDirty();  // what the selection tick's own frame does
  EXPECT_TRUE(WaitForRestingMap());
  EXPECT_EQ(RenderState.MapDevice->ReadPixels(120, 120, 1, 1)[0],
            gfx::MakeDeviceColor(255, 255, 0, 0));
  WeatherMap->RemoveLayer(slot);
  Pause(200);
}

// The layer selector's fade timer: away from the pointer it stops once the panel has faded to
// its resting opacity and header colour, and the pointer's entry starts it again, so that the
// panel still turns opaque under the pointer and fades back once the pointer leaves.
TEST(IdleFramesTest, TheSelectorsFadeTimerStopsAtRestAndThePointerWakesIt) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_NE(FrmMapProducts, nullptr);
  ASSERT_TRUE(FrmMapProducts->isVisible());
  TFrmMapProducts& panel = *FrmMapProducts;
  const auto opacity = [&panel] { return panel.Opacity(); };
  const auto headers = [&panel](QColor Colour) {
    return std::all_of(panel.ProductList->Groups.begin(), panel.ProductList->Groups.end(),
                       [&](const TProductListGroup& G) { return G.Color == Colour; });
  };
  const QPoint away = panel.mapToGlobal(QPoint(panel.width(), 0)) + QPoint(300, 300);
  const QPoint overFirstHeader =
      panel.ProductList->mapToGlobal(panel.ProductList->GroupBounds(0).center());
  // The test display's one pointer and stacking order are shared with the cases that run beside
  // this one: the pointer is put back wherever one of them moved it, and the program's window is
  // raised again over any window one of them opened above it, since the pointer enters only the
  // window on top.
  const auto pointerKeptAt = [&panel](QPoint At, const std::function<bool()>& Condition) {
    return WaitFor([&] {
      if (QCursor::pos() != At)
        QCursor::setPos(At);
      if (Condition())
        return true;
      panel.window()->raise();
      panel.raise();
      return false;
    });
  };

  ASSERT_TRUE(pointerKeptAt(away, [&] { return !panel.MouseAlpha->isActive(); }));
  EXPECT_NEAR(opacity(), 45, 5);
  EXPECT_TRUE(headers(QColor(110, 110, 110)));

  ASSERT_TRUE(pointerKeptAt(overFirstHeader, [&] { return opacity() >= 215; }));
  EXPECT_EQ(panel.ProductList->Groups[0].Color, QColor(128, 128, 128));
  Pause(100);
  EXPECT_TRUE(panel.MouseAlpha->isActive()) << "the timer runs while the pointer is over it";

  ASSERT_TRUE(pointerKeptAt(away, [&] { return !panel.MouseAlpha->isActive(); }));
  EXPECT_NEAR(opacity(), 45, 5);
  EXPECT_TRUE(headers(QColor(110, 110, 110)));
}

// Storm reports loaded from the layer selector: their triangles keep their size in pixels, so
// the pre-draw procedure restyles them after a zoom, and the map rests in between.
class IdleProductsTest : public sqtest::MainWindowFixture {};

TEST_F(IdleProductsTest, StormReportsFromTheSelectorRestAndKeepTheirSizeThroughAZoom) {
  ScreenElementsState.InfoBarItems &= ~kInfoTime;
  Serve("spc/climo/reports/last3hours.csv",
        "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n1830,EF2,Here,A,OK,36.00,-97.00,"
        "\"Barn down\"\r\n");
  FrmMapProducts->ProductListButtonClicked(3, 1);  // SPC Storm Reports
  TWeatherProductCategoryItem& item = *CatalogueItem(3, 1);
  ASSERT_TRUE(WaitFor([&item] { return item.Layer && item.Status.starts_with("Last Updated "); }))
      << item.Status;
  const auto& layer = dynamic_cast<const TMapShapeLayer&>(*item.Layer);
  const auto triangleWidth = [&layer] {
    const std::vector<TMapPoint2D>& points = layer.Objects()[0][0].Points;
    return points[2].X - points[1].X;
  };
  EXPECT_TRUE(WaitForRestingMap()) << "the shown storm reports keep drawing frames";
  const int pixels = 2 * StormReportSettingsOf(item).Size;
  ASSERT_NEAR(triangleWidth(), pixels * MapUnitsPerPixel(), 1e-3 * MapUnitsPerPixel());

  const std::uint64_t drawn = MapFramesDrawn();
  const double before = triangleWidth();
  MapView.MapScale /= 2;
  ASSERT_TRUE(WaitFor([&] { return MapFramesDrawn() > drawn && !FrameNeeded(); }));
  EXPECT_NEAR(triangleWidth(), before / 2, 1e-3 * before) << "as many pixels at the new scale";
  EXPECT_TRUE(WaitForRestingMap());
  MapView.MapScale *= 2;
  item.Layer->Visible = false;
  Pause(200);
}

}  // namespace
}  // namespace sq

// The radar loop in the whole program: a click on "Radar Loop" in the layer selector fetches its
// frames from the local server, the loop strip below the map gets the loop's row, and stepping
// with the row's buttons shows each frame's time in the legend.

#include "engine/animation.h"
#include "engine/legend.h"
#include "engine/raster_layers.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "models/product_catalogue.h"
#include "panels/loop_controls.h"
#include "panels/products.h"
#include "products/animation_loops.h"
#include "products/feed_times.h"
#include "products/product_assembly.h"

#include "program_run.h"

#include <QBuffer>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <fstream>

namespace sq {
namespace {

using sqtest::WaitFor;

void WritePng(const std::filesystem::path& file, QColor colour) {
  std::filesystem::create_directories(file.parent_path());
  QImage image(34, 16, QImage::Format_RGB32);
  image.fill(colour);
  image.save(QString::fromStdString(file.string()), "PNG");
}

std::string ClockText(TDateTime time) {
  const TCivilTime t = DecodeCivilTime(time);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", t.Hour, t.Minute);
  return text;
}

std::string LoopCaption() {
  const auto captions = AnimatedLegendCaptions();
  return captions.empty() ? std::string() : captions.front().Text;
}

TEST(MainWindowLoopsTest, RadarLoopRowStepsThroughTheFrameTimes) {
  sqtest::ProgramRun* run = sqtest::ProgramRun::Get();
  if (!run)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(WaitFor(
      [] { return FrameState.MainWindowReady && FrmMapProducts && RenderState.MapDevice; }));

  TWeatherProductCategoryItem& loop = ProductCategories[AnimationLoopCategory].Items[0];
  SetLayerSetting(loop.Settings, "Frame Count", "3", false, 0);
  // The loop asks for the frames of the current five minutes: start well inside such a span.
  WaitFor(
      [] {
        const TCivilTime t = DecodeCivilTime(NowUTC());
        return (t.Minute % 5) * 60 + t.Second < 270;
      },
      40000);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  for (int k = 0; k < 3; ++k)
    WritePng(run->Served("gis" + RadarArchiveFrame(false, k, 1, 0, 0, NowUTC()).Path), colours[k]);

  FrmMapProducts->ProductListButtonClicked(AnimationLoopCategory, 0);
  ASSERT_TRUE(WaitFor([&loop] { return loop.Status.starts_with("Last Updated "); })) << loop.Status;
  auto& layer = dynamic_cast<TImageAnimatedRasterLayer&>(*loop.Layer);
  ASSERT_EQ(layer.FrameTimes.size(), 3u);
  ASSERT_NE(FrmMapLoopControls, nullptr);
  ASSERT_EQ(FrmMapLoopControls->Rows().size(), 1u);
  EXPECT_TRUE(FrmMap->Panel3->isVisible());
  const TLoopRow& row = FrmMapLoopControls->Rows()[0];
  EXPECT_EQ(row.Name->text(), "Radar Loop");

  // Pause, then step: each step shows the next frame's time, wrapping after the newest.
  FrmMapLoopControls->PlayerReleased(*row.Images[TLoopPlayerImage::PlayPause]);
  ASSERT_EQ(layer.Animation->GetState(), TMapAnimation::Paused);
  for (int step = 0; step < 4; ++step) {
    FrmMapLoopControls->PlayerReleased(*row.Images[TLoopPlayerImage::Next]);
    const double position = GetAnimationFrame(*layer.Animation, 1);
    const auto frame = std::size_t(std::lround(position));
    ASSERT_LT(frame, 3u);
    EXPECT_NE(LoopCaption().find(ClockText(layer.FrameTimes[frame]) + " UTC"), std::string::npos)
        << LoopCaption() << " at frame " << frame;
  }

  // The map shows the frame the strip stopped at: the newest red, the oldest blue.
  const auto share = [](int red, int green, int blue) {
    const QImage frame = sqtest::ProgramRun::Frame();
    int count = 0;
    for (int y = 0; y < frame.height(); y += 4)
      for (int x = 0; x < frame.width(); x += 4) {
        const QRgb c = frame.pixel(x, y);
        count += qRed(c) == red && qGreen(c) == green && qBlue(c) == blue;
      }
    return double(count) / double((frame.height() / 4) * (frame.width() / 4));
  };
  layer.Animation->Pause(0);
  EXPECT_GT(share(255, 0, 0), 0.1);
  layer.Animation->Pause(2);
  EXPECT_GT(share(0, 0, 255), 0.1);
  EXPECT_EQ(share(255, 0, 0), 0.0);

  // A refresh builds the loop as a new layer: the strip's one row is now that layer's, and the
  // map shows its frames.
  loop.Status.clear();
  LoadProduct(AnimationLoopCategory, 0, false, true);
  ASSERT_TRUE(WaitFor([&loop] { return loop.Status.starts_with("Last Updated "); })) << loop.Status;
  auto& rebuilt = dynamic_cast<TImageAnimatedRasterLayer&>(*loop.Layer);
  ASSERT_EQ(FrmMapLoopControls->Rows().size(), 1u);
  ASSERT_NE(FrmMapLoopControls->Rows()[0].Reference, nullptr);
  EXPECT_EQ(*FrmMapLoopControls->Rows()[0].Reference, rebuilt.Animation);
  EXPECT_EQ(WeatherMap->Layer(loop.MapSlot).get(), &rebuilt);
  rebuilt.Animation->Pause(0);
  EXPECT_GT(share(255, 0, 0), 0.1);
}

QPushButton* RadarLoopStart() {
  for (auto* button : FrmMap->HeadBar->findChildren<QPushButton*>())
    if (button->text() == "Start")
      return button;
  return nullptr;
}

// The local server has no radar loop: a load the user asked for with "Start" or the layer menu
// says why it failed, one that the program started by itself (a refresh) only marks the
// selector's entry.
TEST(MainWindowLoopsTest, RadarLoopStartAndLayerMenuSayWhenTheLoopFails) {
  if (!sqtest::ProgramRun::Get())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TWeatherProductCategoryItem& loop =
      ProductCategories[RadarLoopCategory].Items[std::size_t(RadarLoopItem)];
  const auto failed = [&loop] { return !loop.Busy && loop.Status == ProductFailedStatus; };

  auto unasked = std::make_shared<sqtest::TMessageBoxSeen>();
  const QPointer<QTimer> watch = sqtest::ReadNextMessageBox(unasked);
  LoadProduct(RadarLoopCategory, RadarLoopItem, false, true);
  EXPECT_TRUE(WaitFor(failed));
  sqtest::Pause(300);
  delete watch;
  EXPECT_EQ(unasked->Text, "");

  QPushButton* start = RadarLoopStart();
  ASSERT_NE(start, nullptr);
  QAction* menuEntry = sqtest::MapMenuEntry(QString::fromStdString(loop.Caption));
  ASSERT_NE(menuEntry, nullptr) << "Layers > Loops & Animations > " << loop.Caption;
  const std::function<void()> asks[] = {[start] { start->click(); },
                                        [menuEntry] { menuEntry->trigger(); }};
  for (const auto& ask : asks) {
    auto seen = std::make_shared<sqtest::TMessageBoxSeen>();
    sqtest::ReadNextMessageBox(seen);
    ask();
    EXPECT_TRUE(WaitFor([seen] { return !seen->Text.isEmpty(); }));
    EXPECT_EQ(seen->Title, "Stormquill");
    EXPECT_EQ(seen->Text.toStdString(),
              "\"" + loop.Caption + "\" could not be loaded: HTTP status 404.");
    EXPECT_TRUE(failed());
  }
}

}  // namespace
}  // namespace sq

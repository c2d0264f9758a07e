#include "products/animation_loops.h"

#include "engine/animation.h"
#include "engine/raster_layers.h"
#include "engine/render.h"
#include "products/feed_times.h"
#include "mainwindow/image_product_links.h"
#include "foundations/palettes.h"
#include "products/image_products.h"
#include "products/served_catalogue_fixture.h"
#include "support/png_bytes.h"

#include <QImage>

#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sq {
namespace {

using ::testing::StartsWith;

TDateTime Utc(int y, int mo, int d, int h, int mi) { return EncodeCivilTime(y, mo, d, h, mi); }

// Loops of the latest frames ask for the frames of the current five minutes: a test that serves
// them starts well inside such a span.
void WaitUntilAwayFromFiveMinuteBoundary() {
  while (true) {
    const TCivilTime t = DecodeCivilTime(NowUTC());
    if ((t.Minute % 5) * 60 + t.Second < 270)
      return;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

TEST(ArchiveFrames, SatelliteAndRadarPaths) {
  EXPECT_EQ(SatelliteArchiveTime(0), "0015");
  EXPECT_EQ(SatelliteArchiveTime(27), "1345");
  EXPECT_EQ(RadarArchiveTime(0), "0000");
  EXPECT_EQ(RadarArchiveTime(13), "0105");
  EXPECT_EQ(RadarArchiveTime(288 + 13), "0105");

  const TDateTime may1 = Utc(2012, 5, 1, 0, 0);
  EXPECT_EQ(SatelliteArchiveFrame(1, true, 0, 2, may1, 26, 0).Path,
            "/archive/data/2012/05/01/GIS/sat/conus_goes_vis4km_1315.tif");
  EXPECT_EQ(SatelliteArchiveFrame(1, true, 3, 2, may1, 26, 0).Path,
            "/archive/data/2012/05/01/GIS/sat/conus_goes_vis4km_1615.tif");
  const TLoopFrame at1450 = SatelliteArchiveFrame(0, false, 0, 1, 0, 0, Utc(2026, 3, 2, 14, 50));
  EXPECT_EQ(at1450.Path, "/archive/data/2026/03/02/GIS/sat/conus_goes_ir4km_1345.tif");
  EXPECT_DOUBLE_EQ(at1450.Time, Utc(2026, 3, 2, 13, 45));
  EXPECT_EQ(SatelliteArchiveFrame(2, false, 0, 1, 0, 0, Utc(2026, 3, 2, 0, 20)).Path,
            "/archive/data/2026/03/01/GIS/sat/conus_goes_wv4km_2315.tif");

  const TDateTime at1452 = Utc(2026, 3, 2, 14, 52);
  EXPECT_EQ(RadarArchiveFrame(false, 0, 1, 0, 0, at1452).Path,
            "/archive/data/2026/03/02/GIS/uscomp/n0r_202603021450.png");
  EXPECT_EQ(RadarArchiveFrame(false, 2, 3, 0, 0, at1452).Path,
            "/archive/data/2026/03/02/GIS/uscomp/n0r_202603021420.png");
  EXPECT_EQ(RadarArchiveFrame(true, 2, 1, may1, 12, 0).Path,
            "/archive/data/2012/05/01/GIS/uscomp/n0r_201205010110.png");

  EXPECT_EQ(AnalysisLoopPath(0), "/discussions/codsus00_hr");
  EXPECT_EQ(AnalysisLoopPath(3), "/discussions/codsus09_hr");
  EXPECT_EQ(AnalysisLoopPath(5), "/discussions/codsus15_hr");
}

// Only the page's quoted frame names of the site and product are taken: no other host, folder,
// site or file kind can be reached through the page.
TEST(LocalRadarIndex, OnlyFrameNamesOfTheSiteAndProduct) {
  const std::string page =
      "<a href=\"TLX_20260302_1402_N0R.gif\">TLX_20260302_1402_N0R.gif</a>\n"
      "<a href=\"TLX_20260302_1407_N0R.gif\">x</a>\n"
      "<a href=\"TLX_20260302_1407_N0R.gif/../../secret\">x</a>\n"
      "<a href=\"TLX_../../etc/passwd\">x</a>\n"
      "<a href=\"http://elsewhere.example/TLX_20260302_1412_N0R.gif\">x</a>\n"
      "<a href=\"TLX_20260302_1412_NCR.gif\">x</a>\n"
      "<a href=\"TLX_20260302_1412_N0R.exe\">x</a>\n"
      "<a href=\"FDR_20260302_1412_N0R.gif\">x</a>\n"
      "<a href=\"TLX_20261399_1412_N0R.gif\">x</a>\n"
      "<a href=\"TLX_20260302_1417_N0R.gif\">x</a>\n"
      "<a href=\"TLX_20260302_1422_N0R.gif";  // cut off
  EXPECT_THAT(LocalRadarFrameNames(page, "TLX", "N0R"),
              ::testing::ElementsAre("TLX_20260302_1402_N0R.gif", "TLX_20260302_1407_N0R.gif",
                                     "TLX_20260302_1417_N0R.gif"));
  EXPECT_DOUBLE_EQ(LocalRadarFrameTime("TLX_20260302_1407_N0R.gif"), Utc(2026, 3, 2, 14, 7));
  EXPECT_EQ(LocalRadarFrameTime("TLX_2026030_1407_N0R.gif"), 0);
  EXPECT_TRUE(LocalRadarFrameNames("", "TLX", "N0R").empty());
}

std::string Png(QColor colour) { return sqtest::PngBytes(colour, 34, 16); }

// The image branches, the surface analysis and the loops over a served folder.
class AnimationLoopsTest : public ServedCatalogueFixture {
protected:
  void SetUp() override {
    ServedCatalogueFixture::SetUp();
    InitRadarSites();
    BuildBuiltInPalettes();
    StartCatalogue(QDate(2024, 3, 1));
    InstallImageProducts(MainWindowImageProductLinks([this] { return &sitePoints; }));
  }

  TWeatherProductCategoryItem& Loop(int item) {
    return ProductCategories[9].Items[std::size_t(item)];
  }
  TImageAnimatedRasterLayer& RasterLoop(int item) {
    return dynamic_cast<TImageAnimatedRasterLayer&>(*Loop(item).Layer);
  }

  // Serves the frames of the radar archive loop, newest first, where a request made now looks
  // for them (away from a five-minute boundary, so the request asks for the same times).
  void ServeRadarFrames(const std::vector<std::string>& frames) {
    WaitUntilAwayFromFiveMinuteBoundary();
    for (std::size_t k = 0; k < frames.size(); ++k)
      if (!frames[k].empty())
        Serve("gis" + RadarArchiveFrame(false, int(k), 1, 0, 0, NowUTC()).Path, frames[k]);
  }

  TMapShapeLayer sitePoints;

  gfx::DeviceColor ColourOfFrame(int item, int frame) {
    TImageAnimatedRasterLayer& layer = RasterLoop(item);
    layer.Animation->Pause(frame);
    return ColourInLayer(layer, 0.5, 0.5);
  }
};

// A three-frame radar loop of which the middle frame is no image: the loop still has three
// frames, the bad one repeating its newer neighbour, a row on the loop strip and frame times.
TEST_F(AnimationLoopsTest, RadarLoopWithACorruptFrame) {
  SetSetting(9, 0, "Frame Count", "3");
  ServeRadarFrames({Png(Qt::red), "<html>not a picture</html>", Png(Qt::blue)});
  Load(9, 0, Loop(0));

  EXPECT_THAT(Loop(0).Status, StartsWith("Last Updated ")) << Loop(0).Status;
  TImageAnimatedRasterLayer& layer = RasterLoop(0);
  ASSERT_NE(layer.Texture, nullptr);
  EXPECT_EQ(layer.Texture->Tiles.size(), 3u);
  EXPECT_EQ(layer.TextureWidth, 2048u);
  ASSERT_EQ(host.LoopRows.size(), 1u);
  EXPECT_EQ(*host.LoopRows[0], layer.Animation);
  EXPECT_EQ(layer.Animation->FrameCount, 3u);
  EXPECT_EQ(layer.Animation->Name, "Radar Loop");
  ASSERT_EQ(layer.FrameTimes.size(), 3u);
  EXPECT_TRUE(layer.TimeStamped);
  EXPECT_NEAR((layer.FrameTimes[0] - layer.FrameTimes[2]) * 1440, 10, 1e-6);
  EXPECT_TRUE(layer.Visible);

  EXPECT_EQ(ColourOfFrame(0, 0), kRed);
  EXPECT_EQ(ColourOfFrame(0, 1), kRed);  // the corrupt frame repeats the one before it
  EXPECT_EQ(ColourOfFrame(0, 2), kBlue);

  // A refresh builds a new layer in the old one's slot: the old row leaves the strip and the new
  // layer's animation gets one.
  const std::int32_t slot = Loop(0).MapSlot;
  const std::int32_t slotCount = WeatherMap->Count();
  Load(9, 0, Loop(0));
  EXPECT_EQ(host.RemovedLoopRows, 1);
  ASSERT_EQ(host.LoopRows.size(), 1u);
  EXPECT_EQ(*host.LoopRows[0], RasterLoop(0).Animation);
  EXPECT_EQ(Loop(0).MapSlot, slot);
  EXPECT_EQ(WeatherMap->Count(), slotCount);
  EXPECT_EQ(WeatherMap->Layer(slot).get(), Loop(0).Layer.get());
  EXPECT_EQ(ColourOfFrame(0, 2), kBlue);
}

// During a video the renderer steps the loops frame by frame: a loop built then holds where it
// is, where a loop built outside a video runs.
TEST_F(AnimationLoopsTest, LoopBuiltDuringAVideoHoldsItsFrame) {
  SetSetting(9, 0, "Frame Count", "2");
  ServeRadarFrames({Png(Qt::red), Png(Qt::blue)});
  Load(9, 0, Loop(0));
  ASSERT_NE(RasterLoop(0).Animation, nullptr);
  EXPECT_EQ(RasterLoop(0).Animation->GetState(), TMapAnimation::Running);

  EngineHooks.IsRenderingVideo = [] { return true; };
  Load(9, 0, Loop(0));
  EngineHooks.IsRenderingVideo = nullptr;
  ASSERT_THAT(Loop(0).Status, StartsWith("Last Updated ")) << Loop(0).Status;
  const TMapLayerAnimation& held = *RasterLoop(0).Animation;
  EXPECT_EQ(held.GetState(), TMapAnimation::Paused);
  EXPECT_LT(held.PausedFrame, 0);  // held at the position reached, not sent to a frame
  const double position = GetAnimationFrame(held, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(GetAnimationFrame(held, 1), position);
}

TEST_F(AnimationLoopsTest, MissingNewestAndOldestFramesStillGiveAWholeLoop) {
  SetSetting(9, 0, "Frame Count", "3");
  ServeRadarFrames({"", Png(Qt::green), ""});  // frames 0 and 2 answer 404
  Load(9, 0, Loop(0));
  EXPECT_THAT(Loop(0).Status, StartsWith("Last Updated ")) << Loop(0).Status;
  EXPECT_EQ(RasterLoop(0).Texture->Tiles.size(), 3u);
  EXPECT_EQ(ColourOfFrame(0, 0), kGreen);
  EXPECT_EQ(ColourOfFrame(0, 2), kGreen);
}

TEST_F(AnimationLoopsTest, LoopWithoutAnyFrameFailsLikeAnyProduct) {
  SetSetting(9, 0, "Frame Count", "2");
  ServeRadarFrames({"garbage"});
  Load(9, 0, Loop(0));
  EXPECT_EQ(Loop(0).Status, ProductUnreadableStatus);
  EXPECT_FALSE(Loop(0).Busy);
  EXPECT_EQ(Loop(0).Layer, nullptr);
  EXPECT_TRUE(host.LoopRows.empty());
}

// With a fixed start whose frames are on disk, a refresh builds from them without a download.
TEST_F(AnimationLoopsTest, FixedStartLoopReusesItsFrames) {
  SetSetting(9, 0, "Frame Count", "2");
  SetSetting(9, 0, "Loop Latest Frames", "0");
  SetSetting(9, 0, "Start Date", "5/1/2012");
  SetSetting(9, 0, "Start Time", "12");
  Serve("gis/archive/data/2012/05/01/GIS/uscomp/n0r_201205010100.png", Png(Qt::red));
  Serve("gis/archive/data/2012/05/01/GIS/uscomp/n0r_201205010105.png", Png(Qt::blue));
  Load(9, 0, Loop(0));
  ASSERT_THAT(Loop(0).Status, StartsWith("Last Updated "));
  EXPECT_TRUE(std::filesystem::exists(LoopMarkerFile(Loop(0))));
  EXPECT_EQ(ColourOfFrame(0, 0), kBlue);  // frame 0 is the latest of the two
  EXPECT_EQ(ColourOfFrame(0, 1), kRed);

  std::filesystem::remove_all(served.path() / "gis");
  Loop(0).Status.clear();
  Load(9, 0, Loop(0));
  EXPECT_THAT(Loop(0).Status, StartsWith("Last Updated "));
  EXPECT_EQ(ColourOfFrame(0, 1), kRed);
  EXPECT_THAT(RasterLoop(0).FrameTimes,
              ::testing::ElementsAre(::testing::DoubleNear(Utc(2012, 5, 1, 1, 5), 1e-6),
                                     ::testing::DoubleNear(Utc(2012, 5, 1, 1, 0), 1e-6)));
}

constexpr const char* LoopWorldFile = "0.01\r\n0\r\n0\r\n-0.01\r\n-97.5\r\n35.5\r\n";

// The local radar loop follows the radar loop by valid time: whichever frame the radar loop
// shows, the local loop shows its frame of the same time.
TEST_F(AnimationLoopsTest, LocalRadarLoopLinkedToTheRadarLoopByValidTime) {
  SetSetting(9, 0, "Frame Count", "5");
  ServeRadarFrames(std::vector<std::string>(5, Png(Qt::red)));
  Load(9, 0, Loop(0));
  ASSERT_THAT(Loop(0).Status, StartsWith("Last Updated "));
  const std::vector<TDateTime> radarTimes = RasterLoop(0).FrameTimes;
  ASSERT_EQ(radarTimes.size(), 5u);

  // The site's page lists the three newest radar times, oldest first.
  std::string page;
  for (int k = 2; k >= 0; --k) {
    const TCivilTime t = DecodeCivilTime(radarTimes[std::size_t(k)]);
    char name[64];
    std::snprintf(name, sizeof name, "TLX_%04d%02d%02d_%02d%02d_N0R.gif", t.Year, t.Month, t.Day,
                  t.Hour, t.Minute);
    page += std::string("<a href=\"") + name + "\">" + name + "</a>\n";
    Serve(std::string("radar/ridge/RadarImg/N0R/TLX/") + name,
          sqtest::ReadFile(std::filesystem::path(SQ_FIXTURES_DIR) / "raster/site.gif"));
  }
  Serve("radar/ridge/RadarImg/N0R/TLX/index.html", page);
  Serve("radar/ridge/RadarImg/N0R/TLX_N0R_0.gfw", LoopWorldFile);
  const int tlx = int(std::find_if(MapDataState.RadarSites.begin(), MapDataState.RadarSites.end(),
                                   [](const TWSR88DRadar& s) { return s.SiteId == "KTLX"; }) -
                      MapDataState.RadarSites.begin());
  SetSetting(9, 8, "tagIdx", std::to_string(tlx));
  SetSetting(9, 8, "Frame Count", "2");  // the site's list decides
  Load(9, 8, Loop(8));
  ASSERT_THAT(Loop(8).Status, StartsWith("Last Updated ")) << Loop(8).Status;
  TImageAnimatedRasterLayer& local = RasterLoop(8);
  EXPECT_EQ(local.Animation->FrameCount, 3u);
  EXPECT_EQ(local.Texture->Tiles.size(), 3u);
  EXPECT_EQ(host.LoopRows.size(), 2u);
  EXPECT_EQ(GetLayerSetting(Loop(8).Settings, "Max Frame Count"), "3");
  EXPECT_EQ(GetLayerSetting(Loop(8).Settings, "Frame Count"), "3");
  EXPECT_DOUBLE_EQ(local.Left, GeoToMap(-97.5, 35.5).X);
  EXPECT_DOUBLE_EQ(local.Right, GeoToMap(-97.5 + 600 * 0.01, 35.5).X);

  local.Animation->SetMaster(&RasterLoop(0).Animation);
  for (int frame = 0; frame < 3; ++frame) {
    RasterLoop(0).Animation->Pause(frame);
    EXPECT_NEAR(GetAnimationFrame(*local.Animation, 1), frame, 1e-6) << frame;
  }
  RasterLoop(0).Animation->Pause(4);  // older than anything the local loop holds
  EXPECT_FALSE(local.Animation->FrameInRange());
  local.Animation->SetMaster(nullptr);
}

TEST_F(AnimationLoopsTest, SurfaceAnalysisLoopFramesPlayOldestFirst) {
  SetSetting(9, 4, "Frame Count", "3");
  Serve("wpc/discussions/codsus00_hr", "VALID\nHIGHS 1030 4251020\nCOLD 4251020 4301010\n$$\n");
  Serve("wpc/discussions/codsus03_hr", "VALID\nLOWS 998 3500900\n$$\n");
  // codsus06_hr is missing: the oldest frame repeats the one before it
  Load(9, 4, Loop(4));
  ASSERT_THAT(Loop(4).Status, StartsWith("Last Updated ")) << Loop(4).Status;
  auto& layer = dynamic_cast<TMapAnimatedShapeLayer&>(*Loop(4).Layer);
  ASSERT_EQ(layer.Frames().size(), 3u);
  ASSERT_NE(layer.Animation, nullptr);
  EXPECT_EQ(host.LoopRows.size(), 1u);
  const auto* newest = layer.FrameObjects(0);
  ASSERT_NE(newest, nullptr);
  ASSERT_EQ(newest->size(), 2u);  // the cold front and the centres' object
  // Each frame's centre is the one its bulletin places: the high, then the low.
  const auto centreAt = [](const TShapeObject& Centres, double Lon, double Lat) {
    const TMapPoint expected = GeoToMap(Lon, Lat);
    const TMapPoint2D at = Centres.at(0).Points.at(0);
    return at.X == expected.X && at.Y == expected.Y;
  };
  EXPECT_TRUE(centreAt(newest->back(), -102, 42.5));
  EXPECT_TRUE(centreAt(layer.FrameObjects(2)->back(), -90, 35));
}

}  // namespace
}  // namespace sq

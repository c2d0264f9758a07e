/*
 * Checks the background imagery from tile arithmetic up to tiles drawn on the map. The first tests
 * take single functions: tile extents, child tiles, levels, cache names, addresses and the keying
 * of orthoimages. The server tests then run the real tile manager against a local HTTP server that
 * counts requests per bounding box. Such a test sets the view, starts the manager, and renders
 * frames while it polls, because fetched tiles show only in a newly drawn frame. The request
 * counts are shared with the server's threads and are read and written under a lock.
 */
#include "engine/background.h"

#include "engine/map_frame_fixture.h"
#include "engine/map_texture.h"
#include "engine/map_view.h"
#include "products/test_application.h"
#include "support/answer_gate.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <map>
#include <mutex>
#include <thread>

namespace sq {
namespace {

class TileGeometryTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = BuiltInWorldFile();
    SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  }
  void TearDown() override { SetActiveWorldFile(nullptr, 0, 0); }
  TWorldFile world;
};

// The fractions fit an image of 480 pixels for 256 degrees in a texture of 512. The west root
// fills the width, 480/512 = 0.9375. The globe's 180 degrees of latitude take 337.5 pixels,
// 0.6591796875 of the height, and the 104 degrees of longitude left for the east root take 195
// pixels, 0.380859375 of the width.
TEST_F(TileGeometryTest, RootsCoverTheGlobeWithTheirTextureFractions) {
  const TQuadTile west(WestRootSpec, 0), east(EastRootSpec, 1);
  EXPECT_FLOAT_EQ(west.FracX, 0.9375f);
  EXPECT_FLOAT_EQ(west.FracY, 0.6591796875f);
  EXPECT_FLOAT_EQ(east.FracX, 0.380859375f);
  const TMapPoint northWest = GeoToMap(-180, 90), southPole = GeoToMap(-180, -90);
  EXPECT_DOUBLE_EQ(west.Extents.Left, northWest.X);
  EXPECT_DOUBLE_EQ(west.Extents.Top, northWest.Y);
  EXPECT_NEAR(west.Extents.Bottom, southPole.Y, 1e-6);
  EXPECT_NEAR(east.Extents.Right, GeoToMap(180, 0).X, 1e-6);
  // A close-up tile's image fills its whole texture.
  const TQuadTile leaf({180, 130, 1, true}, 2);
  EXPECT_FLOAT_EQ(leaf.FracX, 1);
  EXPECT_DOUBLE_EQ(leaf.Extents.Left, GeoToMap(0, 40).X);
  EXPECT_NEAR(leaf.Extents.Bottom, GeoToMap(0, 39).Y, 1e-6);
}

// Each service has its own exact no-data colour: 255 in all three channels for NAIP, 253 for the
// other. One channel off by one, as in 253, 253, 252, keeps the pixel, and so does the colour of
// the other service.
TEST(OrthoImage, OnlyTheServicesNoDataColourTurnsTransparent) {
  struct Case {
    bool Naip;
    QRgb Pixel;
    bool Transparent;
  };
  const Case cases[] = {
      {true, qRgb(255, 255, 255), true},   {true, qRgb(253, 253, 253), false},
      {false, qRgb(253, 253, 253), true},  {false, qRgb(255, 255, 255), false},
      {false, qRgb(253, 253, 252), false}, {true, qRgb(40, 90, 20), false},
  };
  for (const Case& c : cases) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, c.Pixel);
    image.setPixel(1, 0, qRgb(10, 20, 30));
    KeyOrthoImage(image, c.Naip);
    // A keyed pixel becomes 0 in its colour channels as well as in alpha. The image comes in as
    // RGB32, which has no alpha, so the call has to change the format of the image it is given.
    EXPECT_EQ(image.pixel(0, 0), c.Transparent ? 0u : (c.Pixel | 0xFF000000u))
        << "NAIP " << c.Naip << " pixel " << std::hex << c.Pixel;
    EXPECT_EQ(image.pixel(1, 0), qRgb(10, 20, 30));
  }
}

// With true the tree stops at 1 degree. With false it goes on to half and quarter degrees, which
// adds 720 x 360 + 1440 x 720 = 1296000 tiles, exactly the difference between the two totals.
TEST(TileTree, CountsOfTheWholeTreesWithAndWithoutCloseUps) {
  EXPECT_EQ(CountTreeTiles(WestRootSpec, true) + CountTreeTiles(EastRootSpec, true), 86638);
  EXPECT_EQ(CountTreeTiles(WestRootSpec, false) + CountTreeTiles(EastRootSpec, false), 1382638);
  const std::vector<TTileSpec> quarters = ChildSpecs({180, 130, 2, false}, false);
  ASSERT_EQ(quarters.size(), 4u);
  // The last quarter is the south-eastern one: half the parent's width is taken off both X and Y.
  // At 1 degree wide it is already a leaf.
  EXPECT_TRUE(quarters[3].Leaf);
  EXPECT_FLOAT_EQ(quarters[3].X, 179);
  EXPECT_FLOAT_EQ(quarters[3].Y, 129);
  EXPECT_TRUE(ChildSpecs({180, 130, 1, true}, true).empty()) << "1 degree is the smallest";
  EXPECT_EQ(ChildSpecs({180, 130, 1, true}, false).size(), 4u);
  EXPECT_TRUE(ChildSpecs({0, 130, 64, false}, false).empty()) << "off the globe";
}

// The level follows the base-2 logarithm of the first argument. From 40 to 1 is 5.3 halvings and 5
// levels; from 1 to 0.1 is 3.3 halvings and 3 levels.
TEST(TileLevel, FollowsTheScreensResolution) {
  EXPECT_EQ(TileLevel(40, 1000), 4);
  EXPECT_EQ(TileLevel(1, 1000), -1);
  EXPECT_EQ(TileLevel(0.1, 1000), -4);
}

TEST(TileNames, CacheFilesAndAddresses) {
  setenv("STORMQUILL_SERVICE_BASE", "http://tiles", 1);
  // Months count from 0, so 5 is Jun. Only the world tile's name carries the month; the close-ups
  // go into one directory for each kind of imagery.
  EXPECT_EQ(TileCacheFileName(WestRootSpec, 5, false), "Jun/X360.000Y180.000W256.000.jpg");
  EXPECT_EQ(TileCacheFileName({180, 130, 1, true}, 5, false), "LS/X180.000Y130.000W1.000.jpg");
  EXPECT_EQ(TileCacheFileName({180, 130, 1, true}, 5, true), "DRG/X180.000Y130.000W1.000.jpg");
  // The address takes longitudes and latitudes, not the tile's own coordinates: 180 - 296 = -116
  // for the west edge and 180 - 90 = 90 for the north, with the other edges 64 degrees away.
  EXPECT_EQ(TileUrl({296, 180, 64, false}, 0, false),
            "http://tiles/imagery-wms/wms.cgi?request=GetMap&layers=BMNG&srs=EPSG:4326"
            "&format=image/jpeg&styles=Jan&width=480&height=480&bbox=-116,26,-52,90");
  EXPECT_EQ(TileUrl({180, 130, 1, true}, 0, false),
            "http://tiles/imagery-wms/wms.cgi?request=GetMap&layers=global_mosaic&srs=EPSG:4326"
            "&format=image/jpeg&styles=&width=512&height=512&bbox=0.000,39.000,1.000,40.000");
  EXPECT_EQ(TileUrl({180, 130, 1, true}, 0, true),
            "http://tiles/imagery-arcgis/ArcGIS/rest/services/DRG/TNM_Digital_Raster_Graphics/"
            "MapServer/export?bboxSR=4326&layers=&layerdefs=&imageSR=4326&format=jpg"
            "&transparent=false&dpi=&time=&layerTimeOptions=&f=image&size=512,512"
            "&bbox=0.000,39.000,1.000,40.000");
  EXPECT_EQ(OrthoImageUrl(-97.5, 35, -97, 35.25, 800, 400, false, true, false),
            "http://tiles/imagery-arcgis/ArcGIS/rest/services/Orthoimagery/USGS_EDC_Ortho_HRO/"
            "MapServer/export?f=image&bboxSR=4326&imageSR=4326&transparent=true&format=jpg"
            "&bbox=-97.5,35,-97,35.25&size=800,400");
  EXPECT_EQ(OrthoImageUrl(-97.5, 35, -97, 35.25, 800, 400, true, false, false),
            "http://tiles/imagery-arcgis//ArcGIS/rest/services/Orthoimagery/USGS_EDC_Ortho_NAIP/"
            "ImageServer/exportImage?f=image&bboxSR=4326&imageSR=4326&format=jpg"
            "&bbox=-97.5,35,-97,35.25&size=800,400");
  // With neither service chosen there is no address, and callers get an empty string.
  EXPECT_EQ(OrthoImageUrl(-97.5, 35, -97, 35.25, 800, 400, false, false, false), "");
  // Topographic close-ups come with no orthoimage, whichever service is checked.
  EXPECT_EQ(OrthoImageUrl(-97.5, 35, -97, 35.25, 800, 400, true, false, true), "");
  EXPECT_EQ(OrthoImageUrl(-97.5, 35, -97, 35.25, 800, 400, false, true, true), "");
  unsetenv("STORMQUILL_SERVICE_BASE");
}

// A tile server of solid green world tiles, one of which is corrupt, counting every request.
class TileServerTest : public MapFrameFixture {
protected:
  // The world tile of X 296, Y 180 and width 64. It contains the centre of the view used below,
  // 100 W, 40 N.
  static constexpr const char* CorruptBox = "bbox=-116,26,-52,90";

  void SetUp() override {
    MapFrameFixture::SetUp();
    sqtest::TestApplication();
    world = BuiltInWorldFile();
    SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    QImage tile(480, 480, QImage::Format_RGB32);
    tile.fill(QColor(0, 200, 0));
    QBuffer buffer(&greenJpeg);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "JPG");
    server.server().Get("/imagery-wms/wms.cgi",
                        [this](const httplib::Request& request, httplib::Response& response) {
                          const std::string box = "bbox=" + request.get_param_value("bbox");
                          {
                            // The handler runs on the server's threads while the test reads the
                            // counts.
                            std::lock_guard lock(hitsLock);
                            ++hits[box];
                          }
                          if (box == CorruptBox)
                            response.set_content("not a JPEG", "image/jpeg");
                          else
                            response.set_content(greenJpeg.toStdString(), "image/jpeg");
                        });
    sqtest::WaitUntilListening(server.server());
    setenv("STORMQUILL_SERVICE_BASE", server.baseUrl().c_str(), 1);
    imagerySlot = std::make_shared<TMapRasterLayer>();
    imagerySlot->Visible = true;
    imagerySlot->Fade = 1000;
    FrameState.ImageryTileSlot = map_.AddLayer(imagerySlot);
  }
  void TearDown() override {
    // The tile threads have to end before the service address, world file and frame fixture go. A
    // test may have stopped the manager already, so this must also work when none is running.
    StopTileManager();
    unsetenv("STORMQUILL_SERVICE_BASE");
    SetActiveWorldFile(nullptr, 0, 0);
    MapFrameFixture::TearDown();
  }

  // The panel spans 40 degrees of longitude around 100 W, 40 N.
  void ViewOverTheUnitedStates() {
    const TMapPoint centre = GeoToMap(-100, 40);
    // The scale is map units per pixel: the map width of 40 degrees divided by the panel's width.
    // The centre's Y is the map's Y negated.
    MapView.MapScale = (GeoToMap(-80, 40).X - GeoToMap(-120, 40).X) / kPanelWidth;
    MapView.ViewCenterX = centre.X;
    MapView.ViewCenterY = -centre.Y;
    RenderMapFrame(true, false, false);
  }

  // Returns a copy, so that a caller can walk or index it without holding the lock.
  std::map<std::string, int> Hits() {
    std::lock_guard lock(hitsLock);
    return hits;
  }

  // The 0 is the month, January, which is why the cached world tiles are looked for under Jan. The
  // test that wants close-up tiles passes false in place of the true.
  TImageryStart Start() {
    return {cache.path().string() + "/", cache.path().string() + "/", true, 0};
  }

  QByteArray greenJpeg;
  std::mutex hitsLock;
  std::map<std::string, int> hits;
  // Declared after the picture, lock and counts that its handler uses, so it is destroyed before
  // them.
  sqtest::FixtureServer server;
  sqtest::TempDir cache;
  TWorldFile world;
  std::shared_ptr<TMapRasterLayer> imagerySlot;
};

TEST_F(TileServerTest, TilesAreDrawnUnderTheMapFetchedOnceAndACorruptOneOnceAgain) {
  ViewOverTheUnitedStates();
  StartTileManager(Start());
  // The centre of the panel lies in the corrupt tile's box, so the green seen there comes from a
  // tile of another size. The limits are loose because JPEG does not keep colours exactly.
  const auto green = [this] {
    RenderMapFrame(true, false, false);
    const gfx::DeviceColor c = Pixel(kPanelWidth / 2, kPanelHeight / 2);
    return Channel(c, 8) > 150 && Channel(c, 16) < 60 && Channel(c, 0) < 60;
  };
  ASSERT_TRUE(sqtest::PumpUntil(green)) << "no tile drawn";
  // The corrupt tile is asked for again once its first copy has arrived and failed to decode,
  // which on a busy machine may come well after the first tile is drawn; the counts below tell
  // whether it came.
  sqtest::PumpUntil([this] {
    RenderMapFrame(true, false, false);
    // Indexing adds a missing box to the copy only, so the later check that the corrupt box was
    // requested keeps its meaning.
    return Hits()[CorruptBox] >= 2;
  });
  // Several more manager cycles: nothing that arrived is asked for again.
  for (int i = 0; i < 30; ++i) {
    RenderMapFrame(true, false, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::map<std::string, int> counts = Hits();
  ASSERT_GE(counts.size(), 3u);
  for (const auto& [box, count] : counts)
    EXPECT_EQ(count, box == CorruptBox ? 2 : 1) << box;
  EXPECT_EQ(counts.count(CorruptBox), 1u) << "the corrupt tile lies in view";
  // The undecodable file must not stay in the cache, where the good west root stays.
  EXPECT_FALSE(std::filesystem::exists(cache / "Jan/X296.000Y180.000W64.000.jpg"));
  EXPECT_TRUE(std::filesystem::exists(cache / "Jan/X360.000Y180.000W256.000.jpg"));
}

TEST_F(TileServerTest, UnloadingStopsTheThreadsAndFreesTheTextures) {
  ViewOverTheUnitedStates();
  // Taken after the first frame, so that textures made for the map itself are part of the
  // baseline.
  const int before = gfx::Texture::LiveCount();
  StartTileManager(Start());
  ASSERT_TRUE(sqtest::PumpUntil([&] {
    RenderMapFrame(true, false, false);
    return gfx::Texture::LiveCount() > before;
  }));
  StopTileManager();
  EXPECT_EQ(BackgroundState.TileManager, nullptr);
  EXPECT_EQ(gfx::Texture::LiveCount(), before);
  RenderMapFrame(true, false, false);  // nothing is left to draw
}

TEST_F(TileServerTest, TheTreeGrowsOnlyWhereTheViewLooks) {
  ViewOverTheUnitedStates();
  StartTileManager(Start());
  // More than the two roots means that division has begun; the whole tree would have tens of
  // thousands of tiles.
  ASSERT_TRUE(sqtest::PumpUntil([] { return BackgroundState.TileManager->BuiltTiles() > 2; }));
  EXPECT_LT(BackgroundState.TileManager->BuiltTiles(), 200);
}

// The orthoimage downloads beside the tile passes: while its server keeps the request open, a
// view moved elsewhere still gets its tiles.
TEST_F(TileServerTest, TilesOfANewViewArriveWhileTheOrthoimageDownloads) {
  const auto gate = std::make_shared<sqtest::TAnswerGate>();
  server.server().Get(R"(/imagery-arcgis/.*)",
                      [gate](const httplib::Request&, httplib::Response& response) {
                        gate->WaitUntilOpen();
                        response.status = 404;
                      });
  // Opens the gate however the test body ends, also when an ASSERT returns early. Otherwise the
  // handler would go on waiting while the fixture is torn down.
  const sqtest::TReleaseAtEnd releaseAtEnd{gate};
  // A tenth of a degree across: close-up tiles and an orthoimage are wanted.
  const auto lookAt = [](double Longitude) {
    MapView.MapScale =
        (GeoToMap(Longitude + 0.05, 40).X - GeoToMap(Longitude - 0.05, 40).X) / kPanelWidth;
    MapView.ViewCenterX = GeoToMap(Longitude, 40).X;
    MapView.ViewCenterY = -GeoToMap(Longitude, 40).Y;
    RenderMapFrame(true, false, false);
  };
  lookAt(-100);
  StartTileManager({cache.path().string() + "/", cache.path().string() + "/", false, 0});
  ASSERT_TRUE(sqtest::PumpUntil([&] { return gate->WasAsked(); }));
  // Taken once the orthoimage request is being held and before the view moves, so a box missing
  // from it was first requested later. Five degrees further east, the 1-degree tiles have other
  // boxes.
  const std::map<std::string, int> before = Hits();

  lookAt(-95);
  const bool newTileAsked = sqtest::PumpUntil([&] {
    for (const auto& [box, count] : Hits())
      if (!before.contains(box))
        return true;
    return false;
  });
  EXPECT_TRUE(newTileAsked);
}

}  // namespace
}  // namespace sq

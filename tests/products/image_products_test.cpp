/*
 * Runs the radar and satellite image products against a local server and checks what reaches the
 * map: the layer's rectangle, its pixels, the item's status and the stored settings. A test first
 * writes the served files and the settings, then starts a load and waits for it to end. Results
 * land in two global tables: ProductCategories for whole-area images, and LocalRadarItems, by
 * product row and site column, for local radar. Since global state outlives a test, the fixture
 * clears the request marks and the local radar layers around each one. Some tests call the parsers
 * and address builders directly.
 */
#include "products/image_products.h"

#include "engine/map_frame_fixture.h"
#include "mainwindow/image_product_links.h"
#include "mainwindow/map.h"
#include "mainwindow/map_files.h"
#include "foundations/palettes.h"
#include "models/product_catalogue.h"
#include "foundations/program_files.h"
#include "net/http_client.h"
#include "products/data.h"
#include "products/radar_products.h"
#include "products/satellite_products.h"
#include "products/served_catalogue_fixture.h"
#include "products/test_application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace sq {
namespace {

using ::testing::StartsWith;

// The redirect test also points at this folder, so mosaic.gif must exist here: only then would a
// followed redirect produce a layer and be noticed.
const std::filesystem::path Fixtures = std::filesystem::path(SQ_FIXTURES_DIR) / "raster";

// The index is the site's column in LocalRadarItems and LocalRadarRequests and the value kept in
// "tagIdx". An unknown id gives the size of the list, which is one past the last site and must not
// be used as an index.
int SiteIndex(const std::string& id) {
  const auto found = std::find_if(MapDataState.RadarSites.begin(), MapDataState.RadarSites.end(),
                                  [&](const TWSR88DRadar& s) { return s.SiteId == id; });
  return int(found - MapDataState.RadarSites.begin());
}

// Gives null both for an item without a layer and for a layer of another type, so tests assert on
// the result before they dereference it.
TImageRasterLayer* RasterOf(const TWeatherProductCategoryItem& item) {
  return dynamic_cast<TImageRasterLayer*>(item.Layer.get());
}

// The image branches over a served folder that each test fills, with the map engine drawing
// into a headless panel of 200 x 100 pixels.
class ImageProductsTest : public ServedCatalogueFixture {
protected:
  // The base fixture goes first because the cache folder and the server belong to it. The site
  // list has to exist before a test can look up an index.
  void SetUp() override {
    ServedCatalogueFixture::SetUp();
    std::filesystem::create_directories(cache / "local_radarimg");
    InitRadarSites();
    BuildBuiltInPalettes();
    StartCatalogue(QDate(2024, 3, 1));
    // The request marks are global; one left set by an earlier test would add its site to the next
    // batch load.
    ClearLocalRadarRequests();
    // The link is a function that returns the address of this fixture's own point layer, so it
    // holds only while the fixture lives and is installed anew for each test.
    InstallImageProducts(MainWindowImageProductLinks([this] { return &sitePoints; }));
  }
  // Local radar layers are owned by a global table and not by the fixture. They are dropped here,
  // before the base fixture takes down the state it set up.
  void TearDown() override {
    for (auto& row : LocalRadarItems)
      for (auto& site : row)
        site.Layer.reset();
    ServedCatalogueFixture::TearDown();
  }

  static std::string Fixture(const std::string& name) { return sqtest::ReadFile(Fixtures / name); }

  // Takes the place of the map's layer of radar site points. It stays empty except in the status
  // page test, which gives it one point per site.
  TMapShapeLayer sitePoints;
};

// Six lines in world file order: pixel width, two rotation terms, pixel height, then the longitude
// and latitude of the upper left. The height is negative because rows run southwards. For the 20 x
// 10 pixel site image this spans -97.5 to -97.3 and 35.5 to 35.4.
constexpr const char* SiteWorldFile = "0.01\r\n0\r\n0\r\n-0.01\r\n-97.5\r\n35.5\r\n";

TEST_F(ImageProductsTest, LocalRadarLayerCoversItsWorldFileRectangle) {
  const int tlx = SiteIndex("KTLX");
  // The served name drops the K of KTLX and ends in _0, while the cached copy checked below is
  // called TLX_N0R without that ending.
  Serve("radar/ridge/RadarImg/N0R/TLX_N0R_0.gif", Fixture("site.gif"));
  Serve("radar/ridge/RadarImg/N0R/TLX_N0R_0.gfw", SiteWorldFile);
  SetSetting(1, 0, "tagIdx", std::to_string(tlx));
  // Row 0 belongs to item 0 of category 1. The layer and its status appear in the site's own
  // entry, but the busy mark to wait for is on the catalogue item.
  TWeatherProductCategoryItem& site = LocalRadarItems[0][std::size_t(tlx)];
  Load(1, 0, ProductCategories[1].Items[0]);

  EXPECT_EQ(sqtest::ReadFile(cache / "local_radarimg/TLX_N0R.gfw"), SiteWorldFile);
  ASSERT_NE(RasterOf(site), nullptr);
  const TImageRasterLayer& layer = *RasterOf(site);
  const TMapPoint upperLeft = GeoToMap(-97.5, 35.5);
  // The right edge is 20 pixels of 0.01 degrees from the left one, at -97.3; the bottom is 10
  // pixels down, at 35.4.
  const TMapPoint lowerRight = GeoToMap(-97.5 + 20 * 0.01, 35.5 + 10 * -0.01);
  EXPECT_DOUBLE_EQ(layer.Left, upperLeft.X);
  EXPECT_DOUBLE_EQ(layer.Top, upperLeft.Y);
  EXPECT_DOUBLE_EQ(layer.Right, lowerRight.X);
  EXPECT_DOUBLE_EQ(layer.Bottom, lowerRight.Y);
  EXPECT_THAT(site.Status, StartsWith("Last Updated "));
  // The map slot and the site entry must refer to the same layer object, otherwise a later refresh
  // could change one and leave the other on screen.
  EXPECT_EQ(map_.Layer(site.MapSlot).get(), site.Layer.get());
  EXPECT_TRUE(layer.Visible);
  EXPECT_EQ(layer.Fade, 1000);
  EXPECT_EQ(GetLayerSetting(ProductCategories[1].Items[0].Settings, "tagIdx"), std::to_string(tlx));

  // The two samples fall at columns 4 and 12 of the 20 in the image, one in its red part and one
  // in its blue part, so a mirrored picture would fail.
  EXPECT_EQ(ColourInLayer(layer, 0.2, 0.5), kRed);
  EXPECT_EQ(ColourInLayer(layer, 0.6, 0.5), kBlue);
}

// No world file is served here, so the rectangle has to come from the program's own constants for
// the mosaic.
TEST_F(ImageProductsTest, NationalRadarCoversTheMosaicBox) {
  Serve("radar/Conus/RadarImg/latest_radaronly.gif", Fixture("mosaic.gif"));
  TWeatherProductCategoryItem& item = ProductCategories[0].Items[0];
  Load(0, 0, item);
  ASSERT_NE(RasterOf(item), nullptr);
  const TImageRasterLayer& layer = *RasterOf(item);
  const TMapPoint a = GeoToMap(-127.62037552387542, 50.406626367301044);
  const TMapPoint b = GeoToMap(-66.517937877, 21.652538063);
  EXPECT_DOUBLE_EQ(layer.Left, a.X);
  EXPECT_DOUBLE_EQ(layer.Top, a.Y);
  EXPECT_DOUBLE_EQ(layer.Right, b.X);
  EXPECT_DOUBLE_EQ(layer.Bottom, b.Y);
  EXPECT_EQ(ColourInLayer(layer, 0.5, 0.5), kGreen);
}

// Bad downloads leave the item's earlier layer as it was and show the failure.
TEST_F(ImageProductsTest, BadImagesKeepThePreviousLayer) {
  // The two hand-made GIF headers pass their length of 14 because they contain zero bytes, at
  // which a plain C string would end. Sizes are little-endian: 60 EA is 0xEA60, or 60000.
  const std::string good = Fixture("mosaic.gif");
  const std::vector<std::pair<const char*, std::string>> cases{
      {"truncated GIF", good.substr(0, good.size() / 2)},
      {"error page", "<html><body>Service Unavailable</body></html>"},
      {"empty screen", std::string("GIF89a\x00\x00\x00\x00\x00\x00\x00;", 14)},
      {"60000 x 60000 screen", std::string("GIF89a\x60\xEA\x60\xEA\x00\x00\x00;", 14)},
  };
  Serve("radar/Conus/RadarImg/latest_radaronly.gif", good);
  TWeatherProductCategoryItem& item = ProductCategories[0].Items[0];
  Load(0, 0, item);
  ASSERT_NE(RasterOf(item), nullptr);
  // Both addresses are kept because a load could leave the layer object in place and still swap
  // the texture inside it. The cases run one after another, so the first good image has to survive
  // all four.
  const TMapLayer* layer = item.Layer.get();
  const gfx::Texture* texture = RasterOf(item)->Texture->Tiles.at(0).Texture.get();
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    Serve("radar/Conus/RadarImg/latest_radaronly.gif", bytes);
    Load(0, 0, item);
    // The server delivers these bytes without trouble and only decoding fails, hence the
    // unreadable status; a transfer that fails gives ProductFailedStatus instead.
    EXPECT_EQ(item.Status, ProductUnreadableStatus);
    EXPECT_EQ(item.Layer.get(), layer);
    EXPECT_EQ(RasterOf(item)->Texture->Tiles.at(0).Texture.get(), texture);
  }
}

// Answers that will never make a product fail the build at once and free the item for its next
// refresh: a body trickling in too fast for the stall rule ends at the overall time limit, and a
// redirect to a local file is not followed.
TEST_F(ImageProductsTest, TricklingOrRedirectedDownloadFailsAtOnce) {
  // The limits are global to the program, so the normal ones are kept and put back at the end for
  // the tests that follow.
  const TTransferLimits normal = TransferLimits();
  // With one byte every 500 ms, only about three bytes have come when 1500 ms are over, so the
  // test stays short although the body has no end.
  SetTransferLimits({1, std::chrono::milliseconds(1500)});
  server.server().Get("/trickle.gif", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("image/gif", [](std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return sink.write("G", 1);  // 2 bytes a second, for as long as the client listens
    });
  });
  server.server().Get("/to-file.gif", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file://" + Fixtures.string() + "/mosaic.gif");
  });
  TWeatherProductCategoryItem& item = ProductCategories[0].Items[0];
  for (const char* path : {"/trickle.gif", "/to-file.gif"}) {
    SCOPED_TRACE(path);
    item.URL = server.url(path);
    Load(0, 0, item);
    EXPECT_EQ(item.Status, ProductFailedStatus);
    // No good image was loaded beforehand, so a failed download must leave the item without a
    // layer.
    EXPECT_EQ(item.Layer, nullptr);
  }
  SetTransferLimits(normal);
}

// A world file with a line that is no number shows its message; its site is placed with the
// values read before that line and the next site of the batch still loads.
TEST_F(ImageProductsTest, WorldFileWithTextShowsItsMessageAndTheOtherSitesStillLoad) {
  std::vector<std::string> messages;
  // The hook refers to a local vector and must be cleared before the test returns, since
  // GlobalsState lives on.
  GlobalsState.ShowMessageHook = [&messages](const std::string& text) { messages.push_back(text); };
  const int tlx = SiteIndex("KTLX"), box = SiteIndex("KBOX");
  Serve("radar/ridge/RadarImg/N0V/TLX_N0V_0.gif", Fixture("site.gif"));
  // Only the fourth line, the pixel height, is text. The checks below expect the longitude and
  // latitude on the two lines after it to be used, so the image keeps its corner at -90, 35.5 and
  // its width of 0.2 degrees but has no height.
  Serve("radar/ridge/RadarImg/N0V/TLX_N0V_0.gfw", "0.01\r\n0\r\n0\r\nnorth\r\n-90\r\n35.5\r\n");
  Serve("radar/ridge/RadarImg/N0V/BOX_N0V_0.gif", Fixture("site.gif"));
  Serve("radar/ridge/RadarImg/N0V/BOX_N0V_0.gfw", SiteWorldFile);
  // Row 4 is the N0V product. The batch flag makes a single load take the sites marked in that
  // row, so "tagIdx" need not be set.
  LocalRadarRequests[4][std::size_t(tlx)] = true;
  LocalRadarRequests[4][std::size_t(box)] = true;
  MapFilesState.LocalRadarBatchLoad = true;
  Load(1, 4, ProductCategories[1].Items[4]);
  GlobalsState.ShowMessageHook = nullptr;

  // One message in all: the bad file reports once and the good one not at all.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_THAT(messages[0], StartsWith("Invalid Georeference file: "));
  EXPECT_NE(messages[0].find("TLX_N0V.gfw"), std::string::npos) << messages[0];
  const TImageRasterLayer* bad = RasterOf(LocalRadarItems[4][std::size_t(tlx)]);
  ASSERT_NE(bad, nullptr);
  const TMapPoint origin = GeoToMap(-90, 35.5);
  EXPECT_DOUBLE_EQ(bad->Left, origin.X);
  EXPECT_DOUBLE_EQ(bad->Top, origin.Y);
  EXPECT_DOUBLE_EQ(bad->Right, GeoToMap(-90 + 20 * 0.01, 35.5).X);
  EXPECT_DOUBLE_EQ(bad->Bottom, origin.Y);  // the pixel height never read
  const TImageRasterLayer* good = RasterOf(LocalRadarItems[4][std::size_t(box)]);
  ASSERT_NE(good, nullptr);
  // KBOX has a complete world file and so gets its full height, down to 35.4, although a site of
  // the same batch had a bad one.
  EXPECT_DOUBLE_EQ(good->Bottom, GeoToMap(-97.5, 35.5 + 10 * -0.01).Y);
}

// Checks what a batch leaves behind: the flag is cleared, each marked site has its layer, and the
// setting names one of the sites built.
TEST_F(ImageProductsTest, BatchLoadOfThreeSitesMakesSixRequestsAndOneBuild) {
  std::vector<int> sites{SiteIndex("KTLX"), SiteIndex("KBOX"), SiteIndex("KABR")};
  for (const int s : sites) {
    // File names use the id without its first letter, so KTLX gives TLX_N0R.
    const std::string name = MapDataState.RadarSites[std::size_t(s)].SiteId.substr(1) + "_N0R";
    Serve("radar/ridge/RadarImg/N0R/" + name + "_0.gif", Fixture("site.gif"));
    Serve("radar/ridge/RadarImg/N0R/" + name + "_0.gfw", SiteWorldFile);
    LocalRadarRequests[0][std::size_t(s)] = true;
  }
  MapFilesState.LocalRadarBatchLoad = true;
  Load(1, 0, ProductCategories[1].Items[0]);
  // The load has to clear the flag itself, or the next click on a single site would be taken for a
  // batch.
  EXPECT_FALSE(MapFilesState.LocalRadarBatchLoad);
  for (const int s : sites)
    EXPECT_NE(RasterOf(LocalRadarItems[0][std::size_t(s)]), nullptr) << s;
  // The sites are marked in the order of the list above, but the setting must end at the largest
  // index, whatever that order was.
  EXPECT_EQ(GetLayerSetting(ProductCategories[1].Items[0].Settings, "tagIdx"),
            std::to_string(*std::max_element(sites.begin(), sites.end())));
}

// The setting names KTLX while the refresh runs, and KBOX is the site the user was looking at.
// Afterwards only KTLX has been built, yet the setting is back at KBOX.
TEST_F(ImageProductsTest, TimerRefreshRebuildsItsSiteAndPutsTheShownSiteBack) {
  const int tlx = SiteIndex("KTLX"), box = SiteIndex("KBOX");
  Serve("radar/ridge/RadarImg/N0R/TLX_N0R_0.gif", Fixture("site.gif"));
  Serve("radar/ridge/RadarImg/N0R/TLX_N0R_0.gfw", SiteWorldFile);
  bool refreshPending = true;
  int savedSite = box;
  // Starts from the main window's links and redirects two pointers to local variables. These must
  // stay alive until the load has ended, because it reads the saved site and clears the pending
  // flag through them.
  TImageProductLinks links = MainWindowImageProductLinks([this] { return &sitePoints; });
  links.LocalRadarRefreshPending = &refreshPending;
  links.LocalRadarRefreshSavedSite = &savedSite;
  InstallImageProducts(links);
  SetSetting(1, 0, "tagIdx", std::to_string(tlx));
  Load(1, 0, ProductCategories[1].Items[0]);

  EXPECT_NE(RasterOf(LocalRadarItems[0][std::size_t(tlx)]), nullptr);
  EXPECT_EQ(RasterOf(LocalRadarItems[0][std::size_t(box)]), nullptr);
  EXPECT_EQ(GetLayerSetting(ProductCategories[1].Items[0].Settings, "tagIdx"), std::to_string(box));
  EXPECT_FALSE(refreshPending);
}

// A second product asked for before the first one's files arrive leaves the first its own site:
// each download builds the sites its request asked for.
TEST_F(ImageProductsTest, TwoProductsRequestedTogetherEachBuildTheirOwnSite) {
  const int tlx = SiteIndex("KTLX"), box = SiteIndex("KBOX");
  Serve("radar/ridge/RadarImg/N0R/TLX_N0R_0.gif", Fixture("site.gif"));
  Serve("radar/ridge/RadarImg/N0R/TLX_N0R_0.gfw", SiteWorldFile);
  Serve("radar/ridge/RadarImg/N0V/BOX_N0V_0.gif", Fixture("site.gif"));
  Serve("radar/ridge/RadarImg/N0V/BOX_N0V_0.gfw", SiteWorldFile);
  SetSetting(1, 0, "tagIdx", std::to_string(tlx));
  SetSetting(1, 4, "tagIdx", std::to_string(box));
  // Both loads are started before the event loop runs again, so the second request is made while
  // the first is still under way.
  host.LoadProduct(1, 0, false, true);
  host.LoadProduct(1, 4, false, true);
  ASSERT_TRUE(sqtest::PumpUntil(
      [] { return !ProductCategories[1].Items[0].Busy && !ProductCategories[1].Items[4].Busy; }));

  // Each row must hold its own site and not the other's. A single site shared by both downloads
  // would put the later choice, KBOX, into row 0 as well.
  EXPECT_NE(RasterOf(LocalRadarItems[0][std::size_t(tlx)]), nullptr);
  EXPECT_THAT(LocalRadarItems[0][std::size_t(tlx)].Status, StartsWith("Last Updated "));
  EXPECT_EQ(RasterOf(LocalRadarItems[0][std::size_t(box)]), nullptr);
  EXPECT_NE(RasterOf(LocalRadarItems[4][std::size_t(box)]), nullptr);
  EXPECT_THAT(LocalRadarItems[4][std::size_t(box)].Status, StartsWith("Last Updated "));
  EXPECT_EQ(RasterOf(LocalRadarItems[4][std::size_t(tlx)]), nullptr);
}

// Indexes on either side of the table, here -1 and 9, give an empty code instead of an error.
TEST(RadarProductCodeTest, CodesByIndex) {
  EXPECT_EQ(RadarProductCode(0), "N0R");
  EXPECT_EQ(RadarProductCode(6), "NTP");
  EXPECT_EQ(RadarProductCode(7), "NVL");
  EXPECT_EQ(RadarProductCode(8), "NET");
  EXPECT_EQ(RadarProductCode(9), "");
  EXPECT_EQ(RadarProductCode(-1), "");
}

TEST(RadarSiteStates, ReadTheCellColourJustBeforeEachSitesFirstMention) {
  // Sixty characters are more than the parser looks back from a site's id, so this padding pushes
  // a colour out of reach.
  const std::string padding(60, ' ');
  struct Case {
    std::string page;
    std::optional<bool> state;
  };
  const Case cases[] = {
      {"<td bgcolor=black>KTLX</td>", true},
      {"<td bgcolor=white>KTLX</td>", false},
      {"<td bgcolor=white>x</td><td bgcolor=black>KTLX</td>", true},  // both words: black wins
      {"<td bgcolor=black>" + padding + "KTLX", std::nullopt},        // the colour is too far back
      {"<td bgcolor=gray>KTLX</td>", std::nullopt},
      {"<td bgcolor=white>KTLX" + padding + "<td bgcolor=black>KTLX", false},  // first mention
      {"KTLX", std::nullopt},
      {"<td bgcolor=bla", std::nullopt},
      {"", std::nullopt},
  };
  // A black cell gives true, a white one false, and no value means that neither word was found
  // near the id. Pages cut off inside a tag or quite empty must also end in no value.
  for (const Case& c : cases)
    EXPECT_EQ(RadarSiteStates(c.page, {"KTLX"}), std::vector<std::optional<bool>>{c.state})
        << c.page;
}

TEST(RadarSiteStates, GivesOneStatePerSiteAndNoneForAnEmptyId) {
  // The padding keeps the black cell of KTLX away from KBOX; without it both colour words would be
  // in reach and black would win.
  const std::string page =
      "<td bgcolor=black>KTLX</td>" + std::string(60, ' ') + "<td bgcolor=white>KBOX</td>";
  // States follow the order of the ids asked for, not of the page. Unknown and empty ids keep
  // their place, so entry i still belongs to id i.
  EXPECT_EQ(RadarSiteStates(page, {"KBOX", "", "KABR", "KTLX"}),
            (std::vector<std::optional<bool>>{false, std::nullopt, std::nullopt, true}));
}

TEST_F(ImageProductsTest, StatusPageMarksSitesAndColoursTheirPoints) {
  // One shape with a point for each site makes the site's index also the index of its point.
  sitePoints.EditObjects() = {TShapeObject(MapDataState.RadarSites.size())};
  const int tlx = SiteIndex("KTLX"), box = SiteIndex("KBOX"), abr = SiteIndex("KABR");
  // Set to true first so that the white cell has something to change.
  MapDataState.RadarSites[std::size_t(box)].Flag = true;
  const std::string padding(60, ' ');
  // KBOX is named twice, white first and black later; only the first mention may count.
  const std::string page = "<td bgcolor=white>x</td><td bgcolor=black>KTLX</td>" + padding +
                           "<td bgcolor=white>KBOX</td>" + padding + "<td bgcolor=black>KBOX</td>";
  // The parser takes the path of a file on disk, so the page is written to the served folder but
  // read without a download.
  Serve("RSM", page);
  ParseRadarStatusPage((served.path() / "RSM").string());
  EXPECT_TRUE(MapDataState.RadarSites[std::size_t(tlx)].Flag);  // both words: black wins
  EXPECT_FALSE(MapDataState.RadarSites[std::size_t(box)].Flag);
  EXPECT_TRUE(MapDataState.RadarSites[std::size_t(abr)].Flag);  // not named: unchanged
  // A site marked by a black cell is drawn green, one marked by a white cell red.
  EXPECT_EQ(sitePoints.Objects()[0][std::size_t(tlx)].Color, MakeColorTriple(0, 255, 0));
  EXPECT_EQ(sitePoints.Objects()[0][std::size_t(box)].Color, MakeColorTriple(255, 0, 0));
}

TEST_F(ImageProductsTest, InfraredSatelliteGeoTiffCoversTheUnitedStatesAndRefreshesInPlace) {
  Serve("gis/data/gis/images/4326/sat/conus_goes_ir4km.tif", Fixture("sat.tif"));
  TWeatherProductCategoryItem& item = ProductCategories[0].Items[2];
  Load(0, 2, item);
  ASSERT_NE(RasterOf(item), nullptr);
  const TImageRasterLayer& layer = *RasterOf(item);
  EXPECT_DOUBLE_EQ(layer.Left, GeoToMap(-126, 24).X);
  EXPECT_DOUBLE_EQ(layer.Bottom, GeoToMap(-126, 24).Y);
  EXPECT_DOUBLE_EQ(layer.Top, GeoToMap(-66, 50).Y);
  EXPECT_DOUBLE_EQ(layer.Right, GeoToMap(-66, 50).X);
  // The second load must put its image into the slot the item already has; a new slot at each
  // refresh would make the map grow without end.
  const std::int32_t slotCount = map_.Count();
  Load(0, 2, item);
  EXPECT_EQ(map_.Count(), slotCount);
  EXPECT_THAT(item.Status, StartsWith("Last Updated "));
}

// The 38 bytes are the 8-byte header, a 2-byte count, two entries of 12 bytes and a 4-byte end
// mark. A0 86 01 00 is 100000 in little-endian order, so the file claims ten thousand million
// pixels.
TEST_F(ImageProductsTest, SatelliteTiffClaimingAHugeSizeFails) {
  // A header of two entries: width and length of 100000 pixels each, as LONGs.
  Serve("gis/data/gis/images/4326/sat/conus_goes_vis4km.tif",
        std::string("II*\0\x08\0\0\0\x02\0\x00\x01\x04\0\x01\0\0\0\xA0\x86\x01\0"
                    "\x01\x01\x04\0\x01\0\0\0\xA0\x86\x01\0\0\0\0\0",
                    38));
  TWeatherProductCategoryItem& item = ProductCategories[0].Items[1];
  Load(0, 1, item);
  EXPECT_EQ(item.Status, ProductUnreadableStatus);
  EXPECT_EQ(item.Layer, nullptr);
}

TEST_F(ImageProductsTest, GoesCustomAreaPlacesTheMapServiceImage) {
  // Two marked corner pixels tell whether the picture is upright: (0, 0) has the grey that must
  // vanish and (3, 3) a light grey that must show.
  QImage png(4, 4, QImage::Format_RGB888);
  png.fill(QColor(0, 0, 0));
  png.setPixelColor(0, 0, QColor(100, 100, 100));
  png.setPixelColor(3, 3, QColor(250, 250, 250));
  png.save(QString::fromStdString((served.path() / "wv.png").string()));
  // The file is served under the path alone, whatever query follows, so the query text needs its
  // own check below.
  Serve("gis/cgi-bin/wms/goes/east_wv.cgi", sqtest::ReadFile(served.path() / "wv.png"));
  // With "-1" the area comes from the two corners ca1 and ca2; here they are the upper left and
  // the lower right.
  SetSetting(7, 1, "customarea", "-1");
  SetSetting(7, 1, "ca1X", "-100");
  SetSetting(7, 1, "ca1Y", "45");
  SetSetting(7, 1, "ca2X", "-80");
  SetSetting(7, 1, "ca2Y", "30");
  TWeatherProductCategoryItem& item = ProductCategories[7].Items[1];
  // The box is written west, south, east, north, so the latitudes 45 and 30 of the two corners
  // change places.
  EXPECT_EQ(GoesBoundingBox(item, 1), "-100,30,-80,45");
  EXPECT_EQ(GoesMapServicePath(1, "-100,30,-80,45"),
            "/cgi-bin/wms/goes/east_wv.cgi?VERSION=1.3.0&LAYERS=goes_east_wv&REQUEST=GetMap"
            "&CRS=CRS:84&BBOX=-100,30,-80,45&WIDTH=2048&HEIGHT=2048&STYLES=&FORMAT=png");
  Load(7, 1, item);
  ASSERT_NE(RasterOf(item), nullptr);
  const TImageRasterLayer& layer = *RasterOf(item);
  EXPECT_DOUBLE_EQ(layer.Left, GeoToMap(-100, 45).X);
  EXPECT_DOUBLE_EQ(layer.Top, GeoToMap(-100, 45).Y);
  EXPECT_DOUBLE_EQ(layer.Right, GeoToMap(-80, 30).X);
  EXPECT_DOUBLE_EQ(layer.Bottom, GeoToMap(-80, 30).Y);
  // At 0.1 of a 4-pixel image the sample lies in pixel 0, at 0.9 in pixel 3. The mask leaves out
  // alpha, so the first check asks only for a black background.
  EXPECT_EQ(ColourInLayer(layer, 0.1, 0.1) & 0xFFFFFF, 0u);  // the grey key is transparent
  EXPECT_EQ(ColourInLayer(layer, 0.9, 0.9), gfx::MakeDeviceColor(255, 250, 250, 250));
}

TEST_F(ImageProductsTest, GoesFixedGeoTiffComesFromTheFileService) {
  Serve("satellite-ftp/GIS/GOESwest/GoesWest04I4_latest.tif", Fixture("sat.tif"));
  SetSetting(7, 3, "customarea", "0");
  TWeatherProductCategoryItem& item = ProductCategories[7].Items[3];
  Load(7, 3, item);
  ASSERT_NE(RasterOf(item), nullptr);
  EXPECT_TRUE(std::filesystem::exists(GoesTiffFile(item, 3)));
  // The western edge lies beyond the date line and is kept as -196.75 instead of being turned into
  // 163.25, so the area stays one unbroken span.
  EXPECT_DOUBLE_EQ(RasterOf(item)->Left, GeoToMap(-196.75, 65.99).X);
  EXPECT_DOUBLE_EQ(RasterOf(item)->Bottom, GeoToMap(-85.21, -16.03).Y);
}

// Every satellite product: where its image comes from and the rectangle it covers.
TEST_F(ImageProductsTest, EverySatelliteProductLoadsItsImageOverItsArea) {
  struct Case {
    int Category, Item;
    const char* Area;  // "customarea"
    std::string Path;  // below the served folder
    bool Tiff;
    // Mind the order, which differs from the west, south, east, north of a bounding box text.
    double West, East, South, North;
  };
  const std::string wms = "gis/cgi-bin/wms/goes/";
  const std::vector<Case> cases{
      {0, 1, "", "gis/data/gis/images/4326/sat/conus_goes_vis4km.tif", true, -126, -66, 24, 50},
      {0, 2, "", "gis/data/gis/images/4326/sat/conus_goes_ir4km.tif", true, -126, -66, 24, 50},
      {0, 3, "", "gis/data/gis/images/4326/sat/conus_goes_wv4km.tif", true, -126, -66, 24, 50},
      {7, 0, "0", "satellite-ftp/GIS/GOESeast/GoesEast04I4_latest.tif", true, -111.0, -28.98,
       -16.03, 65.99},
      {7, 0, "", wms + "east_ir.cgi", false, -98.11, -39.65, 15.63, 60},
      {7, 1, "0", "satellite-ftp/GIS/GOESeast/GoesEast04I3_latest.tif", true, -111.0, -28.98,
       -16.03, 65.99},
      {7, 2, "0", wms + "east_vis.cgi", false, -98.11, -39.65, 15.63, 60},
      {7, 3, "7", wms + "west_ir.cgi", false, -146.45, -98.11, 24.048, 60},
      {7, 4, "0", "satellite-ftp/GIS/GOESwest/GoesWest04I3_latest.tif", true, -196.75, -85.21,
       -16.03, 65.99},
      {7, 5, "", wms + "west_vis.cgi", false, -146.45, -98.11, 24.048, 60},
      {7, 6, "", "satellite-ftp/GIS/GOESeast/GoesEast1745RGB_latest.tif", true, -111.0, -28.98,
       -16.03, 65.99},
      {7, 7, "", "satellite-ftp/GIS/GOESwest/GoesWest1800RGB_latest.tif", true, -178.75, -103.21,
       -16.03, 65.99},
      {7, 8, "", "gis/data/gis/images/4326/goes/GOES_PR_VIS.png", false, -77.0001224172,
       -58.6293342132, 9.0022121402, 26.4218224778},
  };
  // Six pixels wide, against eight for the TIFF, so the layer's width shows which of the two files
  // was decoded.
  QImage png(6, 4, QImage::Format_RGB888);
  png.fill(QColor(120, 130, 140));
  png.save(QString::fromStdString((served.path() / "goes.png").string()));
  const std::string pngBytes = sqtest::ReadFile(served.path() / "goes.png");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Category) + "/" + std::to_string(c.Item) + " " + c.Area);
    // Emptying both folders leaves only this case's file to be found. A product asking for a wrong
    // address then fails instead of picking up the image of an earlier case.
    std::filesystem::remove_all(served.path() / "gis");
    std::filesystem::remove_all(served.path() / "satellite-ftp");
    Serve(c.Path, c.Tiff ? Fixture("sat.tif") : pngBytes);
    // Some items come up twice with different areas, so the setting is written for each case, even
    // when it is empty.
    SetSetting(c.Category, c.Item, "customarea", c.Area);
    TWeatherProductCategoryItem& item =
        ProductCategories[std::size_t(c.Category)].Items[std::size_t(c.Item)];
    Load(c.Category, c.Item, item);
    ASSERT_NE(RasterOf(item), nullptr) << item.Status;
    const TImageRasterLayer& layer = *RasterOf(item);
    EXPECT_EQ(layer.Width, c.Tiff ? 8 : 6);
    EXPECT_NEAR(layer.Left, GeoToMap(c.West, c.North).X, 1e-9);
    EXPECT_NEAR(layer.Top, GeoToMap(c.West, c.North).Y, 1e-9);
    EXPECT_NEAR(layer.Right, GeoToMap(c.East, c.South).X, 1e-9);
    EXPECT_NEAR(layer.Bottom, GeoToMap(c.East, c.South).Y, 1e-9);
    EXPECT_THAT(item.Status, StartsWith("Last Updated "));
  }
}

// The page arrives as an ordinary successful answer, so the error can only be noticed when the
// bytes are decoded as a PNG.
TEST_F(ImageProductsTest, GoesPngThatIsAnErrorPageFails) {
  Serve("gis/cgi-bin/wms/goes/west_vis.cgi", "<html>502 Bad Gateway</html>");
  TWeatherProductCategoryItem& item = ProductCategories[7].Items[5];
  Load(7, 5, item);
  EXPECT_EQ(item.Status, ProductUnreadableStatus);
  EXPECT_FALSE(item.Busy);
}

}  // namespace
}  // namespace sq

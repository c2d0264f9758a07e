// The tropical products of category 6 on the whole road: the advisory index and the GIS
// archives (made with ogr2ogr and zip) served by a local server, extracted, converted by the
// real converter programs, built into their layers and drawn by the map engine.

#include "engine/map_view.h"
#include "products/tropical_products.h"

#include "foundations/conversions.h"
#include "mainwindow/pointer_tracking.h"
#include "models/program_settings.h"
#include "mainwindow/tropical_controls.h"
#include "products/active_cyclones.h"
#include "products/converter_bridge.h"
#include "products/download_cache.h"
#include "products/feed_times.h"
#include "products/invest_products.h"
#include "products/surface_analysis.h"
#include "products/atcf_deck_lines.h"
#include "products/served_catalogue_fixture.h"
#include "support/temp_dir.h"
#include "support/zip_entry.h"

#include <QThread>
#include <shapefil.h>
#include <zip.h>
#include <zlib.h>

#include <gtest/gtest.h>

namespace sq {
namespace {

const std::filesystem::path TropicalProductFixtures =
    std::filesystem::path(SQ_FIXTURES_DIR) / "products/tropical";

::testing::AssertionResult Near(gfx::DeviceColor Actual, int R, int G, int B, int Slack = 40) {
  const int r = Channel(Actual, 16), g = Channel(Actual, 8), b = Channel(Actual, 0);
  if (std::abs(r - R) <= Slack && std::abs(g - G) <= Slack && std::abs(b - B) <= Slack)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel " << r << "," << g << "," << b << " is not near " << R << "," << G << "," << B;
}

const std::string TropicalProductsIndex =
    R"(<rss version="2.0" xmlns:nhc="https://www.nhc.noaa.gov"><channel>
<item><title>Summary for Tropical Storm Andrea (AT1/AL012013)</title>
<nhc:Cyclone><nhc:type>Tropical Storm</nhc:type><nhc:name>Andrea</nhc:name><nhc:wallet>AT1</nhc:wallet>
<nhc:atcf>AL012013</nhc:atcf></nhc:Cyclone></item>
</channel></rss>)";

const std::string AdvisoryFeed =
    "<description><![CDATA[\n<strong>Location:</strong> 25.0&deg;N 88.0&deg;W<br />\n"
    "<strong>Max sustained winds:</strong> 50 mph<br />\n<strong>Moving:</strong> N<br />\n"
    "<strong>Min pressure:</strong> 998 mb<br />\n]]></description>";

class TropicalProductsTest : public ServedCatalogueFixture {
protected:
  void SetUp() override {
    ServedCatalogueFixture::SetUp();
    setenv("STORMQUILL_HOME", SQ_PROGRAM_DIR, 1);
    ConverterBridgeState.ConverterFolder = SQ_PROGRAM_DIR;
    ProgramSettings = DefaultProgramSettings();
    StartCatalogue(QDate(2026, 12, 16));
    InstallTropicalProducts(MainWindowTropicalProductLinks());
    Serve("nhc/index-at.xml", TropicalProductsIndex);
    Serve("nhc/nhc_at1.xml", AdvisoryFeed);
    for (const char* archive : {"gis/forecast/archive/al012013_5day_latest.zip",
                                "gis/forecast/archive/al012013_fcst_latest.zip",
                                "gis/best_track/al012013_best_track.zip"})
      Serve(std::string("nhc/") + archive,
            sqtest::ReadFile(TropicalProductFixtures / std::filesystem::path(archive).filename()));
    Serve("nhc/gtwo/two.zip", sqtest::ReadFile(TropicalProductFixtures / "two.zip"));
  }
  void TearDown() override {
    unsetenv("STORMQUILL_HOME");
    ConverterBridgeState.ConverterFolder.clear();
    ServedCatalogueFixture::TearDown();
  }

  TWeatherProductCategoryItem& Item(int item) {
    return ServedCatalogueFixture::Item(TropicalCategory, item);
  }
  TMapShapeLayer& Layer(int item) { return dynamic_cast<TMapShapeLayer&>(*Item(item).Layer); }
  void Load(int item) { ServedCatalogueFixture::Load(TropicalCategory, item); }

  // The view fitted so that the box of 2 x 2 degrees west..west+2, south..south+2 spans the
  // panel's middle 80 pixels both ways (x 60..140, y 10..90).
  void FitView(double West, double South) {
    const TMapPoint a = GeoToMap(West, South + 2), b = GeoToMap(West + 2, South);
    MapView.MapScale = (b.X - a.X) / 80;
    MapView.ViewCenterX = (a.X + b.X) / 2;
    MapView.ViewCenterY = -(a.Y + b.Y) / 2;
    for (auto& item : ProductCategories[6].Items)
      if (item.Layer && item.Layer->PreDraw)
        item.Layer->PreDraw();
    RenderMapFrame(true, false, false);
  }
  // The panel pixel of a place in the fitted view.
  static TPoint PixelOf(double West, double South, double Longitude, double Latitude) {
    return {int(std::lround(60 + (Longitude - West) * 40)),
            int(std::lround(90 - (Latitude - South) * 40))};
  }
  // The number of dark pixels in the panel rectangle Left..Right, Top..Bottom.
  int DarkPixels(int Left, int Top, int Right, int Bottom) const {
    int count = 0;
    for (int y = Top; y <= Bottom; ++y)
      for (int x = Left; x <= Right; ++x)
        count += Near(Pixel(x, y), 0, 0, 0, 80) ? 1 : 0;
    return count;
  }
};

TEST_F(TropicalProductsTest, NoActiveSystemsIsSaidAndNothingIsFetched) {
  Serve("nhc/index-at.xml", "<rss><channel></channel></rss>");
  Load(ForecastPathItem);
  EXPECT_EQ(Item(ForecastPathItem).Status, NoCyclonesStatus);
  EXPECT_FALSE(Item(ForecastPathItem).Layer);
}

TEST_F(TropicalProductsTest, ForecastPathDrawsTrackSymbolsAndCone) {
  Load(ForecastPathItem);
  ASSERT_TRUE(Item(ForecastPathItem).Layer);
  const TMapShapeLayer& layer = Layer(ForecastPathItem);
  ASSERT_EQ(layer.Objects().size(), 2u);  // the track and one cone shape
  const TShapeObject& track = layer.Objects()[0];
  // Five kept positions (hour 72 is left out) of the advisory of the archive's first entry; the
  // older advisory's table in the same folder is not read.
  EXPECT_EQ(track[0].Points.size(), 5u);
  ASSERT_EQ(track.size(), 2u + 2 * 5);
  EXPECT_EQ(track[2].Opacity, 0) << "the current position's symbol is not shown";
  EXPECT_EQ(track[3].Tag, 1);
  EXPECT_EQ(track[9].Tag, 4);
  EXPECT_NE(track[5].Label.Text.find("TROPICAL STORM ANDREA"), std::string::npos)
      << track[5].Label.Text;
  EXPECT_NE(track[5].Label.Text.find("Gust: 75mph (65 knots)"), std::string::npos)
      << track[5].Label.Text;
  EXPECT_EQ(track[4].Label.Text, " 2:00 PM Wed EDT");

  // Track and cone in the view of 90..88 W, 24..26 N: the cone's first edge runs from 89 W
  // 24.5 N to 88.5 W 24 N; the track leaves 88 W 25 N northwards.
  FitView(-90, 24);
  const TPoint cone = PixelOf(-90, 24, -88.75, 24.25);
  EXPECT_TRUE(Near(Pixel(cone.X, cone.Y), 166, 202, 240, 70));
  const TPoint track12 = PixelOf(-90, 24, -87.75, 25.5);
  EXPECT_TRUE(Near(Pixel(track12.X, track12.Y), 255, 255, 0));
  // The 24-hour symbol (category 1 art) at 86.8 W 27.2 N.
  FitView(-88, 26);
  const TPoint symbol = PixelOf(-88, 26, -86.8, 27.2);
  bool art = false;
  for (int dx = -8; dx <= 8 && !art; ++dx)
    for (int dy = -8; dy <= 8 && !art; ++dy)
      art = Near(Pixel(symbol.X + dx, symbol.Y + dy), 255, 200, 60, 20);
  EXPECT_TRUE(art) << "no category-1 symbol near the 24-hour position";
}

// The files drawn are those named like the archive's first entry: here the older advisory's,
// whose only position is at forecast hour 72 and which has neither a cone nor warning lines.
TEST_F(TropicalProductsTest, ArchiveFirstEntryChoosesTheAdvisoryDrawn) {
  Serve("nhc/gis/forecast/archive/al012013_5day_latest.zip",
        sqtest::ReadFile(TropicalProductFixtures / "al012013_5day_older_first.zip"));
  Load(ForecastPathItem);
  ASSERT_TRUE(Item(ForecastPathItem).Layer);
  ASSERT_EQ(Layer(ForecastPathItem).Objects().size(), 1u) << "no cone";
  const TShapeObject& track = Layer(ForecastPathItem).Objects()[0];
  ASSERT_EQ(track.size(), 2u) << "no position symbol";
  EXPECT_TRUE(track[0].Points.empty()) << "an empty track";
  Load(TropicalWarningsItem);
  ASSERT_TRUE(Item(TropicalWarningsItem).Layer);
  ASSERT_EQ(Layer(TropicalWarningsItem).Objects().size(), 1u);
  EXPECT_TRUE(Layer(TropicalWarningsItem).Objects()[0].empty());
}

// The cone is drawn from its shapefile alone: an archive without the cone's table still has it.
TEST_F(TropicalProductsTest, ForecastConeNeedsNoTable) {
  const auto archive = served / "nhc/gis/forecast/archive/al012013_5day_latest.zip";
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), 0, &error);
  ASSERT_NE(zip, nullptr);
  const zip_int64_t table = zip_name_locate(zip, "al012013-005_5day_pgn.dbf", 0);
  ASSERT_GE(table, 0);
  ASSERT_EQ(zip_delete(zip, zip_uint64_t(table)), 0);
  ASSERT_EQ(zip_close(zip), 0);
  Load(ForecastPathItem);
  ASSERT_TRUE(Item(ForecastPathItem).Layer);
  ASSERT_EQ(Layer(ForecastPathItem).Objects().size(), 2u) << "the track and the cone";
  EXPECT_EQ(Layer(ForecastPathItem).Objects()[1][0].Color, ColorToTriple(0xF0CAA6));
}

// A table in a served archive that the converter cannot read fails the item's build: the item
// says so, keeps what its other sources gave (the active system's advisory position, the
// forecast cone), and the downloaded archive leaves the cache with the files unpacked from it.
TEST_F(TropicalProductsTest, ArchiveWhoseTableDoesNotConvertFailsTheBuildAndLeaves) {
  struct TCase {
    int Item;
    const char* Archive;
    const char* Table;
    std::size_t ObjectsLeft;
  };
  for (const TCase& c :
       {TCase{WindRadiiItem, "gis/forecast/archive/al012013_fcst_latest.zip",
              "al012013_initialradii.dbf", 0},
        TCase{ActiveSystemsItem, "gis/best_track/al012013_best_track.zip", "al012013_pts.dbf", 1},
        TCase{ForecastPathItem, "gis/forecast/archive/al012013_5day_latest.zip",
              "al012013-005_5day_pts.dbf", 2}}) {
    SCOPED_TRACE(c.Table);
    SetDownloadCache({MapState.CacheFolder, {}});
    ASSERT_TRUE(sqtest::ReplaceZipEntry(served / "nhc" / c.Archive, c.Table, "not a dBase table"));

    Load(c.Item);
    EXPECT_EQ(Item(c.Item).Status, ProductUnreadableStatus);
    ASSERT_TRUE(Item(c.Item).Layer);
    EXPECT_EQ(Layer(c.Item).Objects().size(), c.ObjectsLeft);
    for (const auto& file : std::filesystem::recursive_directory_iterator(cache / "tropical")) {
      const std::string name = file.path().filename().string();
      EXPECT_FALSE(name == std::filesystem::path(c.Archive).filename() || name == c.Table)
          << file.path();
    }
    SetDownloadCache({});
    Serve(std::string("nhc/") + c.Archive,
          sqtest::ReadFile(TropicalProductFixtures / std::filesystem::path(c.Archive).filename()));
  }
}

// On a white map each forecast time is drawn white over a near-black drop shadow; the values
// labels that the hover shows are shadowed black.
TEST_F(TropicalProductsTest, ForecastTimeAndValuesLabelsAreShadowed) {
  DrawPrimitivesState.BoldFont15 = CreateMapFont("Arial", 15, 0, false, 700);
  Load(ForecastPathItem);
  ASSERT_TRUE(Item(ForecastPathItem).Layer);
  const TShapeObject& track = Layer(ForecastPathItem).Objects()[0];
  ASSERT_GE(track.size(), 8u);
  EXPECT_TRUE(track[6].Label.Boxed);
  EXPECT_EQ(track[6].Label.BoxColor, 0xFF010000u);
  EXPECT_TRUE(track[7].Label.Boxed);
  EXPECT_EQ(track[7].Label.BoxColor, 0xFF000000u);
  RenderState.MapBackgroundColor = {255, 255, 255};
  FitView(-88, 26);
  // The 24-hour position at 86.8 W 27.2 N: its time text lies above and right of it.
  const TPoint p = PixelOf(-88, 26, -86.8, 27.2);
  EXPECT_GT(DarkPixels(p.X + 2, p.Y - 26, p.X + 80, p.Y - 12), 10) << "no shadow under the time";
  DrawPrimitivesState.BoldFont15 = -1;
}

// The symbols' art is drawn as it is, its black rim included (no colour is keyed out); the
// storm symbol is drawn with point filtering, the others without.
TEST_F(TropicalProductsTest, PathSymbolArtIsNotColourKeyed) {
  Load(ForecastPathItem);
  ASSERT_TRUE(Item(ForecastPathItem).Layer);
  const TShapeObject& track = Layer(ForecastPathItem).Objects()[0];
  ASSERT_GE(track.size(), 8u);
  const auto& sprites = RenderState.PointSprites;
  ASSERT_GE(track[4].SpriteIndex, 0);  // 12 hours, 63 mph
  ASSERT_GE(track[6].SpriteIndex, 0);  // 24 hours, 81 mph
  EXPECT_TRUE(sprites[std::size_t(track[4].SpriteIndex)].Flag2);
  EXPECT_FALSE(sprites[std::size_t(track[4].SpriteIndex)].Flag1);
  EXPECT_FALSE(sprites[std::size_t(track[6].SpriteIndex)].Flag2);
  RenderState.MapBackgroundColor = {255, 255, 255};
  FitView(-88, 26);
  const TPoint p = PixelOf(-88, 26, -86.8, 27.2);
  EXPECT_GT(DarkPixels(p.X + 5, p.Y - 2, p.X + 10, p.Y + 2), 0) << "the symbol's rim is keyed out";
  EXPECT_EQ(DarkPixels(p.X - 2, p.Y - 2, p.X + 2, p.Y + 2), 0) << "the symbol's hole shows the map";
}

TEST_F(TropicalProductsTest, WatchAndWarningLinesInTheirKindsColours) {
  Load(TropicalWarningsItem);
  ASSERT_TRUE(Item(TropicalWarningsItem).Layer);
  const TMapShapeLayer& layer = Layer(TropicalWarningsItem);
  ASSERT_EQ(layer.Objects().size(), 1u);
  const TShapeObject& lines = layer.Objects()[0];
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Color, ColorToTriple(0x0000FF));
  EXPECT_EQ(lines[0].Size, 7.5);
  EXPECT_EQ(lines[1].Color, ColorToTriple(0xF0CAA6));
  EXPECT_EQ(lines[2].Color, ColorToTriple(0));
  EXPECT_EQ(lines[2].Size, 4.0);
  FitView(-87, 29);
  const TPoint hwr = PixelOf(-87, 29, -86.0, 30.15);
  EXPECT_TRUE(Near(Pixel(hwr.X, hwr.Y), 255, 0, 0));
}

TEST_F(TropicalProductsTest, ActiveSystemTrackEndsAtTheAdvisoryPosition) {
  Load(ActiveSystemsItem);
  ASSERT_TRUE(Item(ActiveSystemsItem).Layer);
  const TMapShapeLayer& layer = Layer(ActiveSystemsItem);
  ASSERT_EQ(layer.Objects().size(), 1u);
  const TShapeObject& object = layer.Objects()[0];
  EXPECT_EQ(object[0].Points.size(),
            4u);  // three best-track positions (the invest row left out) and the advisory
  EXPECT_EQ(object[2].Tag, -2);
  ASSERT_EQ(object[2].Points.size(), 1u);
  EXPECT_EQ(object[2].Points[0].X, object[0].Points.back().X);
  ASSERT_EQ(object.size(), 3u + 4);
  EXPECT_EQ(object[6].Tag, 4);
  EXPECT_NE(object[6].Label.Text.find("As of latest advisory"), std::string::npos);
  EXPECT_NE(object[3].Label.Text.find("Wind: 35mph (30 knots)"), std::string::npos)
      << object[3].Label.Text;
  EXPECT_EQ(object[3].Label.Text,
            "TROPICAL DEPRESSION ANDREA\r\nAs of 2013 06 04 0000\r\nPressure: 1008mb\r\n"
            "Wind: 35mph (30 knots)\r\nPosition: 23.0\xB0 N    89.0\xB0 W");
  EXPECT_EQ(object[6].Label.Text,
            "TROPICAL STORM ANDREA\r\nAs of latest advisory\r\nPressure: 998mb\r\n"
            "Wind: 50mph (43 knots)\r\nPosition: 25.0\xB0 N    88.0\xB0 W");
}

TEST_F(TropicalProductsTest, ActiveSystemSymbolsTurnWithTheClockWhileShown) {
  Load(ActiveSystemsItem);
  ASSERT_TRUE(Item(ActiveSystemsItem).Layer);
  TMapShapeLayer& layer = Layer(ActiveSystemsItem);
  ASSERT_TRUE(layer.PreDraw && layer.Animating);
  EXPECT_TRUE(layer.Animating());
  layer.PreDraw();
  const std::int32_t turned = layer.Objects()[0][2].Rotation;
  QThread::msleep(40);  // one degree per 5 ms
  layer.PreDraw();
  EXPECT_NE(layer.Objects()[0][2].Rotation, turned);
  layer.EditObjects()[0][2].Visible = false;
  EXPECT_FALSE(layer.Animating()) << "no symbol shown that turns";
}

TEST_F(TropicalProductsTest, WindRadiiBandsAndClosedForecastRings) {
  SetSetting(TropicalCategory, WindRadiiItem, "shade", "true");
  SetSetting(TropicalCategory, WindRadiiItem, "Shade Alpha", "100");
  for (const int item : {WindHistoryItem, ForecastRadiiItem})
    SetSetting(TropicalCategory, item, "shade", "0");
  for (const int item : {WindHistoryItem, WindRadiiItem, ForecastRadiiItem}) {
    Load(item);
    ASSERT_TRUE(Item(item).Layer) << item;
    const TMapShapeLayer& layer = Layer(item);
    ASSERT_EQ(layer.Objects().size(), 2u) << item;
    ASSERT_EQ(layer.Objects()[1].size(), 4u) << item;
    EXPECT_EQ(layer.Objects()[1][0].Color, ColorToTriple(0x00FFFF));
    EXPECT_EQ(layer.Objects()[1][1].Color, ColorToTriple(0x0000FF));
    EXPECT_EQ(layer.Objects()[1][2].Color, ColorToTriple(0xFF00FF));
    EXPECT_EQ(layer.Objects()[1][3].Color, ColorToTriple(0xFFFFFF)) << "an unknown band is white";
    EXPECT_EQ(layer.Objects()[0][0].Color, ColorToTriple(0));
    const auto& ring = layer.Objects()[1][0].Points;
    EXPECT_EQ(ring.front().X == ring.back().X && ring.front().Y == ring.back().Y, true) << item;
    EXPECT_EQ(layer.Objects()[0][0].Fill != nullptr, item == WindRadiiItem) << item;
  }
  EXPECT_EQ(Layer(ForecastRadiiItem).Objects()[1][0].Points.size(), 6u)
      << "the written ring and its first point again";
}

TEST_F(TropicalProductsTest, FormationOutlookAreasPartByPartInProbabilityColours) {
  Load(FormationOutlookItem);
  ASSERT_TRUE(Item(FormationOutlookItem).Layer);
  const TMapShapeLayer& layer = Layer(FormationOutlookItem);
  ASSERT_EQ(layer.Objects().size(), 3u);
  ASSERT_EQ(layer.Objects()[0].size(), 2u) << "two parts, two outlines";
  EXPECT_EQ(layer.Objects()[0][0].Color, MakeColorTriple(255, 102, 0));
  EXPECT_EQ(layer.Objects()[0][0].Label.Text, "30%");
  EXPECT_TRUE(layer.Objects()[0][0].Fill);
  EXPECT_EQ(layer.Objects()[1][0].Color, MakeColorTriple(204, 0, 0));
  EXPECT_EQ(layer.Objects()[2][0].Color, MakeColorTriple(255, 255, 0));
  // No joining line between the parts: the middle of 86 W .. 80 W stays dark.
  FitView(-84, 20);
  EXPECT_TRUE(Near(Pixel(100, 50), 0, 0, 0, 10));
}

// Each probability is written white over an opaque black drop shadow at the middle of its area.
TEST_F(TropicalProductsTest, FormationOutlookProbabilityIsShadowed) {
  TTropicalProductLinks links = MainWindowTropicalProductLinks();
  links.OutlookLabelFont = CreateMapFont("Arial", 19, 0, false, 700);
  InstallTropicalProducts(links);
  Load(FormationOutlookItem);
  ASSERT_TRUE(Item(FormationOutlookItem).Layer);
  ASSERT_EQ(Layer(FormationOutlookItem).Objects().size(), 3u);
  EXPECT_EQ(Layer(FormationOutlookItem).Objects()[1][0].Label.BoxColor, 0xFF000000u);
  RenderState.MapBackgroundColor = {255, 255, 255};
  // The 60% area spans 70 W .. 65 W, 15 N .. 18 N: its text is centred on 67.5 W 16.5 N.
  FitView(-68.5, 15.5);
  EXPECT_GT(DarkPixels(80, 40, 120, 60), 10) << "no shadow under the probability";
}

TEST_F(TropicalProductsTest, ReconObservationsFromTheBulletin) {
  Serve("tgftp/pub/data/raw/ur/urnt15.knhc..txt",
        "URNT15 KNHC 052130\nAF303 HDOB\n212600 2512N 08530W 6969 03127 0051 +091 +082 270045 047 "
        "048 003 00\n"
        "212630 xxxxN 08531W 6969 03127 0051 +091 +082 270045 047 048 003 00\n");
  Load(ReconItem);
  ASSERT_TRUE(Item(ReconItem).Layer);
  const TMapShapeLayer& layer = Layer(ReconItem);
  ASSERT_EQ(layer.Objects().size(), 1u);
  ASSERT_EQ(layer.Objects()[0].size(), 1u) << "the line whose position fails has no point";
  const TMapPoint expected = GeoToMap(-85.5, 25.2);
  EXPECT_NEAR(layer.Objects()[0][0].Points[0].X, expected.X, 1e-6);
  EXPECT_NEAR(layer.Objects()[0][0].Points[0].Y, expected.Y, 1e-6);
}

// The decoded values that the hover shows are magenta over an opaque black drop shadow.
TEST_F(TropicalProductsTest, ReconValuesAreShadowedWhenHovered) {
  DrawPrimitivesState.BoldFont15 = CreateMapFont("Arial", 15, 0, false, 700);
  Serve("tgftp/pub/data/raw/ur/urnt15.knhc..txt",
        "URNT15 KNHC 052130\nAF303 HDOB\n212600 2512N 08530W 6969 03127 0051 +091 +082 270045 047 "
        "048 003 00\n");
  Load(ReconItem);
  ASSERT_TRUE(Item(ReconItem).Layer);
  TMapShapeLayer& layer = Layer(ReconItem);
  ASSERT_EQ(layer.Objects().size(), 1u);
  ASSERT_EQ(layer.Objects()[0].size(), 1u);
  EXPECT_EQ(layer.Objects()[0][0].Label.BoxColor, 0xFF000000u);
  RenderState.MapBackgroundColor = {255, 255, 255};
  FitView(-86.5, 24.2);
  const TPoint p = PixelOf(-86.5, 24.2, -85.5, 25.2);
  EXPECT_EQ(DarkPixels(p.X + 8, p.Y - 4, p.X + 90, p.Y + 40), 0) << "the values show unhovered";
  TrackReconHover(layer, p.X, p.Y);
  FitView(-86.5, 24.2);
  EXPECT_GT(DarkPixels(p.X + 8, p.Y - 4, p.X + 90, p.Y + 40), 10) << "no shadow under the values";
  DrawPrimitivesState.BoldFont15 = -1;
}

TEST_F(TropicalProductsTest, SelectionFollowsItsCodeAcrossRefreshes) {
  TActiveCyclone a, b;
  a.Code = "al012013";
  b.Code = "al022013";
  SetActiveCyclones({a, b});
  SelectActiveCycloneIndex(1);
  SetActiveCyclones({b});
  EXPECT_EQ(ActiveCyclonesState.ActiveCycloneIndex, 0);
  EXPECT_EQ(SelectedActiveCyclone()->Code, "al022013");
  SetActiveCyclones({a, b});
  EXPECT_EQ(ActiveCyclonesState.ActiveCycloneIndex, 1);
  SetActiveCyclones({});
  EXPECT_EQ(ActiveCyclonesState.ActiveCycloneIndex, -1);
  EXPECT_EQ(SelectedActiveCyclone(), nullptr);
  SetActiveCyclones({a, b});
  EXPECT_EQ(ActiveCyclonesState.ActiveCycloneIndex, 1)
      << "an empty refresh does not lose the choice";
}

void WriteGzip(const std::filesystem::path& File, const std::string& Text) {
  std::filesystem::create_directories(File.parent_path());
  gzFile out = gzopen(File.c_str(), "wb");
  gzwrite(out, Text.data(), unsigned(Text.size()));
  gzclose(out);
}

// Today's decks of the active storm 01 and of invest 90, listed in the ATCF folders.
class InvestProductsTest : public TropicalProductsTest {
protected:
  void SetUp() override {
    TropicalProductsTest::SetUp();
    InvestProductsState.InvestSystems.clear();
    const sqtest::AtcfDecks decks = sqtest::TodaysAtcfDecks();
    for (const auto& [path, text] : decks.Files)
      if (path.starts_with("aid_public/"))
        WriteGzip(served / ("ftp-nhc/atcf/" + path + ".gz"), text);
      else
        Serve("ftp-nhc/atcf/" + path, text);
    btk = decks.BestList;
    Serve("ftp-nhc/atcf/btk/index.html", btk);
    Serve("ftp-nhc/atcf/aid_public/index.html", decks.AidList);
  }
  std::string btk;
};

TEST_F(InvestProductsTest, ModelTracksOfTheActiveStormByGroupAndColour) {
  const auto stale = cache / "tropical/invest/bal051999.dat";
  std::filesystem::create_directories(stale.parent_path());
  std::ofstream(stale) << "old set";
  Load(ForecastModelsItem);
  ASSERT_TRUE(Item(ForecastModelsItem).Layer);
  EXPECT_FALSE(std::filesystem::exists(stale)) << "decks of an older set are cleared";
  ASSERT_EQ(InvestProductsState.InvestSystems.size(), 1u);
  EXPECT_EQ(InvestProductsState.InvestSystems[0].Number, 1);
  const TMapShapeLayer& layer = Layer(ForecastModelsItem);
  ASSERT_EQ(layer.Objects().size(), 5u);  // two models of each run and the ensemble member
  int shown = 0;
  for (const TShapeObject& object : layer.Objects()) {
    ASSERT_GE(object.size(), 3u + 2);
    shown += object[0].Visible;
    EXPECT_EQ(object[0].Visible, object[0].Group == 0);
  }
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(layer.Objects()[0][0].Color, MakeColorTriple(250, 60, 60));
  EXPECT_EQ(layer.Objects()[1][0].Color, MakeColorTriple(0, 220, 0));
  EXPECT_EQ(layer.Objects()[4][0].Color, MakeColorTriple(255, 0, 255)) << "the ensemble member";
  EXPECT_EQ(layer.Objects()[4][2].Label.Text, "AP01");
  for (const std::size_t item : {2u, 3u}) {
    EXPECT_TRUE(layer.Objects()[0][item].Label.Boxed) << "labels lie over a drop shadow";
    EXPECT_EQ(layer.Objects()[0][item].Label.BoxColor, 0xFF000000u);
  }
  SetSetting(TropicalCategory, ForecastModelsItem, "Models, Late Models, or Ensembles", "2");
  Item(ForecastModelsItem).SettingsProc();
  EXPECT_TRUE(layer.Objects()[4][0].Visible);
  EXPECT_FALSE(layer.Objects()[0][0].Visible);
}

TEST_F(InvestProductsTest, ModelGroupChoiceActsOnTheLayerTheItemHoldsNow) {
  Load(ForecastModelsItem);
  ASSERT_TRUE(Item(ForecastModelsItem).SettingsProc);
  SetSetting(TropicalCategory, ForecastModelsItem, "Models, Late Models, or Ensembles", "2");
  Item(ForecastModelsItem).Layer.reset();
  Item(ForecastModelsItem).SettingsProc();  // a cleared item has nothing to filter
  auto replacement = std::make_shared<TMapShapeLayer>();
  std::vector<TShapeObject> objects(2, TShapeObject(1));
  objects[0][0].Group = 0;
  objects[1][0].Group = 2;
  replacement->EditObjects() = std::move(objects);
  Item(ForecastModelsItem).Layer = std::move(replacement);
  Item(ForecastModelsItem).SettingsProc();
  EXPECT_FALSE(Layer(ForecastModelsItem).Objects()[0][0].Visible);
  EXPECT_TRUE(Layer(ForecastModelsItem).Objects()[1][0].Visible);
}

TEST_F(InvestProductsTest, InvestBestTracksAndUnchangedListingsBuildFromTheDecksPresent) {
  Load(InvestSystemsItem);
  ASSERT_TRUE(Item(InvestSystemsItem).Layer);
  ASSERT_EQ(Layer(InvestSystemsItem).Objects().size(), 1u) << "only the invest is drawn";
  const TShapeObject& invest = Layer(InvestSystemsItem).Objects()[0];
  EXPECT_EQ(invest[0].Points.size(), 2u);
  EXPECT_EQ(invest[1].Points.size(), 1u) << "dots at every position but the last";
  EXPECT_EQ(invest[2].SpriteIndex, SurfaceAnalysisState.LowPressureSprite);
  EXPECT_NE(invest[4].Label.Text.find("INVEST 90 at "), std::string::npos) << invest[4].Label.Text;
  EXPECT_TRUE(invest[4].Label.Boxed);
  EXPECT_EQ(invest[4].Label.BoxColor, 0xFF000000u);
  // The same listings again: nothing is fetched, the build reads the decks already there.
  std::filesystem::remove_all(served / "ftp-nhc/atcf/btk");
  Serve("ftp-nhc/atcf/btk/index.html", btk);
  Load(InvestSystemsItem);
  EXPECT_EQ(Layer(InvestSystemsItem).Objects().size(), 1u);
  EXPECT_EQ(Item(InvestSystemsItem).Status.rfind("Last Updated ", 0), 0u)
      << Item(InvestSystemsItem).Status;
}

TInvestModel ModelAt(const std::string& Technique, std::vector<TMapPoint> Positions) {
  TInvestModel model{Technique, {}};
  for (const TMapPoint& p : Positions) {
    TInvestDatum& datum = model.Track.emplace_back();
    datum.Position = p;
  }
  return model;
}

TEST(ModelTrackObjectsTest, ThirteenthModelTakesTheFirstColourAgainAndEnsemblesKeepTheirs) {
  TInvestSystem system{90, "AL", "INVEST", {}, {}, {}, {}};
  for (int m = 0; m < 13; ++m)
    system.Models.push_back(ModelAt("M" + std::to_string(m), {{-80, 25, 0}}));
  system.Ensemble.push_back(ModelAt("AP01", {{-80, 25, 0}}));
  const std::vector<TShapeObject> objects = ModelTrackObjects({system}, "");
  ASSERT_EQ(objects.size(), 14u);
  EXPECT_EQ(objects[11][0].Color, MakeColorTriple(0, 210, 140));
  EXPECT_EQ(objects[12][0].Color, MakeColorTriple(250, 60, 60));
  EXPECT_EQ(objects[13][0].Color, MakeColorTriple(255, 0, 255));
  int counter = 5;
  EXPECT_EQ(ModelTrackColor("AP12", counter), MakeColorTriple(255, 0, 255));
  EXPECT_EQ(counter, 5) << "an ensemble member does not advance the colours";
}

// A run's position at 0, 0 means "no position": from there on the track is transparent, and so
// are its line, dots and name; a track without one is opaque throughout.
TEST(ModelTrackObjectsTest, TrackIsTransparentFromAnUnusablePositionOn) {
  TInvestSystem system{90, "AL", "INVEST", {}, {}, {}, {}};
  system.Models.push_back(ModelAt("OFCL", {{-80, 25, 0}, {0, 0, 0}, {-81, 26, 0}}));
  system.Models.push_back(ModelAt("AVNO", {{-80, 25, 0}, {-81, 26, 0}}));
  const std::vector<TShapeObject> objects = ModelTrackObjects({system}, "");
  ASSERT_EQ(objects.size(), 2u);
  ASSERT_EQ(objects[0].size(), 6u);
  const std::vector<int> unusable{0, 0, 0, 1000, 0, 0};
  for (std::size_t i = 0; i < unusable.size(); ++i)
    EXPECT_EQ(objects[0][i].Opacity, unusable[i]) << "item " << i;
  for (const TShapeItem& item : objects[1])
    EXPECT_EQ(item.Opacity, 1000);
}

// Each forecast position's symbol follows its wind in mph: depression below 39, storm below 74,
// then categories 1 to 5 from 74, 96, 111, 130 and 156 mph.
TEST(ForecastPathObjectsTest, SymbolBySaffirSimpsonBoundsInMph) {
  TTropicalProductsState& state = TropicalProductsState;
  state.PathDepressionSprite = 10;
  state.PathStormSprite = 11;
  state.PathCategorySprites = {1, 2, 3, 4, 5};
  const struct {
    double Mph;
    int Sprite;
  } cases[] = {{38.9, 10}, {39.01, 11}, {73.9, 11}, {74.01, 1},  {95.9, 1},  {96.01, 2},
               {110, 2},   {111.01, 3}, {129.9, 3}, {130.01, 4}, {155.9, 4}, {156.01, 5}};
  std::vector<TExplodeArray> points;
  for (std::size_t k = 0; k <= std::size(cases); ++k) {
    TExplodeArray row(21);
    row[5] = std::to_string(100 + k);  // never hour 72, which is left out
    row[7] = "25";
    row[8] = "-80";
    // The first row is the current position; the others carry the cases' winds in knots.
    row[11] = row[12] = k == 0 ? "30" : FormatFloat("0.000000", MphToKnots(cases[k - 1].Mph));
    points.push_back(row);
  }
  const std::vector<TShapeObject> objects = ForecastPathObjects({}, points, {});
  ResetTropicalProductsState();
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_EQ(objects[0].size(), 2 + 2 * points.size());
  for (std::size_t k = 1; k < points.size(); ++k)
    EXPECT_EQ(objects[0][2 + 2 * k].SpriteIndex, cases[k - 1].Sprite) << cases[k - 1].Mph << " mph";
}

// One square area of one degree per probability text, west to east from 80 W, 20 N, written with
// shapelib; a table of the first Records of them, or none.
std::string WriteOutlookAreas(const std::filesystem::path& Folder,
                              const std::vector<std::string>& Probabilities, int Records) {
  const std::string base = (Folder / "areas").string();
  SHPHandle shapes = SHPCreate(base.c_str(), SHPT_POLYGON);
  DBFHandle table = Records >= 0 ? DBFCreate(base.c_str()) : nullptr;
  if (table)
    DBFAddField(table, "PROB2DAY", FTString, 8, 0);
  for (int i = 0; i < int(Probabilities.size()); ++i) {
    const double west = -80 + 2 * i;
    std::vector<double> x{west, west + 1, west + 1, west, west}, y{20, 20, 21, 21, 20};
    SHPObject* shape = SHPCreateSimpleObject(SHPT_POLYGON, 5, x.data(), y.data(), nullptr);
    SHPWriteObject(shapes, -1, shape);
    SHPDestroyObject(shape);
    if (table && i < Records)
      DBFWriteStringAttribute(table, i, 0, Probabilities[std::size_t(i)].c_str());
  }
  SHPClose(shapes);
  if (table)
    DBFClose(table);
  return base;
}

// The bounds of the probability colours, a text that is no number, an area past the table's end,
// and an outlook without a table.
TEST(FormationOutlookObjectsTest, ColoursByProbabilityAndWithoutARecord) {
  sqtest::TempDir folder;
  const std::vector<std::string> texts{"29%", "30%", "50%", " 51% ", "low%", "90%"};
  const std::string base = WriteOutlookAreas(folder.path(), texts, 5);
  const std::vector<TShapeObject> objects =
      FormationOutlookObjects(base + ".shp", base + ".dbf", 0);
  const TColorTriple yellow = MakeColorTriple(255, 255, 0), orange = MakeColorTriple(255, 102, 0),
                     red = MakeColorTriple(204, 0, 0), none = MakeColorTriple(204, 204, 0);
  const std::vector<std::pair<TColorTriple, std::string>> expected{
      {yellow, "29%"}, {orange, "30%"}, {orange, "50%"}, {red, "51%"}, {none, "low%"}, {none, ""}};
  ASSERT_EQ(objects.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(objects[i].size(), 1u) << i;
    EXPECT_EQ(objects[i][0].Color, expected[i].first) << i;
    EXPECT_EQ(objects[i][0].Label.Text, expected[i].second) << i;
    EXPECT_TRUE(objects[i][0].Fill) << "every area of an outlook with a table is filled: " << i;
  }
  const TMapPoint centre = GeoToMap(-79.5, 20.5);
  EXPECT_NEAR(objects[0][0].Label.X, centre.X, 1e-6);
  EXPECT_NEAR(objects[0][0].Label.Y, centre.Y, 1e-6);

  sqtest::TempDir bare;
  const std::string alone = WriteOutlookAreas(bare.path(), {"40%"}, -1);
  const std::vector<TShapeObject> untabled = FormationOutlookObjects(alone + ".shp", "", 0);
  ASSERT_EQ(untabled.size(), 1u);
  EXPECT_EQ(untabled[0][0].Color, none);
  EXPECT_EQ(untabled[0][0].Label.Text, "");
  EXPECT_FALSE(untabled[0][0].Fill);
}

}  // namespace
}  // namespace sq

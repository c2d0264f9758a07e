// Outline caches and user shapefiles: reading them, and drawing shapefile layers in a headless
// frame. Shapefiles are made with GDAL's ogr2ogr from GeoJSON, or with shapelib directly.

#include "engine/shape_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/shapefile_drawer.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "map_frame_fixture.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

// Map column = longitude, map row = 90 - latitude: the frame fixture's view (columns 0..200,
// rows 0..100) covers longitudes 0..200 and latitudes 90..-10.
const TWorldFile kTestWorld(0, 90, 1, -1);

class WorldFileScope {
public:
  WorldFileScope() : previous_(ActiveWorldFile()) { SetActiveWorldFile(&kTestWorld, 1000, 1000); }
  ~WorldFileScope() { SetActiveWorldFile(previous_, 1000, 1000); }

private:
  const TWorldFile* previous_;
};

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A shapefile (with its .dbf) made by ogr2ogr from GeoJSON features.
std::string MakeShapefile(const sqtest::TempDir& dir, const std::string& name,
                          const std::string& features) {
  const auto source = dir / (name + ".geojson");
  const auto target = dir / (name + ".shp");
  WriteFile(source, R"({"type":"FeatureCollection","features":[)" + features + "]}");
  const std::string command = "ogr2ogr -f \"ESRI Shapefile\" \"" + target.string() + "\" \"" +
                              source.string() + "\" 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return target.string();
}

std::string LineFeature(const std::string& state, double lon, double lat1, double lat2) {
  return R"({"type":"Feature","properties":{"STATE_NAME":")" + state +
         R"("},"geometry":{"type":"LineString","coordinates":[[)" + std::to_string(lon) + "," +
         std::to_string(lat1) + "],[" + std::to_string(lon) + "," + std::to_string(lat2) + "]]}}";
}

class OutlineCacheTest : public testing::Test {
protected:
  void SetUp() override {
    savedPoints_ = std::move(MapDataState.CachedShapePoints);
    savedBounds_ = std::move(MapDataState.CachedShapeBounds);
    MapDataState.CachedShapePoints.clear();
    MapDataState.CachedShapeBounds.clear();
  }
  void TearDown() override {
    ShapeCacheState.OutlinesAwaitingParse.clear();
    MapDataState.CachedShapePoints = std::move(savedPoints_);
    MapDataState.CachedShapeBounds = std::move(savedBounds_);
  }
  std::string Write(const std::string& text) {
    const auto path = dir_ / "outline.wshp";
    WriteFile(path, text);
    return path.string();
  }

  sqtest::TempDir dir_;
  WorldFileScope world_;
  std::vector<std::vector<std::vector<TMapPoint>>> savedPoints_;
  std::vector<std::vector<TMapExtents>> savedBounds_;
};

TEST_F(OutlineCacheTest, ListedShapeIsFilledAndOthersStayEmpty) {
  const int set = LoadOutlineCache(Write("7\r\n5\r\n3\r\n10\r\n80\r\n12.5\r\n70\r\n11\r\n85\r\n"));
  ASSERT_EQ(set, 0);
  ASSERT_EQ(MapDataState.CachedShapePoints[0].size(), 7u);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(MapDataState.CachedShapePoints[0][i].size(), i == 5 ? 3u : 0u) << i;
  EXPECT_EQ(MapDataState.CachedShapePoints[0][5][1], (TMapPoint{12.5, 20, 0}));
  EXPECT_EQ(MapDataState.CachedShapeBounds[0][5], (TMapExtents{10, 5, 12.5, 20}));
  EXPECT_EQ(MapDataState.CachedShapeBounds[0][0], TMapExtents{});
}

TEST_F(OutlineCacheTest, PairThatIsNoNumberStaysZeroAndLeavesTheBounds) {
  LoadOutlineCache(Write("1\n0\n3\n10\n80\nx\n70\n20\n60\n"));
  EXPECT_EQ(MapDataState.CachedShapePoints[0][0][1], TMapPoint{});
  EXPECT_EQ(MapDataState.CachedShapeBounds[0][0], (TMapExtents{10, 10, 20, 30}));
}

// Every line end a text file may have, blanks around the numbers and a last line without its
// end read as the same points.
TEST_F(OutlineCacheTest, LineEndsAndBlanksReadAsTheSamePoints) {
  const char* const texts[] = {
      "2\r\n1\r\n2\r\n10\r\n80\r\n-12.25\r\n70.5\r\n",
      "2\n1\n2\n10\n80\n-12.25\n70.5\n",
      "2\r1\r2\r10\r80\r-12.25\r70.5\r",
      "2\r\n1\n2\r10\r\n80\n-12.25\r70.5",
      " 2 \r\n 1\r\n2 \r\n 10\r\n80 \r\n -12.25 \r\n\t70.5\r\n",
  };
  for (const char* text : texts) {
    MapDataState.CachedShapePoints.clear();
    MapDataState.CachedShapeBounds.clear();
    LoadOutlineCache(Write(text));
    ASSERT_EQ(MapDataState.CachedShapePoints[0].size(), 2u) << text;
    EXPECT_EQ(MapDataState.CachedShapePoints[0][1],
              (std::vector<TMapPoint>{{10, 10, 0}, {-12.25, 19.5, 0}}))
        << text;
    EXPECT_EQ(MapDataState.CachedShapeBounds[0][1], (TMapExtents{-12.25, 10, 10, 19.5})) << text;
  }
}

// Point lines the one-pass read of short decimals cannot take whole (exponents, long digit runs,
// a second point, text after the number, signs and points alone) read as the general number
// reading reads them: the longitude the line gives, or a zero point when it is no number.
TEST_F(OutlineCacheTest, PointLinesReadAsTheNumberReadingReadsThem) {
  const char* const longitudes[] = {"1.25e1",
                                    "1234567890123456",
                                    "-0.12345678901234567",
                                    "+7.5",
                                    "7.",
                                    ".5",
                                    "-.5",
                                    "1.2.3",
                                    "12x",
                                    "12 ",
                                    "-",
                                    ".",
                                    "+",
                                    "",
                                    "123456789012345"};
  for (const char* longitude : longitudes) {
    MapDataState.CachedShapePoints.clear();
    MapDataState.CachedShapeBounds.clear();
    LoadOutlineCache(Write(std::string("1\r\n0\r\n1\r\n") + longitude + "\r\n80\r\n"));
    double expected = 0;
    const bool isNumber = TryStrToFloat(longitude, expected);
    const TMapPoint point = MapDataState.CachedShapePoints[0][0].at(0);
    EXPECT_EQ(point, isNumber ? (TMapPoint{expected, 10, 0}) : TMapPoint{}) << longitude;
  }
}

TEST_F(OutlineCacheTest, DamagedFilesNeverWriteOutsideTheSet) {
  struct Case {
    const char* text;
    std::size_t filledShape;  // the one shape expected to hold points, or 99 for none
  };
  const Case cases[] = {
      {"2\n7\n1\n10\n80\n1\n1\n20\n70\n", 1},   // index past the count: that shape is dropped
      {"2\n-1\n1\n10\n80\n0\n1\n20\n70\n", 0},  // negative index
      {"2\n0\n1\n10\n80\n1\n5\n20\n70\n", 0},   // point lines cut off at the end
      {"2\n0\n999999999999\n10\n80\n", 99},     // a count far beyond the file
  };
  for (const Case& c : cases) {
    MapDataState.CachedShapePoints.clear();
    MapDataState.CachedShapeBounds.clear();
    LoadOutlineCache(Write(c.text));
    ASSERT_EQ(MapDataState.CachedShapePoints[0].size(), 2u) << c.text;
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_EQ(MapDataState.CachedShapePoints[0][i].size(), i == c.filledShape ? 1u : 0u)
          << c.text;
  }
}

// The message the start shows for the file, whether it is loaded at once or only opened.
TEST_F(OutlineCacheTest, MissingFileOrShapeCountIsAnInputError) {
  const std::string absent = (dir_ / "absent.wshp").string();
  const std::string invalid = "Invalid outline cache file: " + (dir_ / "outline.wshp").string();
  const struct {
    const char* Text;  // nullptr: no file
    std::string Message;
  } cases[] = {{nullptr, "Cannot open \"" + absent + "\": No such file or directory"},
               {"many\n", invalid},
               {"-4\n", invalid},
               {"", invalid}};
  for (const auto& c : cases)
    for (const auto load : {LoadOutlineCache, OpenOutlineCache})
      try {
        load(c.Text ? Write(c.Text) : absent);
        ADD_FAILURE() << c.Message;
      } catch (const EInOutError& error) {
        EXPECT_EQ(error.what(), c.Message) << (c.Text ? c.Text : "absent");
      }
  EXPECT_TRUE(MapDataState.CachedShapePoints.empty());
}

// A cache cut off in a number that ends exactly at the end of a page, where the mapped file ends:
// the shapes before it stand, the cut one stays empty, and nothing past the file is read.
TEST_F(OutlineCacheTest, CacheCutOffAtAPageEndKeepsTheWholeShapes) {
  std::string text = "2\r\n0\r\n1\r\n3\r\n4\r\n1\r\n1000\r\n";
  while (text.size() < 4096 - 8)
    text += "1\r\n";
  text += std::string(4096 - text.size(), '2');
  ASSERT_EQ(text.size(), 4096u);
  ASSERT_EQ(LoadOutlineCache(Write(text)), 0);
  ASSERT_EQ(MapDataState.CachedShapePoints[0].size(), 2u);
  EXPECT_EQ(MapDataState.CachedShapePoints[0][0], std::vector{GeoToMap(3, 4)});
  EXPECT_TRUE(MapDataState.CachedShapePoints[0][1].empty());
}

// The sets are appended in request order, each empty until its shapes are first asked for.
TEST_F(OutlineCacheTest, RunOpensRequestsInOrderAsSetsParsedOnFirstUse) {
  const auto first = dir_ / "a.wshp";
  const auto second = dir_ / "b.wshp";
  WriteFile(first, "1\n0\n1\n1\n1\n");
  WriteFile(second, "3\n");
  TShapeCache cache;
  cache.Requests = {{first.string(), 0, -1}, {second.string(), 1, -1}};
  cache.Run();
  EXPECT_EQ(cache.Requests[0].Index, 0);
  EXPECT_EQ(cache.Requests[1].Index, 1);
  ASSERT_EQ(MapDataState.CachedShapePoints.size(), 2u);
  EXPECT_TRUE(MapDataState.CachedShapePoints[1].empty());
  ASSERT_NE(OutlineSetShapes(1), nullptr);
  EXPECT_EQ(OutlineSetShapes(1)->size(), 3u);
  EXPECT_EQ(OutlineSetShapes(0)->at(0), std::vector{GeoToMap(1, 1)});
  EXPECT_EQ(OutlineSetShapes(2), nullptr);
}

// Shapefile layers are drawn and their style groups resolved against the published view.
class ShapefileTest : public MapFrameFixture {
protected:
  void SetUp() override {
    MapFrameFixture::SetUp();
    RenderState.MapCamera->UpdateExtents();
    RenderState.MapCamera->UpdateView();
    RenderState.MapCamera->ApplyTransforms();
    PublishRenderView();
  }
  void DrawLayer(const TMapStyledShapefileLayer& layer) {
    Frame([&](TFrameContext& context) { DrawShapefileLayer(layer, context); });
  }
  std::string Style(const std::string& text) {
    const auto path = dir_ / "style.txt";
    WriteFile(path, text);
    return path.string();
  }

  sqtest::TempDir dir_;
  WorldFileScope world_;
};

TEST_F(ShapefileTest, StyleGroupsColourShapesByAttribute) {
  const std::string shp = MakeShapefile(dir_, "states",
                                        LineFeature("Texas", 50.5, 80.5, 20.5) + "," +
                                            LineFeature("Ohio", 150.5, 80.5, 20.5) + "," +
                                            LineFeature("Utah", 100.5, 80.5, 20.5));
  TMapStyledShapefileLayer layer;
  LoadShapefileLayer(shp,
                     Style("; state colours\r\nSTATUS: on\r\n"
                           "color: \"STATE_NAME\" \"Texas\"  100000   255 0 0 ; red\r\n"
                           "COLOR: \"STATE_NAME\" \"Ohio\" 0 0 0 255\r\n"
                           "COLOR: \"STATE_NAME\" \"Texas\" 0 0 255 0\r\n"
                           "COLOR \"STATE_NAME\" \"Utah\" 0 0 255 0\r\n"),
                     &layer);
  EXPECT_EQ(layer.Path, shp);
  ASSERT_EQ(layer.Groups.size(), 3u);
  EXPECT_EQ(layer.Groups[0].Shapes.size(), 1u);  // Texas goes to the first matching group
  EXPECT_EQ(layer.Groups[2].Shapes.size(), 0u);
  EXPECT_NEAR(layer.Groups[0].MaxScale, ScaleByViewHeight(100000), 1e-9);

  DrawLayer(layer);
  EXPECT_EQ(Pixel(50, 40), kRed);
  EXPECT_EQ(Pixel(150, 40), kBlue);
  EXPECT_EQ(Pixel(100, 40), kOpaqueBlack);  // Utah matches no group: not shown
}

TEST_F(ShapefileTest, GroupBeyondItsViewHeightIsHidden) {
  // The view is about 6,000 nautical miles high: a 500-mile limit hides the group.
  const std::string shp = MakeShapefile(dir_, "tx", LineFeature("Texas", 50.5, 80.5, 20.5));
  TMapStyledShapefileLayer layer;
  LoadShapefileLayer(shp, Style("COLOR: \"STATE_NAME\" \"Texas\" 500 255 0 0\n"), &layer);
  ASSERT_EQ(layer.Groups.size(), 1u);
  EXPECT_GT(layer.Groups[0].MaxScale, 0);
  DrawLayer(layer);
  EXPECT_EQ(Pixel(50, 40), kOpaqueBlack);
}

TEST_F(ShapefileTest, DefaultsForBadNumbersAndMissingStyle) {
  const std::string shp = MakeShapefile(dir_, "tx", LineFeature("Texas", 50.5, 80.5, 20.5));
  TMapStyledShapefileLayer styled;
  LoadShapefileLayer(shp, Style("COLOR: \"STATE_NAME\" \"Texas\" far red green blue\n"), &styled);
  ASSERT_EQ(styled.Groups.size(), 1u);
  EXPECT_EQ(styled.Groups[0].MaxScale, -1);
  EXPECT_EQ(styled.Groups[0].Red + styled.Groups[0].Green + styled.Groups[0].Blue, 3 * 255);

  TMapStyledShapefileLayer plain;
  LoadShapefileLayer(shp, (dir_ / "no-style.txt").string(), &plain);
  ASSERT_EQ(plain.Groups.size(), 1u);
  EXPECT_EQ(plain.Groups[0].FieldIndex, -1);
  EXPECT_EQ(plain.Groups[0].Shapes.size(), 1u);
  DrawLayer(plain);
  EXPECT_EQ(Pixel(50, 40), gfx::MakeDeviceColor(255, 255, 255, 255));
}

TEST_F(ShapefileTest, PartsOfAMultiPartLineAreNotJoined) {
  const std::string shp = MakeShapefile(
      dir_, "parts",
      R"({"type":"Feature","properties":{"STATE_NAME":"x"},"geometry":{"type":"MultiLineString",)"
      R"("coordinates":[[[20.5,79.5],[60.5,79.5]],[[100.5,39.5],[140.5,39.5]]]}})");
  TMapStyledShapefileLayer layer;
  LoadShapefileLayer(shp, "", &layer);
  ASSERT_EQ(layer.Groups.size(), 1u);
  ASSERT_EQ(layer.Groups[0].Shapes.size(), 1u);
  EXPECT_EQ(layer.Groups[0].Shapes[0].Parts, (std::vector<std::int32_t>{0, 2}));
  DrawLayer(layer);
  EXPECT_NE(Pixel(40, 10), kOpaqueBlack);
  EXPECT_NE(Pixel(120, 50), kOpaqueBlack);
  // The segment from the end of the first part to the start of the second would pass here.
  EXPECT_EQ(Pixel(80, 30), kOpaqueBlack);
}

TEST_F(ShapefileTest, LineLeavingAndReenteringTheViewDrawsNoChord) {
  TMapShapefileShape shape;
  shape.ShapeType = SHPT_ARC;
  shape.Points = {{50.5, 20.5, 0}, {50.5, 300, 0}, {150.5, 300, 0}, {150.5, 20.5, 0}};
  shape.Parts = {0};
  shape.MinPoint = {50.5, 20.5, 0};
  shape.MaxPoint = {150.5, 300, 0};
  TMapShapefileShapeObject group;
  group.MinPoint = shape.MinPoint;
  group.MaxPoint = shape.MaxPoint;
  group.Shapes = {shape};
  TMapStyledShapefileLayer layer;
  layer.Groups = {group};
  DrawLayer(layer);
  EXPECT_NE(Pixel(50, 60), kOpaqueBlack);
  EXPECT_NE(Pixel(150, 60), kOpaqueBlack);
  // A chord from the exit at (50.5, 100) to the last point would cross this row a third time.
  EXPECT_EQ(LitWidth(60), 2);
}

TEST_F(ShapefileTest, BrokenOrMissingShapefileGivesNoGroups) {
  TMapStyledShapefileLayer layer;
  layer.Groups.resize(2);
  LoadShapefileLayer((dir_ / "absent.shp").string(), "", &layer);
  EXPECT_TRUE(layer.Groups.empty());

  const auto broken = dir_ / "broken.shp";
  WriteFile(broken, std::string(100, '\xff'));
  WriteFile(dir_ / "broken.shx", std::string(60, '\x7f'));
  layer.Groups.resize(2);
  LoadShapefileLayer(broken.string(), "", &layer);
  EXPECT_TRUE(layer.Groups.empty());

  LoadShapefileLayer(broken.string(), "", nullptr);  // nothing to fill
}

TEST_F(ShapefileTest, ShapesCutOffByATruncatedFileAreLeftOut) {
  const auto path = dir_ / "cut.shp";
  SHPHandle handle = SHPCreate(path.string().c_str(), SHPT_ARC);
  ASSERT_NE(handle, nullptr);
  std::vector<double> xs(1000, 10.0), ys(1000);
  for (int i = 0; i < 1000; ++i)
    ys[i] = i / 20.0;
  for (int shape = 0; shape < 3; ++shape) {
    SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, 1000, xs.data(), ys.data(), nullptr);
    SHPWriteObject(handle, -1, object);
    SHPDestroyObject(object);
  }
  SHPClose(handle);
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5000);

  TMapStyledShapefileLayer layer;
  LoadShapefileLayer(path.string(), "", &layer);
  ASSERT_EQ(layer.Groups.size(), 1u);
  EXPECT_EQ(layer.Groups[0].Shapes.size(), 2u);
}

TEST_F(ShapefileTest, ShapeWithTooManyPartsIsSkipped) {
  const auto path = (dir_ / "many.shp").string();
  SHPHandle handle = SHPCreate(path.c_str(), SHPT_ARC);
  ASSERT_NE(handle, nullptr);
  const int parts = MaxShapefileParts + 1;
  std::vector<int> starts(parts);
  std::vector<double> xs(parts * 2), ys(parts * 2);
  for (int p = 0; p < parts; ++p) {
    starts[p] = 2 * p;
    xs[2 * p] = xs[2 * p + 1] = 10 + p % 100;
    ys[2 * p] = 10;
    ys[2 * p + 1] = 20;
  }
  SHPObject* many = SHPCreateObject(SHPT_ARC, -1, parts, starts.data(), nullptr, parts * 2,
                                    xs.data(), ys.data(), nullptr, nullptr);
  SHPWriteObject(handle, -1, many);
  SHPDestroyObject(many);
  const double x[] = {1, 2}, y[] = {1, 2};
  SHPObject* small = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
  SHPWriteObject(handle, -1, small);
  SHPDestroyObject(small);
  SHPClose(handle);

  TMapStyledShapefileLayer layer;
  LoadShapefileLayer(path, "", &layer);
  ASSERT_EQ(layer.Groups.size(), 1u);
  ASSERT_EQ(layer.Groups[0].Shapes.size(), 1u);
  EXPECT_EQ(layer.Groups[0].Shapes[0].Points.size(), 2u);
}

TEST_F(ShapefileTest, FrameDrawsAShapefileLayerOfTheMap) {
  const std::string shp = MakeShapefile(dir_, "tx", LineFeature("Texas", 50.5, 80.5, 20.5));
  const std::int32_t slot = AddUserShapefileLayer(shp, "", true);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 40), gfx::MakeDeviceColor(255, 255, 255, 255));
  RemoveUserShapefileLayer(slot);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 40), kOpaqueBlack);
}

TEST_F(ShapefileTest, UserLayerJoinsTheMapAndLeavesIt) {
  const std::string shp = MakeShapefile(dir_, "tx", LineFeature("Texas", 50.5, 80.5, 20.5));
  const std::int32_t slot = AddUserShapefileLayer(shp, "", true);
  ASSERT_EQ(slot, 1);
  const auto* layer = dynamic_cast<const TMapStyledShapefileLayer*>(map_.Layer(1).get());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->ZIndex, 2);
  EXPECT_TRUE(IsLayerDrawn(layer));
  EXPECT_EQ(LayerAlpha(*layer), 1.0);
  ASSERT_EQ(layer->Groups.size(), 1u);
  EXPECT_EQ(layer->Groups[0].Shapes.size(), 1u);

  RemoveUserShapefileLayer(0);  // not a shapefile layer: left alone
  RemoveUserShapefileLayer(slot);
  EXPECT_EQ(map_.Layer(1).get(), nullptr);
  EXPECT_TRUE(ShapeCacheState.UserShapefileLayers.empty());
}

TEST(DbfFieldIndex, MatchesTrimmedNamesAndNeedsATable) {
  sqtest::TempDir dir;
  const auto path = (dir / "t.dbf").string();
  DBFHandle table = DBFCreate(path.c_str());
  ASSERT_NE(table, nullptr);
  DBFAddField(table, "NAME", FTString, 20, 0);
  DBFAddField(table, "POP", FTInteger, 10, 0);
  EXPECT_EQ(DbfFieldIndex(table, " POP "), 1);
  EXPECT_EQ(DbfFieldIndex(table, "AREA"), -1);
  DBFClose(table);
  EXPECT_EQ(DbfFieldIndex(nullptr, "NAME"), -1);
}

// "Debug Mode" sends the lines through the line interface, which takes the group's colour; the
// picture stays the same. Without it the line interface is left alone.
TEST_F(ShapefileTest, DebugModeDrawsLinesThroughTheLineInterface) {
  const std::string shp = MakeShapefile(dir_, "tx", LineFeature("Texas", 50.5, 80.5, 20.5));
  TMapStyledShapefileLayer layer;
  LoadShapefileLayer(shp, Style("COLOR: \"STATE_NAME\" \"Texas\" 0 255 0 0\n"), &layer);
  const gfx::DeviceColor untouched = gfx::MakeDeviceColor(255, 1, 2, 3);
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    RenderState.MapLineInterface->SetColor(untouched);
    RenderState.MapLineInterface->SetWidth(4);
    ShapefileDrawerState.DebugMode = debug;
    DrawLayer(layer);
    ShapefileDrawerState.DebugMode = false;
    EXPECT_EQ(Pixel(50, 40), kRed);
    EXPECT_EQ(RenderState.MapLineInterface->Color, debug ? kRed : untouched);
    EXPECT_EQ(RenderState.MapLineInterface->Width, debug ? 1.0 : 4.0);
  }
}

}  // namespace
}  // namespace sq

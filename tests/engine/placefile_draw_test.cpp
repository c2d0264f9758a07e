// Placefile layers drawn in a headless frame: polygons, lines, triangles, icons and images at
// their pixels, thresholds, and the release of every texture and vertex block.

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "engine/draw_primitives.h"
#include "engine/map_view.h"
#include "engine/placefile.h"
#include "engine/placefile_draw.h"
#include "engine/render.h"
#include "foundations/termination.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

// Map column = longitude + 180 and map row = 90 - latitude, so that with the fixture's view a
// map column and row are the panel pixel.
const TWorldFile kDrawWorld(-180, 90, 1, -1);

class PlacefileDrawTest : public MapFrameFixture {
protected:
  void SetUp() override {
    MapFrameFixture::SetUp();
    SetActiveWorldFile(&kDrawWorld, 360, 180);
    PlacefileState.PlacefileCacheFolder = (program_ / "cache").string() + "/";
  }

  // "lat, lon" of a map column and row.
  static std::string LatLon(int column, int row) {
    return std::to_string(90 - row) + ", " + std::to_string(column - 180);
  }
  // A content line at a map column and row, with more fields after.
  static std::string At(int column, int row, const std::string& more = "") {
    return LatLon(column, row) + more + "\r\n";
  }

  // With handsOver the layer parses as on a loader thread, handing its main-thread work over
  // (run at once here).
  std::shared_ptr<TMapPlacefileLayer> ParseText(const std::string& text, bool shown = true,
                                                bool handsOver = false) {
    const std::string file = (program_ / "test.txt").string();
    std::ofstream(file, std::ios::binary) << text;
    auto layer = std::make_shared<TMapPlacefileLayer>(file);
    layer->ShowOnLoad = shown;
    if (handsOver)
      layer->MainThread = [](const std::function<void()>& Work) { Work(); };
    EXPECT_EQ(layer->Parse(file), TPlacefileParseResult::Placed) << layer->ErrorLog;
    return layer;
  }

  void SaveImage(const std::string& name, int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString((program_ / name).string())));
  }

  void DrawFrame(const TMapPlacefileLayer& layer) {
    Frame([&](TFrameContext& context) { DrawPlacefileLayer(layer, 1000, context); });
  }
};

TEST_F(PlacefileDrawTest, APolygonAndALineShowAtTheirPixels) {
  auto layer = ParseText("Color: 255 0 0\r\nPolygon:\r\n" + At(20, 20) + At(60, 20) + At(60, 60) +
                         At(20, 60) + At(20, 20) + "End:\r\n" + "Color: 0 255 0\r\nLine: 1, 0\r\n" +
                         At(100, 80) + At(180, 80) + "End:\r\n");
  DrawFrame(*layer);
  EXPECT_EQ(Pixel(40, 40), kRed);
  EXPECT_EQ(Pixel(25, 55), kRed);
  EXPECT_EQ(Pixel(70, 40), kOpaqueBlack);
  EXPECT_EQ(Pixel(140, 80), kGreen);
  EXPECT_EQ(Pixel(140, 75), kOpaqueBlack);
}

TEST_F(PlacefileDrawTest, APlacedLayerIsDrawnByTheFrame) {
  auto layer = ParseText("Color: 0 0 255\r\nTriangles:\r\n" + At(10, 10) + At(90, 10) + At(10, 90) +
                         "End:\r\n");
  ASSERT_EQ(map_.Layer(layer->LayerIndex).get(), layer.get());
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(20, 20), kBlue);
  layer->Visible = false;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(20, 20), kOpaqueBlack);
}

TEST_F(PlacefileDrawTest, ATriangleVertexColourCarriesToTheNextVertices) {
  auto layer = ParseText("Triangles:\r\n" + At(100, 10, ", 255, 0, 0") +
                         At(180, 10, ", 0, 0, 255") + At(100, 90) + "End:\r\n");
  ASSERT_EQ(layer->ErrorLog, "");
  DrawFrame(*layer);
  const gfx::DeviceColor nearThird = Pixel(101, 87);
  EXPECT_GT(Channel(nearThird, 0), 200);
  EXPECT_LT(Channel(nearThird, 16), 60);
}

TEST_F(PlacefileDrawTest, ThresholdsHideCommandsOnlyWhenTheSettingAsks) {
  // Placed hidden, so that its vertex data is built in the first frame, after the threshold is set.
  auto layer = ParseText(
      "Threshold: 999\r\nTriangles:\r\n" + At(10, 10) + At(90, 10) + At(10, 90) + "End:\r\n",
      false);
  static_cast<TMapPlacefileDrawingCommand_Threshold&>(*layer->Commands[0]).Threshold =
      MapView.MapScale / 2;
  DrawFrame(*layer);
  EXPECT_EQ(Pixel(20, 20), gfx::MakeDeviceColor(255, 255, 255, 255));
  PlacefileDrawState.PlacefileViewThreshold = true;
  DrawFrame(*layer);
  EXPECT_EQ(Pixel(20, 20), kOpaqueBlack);
}

TEST_F(PlacefileDrawTest, IconsLandWithTheirHotSpotOnThePointAndObjectsOffsetInPixels) {
  SaveImage("icons.png", 20, 10, qRgb(255, 0, 0));  // two 10 x 10 red icons
  auto layer = ParseText(
      "IconFile: 1, 10, 10, 5, 5, icons.png\r\n"
      "Icon: " +
      LatLon(50, 50) +
      ", 0, 1, 2\r\n"
      "Object: " +
      At(150, 50) + "Icon: 30, 0, 0, 1, 1\r\nEnd:\r\n");
  ASSERT_EQ(layer->IconFiles[0].SpriteIndex >= 0, true);
  EXPECT_EQ(RenderState.PointSprites[layer->IconFiles[0].SpriteIndex].Textures.size(), 2u);
  DrawFrame(*layer);
  EXPECT_EQ(Pixel(50, 50), kRed);
  EXPECT_EQ(Pixel(46, 46), kRed);
  EXPECT_EQ(Pixel(57, 50), kOpaqueBlack);
  EXPECT_EQ(Pixel(180, 50), kRed);  // 30 pixels right of the anchor
  EXPECT_EQ(Pixel(150, 50), kOpaqueBlack);
}

// The pointer on an item shows that item's hover text in a box below and right of the pointer,
// whatever the item's kind: thin and wide lines, icons (also inside an object) and texts; a thin
// line without a hover text shows none.
TEST_F(PlacefileDrawTest, ThePointerOnAnItemShowsItsHoverText) {
  SaveImage("icon.png", 10, 10, qRgb(255, 0, 0));
  DrawPrimitivesState.BoldFont15 = CreateMapFont("Arial", 15, 0, false, 700);
  const std::string files = "IconFile: 1, 10, 10, 5, 5, icon.png\r\nFont: 1, 12, 0, \"Arial\"\r\n";
  const std::string across = At(20, 40) + At(100, 40) + "End:\r\n";
  const struct {
    const char* name;
    std::string statements;
    bool boxShown;
  } cases[] = {
      {"thin line", "Line: 1, 0, \"Tip\"\r\n" + across, true},
      {"wide line", "Line: 3, 0, \"Tip\"\r\n" + across, true},
      {"icon", "Icon: " + LatLon(60, 40) + ", 0, 1, 1, \"Tip\"\r\n", true},
      {"text", "Text: " + LatLon(60, 40) + ", 1, \"W\", \"Tip\"\r\n", true},
      {"icon in an object", "Object: " + At(50, 40) + "Icon: 10, 0, 0, 1, 1, \"Tip\"\r\nEnd:\r\n",
       true},
      {"thin line without a hover text", "Line: 1, 0\r\n" + across, false},
  };
  FrameState.CursorPos = {60, 40};
  for (const auto& c : cases) {
    auto layer = ParseText(files + c.statements);
    layer->Visible = false;  // drawn once, by the frame's overlay
    DrawFrame(*layer);
    EXPECT_EQ(Pixel(70, 60) != kOpaqueBlack, c.boxShown) << c.name;
  }
  FrameState.CursorPos = {};
  DrawPrimitivesState.BoldFont15 = -1;
}

// Icons, texts and wide lines lie on each other in the order of their commands: the later one
// is on top, whichever kinds they are.
TEST_F(PlacefileDrawTest, IconsTextsAndWideLinesLieOnEachOtherInCommandOrder) {
  SaveImage("icon.png", 20, 20, qRgb(255, 0, 0));
  const std::string icon = "IconFile: 1, 20, 20, 10, 10, icon.png\r\n";
  const auto iconAt = [](int column) { return "Icon: " + LatLon(column, 50) + ", 0, 1, 1\r\n"; };
  const auto lineAt = [](int column) {
    return "Line: 4, 0\r\n" + At(column - 15, 50) + At(column + 15, 50) + "End:\r\n";
  };
  const auto textAt = [](int column) { return "Text: " + LatLon(column, 50) + ", 1, \"W\"\r\n"; };
  // The green pixels of the 20 x 20 icon's square at a column.
  const auto greenInIcon = [this](int column) {
    int green = 0;
    for (int y = 41; y < 59; ++y)
      for (int x = column - 9; x < column + 9; ++x)
        green += Pixel(x, y) == kGreen ? 1 : 0;
    return green;
  };
  auto layer =
      ParseText(icon + "Font: 1, 28, 1, \"Arial\"\r\nColor: 0 255 0\r\n" + iconAt(20) + lineAt(20) +
                lineAt(60) + iconAt(60) + iconAt(100) + textAt(100) + textAt(140) + iconAt(140));
  DrawFrame(*layer);
  EXPECT_EQ(Pixel(20, 50), kGreen) << "a line after an icon";
  EXPECT_EQ(Pixel(60, 50), kRed) << "an icon after a line";
  EXPECT_GT(greenInIcon(100), 0) << "a text after an icon";
  EXPECT_EQ(greenInIcon(140), 0) << "an icon after a text";
}

// A frame of thousands of items hands its draws over to the device in steps as it goes; the
// items still lie on each other in command order, the last of them on top.
TEST_F(PlacefileDrawTest, AFrameOfThousandsOfItemsDrawsThemAllInCommandOrder) {
  SaveImage("red.png", 20, 20, qRgb(255, 0, 0));
  SaveImage("blue.png", 20, 20, qRgb(0, 0, 255));
  std::string text =
      "IconFile: 1, 20, 20, 10, 10, red.png\r\nIconFile: 2, 20, 20, 10, 10, "
      "blue.png\r\nColor: 0 255 0\r\n";
  // 1500 icons at row 50 sweeping the columns ten times, red and blue by turns, each followed by
  // a wide line at row 80 (a change of queue, which sends the icons out at once).
  constexpr int Sweeps = 10, Columns = 150;
  for (int i = 0; i < Sweeps * Columns; ++i) {
    const int column = 20 + i % Columns;
    const int file = i / Columns % 2 + 1;
    text += "Icon: " + LatLon(column, 50) + ", 0, " + std::to_string(file) + ", 1\r\n";
    text += "Line: 3, 0\r\n" + At(column, 80) + At(column + 1, 80) + "End:\r\n";
  }
  auto layer = ParseText(text);
  DrawFrame(*layer);
  EXPECT_EQ(layer->Drawing->LastFrameItems(), 2u * Sweeps * Columns);
  for (const int column : {30, 95, 160})
    EXPECT_EQ(Pixel(column, 50), kBlue) << "the last sweep's icons on top at column " << column;
  EXPECT_EQ(Pixel(95, 80), kGreen);
}

// A run of more triangles than one step of the frame's draw throttle goes out in pieces, all of
// them, in command order.
TEST_F(PlacefileDrawTest, ALongRunOfTrianglesDrawsThemAllInCommandOrder) {
  // 6000 triangles between rows 40 and 60 sweeping the columns forty times, red and blue by turns,
  // then a thin line, which is a run of its own.
  constexpr int Sweeps = 40, Columns = 150;
  std::string text = "Triangles:\r\n";
  for (int i = 0; i < Sweeps * Columns; ++i) {
    const int column = 20 + i % Columns;
    const char* color = i / Columns % 2 == 0 ? ", 255, 0, 0" : ", 0, 0, 255";
    text += At(column - 3, 40, color) + At(column + 3, 40) + At(column - 3, 60);
  }
  text += "End:\r\nColor: 0 255 0\r\nLine: 1, 0\r\n" + At(20, 80) + At(170, 80) + "End:\r\n";
  auto layer = ParseText(text);
  ASSERT_EQ(layer->ErrorLog, "");
  DrawFrame(*layer);
  for (const int column : {30, 95, 160})
    EXPECT_EQ(Pixel(column, 42), kBlue) << "the last sweep's triangles on top at column " << column;
  EXPECT_EQ(Pixel(95, 80), kGreen);
}

// Shapes lie on icons as drawing them would have it: a polygon is drawn where it stands, while
// triangles (like thin lines and images) wait in the batch until the next text or the end.
TEST_F(PlacefileDrawTest, ShapesLieOnIconsWherePolygonsAreDrawnAndTheBatchGoesOut) {
  SaveImage("icon.png", 10, 10, qRgb(255, 0, 0));
  const auto iconAt = [](int column) { return "Icon: " + LatLon(column, 50) + ", 0, 1, 1\r\n"; };
  const auto trianglesAt = [](int column) {
    return "Triangles:\r\n" + At(column - 6, 44) + At(column + 6, 44) + At(column - 6, 56) +
           At(column + 6, 44) + At(column + 6, 56) + At(column - 6, 56) + "End:\r\n";
  };
  const auto polygonAt = [](int column) {
    return "Polygon:\r\n" + At(column - 6, 44) + At(column + 6, 44) + At(column + 6, 56) +
           At(column - 6, 56) + At(column - 6, 44) + "End:\r\n";
  };
  auto layer = ParseText("IconFile: 1, 10, 10, 5, 5, icon.png\r\nColor: 0 255 0\r\n" + iconAt(20) +
                         trianglesAt(20) + trianglesAt(60) + iconAt(60) + polygonAt(100) +
                         iconAt(100) + iconAt(140) + polygonAt(140) + trianglesAt(180) +
                         "Text: " + LatLon(180, 90) + ", 1, \"x\"\r\n" + iconAt(180));
  DrawFrame(*layer);
  EXPECT_EQ(Pixel(20, 50), kGreen) << "triangles after an icon";
  EXPECT_EQ(Pixel(60, 50), kGreen) << "triangles before an icon wait for the text";
  EXPECT_EQ(Pixel(100, 50), kRed) << "an icon after a polygon";
  EXPECT_EQ(Pixel(140, 50), kGreen) << "a polygon after an icon";
  EXPECT_EQ(Pixel(180, 50), kRed) << "an icon after the text that sent the triangles out";
}

TEST_F(PlacefileDrawTest, AnImageIsDrawnOverItsVerticesAndEverythingIsReleased) {
  SaveImage("picture.png", 8, 8, qRgb(0, 0, 255));
  // The strip starts with its first vertex twice, so the corners go top left, bottom left, top
  // right, bottom right for both triangles to face the viewer.
  auto layer = ParseText("Image: \"picture.png\"\r\n" + At(100, 10, ", 0, 0") +
                         At(100, 90, ", 0, 1") + At(190, 10, ", 1, 0") + At(190, 90, ", 1, 1") +
                         "End:\r\n" + "Polygon:\r\n" + At(10, 10) + At(30, 10) + At(30, 30) +
                         At(10, 10) + "End:\r\n" + "IconFile: 3, 4, 4, 0, 0, picture.png\r\n");
  ASSERT_EQ(layer->ErrorLog, "");
  ASSERT_EQ(layer->Textures.size(), 1u);
  ASSERT_FALSE(layer->Textures[0]->Empty());
  DrawFrame(*layer);
  EXPECT_EQ(Pixel(150, 50), kBlue);
  const std::int32_t sprite = layer->IconFiles[2].SpriteIndex;
  ASSERT_EQ(RenderState.PointSprites[sprite].Textures.size(), 4u);
  layer->ReleaseGraphics();
  EXPECT_TRUE(layer->Textures.empty());
  EXPECT_TRUE(RenderState.PointSprites[sprite].Textures.empty());
  const auto* polygon =
      dynamic_cast<const TMapPlacefileDrawingCommand_Polygon*>(layer->Commands[1]);
  ASSERT_TRUE(polygon);
  EXPECT_TRUE(polygon->Geometry.empty());
  DrawFrame(*layer);
  EXPECT_EQ(Pixel(150, 50), kOpaqueBlack);
}

TEST_F(PlacefileDrawTest, APlaceShowsItsMarkerInTheCurrentColourOnlyInsideTheView) {
  SaveImage("marker.png", 8, 8, qRgb(255, 255, 255));
  const int marker = LoadPointSprite((program_ / "marker.png").string(), 0, true, true);
  ASSERT_GE(marker, 0);
  DrawPrimitivesState.RadarSiteTexture = PlacefileDrawState.PointTexture = marker;
  auto layer = ParseText("Color: 255 0 0\r\nPlace: " + LatLon(50, 50) + ", \"Town\"\r\n" +
                         "Place: " + LatLon(0, 80) + ", \"Edge\"\r\n");
  DrawFrame(*layer);
  DrawPrimitivesState.RadarSiteTexture = PlacefileDrawState.PointTexture = -1;
  EXPECT_EQ(Pixel(50, 50), kRed);  // a marker 4 pixels square
  EXPECT_EQ(Pixel(49, 49), kRed);
  EXPECT_EQ(Pixel(53, 50), kOpaqueBlack);
  EXPECT_EQ(Pixel(45, 50), kOpaqueBlack);
  EXPECT_EQ(Pixel(1, 80), kOpaqueBlack);  // on the view's edge
}

TEST_F(PlacefileDrawTest, AFrameDrawsAtMostItsShareOfScreenItemsAndBuildsVerticesOnce) {
  SaveImage("marker.png", 8, 8, qRgb(255, 255, 255));
  const int marker = LoadPointSprite((program_ / "marker.png").string(), 0, true, true);
  ASSERT_GE(marker, 0);
  DrawPrimitivesState.RadarSiteTexture = PlacefileDrawState.PointTexture = marker;
  auto layer = ParseText("Color: 255 0 0\r\nPlace: " + LatLon(20, 50) + ", \"A\"\r\n" +
                         "Place: " + LatLon(60, 50) + ", \"B\"\r\n" + "Place: " + LatLon(100, 50) +
                         ", \"C\"\r\n" + "Triangles:\r\n" + At(150, 10) + At(190, 10) +
                         At(150, 50) + "End:\r\n");
  PlacefileDrawState.PlacefileFrameLimits.Items = 2;
  DrawFrame(*layer);
  PlacefileDrawState.PlacefileFrameLimits = {};
  ASSERT_TRUE(layer->Drawing);
  EXPECT_EQ(layer->Drawing->LastFrameItems(), 2u);
  EXPECT_EQ(Pixel(20, 50), kRed);
  EXPECT_EQ(Pixel(60, 50), kRed);
  EXPECT_EQ(Pixel(100, 50), kOpaqueBlack);  // beyond this frame's share
  EXPECT_EQ(Pixel(155, 15), kRed);          // map-fixed shapes are not counted
  const TPlacefileDrawing* built = layer->Drawing.get();
  DrawFrame(*layer);
  DrawPrimitivesState.RadarSiteTexture = PlacefileDrawState.PointTexture = -1;
  EXPECT_EQ(layer->Drawing.get(), built);
  EXPECT_EQ(Pixel(100, 50), kRed);
}

// A layer placed shown has its vertex data before the next frame, which draws from it; a hidden
// one builds it when first drawn.
TEST_F(PlacefileDrawTest, AShownLayerBuildsItsVerticesWhenPlacedAndAHiddenOneWhenFirstDrawn) {
  const std::string text =
      "Color: 255 0 0\r\nTriangles:\r\n" + At(150, 10) + At(190, 10) + At(150, 50) + "End:\r\n";
  auto shown = ParseText(text);
  ASSERT_TRUE(shown->Drawing);
  const TPlacefileDrawing* built = shown->Drawing.get();
  DrawFrame(*shown);
  EXPECT_EQ(shown->Drawing.get(), built);
  EXPECT_EQ(Pixel(155, 15), kRed);
  auto hidden = ParseText(text, false);
  EXPECT_FALSE(hidden->Drawing);
  DrawFrame(*hidden);
  EXPECT_TRUE(hidden->Drawing);
}

// A layer parsed as on a loader thread and placed shown draws from the plan its parse made (its
// commands' items and vertices gathered where the parse ran) with the thresholds resolved at
// placement; a hidden one builds everything at its first frame. Both give the same pixels:
// blended triangles on both sides of a polygon, an image, thin and wide lines, each under the
// threshold in force at it.
TEST_F(PlacefileDrawTest, ALayerDrawnFromItsParsesPlanLooksAsOneBuiltAtItsFirstFrame) {
  SaveImage("picture.png", 8, 8, qRgb(0, 0, 255));
  const std::string shown = "Threshold: 100000\r\n", hidden = "Threshold: 1\r\n";
  const std::string text =
      "Color: 255 0 0\r\nTriangles:\r\n" + At(10, 10) + At(60, 10) + At(10, 60) + "End:\r\n" +
      shown + "Polygon:\r\n" + At(30, 20) + At(90, 20) + At(90, 70) + At(30, 20) + "End:\r\n" +
      "Color: 0 255 0\r\nTriangles:\r\n" + At(20, 30, ", 0, 255, 0, 100") + At(80, 30) +
      At(20, 90) + "End:\r\n" + hidden + "Line: 1, 0\r\n" + At(100, 5) + At(190, 5) + "End:\r\n" +
      "Line: 3, 0\r\n" + At(100, 15) + At(190, 15) + "End:\r\n" + shown +
      "Color: 255 255 255\r\nImage: \"picture.png\"\r\n" + At(100, 30, ", 0, 0") +
      At(100, 60, ", 0, 1") + At(150, 30, ", 1, 0") + At(150, 60, ", 1, 1") + "End:\r\n" +
      "Line: 1, 0\r\n" + At(100, 95) + At(190, 95) + "End:\r\n" + "Line: 3, 0\r\n" + At(100, 85) +
      At(190, 85) + "End:\r\n";
  PlacefileDrawState.PlacefileViewThreshold = true;
  // Thresholds are map scales of the view at placement: the view is that of a frame for both.
  RenderMapFrame(true, false, false);
  // Both layers live to the end: a placed layer stays in the map's layer list.
  std::vector<std::shared_ptr<TMapPlacefileLayer>> layers;
  auto frameOf = [&](bool placedShown) {
    TMapPlacefileLayer& layer = *layers.emplace_back(ParseText(text, placedShown, placedShown));
    EXPECT_EQ(static_cast<bool>(layer.Drawing), placedShown);
    layer.Visible = false;  // drawn once, by the frame's overlay
    DrawFrame(layer);
    return RenderState.MapDevice->ReadPixels(0, 0, kPanelWidth, kPanelHeight);
  };
  const std::vector<gfx::DeviceColor> planned = frameOf(true);
  EXPECT_EQ(Pixel(12, 12), kOpaqueBlack);  // under the default threshold of 999 miles
  EXPECT_EQ(Pixel(125, 45), kBlue);
  EXPECT_EQ(Pixel(170, 45), kOpaqueBlack);
  EXPECT_EQ(Pixel(150, 5), kOpaqueBlack);
  EXPECT_EQ(Pixel(150, 15), kOpaqueBlack);
  EXPECT_EQ(Pixel(150, 95), gfx::MakeDeviceColor(255, 255, 255, 255));
  EXPECT_EQ(Pixel(150, 85), gfx::MakeDeviceColor(255, 255, 255, 255));
  EXPECT_NE(Pixel(25, 35), Pixel(70, 35));  // over the polygon and not
  EXPECT_EQ(frameOf(false), planned);
}

TEST_F(PlacefileDrawTest, ManyWideLinesAndLabelsGoOutInAFewDrawCalls) {
  SaveImage("marker.png", 8, 8, qRgb(255, 255, 255));
  const int marker = LoadPointSprite((program_ / "marker.png").string(), 0, true, true);
  ASSERT_GE(marker, 0);
  DrawPrimitivesState.RadarSiteTexture = PlacefileDrawState.PointTexture = marker;
  std::string text = "Color: 0 255 0\r\n";
  for (int row = 10; row < 90; row += 2)
    text += "Line: 3, 0\r\n" + At(100, row) + At(190, row) + "End:\r\n";
  text += "Color: 255 0 0\r\n";
  for (int column = 10; column < 90; column += 8)
    text += "Place: " + LatLon(column, 50) + ", \"P\"\r\n";
  auto layer = ParseText(text);  // placed shown: builds the layer's vertex data
  const std::uint64_t before = RenderState.MapDevice->DrawCalls();
  DrawFrame(*layer);
  DrawPrimitivesState.RadarSiteTexture = PlacefileDrawState.PointTexture = -1;
  EXPECT_EQ(layer->Drawing->LastFrameItems(), 50u);
  EXPECT_LE(RenderState.MapDevice->DrawCalls() - before,
            6u);  // 50 items, each once a draw call or more
  EXPECT_EQ(Pixel(150, 10), kGreen);
  EXPECT_EQ(Pixel(150, 88), kGreen);
  EXPECT_EQ(Pixel(10, 50), kRed);
  EXPECT_EQ(Pixel(82, 50), kRed);
}

TEST_F(PlacefileDrawTest, AFrameStopsWalkingItsItemsWhenTheProgramIsEnding) {
  std::string text = "Color: 255 0 0\r\n";
  for (int i = 0; i < 10000; ++i)
    text += "Text: " + LatLon(20 + i % 100, 50) + ", 1, \".\"\r\n";
  auto layer = ParseText(text);
  RequestTermination();
  DrawFrame(*layer);
  ResetTermination();
  ASSERT_TRUE(layer->Drawing);
  EXPECT_LT(layer->Drawing->LastFrameItems(), 10000u);
}

TEST(ResolvePlacefilePositionTest, ObjectOffsetsArePixelsRightAndUp) {
  const TMapPoint2D anchor{100, 50};
  EXPECT_EQ(ResolvePlacefilePosition({0, 10}, true, anchor, 2), (TMapPoint2D{120, 50}));
  EXPECT_EQ(ResolvePlacefilePosition({10, 0}, true, anchor, 2), (TMapPoint2D{100, 30}));
  EXPECT_EQ(ResolvePlacefilePosition({7, 8}, false, anchor, 2), (TMapPoint2D{7, 8}));
}

}  // namespace
}  // namespace sq

/*
 * Orders, culls, blends and draws layers in small test frames, then checks the pixels, or the
 * queue or draw command that a call leaves behind. Shape items, sprites, texts and fills are drawn
 * inside the callback given to Frame, which supplies the context the draw calls need; values of
 * that context are read inside the callback, pixels after Frame returns. Vertices and queued texts
 * use map coordinates with y growing upwards, so y -20 is screen row 20, while item points, icon
 * positions and shape bounds count y downwards. Engine state and the fake clock are global, so
 * several tests put back what they changed.
 */
#include "engine/frame.h"
#include "engine/map_view.h"
#include "engine/screen_effects.h"
#include "engine/draw_primitives.h"

#include <QImage>
#include <algorithm>

#include "engine/frame_layers.h"
#include "engine/map_texture.h"
#include "engine/video_clock.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

// Pulls out the sort keys in their present order, so that one comparison checks the whole
// sequence.
std::vector<int> Keys(const std::vector<TVisibleLayerEntry>& entries) {
  std::vector<int> keys;
  for (const auto& e : entries)
    keys.push_back(e.ZOrder);
  return keys;
}

TEST(SortVisibleLayers, AscendingByKey) {
  // An entry is {LayerIndex, ZOrder}. The two bounds passed to the sort are the first and last
  // slot, both included, so three entries need 0 and 2. Key 1 belongs to layer 2, which shows that
  // the index travels with its key.
  std::vector<TVisibleLayerEntry> entries = {{1, 5}, {2, 1}, {3, 3}};
  SortVisibleLayers(entries, 0, 2);
  EXPECT_EQ(Keys(entries), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(entries[0].LayerIndex, 2);

  std::vector<TVisibleLayerEntry> one = {{7, 4}};
  SortVisibleLayers(one, 0, 0);
  EXPECT_EQ(one[0].LayerIndex, 7);

  std::vector<TVisibleLayerEntry> many;
  // 37 leaves 4 when divided by 11, so the keys run -3, 1, 5, -2 and so on through the eleven
  // values -3 to 7. Forty entries therefore contain negative keys and many duplicates.
  for (int i = 0; i < 40; ++i)
    many.push_back({i, (i * 37) % 11 - 3});
  SortVisibleLayers(many, 0, 39);
  EXPECT_TRUE(std::is_sorted(many.begin(), many.end(),
                             [](auto& a, auto& b) { return a.ZOrder < b.ZOrder; }));
  std::vector<TVisibleLayerEntry> empty;
  // With nothing to sort, the last slot is -1; the call has to return without touching an entry.
  SortVisibleLayers(empty, 0, -1);
}

// Equal keys follow the slots, whatever the pivots of the sort meet.
TEST(SortVisibleLayers, EqualKeysInSlotOrder) {
  // Key 10 occurs four times, in layers 1, 3, 5 and 8, with smaller keys scattered between them.
  // An unstable sort could swap these layers, and with them which one is drawn on top.
  std::vector<TVisibleLayerEntry> entries = {{1, 10}, {2, -3}, {3, 10}, {4, 6}, {5, 10},
                                             {6, -1}, {7, 9},  {8, 10}, {9, 0}};
  SortVisibleLayers(entries, 0, std::int32_t(entries.size()) - 1);
  std::vector<int> drawOrder;
  for (const auto& e : entries)
    drawOrder.push_back(e.LayerIndex);
  EXPECT_EQ(drawOrder, (std::vector<int>{2, 6, 9, 4, 7, 1, 3, 5, 8}));
}

// Shared by the title fade and the animation tests, which advance time by assigning it. Both give
// the engine its tick source back as null when they finish.
std::uint32_t fakeClock = 0;
std::uint32_t PrimitivesClock() { return fakeClock; }
// Milliseconds last passed to the render timer hook, written by the lambda that the title fade
// test installs.
int restoredInterval = 0;

TEST(TitleFade, FadesOutHidesAndFadesBackIn) {
  SetVideoTickSource(PrimitivesClock);
  EngineHooks.SetRenderTimerInterval = [](int ms) { restoredInterval = ms; };
  // While no title overlay is active, the alpha passes through unchanged.
  EXPECT_EQ(TitleFade(200), 200);
  ScreenEffectsState.TitleOverlayActive = true;
  ScreenEffectsState.TitleOverlayStart = 1000;
  ScreenEffectsState.ScreenFlashActive = false;
  // Pairs of clock tick and expected alpha, with the overlay started at tick 1000. The fade-out
  // takes 500 ms, so 250 ms in, 200 has dropped to 100. The fade-in runs from 8200 to 8700 ms:
  // tick 9450 is 250 ms into it and gives 100, tick 9600 is 400 ms into it and gives 200 * 400 /
  // 500 = 160.
  const std::pair<std::uint32_t, int> cases[] = {
      {1000, 200}, {1250, 100}, {4000, 0}, {9450, 100}, {9600, 160}};
  for (auto [tick, alpha] : cases) {
    fakeClock = tick;
    EXPECT_EQ(TitleFade(200), alpha) << tick;
  }
  EXPECT_FALSE(ScreenEffectsState.ScreenFlashActive);  // 250 ms is not past 250
  // 300 ms after the start the flash comes on. The clock can be turned back like this because the
  // elapsed time is worked out from the tick at hand.
  fakeClock = 1300;
  TitleFade(200);
  EXPECT_TRUE(ScreenEffectsState.ScreenFlashActive);
  // 8700 ms after the start the fade-in is complete: the call gives the full alpha, ends the
  // overlay and sets the render timer back to 1000 / 20 = 50 ms through the hook.
  fakeClock = 9700;
  DrawPrimitivesState.RepaintRate = 20;
  EXPECT_EQ(TitleFade(200), 200);
  EXPECT_FALSE(ScreenEffectsState.TitleOverlayActive);
  EXPECT_EQ(restoredInterval, 50);
  ScreenEffectsState.ScreenFlashActive = false;
  // Drops the lambda and the fake clock, so that later tests do not run with them.
  EngineHooks = {};
  SetVideoTickSource(nullptr);
}

// Primitives drawn inside a real frame (as map overlays).
class PrimitivesTest : public MapFrameFixture {
protected:
  // Saves a white image, so that a tint shows in its exact colour, and returns the index of the
  // loaded sprite. The file name is the same on each call, so a second call in a test overwrites
  // the first image.
  int LoadSprite(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const auto file = (program_ / "sprite.png").string();
    EXPECT_TRUE(image.save(QString::fromStdString(file)));
    return LoadPointSprite(file, 0, false, false);
  }
  // The item as the only item of a shape layer whose alpha is LayerOpacity (0..1000).
  static void DrawItemAsLayer(const TShapeItem& item, int layerOpacity, bool cullPoints,
                              TFrameContext& context) {
    TMapShapeLayer layer;
    layer.Visible = true;
    layer.Fade = layerOpacity;
    layer.CullPoints = cullPoints;
    // The outer list holds the layer's objects and the inner one the items of an object, so this
    // is one object with one item.
    layer.EditObjects() = {{item}};
    DrawShapeLayer(layer, context);
  }
};

// Both opacities count in thousandths: 0.5 * 0.5 * 255 = 63.75. Over the black background the red
// channel of the pixel equals the alpha, so it reads 64.
TEST_F(PrimitivesTest, ShapeItemAlphaIsLayerTimesItemOpacity) {
  TShapeItem item = RectangleItem(10, 10, 50, 50, kRedTriple);
  item.Opacity = 500;
  Frame([&](TFrameContext& c) { DrawItemAsLayer(item, 500, false, c); });
  EXPECT_NEAR(Channel(Pixel(30, 30), 16), 64, 1);  // alpha Round(63.75)
}

TEST_F(PrimitivesTest, ItemBeyondItsMaxScaleKeepsFillAndLabel) {
  TShapeItem item = RectangleItem(10, 10, 50, 50, kRedTriple);
  // The limit hides the rectangle's own triangles but not its fill or label, so the fill is placed
  // beside the rectangle, where the two can be told apart.
  item.MaxScale = 0.5;  // the view is at scale 1
  item.Fill = RectangleFill(60, 10, 100, 50, 0xFF00FF00u);
  item.HasLabel = true;
  item.Label.Text = "A";
  item.Label.FontIndex = RenderState.StatusFont;
  std::size_t queued = 0;
  Frame([&](TFrameContext& c) {
    DrawItemAsLayer(item, 1000, false, c);
    // Counted right after the layer is drawn, before anything later in the frame can empty the
    // queue.
    queued = DrawPrimitivesState.TextDrawQueue.size();
  });
  EXPECT_EQ(Pixel(30, 30), kOpaqueBlack);                          // geometry hidden
  EXPECT_EQ(Pixel(80, 30), gfx::MakeDeviceColor(255, 0, 255, 0));  // fill in its default colour
  EXPECT_EQ(queued, 1u);
}

// Items are drawn one after another: a later item's fill, drawn at once, covers the lines, icons
// and triangles of earlier items, whether they waited for the flush or were drawn at once; an
// item's own line lies over its fill.
TEST_F(PrimitivesTest, ALaterItemsFillCoversWhatEarlierItemsDrew) {
  const int sprite = LoadSprite(8, 6);
  ASSERT_GE(sprite, 0);
  auto line = [](double size) {
    return KindItem(TShapeItem::KindPolyline, {{10, 30}, {190, 30}}, kRedTriple, size);
  };
  TShapeItem icon = KindItem(TShapeItem::KindSprites, {{60, 30}}, kRedTriple, 1);
  icon.SpriteIndex = sprite;
  struct Case {
    const char* name;
    TShapeItem earlier;
  };
  // Each earlier item covers pixel (60, 30), where the later fill must win.
  for (const Case& c : {Case{"thin line", line(1)}, Case{"wide line", line(3)}, Case{"icon", icon},
                        Case{"triangles", RectangleItem(50, 20, 70, 40, kRedTriple)}}) {
    SCOPED_TRACE(c.name);
    TShapeItem filled;
    filled.Visible = true;
    filled.Fill = RectangleFill(40, 10, 80, 50, 0xFF0000FFu);
    TMapShapeLayer layer;
    layer.Visible = true;
    layer.Fade = 1000;
    layer.EditObjects() = {{c.earlier, filled}};
    Frame([&](TFrameContext& context) { DrawShapeLayer(layer, context); });
    EXPECT_EQ(Pixel(60, 30), kBlue);
    // (20, 30) lies on the line but left of the fill, so red here proves that the line was drawn
    // and then covered, not left out. The icon and the rectangle do not reach this far, which
    // leaves the pixel black.
    EXPECT_EQ(Pixel(20, 30), c.earlier.Kind == TShapeItem::KindPolyline ? kRed : kOpaqueBlack);

    // The same line and fill, now in one item, where the order is reversed: the fill goes down
    // first and the line stays visible at (60, 30).
    TShapeItem outlined = line(1);
    outlined.Fill = RectangleFill(40, 10, 80, 50, 0xFF0000FFu);
    layer.EditObjects() = {{outlined}};
    Frame([&](TFrameContext& context) { DrawShapeLayer(layer, context); });
    EXPECT_EQ(Pixel(60, 30), kRed);
  }
}

// A point sprite's size and handle come from its file's header when it is loaded; its pixels
// are read when an item first draws with it, from the file it was loaded from even when that
// was named from a working folder left since.
TEST_F(PrimitivesTest, PointSpritePixelsAreReadAtTheFirstDrawThatUsesItAndNotBefore) {
  std::filesystem::create_directories(program_ / "icons");
  QImage image(8, 6, QImage::Format_ARGB32);
  image.fill(Qt::white);
  ASSERT_TRUE(image.save(QString::fromStdString((program_ / "icons/dot.png").string())));
  const int sprite = LoadPointSprite("icons/dot.png", 0, false, false);
  ASSERT_GE(sprite, 0);
  EXPECT_EQ(RenderState.PointSprites[sprite].Width, 8u);
  EXPECT_EQ(RenderState.PointSprites[sprite].Height, 6u);
  ASSERT_EQ(RenderState.PointSprites[sprite].Textures.size(), 1u);
  // Refers to the texture object itself, so the checks below hold only if the first draw fills
  // this object instead of putting another in its place.
  const gfx::Texture& texture = *RenderState.PointSprites[sprite].Textures.front();
  // From here on the relative name "icons/dot.png" no longer leads to the file, so the pixels can
  // be read only if the load fixed the full location.
  std::filesystem::current_path(program_ / "icons");

  TShapeItem line = KindItem(TShapeItem::KindPolyline, {{10, 30}, {190, 30}}, kRedTriple, 1);
  Frame([&](TFrameContext& c) { DrawItemAsLayer(line, 1000, false, c); });
  // The frame drew a line and no sprite, so the sprite's pixels must still be unread.
  EXPECT_TRUE(texture.Empty());

  TShapeItem icon = KindItem(TShapeItem::KindSprites, {{60, 70}}, kRedTriple, 1);
  icon.SpriteIndex = sprite;
  Frame([&](TFrameContext& c) { DrawItemAsLayer(icon, 1000, false, c); });
  EXPECT_EQ(texture.Width(), 8);
  EXPECT_EQ(texture.Height(), 6);
  // The white image takes on the item's red, which shows that the pixels arrived in time for the
  // very draw that asked for them.
  EXPECT_EQ(Pixel(60, 70), kRed);
}

TEST_F(PrimitivesTest, PointsNeedASizeButTheirLabelIsQueuedAnyway) {
  TShapeItem item;
  item.Kind = TShapeItem::KindPoints;
  item.Visible = true;
  item.Opacity = 1000;
  item.Color = kRedTriple;
  item.Points = {{20, 20}, {21, 20}};
  item.HasLabel = true;
  item.Label.Boxed = true;
  // The item has no size yet, so its points leave no pixel, while its label is still queued.
  // Setting the size to 1 below makes the points appear.
  Frame([&](TFrameContext& c) {
    DrawItemAsLayer(item, 1000, false, c);
    EXPECT_EQ(DrawPrimitivesState.TextDrawQueue.size(), 1u);
    EXPECT_EQ(DrawPrimitivesState.TextDrawQueue[0].Kind, TMapFontDrawCall::LabelText);
  });
  EXPECT_EQ(Pixel(20, 20), kOpaqueBlack);
  item.Size = 1;
  Frame([&](TFrameContext& c) { DrawItemAsLayer(item, 1000, false, c); });
  EXPECT_EQ(Pixel(20, 20), kRed);
}

TEST_F(PrimitivesTest, SpriteIconsCoverTheirPixelSizeAtAnyZoom) {
  const int sprite = LoadSprite(8, 6);
  ASSERT_GE(sprite, 0);
  Frame([&](TFrameContext& c) {
    DrawSpriteIcon(c, sprite, 255, 0, {255, 255, 255}, 50, 50, 1.0, 0);
  });
  // Size 1 keeps the 8 pixels of the image, while size 16 below means 16 pixels across, not 16
  // times the image.
  EXPECT_EQ(LitWidth(50), 8);
  Frame([&](TFrameContext& c) {
    DrawSpriteIcon(c, sprite, 255, 0, {255, 255, 255}, 50, 50, 16, 0);
  });
  EXPECT_EQ(LitWidth(50), 16);
  // At scale 2 the map shrinks about the middle of the view, so map y 50 lands on row 50 / 2 + 25
  // = 50. The icon would be 8 pixels wide if it shrank with the map.
  MapView.MapScale = 2;  // twice the map per pixel: still 16 pixels
  Frame([&](TFrameContext& c) {
    DrawSpriteIcon(c, sprite, 255, 0, {255, 255, 255}, 150, 50, 16, 0);
  });
  EXPECT_EQ(LitWidth(25 + 25), 16);
  // An index past the sprite just loaded draws nothing.
  Frame([&](TFrameContext& c) {
    DrawSpriteIcon(c, sprite + 1, 255, 0, {255, 255, 255}, 150, 50, 1, 0);
  });
  EXPECT_EQ(LitWidth(50), 0);
}

TEST_F(PrimitivesTest, RotatedIconsTurnAboutTheirCentre) {
  const int sprite = LoadSprite(8, 6);
  // Rotation in degrees and expected width along the centre row. A quarter turn still gives 16, so
  // at this size the icon is as high as it is wide although the image is 8 x 6. At 45 degrees the
  // row follows the diagonal, 16 * 1.414 = 22.6.
  const std::pair<int, int> cases[] = {{90, 16}, {-90, 16}, {45, 22}};  // 16 x sqrt 2 across
  for (auto [rotation, width] : cases) {
    Frame([&](TFrameContext& c) {
      DrawSpriteIcon(c, sprite, 255, rotation, {255, 255, 255}, 50, 50, 16, 0);
    });
    EXPECT_NEAR(LitWidth(50), width, 1) << rotation;
  }
}

TEST_F(PrimitivesTest, CulledSpritesOnTheViewEdgeAreSkipped) {
  const int sprite = LoadSprite(4, 4);
  TShapeItem item;
  item.Kind = TShapeItem::KindSprites;
  item.Visible = true;
  item.SpriteIndex = sprite;
  item.Size = 1;
  item.Opacity = 1000;
  item.Color = {255, 255, 255};
  // The 4 pixel sprite reaches from -2 to 2, so half of it is visible. Culling looks at the point
  // alone and counts the edge as outside, which drops that half too.
  item.Points = {{0, 50}};  // exactly on the left edge
  Frame([&](TFrameContext& c) { DrawItemAsLayer(item, 1000, true, c); });
  EXPECT_EQ(LitWidth(50), 0);
  Frame([&](TFrameContext& c) { DrawItemAsLayer(item, 1000, false, c); });
  EXPECT_EQ(LitWidth(50), 2);  // the half inside the view
}

TEST_F(PrimitivesTest, TextOfAFreedFontIsNotDrawnAndTheQueueEmpties) {
  // One text names a font that has just been freed, the other an index with no font behind it.
  // Both must leave the queue undrawn, or they would be tried again at the next flush.
  FreeMapFont(RenderState.StatusFont);
  QueueMapText("WWWW", kRed, RenderState.StatusFont, 20, -20, false);
  QueueLabelText("WWWW", 99, kRed, 20, -20, kRed, true);
  Frame([](TFrameContext& c) { FlushTextQueue(c); });
  EXPECT_TRUE(DrawPrimitivesState.TextDrawQueue.empty());
  EXPECT_EQ(LitWidth(25), 0);
}

TEST_F(PrimitivesTest, QueuedTextDrawsAtItsMapPosition) {
  QueueMapText("WWWW", kRed, RenderState.StatusFont, 20, -20, false);
  Frame([](TFrameContext& c) { FlushTextQueue(c); });
  // Counts clearly lit pixels in the area right of and below the position; the threshold of 100
  // leaves out the faint edges of the glyphs.
  int lit = 0;
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 80; ++x)
      lit += Channel(Pixel(x, y), 16) > 100 ? 1 : 0;
  EXPECT_GT(lit, 20);
  EXPECT_EQ(Pixel(10, 10), kOpaqueBlack);  // nothing left of or above the position
}

TEST_F(PrimitivesTest, TextBoxAtHalfOpacity) {
  // The box text is drawn with this font, so it has to exist before the queue is drawn. The index
  // goes back to -1 at the end, so that no later test uses it.
  DrawPrimitivesState.BoldFont15 = CreateMapFont("Arial", 15, 0, false, 700);
  Frame([](TFrameContext& c) {
    // The position is in map coordinates and the last value is the opacity in thousandths. The box
    // starts at 40 + 9 = 49, so pixel 50 lies just inside it and pixel 45 outside.
    c.TextBoxCalls.push_back({{40, -40, 0}, "Hello", 500});
    DrawTextBoxQueue(c);
    EXPECT_TRUE(c.TextBoxCalls.empty());
  });
  // The box starts 9 pixels right of and below the position; its margin holds no text.
  EXPECT_NEAR(Channel(Pixel(50, 50), 16), 240 * 115 / 255, 2);
  EXPECT_EQ(Pixel(45, 45), kOpaqueBlack);
  DrawPrimitivesState.BoldFont15 = -1;
}

TEST_F(PrimitivesTest, TesselatedFillOpacityAndStaticGeometry) {
  // Adds one complete square but leaves the tessellation open, so that the caller can draw before
  // and after ending it.
  auto square = [](TPolygonTesselator& t, TD3DColor colour) {
    t.BeginTesselation();
    t.BeginPolygon();
    t.BeginContour();
    t.AddContour({{10, 10, colour}, {50, 10, colour}, {50, 50, colour}, {10, 50, colour}});
    t.EndContour();
    t.EndPolygon();
  };
  // The default colour is blue and the vertices are red, so the pixel tells which of the two a
  // draw used.
  TPolygonTesselator live(0xFF0000FFu, GLU_TESS_WINDING_ODD_RULE);
  square(live, 0xFFFF0000u);
  Frame([&](TFrameContext& Context) { live.Draw(*Context.VertexProcessor, 1000); });
  EXPECT_EQ(Pixel(30, 30), kRed);  // stored colours while the tessellation runs
  live.EndTesselation();
  Frame([&](TFrameContext& Context) { live.Draw(*Context.VertexProcessor, 1000); });
  EXPECT_EQ(Pixel(30, 30), gfx::MakeDeviceColor(255, 0, 0, 255));  // ended: the default colour
  Frame([&](TFrameContext& Context) { live.Draw(*Context.VertexProcessor, 0); });
  EXPECT_EQ(Pixel(30, 30), kOpaqueBlack);

  // Declared before the tesselator that is given its address, so that it is destroyed after it.
  TStaticVertexProcessor geometry(&RenderState.MapDevice);
  TPolygonTesselator baked(0, GLU_TESS_WINDING_ODD_RULE);
  baked.SetVertexProcessor(&geometry);
  square(baked, 0xFFFF0000u);
  // Moves the triangles into the static geometry and ends the tessellation. The tesselator then
  // draws nothing itself, and the geometry shows red, the colour of the vertices, not the default
  // of 0.
  baked.BuildStaticGeometry();
  EXPECT_FALSE(baked.Active);
  EXPECT_EQ(baked.TessHandle, nullptr);
  Frame([&](TFrameContext& Context) { baked.Draw(*Context.VertexProcessor, 1000); });
  EXPECT_EQ(Pixel(30, 30), kOpaqueBlack);
  Frame([&](TFrameContext&) { geometry.Draw(); });
  EXPECT_EQ(Pixel(30, 30), kRed);
}

TEST_F(PrimitivesTest, IndexedShapesDrawWhenTheirBoundsMeetOrTouchTheView) {
  TMapIndexedShapeLayer layer;
  layer.Visible = true;
  auto geometry = std::make_shared<TStaticVertexProcessor>(&RenderState.MapDevice);
  geometry->BeginBatch(gfx::PrimitiveType::TriangleList, gfx::VertexFormat::Colored);
  geometry->SetColor(kRed);
  // The triangle covers screen pixel (20, 20), which is 10 right of and 10 below its right-angled
  // corner, well inside legs of 40.
  for (auto [x, y] : {std::pair{10, -10}, {50, -10}, {10, -50}})
    geometry->AddVertex(x, y, 0);
  geometry->EndBatch();
  layer.Shapes = {{1.0, true, false, kRed, geometry}};
  // The bounds decide, whatever the geometry: touching the left edge of the view draws it.
  const std::pair<TMapExtents, gfx::DeviceColor> cases[] = {
      {MakeMapExtents(-50, 10, 0, 20), kRed},
      {MakeMapExtents(-50, 10, -1, 20), kOpaqueBlack},
      {MakeMapExtents(10, 100, 20, 120), kRed},  // touches the bottom edge
      {MakeMapExtents(10, 101, 20, 120), kOpaqueBlack}};
  for (const auto& [bounds, colour] : cases) {
    bool skipFlush = false;
    // The flag belongs to the frame's context, so it is copied out before the frame ends.
    Frame([&](TFrameContext& c) {
      DrawIndexedShapeLayer(layer, {bounds}, c);
      skipFlush = c.SkipFlush;
    });
    EXPECT_EQ(Pixel(20, 20), colour) << bounds.Left << "," << bounds.Top;
    // Set even when the bounds kept the shape from being drawn. The hidden layer below leaves the
    // flag alone.
    EXPECT_TRUE(skipFlush);
  }
  layer.Visible = false;
  Frame([&](TFrameContext& c) {
    DrawIndexedShapeLayer(layer, {MakeMapExtents(0, 0, 200, 100)}, c);
    EXPECT_FALSE(c.SkipFlush);
  });
  EXPECT_EQ(Pixel(20, 20), kOpaqueBlack);
}

// The counties' one record of all their strips has no bounds: its strips in view are drawn in
// their order, the one far off view beside them changes nothing.
TEST_F(PrimitivesTest, IndexedShapeWithoutBoundsDrawsItsStripsInView) {
  const gfx::DeviceColor green = gfx::MakeDeviceColor(255, 0, 255, 0);
  TMapIndexedShapeLayer layer;
  layer.Visible = true;
  auto geometry = std::make_shared<TStaticVertexProcessor>(&RenderState.MapDevice);
  // Three equal triangles, the second moved far to the right. Red and green cover the same pixels,
  // so green at (20, 20) means that the last strip was drawn last.
  for (const auto& [colour, offset] : {std::pair{kRed, 0}, {kOpaqueBlack, 100000}, {green, 0}}) {
    geometry->BeginBatch(gfx::PrimitiveType::TriangleList, gfx::VertexFormat::Colored);
    geometry->SetColor(colour);
    for (auto [x, y] : {std::pair{10, -10}, {50, -10}, {10, -50}})
      geometry->AddVertex(x + offset, y, 0);
    geometry->EndBatch();
  }
  layer.Shapes = {{1.0, true, false, kRed, geometry}};
  // An empty bounds list does not cull the shape. Its own Visible flag still hides it, as the
  // second frame shows.
  Frame([&](TFrameContext& c) { DrawIndexedShapeLayer(layer, {}, c); });
  EXPECT_EQ(Pixel(20, 20), green);
  layer.Shapes[0].Visible = false;
  Frame([&](TFrameContext& c) { DrawIndexedShapeLayer(layer, {}, c); });
  EXPECT_EQ(Pixel(20, 20), kOpaqueBlack);
}

TEST_F(PrimitivesTest, OneHoverBoxPerShapeLayerForTheFirstItemUnderThePointer) {
  const auto ownedLayer = std::make_shared<TMapShapeLayer>();
  TMapShapeLayer& layer = *ownedLayer;
  layer.Visible = true;
  layer.Fade = 1000;
  for (const char* text : {"first", "second"}) {
    TShapeItem item;
    item.Visible = true;
    item.Label.HoverEnabled = true;
    item.Label.HoverText = text;
    item.Label.X = 30;
    item.Label.Y = 30;
    layer.EditObjects().push_back({item});
  }
  // Adding the layer to the map lets the frame draw it, so the callback has no draw call of its
  // own and just copies the boxes out.
  map_.AddLayer(ownedLayer);
  FrameState.CursorPos = {33, 27};  // within 7 pixels of both labels
  std::vector<TTextBoxCall> boxes;
  Frame([&](TFrameContext& c) { boxes = c.TextBoxCalls; });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "first");
  EXPECT_EQ(boxes[0].Opacity, 1000);
  // The box appears at the pointer, not at the label's (30, 30); screen row 27 becomes map y -27.
  EXPECT_NEAR(boxes[0].Position.X, 33, 1e-6);
  EXPECT_NEAR(boxes[0].Position.Y, -27, 1e-6);
  // 15 pixels right of both labels, beyond their reach of 7.
  FrameState.CursorPos = {45, 30};
  Frame([&](TFrameContext& c) { boxes = c.TextBoxCalls; });
  EXPECT_TRUE(boxes.empty());
  FrameState.CursorPos = {};
}

// An animated raster layer of four frames.
class AnimatedRasterTest : public MapFrameFixture {
protected:
  void SetUp() override {
    MapFrameFixture::SetUp();
    context_ = EngineFrameContext();
    animation_.Continuous = true;
    layer_.Visible = true;
    layer_.Fade = 1000;
    layer_.MaxValue = 255;
    layer_.LookupTexture = std::make_unique<gfx::Texture>();  // a loop of data levels
    layer_.Left = 0;
    layer_.Top = 0;
    layer_.Right = 200;
    layer_.Bottom = 100;
    layer_.Texture = TMapTexture::CreateBuffer(RenderState.MapDevice.get(), {}, 4, 4,
                                               TMapTexture::Single, D3DFMT_A8R8G8B8, 4);
    // One tile per frame: the tests take Tiles[n] as the texture of frame n. The extents are the
    // same for the four, so frames can be blended without shifting.
    layer_.Texture->Tiles.resize(4);
    for (auto& tile : layer_.Texture->Tiles)
      tile.Extents = MakeMapExtents(0, 0, 0.75, 0.5);
  }

  // Draws the layer at a fractional frame position and returns the last command recorded. The cast
  // drops the fraction, so 2.4 means frame 2 with 0.4 left for the blend. The reference points
  // into the processor's list; read it before the next call.
  const TVertexProcessor::TIndexedCommand& DrawnAt(double value, bool contourPass = false) {
    context_.CurrentFrameValue = value;
    context_.CurrentFrameIndex = static_cast<std::int32_t>(value);
    DrawAnimatedRasterFrame(layer_, contourPass, context_);
    return RenderState.VertexProcessor->Commands().back();
  }

  // Hands a new four-frame animation to the layer, which owns it, and returns a reference that
  // lasts as long as the layer keeps it.
  static TMapLayerAnimation& Animate(TMapAnimatedRasterLayer& Layer) {
    Layer.SetAnimation(std::make_unique<TMapLayerAnimation>(4, "Loop"));
    return *Layer.Animation;
  }

  TMapAnimatedRasterLayer layer_;
  // Initialised through layer_, so it must stay declared after it: members are built in the order
  // of their declaration.
  TMapLayerAnimation& animation_ = Animate(layer_);
  TFrameContext context_;
};

TEST_F(AnimatedRasterTest, ContinuousLoopsBlendTowardsTheNextFrame) {
  const auto& blended = DrawnAt(2.4);
  EXPECT_EQ(blended.PixelShader, RenderState.InterpolationShader);
  EXPECT_EQ(blended.ConstantName1, "maxVal");
  EXPECT_EQ(blended.ConstantValue1, 255);
  EXPECT_EQ(blended.ConstantName2, "zCoefficient");
  EXPECT_NEAR(blended.ConstantValue2, 0.4, 1e-9);
  EXPECT_EQ(blended.Textures[2], layer_.Texture->Tiles[3].Texture.get());
  EXPECT_EQ(blended.VertexFormat, gfx::VertexFormat::DualTextured);

  const auto& last = DrawnAt(3.4);  // no frame after the last: drawn alone
  EXPECT_EQ(last.PixelShader, RenderState.SmoothingShader);
  EXPECT_TRUE(last.ConstantName2.empty());
  EXPECT_EQ(last.Textures[0], layer_.Texture->Tiles[3].Texture.get());
  EXPECT_EQ(last.VertexFormat, gfx::VertexFormat::Textured);

  // Frame 2 would be there to blend with, but a loop that is not continuous draws frame 1 alone.
  animation_.Continuous = false;
  EXPECT_EQ(DrawnAt(1.4).PixelShader, RenderState.SmoothingShader);
}

// The contour pass draws the blended data itself, with linear filters; at the last frame the
// frame is blended with itself.
TEST_F(AnimatedRasterTest, ContourPassDrawsTheBlendedDataLevels) {
  // With the tiles set to point filtering, the linear filter found in the command must come from
  // the contour pass itself.
  for (auto& tile : layer_.Texture->Tiles)
    tile.MagFilter = tile.MinFilter = TTextureFilter::Point;
  const auto& blended = DrawnAt(2.4, true);
  EXPECT_EQ(blended.PixelShader, RenderState.LevelsShader);
  EXPECT_EQ(blended.ConstantName1, "maxVal");
  EXPECT_EQ(blended.ConstantValue1, 255);
  EXPECT_NEAR(blended.ConstantValue2, 0.4, 1e-9);
  EXPECT_EQ(blended.Textures[2], layer_.Texture->Tiles[3].Texture.get());
  EXPECT_EQ(blended.MagFilter, gfx::TextureFilter::Linear);

  // The weight becomes 0 instead of 0.4, and frame 3 also fills the slot of the next frame, so
  // this shader has a second texture even at the end of the loop.
  const auto& last = DrawnAt(3.4, true);
  EXPECT_EQ(last.PixelShader, RenderState.LevelsShader);
  EXPECT_EQ(last.ConstantValue2, 0);
  EXPECT_EQ(last.Textures[2], layer_.Texture->Tiles[3].Texture.get());
}

// A loop in its source colours has no palette lookup: its frames are drawn as they are, one at
// a time.
TEST_F(AnimatedRasterTest, LoopWithoutLookupDrawsItsFramesPlain) {
  // The animation is still continuous and frame 3 follows, yet without the lookup there is no
  // blend and no shader: 2.4 draws frame 2.
  layer_.LookupTexture.reset();
  const auto& drawn = DrawnAt(2.4);
  EXPECT_EQ(drawn.PixelShader, nullptr);
  EXPECT_EQ(drawn.Textures[0], layer_.Texture->Tiles[2].Texture.get());
  EXPECT_EQ(drawn.VertexFormat, gfx::VertexFormat::Textured);
}

TEST(AnimationFrameIndex, RoundedOrTruncatedAndClampedToTheFrames) {
  SetVideoTickSource(PrimitivesClock);
  // Set before Start, so that the 700 ms below are counted from tick 0.
  fakeClock = 0;
  TMapLayerAnimation animation(4, "Loop");
  animation.Start();
  fakeClock = 700;  // position 3 - 1.4 = 1.6
  // Continuous flag, number of frames and expected index for position 1.6. Rounding gives 2 and
  // truncation 1; with two frames the 2 is cut to the last index, 1, and with none the index stays
  // 0 instead of going to -1. The fractional position itself is not clamped.
  const std::tuple<bool, std::size_t, int> cases[] = {
      {false, 4, 2}, {true, 4, 1}, {false, 2, 1}, {true, 1, 0}, {false, 0, 0}};
  for (auto [continuous, frames, index] : cases) {
    animation.Continuous = continuous;
    TFrameContext context;
    SetCurrentAnimationFrame(animation, frames, context);
    EXPECT_DOUBLE_EQ(context.CurrentFrameValue, 1.6);
    EXPECT_EQ(context.CurrentFrameIndex, index) << continuous << " " << frames;
  }
  SetVideoTickSource(nullptr);
}

}  // namespace
}  // namespace sq

/*
 * Builds small map layers, renders them with RenderMapFrame on the headless engine and reads
 * single pixels back to see what reached the back buffer. Layers go into map_, a frame is
 * rendered, and state is then changed between frames so that a differing pixel points to one
 * cause. The flat view puts map column x and row y on pixel (x, y), so layer edges can be compared
 * with pixel positions directly. Render locks, the cached mode and the stage hooks live in shared
 * engine state, which the tests set before the frame they affect.
 */
#include "engine/frame.h"

#include <cstring>

#include "engine/map_texture.h"
#include "engine/map_view.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

using FrameTest = MapFrameFixture;

TEST_F(FrameTest, LayersDrawInZOrderAndTheUpperFadeBlends) {
  auto upper = RectangleLayer(20, 20, 120, 80, kRedTriple, 5);
  auto lower = RectangleLayer(80, 10, 180, 90, kBlueTriple, 2);
  map_.AddLayer(upper);  // added first, drawn last: z-order decides, not the slot
  map_.AddLayer(lower);

  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), kRed);
  EXPECT_EQ(Pixel(150, 50), kBlue);
  EXPECT_EQ(Pixel(100, 50), kRed);  // overlap: the higher z-order on top
  EXPECT_EQ(Pixel(5, 5), kOpaqueBlack);

  upper->Fade = 500;  // alpha byte 128 over blue
  RenderMapFrame(true, false, false);
  const gfx::DeviceColor blended = Pixel(100, 50);
  // Shift 16 picks the red byte and shift 0 the blue one. Red at alpha 128 leaves 255 * 128 / 255
  // = 128 of itself and lets 255 * 127 / 255 = 127 of the blue through; the tolerance of 2 absorbs
  // rounding.
  EXPECT_NEAR(Channel(blended, 16), 128, 2);
  EXPECT_NEAR(Channel(blended, 0), 127, 2);
  EXPECT_NEAR(Channel(Pixel(50, 50), 16), 128, 2);  // over the black background

  upper->Fade = 1000;
  // Fade is opaque again, so only the order can change the overlap: 1 now lies below the other
  // layer's 2. The layers are not added again, so the frame must pick up the new ZIndex by itself.
  upper->ZIndex = 1;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(100, 50), kBlue);
}

TEST_F(FrameTest, HiddenOrIncompleteLayersAreSkippedAndTheBackgroundStillClears) {
  auto layer = RectangleLayer(20, 20, 120, 80, kRedTriple, 0);
  map_.AddLayer(layer);
  // The first component of the triple is blue, as the expected pixel shows with 30 in its last
  // argument.
  RenderState.MapBackgroundColor = {30, 0, 0};
  layer->Drawable = false;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), gfx::MakeDeviceColor(255, 0, 0, 30));
  // Restored so that the next frame can be empty only because of Visible.
  layer->Drawable = true;
  layer->Visible = false;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), gfx::MakeDeviceColor(255, 0, 0, 30));
}

TEST_F(FrameTest, SquareWithASquareHoleFillsOnlyTheRing) {
  auto layer = RectangleLayer(0, 0, 0, 0, kRedTriple, 0);
  TShapeItem& item = layer->EditObjects()[0][0];
  item.Kind = TShapeItem::KindPoints;  // size 0: only the fill draws
  item.Points.clear();
  item.Fill = std::make_shared<TPolygonTesselator>(kGreen, GLU_TESS_WINDING_ODD_RULE);
  item.Fill->BeginTesselation();
  item.Fill->BeginPolygon();
  // Both squares run in the same direction: 20 to 80 outside, 40 to 60 inside. A point such as
  // (50, 50) is therefore wound twice, which the odd rule leaves empty; a nonzero rule would fill
  // it.
  for (auto [left, size] : {std::pair{20.0, 60.0}, {40.0, 20.0}}) {
    item.Fill->BeginContour();
    item.Fill->AddContour({{left, left, kGreen},
                           {left + size, left, kGreen},
                           {left + size, left + size, kGreen},
                           {left, left + size, kGreen}});
    item.Fill->EndContour();
  }
  item.Fill->EndPolygon();
  item.Fill->EndTesselation();
  map_.AddLayer(layer);
  RenderMapFrame(true, false, false);
  for (auto [x, y] : {std::pair{25, 25}, {75, 75}, {30, 70}, {70, 30}, {50, 25}})
    EXPECT_EQ(Pixel(x, y), kGreen) << x << "," << y;
  for (auto [x, y] : {std::pair{50, 50}, {45, 55}, {10, 10}, {90, 50}})
    EXPECT_EQ(Pixel(x, y), kOpaqueBlack) << x << "," << y;
}

TEST_F(FrameTest, LargeImageIsTiledAndDrawsWithoutSeam) {
  const int limit = GetMaxTextureWidth(RenderState.MapDevice.get());
  const std::uint32_t width = static_cast<std::uint32_t>(limit) + 64, height = 4;
  // Red counts columns modulo 256 and green counts the blocks of 256, so 65536 neighbouring
  // columns all differ. A tile drawn one column off at the seam gives a wrong colour instead of
  // passing unnoticed.
  auto colourOf = [](std::uint32_t x) {
    return gfx::MakeDeviceColor(255, static_cast<int>(x % 256), static_cast<int>(x / 256 % 256),
                                77);
  };
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const gfx::DeviceColor c = colourOf(x);
      std::memcpy(&pixels[(static_cast<std::size_t>(y) * width + x) * 4], &c, 4);
    }
  const auto ownedLayer = std::make_shared<TMapRasterLayer>();
  TMapRasterLayer& layer = *ownedLayer;
  layer.Visible = true;
  layer.Fade = 1000;
  layer.Texture = TMapTexture::CreateBuffer(RenderState.MapDevice.get(), std::move(pixels), width,
                                            height, TMapTexture::Tiled, D3DFMT_A8R8G8B8, 4);
  // Point filtering makes a pixel show exactly one texel. Linear filtering would mix neighbouring
  // columns and the exact comparisons below would fail.
  layer.Texture->SetFilter(TTextureFilter::Point, TTextureFilter::Point);
  layer.Texture->Update();
  ASSERT_EQ(layer.Texture->Tiles.size(), 2u);
  EXPECT_EQ(layer.Texture->GetTileColumns(), 2);
  // The second tile spans a full tile width, up to 2 * limit, although only 64 of its columns hold
  // image data. The rest is padding.
  EXPECT_EQ(layer.Texture->Tiles[1].Extents, MakeMapExtents(limit, 0, 2.0 * limit, 4));
  EXPECT_TRUE(layer.Texture->PixelData.empty());
  EXPECT_TRUE(messages_.empty());

  // One map column per image column, the seam (image column `limit`) at map column 100.
  layer.Left = 100.0 - limit;
  // Right becomes 100 - limit + limit + 64 = 164. Pixel 99 then shows the last column of the first
  // tile and pixel 100 the first column of the second.
  layer.Right = layer.Left + width;
  layer.Top = 0;
  layer.Bottom = 100;
  map_.AddLayer(ownedLayer);
  RenderMapFrame(true, false, false);
  for (int column = 90; column < 110; ++column)
    EXPECT_EQ(Pixel(column, 50), colourOf(static_cast<std::uint32_t>(column + limit - 100)))
        << column;
  // Beyond the image's right edge the tile's padding is transparent.
  EXPECT_EQ(Pixel(100 + 64 + 5, 50), kOpaqueBlack);
}

TEST_F(FrameTest, RenderLockDrawsNothingButReleasesQueuedWork) {
  auto layer = RectangleLayer(20, 20, 120, 80, kRedTriple, 0);
  map_.AddLayer(layer);
  // The hook's lambda captures nothing, so the counter has to be static. It is set to zero
  // separately because a static keeps its value if the test runs again in the same process.
  static int releases = 0;
  releases = 0;
  FrameState.FrameStages.ReleaseQueuedTextures = [] { ++releases; };
  // Green serves as a marker: a frame that cleared or drew would replace it with the background or
  // with the red layer.
  RenderState.MapDevice->Clear(kGreen);
  QueueMapText("stale", kRed, RenderState.StatusFont, 10, -10, false);
  const int framesBefore = FrameState.FpsFrameCount;

  LockRendering();
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), kGreen);
  EXPECT_TRUE(DrawPrimitivesState.TextDrawQueue.empty());
  EXPECT_EQ(releases, 1);
  // The frame counter goes on while rendering is locked and wraps at 50, so 49 is followed by 0.
  EXPECT_EQ(FrameState.FpsFrameCount, (framesBefore + 1) % 50);

  UnlockRendering();
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), kRed);
  EXPECT_EQ(releases, 2);
}

TEST_F(FrameTest, OtherGatesAlsoDrawNothing) {
  auto layer = RectangleLayer(20, 20, 120, 80, kRedTriple, 0);
  map_.AddLayer(layer);
  RenderState.MapDevice->Clear(kGreen);
  FrameState.MainWindowReady = false;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), kGreen);
  FrameState.MainWindowReady = true;
  // The window is ready again at this point, so the video check alone has to stop the next frame.
  EngineHooks.IsRenderingVideo = [] { return true; };
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), kGreen);
  RenderMapFrame(true, false, true);  // the video renderer's own frames draw
  EXPECT_EQ(Pixel(50, 50), kRed);
}

TEST_F(FrameTest, CachedModeReplaysTheMapUntilRefreshed) {
  auto layer = RectangleLayer(20, 20, 60, 60, kRedTriple, 0);
  map_.AddLayer(layer);
  SetCachedFrameMode(true);
  ASSERT_TRUE(FrameState.CachedFrameMode);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(30, 30), kRed);
  // The rectangle covers rows 20 to 60. If the cached picture were replayed upside down on the 100
  // pixel high panel, row 70 would show row 29, which is red.
  EXPECT_EQ(Pixel(30, 70), kOpaqueBlack);  // replayed the right way up

  layer->Visible = false;  // not seen until the cache is refreshed
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(30, 30), kRed);
  RenderMapFrame(true, true, false);
  // A plain frame follows the refreshing one, so the black pixel proves that the cache itself was
  // rebuilt.
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(30, 30), kOpaqueBlack);
}

TEST_F(FrameTest, ViewChangesAreNoticedAndTheCameraMovesTheMap) {
  auto layer = RectangleLayer(20, 20, 60, 60, kRedTriple, 0);
  map_.AddLayer(layer);
  static int changes = 0;
  changes = 0;
  FrameState.FrameStages.ViewChanged = [] { ++changes; };
  RenderMapFrame(true, false, false);
  RenderMapFrame(true, false, false);
  // The first frame reports a change and the second, with the same view, does not.
  EXPECT_EQ(changes, 1);
  MapView.ViewCenterX += 10;  // the map moves 10 pixels left
  RenderMapFrame(true, false, false);
  EXPECT_EQ(changes, 2);
  // The rectangle moved from columns 20 to 60 to columns 10 to 50, so 15 turns red and 55 turns
  // black.
  EXPECT_EQ(Pixel(15, 30), kRed);
  EXPECT_EQ(Pixel(55, 30), kOpaqueBlack);
}

TEST_F(FrameTest, AnimatedRasterShowsItsFrameThroughThePalette) {
  const auto ownedLayer = std::make_shared<TMapAnimatedRasterLayer>();
  TMapAnimatedRasterLayer& layer = *ownedLayer;
  layer.SetAnimation(std::make_unique<TMapLayerAnimation>(1, "Loop"));
  layer.Visible = true;
  layer.Fade = 1000;
  layer.MaxValue = 255;
  layer.Right = 100;
  layer.Bottom = 100;
  // Data level 128, fully covered, in every pixel of the frame.
  std::vector<std::uint8_t> levels(4 * 4 * 4);
  for (std::size_t i = 0; i < levels.size(); i += 4) {
    // In memory an A8R8G8B8 pixel is ordered blue, green, red, alpha: byte 2 carries the data
    // level and byte 3 the coverage.
    levels[i + 2] = 128;
    levels[i + 3] = 255;
  }
  layer.Texture = TMapTexture::CreateBuffer(RenderState.MapDevice.get(), std::move(levels), 4, 4,
                                            TMapTexture::Single, D3DFMT_A8R8G8B8, 4);
  layer.Texture->Update();
  ASSERT_EQ(layer.Texture->Tiles.size(), 1u);
  layer.Texture->Tiles[0].Extents = MakeMapExtents(0, 0, 1, 1);  // frames map fractions
  std::vector<gfx::DeviceColor> lookup(1024, kBlue);
  // Level 128 of MaxValue 255 falls at about 128 / 255 * 1024 = 514, inside the green band. The
  // blue elsewhere exposes a wrong scale.
  std::fill(lookup.begin() + 480, lookup.begin() + 560, kGreen);  // around level 128 of 255
  CreateColorTexture(layer.LookupTexture, lookup.data(), 1024, 1);
  map_.AddLayer(ownedLayer);

  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), kGreen);
  EXPECT_EQ(Pixel(150, 50), kOpaqueBlack);  // beyond the layer's right edge
}

TEST_F(FrameTest, AFrameStartedInsideAFrameReturnsAtOnce) {
  auto layer = RectangleLayer(20, 20, 120, 80, kRedTriple, 0);
  static int nested = 0;
  nested = 0;
  layer->PreDraw = [] {
    ++nested;
    RenderMapFrame(true, false, false);  // as a message box's event loop would
  };
  map_.AddLayer(layer);
  RenderMapFrame(true, false, false);
  // If the nested call drew the layer, PreDraw would run again and recurse; a count of 1 shows it
  // returned before that.
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(Pixel(50, 50), kRed);
}

TEST_F(FrameTest, ACameraFlightEndingInTheFrameRefreshesTheCache) {
  auto layer = RectangleLayer(20, 20, 60, 60, kRedTriple, 0);
  map_.AddLayer(layer);
  SetCachedFrameMode(true);
  // No frame has run since the mode was switched on, so the red seen next must have been cached by
  // SetCachedFrameMode itself.
  layer->Visible = false;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(30, 30), kRed);  // still the cached map
  FrameState.FrameStages.CameraFlights = [](TFrameContext&) { return true; };
  RenderMapFrame(true, false, false);  // refreshes the cache
  // Removed so that the last frame only replays what the flight's final frame left in the cache.
  FrameState.FrameStages.CameraFlights = nullptr;
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(30, 30), kOpaqueBlack);
}

}  // namespace
}  // namespace sq

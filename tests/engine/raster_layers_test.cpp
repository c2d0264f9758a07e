#include "engine/raster_layers.h"

#include <gtest/gtest.h>

#include "foundations/map_data.h"
#include "engine/palette_texture.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

QImage Filled(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_BGR888);
  image.fill(color);
  return image;
}

// Blue, green, red, alpha of a layer pixel.
std::array<int, 4> Bgra(TImageLayerData& layer, int x, int y) {
  const std::uint8_t* p = LayerPixelAt(layer, x, y);
  return {p[0], p[1], p[2], p[3]};
}

TColorPalette TwoStopPalette() {
  TColorPalette palette;
  palette.Entries.push_back({{10, 20, 30, 255}, {10, 20, 30, 255}, false, 0});
  palette.Entries.push_back({{200, 150, 100, 255}, {200, 150, 100, 255}, false, 200});
  return palette;
}

TEST(BitmapToLayerPixelsTest, SourceColoursKeepTheirBytesAndSize) {
  TImageLayerData layer;
  BitmapToLayerPixels(layer, Filled(3, 2, QColor(30, 20, 10)), false, {});
  EXPECT_EQ(layer.Width, 3);
  EXPECT_EQ(layer.Height, 2);
  EXPECT_EQ(Bgra(layer, 2, 1), (std::array<int, 4>{10, 20, 30, 255}));
}

TEST(BitmapToLayerPixelsTest, InfraredStretchOffsetsAndAlpha) {
  TImageLayerData layer;
  layer.Flags = ImageFlagInfrared;
  QImage image = Filled(2, 1, QColor(255, 255, 255));
  image.setPixelColor(1, 0, QColor(100, 100, 100));
  BitmapToLayerPixels(layer, image, false, {});
  // 255 stretches to 100, + 180 = 280 kept to 8 bits: 24; 100 stretches to 0, then 180. The
  // alpha follows the stretched source: 100 is opaque, 0 transparent.
  EXPECT_EQ(Bgra(layer, 0, 0), (std::array<int, 4>{24, 24, 24, 255}));
  EXPECT_EQ(Bgra(layer, 1, 0), (std::array<int, 4>{180, 180, 180, 0}));
  layer.ColorMode = ColorModePaletteOffset;
  layer.Palette = TwoStopPalette();
  BitmapToLayerPixels(layer, image, false, {});
  EXPECT_EQ(Bgra(layer, 0, 0), (std::array<int, 4>{200, 150, 100, 255}));  // 280: the last stop
  // 166 stretches to 30: alpha 30 / 55 x 255 = 139, colour 30 + 180.
  layer.ColorMode = ColorModeSource;
  BitmapToLayerPixels(layer, Filled(1, 1, QColor(166, 166, 166)), false, {});
  EXPECT_EQ(Bgra(layer, 0, 0), (std::array<int, 4>{210, 210, 210, 139}));
}

TEST(BitmapToLayerPixelsTest, KeyedColoursAndTheirNeighboursWithNoise) {
  TImageLayerData layer;
  layer.TransparentColors = {{255, 255, 255, 0, 10}};
  QImage image = Filled(5, 5, QColor(100, 100, 100));
  image.setPixelColor(2, 2, QColor(251, 252, 253));  // within 255 +- 5
  image.setPixelColor(0, 0, QColor(255, 255, 255));
  BitmapToLayerPixels(layer, image, false, {});
  EXPECT_EQ(Bgra(layer, 2, 2), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(Bgra(layer, 2, 1)[3], 255);
  layer.Flags = ImageFlagNoise;
  BitmapToLayerPixels(layer, image, false, {});
  for (const auto& [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}})
    EXPECT_EQ(Bgra(layer, x, y), (std::array<int, 4>{0, 0, 0, 0})) << x << "," << y;
  EXPECT_EQ(Bgra(layer, 1, 1)[3], 255);
  EXPECT_EQ(Bgra(layer, 1, 0)[3], 255);  // the border keeps its pixels
  EXPECT_EQ(Bgra(layer, 0, 1)[3], 0);    // column 0 still tests its upper neighbour
}

TEST(BitmapToLayerPixelsTest, ColumnShiftWrapsAround) {
  TImageLayerData layer;
  layer.ColumnShift = 10;
  QImage image = Filled(720, 1, QColor(0, 0, 0));
  image.setPixelColor(0, 0, QColor(9, 8, 7));
  BitmapToLayerPixels(layer, image, false, {});
  EXPECT_EQ(Bgra(layer, 710, 0), (std::array<int, 4>{7, 8, 9, 255}));
}

TEST(BitmapToLayerPixelsTest, DataModes) {
  TImageLayerData layer;
  layer.ColorMode = ColorModeDataValue;
  layer.Smoother.ValuePalette = TwoStopPalette();
  BitmapToLayerPixels(layer, Filled(1, 1, QColor(100, 150, 200)), false, {});
  EXPECT_EQ(Bgra(layer, 0, 0), (std::array<int, 4>{0, 0, 200, 255}));
  layer.ColorMode = ColorModeRedData;
  BitmapToLayerPixels(layer, Filled(1, 1, QColor(7, 8, 9)), false, {});
  EXPECT_EQ(Bgra(layer, 0, 0), (std::array<int, 4>{0, 0, 7, 255}));
  layer.KeepBlueGreen = true;
  BitmapToLayerPixels(layer, Filled(1, 1, QColor(7, 8, 9)), false, {});
  EXPECT_EQ(Bgra(layer, 0, 0), (std::array<int, 4>{9, 8, 7, 255}));
  layer.ColorMode = ColorModePalette;
  layer.Palette = TwoStopPalette();
  BitmapToLayerPixels(layer, Filled(1, 1, QColor(50, 0, 0)), false, {});
  EXPECT_EQ(Bgra(layer, 0, 0), (std::array<int, 4>{10, 20, 30, 255}));
}

// A global picture of half-degree pixels, north at the top and 180 W at its left edge, loses
// its pixels over land: Kansas, the Sahara, Australia and Antarctica clear, the oceans stay.
TEST(BitmapToLayerPixelsTest, LandMaskClearsTheLandOfAGlobalPicture) {
  TImageLayerData layer;
  layer.Flags = ImageFlagLandMask;
  BitmapToLayerPixels(layer, Filled(LandMaskColumns, LandMaskRows, QColor(1, 1, 1)), false, {});
  const auto alphaAt = [&layer](double Latitude, double Longitude) {
    return Bgra(layer, int((Longitude + 180) * 2), int((90 - Latitude) * 2))[3];
  };
  struct Cell {
    const char* name;
    double latitude, longitude;
    bool land;
  };
  const Cell places[] = {{"Kansas", 38.2, -98, true},         {"Sahara", 23.2, 10.2, true},
                         {"Australia", -25.2, 135.2, true},   {"Antarctica", -84.8, 0.2, true},
                         {"Pacific", 0.2, -150, false},       {"Atlantic", 30.2, -40, false},
                         {"Indian Ocean", -38.2, 97.7, false}};
  for (const Cell& place : places)
    EXPECT_EQ(alphaAt(place.latitude, place.longitude), place.land ? 0 : 255) << place.name;
}

TEST(BitmapToLayerPixelsTest, SmoothingSpreadsTheDataChannelOnly) {
  TImageLayerData layer;
  QImage image = Filled(9, 9, QColor(0, 0, 0));
  image.setPixelColor(4, 4, QColor(255, 0, 0));
  TMapImageContour contour;
  contour.Smoothing = true;
  contour.Smoothness = 1;
  BitmapToLayerPixels(layer, image, false, contour);
  EXPECT_EQ(Bgra(layer, 4, 4)[2], 255);  // no smoothing without SmoothData
  BitmapToLayerPixels(layer, image, true, contour);
  const int centre = Bgra(layer, 4, 4)[2];
  EXPECT_LT(centre, 255);
  EXPECT_GT(centre, Bgra(layer, 5, 4)[2]);
  EXPECT_GT(Bgra(layer, 5, 4)[2], Bgra(layer, 6, 4)[2]);
  EXPECT_EQ(Bgra(layer, 5, 4)[2], Bgra(layer, 4, 5)[2]);
  contour.Smoothness = 0;  // no kernel: nothing to divide by
  BitmapToLayerPixels(layer, image, true, contour);
  EXPECT_EQ(Bgra(layer, 4, 4)[2], 255);
}

using RasterFrameTest = MapFrameFixture;

// Shows the layer over the whole panel (map columns 0..200, rows 0..100), fully faded in.
void ShowOverPanel(TMapRasterLayer& Layer, std::int32_t ZIndex) {
  Layer.Right = 200;
  Layer.Bottom = 100;
  Layer.Visible = true;
  Layer.Fade = 1000;
  Layer.ZIndex = ZIndex;
}

// A data image coloured through its palette, drawn over map columns 0..200 and rows 0..100:
// the panel shows each half in the colour of its value.
TEST_F(RasterFrameTest, PaletteRasterShowsThePaletteColourAtAMapPoint) {
  const auto ownedLayer = std::make_shared<TImageRasterLayer>();
  TImageRasterLayer& layer = *ownedLayer;
  layer.ColorMode = ColorModePalette;
  layer.Palette.Entries = {{{0, 0, 255, 255}, {0, 0, 255, 255}, false, 0},
                           {{255, 0, 0, 255}, {255, 0, 0, 255}, false, 100}};
  layer.TransparentColors = {{0, 0, 0, 0, 1}};
  QImage data = Filled(4, 2, QColor(50, 0, 0));
  data.setPixelColor(2, 0, QColor(150, 0, 0));
  data.setPixelColor(3, 0, QColor(150, 0, 0));
  data.setPixelColor(0, 1, QColor(0, 0, 0));
  layer.SourceBitmap = data;
  layer.UpdateFromBitmap();
  CreateLayerTexture(layer, TTextureFilter::Point, TTextureFilter::Point);
  layer.Left = 0;
  layer.Right = 200;
  layer.Top = 0;
  layer.Bottom = 100;
  layer.Visible = true;
  layer.Fade = 1000;
  map_.AddLayer(ownedLayer);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(25, 25), kRed);           // value 50: the first entry
  EXPECT_EQ(Pixel(175, 25), kBlue);         // value 150: the last entry
  EXPECT_EQ(Pixel(25, 75) & 0xFFFFFF, 0u);  // keyed out: the black background
  EXPECT_TRUE(layer.Pixels.empty());
}

// An image five texels wide lies in a tile eight texels wide; with linear filtering its last
// texel fades into the transparent padding over the next texel's width, and past that the map
// beneath stays as it was.
TEST_F(RasterFrameTest, ImageEdgeFadesIntoThePaddingOfItsTile) {
  const auto ownedLayer = std::make_shared<TImageRasterLayer>();
  TImageRasterLayer& layer = *ownedLayer;
  layer.SourceBitmap = Filled(5, 1, QColor(255, 0, 0));
  layer.UpdateFromBitmap();
  CreateLayerTexture(layer, TTextureFilter::Linear, TTextureFilter::Linear);
  ASSERT_EQ(layer.Texture->Tiles.size(), 1u);
  layer.Right = 100;  // a texel every 20 columns
  layer.Bottom = 100;
  layer.Visible = true;
  layer.Fade = 1000;
  map_.AddLayer(ownedLayer);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(90, 50), kRed);  // the last texel's centre
  const int fading = Channel(Pixel(102, 50), 16);
  EXPECT_GT(fading, 40);
  EXPECT_LT(fading, 200);
  for (int x : {112, 120, 140, 159, 199})
    EXPECT_EQ(Pixel(x, 50) & 0xFFFFFF, 0u) << x;  // only padding: the black background
}

// As one texture, the same image is stretched over the whole texture: it reaches the layer's
// right edge with no padding to fade into.
TEST_F(RasterFrameTest, SingleTextureImageReachesTheLayersEdge) {
  const auto ownedLayer = std::make_shared<TImageRasterLayer>();
  TImageRasterLayer& layer = *ownedLayer;
  layer.SourceBitmap = Filled(5, 1, QColor(255, 0, 0));
  layer.UpdateFromBitmap();
  CreateLayerTexture(layer, TTextureFilter::Linear, TTextureFilter::Linear, TMapTexture::Single);
  ASSERT_EQ(layer.Texture->Tiles.size(), 1u);
  EXPECT_EQ(layer.Texture->GetWidth(), 8u);
  layer.Right = 100;
  layer.Bottom = 100;
  layer.Visible = true;
  layer.Fade = 1000;
  map_.AddLayer(ownedLayer);
  RenderMapFrame(true, false, false);
  for (int x : {2, 50, 97})
    EXPECT_EQ(Pixel(x, 50), kRed) << x;
  EXPECT_EQ(Pixel(102, 50) & 0xFFFFFF, 0u);  // beyond the layer: the black background
}

// Data values in the red channel shaded on the graphics card through the palette's lookup.
TEST_F(RasterFrameTest, DataModeShadesThroughTheLookupTexture) {
  ASSERT_TRUE(RenderState.SmoothingShaderReady);
  const auto ownedLayer = std::make_shared<TImageRasterLayer>();
  TImageRasterLayer& layer = *ownedLayer;
  layer.ColorMode = ColorModeRedData;
  layer.Palette.Entries = {{{0, 0, 255, 255}, {0, 0, 255, 255}, false, 0},
                           {{0, 255, 0, 255}, {0, 255, 0, 255}, false, 40},
                           {{255, 0, 0, 255}, {255, 0, 0, 255}, false, 100}};
  layer.Smoother.MaxValue = 100;
  PaletteToTexture(layer.Palette, layer.Smoother.LookupTexture, false, false, 0, 0);
  QImage data = Filled(2, 1, QColor(40, 0, 0));
  data.setPixelColor(1, 0, QColor(150, 0, 0));
  layer.SourceBitmap = data;
  layer.UpdateFromBitmap();
  CreateLayerTexture(layer, TTextureFilter::Point, TTextureFilter::Point);
  ShowOverPanel(layer, 0);
  map_.AddLayer(ownedLayer);
  RenderMapFrame(true, false, false);
  const gfx::DeviceColor left = Pixel(50, 50);
  EXPECT_LE(Channel(left, 16), 2);
  EXPECT_GE(Channel(left, 8), 253);
  EXPECT_EQ(Pixel(150, 50), kBlue);  // beyond the last value: the last colour
}

// A data layer that has no picture yet binds no shader: the picture drawn above it shows its own
// colours, not values looked up in the data layer's palette.
TEST_F(RasterFrameTest, ADataLayerWithoutPictureLeavesTheNextLayerUnshaded) {
  ASSERT_TRUE(RenderState.SmoothingShaderReady);
  const auto ownedData = std::make_shared<TImageRasterLayer>();
  TImageRasterLayer& data = *ownedData;
  data.ColorMode = ColorModeRedData;
  // Blue at every level (colours stored blue, green, red, alpha).
  data.Palette.Entries = {{{255, 0, 0, 255}, {255, 0, 0, 255}, false, 0},
                          {{255, 0, 0, 255}, {255, 0, 0, 255}, false, 100}};
  data.Smoother.MaxValue = 100;
  PaletteToTexture(data.Palette, data.Smoother.LookupTexture, false, false, 0, 0);
  ShowOverPanel(data, 0);
  const auto ownedPicture = std::make_shared<TImageRasterLayer>();
  TImageRasterLayer& picture = *ownedPicture;
  picture.SourceBitmap = Filled(2, 1, QColor(255, 0, 0));
  picture.UpdateFromBitmap();
  CreateLayerTexture(picture, TTextureFilter::Point, TTextureFilter::Point);
  ShowOverPanel(picture, 1);
  map_.AddLayer(ownedData);
  map_.AddLayer(ownedPicture);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(50, 50), kRed);
  EXPECT_EQ(Pixel(150, 50), kRed);
}

// Frames of a loop become tiles of the texture's size; a smaller frame keeps its pixels and its
// tile covers only the frame, which the loop drawer shows through the palette.
TEST_F(RasterFrameTest, LoopFramesBecomeTilesAndDrawThroughThePalette) {
  const auto ownedLoop = std::make_shared<TImageAnimatedRasterLayer>(TTextureFilter::Point,
                                                                     TTextureFilter::Point, 4, 2);
  TImageAnimatedRasterLayer& loop = *ownedLoop;
  loop.Frames = {Filled(4, 2, QColor(100, 0, 0)), Filled(2, 1, QColor(100, 0, 0)),
                 Filled(8, 4, QColor(100, 0, 0)), QImage()};
  for (std::size_t f = 0; f < loop.Frames.size(); ++f)
    loop.LoadFrame(f, 1);
  ASSERT_EQ(loop.Texture->Tiles.size(), 3u);  // the missing frame adds no tile
  EXPECT_EQ(loop.Texture->Tiles[0].Extents, MakeMapExtents(0, 0, 1, 1));
  EXPECT_EQ(loop.Texture->Tiles[1].Extents, MakeMapExtents(0, 0, 0.5, 0.5));
  EXPECT_EQ(loop.Texture->Tiles[2].Extents, MakeMapExtents(0, 0, 1, 1));
  EXPECT_EQ(loop.Texture->Tiles[1].MinFilter, TTextureFilter::Point);

  TColorPalette palette;
  palette.Entries = {{{0, 255, 0, 255}, {0, 255, 0, 255}, false, 0},
                     {{0, 255, 0, 255}, {0, 255, 0, 255}, false, 200}};
  PaletteToTexture(palette, loop.LookupTexture, false, false, 0, 0);
  loop.MaxValue = 200;
  loop.SetAnimation(std::make_unique<TMapLayerAnimation>(3, "loop"));
  loop.Right = 200;
  loop.Bottom = 100;
  loop.Visible = true;
  loop.Fade = 1000;
  map_.AddLayer(ownedLoop);
  RenderMapFrame(true, false, false);
  EXPECT_EQ(Pixel(100, 50), kGreen);
  loop.RecreateTexture();
  EXPECT_TRUE(loop.Texture->Tiles.empty());
}

// A frame whose texture the device cannot hold shows the out-of-memory message and reports it, so
// the rest of its preparation is skipped; its tile slot stays for the frames after it.
TEST_F(RasterFrameTest, FrameBeyondTheTextureMemoryIsReportedAndKeepsItsSlot) {
  TImageAnimatedRasterLayer loop(TTextureFilter::Point, TTextureFilter::Point, 1 << 20, 1);
  loop.Frames = {Filled(4, 1, QColor(100, 0, 0))};
  EXPECT_FALSE(loop.LoadFrame(0, 1));
  ASSERT_EQ(loop.Texture->Tiles.size(), 1u);
  EXPECT_FALSE(loop.Texture->Tiles[0].Texture);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("Graphics Error #3: Out of Texture Memory\r\n", 0), 0u);
  loop.TextureWidth = 4;
  loop.RecreateTexture();
  EXPECT_TRUE(loop.LoadFrame(0, 1));
  EXPECT_EQ(messages_.size(), 1u);
}

}  // namespace
}  // namespace sq

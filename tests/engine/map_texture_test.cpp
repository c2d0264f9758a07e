/*
 * Turns pixel buffers and image files into device textures and checks the outcome, from the size
 * arithmetic, resampling and filter choice up to whole textures on a device. The device tests must
 * call StartEngine before they use RenderState.MapDevice. CreateBuffer or a file name gives a
 * texture its source, Upload or Update then fills Tiles from it, and ReleaseTextureTiles empties
 * them again. Engine messages gather in messages_, which separates a silent failure from a
 * reported one.
 */
#include "engine/map_texture.h"

#include <QImage>
#include <cstring>

#include "engine/map_types.h"
#include "engine_fixture.h"

namespace sq {
namespace {

std::vector<std::uint8_t> Pixels(std::initializer_list<std::uint32_t> colours) {
  std::vector<std::uint8_t> bytes(colours.size() * 4);
  std::memcpy(bytes.data(), std::data(colours), bytes.size());
  return bytes;
}

std::vector<std::uint32_t> Colours(const std::vector<std::uint8_t>& bytes) {
  // The buffer must hold whole four-byte pixels: the copy takes every byte, while the vector has
  // room for bytes.size() / 4 numbers.
  std::vector<std::uint32_t> colours(bytes.size() / 4);
  std::memcpy(colours.data(), bytes.data(), bytes.size());
  return colours;
}

TEST(TextureSizes, PowersOfTwoAndTileGrids) {
  EXPECT_EQ(NextPowerOfTwo(1000), 1024u);
  EXPECT_EQ(NextPowerOfTwo(1024), 1024u);
  EXPECT_EQ(NextPowerOfTwo(1), 1u);
  EXPECT_EQ(NextPowerOfTwo(0), 0u);
  struct Case {
    std::uint32_t W, H, Max, TW, TH, Columns, Rows;
  };
  // Each side is rounded up to a power of two, capped at Max, and then divides the image: 9000 x
  // 100 gives tiles of 4096 x 128, three across and one down. A zero width makes the whole layout
  // zero, even though the height is 100.
  const Case cases[] = {{5000, 3000, 4096, 4096, 4096, 2, 1},
                        {4096, 4096, 4096, 4096, 4096, 1, 1},
                        {3400, 1600, 2048, 2048, 2048, 2, 1},
                        {9000, 100, 4096, 4096, 128, 3, 1},
                        {0, 100, 4096, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    const TTileLayout l = TextureTileLayout(c.W, c.H, c.Max, c.Max);
    EXPECT_EQ(l.TileWidth, c.TW) << c.W;
    EXPECT_EQ(l.TileHeight, c.TH) << c.W;
    EXPECT_EQ(l.Columns, c.Columns) << c.W;
    EXPECT_EQ(l.Rows, c.Rows) << c.W;
  }
}

TEST(ResamplePixels, NearestNeighbourPaddingAndUnchangedSize) {
  // 3 x 1 to 4 x 2: x / 4 x 3 rounds to 0, 1 (0.75), 2 (1.5, halves to even), 2 (2.25).
  const auto scaled = Colours(ResamplePixels(Pixels({1, 2, 3}), 3, 1, 4, 2, 4, false));
  // The source has a single row, so both output rows read it and the four numbers appear twice.
  EXPECT_EQ(scaled, (std::vector<std::uint32_t>{1, 2, 3, 3, 1, 2, 3, 3}));
  // 5 x 1 to 2 x 1: 0 and Round(2.5) = 2, not 3.
  EXPECT_EQ(Colours(ResamplePixels(Pixels({1, 2, 3, 4, 5}), 5, 1, 2, 1, 4, false)),
            (std::vector<std::uint32_t>{1, 3}));
  // With the last argument true the pixels keep their places instead of being stretched, and the
  // added column and row repeat the nearest edge pixel.
  const auto padded = Colours(ResamplePixels(Pixels({1, 2, 3, 4}), 2, 2, 3, 3, 4, true));
  EXPECT_EQ(padded, (std::vector<std::uint32_t>{1, 2, 2, 3, 4, 4, 3, 4, 4}));
  auto same = Pixels({5, 6});
  // The address is taken before the move, so finding it again in the result shows that an
  // unchanged size hands back the same allocation without a copy.
  const auto* data = same.data();
  const auto result = ResamplePixels(std::move(same), 2, 1, 2, 1, 4, false);
  EXPECT_EQ(result.data(), data);
  // A buffer shorter than its stated size gives a blank image, never a read past its end.
  EXPECT_EQ(Colours(ResamplePixels(Pixels({1}), 4, 4, 2, 2, 4, false)),
            (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

TEST(TextureFilters, QuadFiltersBecomeLinearWithoutSupport) {
  // The flag is shared by the whole program, so it is set before each group of calls and left
  // false at the end.
  RenderState.QuadFiltersSupported = false;
  EXPECT_EQ(ChooseTextureFilter(0), TTextureFilter::Linear);
  EXPECT_EQ(ChooseTextureFilter(1), TTextureFilter::Linear);
  RenderState.QuadFiltersSupported = true;
  EXPECT_EQ(ChooseTextureFilter(0), TTextureFilter::GaussianQuad);
  EXPECT_EQ(ChooseTextureFilter(1), TTextureFilter::PyramidalQuad);
  EXPECT_EQ(ChooseTextureFilter(5), TTextureFilter::Linear);
  RenderState.QuadFiltersSupported = false;
}

TEST(MapTexture, NeedsADevice) {
  // The exact message matters here, so the exception is caught and read; FAIL is reached only if
  // the constructor returns.
  try {
    TMapTexture texture(nullptr, "x.png", 0, 0);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "MapTexture Error #1: Device is nil.");
  }
  EXPECT_THROW(TMapTexture::CreateBuffer(nullptr, {}, 1, 1, 2, D3DFMT_A8R8G8B8, 4),
               std::runtime_error);
  ReleaseTextureTiles(nullptr);  // does nothing
}

using MapTextureDevice = EngineFixture;

TEST_F(MapTextureDevice, SingleTextureIsResampledToPowersOfTwo) {
  StartEngine();
  auto texture = TMapTexture::CreateBuffer(RenderState.MapDevice.get(),
                                           std::vector<std::uint8_t>(1000 * 600 * 4, 7), 1000, 600,
                                           TMapTexture::Single, D3DFMT_A8R8G8B8, 4);
  std::int64_t w = 0, h = 0;
  texture->Upload(w, h);
  // A texture made from a buffer reports -1 for both sizes, overwriting the zeros passed in; only
  // the width and height getters tell its real size.
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(texture->GetWidth(), 1024u);
  EXPECT_EQ(texture->GetHeight(), 1024u);
  ASSERT_EQ(texture->Tiles.size(), 1u);
  EXPECT_EQ(texture->Tiles[0].Texture->Width(), 1024);
  // The extents follow the resampled 1024 x 1024 picture, not the 1000 x 600 source.
  EXPECT_EQ(texture->Tiles[0].Extents, MakeMapExtents(0, 0, 1024, 1024));

  auto exact = TMapTexture::CreateBuffer(RenderState.MapDevice.get(),
                                         std::vector<std::uint8_t>(1024 * 512 * 4), 1024, 512,
                                         TMapTexture::Single, D3DFMT_A8R8G8B8, 4);
  exact->Update();
  // Both sides are powers of two already, and each is rounded on its own, so the picture is not
  // made square.
  EXPECT_EQ(exact->GetHeight(), 512u);
  EXPECT_EQ(exact->Tiles[0].Texture->Height(), 512);
  EXPECT_TRUE(exact->PixelData.empty());

  // The pixel data was consumed: a second upload makes no new picture.
  const gfx::Texture* before = exact->Tiles[0].Texture.get();
  exact->Update();
  ASSERT_EQ(exact->Tiles.size(), 1u);
  EXPECT_EQ(exact->Tiles[0].Texture.get(), before);
  ReleaseTextureTiles(exact.get());
  EXPECT_TRUE(exact->Tiles.empty());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MapTextureDevice, ShortOrOddBuffersMakeNoTexture) {
  StartEngine();
  // 64 x 64 pixels of four bytes need 16384 bytes and only 10 are given; the update leaves Tiles
  // empty instead of throwing.
  auto shortBuffer =
      TMapTexture::CreateBuffer(RenderState.MapDevice.get(), std::vector<std::uint8_t>(10), 64, 64,
                                TMapTexture::Tiled, D3DFMT_A8R8G8B8, 4);
  shortBuffer->Update();
  EXPECT_TRUE(shortBuffer->Tiles.empty());
  // This buffer does match its stated three bytes per pixel, but the format takes four, so it is
  // refused as well.
  auto threeBytes =
      TMapTexture::CreateBuffer(RenderState.MapDevice.get(), std::vector<std::uint8_t>(64 * 64 * 3),
                                64, 64, TMapTexture::Single, D3DFMT_A8R8G8B8, 3);
  threeBytes->Update();
  EXPECT_TRUE(threeBytes->Tiles.empty());
}

TEST_F(MapTextureDevice, FileTextureTakesTheImageSize) {
  StartEngine();
  QImage image(37, 21, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString((program_ / "image.png").string())));
  // The image was saved in the program_ folder but is named here without one, so the test relies
  // on relative names being looked up there.
  TMapTexture texture(RenderState.MapDevice.get(), "image.png", 0, 0);
  std::int64_t w = 0, h = 0;
  texture.Upload(w, h);
  // Unlike a single texture from a buffer, a file's texture reports the image's own size, and its
  // extents are not rounded up to powers of two.
  EXPECT_EQ(w, 37);
  EXPECT_EQ(h, 21);
  ASSERT_EQ(texture.Tiles.size(), 1u);
  EXPECT_EQ(texture.Tiles[0].Extents, MakeMapExtents(0, 0, 37, 21));
  EXPECT_FALSE(texture.Tiles[0].Texture->Empty());

  TMapTexture missing(RenderState.MapDevice.get(), "missing.png", 0, 0);
  missing.Upload(w, h);
  // The variables still held 37 and 21, so this shows that a failed load writes them too.
  EXPECT_EQ(w, -1);
  // A missing file still leaves one tile, holding an empty texture, so code that draws tiles has
  // to ask the texture and not just count the tiles.
  ASSERT_EQ(missing.Tiles.size(), 1u);
  EXPECT_TRUE(missing.Tiles[0].Texture->Empty());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MapTextureDevice, ColourTexturesNeedADevice) {
  const std::vector<gfx::DeviceColor> colours(1024, 0xFF102030u);
  std::unique_ptr<gfx::Texture> texture;
  CreateColorTexture(texture, colours.data(), 1024, 1);
  EXPECT_FALSE(texture);  // before the engine starts
  StartEngine();
  CreateColorTexture(texture, colours.data(), 1024, 1);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 1024);
  EXPECT_EQ(texture->Height(), 1);
  EXPECT_TRUE(messages_.empty());
}

// A texture wider than the device allows reports the memory the device has left in bytes.
TEST_F(MapTextureDevice, OutOfTextureMemoryMessageGivesTheFreeMemoryInBytes) {
  StartEngine();
  constexpr int kTooWide = 1 << 20;
  const std::vector<gfx::DeviceColor> colours(kTooWide, 0xFF102030u);
  std::unique_ptr<gfx::Texture> texture;
  CreateColorTexture(texture, colours.data(), kTooWide, 1);
  EXPECT_FALSE(texture);
  // A device that cannot tell its free memory counts as having none, and the expected message then
  // says 0.
  const std::int64_t freeBytes =
      RenderState.MapDevice->AvailableTextureMemoryMiB().value_or(0) * 1048576;
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Graphics Error #3: Out of Texture Memory\r\n" +
                              std::to_string(freeBytes) +
                              "\r\nPlease restart Stormquill to free textures or clear the map\r\n"
                              "If you are experiencing this issue often, it's time to get a "
                              "better graphics card.");
  // The first line has 40 characters and its line break two, so the number starts at 42; nine
  // digits and a line break make the 11 characters compared.
  EXPECT_EQ(OutOfTextureMemoryText(512LL * 1048576).substr(42, 11), "536870912\r\n");
}

TEST_F(MapTextureDevice, ClearingTheMapReleasesRasterTiles) {
  StartEngine();
  // The test holds the layer itself, since the map would not keep it alive until the last check.
  const auto ownedRaster = std::make_shared<TMapRasterLayer>();
  TMapRasterLayer& raster = *ownedRaster;
  raster.Texture =
      TMapTexture::CreateBuffer(RenderState.MapDevice.get(), std::vector<std::uint8_t>(16 * 4), 4,
                                4, TMapTexture::Single, D3DFMT_A8R8G8B8, 4);
  raster.Texture->Update();
  ASSERT_EQ(raster.Texture->Tiles.size(), 1u);
  TWeatherMap map;
  map.AddLayer(nullptr);
  map.AddLayer(ownedRaster);
  map.Clear(true);
  EXPECT_EQ(map.Count(), 0);
  // Clear(true) empties the tiles but leaves the texture object in the layer, which is why it can
  // still be read here.
  EXPECT_TRUE(raster.Texture->Tiles.empty());
}

}  // namespace
}  // namespace sq

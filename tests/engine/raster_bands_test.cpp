#include "engine/map_view.h"
#include "engine/raster_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/map_texture.h"
#include "engine/raster_layers.h"
#include "map_frame_fixture.h"

namespace sq {
namespace {

constexpr int kTexelsWide = 64, kTexelsHigh = 48;

// Alpha of each texel, rows top first: rows 10 to 19 show columns 5 to 8, and two texels on the
// edges of their blocks (column 16 of row 31, column 47 of row 32); everything else is
// transparent (with colour bytes all the same).
std::vector<std::uint8_t> SampleTexels() {
  std::vector<std::uint8_t> bgra(kTexelsWide * kTexelsHigh * 4, 9);
  for (int i = 0; i < kTexelsWide * kTexelsHigh; ++i)
    bgra[i * 4 + 3] = 0;
  auto show = [&](int x, int y) { bgra[(y * kTexelsWide + x) * 4 + 3] = 128; };
  for (int y = 10; y < 20; ++y)
    for (int x = 5; x < 9; ++x)
      show(x, y);
  show(16, 31);
  show(47, 32);
  return bgra;
}

bool InBand(const gfx::PixelRect& band, int x, int y) {
  return band.left <= x && x < band.right && band.top <= y && y < band.bottom;
}

// Whether a linear (or nearest) sample at the centre of pixel (x, y) can read a texel that shows:
// the two texels around the sample on each axis, clamped to the texture.
bool SampleCanShow(const std::vector<std::uint8_t>& bgra, const TTexelsOnScreen& texels, int x,
                   int y) {
  const double s = (x - texels.OriginX) / texels.ScaleX, t = (y - texels.OriginY) / texels.ScaleY;
  if (s < 0 || s >= kTexelsWide || t < 0 || t >= kTexelsHigh)
    return false;  // outside the quad: no fragment at all
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const int tx = std::clamp(static_cast<int>(std::floor(s - 0.5)) + dx, 0, kTexelsWide - 1);
      const int ty = std::clamp(static_cast<int>(std::floor(t - 0.5)) + dy, 0, kTexelsHigh - 1);
      if (bgra[(ty * kTexelsWide + tx) * 4 + 3] != 0)
        return true;
    }
  return false;
}

struct TBandCase {
  const char* name;
  TTexelsOnScreen texels;
};

// Every pixel whose samples can read a shown texel lies in exactly one band, at one texel per
// pixel, minified, magnified and mirrored; and where bands are finer than the texture, its
// empty parts are left out.
TEST(ShownRasterBandsTest, EveryPixelThatCanShowLiesInOneBandAndEmptyPartsAreLeftOut) {
  const TBandCase cases[] = {
      {"one texel per pixel", {10, 1, 5, 1}},
      {"minified, fractional origin", {3.3, 0.37, 2.6, 0.41}},
      {"magnified", {-20.25, 4.5, -7.75, 3.25}},
      {"mirrored rows", {12.5, 2, 190.5, -3}},
  };
  const auto bgra = SampleTexels();
  const TTexelBlocks blocks = ShownTexelBlocks(bgra.data(), kTexelsWide, kTexelsHigh);
  constexpr int kWidth = 320, kHeight = 240;
  for (const TBandCase& c : cases) {
    const auto bands = ShownRasterBands(blocks, c.texels, kWidth, kHeight);
    int shown = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const auto in = std::count_if(bands.begin(), bands.end(), [&](const gfx::PixelRect& band) {
          return InBand(band, x, y);
        });
        EXPECT_LE(in, 1) << c.name << " at " << x << "," << y;
        if (SampleCanShow(bgra, c.texels, x, y)) {
          ++shown;
          EXPECT_EQ(in, 1) << c.name << " at " << x << "," << y;
        }
      }
    EXPECT_GT(shown, 0) << c.name;
    if (std::abs(c.texels.ScaleY) < 1)
      continue;  // a band spans more texel rows than the texture has
    // The empty last block column is left out beside the shown blocks.
    for (auto [column, row] : {std::pair{56, 44}, {56, 14}}) {
      const int x = static_cast<int>(c.texels.OriginX + c.texels.ScaleX * column);
      const int y = static_cast<int>(c.texels.OriginY + c.texels.ScaleY * row);
      if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
        EXPECT_TRUE(std::none_of(bands.begin(), bands.end(),
                                 [&](const gfx::PixelRect& band) { return InBand(band, x, y); }))
            << c.name << " at texel " << column << "," << row;
      }
    }
  }
}

TEST(ShownRasterBandsTest, AFullyTransparentOrUnknownTextureHasNoBands) {
  std::vector<std::uint8_t> clear(kTexelsWide * kTexelsHigh * 4, 0);
  EXPECT_TRUE(ShownRasterBands(ShownTexelBlocks(clear.data(), kTexelsWide, kTexelsHigh),
                               {0, 1, 0, 1}, 320, 240)
                  .empty());
  EXPECT_TRUE(ShownRasterBands(TTexelBlocks{}, {0, 1, 0, 1}, 320, 240).empty());
}

TEST(ShownTexelBlocksTest, ABlockShowsWhenAnyOfItsTexelsHasAlpha) {
  const auto bgra = SampleTexels();
  const TTexelBlocks blocks = ShownTexelBlocks(bgra.data(), kTexelsWide, kTexelsHigh);
  ASSERT_EQ(blocks.Columns, 4);
  ASSERT_EQ(blocks.Rows, 3);
  std::vector<std::pair<int, int>> shown;
  for (int row = 0; row < blocks.Rows; ++row)
    for (int column = 0; column < blocks.Columns; ++column)
      if (blocks.At(column, row))
        shown.push_back({column, row});
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}, {2, 2}}));
}

class RasterBandsFrameTest : public MapFrameFixture {
protected:
  // Draws the layer over odd map positions at several scales, band by band, then with its
  // tiles' blocks forgotten (as for an image file) as whole tiles: the frames are byte for byte
  // the same, and the bands did part the tiles (more draws).
  void ExpectBandsDrawTheWholeTilesPicture(const std::shared_ptr<TMapRasterLayer>& owned) {
    TMapRasterLayer& layer = *owned;
    ASSERT_FALSE(layer.Texture->Tiles.empty());
    layer.Left = 13.3;
    layer.Top = 7.7;
    layer.Right = layer.Left + 173;
    layer.Bottom = layer.Top + 81;
    layer.Visible = true;
    layer.Fade = 1000;
    map_.AddLayer(owned);
    const gfx::Device& device = *RenderState.MapDevice;
    auto frame = [&](double scale) {
      MapView.MapScale = scale;
      RenderMapFrame(true, false, false);
      return device.ReadPixels(0, 0, device.BackBufferWidth(), device.BackBufferHeight());
    };
    const double scales[] = {1, 0.43, 2.7};
    std::vector<std::vector<gfx::DeviceColor>> banded;
    const std::uint64_t bandedStart = device.DrawCalls();
    for (double scale : scales)
      banded.push_back(frame(scale));
    const std::uint64_t bandedCalls = device.DrawCalls() - bandedStart;
    for (auto& tile : layer.Texture->Tiles) {
      ASSERT_TRUE(tile.Blocks.Known());
      tile.Blocks = {};
    }
    const std::uint64_t wholeStart = device.DrawCalls();
    for (std::size_t i = 0; i < std::size(scales); ++i)
      EXPECT_TRUE(frame(scales[i]) == banded[i]) << "scale " << scales[i];
    EXPECT_GT(bandedCalls, device.DrawCalls() - wholeStart);
    // Something of the image shows, and its transparent part leaves the background.
    const auto lit = std::count_if(banded[0].begin(), banded[0].end(),
                                   [](gfx::DeviceColor c) { return (c & 0xFFFFFF) != 0; });
    EXPECT_GT(lit, 100);
    EXPECT_LT(lit, 173 * 81 / 2);
  }
};

// A buffer mostly transparent, with a patch of random colours and alphas and one lone texel.
TEST_F(RasterBandsFrameTest, BandsOfABufferDrawTheSamePictureAsTheWholeTile) {
  constexpr std::uint32_t kWidth = 100, kHeight = 60;
  std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
  std::mt19937 random(7);
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &pixels[(y * kWidth + x) * 4];
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<std::uint8_t>(random());
      const bool patch = y >= 5 && y < 25 && x >= 10 && x < 40;
      p[3] = patch ? static_cast<std::uint8_t>(random()) : (x == 80 && y == 50 ? 200 : 0);
    }
  const auto ownedLayer = std::make_shared<TMapRasterLayer>();
  TMapRasterLayer& layer = *ownedLayer;
  layer.Texture = TMapTexture::CreateBuffer(RenderState.MapDevice.get(), std::move(pixels), kWidth,
                                            kHeight, TMapTexture::Tiled, D3DFMT_A8R8G8B8, 4);
  layer.Texture->Update();
  layer.Opacity = 700;
  ExpectBandsDrawTheWholeTilesPicture(ownedLayer);
}

// A product image coloured through its palette, keyed transparent outside two patches.
TEST_F(RasterBandsFrameTest, BandsOfAPaletteImageDrawTheSamePictureAsTheWholeTile) {
  const auto ownedLayer = std::make_shared<TImageRasterLayer>();
  TImageRasterLayer& layer = *ownedLayer;
  layer.ColorMode = ColorModePalette;
  layer.Palette.Entries = {{{0, 0, 255, 255}, {0, 0, 255, 255}, false, 0},
                           {{255, 0, 0, 255}, {255, 0, 0, 255}, false, 100}};
  layer.TransparentColors = {{0, 0, 0, 0, 1}};
  QImage data(90, 50, QImage::Format_BGR888);
  data.fill(QColor(0, 0, 0));
  for (int y = 3; y < 15; ++y)
    for (int x = 4; x < 30; ++x)
      data.setPixelColor(x, y, QColor((x * 7 + y * 3) % 200 + 1, 0, 0));
  data.setPixelColor(70, 40, QColor(150, 0, 0));
  layer.SourceBitmap = data;
  layer.UpdateFromBitmap();
  CreateLayerTexture(layer, TTextureFilter::Linear, TTextureFilter::Linear);
  ExpectBandsDrawTheWholeTilesPicture(ownedLayer);
}

}  // namespace
}  // namespace sq

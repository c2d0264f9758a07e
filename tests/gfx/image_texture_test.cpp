/*
 * Builds small compressed image files in memory, writes them to a temporary folder, loads them as
 * textures and checks the result by drawing and reading pixels. The good file is stretched over
 * the whole back buffer so that each block can be sampled well inside its edges. Refused files
 * must leave the texture empty and the size outputs as they were.
 */
#include "gfx/image_texture.h"

#include <gtest/gtest.h>

#include "headless_device.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace sq::gfx {
namespace {

constexpr int kSize = 32;

// Stores the value least significant byte first, whatever the byte order of the machine.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k)
    bytes[at + k] = static_cast<char>(value >> (8 * k));
}

// A DDS file of Columns x Rows DXT1 blocks, each block one flat colour (RGB 5:6:5), row by row.
std::string Dxt1File(int columns, const std::vector<std::uint16_t>& colours) {
  // The number of colours must be a multiple of columns, as a partial last row of blocks is
  // rounded away here. A block of 4 x 4 texels takes 8 bytes, so four blocks in two columns make
  // an 8 x 8 image of 128 + 32 = 160 bytes.
  const int rows = static_cast<int>(colours.size()) / columns;
  std::string bytes(128, '\0');
  bytes.replace(0, 4, "DDS ");
  PutU32(bytes, 4, 124);
  PutU32(bytes, 8, 0x81007);  // caps, height, width, pixel format, linear size
  PutU32(bytes, 12, static_cast<std::uint32_t>(rows * 4));
  PutU32(bytes, 16, static_cast<std::uint32_t>(columns * 4));
  PutU32(bytes, 20, static_cast<std::uint32_t>(colours.size() * 8));
  PutU32(bytes, 76, 32);
  PutU32(bytes, 80, 0x4);  // a four-character code names the format
  bytes.replace(84, 4, "DXT1");
  PutU32(bytes, 108, 0x1000);
  for (std::uint16_t colour : colours) {
    // Both end colours the same and every texel index 0: the block is that colour.
    const char block[8] = {static_cast<char>(colour),
                           static_cast<char>(colour >> 8),
                           static_cast<char>(colour),
                           static_cast<char>(colour >> 8),
                           0,
                           0,
                           0,
                           0};
    bytes.append(block, sizeof block);
  }
  return bytes;
}

class ImageTextureTest : public HeadlessDeviceTest {
protected:
  void SetUp() override {
    StartDevice(kSize, kSize);
    device_->SetTransforms(Matrix::Identity(), Matrix::Identity(),
                           OrthoOffCenterLH(0, kSize, -kSize, 0, -1, 1));
  }
  std::string Write(const std::string& bytes) {
    const std::string file = (dir_ / "image.dds").string();
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the path is used. Each call overwrites the same file.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // The texture stretched over the whole back buffer.
  void DrawWhole(const Texture& texture) {
    device_->SetTexture(0, &texture);
    const DeviceColor white = MakeDeviceColor(255, 255, 255, 255);
    const std::vector<TexturedVertex> quad{{0, 0, 0, white, 0, 0},
                                           {kSize, 0, 0, white, 1, 0},
                                           {0, -kSize, 0, white, 0, 1},
                                           {kSize, -kSize, 0, white, 1, 1}};
    VertexBuffer buffer(VertexFormat::Textured);
    ASSERT_TRUE(buffer.Upload(quad.data(), quad.size()));
    device_->Draw(buffer, PrimitiveType::TriangleStrip, 0, 2);
  }

  sqtest::TempDir dir_;
};

TEST_F(ImageTextureTest, Dxt1FileDrawsItsBlocksWhereTheyLie) {
  constexpr std::uint16_t kRed = 0xF800, kBlue = 0x001F, kGreen = 0x07E0, kWhite = 0xFFFF;
  Texture texture;
  int width = 0, height = 0;
  ASSERT_TRUE(LoadTextureFromFile(texture, Write(Dxt1File(2, {kRed, kBlue, kGreen, kWhite})), 0,
                                  width, height));
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 8);
  // The 8 x 8 image covers 32 x 32 pixels, so a block covers 16 x 16 and the four sampled pixels
  // lie in four different blocks.
  DrawWhole(texture);
  EXPECT_EQ(Pixel(4, 4), MakeDeviceColor(255, 255, 0, 0));
  EXPECT_EQ(Pixel(28, 4), MakeDeviceColor(255, 0, 0, 255));
  EXPECT_EQ(Pixel(4, 28), MakeDeviceColor(255, 0, 255, 0));
  EXPECT_EQ(Pixel(28, 28), MakeDeviceColor(255, 255, 255, 255));
}

TEST_F(ImageTextureTest, ShortOrForeignDdsFilesGiveNoTexture) {
  const std::string whole = Dxt1File(2, {0xF800, 0xF800, 0xF800, 0xF800});
  std::string otherFormat = whole;
  otherFormat.replace(84, 4, "DXT5");
  // Of the 160 bytes the first keeps 159, which cuts the last block, and the second 100, which
  // cuts the header; then come a whole file with another format code and the bare magic.
  for (const std::string& bytes : {whole.substr(0, whole.size() - 1), whole.substr(0, 100),
                                   otherFormat, std::string("DDS ")}) {
    Texture texture;
    int width = -1, height = -1;
    EXPECT_FALSE(LoadTextureFromFile(texture, Write(bytes), 0, width, height));
    EXPECT_TRUE(texture.Empty());
    EXPECT_EQ(width, -1);
  }
}

}  // namespace
}  // namespace sq::gfx

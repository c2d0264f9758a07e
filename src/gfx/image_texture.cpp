#include "gfx/image_texture.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace sq::gfx {

namespace {

constexpr std::size_t kDdsHeaderSize = 128;  // "DDS " and the 124-byte header
constexpr std::uint32_t kDdsFourCcFlag = 0x4;
constexpr int kMaxDxt1Side = 1 << 15;

std::uint32_t LittleEndian32(const unsigned char* at) {
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
         std::uint32_t(at[3]) << 24;
}

// The first level of a DDS file stored as DXT1 blocks, the form the data generator gives large
// images: they go to the device as stored, with no decoding. False for any other file.
bool ReadDxt1File(const std::string& fileName, int& width, int& height,
                  std::vector<std::uint8_t>& blocks) {
  std::ifstream in(fileName, std::ios::binary);
  unsigned char header[kDdsHeaderSize];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) ||
      std::memcmp(header, "DDS ", 4) != 0 || LittleEndian32(header + 4) != 124 ||
      !(LittleEndian32(header + 80) & kDdsFourCcFlag) || std::memcmp(header + 84, "DXT1", 4) != 0)
    return false;
  const std::uint32_t h = LittleEndian32(header + 12), w = LittleEndian32(header + 16);
  if (w == 0 || h == 0 || w > kMaxDxt1Side || h > kMaxDxt1Side)
    return false;
  blocks.resize(std::size_t((w + 3) / 4) * ((h + 3) / 4) * 8);
  if (!in.read(reinterpret_cast<char*>(blocks.data()), std::streamsize(blocks.size())))
    return false;
  width = int(w);
  height = int(h);
  return true;
}

bool LoadDecodedImage(Texture& texture, const std::string& fileName, DeviceColor colorKey,
                      int& width, int& height) {
  QImage image(QString::fromStdString(fileName));
  if (image.isNull())
    return false;
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (colorKey != 0) {
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<DeviceColor*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (row[x] == colorKey)
          row[x] = 0;
    }
  }
  width = image.width();
  height = image.height();
  // ARGB32 words are device colours: in memory blue, green, red, alpha.
  return texture.Create(width, height) &&
         texture.Fill(image.constBits(), static_cast<int>(image.bytesPerLine()));
}

}  // namespace

bool LoadTextureFromFile(Texture& texture, const std::string& fileName, DeviceColor colorKey,
                         int& width, int& height) {
  texture.Release();
  std::vector<std::uint8_t> blocks;
  int w = 0, h = 0;
  // Keying needs the pixels, so a key sends even a block file through the image reader.
  const bool loaded = colorKey == 0 && ReadDxt1File(fileName, w, h, blocks)
                          ? texture.CreateCompressed(w, h, blocks.data(), blocks.size())
                          : LoadDecodedImage(texture, fileName, colorKey, w, h);
  if (!loaded) {
    texture.Release();
    return false;
  }
  width = w;
  height = h;
  return true;
}

}  // namespace sq::gfx

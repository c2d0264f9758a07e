#include "gfx/image_texture.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/mman.h>

#include "foundations/record_files.h"

namespace sq::gfx {

namespace {

constexpr std::size_t kDdsHeaderSize = 128;  // "DDS " and the 124-byte header
constexpr std::uint32_t kDdsFourCcFlag = 0x4;
constexpr int kMaxDxt1Side = 1 << 15;
// The largest first level (8 bytes a block of 4 x 4 texels) with room for its smaller levels.
constexpr std::uintmax_t kMaxDxt1FileBytes =
    kDdsHeaderSize + 2 * (std::uintmax_t(kMaxDxt1Side) * kMaxDxt1Side / 2);

std::uint32_t LittleEndian32(const unsigned char* At) {
  return std::uint32_t(At[0]) | std::uint32_t(At[1]) << 8 | std::uint32_t(At[2]) << 16 |
         std::uint32_t(At[3]) << 24;
}

// The first level of a DDS file stored as DXT1 blocks, the form the data generator gives large
// images: they go to the device as stored, with no decoding, straight from the file's mapped
// pages (no buffer to fill first). Empty for any other file.
class Dxt1File {
public:
  explicit Dxt1File(const std::string& FileName) {
    try {
      if (std::optional<TMappedFile> mapped = MapWholeFile(FileName, kMaxDxt1FileBytes))
        file_ = std::move(*mapped);
    } catch (const EInOutError&) {
      return;  // not readable as blocks: the image reader has its say
    }
    const std::string_view bytes = file_.Bytes();
    if (bytes.size() < kDdsHeaderSize)
      return;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memcmp(header, "DDS ", 4) != 0 || LittleEndian32(header + 4) != 124 ||
        !(LittleEndian32(header + 80) & kDdsFourCcFlag) || std::memcmp(header + 84, "DXT1", 4) != 0)
      return;
    const std::uint32_t h = LittleEndian32(header + 12), w = LittleEndian32(header + 16);
    if (w == 0 || h == 0 || w > kMaxDxt1Side || h > kMaxDxt1Side)
      return;
    const std::size_t size = std::size_t((w + 3) / 4) * ((h + 3) / 4) * 8;
    if (bytes.size() - kDdsHeaderSize < size)
      return;
    width_ = int(w);
    height_ = int(h);
    blocks_ = header + kDdsHeaderSize;
    size_ = size;
  }

  bool Found() const { return blocks_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Upload(Texture& Texture, int& Width, int& Height) const {
    // The upload reads every page: mapping them all at once spares a page fault per 64 KiB
    // (about 300 for the two background images). Where the system cannot, they fault in as read.
    const std::string_view bytes = file_.Bytes();
    madvise(const_cast<char*>(bytes.data()), bytes.size(), MADV_POPULATE_READ);
    Width = width_;
    Height = height_;
    return Texture.CreateCompressed(width_, height_, blocks_, size_);
  }

private:
  TMappedFile file_;
  int width_ = 0, height_ = 0;
  const std::uint8_t* blocks_ = nullptr;
  std::size_t size_ = 0;
};

bool LoadDecodedImage(Texture& Texture, const std::string& FileName, DeviceColor ColorKey,
                      int& Width, int& Height) {
  QImage image(QString::fromStdString(FileName));
  if (image.isNull())
    return false;
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (ColorKey != 0) {
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<DeviceColor*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (row[x] == ColorKey)
          row[x] = 0;
    }
  }
  Width = image.width();
  Height = image.height();
  // ARGB32 words are device colours: in memory blue, green, red, alpha.
  return Texture.Create(Width, Height) &&
         Texture.Fill(image.constBits(), static_cast<int>(image.bytesPerLine()));
}

}  // namespace

bool LoadTextureFromFile(Texture& Texture, const std::string& FileName, DeviceColor ColorKey,
                         int& Width, int& Height) {
  Texture.Release();
  int w = 0, h = 0;
  // Keying needs the pixels, so a key sends even a block file through the image reader.
  std::optional<Dxt1File> blocks;
  if (ColorKey == 0)
    blocks.emplace(FileName);
  const bool loaded = blocks && blocks->Found()
                          ? blocks->Upload(Texture, w, h)
                          : LoadDecodedImage(Texture, FileName, ColorKey, w, h);
  if (!loaded) {
    Texture.Release();
    return false;
  }
  Width = w;
  Height = h;
  return true;
}

bool ReadImageFileSize(const std::string& FileName, int& Width, int& Height) {
  if (const Dxt1File blocks(FileName); blocks.Found()) {
    Width = blocks.Width();
    Height = blocks.Height();
    return true;
  }
  QImageReader reader(QString::fromStdString(FileName));
  if (!reader.canRead())
    return false;
  const QSize size =
      reader.supportsOption(QImageIOHandler::Size) ? reader.size() : reader.read().size();
  if (size.isEmpty())
    return false;
  Width = size.width();
  Height = size.height();
  return true;
}

}  // namespace sq::gfx

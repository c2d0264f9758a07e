#pragma once
// Textures of map images: an image file, or a pixel buffer from product assembly (radar,
// satellite and grid images, animation frames). Texture sides are powers of two within the
// device's limits, so a buffer is either resampled (nearest neighbour) to one texture or cut
// into a grid of tiles, each with its own texture and its extents in image pixels. Also the
// texture filter choice of image layers. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "gfx/device.h"

namespace sq {

using TTextureFilter = gfx::TextureFilter;
constexpr std::uint32_t D3DFMT_A8R8G8B8 = 21;

// Which square blocks of a texture's texels hold any texel that is not fully transparent.
struct TTexelBlocks {
  static constexpr int kSize = 16;  // texels a side
  int Columns = 0, Rows = 0;
  std::vector<std::uint8_t> Shown;  // Columns x Rows, rows top first; empty: not known
  bool Known() const { return !Shown.empty(); }
  bool At(int Column, int Row) const {
    return Shown[static_cast<std::size_t>(Row) * Columns + Column] != 0;
  }
};

struct TMapTextureTile {
  // A stable handle: draw batches keep its address, and a released tile draws nothing.
  std::unique_ptr<gfx::Texture> Texture = std::make_unique<gfx::Texture>();
  TMapExtents Extents;  // image pixels, Top the smaller value
  TTextureFilter MinFilter = TTextureFilter::Linear;
  TTextureFilter MagFilter = TTextureFilter::Linear;
  // Known where the texture was uploaded from a buffer; not for an image file, whose tile is
  // then drawn whole.
  TTexelBlocks Blocks;
};

class TMapTexture {
public:
  enum : std::uint8_t { FromFile = 0, Tiled = 1, Single = 2 };

  // An image file (mode 0). Throws "MapTexture Error #1: Device is nil." without a device.
  TMapTexture(gfx::Device* Device, std::string FileName, gfx::DeviceColor ColorKey,
              std::uint32_t MipLevels);
  // A pixel buffer of Height rows of Width device colours, top row first: mode 1 cuts it into
  // tiles, any other non-zero mode makes one texture. The same exception without a device.
  static std::unique_ptr<TMapTexture> CreateBuffer(gfx::Device* Device,
                                                   std::vector<std::uint8_t> PixelData,
                                                   std::uint32_t Width, std::uint32_t Height,
                                                   std::uint8_t Mode, std::uint32_t Format,
                                                   std::uint32_t BytesPerPixel);

  // Creates the tile textures. Out values: the image file's size for mode 0, else -1 and -1.
  // The pixel buffer is consumed: a later upload needs new pixel data.
  void Upload(std::int64_t& OutWidth, std::int64_t& OutHeight);
  void Update();

  void SetSize(std::uint32_t AWidth, std::uint32_t AHeight);
  std::uint32_t GetWidth() const { return Width; }
  std::uint32_t GetHeight() const { return Height; }
  std::int32_t GetTileColumns() const { return TileColumns; }
  // Stored for the next upload; the quad filters become linear where the device lacks them.
  void SetFilter(TTextureFilter AMagFilter, TTextureFilter AMinFilter);

  gfx::Device* Device;
  std::uint32_t Width = 0, Height = 0;
  std::int32_t TileColumns = 1;
  TTextureFilter MinFilter = TTextureFilter::Linear;
  TTextureFilter MagFilter = TTextureFilter::Linear;
  std::uint8_t Mode = FromFile;
  std::string FileName;
  gfx::DeviceColor ColorKey = 0;
  std::uint32_t MipLevels = 0;
  std::uint32_t Format = D3DFMT_A8R8G8B8;
  std::uint32_t BytesPerPixel = 4;
  std::vector<std::uint8_t> PixelData;
  std::vector<TMapTextureTile> Tiles;

private:
  explicit TMapTexture(gfx::Device* ADevice);
  void UploadFile(std::int64_t& OutWidth, std::int64_t& OutHeight);
  bool UploadSingle(std::uint32_t TextureWidth, std::uint32_t TextureHeight, bool Fits);
  bool UploadTiles(std::uint32_t TileWidth, std::uint32_t TileHeight);
  TMapTextureTile& AddTile(const TMapExtents& Extents);
};

// Empties the tile list (releasing every tile texture); the object stays. Null does nothing.
void ReleaseTextureTiles(TMapTexture* Texture);
// Linear where the quad filters are missing; otherwise 0 gaussian quad, 1 pyramidal quad.
TTextureFilter ChooseTextureFilter(std::int32_t Quality);
std::int32_t GetMaxTextureWidth(const gfx::Device* Device);
std::int32_t GetMaxTextureHeight(const gfx::Device* Device);

// The smallest power of two not below Size (Size itself when it is one); 0 for 0.
std::uint32_t NextPowerOfTwo(std::uint32_t Size);

// The blocks of a BGRA buffer (width x height, rows packed) holding alpha above 0.
TTexelBlocks ShownTexelBlocks(const std::uint8_t* Bgra, std::uint32_t Width, std::uint32_t Height);

// The grid a tiled upload makes: tiles of TileWidth x TileHeight, Columns x Rows of them.
struct TTileLayout {
  std::uint32_t TileWidth = 0, TileHeight = 0;
  std::uint32_t Columns = 0, Rows = 0;
};
TTileLayout TextureTileLayout(std::uint32_t Width, std::uint32_t Height, std::uint32_t MaxWidth,
                              std::uint32_t MaxHeight);

// A buffer of the new size: nearest neighbour (halves to even, limited to the last column and
// row), or with Pad the image at the top left with its last column and row repeated. The same
// buffer comes back when the size is unchanged.
std::vector<std::uint8_t> ResamplePixels(std::vector<std::uint8_t> Buffer, std::uint32_t Width,
                                         std::uint32_t Height, std::uint32_t NewWidth,
                                         std::uint32_t NewHeight, std::uint32_t BytesPerPixel,
                                         bool Pad);

// "Graphics Error #3: Out of Texture Memory", the available texture memory in bytes and the
// advice lines, joined by CR LF.
std::string OutOfTextureMemoryText(std::int64_t AvailableBytes);
// Shows that text with the device's available texture memory (0 where the driver does not tell).
void ShowOutOfTextureMemory();

// Texture becomes a new Width x Height texture on MapDevice filled from device colours, rows top
// first. When it cannot be made it is empty and the out-of-memory message was shown; without a
// device it is simply empty.
void CreateColorTexture(std::unique_ptr<gfx::Texture>& Texture, const gfx::DeviceColor* Colors,
                        int Width, int Height);

}  // namespace sq

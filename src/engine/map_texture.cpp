/*
 * Turns an image file or a buffer of 32-bit pixels into device textures, held as a list of tiles
 * with their extents in image pixels. Upload picks the path by Mode: a file becomes one tile,
 * while a buffer is either cut into a grid or resampled to one texture. Size, pixels and filters
 * must be set before Upload, since each new tile copies the filters and the pixel buffer is
 * emptied at the end. The free functions hold the size arithmetic, the map of visible blocks and
 * the message shown when a texture cannot be made.
 */
#include "engine/map_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/render.h"
#include "foundations/globals.h"
#include "gfx/image_texture.h"

namespace sq {

namespace {

// A power of two has a single bit set, so it shares no bit with the number below it: 8 & 7 is 0,
// but 12 & 11 is 8. Zero would pass that test and is excluded first.
bool IsPowerOfTwo(std::uint32_t Size) { return Size != 0 && (Size & (Size - 1)) == 0; }

// Runs inside the constructor's initializer list, so no texture object ever exists with a null
// Device.
gfx::Device* RequireDevice(gfx::Device* Device) {
  if (!Device)
    throw std::runtime_error("MapTexture Error #1: Device is nil.");
  return Device;
}

// Enlarging 2 pixels to 8 gives sources 0, 0, 0, 1, 1, 1, 1, 1: index 2 lands on 0.5 and rounds to
// 0, index 7 lands on 1.75 and rounds to 2, which the limit brings back to 1. Size must not be 0,
// or Size - 1 wraps; ResamplePixels returns before that case.
std::uint32_t NearestSource(std::uint32_t Index, std::uint32_t NewSize, std::uint32_t Size) {
  const double source = std::nearbyint(static_cast<double>(Index) / NewSize * Size);
  return static_cast<std::uint32_t>(std::min(source, static_cast<double>(Size - 1)));
}

}  // namespace

std::uint32_t NextPowerOfTwo(std::uint32_t Size) {
  if (Size == 0)
    return 0;
  std::uint32_t power = 1;
  // The second condition stops at the highest 32-bit power; one more shift would give 0 and the
  // loop would never end.
  while (power < Size && power < 0x80000000u)
    power <<= 1;
  return power;
}

TTexelBlocks ShownTexelBlocks(const std::uint8_t* Bgra, std::uint32_t Width, std::uint32_t Height) {
  constexpr std::uint32_t size = TTexelBlocks::kSize;
  TTexelBlocks blocks;
  // Rounds up so that a partial block at the right or bottom edge gets its own entry: 40 x 20
  // texels make 3 x 2 blocks.
  blocks.Columns = static_cast<int>((Width + size - 1) / size);
  blocks.Rows = static_cast<int>((Height + size - 1) / size);
  blocks.Shown.assign(static_cast<std::size_t>(blocks.Columns) * blocks.Rows, 0);
  for (std::uint32_t y = 0; y < Height; ++y) {
    const std::uint8_t* row = Bgra + static_cast<std::size_t>(y) * Width * 4;
    std::uint8_t* shown = &blocks.Shown[static_cast<std::size_t>(y / size) * blocks.Columns];
    // Alpha is the fourth byte of a texel. OR-ing the alphas leaves a block at 0 only when all its
    // texels are fully transparent.
    for (std::uint32_t x = 0; x < Width; ++x)
      shown[x / size] |= row[x * 4 + 3];
  }
  return blocks;
}

TTileLayout TextureTileLayout(std::uint32_t Width, std::uint32_t Height, std::uint32_t MaxWidth,
                              std::uint32_t MaxHeight) {
  TTileLayout layout;
  layout.TileWidth = std::min(NextPowerOfTwo(Width), MaxWidth);
  layout.TileHeight = std::min(NextPowerOfTwo(Height), MaxHeight);
  // A zero image side or a zero device limit gives an empty grid, and the divisions below never
  // see 0.
  if (layout.TileWidth == 0 || layout.TileHeight == 0)
    return {};
  // With a limit of 1024, an image of 1300 x 700 gets tiles of 1024 x 1024 in 2 columns and 1 row.
  layout.Columns = (Width + layout.TileWidth - 1) / layout.TileWidth;
  layout.Rows = (Height + layout.TileHeight - 1) / layout.TileHeight;
  return layout;
}

std::vector<std::uint8_t> ResamplePixels(std::vector<std::uint8_t> Buffer, std::uint32_t Width,
                                         std::uint32_t Height, std::uint32_t NewWidth,
                                         std::uint32_t NewHeight, std::uint32_t BytesPerPixel,
                                         bool Pad) {
  if (NewWidth == Width && NewHeight == Height)
    return Buffer;
  std::vector<std::uint8_t> result(static_cast<std::size_t>(NewWidth) * NewHeight * BytesPerPixel);
  // An empty or too short source yields a zero-filled buffer of the new size instead of reading
  // past its end.
  if (Width == 0 || Height == 0 ||
      Buffer.size() < static_cast<std::size_t>(Width) * Height * BytesPerPixel)
    return result;
  for (std::uint32_t y = 0; y < NewHeight; ++y) {
    const std::uint32_t sy = Pad ? std::min(y, Height - 1) : NearestSource(y, NewHeight, Height);
    for (std::uint32_t x = 0; x < NewWidth; ++x) {
      const std::uint32_t sx = Pad ? std::min(x, Width - 1) : NearestSource(x, NewWidth, Width);
      std::memcpy(&result[(static_cast<std::size_t>(y) * NewWidth + x) * BytesPerPixel],
                  &Buffer[(static_cast<std::size_t>(sy) * Width + sx) * BytesPerPixel],
                  BytesPerPixel);
    }
  }
  return result;
}

std::string OutOfTextureMemoryText(std::int64_t AvailableBytes) {
  return "Graphics Error #3: Out of Texture Memory\r\n" + std::to_string(AvailableBytes) +
         "\r\nPlease restart Stormquill to free textures or clear the map\r\n"
         "If you are experiencing this issue often, it's time to get a better graphics card.";
}

void ShowOutOfTextureMemory() {
  constexpr std::int64_t kBytesPerMiB = 1048576;
  // Drivers without a memory query report 0.
  const std::int64_t availableMiB =
      MapDevice() ? MapDevice()->AvailableTextureMemoryMiB().value_or(0) : 0;
  ShowMessage(OutOfTextureMemoryText(availableMiB * kBytesPerMiB));
}

TMapTexture::TMapTexture(gfx::Device* ADevice) : Device(RequireDevice(ADevice)) {}

TMapTexture::TMapTexture(gfx::Device* ADevice, std::string AFileName, gfx::DeviceColor AColorKey,
                         std::uint32_t AMipLevels)
    : TMapTexture(ADevice) {
  FileName = std::move(AFileName);
  ColorKey = AColorKey;
  MipLevels = AMipLevels;
  SetFilter(TTextureFilter::Linear, TTextureFilter::Linear);
}

std::unique_ptr<TMapTexture> TMapTexture::CreateBuffer(gfx::Device* Device,
                                                       std::vector<std::uint8_t> PixelData,
                                                       std::uint32_t Width, std::uint32_t Height,
                                                       std::uint8_t Mode, std::uint32_t Format,
                                                       std::uint32_t BytesPerPixel) {
  // The one-argument constructor is private, so std::make_unique could not call it. The buffer's
  // size is not checked here but in Upload.
  std::unique_ptr<TMapTexture> texture(new TMapTexture(Device));
  texture->PixelData = std::move(PixelData);
  texture->Width = Width;
  texture->Height = Height;
  texture->Mode = Mode;
  texture->Format = Format;
  texture->BytesPerPixel = BytesPerPixel;
  return texture;
}

// Changes the numbers only, no pixels. Upload measures PixelData against them, and UploadSingle
// may have replaced them with the texture's size, so set them again along with new pixel data.
void TMapTexture::SetSize(std::uint32_t AWidth, std::uint32_t AHeight) {
  Width = AWidth;
  Height = AHeight;
}

void TMapTexture::SetFilter(TTextureFilter AMagFilter, TTextureFilter AMinFilter) {
  auto supported = [](TTextureFilter F) {
    const bool quad = F == TTextureFilter::PyramidalQuad || F == TTextureFilter::GaussianQuad;
    return quad && !QuadFiltersSupported() ? TTextureFilter::Linear : F;
  };
  MagFilter = supported(AMagFilter);
  MinFilter = supported(AMinFilter);
}

// The returned reference holds only until the next tile is added, because the vector may move its
// elements. The gfx::Texture behind the tile's pointer keeps its address.
TMapTextureTile& TMapTexture::AddTile(const TMapExtents& Extents) {
  auto& tile = Tiles.emplace_back();
  tile.Extents = Extents;
  tile.MinFilter = MinFilter;
  tile.MagFilter = MagFilter;
  return tile;
}

void TMapTexture::Update() {
  std::int64_t width, height;
  Upload(width, height);
}

void TMapTexture::Upload(std::int64_t& OutWidth, std::int64_t& OutHeight) {
  OutWidth = -1;
  OutHeight = -1;
  if (Mode == FromFile) {
    UploadFile(OutWidth, OutHeight);
    return;
  }
  // Only 32-bit pixels of a buffer that holds the whole image can be uploaded; anything else
  // (or a buffer already consumed) makes no picture.
  const bool complete =
      BytesPerPixel == 4 && Width > 0 && Height > 0 &&
      PixelData.size() >= static_cast<std::size_t>(Width) * Height * BytesPerPixel;
  if (complete) {
    const auto maxWidth = static_cast<std::uint32_t>(GetMaxTextureWidth(Device));
    const auto maxHeight = static_cast<std::uint32_t>(GetMaxTextureHeight(Device));
    const TTileLayout layout = TextureTileLayout(Width, Height, maxWidth, maxHeight);
    // The layout is already capped at the device limit, so this records whether the cap took
    // effect. A width of 8192 on a limit of 4096 is a power of two, yet must still be resampled.
    const bool fits = NextPowerOfTwo(Width) <= maxWidth && NextPowerOfTwo(Height) <= maxHeight;
    bool uploaded;
    try {
      uploaded = Mode == Tiled ? UploadTiles(layout.TileWidth, layout.TileHeight)
                               : UploadSingle(layout.TileWidth, layout.TileHeight, fits);
    } catch (const std::bad_alloc&) {
      // Running out of main memory while building the pixel buffers is reported in the same way as
      // a failed texture.
      uploaded = false;
    }
    if (!uploaded)
      ShowOutOfTextureMemory();
  }
  // Reached after success, failure and incomplete input alike. A second Upload without new pixels
  // then finds the buffer incomplete and leaves the existing tiles as they are.
  PixelData.clear();
  PixelData.shrink_to_fit();
}

void TMapTexture::UploadFile(std::int64_t& OutWidth, std::int64_t& OutHeight) {
  Tiles.clear();
  // Added before loading, so a failed load still leaves one tile, with empty extents, and Width
  // and Height keep their former values.
  auto& tile = AddTile({});
  int width = 0, height = 0;
  // A file that cannot be read leaves the tile without texture, silently.
  if (!gfx::LoadTextureFromFile(*tile.Texture, FileName, ColorKey, width, height))
    return;
  Width = static_cast<std::uint32_t>(width);
  Height = static_cast<std::uint32_t>(height);
  OutWidth = width;
  OutHeight = height;
  tile.Extents = MakeMapExtents(0, 0, width, height);
}

bool TMapTexture::UploadSingle(std::uint32_t TextureWidth, std::uint32_t TextureHeight, bool Fits) {
  if (!IsPowerOfTwo(Width) || !IsPowerOfTwo(Height) || !Fits) {
    PixelData = ResamplePixels(std::move(PixelData), Width, Height, TextureWidth, TextureHeight,
                               BytesPerPixel, false);
    // The extents and the size reported to callers now count resampled pixels: an image of 600 x
    // 400 becomes 1024 x 512.
    Width = TextureWidth;
    Height = TextureHeight;
  }
  Tiles.clear();
  auto& tile = AddTile(MakeMapExtents(0, 0, Width, Height));
  tile.Blocks = ShownTexelBlocks(PixelData.data(), TextureWidth, TextureHeight);
  // The texture is filled only once it has been created; PixelData by now has exactly the
  // texture's dimensions.
  return tile.Texture->Create(static_cast<int>(TextureWidth), static_cast<int>(TextureHeight)) &&
         tile.Texture->Fill(PixelData.data(), static_cast<int>(TextureWidth * BytesPerPixel));
}

bool TMapTexture::UploadTiles(std::uint32_t TileWidth, std::uint32_t TileHeight) {
  // Passing the tile size as the limit gives the same tile size that Upload computed, now with the
  // column and row counts.
  const TTileLayout layout = TextureTileLayout(Width, Height, TileWidth, TileHeight);
  TileColumns = static_cast<std::int32_t>(layout.Columns);
  Tiles.clear();
  const std::size_t rowBytes = static_cast<std::size_t>(TileWidth) * BytesPerPixel;
  // Parts of edge tiles beyond the image stay transparent black, so they never show.
  std::vector<std::uint8_t> buffer(rowBytes * TileHeight);
  // Tiles run row by row, so the tile at a column and row has index row * TileColumns + column.
  for (std::uint32_t v = 0; v < layout.Columns * layout.Rows; ++v) {
    const std::uint32_t left = (v % layout.Columns) * TileWidth;
    const std::uint32_t top = (v / layout.Columns) * TileHeight;
    // Extents span the whole tile even past the image edge: for a 1300 wide image, the second 1024
    // tile covers 1024 to 2048 but receives only 276 columns of pixels.
    auto& tile = AddTile(MakeMapExtents(left, top, left + TileWidth, top + TileHeight));
    // The buffer is shared by all tiles; without clearing, a narrower edge tile would show texels
    // of the one before it.
    std::fill(buffer.begin(), buffer.end(), 0);
    const std::uint32_t copyWidth = std::min(TileWidth, Width - left);
    const std::uint32_t copyHeight = std::min(TileHeight, Height - top);
    for (std::uint32_t y = 0; y < copyHeight; ++y)
      std::memcpy(&buffer[y * rowBytes],
                  &PixelData[((static_cast<std::size_t>(top) + y) * Width + left) * BytesPerPixel],
                  static_cast<std::size_t>(copyWidth) * BytesPerPixel);
    tile.Blocks = ShownTexelBlocks(buffer.data(), TileWidth, TileHeight);
    // The first failure ends the upload, and the tiles added so far stay in the list.
    if (!tile.Texture->Create(static_cast<int>(TileWidth), static_cast<int>(TileHeight)) ||
        !tile.Texture->Fill(buffer.data(), static_cast<int>(rowBytes)))
      return false;
  }
  return true;
}

// Size and filters are kept, but a texture made from a buffer needs new PixelData before Upload
// can fill the list again.
void ReleaseTextureTiles(TMapTexture* Texture) {
  if (Texture)
    Texture->Tiles.clear();
}

TTextureFilter ChooseTextureFilter(std::int32_t Quality) {
  if (!QuadFiltersSupported())
    return TTextureFilter::Linear;
  if (Quality == 0)
    return TTextureFilter::GaussianQuad;
  if (Quality == 1)
    return TTextureFilter::PyramidalQuad;
  return TTextureFilter::Linear;
}

// The 0 for a null device makes TextureTileLayout return an empty grid.
std::int32_t GetMaxTextureWidth(const gfx::Device* Device) {
  return Device ? Device->MaxTextureSize() : 0;
}

std::int32_t GetMaxTextureHeight(const gfx::Device* Device) {
  return Device ? Device->MaxTextureSize() : 0;
}

void CreateColorTexture(std::unique_ptr<gfx::Texture>& Texture, const gfx::DeviceColor* Colors,
                        int Width, int Height) {
  // The old texture goes first, so the caller never keeps a stale picture when there is no device
  // or creation fails.
  Texture.reset();
  if (!MapDevice())
    return;  // no device at all: already reported when its creation failed
  Texture = std::make_unique<gfx::Texture>();
  if (!Texture->Create(Width, Height) ||
      !Texture->Fill(reinterpret_cast<const std::uint8_t*>(Colors),
                     Width * static_cast<int>(sizeof(gfx::DeviceColor)))) {
    Texture.reset();
    ShowOutOfTextureMemory();
  }
}

}  // namespace sq

/*
 * Loads a whole TIFF file into memory and unpacks the strips of its first image into 24-bit
 * blue-green-red pixels. LoadFromFile gathers raw or LZW-decoded rows in one buffer and marks
 * those that came out complete; a second pass undoes horizontal differencing where it applies and
 * lets ConvertRow write each marked row, through the table from MakePalette for depths up to 8
 * bits. Rows that could not be read stay black, and the call then returns false although the image
 * keeps the others.
 */
#include "products/tiffbmp.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <span>
#include <vector>

#include "foundations/globals.h"
#include "products/data.h"
#include "products/ifd_module.h"
#include "products/lzw_module.h"

namespace sq {

TTiffReaderState TiffReaderState;

namespace {

constexpr std::uint32_t CompressionNone = 1;
constexpr std::uint32_t CompressionLZW = 5;
constexpr std::uint32_t PhotometricWhiteIsZero = 0;
constexpr std::uint32_t PhotometricPalette = 3;

using TColorTable = std::vector<std::array<std::uint8_t, 3>>;  // blue, green, red

std::array<std::uint8_t, 3> Grey(int V) {
  return {std::uint8_t(V), std::uint8_t(V), std::uint8_t(V)};
}

// The colours of the index values of 1-, 4- and 8-bit images.
TColorTable MakePalette(const TIFD& Ifd) {
  const bool whiteIsZero = Ifd.Photometric == PhotometricWhiteIsZero;
  TColorTable table;
  // A palette image without a colour map falls through to the grey ramps below. The table gets
  // 2^bits entries (16 for 4 bits), so no index taken from a row can pass its end.
  if (Ifd.Photometric == PhotometricPalette && Ifd.HasColorMap && Ifd.BitsPerPixel <= 8) {
    table.resize(std::size_t(1) << Ifd.BitsPerPixel);
    for (std::size_t c = 0; c < table.size(); ++c)
      table[c] = {Ifd.ColorMapValue(c, 2), Ifd.ColorMapValue(c, 1), Ifd.ColorMapValue(c, 0)};
    return table;
  }
  switch (Ifd.BitsPerPixel) {
    case 1: return whiteIsZero ? TColorTable{Grey(255), Grey(0)} : TColorTable{Grey(0), Grey(255)};
    // Sixteen greys in steps of 16: index 0 gives 15 and index 15 gives 255; with white as zero
    // the order is reversed, so index 0 gives 255.
    case 4:
      table.resize(16);
      for (int c = 0; c < 16; ++c)
        table[std::size_t(whiteIsZero ? 15 - c : c)] = Grey(16 * c + 15);
      return table;
    case 8:
      table.resize(256);
      for (int c = 0; c < 256; ++c)
        table[std::size_t(whiteIsZero ? 255 - c : c)] = Grey(c);
      return table;
    default: return table;
  }
}

// Each byte holds the difference from the same channel of the pixel to its left, so the sum runs
// left to right from the second pixel. Sums wrap at 256: the 8-bit samples 250, 10, 1 become 250,
// 4, 5. It works in place, so it must run just once per row.
void UndoPredictor(std::uint8_t* Row, std::size_t Width, std::size_t BytesPerPixel) {
  for (std::size_t i = BytesPerPixel; i < Width * BytesPerPixel; ++i)
    Row[i] = std::uint8_t(Row[i] + Row[i - BytesPerPixel]);
}

// One row of file samples into blue, green, red.
void ConvertRow(const TIFD& Ifd, const TColorTable& Palette, const std::uint8_t* In,
                std::uint8_t* Out) {
  const std::uint32_t width = Ifd.ImageWidth;
  for (std::uint32_t x = 0; x < width; ++x, Out += 3) {
    switch (Ifd.BitsPerPixel) {
      case 24:
      case 32: {
        const std::uint8_t* p = In + std::size_t(x) * (Ifd.BitsPerPixel / 8);
        Out[0] = p[2];
        Out[1] = p[1];
        Out[2] = p[0];
        continue;
      }
      case 8: {
        const auto& c = Palette[In[x]];
        std::copy(c.begin(), c.end(), Out);
        continue;
      }
      case 4: {
        // The left pixel of a pair sits in the high half: byte 0x3A gives index 3 for even x and
        // 10 for odd x.
        const std::uint8_t byte = In[x / 2];
        const auto& c = Palette[x % 2 ? byte & 15 : byte >> 4];
        std::copy(c.begin(), c.end(), Out);
        continue;
      }
      default: {
        const auto& c = Palette[(In[x / 8] >> (7 - x % 8)) & 1];
        std::copy(c.begin(), c.end(), Out);
      }
    }
  }
}

// ConvertRow takes a sample of up to 8 bits as one palette index, hence the single sample per
// pixel; at 24 and 32 bits it copies whole bytes, hence 8 bits per sample.
bool SupportedDepth(const TIFD& Ifd) {
  switch (Ifd.BitsPerPixel) {
    case 1:
    case 4:
    case 8: return Ifd.SamplesPerPixel == 1;
    case 24:
    case 32: return Ifd.BitsPerSample == 8;
    default: return false;
  }
}

}  // namespace

bool TTIFFBitMap::LoadFromFile(const std::string& FileName) {
  // The early returns below leave this 1 x 1 image, not the picture of a previous load.
  Image = QImage(1, 1, QImage::Format_BGR888);
  std::ifstream file(FileName, std::ios::binary | std::ios::ate);
  if (!file) {
    if (TiffReaderState.BeepHook)
      TiffReaderState.BeepHook();
    return false;
  }
  const std::streamoff size = file.tellg();
  if (size < 8 || size > MaxImageFileBytes)
    return false;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(buffer.data()), size);
  if (file.gcount() < size) {
    ShowMessage("File not quite readed");
    buffer.resize(static_cast<std::size_t>(file.gcount()));
  }
  const std::span<const std::uint8_t> bytes(buffer);
  const std::uint32_t first =
      bytes.size() >= 8 ? std::uint32_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24)
                        : 0;
  const TIFD ifd(bytes, first);
  const std::uint32_t width = ifd.ImageWidth, height = ifd.ImageLength;
  std::uint32_t rowsDone = 0;
  if (width > 0 && height > 0 && ImageSizeAllowed(width, height) && SupportedDepth(ifd)) {
    Image = QImage(int(width), int(height), QImage::Format_BGR888);
    Image.fill(Qt::black);
    const TColorTable palette = MakePalette(ifd);
    // Rows are padded to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2 bytes.
    const std::size_t rowBytes = (std::size_t(width) * ifd.BitsPerPixel + 7) / 8;
    const std::uint32_t rowsPerStrip =
        ifd.RowsPerStrip == 0 || ifd.RowsPerStrip > height ? height : ifd.RowsPerStrip;
    // Horizontal differencing belongs to LZW strips; uncompressed strips hold the samples.
    const bool predictor =
        ifd.Predictor && ifd.BitsPerPixel >= 8 && ifd.Compression == CompressionLZW;
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> rowReady(height, 0);
    if (ifd.Compression == CompressionNone) {
      rows.assign(rowBytes * height, 0);
      for (std::uint32_t s = 0; s < ifd.StripCount; ++s) {
        const std::size_t offset = ifd.StripOffsetTable[s];
        for (std::uint32_t r = 0; r < rowsPerStrip; ++r) {
          const std::size_t y = std::size_t(s) * rowsPerStrip + r;
          const std::size_t at = offset + std::size_t(r) * rowBytes;
          // The comparison of at with the size comes first because the unsigned subtraction after
          // it would wrap. A row cut off by the end of the file ends its strip, but the next strip
          // is still tried.
          if (y >= height || at > bytes.size() || bytes.size() - at < rowBytes)
            break;
          std::copy_n(bytes.begin() + std::ptrdiff_t(at), rowBytes,
                      rows.begin() + std::ptrdiff_t(y * rowBytes));
          rowReady[y] = 1;
        }
      }
    } else if (ifd.Compression == CompressionLZW) {
      rows.assign(rowBytes * height, 0);
      TLZW lzw;
      for (std::uint32_t s = 0; s < ifd.StripCount; ++s) {
        const std::size_t firstRow = std::size_t(s) * rowsPerStrip;
        const std::size_t offset = ifd.StripOffsetTable[s];
        if (firstRow >= height || offset >= bytes.size())
          continue;
        const std::size_t length =
            std::min<std::size_t>(ifd.StripByteCountTable[s], bytes.size() - offset);
        const std::size_t stripRows = std::min<std::size_t>(rowsPerStrip, height - firstRow);
        const std::size_t written =
            lzw.Decode(bytes.subspan(offset, length),
                       std::span(rows).subspan(firstRow * rowBytes, stripRows * rowBytes));
        // The division counts whole rows only: 250 bytes written at 100 per row mark two, and the
        // half-filled third stays black.
        for (std::size_t r = 0; r < written / rowBytes; ++r)
          rowReady[firstRow + r] = 1;
      }
    }
    // Any other compression leaves rows empty, so nothing is converted and the row count below
    // reports the failure.
    for (std::uint32_t y = 0; y < height && !rows.empty(); ++y) {
      if (!rowReady[y])
        continue;
      std::uint8_t* row = rows.data() + std::size_t(y) * rowBytes;
      if (predictor)
        UndoPredictor(row, width, ifd.BitsPerPixel / 8);
      ConvertRow(ifd, palette, row, Image.scanLine(int(y)));
      ++rowsDone;
    }
  }
  if (rowsDone < height || height == 0) {
    ShowMessage("Picture reading failed!");
    return false;
  }
  return true;
}

}  // namespace sq

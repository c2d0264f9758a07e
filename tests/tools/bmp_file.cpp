/*
 * Reads and writes uncompressed 24- and 32-bit BMP files. In memory the top row comes first, while
 * a file may hold its rows in either order and pads each to a multiple of four bytes. ReadBmp
 * checks the headers and the file's size before it changes the caller's bitmap, then turns the
 * rows the right way up; WriteBmp builds a whole file in memory and writes it at once. Both report
 * failure by throwing std::runtime_error with the path in its text.
 */
#include "bmp_file.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

namespace sqtest {

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiBitfields = 3;
// A 32-bit bitmap of 4,095 × 4,095 pixels (the encoder's largest picture) with room for headers.
constexpr std::uintmax_t MaxFileSize = 4096u * 4095u * 4u + 4096u;

// Joins four bytes, low byte first: 54, 0, 0, 0 gives 54. The last byte is cast because shifting
// an int by 24 could reach its sign bit. The caller must make sure that at + 3 lies inside the
// data.
std::uint32_t Read32(const std::vector<std::uint8_t>& data, std::size_t at) {
  return data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
         static_cast<std::uint32_t>(data[at + 3]) << 24;
}

std::uint16_t Read16(const std::vector<std::uint8_t>& data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

void Put32(std::vector<std::uint8_t>& data, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Put16(std::vector<std::uint8_t>& data, std::uint16_t value) {
  data.push_back(static_cast<std::uint8_t>(value));
  data.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Rounds a row up to a multiple of four bytes: 5 pixels of 24 bits are 15 bytes and take 16. Rows
// of 32-bit pixels need no padding.
std::size_t PaddedRowBytes(int width, int bitsPerPixel) {
  return (static_cast<std::size_t>(width) * (bitsPerPixel / 8) + 3) / 4 * 4;
}

}  // namespace

Bitmap::Bitmap(int width, int height, int bitsPerPixel)
    : Width(width),
      Height(height),
      BitsPerPixel(bitsPerPixel),
      Pixels(static_cast<std::size_t>(width) * height * (bitsPerPixel / 8)) {}

// The bytes are stored blue, green, red, as in the file; a 32-bit pixel's fourth byte is left as
// it was.
void Bitmap::SetPixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint8_t* pixel = Pixel(x, y);
  pixel[0] = b;
  pixel[1] = g;
  pixel[2] = r;
}

// A failure in the checks leaves the bitmap untouched, but a read that fails among the rows leaves
// it with its new size and part of the picture.
void ReadBmp(const std::filesystem::path& path, Bitmap& bitmap) {
  const auto fail = [&](const std::string& why) {
    return std::runtime_error(path.string() + ": " + why);
  };
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  std::ifstream file(path, std::ios::binary);
  if (error || !file)
    throw fail("cannot open the file");
  if (size > MaxFileSize)
    throw fail("the file is too large");
  std::vector<std::uint8_t> headers(FileHeaderSize + InfoHeaderSize);
  if (size < headers.size() ||
      !file.read(reinterpret_cast<char*>(headers.data()),
                 static_cast<std::streamsize>(headers.size())) ||
      headers[0] != 'B' || headers[1] != 'M')
    throw fail("not a BMP file");
  const std::uint32_t pixelOffset = Read32(headers, 10);
  const std::uint32_t headerSize = Read32(headers, 14);
  const auto width = static_cast<std::int32_t>(Read32(headers, 18));
  // The height is signed: a negative one means that the file's top row comes first.
  const auto height = static_cast<std::int32_t>(Read32(headers, 22));
  const int bitsPerPixel = Read16(headers, 28);
  const std::uint32_t compression = Read32(headers, 30);
  if (headerSize < InfoHeaderSize)
    throw fail("unsupported BMP header");
  if (bitsPerPixel != 24 && bitsPerPixel != 32)
    throw fail("not a 24- or 32-bit bitmap");
  if (compression != BiRgb && !(compression == BiBitfields && bitsPerPixel == 32))
    throw fail("compressed bitmaps are not supported");
  // INT32_MIN is refused because its negation below would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN)
    throw fail("invalid bitmap size");
  const bool bottomUp = height > 0;
  const int rows = bottomUp ? height : -height;
  const std::size_t rowBytes = PaddedRowBytes(width, bitsPerPixel);
  // Checked before sizing the bitmap: the pixel rows must all lie inside the file.
  if (pixelOffset > size || (size - pixelOffset) / rowBytes < static_cast<std::size_t>(rows))
    throw fail("the file is truncated");

  // The bitmap's pixel buffer is kept when the size stays the same, so reading frame after
  // frame into one bitmap allocates nothing.
  bitmap.Width = width;
  bitmap.Height = rows;
  bitmap.BitsPerPixel = bitsPerPixel;
  bitmap.Pixels.resize(static_cast<std::size_t>(bitmap.Stride()) * static_cast<std::size_t>(rows));
  file.seekg(pixelOffset);
  for (int row = 0; row < rows; ++row) {
    // In a bottom-up file of 10 rows, file row 0 goes to bitmap row 9; in a top-down file the rows
    // keep their places.
    char* target = reinterpret_cast<char*>(bitmap.Pixel(0, bottomUp ? rows - 1 - row : row));
    if (!file.read(target, bitmap.Stride()) ||
        !file.ignore(static_cast<std::streamsize>(rowBytes) - bitmap.Stride()))
      throw fail("cannot read the file");
  }
}

// The height is written as a positive number, so the rows must follow from the bottom one up.
void WriteBmp(const std::filesystem::path& path, const Bitmap& bitmap) {
  const std::size_t rowBytes = PaddedRowBytes(bitmap.Width, bitmap.BitsPerPixel);
  const std::size_t imageBytes = rowBytes * static_cast<std::size_t>(bitmap.Height);
  std::vector<std::uint8_t> data;
  data.reserve(FileHeaderSize + InfoHeaderSize + imageBytes);
  data.push_back('B');
  data.push_back('M');
  Put32(data, static_cast<std::uint32_t>(FileHeaderSize + InfoHeaderSize + imageBytes));
  Put32(data, 0);
  // The pixels start right after the two headers, at byte 14 + 40 = 54.
  Put32(data, FileHeaderSize + InfoHeaderSize);
  Put32(data, InfoHeaderSize);
  Put32(data, static_cast<std::uint32_t>(bitmap.Width));
  Put32(data, static_cast<std::uint32_t>(bitmap.Height));
  Put16(data, 1);
  Put16(data, static_cast<std::uint16_t>(bitmap.BitsPerPixel));
  Put32(data, BiRgb);
  Put32(data, static_cast<std::uint32_t>(imageBytes));
  Put32(data, 2835);  // 72 dots per inch
  Put32(data, 2835);
  Put32(data, 0);
  Put32(data, 0);
  for (int y = bitmap.Height - 1; y >= 0; --y) {
    const std::uint8_t* row = bitmap.Pixels.data() + y * bitmap.Stride();
    data.insert(data.end(), row, row + bitmap.Stride());
    // Pads the row with zeros; a 24-bit row of 5 pixels gets one.
    data.resize(data.size() + rowBytes - static_cast<std::size_t>(bitmap.Stride()), 0);
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // The stream also stays failed when the file could not be opened, so this one check covers both
  // the opening and the write.
  if (!file)
    throw std::runtime_error(path.string() + ": cannot write the file");
}

}  // namespace sqtest

#pragma once
// Reading and writing uncompressed 24- and 32-bit BMP files for the encoder's tests and its
// folder-encoding tool.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/mpeg/mpegimg.h"

namespace sqtest {

// Pixels top row first, blue, green, red (and one unused byte at 32 bits per pixel).
struct Bitmap {
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 24;
  std::vector<std::uint8_t> Pixels;

  Bitmap() = default;
  Bitmap(int width, int height, int bitsPerPixel = 24);

  std::ptrdiff_t Stride() const { return static_cast<std::ptrdiff_t>(Width) * (BitsPerPixel / 8); }
  std::uint8_t* Pixel(int x, int y) {
    return Pixels.data() + y * Stride() + x * (BitsPerPixel / 8);
  }
  void SetPixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  sq::TMpegBitmap View() const { return {Width, Height, BitsPerPixel, Pixels.data(), Stride()}; }
};

// Reads a BI_RGB (or 32-bit BI_BITFIELDS) bitmap of 24 or 32 bits per pixel into bitmap,
// reusing its pixel buffer; throws std::runtime_error naming the file and what is wrong with it.
void ReadBmp(const std::filesystem::path& path, Bitmap& bitmap);

// Writes a bottom-up BI_RGB bitmap; throws std::runtime_error when the file cannot be written.
void WriteBmp(const std::filesystem::path& path, const Bitmap& bitmap);

}  // namespace sqtest

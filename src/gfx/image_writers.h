#pragma once
// Image files from device pixels, in the nine formats a map capture can be saved in. The pixels
// are taken as opaque (a back buffer's alpha is whatever blending left there): formats with an
// alpha channel get it fully opaque.

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "gfx/device_types.h"

namespace sq::gfx {

// The file formats by their stored number; the number is what jobs and captures pass around.
enum class ImageFileFormat {
  Bmp = 0,
  Jpeg = 1,
  Tga = 2,
  Png = 3,
  Dds = 4,
  Ppm = 5,
  Dib = 6,
  Hdr = 7,
  Pfm = 8
};
constexpr int kImageFileFormatCount = 9;

// Device colours of a width x height image, row after row with the TOP row first and no gaps
// between rows (what Device::ReadPixels gives). The pixels stay the caller's.
struct TopDownImage {
  int width = 0;
  int height = 0;
  std::span<const DeviceColor> pixels;
};

// Fills Out with Count rows of an image from row First on, as a TopDownImage holds them.
using ImageRowReader = std::function<void(int First, int Count, std::span<DeviceColor> Out)>;

// Writes the image to fileName in the format numbered formatIndex (ImageFileFormat). The file
// appears whole or not at all: the bytes go to a temporary file beside it, renamed over it once
// complete. False, with the reason in error and any earlier file of that name untouched, when
// the index is out of range, the name or the image is empty, the pixels do not match the size,
// the image is too large for the format, or the file cannot be written.
bool SaveImageFile(const TopDownImage& Image, int FormatIndex, const std::string& FileName,
                   std::string& Error);
// The same for a Width x Height image read a stripe of rows at a time while it is written, so that
// a large one is never held whole: each row is read once.
bool SaveImageFile(int Width, int Height, const ImageRowReader& ReadRows, int FormatIndex,
                   const std::string& FileName, std::string& Error);

}  // namespace sq::gfx

#pragma once
// PNG files through libpng: the overlay reader that blends a PNG with its alpha channel over
// what a bitmap already shows (the hourly forecast graph), and the plain RGBA decoder behind the
// product image reader. One image at a time; main thread.

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

namespace sq {

// The overlay reader's image: rows top-down, Width x BytesPerPixel bytes each; a pixel is grey or
// red, green, blue, then an inverted alpha (0 opaque, 255 transparent) when ColorType has one,
// in 8-bit samples or 16-bit ones stored low byte first.
struct TPngImageState {
  std::uint32_t Width = 0, Height = 0;
  int ColorType = 0, BitDepth = 0;
  std::uint32_t BytesPerPixel = 0;
  std::vector<std::uint8_t> Image;
  std::vector<std::uint8_t*> Rows;
};
extern TPngImageState PngImage;

// Reads FileName into PngImage. Raises EInOutError "Error Opening File " + FileName + "!" when
// the file cannot be opened and "Error Reading File!" when it is no PNG libpng can read or its
// size is beyond the image limit.
void ReadPngImage(const std::string& FileName);
// Blends PngImage over the Rect of Canvas (a 24-bit image): grey and colour, 8- and 16-bit, each
// by its alpha.
void DrawPngImage(QImage& Canvas, const QRect& Rect);
// Allocates PngImage's buffer and row table for its size.
void AllocPngRows();
// Sizes Bitmap to the PNG and blends the PNG over it; raises as ReadPngImage.
void LoadPngOverlay(const std::string& FileName, QImage& Bitmap);

// The PNG as 8-bit red, green, blue, alpha (Format_RGBA8888); raises as ReadPngImage.
QImage ReadPngRgba(const std::string& FileName);

}  // namespace sq

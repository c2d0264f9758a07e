#pragma once
// The pictures of the MPEG-1 video encoder: 8-bit sample planes and the Y, Cr, Cb picture
// converted from a bitmap.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sq {

// A bitmap as the encoder reads it (a view; the pixels stay with the caller): rows from top to
// bottom, Stride bytes apart, each pixel stored blue, green, red (and one unused byte at 32 bits
// per pixel), as in a device-independent bitmap's rows.
struct TMpegBitmap {
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 24;
  const std::uint8_t* Pixels = nullptr;
  std::ptrdiff_t Stride = 0;
};

// One 8-bit sample plane. The buffer covers the padded size (the picture size rounded up to
// whole macroblocks); the padding repeats the nearest edge sample, so reading the buffer directly
// gives what a read with the coordinates clamped to the picture would.
class TImageBW {
public:
  TImageBW();

  // Stores the picture size and pads it to multiples of 16, at least MinPaddedWidth ×
  // MinPaddedHeight; the buffer is reallocated only when the size changes.
  void SetSize(int Width, int Height, int MinPaddedWidth = 0, int MinPaddedHeight = 0);

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  int PaddedWidth() const { return PaddedWidth_; }
  int PaddedHeight() const { return PaddedHeight_; }

  // Row Y of the padded buffer (PaddedWidth samples, the next row PaddedWidth further on).
  const std::uint8_t* Row(int Y) const {
    return Buffer_.data() + static_cast<std::size_t>(Y) * PaddedWidth_;
  }
  std::uint8_t* Row(int Y) { return Buffer_.data() + static_cast<std::size_t>(Y) * PaddedWidth_; }

  // Repeats the edge samples of the picture over the padding.
  void FillPadding();

private:
  int Width_ = 0;
  int Height_ = 0;
  int PaddedWidth_ = 0;
  int PaddedHeight_ = 0;
  std::vector<std::uint8_t> Buffer_;
};

// One picture: luminance at full size, Cr and Cb at half width and half height.
class TMpegImage {
public:
  // Sizes the three planes for a Width × Height picture.
  void SetSize(int Width, int Height);
  // Converts a bitmap of the picture's size and 24 or 32 bits per pixel into the three planes.
  void Assign(const TMpegBitmap& Bitmap);

  TImageBW Y;
  TImageBW Cr;
  TImageBW Cb;
};

// The luminance of one pixel: round(0.2578125 R + 0.50703125 G + 0.09453125 B) + 16, halves to
// even.
std::uint8_t MpegLuminance(int R, int G, int B);

// The chrominance of one pixel in studio range (16 … 240): (112 B − 38 R − 74 G) ÷ 256 + 128
// and (112 R − 94 G − 18 B) ÷ 256 + 128, rounded to nearest; grey gives 128.
std::uint8_t MpegCb(int R, int G, int B);
std::uint8_t MpegCr(int R, int G, int B);

}  // namespace sq

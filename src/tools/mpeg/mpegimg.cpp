#include "tools/mpeg/mpegimg.h"

#include <algorithm>
#include <cstring>

namespace sq {

namespace {

int RoundUp16(int Value) { return (Value + 15) / 16 * 16; }

// The value every new buffer starts with: neutral grey, so that a chroma plane no bitmap column
// writes (a picture one pixel wide) carries no colour.
constexpr std::uint8_t InitialSample = 128;

}  // namespace

TImageBW::TImageBW() { SetSize(64, 64); }

void TImageBW::SetSize(int Width, int Height, int MinPaddedWidth, int MinPaddedHeight) {
  const int paddedWidth = RoundUp16(std::max(Width, MinPaddedWidth));
  const int paddedHeight = RoundUp16(std::max(Height, MinPaddedHeight));
  if (Width == Width_ && Height == Height_ && paddedWidth == PaddedWidth_ &&
      paddedHeight == PaddedHeight_)
    return;
  Width_ = Width;
  Height_ = Height;
  PaddedWidth_ = paddedWidth;
  PaddedHeight_ = paddedHeight;
  Buffer_.assign(static_cast<std::size_t>(PaddedWidth_) * PaddedHeight_, InitialSample);
}

void TImageBW::ReadBlock(int X, int Y, std::array<int, 64>& Block) const {
  for (int r = 0; r < 8; ++r) {
    const std::uint8_t* row = Row(Y + r) + X;
    for (int c = 0; c < 8; ++c)
      Block[r * 8 + c] = row[c];
  }
}

void TImageBW::FillPadding() {
  for (int y = 0; y < Height_; ++y) {
    std::uint8_t* row = Row(y);
    std::fill(row + Width_, row + PaddedWidth_, row[Width_ - 1]);
  }
  for (int y = Height_; y < PaddedHeight_; ++y)
    std::memcpy(Row(y), Row(Height_ - 1), static_cast<std::size_t>(PaddedWidth_));
}

void TMpegImage::SetSize(int Width, int Height) {
  Y.SetSize(Width, Height);
  // The chroma planes must cover half the luminance macroblock grid even where halving the
  // picture size truncates (a width of 1 or 33 has fewer chroma columns than its blocks need).
  const int chromaWidth = std::max(1, Width / 2);
  const int chromaHeight = std::max(1, Height / 2);
  Cr.SetSize(chromaWidth, chromaHeight, Y.PaddedWidth() / 2, Y.PaddedHeight() / 2);
  Cb.SetSize(chromaWidth, chromaHeight, Y.PaddedWidth() / 2, Y.PaddedHeight() / 2);
}

std::uint8_t MpegLuminance(int R, int G, int B) {
  // 0.2578125, 0.50703125 and 0.09453125 are exactly 330, 649 and 121 divided by 1280.
  const unsigned scaled = 330u * static_cast<unsigned>(R) + 649u * static_cast<unsigned>(G) +
                          121u * static_cast<unsigned>(B);
  unsigned value = scaled / 1280;
  const unsigned rest = scaled - value * 1280;
  value += static_cast<unsigned>(rest > 640) | (static_cast<unsigned>(rest == 640) & value);
  return static_cast<std::uint8_t>(value + 16);
}

// Studio-range chroma (16 … 240 for colours within the RGB cube), the scale every MPEG-1
// decoder assumes: the 8-bit fixed-point matrix of ITU-R BT.601, each row summing to 0 so
// that grey stays at 128 exactly. Chroma scaled over the full 0 … 255 range instead would come
// out of every decoder about 12 % too strong.
std::uint8_t MpegCb(int R, int G, int B) {
  return static_cast<std::uint8_t>(((112 * B - 38 * R - 74 * G + 128) >> 8) + 128);
}

std::uint8_t MpegCr(int R, int G, int B) {
  return static_cast<std::uint8_t>(((112 * R - 94 * G - 18 * B + 128) >> 8) + 128);
}

namespace {

// The conversion for one pixel size, so that the compiler knows the step from pixel to pixel.
template <int BytesPerPixel>
void Convert(const TMpegBitmap& Bitmap, TMpegImage& Image) {
  for (int row = 0; row < Bitmap.Height; ++row) {
    const std::uint8_t* pixel = Bitmap.Pixels + row * Bitmap.Stride;
    std::uint8_t* luma = Image.Y.Row(row);
    for (int c = 0; c < Bitmap.Width; ++c, pixel += BytesPerPixel)
      luma[c] = MpegLuminance(pixel[2], pixel[1], pixel[0]);
  }
  // Chroma comes from the average of each odd column and the column before it, with no vertical
  // averaging. Converting rows from the last to the first, each chroma row ends up with the values
  // of image row 2k (the writes clamp, so that holds for the last chroma row too): only those rows
  // are converted.
  for (int k = 0; k < Image.Cb.Height() && 2 * k < Bitmap.Height; ++k) {
    const std::uint8_t* pixel = Bitmap.Pixels + 2 * k * Bitmap.Stride;
    std::uint8_t* cb = Image.Cb.Row(k);
    std::uint8_t* cr = Image.Cr.Row(k);
    for (int c = 1; c < Bitmap.Width; c += 2, pixel += 2 * BytesPerPixel) {
      const std::uint8_t* next = pixel + BytesPerPixel;
      const int r = (pixel[2] + next[2]) >> 1, g = (pixel[1] + next[1]) >> 1,
                b = (pixel[0] + next[0]) >> 1;
      cb[c / 2] = MpegCb(r, g, b);
      cr[c / 2] = MpegCr(r, g, b);
    }
  }
}

}  // namespace

void TMpegImage::Assign(const TMpegBitmap& Bitmap) {
  if (Bitmap.BitsPerPixel == 32)
    Convert<4>(Bitmap, *this);
  else
    Convert<3>(Bitmap, *this);
  Y.FillPadding();
  Cr.FillPadding();
  Cb.FillPadding();
}

}  // namespace sq

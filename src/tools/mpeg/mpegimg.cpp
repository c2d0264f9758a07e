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
  if (Width == Width_ && Height == Height_ && paddedWidth == PaddedWidth_ && paddedHeight == PaddedHeight_)
    return;
  Width_ = Width;
  Height_ = Height;
  PaddedWidth_ = paddedWidth;
  PaddedHeight_ = paddedHeight;
  Buffer_.assign(static_cast<std::size_t>(PaddedWidth_) * PaddedHeight_, InitialSample);
}

void TImageBW::SetSample(int X, int Y, std::uint8_t Value) { Row(ClampY(Y))[ClampX(X)] = Value; }

std::uint8_t TImageBW::Sample(int X, int Y) const { return Row(ClampY(Y))[ClampX(X)]; }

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
  const int scaled = 330 * R + 649 * G + 121 * B;
  int value = scaled / 1280;
  const int rest = scaled % 1280;
  if (rest > 640 || (rest == 640 && (value & 1)))
    ++value;
  return static_cast<std::uint8_t>(value + 16);
}

void TMpegImage::Assign(const TMpegBitmap& Bitmap) {
  const int bytesPerPixel = Bitmap.BitsPerPixel / 8;
  // Rows go from the last to the first, so each chroma row keeps the values of its even image
  // row; chroma comes from the average of each odd column and the column before it.
  for (int row = Bitmap.Height - 1; row >= 0; --row) {
    const std::uint8_t* pixel = Bitmap.Pixels + row * Bitmap.Stride;
    std::uint8_t* luma = Y.Row(row);
    int previousR = 0, previousG = 0, previousB = 0;
    for (int c = 0; c < Bitmap.Width; ++c, pixel += bytesPerPixel) {
      const int b = pixel[0], g = pixel[1], r = pixel[2];
      luma[c] = MpegLuminance(r, g, b);
      if (c & 1) {
        const int r2 = (r + previousR) >> 1, g2 = (g + previousG) >> 1, b2 = (b + previousB) >> 1;
        Cb.SetSample(c / 2, row / 2, static_cast<std::uint8_t>((63 * b2 - 21 * r2 - 42 * g2) / 128 + 128));
        Cr.SetSample(c / 2, row / 2, static_cast<std::uint8_t>((63 * r2 - 53 * g2 - 10 * b2) / 128 + 128));
      }
      previousR = r;
      previousG = g;
      previousB = b;
    }
  }
  Y.FillPadding();
  Cr.FillPadding();
  Cb.FillPadding();
}

}  // namespace sq

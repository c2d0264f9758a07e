#include "tools/mpeg/mpegimg.h"

#include <algorithm>
#include <cstring>

#include "tools/mpeg/mpegclones.h"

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
  // 0.2578125, 0.50703125 and 0.09453125 are exactly 330, 649 and 121 divided by 1280. The
  // quotient of the scaled sum plus a half is below 2^9, so its single-precision value is off by
  // under 2^-15 while a quotient that is not whole lies 1/1280 from the next whole one: it
  // truncates to the right value, and the conversion runs eight pixels at a time. A tie (the sum
  // plus a half divides exactly) rounded up to an odd value goes back down to the even one.
  const int halfUp = 330 * R + 649 * G + 121 * B + 640;
  int value = static_cast<int>(static_cast<float>(halfUp) / 1280.0f);
  value -= static_cast<int>(value * 1280 == halfUp) & value;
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
[[gnu::always_inline]] inline void Convert(const TMpegBitmap& Bitmap, TMpegImage& Image) {
  // In locals: a store through a sample pointer could otherwise change them, as far as the
  // compiler knows, and the loops would not run eight pixels at a time.
  const int width = Bitmap.Width, height = Bitmap.Height;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* pixels = Bitmap.Pixels + row * Bitmap.Stride;
    std::uint8_t* luma = Image.Y.Row(row);
    for (int c = 0; c < width; ++c) {
      const std::uint8_t* pixel = pixels + c * BytesPerPixel;
      luma[c] = MpegLuminance(pixel[2], pixel[1], pixel[0]);
    }
  }
  // Chroma comes from the average of each odd column and the column before it, with no vertical
  // averaging. Converting rows from the last to the first, each chroma row ends up with the values
  // of image row 2k (the writes clamp, so that holds for the last chroma row too): only those rows
  // are converted.
  const int chromaRows = std::min(Image.Cb.Height(), (height + 1) / 2);
  for (int k = 0; k < chromaRows; ++k) {
    const std::uint8_t* pixels = Bitmap.Pixels + 2 * k * Bitmap.Stride;
    std::uint8_t* cb = Image.Cb.Row(k);
    std::uint8_t* cr = Image.Cr.Row(k);
    for (int c = 0; c < width / 2; ++c) {
      const std::uint8_t* pixel = pixels + 2 * c * BytesPerPixel;
      const std::uint8_t* next = pixel + BytesPerPixel;
      const int r = (pixel[2] + next[2]) >> 1, g = (pixel[1] + next[1]) >> 1,
                b = (pixel[0] + next[0]) >> 1;
      cb[c] = MpegCb(r, g, b);
      cr[c] = MpegCr(r, g, b);
    }
  }
}

SQ_MPEG_VECTOR_CLONES void ConvertBitmap(const TMpegBitmap& Bitmap, TMpegImage& Image) {
  if (Bitmap.BitsPerPixel == 32)
    Convert<4>(Bitmap, Image);
  else
    Convert<3>(Bitmap, Image);
}

}  // namespace

void TMpegImage::Assign(const TMpegBitmap& Bitmap) {
  ConvertBitmap(Bitmap, *this);
  Y.FillPadding();
  Cr.FillPadding();
  Cb.FillPadding();
}

}  // namespace sq

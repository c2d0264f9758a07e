#include "products/png_unit.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "foundations/globals.h"
#include "products/data.h"

namespace sq {

TPngImageState PngImage;

namespace {

struct FileCloser {
  void operator()(std::FILE* File) const { std::fclose(File); }
};
using TFile = std::unique_ptr<std::FILE, FileCloser>;

enum class TPngLayout { Overlay, Rgba };

// The transformations of each layout after the header has been read.
void SetTransforms(png_structp Png, png_infop Info, TPngLayout Layout) {
  png_set_expand(Png);
  png_set_packing(Png);
  if (Layout == TPngLayout::Overlay) {
    png_set_invert_alpha(Png);
    png_set_swap(Png);
    return;
  }
  png_set_strip_16(Png);
  png_set_gray_to_rgb(Png);
  png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
}

// Decodes file into state with no C++ object alive across the library's jumps; false on any
// library error or an image beyond the size limit.
bool DecodePng(std::FILE* File, TPngLayout Layout, TPngImageState& State) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, File);
  png_read_info(png, info);
  if (!ImageSizeAllowed(png_get_image_width(png, info), png_get_image_height(png, info))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  SetTransforms(png, info, Layout);
  png_read_update_info(png, info);
  State.Width = png_get_image_width(png, info);
  State.Height = png_get_image_height(png, info);
  State.BitDepth = png_get_bit_depth(png, info);
  State.ColorType = png_get_color_type(png, info);
  State.BytesPerPixel = std::uint32_t(png_get_rowbytes(png, info) / State.Width);
  AllocPngRows();
  png_read_image(png, State.Rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void ReadPng(const std::string& FileName, TPngLayout Layout) {
  PngImage = {};
  const TFile file(std::fopen(FileName.c_str(), "rb"));
  if (!file)
    throw EInOutError("Error Opening File " + FileName + "!");
  if (!DecodePng(file.get(), Layout, PngImage)) {
    PngImage = {};
    throw EInOutError("Error Reading File!");
  }
}

}  // namespace

void AllocPngRows() {
  PngImage.Image.assign(std::size_t(PngImage.Height) * PngImage.Width * PngImage.BytesPerPixel, 0);
  PngImage.Rows.resize(PngImage.Height);
  for (std::uint32_t y = 0; y < PngImage.Height; ++y)
    PngImage.Rows[y] =
        PngImage.Image.data() + std::size_t(y) * PngImage.Width * PngImage.BytesPerPixel;
}

void ReadPngImage(const std::string& FileName) { ReadPng(FileName, TPngLayout::Overlay); }

void DrawPngImage(QImage& Canvas, const QRect& Rect) {
  // After the transformations a pixel holds grey or red, green, blue, then an inverted alpha
  // when the file has one; 16-bit samples are stored low byte first, and their high byte is
  // the 8-bit value drawn.
  const bool colour = (PngImage.ColorType & PNG_COLOR_MASK_COLOR) != 0;
  const bool alpha = (PngImage.ColorType & PNG_COLOR_MASK_ALPHA) != 0;
  const std::uint32_t sampleBytes = PngImage.BitDepth == 16 ? 2 : 1;
  const std::uint32_t bpp = PngImage.BytesPerPixel;
  if (bpp != ((colour ? 3 : 1) + (alpha ? 1 : 0)) * sampleBytes)
    return;  // no layout the reader hands over
  const int width = std::min<int>(int(PngImage.Width), Canvas.width() - Rect.left());
  const int height = std::min<int>(int(PngImage.Height), Canvas.height() - Rect.top());
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = PngImage.Rows[std::size_t(y)] + (sampleBytes - 1);
    std::uint8_t* out = Canvas.scanLine(Rect.top() + y) + std::ptrdiff_t(Rect.left()) * 3;
    for (int x = 0; x < width; ++x, in += bpp, out += 3) {
      const auto sample = [&](int Index) { return int(in[std::size_t(Index) * sampleBytes]); };
      const int a = alpha ? sample(colour ? 3 : 1) : 0;
      for (int c = 0; c < 3; ++c) {
        const int value = sample(colour ? 2 - c : 0);  // the canvas holds blue, green, red
        out[c] = std::uint8_t((a * out[c] + (255 - a) * value) / 255);
      }
    }
  }
}

void LoadPngOverlay(const std::string& FileName, QImage& Bitmap) {
  ReadPngImage(FileName);
  Bitmap = QImage(int(PngImage.Width), int(PngImage.Height), QImage::Format_BGR888);
  Bitmap.fill(Qt::black);
  DrawPngImage(Bitmap, QRect(0, 0, Bitmap.width(), Bitmap.height()));
  PngImage = {};
}

QImage ReadPngRgba(const std::string& FileName) {
  ReadPng(FileName, TPngLayout::Rgba);
  QImage image(int(PngImage.Width), int(PngImage.Height), QImage::Format_RGBA8888);
  for (std::uint32_t y = 0; y < PngImage.Height; ++y)
    std::copy_n(PngImage.Rows[y], std::size_t(PngImage.Width) * 4, image.scanLine(int(y)));
  PngImage = {};
  return image;
}

}  // namespace sq

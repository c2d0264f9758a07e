#include "gfx/image_writers.h"

#include "foundations/globals.h"
#include "foundations/output_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace sq::gfx {
namespace {

using Bytes = std::vector<unsigned char>;

// Little-endian header fields.
void PutU16(Bytes& Out, unsigned Value) {
  Out.push_back(static_cast<unsigned char>(Value & 0xFF));
  Out.push_back(static_cast<unsigned char>((Value >> 8) & 0xFF));
}
void PutU32(Bytes& Out, std::uint32_t Value) {
  for (int shift = 0; shift < 32; shift += 8)
    Out.push_back(static_cast<unsigned char>((Value >> shift) & 0xFF));
}
void PutText(Bytes& Out, const std::string& Text) {
  Out.insert(Out.end(), Text.begin(), Text.end());
}

unsigned char Red(DeviceColor Color) { return static_cast<unsigned char>((Color >> 16) & 0xFF); }
unsigned char Green(DeviceColor Color) { return static_cast<unsigned char>((Color >> 8) & 0xFF); }
unsigned char Blue(DeviceColor Color) { return static_cast<unsigned char>(Color & 0xFF); }

// The rows of the image being written, read a stripe at a time: each stripe once when rows are
// asked for from the top down or from the bottom up.
class ImageRows {
public:
  ImageRows(int Width, int Height, const ImageRowReader& ReadRows)
      : width(Width), height(Height), readRows_(ReadRows) {}

  std::span<const DeviceColor> Row(int Y) const {
    const auto columns = static_cast<std::size_t>(width);
    if (stripe_.empty() || Y < stripeFirst_ || Y >= stripeFirst_ + stripeRows_) {
      stripeRows_ = static_cast<int>(
          std::clamp<std::size_t>(StripeBytes / (columns * sizeof(DeviceColor)), 1, height));
      stripeFirst_ = Y / stripeRows_ * stripeRows_;
      const int rows = std::min(stripeRows_, height - stripeFirst_);
      stripe_.resize(static_cast<std::size_t>(rows) * columns);
      readRows_(stripeFirst_, rows, stripe_);
    }
    return std::span<const DeviceColor>(stripe_).subspan(
        static_cast<std::size_t>(Y - stripeFirst_) * columns, columns);
  }

  const int width, height;

private:
  static constexpr std::size_t StripeBytes = 512u << 10;
  const ImageRowReader& readRows_;
  mutable std::vector<DeviceColor> stripe_;
  mutable int stripeFirst_ = 0, stripeRows_ = 0;
};

// The channel bytes each format stores per pixel, in its order.
enum class PixelBytes { Rgb, Bgr, BgrOpaqueAlpha, RgbFloat, Rgbe };

std::size_t BytesPerPixel(PixelBytes Kind) {
  switch (Kind) {
    case PixelBytes::Rgb:
    case PixelBytes::Bgr: return 3;
    case PixelBytes::BgrOpaqueAlpha:
    case PixelBytes::Rgbe: return 4;
    case PixelBytes::RgbFloat: return 12;
  }
  return 0;
}

// Radiance's shared-exponent encoding of linear 0..1 values. A pixel's largest mantissa is at
// least 128, so no pixel looks like a run or run-length marker and flat scanlines read back as
// written.
void PutRgbe(float Red, float Green, float Blue, unsigned char* Out) {
  const float largest = std::max({Red, Green, Blue});
  if (largest < 1e-32f) {
    std::fill(Out, Out + 4, 0);
    return;
  }
  int exponent = 0;
  const float scale = std::frexp(largest, &exponent) * 256.0f / largest;
  Out[0] = static_cast<unsigned char>(Red * scale);
  Out[1] = static_cast<unsigned char>(Green * scale);
  Out[2] = static_cast<unsigned char>(Blue * scale);
  Out[3] = static_cast<unsigned char>(exponent + 128);
}

void PutFloat(float Value, unsigned char* Out) {
  const auto bits = std::bit_cast<std::uint32_t>(Value);
  for (int i = 0; i < 4; ++i)
    Out[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

void PutBgr(DeviceColor Color, unsigned char* Out) {
  Out[0] = Blue(Color);
  Out[1] = Green(Color);
  Out[2] = Red(Color);
}

// Puts the pixels of a row one after another, Step bytes apart, each through Put.
template <class PutPixel>
void PackPixels(std::span<const DeviceColor> Row, std::size_t Step, unsigned char* Out,
                PutPixel Put) {
  for (const DeviceColor color : Row) {
    Put(color, Out);
    Out += Step;
  }
}

// One image row in the format's pixel bytes; bytes past the pixels (row padding) are left as
// they are. The format is chosen once per row, not at every pixel: the rows of a large image are
// the bulk of an uncompressed file's writing.
void PackRow(const ImageRows& Image, int Y, PixelBytes Kind, unsigned char* Out) {
  const std::span<const DeviceColor> row = Image.Row(Y);
  const std::size_t step = BytesPerPixel(Kind);
  switch (Kind) {
    case PixelBytes::Rgb:
      PackPixels(row, step, Out, [](DeviceColor Color, unsigned char* At) {
        At[0] = Red(Color);
        At[1] = Green(Color);
        At[2] = Blue(Color);
      });
      break;
    case PixelBytes::Bgr: PackPixels(row, step, Out, PutBgr); break;
    case PixelBytes::BgrOpaqueAlpha:
      PackPixels(row, step, Out, [](DeviceColor Color, unsigned char* At) {
        PutBgr(Color, At);
        At[3] = 0xFF;
      });
      break;
    case PixelBytes::RgbFloat:
      PackPixels(row, step, Out, [](DeviceColor Color, unsigned char* At) {
        PutFloat(Red(Color) / 255.0f, At);
        PutFloat(Green(Color) / 255.0f, At + 4);
        PutFloat(Blue(Color) / 255.0f, At + 8);
      });
      break;
    case PixelBytes::Rgbe:
      PackPixels(row, step, Out, [](DeviceColor Color, unsigned char* At) {
        PutRgbe(Red(Color) / 255.0f, Green(Color) / 255.0f, Blue(Color) / 255.0f, At);
      });
      break;
  }
}

// An uncompressed format: a header, then every row in the format's pixel bytes, padded to a
// multiple of rowAlignment bytes, from the top or from the bottom.
struct RawLayout {
  Bytes header;
  PixelBytes pixels;
  bool bottomUp = false;
  std::size_t rowAlignment = 1;
};

std::size_t RowBytes(int Width, PixelBytes Kind, std::size_t Alignment) {
  const std::size_t bytes = static_cast<std::size_t>(Width) * BytesPerPixel(Kind);
  return (bytes + Alignment - 1) / Alignment * Alignment;
}

void WriteRaw(const ImageRows& Image, const RawLayout& Layout, std::FILE* File) {
  std::fwrite(Layout.header.data(), 1, Layout.header.size(), File);
  Bytes row(RowBytes(Image.width, Layout.pixels, Layout.rowAlignment), 0);
  for (int i = 0; i < Image.height; ++i) {
    PackRow(Image, Layout.bottomUp ? Image.height - 1 - i : i, Layout.pixels, row.data());
    std::fwrite(row.data(), 1, row.size(), File);
  }
}

// Windows bitmap, 24 bits per pixel, rows from the bottom padded to four bytes.
RawLayout BitmapLayout(const ImageRows& Image) {
  constexpr std::uint32_t kHeadersSize = 14 + 40;
  const auto imageSize =
      static_cast<std::uint32_t>(RowBytes(Image.width, PixelBytes::Bgr, 4) * Image.height);
  Bytes h;
  PutText(h, "BM");
  PutU32(h, kHeadersSize + imageSize);
  PutU32(h, 0);             // reserved
  PutU32(h, kHeadersSize);  // offset of the pixels
  PutU32(h, 40);            // info header size
  PutU32(h, static_cast<std::uint32_t>(Image.width));
  PutU32(h, static_cast<std::uint32_t>(Image.height));  // positive: bottom row first
  PutU16(h, 1);                                         // planes
  PutU16(h, 24);                                        // bits per pixel
  PutU32(h, 0);                                         // no compression
  PutU32(h, imageSize);
  PutU32(h, 2835);  // 72 dots per inch, as pixels per metre
  PutU32(h, 2835);
  PutU32(h, 0);  // colours used
  PutU32(h, 0);  // important colours
  return {std::move(h), PixelBytes::Bgr, true, 4};
}

// Truevision Targa, uncompressed true colour, 24 bits, top row first.
RawLayout TargaLayout(const ImageRows& Image) {
  Bytes h;
  h.push_back(0);           // no image id
  h.push_back(0);           // no colour map
  h.push_back(2);           // uncompressed true colour
  h.insert(h.end(), 5, 0);  // no colour map: its five bytes stay zero
  PutU16(h, 0);             // x origin
  PutU16(h, 0);             // y origin
  PutU16(h, static_cast<unsigned>(Image.width));
  PutU16(h, static_cast<unsigned>(Image.height));
  h.push_back(24);
  h.push_back(0x20);  // no alpha bits; origin at the top left
  return {std::move(h), PixelBytes::Bgr, false, 1};
}

// DirectDraw surface: one uncompressed A8R8G8B8 level.
RawLayout DirectDrawLayout(const ImageRows& Image) {
  constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8,
                          kPixelFormat = 0x1000;
  constexpr std::uint32_t kAlphaPixels = 0x1, kRgb = 0x40, kTexture = 0x1000;
  Bytes h;
  PutText(h, "DDS ");
  PutU32(h, 124);
  PutU32(h, kCaps | kHeight | kWidth | kPitch | kPixelFormat);
  PutU32(h, static_cast<std::uint32_t>(Image.height));
  PutU32(h, static_cast<std::uint32_t>(Image.width));
  PutU32(h, static_cast<std::uint32_t>(Image.width) * 4);  // pitch
  PutU32(h, 0);                                            // depth
  PutU32(h, 0);                                            // mipmap count
  for (int i = 0; i < 11; ++i)
    PutU32(h, 0);
  PutU32(h, 32);  // pixel format size
  PutU32(h, kRgb | kAlphaPixels);
  PutU32(h, 0);  // no FourCC
  PutU32(h, 32);
  PutU32(h, 0x00FF0000);
  PutU32(h, 0x0000FF00);
  PutU32(h, 0x000000FF);
  PutU32(h, 0xFF000000);
  PutU32(h, kTexture);
  for (int i = 0; i < 4; ++i)
    PutU32(h, 0);  // caps 2 to 4, reserved
  return {std::move(h), PixelBytes::BgrOpaqueAlpha, false, 1};
}

std::string SizeText(const ImageRows& Image) {
  return std::to_string(Image.width) + " " + std::to_string(Image.height);
}

// Binary portable pixmap, 8 bits per channel.
RawLayout PixmapLayout(const ImageRows& Image) {
  Bytes h;
  PutText(h, "P6\n" + SizeText(Image) + "\n255\n");
  return {std::move(h), PixelBytes::Rgb, false, 1};
}

// Portable float map: colour, little-endian (negative scale), bottom row first.
RawLayout FloatMapLayout(const ImageRows& Image) {
  Bytes h;
  PutText(h, "PF\n" + SizeText(Image) + "\n-1.0\n");
  return {std::move(h), PixelBytes::RgbFloat, true, 1};
}

// Radiance RGBE with flat scanlines, top row first.
RawLayout RadianceLayout(const ImageRows& Image) {
  Bytes h;
  PutText(h, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(Image.height) + " +X " +
                 std::to_string(Image.width) + "\n");
  return {std::move(h), PixelBytes::Rgbe, false, 1};
}

// libpng and libjpeg report errors through a callback that must not return; it jumps back to
// the writer with the message kept. Only plain data lives between the jump and its target.
struct CodecFailure {
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

void PngError(png_structp Png, png_const_charp Message) {
  auto* failure = static_cast<CodecFailure*>(png_get_error_ptr(Png));
  std::snprintf(failure->message, sizeof failure->message, "%s", Message);
  std::longjmp(failure->jump, 1);
}
void PngWarning(png_structp, png_const_charp) {}

bool WritePng(const ImageRows& Image, std::FILE* File, std::string& Error) {
  CodecFailure failure;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  struct Release {
    png_structp& png;
    png_infop& info;
    ~Release() { png_destroy_write_struct(&png, &info); }
  } release{png, info};
  if (!info) {
    Error = "Out of memory for the PNG writer";
    return false;
  }
  Bytes row(RowBytes(Image.width, PixelBytes::Rgb, 1));
  if (setjmp(failure.jump)) {
    Error = std::string("PNG: ") + failure.message;
    return false;
  }
  png_init_io(png, File);
  // Run-length matching after the row filters: on the map's photographic background about three
  // times as fast as zlib's default search and no larger; flat maps grow by about a seventh.
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(Image.width),
               static_cast<png_uint_32>(Image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < Image.height; ++y) {
    PackRow(Image, y, PixelBytes::Rgb, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return true;
}

struct JpegErrors {
  jpeg_error_mgr manager;
  CodecFailure* failure;
};

void JpegError(j_common_ptr Codec) {
  auto* errors = reinterpret_cast<JpegErrors*>(Codec->err);
  Codec->err->format_message(Codec, errors->failure->message);
  std::longjmp(errors->failure->jump, 1);
}

constexpr int kJpegQuality = 90;

bool WriteJpeg(const ImageRows& Image, std::FILE* File, std::string& Error) {
  CodecFailure failure;
  JpegErrors errors{};
  jpeg_compress_struct codec{};
  codec.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegError;
  errors.failure = &failure;
  struct Release {
    jpeg_compress_struct& codec;
    ~Release() { jpeg_destroy_compress(&codec); }
  } release{codec};
  Bytes row(RowBytes(Image.width, PixelBytes::Rgb, 1));
  if (setjmp(failure.jump)) {
    Error = std::string("JPEG: ") + failure.message;
    return false;
  }
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, File);
  codec.image_width = static_cast<JDIMENSION>(Image.width);
  codec.image_height = static_cast<JDIMENSION>(Image.height);
  codec.input_components = 3;
  codec.in_color_space = JCS_RGB;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, kJpegQuality, TRUE);
  jpeg_start_compress(&codec, TRUE);
  while (codec.next_scanline < codec.image_height) {
    PackRow(Image, static_cast<int>(codec.next_scanline), PixelBytes::Rgb, row.data());
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&codec, rows, 1);
  }
  jpeg_finish_compress(&codec);
  return true;
}

// Largest width and height each format can record (TGA: 16-bit fields; JPEG: the library's
// limit; the rest: the int the image holds), and for BMP a 32-bit file size.
int MaxDimension(ImageFileFormat Format) {
  switch (Format) {
    case ImageFileFormat::Tga: return 0xFFFF;
    case ImageFileFormat::Jpeg: return JPEG_MAX_DIMENSION;
    default: return std::numeric_limits<int>::max();
  }
}

bool CheckImage(int Width, int Height, ImageFileFormat Format, std::string& Error) {
  if (Width <= 0 || Height <= 0) {
    Error = "The image is empty";
    return false;
  }
  const bool bitmap = Format == ImageFileFormat::Bmp || Format == ImageFileFormat::Dib;
  if (Width > MaxDimension(Format) || Height > MaxDimension(Format) ||
      (bitmap && RowBytes(Width, PixelBytes::Bgr, 4) * Height + 54 >
                     std::numeric_limits<std::uint32_t>::max())) {
    Error = "The image is too large for the file format";
    return false;
  }
  return true;
}

bool WriteFormat(const ImageRows& Image, ImageFileFormat Format, std::FILE* File,
                 std::string& Error) {
  switch (Format) {
    case ImageFileFormat::Png: return WritePng(Image, File, Error);
    case ImageFileFormat::Jpeg: return WriteJpeg(Image, File, Error);
    case ImageFileFormat::Bmp:
    case ImageFileFormat::Dib: WriteRaw(Image, BitmapLayout(Image), File); break;
    case ImageFileFormat::Tga: WriteRaw(Image, TargaLayout(Image), File); break;
    case ImageFileFormat::Dds: WriteRaw(Image, DirectDrawLayout(Image), File); break;
    case ImageFileFormat::Ppm: WriteRaw(Image, PixmapLayout(Image), File); break;
    case ImageFileFormat::Hdr: WriteRaw(Image, RadianceLayout(Image), File); break;
    case ImageFileFormat::Pfm: WriteRaw(Image, FloatMapLayout(Image), File); break;
  }
  return true;
}

}  // namespace

bool SaveImageFile(const TopDownImage& Image, int FormatIndex, const std::string& FileName,
                   std::string& Error) {
  const auto count =
      static_cast<std::uint64_t>(Image.width) * static_cast<std::uint64_t>(Image.height);
  if (Image.width > 0 && Image.height > 0 && Image.pixels.size() != count) {
    Error = "The image has " + std::to_string(Image.pixels.size()) + " pixels, not " +
            std::to_string(count);
    return false;
  }
  const auto columns = static_cast<std::size_t>(Image.width);
  return SaveImageFile(
      Image.width, Image.height,
      [&](int First, int, std::span<DeviceColor> Out) {
        std::copy_n(Image.pixels.begin() + static_cast<std::ptrdiff_t>(First * columns), Out.size(),
                    Out.begin());
      },
      FormatIndex, FileName, Error);
}

bool SaveImageFile(int Width, int Height, const ImageRowReader& ReadRows, int FormatIndex,
                   const std::string& FileName, std::string& Error) {
  if (FormatIndex < 0 || FormatIndex >= kImageFileFormatCount) {
    Error = "Unknown image file format " + std::to_string(FormatIndex);
    return false;
  }
  if (FileName.empty()) {
    Error = "No file name for the image";
    return false;
  }
  const auto format = static_cast<ImageFileFormat>(FormatIndex);
  if (!CheckImage(Width, Height, format, Error))
    return false;
  try {
    TOutputFile file(FileName);
    if (!WriteFormat(ImageRows(Width, Height, ReadRows), format, file.Stream(), Error))
      return false;
    file.Commit();
  } catch (const EInOutError& failure) {
    Error = failure.what();
    return false;
  }
  return true;
}

}  // namespace sq::gfx

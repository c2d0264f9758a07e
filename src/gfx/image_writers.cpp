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
void PutU16(Bytes& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}
void PutU32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}
void PutText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

unsigned char Red(DeviceColor color) { return static_cast<unsigned char>((color >> 16) & 0xFF); }
unsigned char Green(DeviceColor color) { return static_cast<unsigned char>((color >> 8) & 0xFF); }
unsigned char Blue(DeviceColor color) { return static_cast<unsigned char>(color & 0xFF); }

// The channel bytes each format stores per pixel, in its order.
enum class PixelBytes { Rgb, Bgr, BgrOpaqueAlpha, RgbFloat, Rgbe };

std::size_t BytesPerPixel(PixelBytes kind) {
  switch (kind) {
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
void PutRgbe(float red, float green, float blue, unsigned char* out) {
  const float largest = std::max({red, green, blue});
  if (largest < 1e-32f) {
    std::fill(out, out + 4, 0);
    return;
  }
  int exponent = 0;
  const float scale = std::frexp(largest, &exponent) * 256.0f / largest;
  out[0] = static_cast<unsigned char>(red * scale);
  out[1] = static_cast<unsigned char>(green * scale);
  out[2] = static_cast<unsigned char>(blue * scale);
  out[3] = static_cast<unsigned char>(exponent + 128);
}

void PutFloat(float value, unsigned char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

// One image row in the format's pixel bytes; bytes past the pixels (row padding) are left as
// they are.
void PackRow(const TopDownImage& image, int y, PixelBytes kind, unsigned char* out) {
  const std::size_t step = BytesPerPixel(kind);
  for (int x = 0; x < image.width; ++x, out += step) {
    const DeviceColor color = image.Pixel(x, y);
    const unsigned char r = Red(color), g = Green(color), b = Blue(color);
    switch (kind) {
      case PixelBytes::Rgb:
        out[0] = r;
        out[1] = g;
        out[2] = b;
        break;
      case PixelBytes::Bgr:
      case PixelBytes::BgrOpaqueAlpha:
        out[0] = b;
        out[1] = g;
        out[2] = r;
        if (kind == PixelBytes::BgrOpaqueAlpha)
          out[3] = 0xFF;
        break;
      case PixelBytes::RgbFloat:
        PutFloat(r / 255.0f, out);
        PutFloat(g / 255.0f, out + 4);
        PutFloat(b / 255.0f, out + 8);
        break;
      case PixelBytes::Rgbe: PutRgbe(r / 255.0f, g / 255.0f, b / 255.0f, out); break;
    }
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

std::size_t RowBytes(const TopDownImage& image, PixelBytes kind, std::size_t alignment) {
  const std::size_t bytes = static_cast<std::size_t>(image.width) * BytesPerPixel(kind);
  return (bytes + alignment - 1) / alignment * alignment;
}

void WriteRaw(const TopDownImage& image, const RawLayout& layout, std::FILE* file) {
  std::fwrite(layout.header.data(), 1, layout.header.size(), file);
  Bytes row(RowBytes(image, layout.pixels, layout.rowAlignment), 0);
  for (int i = 0; i < image.height; ++i) {
    PackRow(image, layout.bottomUp ? image.height - 1 - i : i, layout.pixels, row.data());
    std::fwrite(row.data(), 1, row.size(), file);
  }
}

// Windows bitmap, 24 bits per pixel, rows from the bottom padded to four bytes.
RawLayout BitmapLayout(const TopDownImage& image) {
  constexpr std::uint32_t kHeadersSize = 14 + 40;
  const auto imageSize =
      static_cast<std::uint32_t>(RowBytes(image, PixelBytes::Bgr, 4) * image.height);
  Bytes h;
  PutText(h, "BM");
  PutU32(h, kHeadersSize + imageSize);
  PutU32(h, 0);             // reserved
  PutU32(h, kHeadersSize);  // offset of the pixels
  PutU32(h, 40);            // info header size
  PutU32(h, static_cast<std::uint32_t>(image.width));
  PutU32(h, static_cast<std::uint32_t>(image.height));  // positive: bottom row first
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
RawLayout TargaLayout(const TopDownImage& image) {
  Bytes h;
  h.push_back(0);           // no image id
  h.push_back(0);           // no colour map
  h.push_back(2);           // uncompressed true colour
  h.insert(h.end(), 5, 0);  // no colour map: its five bytes stay zero
  PutU16(h, 0);             // x origin
  PutU16(h, 0);             // y origin
  PutU16(h, static_cast<unsigned>(image.width));
  PutU16(h, static_cast<unsigned>(image.height));
  h.push_back(24);
  h.push_back(0x20);  // no alpha bits; origin at the top left
  return {std::move(h), PixelBytes::Bgr, false, 1};
}

// DirectDraw surface: one uncompressed A8R8G8B8 level.
RawLayout DirectDrawLayout(const TopDownImage& image) {
  constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8,
                          kPixelFormat = 0x1000;
  constexpr std::uint32_t kAlphaPixels = 0x1, kRgb = 0x40, kTexture = 0x1000;
  Bytes h;
  PutText(h, "DDS ");
  PutU32(h, 124);
  PutU32(h, kCaps | kHeight | kWidth | kPitch | kPixelFormat);
  PutU32(h, static_cast<std::uint32_t>(image.height));
  PutU32(h, static_cast<std::uint32_t>(image.width));
  PutU32(h, static_cast<std::uint32_t>(image.width) * 4);  // pitch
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

std::string SizeText(const TopDownImage& image) {
  return std::to_string(image.width) + " " + std::to_string(image.height);
}

// Binary portable pixmap, 8 bits per channel.
RawLayout PixmapLayout(const TopDownImage& image) {
  Bytes h;
  PutText(h, "P6\n" + SizeText(image) + "\n255\n");
  return {std::move(h), PixelBytes::Rgb, false, 1};
}

// Portable float map: colour, little-endian (negative scale), bottom row first.
RawLayout FloatMapLayout(const TopDownImage& image) {
  Bytes h;
  PutText(h, "PF\n" + SizeText(image) + "\n-1.0\n");
  return {std::move(h), PixelBytes::RgbFloat, true, 1};
}

// Radiance RGBE with flat scanlines, top row first.
RawLayout RadianceLayout(const TopDownImage& image) {
  Bytes h;
  PutText(h, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(image.height) + " +X " +
                 std::to_string(image.width) + "\n");
  return {std::move(h), PixelBytes::Rgbe, false, 1};
}

// libpng and libjpeg report errors through a callback that must not return; it jumps back to
// the writer with the message kept. Only plain data lives between the jump and its target.
struct CodecFailure {
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

void PngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<CodecFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  std::longjmp(failure->jump, 1);
}
void PngWarning(png_structp, png_const_charp) {}

bool WritePng(const TopDownImage& image, std::FILE* file, std::string& error) {
  CodecFailure failure;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  struct Release {
    png_structp& png;
    png_infop& info;
    ~Release() { png_destroy_write_struct(&png, &info); }
  } release{png, info};
  if (!info) {
    error = "Out of memory for the PNG writer";
    return false;
  }
  Bytes row(RowBytes(image, PixelBytes::Rgb, 1));
  if (setjmp(failure.jump)) {
    error = std::string("PNG: ") + failure.message;
    return false;
  }
  png_init_io(png, file);
  // Run-length matching after the row filters: on the map's photographic background about three
  // times as fast as zlib's default search and no larger; flat maps grow by about a seventh.
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    PackRow(image, y, PixelBytes::Rgb, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return true;
}

struct JpegErrors {
  jpeg_error_mgr manager;
  CodecFailure* failure;
};

void JpegError(j_common_ptr codec) {
  auto* errors = reinterpret_cast<JpegErrors*>(codec->err);
  codec->err->format_message(codec, errors->failure->message);
  std::longjmp(errors->failure->jump, 1);
}

constexpr int kJpegQuality = 90;

bool WriteJpeg(const TopDownImage& image, std::FILE* file, std::string& error) {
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
  Bytes row(RowBytes(image, PixelBytes::Rgb, 1));
  if (setjmp(failure.jump)) {
    error = std::string("JPEG: ") + failure.message;
    return false;
  }
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, file);
  codec.image_width = static_cast<JDIMENSION>(image.width);
  codec.image_height = static_cast<JDIMENSION>(image.height);
  codec.input_components = 3;
  codec.in_color_space = JCS_RGB;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, kJpegQuality, TRUE);
  jpeg_start_compress(&codec, TRUE);
  while (codec.next_scanline < codec.image_height) {
    PackRow(image, static_cast<int>(codec.next_scanline), PixelBytes::Rgb, row.data());
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&codec, rows, 1);
  }
  jpeg_finish_compress(&codec);
  return true;
}

// Largest width and height each format can record (TGA: 16-bit fields; JPEG: the library's
// limit; the rest: the int the image holds), and for BMP a 32-bit file size.
int MaxDimension(ImageFileFormat format) {
  switch (format) {
    case ImageFileFormat::Tga: return 0xFFFF;
    case ImageFileFormat::Jpeg: return JPEG_MAX_DIMENSION;
    default: return std::numeric_limits<int>::max();
  }
}

bool CheckImage(const TopDownImage& image, ImageFileFormat format, std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "The image is empty";
    return false;
  }
  const auto count =
      static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
  if (image.pixels.size() != count) {
    error = "The image has " + std::to_string(image.pixels.size()) + " pixels, not " +
            std::to_string(count);
    return false;
  }
  const bool bitmap = format == ImageFileFormat::Bmp || format == ImageFileFormat::Dib;
  if (image.width > MaxDimension(format) || image.height > MaxDimension(format) ||
      (bitmap && RowBytes(image, PixelBytes::Bgr, 4) * image.height + 54 >
                     std::numeric_limits<std::uint32_t>::max())) {
    error = "The image is too large for the file format";
    return false;
  }
  return true;
}

bool WriteFormat(const TopDownImage& image, ImageFileFormat format, std::FILE* file,
                 std::string& error) {
  switch (format) {
    case ImageFileFormat::Png: return WritePng(image, file, error);
    case ImageFileFormat::Jpeg: return WriteJpeg(image, file, error);
    case ImageFileFormat::Bmp:
    case ImageFileFormat::Dib: WriteRaw(image, BitmapLayout(image), file); break;
    case ImageFileFormat::Tga: WriteRaw(image, TargaLayout(image), file); break;
    case ImageFileFormat::Dds: WriteRaw(image, DirectDrawLayout(image), file); break;
    case ImageFileFormat::Ppm: WriteRaw(image, PixmapLayout(image), file); break;
    case ImageFileFormat::Hdr: WriteRaw(image, RadianceLayout(image), file); break;
    case ImageFileFormat::Pfm: WriteRaw(image, FloatMapLayout(image), file); break;
  }
  return true;
}

}  // namespace

bool SaveImageFile(const TopDownImage& image, int formatIndex, const std::string& fileName,
                   std::string& error) {
  if (formatIndex < 0 || formatIndex >= kImageFileFormatCount) {
    error = "Unknown image file format " + std::to_string(formatIndex);
    return false;
  }
  if (fileName.empty()) {
    error = "No file name for the image";
    return false;
  }
  const auto format = static_cast<ImageFileFormat>(formatIndex);
  if (!CheckImage(image, format, error))
    return false;
  try {
    TOutputFile file(fileName);
    if (!WriteFormat(image, format, file.Stream(), error))
      return false;
    file.Commit();
  } catch (const EInOutError& failure) {
    error = failure.what();
    return false;
  }
  return true;
}

}  // namespace sq::gfx

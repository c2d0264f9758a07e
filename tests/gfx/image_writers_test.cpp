// Image files in the nine capture formats, read back by ImageMagick and by hand.

#include "gfx/image_writers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace sq::gfx {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

// 7 x 5 (odd, so bitmap rows need padding) in four blocks of distinct colours: the top-left block
// is columns 0-3 of rows 0-1. Alpha differs per block; every file must come out opaque anyway.
constexpr int kImageWidth = 7, kImageHeight = 5;
// The three channels of each colour differ from one another and the four colours do too, so
// swapped channels, rows or columns show up as a wrong colour.
constexpr Rgb kTopLeft{200, 30, 10}, kTopRight{20, 180, 40}, kBottomLeft{10, 60, 220},
    kBottomRight{250, 240, 100};

Rgb BlockColour(int x, int y) {
  if (y < 2)
    return x < 4 ? kTopLeft : kTopRight;
  return x < 4 ? kBottomLeft : kBottomRight;
}

// Pixels go row by row from the top. Alpha is 0 in the left four columns and 128 in the rest, so a
// writer that passed it through would give a file that is not opaque.
std::vector<DeviceColor> TestPixels() {
  std::vector<DeviceColor> pixels;
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x < kImageWidth; ++x) {
      const Rgb c = BlockColour(x, y);
      pixels.push_back(MakeDeviceColor(x < 4 ? 0 : 128, c.r, c.g, c.b));
    }
  return pixels;
}

// A file that cannot be opened gives an empty string, which the size checks of the callers then
// reject.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads little-endian by starting at the highest byte, so bytes 01 02 00 00 give 0x0201 = 513. The
// at() call throws past the end instead of reading beyond the string.
std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}
unsigned ByteAt(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes.at(at));
}

// What `convert file txt:-` reports: the size and every pixel scaled to 0..255.
struct DecodedImage {
  int width = 0, height = 0;
  std::map<std::pair<int, int>, std::array<double, 3>> pixels;
};

// Runs the external convert program and parses its text listing. The coder prefix makes
// ImageMagick use the named format instead of guessing it from the file name or contents. Failures
// are recorded with EXPECT, since a function that returns a value cannot use ASSERT, and the
// caller then stops on a wrong size or pixel count.
DecodedImage ReadWithImageMagick(const fs::path& file, const std::string& coder) {
  QProcess convert;
  // The file's own orientation flag applied, as a viewer shows it.
  convert.start("convert",
                {QString::fromStdString(coder + ":" + file.string()), "-auto-orient", "txt:-"});
  EXPECT_TRUE(convert.waitForFinished(20000));
  EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
  std::istringstream text(convert.readAllStandardOutput().toStdString());
  DecodedImage image;
  double maxValue = 255;
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d,%lf", &image.width,
                        &image.height, &maxValue),
            3)
      << line;
  while (std::getline(text, line)) {
    int x = 0, y = 0;
    std::array<double, 3> rgb{};
    double alpha = maxValue;
    // A line without an alpha value yields five fields and leaves alpha at its preset maximum, so
    // it passes the opacity check below; a line with fewer is not taken as a pixel and is skipped.
    const int fields = std::sscanf(line.c_str(), "%d,%d: (%lf,%lf,%lf,%lf", &x, &y, &rgb[0],
                                   &rgb[1], &rgb[2], &alpha);
    if (fields < 5)
      continue;
    EXPECT_EQ(alpha, maxValue) << "pixel " << x << "," << y << " is not opaque";
    // Brings other depths to 0..255: with a maximum of 65535 a value of 51400 becomes 200.
    for (double& channel : rgb)
      channel *= 255.0 / maxValue;
    image.pixels[{x, y}] = rgb;
  }
  return image;
}

void ExpectColour(const std::array<double, 3>& actual, Rgb expected, double tolerance,
                  const std::string& where) {
  EXPECT_NEAR(actual[0], expected.r, tolerance) << where << " red";
  EXPECT_NEAR(actual[1], expected.g, tolerance) << where << " green";
  EXPECT_NEAR(actual[2], expected.b, tolerance) << where << " blue";
}

struct FormatCase {
  ImageFileFormat format;
  const char* fileName;
  const char* coder;  // ImageMagick's name for the format
  double tolerance;   // per channel, in 0..255 steps
  bool lossy;         // blurs across block edges: only the corners keep their colour
};

// GoogleTest finds this function by its name and parameter types, so a failing case prints its
// file name instead of raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.fileName; }

class ImageWritersTest : public ::testing::TestWithParam<FormatCase> {
protected:
  fs::path Save(const std::string& name) {
    const fs::path file = folder_ / name;
    std::string error;
    EXPECT_TRUE(SaveImageFile(image_, static_cast<int>(GetParam().format), file.string(), error))
        << error;
    return file;
  }

  sqtest::TempDir folder_;
  std::vector<DeviceColor> pixels_ = TestPixels();
  // Built from pixels_, so it has to be declared after it: members are initialised in the order of
  // declaration.
  TopDownImage image_{kImageWidth, kImageHeight, pixels_};
};

TEST_P(ImageWritersTest, ImageMagickReadsSizeCornersAndRowOrder) {
  const FormatCase& c = GetParam();
  const fs::path file = Save(c.fileName);
  const DecodedImage decoded = ReadWithImageMagick(file, c.coder);
  ASSERT_EQ(decoded.width, kImageWidth);
  ASSERT_EQ(decoded.height, kImageHeight);
  ASSERT_EQ(decoded.pixels.size(), static_cast<std::size_t>(kImageWidth * kImageHeight));
  std::vector<std::pair<int, int>> points{
      {0, 0}, {kImageWidth - 1, 0}, {0, kImageHeight - 1}, {kImageWidth - 1, kImageHeight - 1}};
  // (3, 1) is the last pixel of the top-left block and (4, 2) the first of the bottom-right one,
  // so an image shifted by one pixel fails. JPEG is spared, as its 8 x 8 transform blocks spread
  // colour across these edges.
  if (!c.lossy)
    points.insert(points.end(), {{3, 1}, {4, 2}});  // beside the block edges
  for (auto [x, y] : points)
    ExpectColour(decoded.pixels.at({x, y}), BlockColour(x, y), c.tolerance,
                 std::to_string(x) + "," + std::to_string(y));
}

TEST_P(ImageWritersTest, NoTemporaryFileIsLeft) {
  Save(GetParam().fileName);
  // The folder belongs to this test alone, so a single entry means the saved image and nothing
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);
}

// Dib is read with the bmp coder because both are the same kind of file. A tolerance of 0 demands
// an exact match. JPEG loses detail, Radiance keeps 8-bit mantissas under a shared exponent and
// the float map stores fractions of 255, so these three get some room.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, ImageWritersTest,
    ::testing::Values(FormatCase{ImageFileFormat::Bmp, "map.bmp", "bmp", 0, false},
                      FormatCase{ImageFileFormat::Jpeg, "map.jpg", "jpeg", 24, true},
                      FormatCase{ImageFileFormat::Tga, "map.tga", "tga", 0, false},
                      FormatCase{ImageFileFormat::Png, "map.png", "png", 0, false},
                      FormatCase{ImageFileFormat::Dds, "map.dds", "dds", 0, false},
                      FormatCase{ImageFileFormat::Ppm, "map.ppm", "ppm", 0, false},
                      FormatCase{ImageFileFormat::Dib, "map.dib", "bmp", 0, false},
                      FormatCase{ImageFileFormat::Hdr, "map.hdr", "hdr", 1.5, false},
                      FormatCase{ImageFileFormat::Pfm, "map.pfm", "pfm", 0.5, false}),
    [](const ::testing::TestParamInfo<FormatCase>& test) {
      // Two cases share the coder bmp, and the format number keeps their test names unique.
      return std::string(test.param.coder) + std::to_string(static_cast<int>(test.param.format));
    });

class ImageWriterHeadersTest : public ::testing::Test {
protected:
  // The file name has no extension, so the format number alone decides what is written. The tests
  // below compare exact offsets in these bytes.
  std::string SaveBytes(ImageFileFormat format) {
    const fs::path file = folder_ / "map";
    std::string error;
    EXPECT_TRUE(SaveImageFile(image_, static_cast<int>(format), file.string(), error)) << error;
    return ReadBytes(file);
  }

  sqtest::TempDir folder_;
  std::vector<DeviceColor> pixels_ = TestPixels();
  TopDownImage image_{kImageWidth, kImageHeight, pixels_};
};

TEST_F(ImageWriterHeadersTest, BitmapAndDibAre24BitBottomUpWithPaddedRows) {
  for (auto format : {ImageFileFormat::Bmp, ImageFileFormat::Dib}) {
    const std::string bytes = SaveBytes(format);
    const std::size_t rowBytes = 24;  // 7 pixels x 3 bytes, padded to 4
    // 14 bytes of file header and 40 of info header come before the pixels, and 5 rows of 24 bytes
    // bring the file to 174.
    ASSERT_EQ(bytes.size(), 54 + rowBytes * kImageHeight);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(U32At(bytes, 2), bytes.size());
    // A positive height is what marks the rows as stored from the bottom up.
    EXPECT_EQ(U32At(bytes, 22), static_cast<std::uint32_t>(kImageHeight));
    // The bit count is a 16-bit field, so the half of the compression field that follows it is
    // masked off.
    EXPECT_EQ(U32At(bytes, 28) & 0xFFFF, 24u);
    // The first stored pixel is the bottom-left one, blue first.
    EXPECT_EQ(ByteAt(bytes, 54), static_cast<unsigned>(kBottomLeft.b));
    EXPECT_EQ(ByteAt(bytes, 56), static_cast<unsigned>(kBottomLeft.r));
  }
}

TEST_F(ImageWriterHeadersTest, TargaIs24BitWithTopLeftOrigin) {
  const std::string bytes = SaveBytes(ImageFileFormat::Tga);
  // An 18-byte header and 7 x 5 x 3 = 105 pixel bytes, with no row padding and no footer.
  ASSERT_EQ(bytes.size(), 18u + kImageWidth * kImageHeight * 3);
  EXPECT_EQ(ByteAt(bytes, 2), 2u);
  EXPECT_EQ(ByteAt(bytes, 16), 24u);
  // The bit that places the origin at the top left; without it readers would show the rows upside
  // down.
  EXPECT_EQ(ByteAt(bytes, 17), 0x20u);
  EXPECT_EQ(ByteAt(bytes, 18), static_cast<unsigned>(kTopLeft.b));
}

TEST_F(ImageWriterHeadersTest, DirectDrawSurfaceIsUncompressedA8R8G8B8) {
  const std::string bytes = SaveBytes(ImageFileFormat::Dds);
  ASSERT_EQ(bytes.size(), 4u + 124 + kImageWidth * kImageHeight * 4);
  EXPECT_EQ(bytes.substr(0, 4), "DDS ");
  EXPECT_EQ(U32At(bytes, 4), 124u);
  EXPECT_EQ(U32At(bytes, 8), 0x100Fu);  // caps, height, width, pitch, pixel format
  EXPECT_EQ(U32At(bytes, 12), static_cast<std::uint32_t>(kImageHeight));
  EXPECT_EQ(U32At(bytes, 16), static_cast<std::uint32_t>(kImageWidth));
  EXPECT_EQ(U32At(bytes, 20), static_cast<std::uint32_t>(kImageWidth * 4));
  // The pixel format block starts 72 bytes into the header, which itself follows the four magic
  // bytes, so its offset in the file is 76.
  const std::size_t format = 4 + 72;
  EXPECT_EQ(U32At(bytes, format), 32u);
  EXPECT_EQ(U32At(bytes, format + 4), 0x41u);  // RGB with alpha
  EXPECT_EQ(U32At(bytes, format + 12), 32u);
  EXPECT_EQ(U32At(bytes, format + 16), 0x00FF0000u);
  EXPECT_EQ(U32At(bytes, format + 28), 0xFF000000u);
  EXPECT_EQ(U32At(bytes, 4 + 104), 0x1000u);  // texture
  // Top-left pixel first, B G R A, alpha opaque though the source alpha was 0.
  EXPECT_EQ(U32At(bytes, 128), MakeDeviceColor(255, kTopLeft.r, kTopLeft.g, kTopLeft.b));
}

TEST_F(ImageWriterHeadersTest, FloatMapIsLittleEndianColourBottomUp) {
  const std::string bytes = SaveBytes(ImageFileFormat::Pfm);
  // The negative scale marks the floats as little-endian. The file is 12 + 7 x 5 x 12 = 432 bytes:
  // three floats of four bytes per pixel.
  const std::string header = "PF\n7 5\n-1.0\n";
  ASSERT_EQ(bytes.size(), header.size() + kImageWidth * kImageHeight * 12);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  const std::array<int, 3> bottomLeft{kBottomLeft.r, kBottomLeft.g, kBottomLeft.b};
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_FLOAT_EQ(std::bit_cast<float>(U32At(bytes, header.size() + 4 * channel)),
                    bottomLeft[channel] / 255.0f);
}

TEST_F(ImageWriterHeadersTest, RadianceHasItsHeaderAndRgbePixelsTopDown) {
  const std::string bytes = SaveBytes(ImageFileFormat::Hdr);
  const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 5 +X 7\n";
  ASSERT_EQ(bytes.size(), header.size() + kImageWidth * kImageHeight * 4);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  // Undoes the shared exponent: (mantissa + 0.5) x 2^(exponent - 136), where 136 is the bias of
  // 128 plus 8 for the mantissa's bits. Red 200 is 200 / 255 = 0.784; as mantissa 200 with
  // exponent 128 it decodes to 200.5 / 256 x 255 = 199.7, within the tolerance of 1.5.
  auto decode = [&](int x, int y, int channel) {
    const std::size_t at = header.size() + 4 * (static_cast<std::size_t>(y) * kImageWidth + x);
    return std::ldexp(ByteAt(bytes, at + channel) + 0.5,
                      static_cast<int>(ByteAt(bytes, at + 3)) - 136);
  };
  for (auto [x, y] : {std::pair{0, 0}, {kImageWidth - 1, kImageHeight - 1}}) {
    const Rgb c = BlockColour(x, y);
    EXPECT_NEAR(decode(x, y, 0) * 255, c.r, 1.5);
    EXPECT_NEAR(decode(x, y, 1) * 255, c.g, 1.5);
    EXPECT_NEAR(decode(x, y, 2) * 255, c.b, 1.5);
  }
}

TEST_F(ImageWriterHeadersTest, ReplacesAnExistingFile) {
  const fs::path file = folder_ / "map";
  std::ofstream(file) << "older and longer content than a tiny portable pixmap would be ......";
  const std::string bytes = SaveBytes(ImageFileFormat::Ppm);
  EXPECT_EQ(bytes.substr(0, 11), "P6\n7 5\n255\n");
  // 11 header bytes and 105 pixel bytes, 116 in all: the old text was replaced, not added to.
  EXPECT_EQ(bytes.size(), 11u + kImageWidth * kImageHeight * 3);
}

struct FailureCase {
  const char* what;
  int formatIndex;
  int width, height;
  std::size_t pixelCount;
  const char* fileName;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

class ImageWriterFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ImageWriterFailureTest, FailsWithAReasonAndLeavesNoFile) {
  const FailureCase& c = GetParam();
  sqtest::TempDir folder;
  fs::create_directory(folder / "taken.png");  // a folder where the file should go
  const std::vector<DeviceColor> pixels(c.pixelCount, 0xFF102030u);
  std::string error;
  EXPECT_FALSE(SaveImageFile({c.width, c.height, pixels}, c.formatIndex,
                             (folder / c.fileName).string(), error));
  EXPECT_FALSE(error.empty());
  std::vector<std::string> left;
  // Lists subfolders too, so both a leftover temporary file and a newly made folder would show.
  // Only the folder created above may remain.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"taken.png"});
}

TEST(ImageWriterFailure, EmptyFileNameIsRefused) {
  // Size, pixel count and format index are all valid here, so the empty name is the only reason
  // left to refuse.
  const std::vector<DeviceColor> pixels(4, 0xFF102030u);
  std::string error;
  EXPECT_FALSE(SaveImageFile({2, 2, pixels}, 0, "", error));
  EXPECT_FALSE(error.empty());
}

// Noise over gradients, like a photographic background under weather data.
constexpr int kNoiseWidth = 301, kNoiseHeight = 97;
std::vector<DeviceColor> NoisyPixels() {
  std::vector<DeviceColor> pixels;
  std::uint32_t noise = 12345;
  for (int y = 0; y < kNoiseHeight; ++y)
    for (int x = 0; x < kNoiseWidth; ++x) {
      // A fixed generator, so the picture is the same on each run. Its top bits serve as alpha
      // and, in the first 25 of every 50 columns, as a grain of 0 to 15; the other columns stay
      // smooth gradients.
      noise = noise * 1664525u + 1013904223u;
      const int grain = x % 50 < 25 ? int(noise >> 28) : 0;
      pixels.push_back(MakeDeviceColor(int(noise >> 24), (x + grain) & 0xFF, (y * 2 + grain) & 0xFF,
                                       (x * y + grain) & 0xFF));
    }
  return pixels;
}

// The compressor's choices must not change a single pixel.
TEST(PngWriter, EveryPixelOfANoisyImageComesBackExactly) {
  const std::vector<DeviceColor> pixels = NoisyPixels();
  sqtest::TempDir folder;
  const fs::path file = folder / "noise.png";
  std::string error;
  ASSERT_TRUE(SaveImageFile({kNoiseWidth, kNoiseHeight, pixels},
                            static_cast<int>(ImageFileFormat::Png), file.string(), error))
      << error;
  // Format_RGB32 carries no alpha, and the masks below leave it out of the comparison, because the
  // source alpha is noise and is not kept.
  const QImage read =
      QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(read.size(), QSize(kNoiseWidth, kNoiseHeight));
  int differing = 0;
  for (int y = 0; y < kNoiseHeight; ++y)
    for (int x = 0; x < kNoiseWidth; ++x)
      differing += (read.pixel(x, y) & 0xFFFFFF) != (pixels[y * kNoiseWidth + x] & 0xFFFFFF);
  EXPECT_EQ(differing, 0);
}

// A picture read a stripe of rows at a time while it is written (the map's read back) comes out
// whole, and each row is read once, whether the format stores the rows from the top down or from
// the bottom up.
TEST(ImageWriterStripes, AnImageReadByStripesIsWrittenWholeReadingEachRowOnce) {
  constexpr int width = 1000, height = 300;  // stripes of 131 rows: the last one shorter
  std::vector<DeviceColor> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.push_back(MakeDeviceColor(255, x & 0xFF, y & 0xFF, (x * 7 + y * 3) & 0xFF));
  sqtest::TempDir folder;
  for (int format = 0; format < kImageFileFormatCount; ++format) {
    std::vector<int> rowReads(height, 0);
    std::size_t largestStripe = 0;
    // Serves any run of rows from the array and counts each row handed out. An ASSERT in a lambda
    // returns from the lambda only, so a wrong size is recorded while the writer carries on.
    const ImageRowReader readRows = [&](int First, int Count, std::span<DeviceColor> Out) {
      ASSERT_EQ(Out.size(), static_cast<std::size_t>(Count) * width);
      std::copy_n(pixels.begin() + First * width, Out.size(), Out.begin());
      for (int y = First; y < First + Count; ++y)
        ++rowReads[y];
      largestStripe = std::max(largestStripe, Out.size_bytes());
    };
    const fs::path file = folder / ("striped" + std::to_string(format));
    std::string error;
    ASSERT_TRUE(SaveImageFile(width, height, readRows, format, file.string(), error)) << error;
    EXPECT_EQ(rowReads, std::vector<int>(height, 1)) << format;
    // 512 KiB is 524288 bytes; 131 rows of 4000 bytes take 524000, and one more row would pass the
    // limit. The 300 rows split into 131, 131 and 38.
    EXPECT_LE(largestStripe, 512u << 10) << format;
    const auto kind = static_cast<ImageFileFormat>(format);
    if (kind != ImageFileFormat::Png && kind != ImageFileFormat::Bmp &&
        kind != ImageFileFormat::Ppm)
      continue;
    // Formats Qt reads without loss: every pixel in its place.
    const QImage read =
        QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(read.size(), QSize(width, height)) << format;
    int differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        differing += (read.pixel(x, y) & 0xFFFFFF) != (pixels[y * width + x] & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << format;
  }
}

// How an uncompressed format lays out its pixels after the header.
struct RawCase {
  const char* name;
  ImageFileFormat format;
  bool redFirst;      // red, green, blue; else blue, green, red
  bool opaqueAlpha;   // a fourth byte, always 255
  std::size_t align;  // rows padded to a multiple of this many bytes
  bool bottomUp;
};

class UncompressedPixelsTest : public ::testing::TestWithParam<RawCase> {};

// Every pixel of a noisy image, whatever its alpha, lands in its own bytes: the channel order,
// the opaque alpha, the row padding and the row order of each format.
TEST_P(UncompressedPixelsTest, EveryPixelOfANoisyImageIsStoredInItsPlace) {
  const RawCase c = GetParam();
  const std::vector<DeviceColor> pixels = NoisyPixels();
  sqtest::TempDir folder;
  const fs::path file = folder / "noise";
  std::string error;
  ASSERT_TRUE(SaveImageFile({kNoiseWidth, kNoiseHeight, pixels}, static_cast<int>(c.format),
                            file.string(), error))
      << error;
  const std::string bytes = ReadBytes(file);
  const std::size_t pixelBytes = c.opaqueAlpha ? 4 : 3;
  // Rounds up to the next multiple of align: 301 x 3 = 903 becomes 904 for align 4, while align 1
  // leaves it alone.
  const std::size_t rowBytes = (kNoiseWidth * pixelBytes + c.align - 1) / c.align * c.align;
  ASSERT_GT(bytes.size(), rowBytes * kNoiseHeight);
  // Whatever precedes the pixel rows counts as header, so the test needs no header size per
  // format, but it relies on the pixels running to the end of the file.
  const std::size_t header = bytes.size() - rowBytes * kNoiseHeight;
  int differing = 0;
  for (int y = 0; y < kNoiseHeight; ++y)
    for (int x = 0; x < kNoiseWidth; ++x) {
      const DeviceColor color = pixels[y * kNoiseWidth + x];
      const unsigned red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
      // In a bottom-up file image row 0 is stored last, as row 96.
      const std::size_t row = c.bottomUp ? kNoiseHeight - 1 - y : y;
      const std::size_t at = header + row * rowBytes + x * pixelBytes;
      // Joined with ||, so a pixel with several wrong bytes counts once.
      differing += ByteAt(bytes, at) != (c.redFirst ? red : blue) ||
                   ByteAt(bytes, at + 1) != green ||
                   ByteAt(bytes, at + 2) != (c.redFirst ? blue : red) ||
                   (c.opaqueAlpha && ByteAt(bytes, at + 3) != 255u);
    }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, UncompressedPixelsTest,
    ::testing::Values(RawCase{"Bmp", ImageFileFormat::Bmp, false, false, 4, true},
                      RawCase{"Dib", ImageFileFormat::Dib, false, false, 4, true},
                      RawCase{"Tga", ImageFileFormat::Tga, false, false, 1, false},
                      RawCase{"Dds", ImageFileFormat::Dds, false, true, 1, false},
                      RawCase{"Ppm", ImageFileFormat::Ppm, true, false, 1, false}),
    [](const ::testing::TestParamInfo<RawCase>& test) { return std::string(test.param.name); });

// Valid indices are 0 to 8, so -1 and 9 lie just outside. A 3 x 3 image needs 9 pixels and gets 8.
// Targa stores its width in 16 bits, at most 65535, so 70000 does not fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageWriterFailureTest,
    ::testing::Values(FailureCase{"NegativeIndex", -1, 2, 2, 4, "a.bmp"},
                      FailureCase{"IndexPastTheLast", 9, 2, 2, 4, "a.bmp"},
                      FailureCase{"ZeroSize", 3, 0, 0, 0, "a.png"},
                      FailureCase{"TooFewPixels", 0, 3, 3, 8, "a.bmp"},
                      FailureCase{"TooWideForTarga", 2, 70000, 1, 70000, "a.tga"},
                      FailureCase{"MissingFolder", 3, 2, 2, 4, "no/such/folder/a.png"},
                      FailureCase{"TargetIsAFolder", 3, 2, 2, 4, "taken.png"}),
    [](const ::testing::TestParamInfo<FailureCase>& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace sq::gfx

/*
 * Checks the TIFF, LZW and PNG readers on small images made during the test. Qt writes the source
 * pictures, gdal_translate and ImageMagick's convert turn them into particular file layouts, and
 * SmallTiff builds files byte by byte; a test whose tool is not installed fails. TIFF layouts are
 * mostly read twice, by the program's own TTIFFBitMap and by libtiff as the reference, and the two
 * images compared. LoadTiffImage joins the two readers, and its tests cover a file that libtiff
 * refuses. The remaining tests feed cut, oversized or wrong files and check how each reader
 * reports failure.
 */
#include "products/data.h"
#include "products/lzw_module.h"
#include "products/png_unit.h"
#include "products/tiffbmp.h"

#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

namespace sq {
namespace {

using ::testing::StartsWith;

// A test picture: noise (so that LZW codes grow to 12 bits and the table clears), a flat band
// (so that codes name strings not yet in the table) and known corner colours.
QImage NoisyImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  // The fixed seed gives the same picture on each run and at each call, so the constructor's
  // separate calls start from equal pixels.
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A number is drawn for flat pixels too, which keeps the noise below the band independent of
      // it. Red and green take eight bits each, blue one of eight levels from 0 to 210. At a
      // height of 61 the band covers rows 30 to 32.
      const auto v = random();
      const bool flat = y >= height / 2 && y < height / 2 + 3;
      image.setPixelColor(x, y,
                          flat
                              ? QColor(40, 80, 120)
                              : QColor(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 7) * 30));
    }
  // Set last, over the noise, so that tests can recognise the upper left corner and a swap of red
  // and blue.
  image.setPixelColor(0, 0, QColor(255, 0, 0));
  return image;
}

// A failed ASSERT leaves only this helper and not the test that called it, which then goes on and
// fails at the missing file.
void Translate(const QStringList& arguments) {
  ASSERT_EQ(QProcess::execute("gdal_translate", QStringList{"-q"} + arguments), 0)
      << arguments.join(' ').toStdString();
}

// The stream is a temporary that closes at the end of the statement, so the file is complete when
// a reader opens it. Zero bytes inside the string are written like the others.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class TiffReaderTest : public ::testing::Test {
protected:
  TiffReaderTest() {
    NoisyImage(97, 61).save(Path("rgb.png"));
    QImage grey = NoisyImage(97, 61).convertToFormat(QImage::Format_Grayscale8);
    grey.save(Path("grey.png"));
    // Threshold dithering picks a near palette colour for each pixel by itself, without spreading
    // the error to its neighbours.
    QImage indexed =
        NoisyImage(97, 61).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    indexed.save(Path("palette.png"));
    // The samples are 0 and 1, not 0 and 255, because NBITS=1 stores them as single bits. A width
    // of 53 needs 6 full bytes and 5 bits, so each row ends in 3 padding bits that a reader has to
    // skip.
    QImage bits = QImage(53, 9, QImage::Format_Grayscale8);
    // Ones stand five columns apart and move right by one in each row: columns 0, 5, 10 in row 0
    // and 1, 6, 11 in row 1. A row read from the wrong offset therefore shows.
    for (int y = 0; y < bits.height(); ++y)
      for (int x = 0; x < bits.width(); ++x)
        bits.scanLine(y)[x] = (x * 7 + y * 3) % 5 == 0 ? 1 : 0;
    bits.save(Path("bits.png"));
  }

  QString Path(const std::string& name) const {
    return QString::fromStdString((dir / name).string());
  }

  sqtest::TempDir dir;
};

struct TiffCase {
  const char* Name;
  const char* Source;
  QStringList Options;
};

// Every layout the own reader knows gives the pixels libtiff gives.
TEST_F(TiffReaderTest, OwnReaderMatchesLibTiff) {
  // The strip heights do not divide the 61 rows: strips of 7 leave 5 rows for the last one, strips
  // of 13 leave 9. Predictor 2 stores each sample as the difference from the same channel one
  // pixel to the left.
  const std::vector<TiffCase> cases{
      {"rgb_none", "rgb.png", {"-co", "BLOCKYSIZE=7"}},
      {"rgb_lzw", "rgb.png", {"-co", "COMPRESS=LZW", "-co", "BLOCKYSIZE=13"}},
      {"rgb_lzw_predictor", "rgb.png", {"-co", "COMPRESS=LZW", "-co", "PREDICTOR=2"}},
      {"grey_lzw_predictor", "grey.png", {"-co", "COMPRESS=LZW", "-co", "PREDICTOR=2"}},
      {"palette_lzw", "palette.png", {"-co", "COMPRESS=LZW"}},
      {"one_bit", "bits.png", {"-co", "NBITS=1"}},
      {"one_bit_lzw", "bits.png", {"-co", "NBITS=1", "-co", "COMPRESS=LZW"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString tiff = Path(std::string(c.Name) + ".tif");
    Translate(QStringList{"-of", "GTiff"} + c.Options + QStringList{Path(c.Source), tiff});
    const QImage expected = LoadTiffWithLibTiff(tiff.toStdString());
    // Without a reference image the comparison below would say nothing about the own reader.
    ASSERT_FALSE(expected.isNull());
    TTIFFBitMap own;
    EXPECT_TRUE(own.LoadFromFile(tiff.toStdString()));
    // Equality of QImage covers size and pixel format as well as the colours, so the own reader
    // must agree in all of them.
    EXPECT_EQ(own.Image, expected);
  }
}

// ImageMagick writes an image of few colours as a palette TIFF whose colour map holds only as
// many entries as its depth names: 16 per channel at 4 bits, 2 at 1 bit. The own reader finds
// each channel's values where that map puts them.
TEST_F(TiffReaderTest, SmallColourMapsGiveThePaletteColours) {
  struct Case {
    const char* Name;
    const char* Draw;  // ImageMagick's drawing on a 6 x 2 black image
    std::vector<QColor> Row;
  };
  // The cases keep only the pointer from c_str(), so this string has to live as long as they do.
  const std::string fiveColours =
      "-fill red -draw 'point 0,0' -fill lime -draw 'point 1,0' "
      "-fill blue -draw 'point 2,0' -fill 'rgb(200,100,50)' "
      "-draw 'point 3,0' -fill yellow -draw 'point 4,0'";
  // A colour map lists all reds, then all greens, then all blues. With 16 entries per channel
  // green starts at entry 16 and blue at 32, where a full 8-bit map has them at 256 and 512. Five
  // drawn colours and black are too many for 2 bits, hence 4.
  const std::vector<Case> cases{
      {"four_bit",
       fiveColours.c_str(),
       {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(200, 100, 50),
        QColor(255, 255, 0), QColor(0, 0, 0)}},
      {"one_bit",
       "-fill 'rgb(200,100,50)' -draw 'point 1,0'",
       {QColor(0, 0, 0), QColor(200, 100, 50), QColor(0, 0, 0)}},
  };
  for (const auto& c : cases) {
    for (const char* compression : {"None", "LZW"}) {
      SCOPED_TRACE(std::string(c.Name) + " " + compression);
      const std::string file = (dir / (std::string(c.Name) + compression + ".tif")).string();
      // The command goes through a shell, so the quotes around the colours and the file name keep
      // brackets and spaces from being interpreted.
      const std::string command = "convert -size 6x2 xc:black " + std::string(c.Draw) +
                                  " -type Palette -compress " + compression + " '" + file + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      TTIFFBitMap own;
      ASSERT_TRUE(own.LoadFromFile(file));
      // Names the first wrong column of row 0 by its colour; the comparison after the loop covers
      // the black second row.
      for (std::size_t x = 0; x < c.Row.size(); ++x)
        EXPECT_EQ(own.Image.pixelColor(int(x), 0), c.Row[x]) << x;
      EXPECT_EQ(own.Image, LoadTiffWithLibTiff(file));
    }
  }
}

TEST_F(TiffReaderTest, LibTiffImageIsUprightWithRedInPlace) {
  Translate({"-of", "GTiff", Path("rgb.png"), Path("rgb.tif")});
  const QImage image = LoadTiffImage(Path("rgb.tif").toStdString());
  // Blue comes first in memory in this format, but pixelColor allows for that, so a red corner
  // shows that the channels were really exchanged.
  EXPECT_EQ(image.format(), QImage::Format_BGR888);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
  // Row 31 is in the flat band. Upside down it would show row 29, which is noise, so this check
  // also proves the picture upright.
  EXPECT_EQ(image.pixelColor(5, 31), QColor(40, 80, 120));
  EXPECT_EQ(image.size(), QSize(97, 61));
}

// Type 3 is a 16-bit SHORT and type 4 a 32-bit LONG. Both can be written as one little-endian
// 32-bit value, because a SHORT then occupies the first two bytes of the field, where TIFF expects
// it.
struct TiffField {
  std::uint16_t Tag, Type;
  std::uint32_t Value;
};

// A minimal little-endian TIFF of one uncompressed strip with the size fields as LONGs and the
// sample layout Fields gives (in ascending tag order, each with a count of 1).
std::string SmallTiff(std::uint32_t width, std::uint32_t height, const std::string& pixels,
                      const std::vector<TiffField>& layout) {
  std::vector<TiffField> fields{{256, 4, width}, {257, 4, height}};
  fields.insert(fields.end(), layout.begin(), layout.end());
  // II means little-endian and the star is the low byte of the version number 42. Its zero high
  // byte is added separately because a literal would end there.
  std::string file = "II*";
  file += '\0';
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      file += char(v >> (8 * i));
  };
  auto put16 = [&](std::uint16_t v) {
    for (int i = 0; i < 2; ++i)
      file += char(v >> (8 * i));
  };
  // Three more fields are added below, but their number is needed first, since the pixel offset
  // depends on the length of the directory.
  const auto count = std::uint16_t(fields.size() + 3);
  // Header, entry count, 12 bytes per entry and the 4-byte link to a next directory. A grey image
  // has 8 fields, so its pixels start at 8 + 2 + 96 + 4 = 110.
  const std::uint32_t dataOffset = 8 + 2 + count * 12u + 4;
  fields.push_back({273, 4, dataOffset});
  // As many rows per strip as the image claims makes a single strip, while the byte count below is
  // that of the pixels really supplied. A test can thus claim far more than the file holds.
  fields.push_back({278, 4, height});
  fields.push_back({279, 4, std::uint32_t(pixels.size())});
  // TIFF wants entries in ascending tag order. Layout tags may lie on either side of the strip
  // tags: 258 goes before 273, the predictor's 317 after 279.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const TiffField& a, const TiffField& b) { return a.Tag < b.Tag; });
  // The directory follows the 8-byte header directly.
  put32(8);
  put16(count);
  for (const TiffField& field : fields) {
    put16(field.Tag);
    put16(field.Type);
    put32(1);
    put32(field.Value);
  }
  // A zero link says that no further directory follows.
  put32(0);
  return file + pixels;
}

// 8-bit grey, black is zero, uncompressed.
std::string GreyTiff(std::uint32_t width, std::uint32_t height, const std::string& pixels) {
  return SmallTiff(width, height, pixels, {{258, 3, 8}, {259, 3, 1}, {262, 3, 1}});
}

TEST_F(TiffReaderTest, HandMadeGreyImageReadsTheSameBothWays) {
  // The length is given because the first pixel is a zero byte. The rows are 00 40 80 and C0 FF
  // 10.
  WriteBytes(dir / "small.tif", GreyTiff(3, 2, std::string("\x00\x40\x80\xC0\xFF\x10", 6)));
  TTIFFBitMap own;
  ASSERT_TRUE(own.LoadFromFile((dir / "small.tif").string()));
  EXPECT_EQ(own.Image.pixelColor(1, 0), QColor(0x40, 0x40, 0x40));
  EXPECT_EQ(own.Image, LoadTiffWithLibTiff((dir / "small.tif").string()));
}

// The own reader's grey layouts beside libtiff's: 1-bit white-is-zero shows clear bits white,
// and a horizontal-differencing tag on an uncompressed strip leaves the samples as stored.
TEST_F(TiffReaderTest, OwnReaderGreyLayoutsMatchLibTiff) {
  struct Case {
    const char* Name;
    std::string File;
    std::vector<int> Row;  // the grey levels of row 0
  };
  // In the first case 0F is 00001111 and the highest bit is the leftmost pixel, so four clear bits
  // give white and four set bits black. In the second, undoing a difference that was never applied
  // would turn 10 20 30 into 10 30 60.
  const std::vector<Case> cases{
      {"one_bit_white_is_zero",
       SmallTiff(8, 1, "\x0F", {{258, 3, 1}, {259, 3, 1}, {262, 3, 0}}),
       {255, 255, 255, 255, 0, 0, 0, 0}},
      {"uncompressed_with_predictor",
       SmallTiff(3, 1, "\x10\x20\x30", {{258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {317, 3, 2}}),
       {0x10, 0x20, 0x30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = (dir / (std::string(c.Name) + ".tif")).string();
    WriteBytes(file, c.File);
    TTIFFBitMap own;
    ASSERT_TRUE(own.LoadFromFile(file));
    for (std::size_t x = 0; x < c.Row.size(); ++x)
      EXPECT_EQ(own.Image.pixelColor(int(x), 0), QColor(c.Row[x], c.Row[x], c.Row[x])) << x;
    EXPECT_EQ(own.Image, LoadTiffWithLibTiff(file));
  }
}

// A file whose version number libtiff refuses is still read, by the own reader, which does not
// look at the first four bytes; a big-endian file is read as little-endian and fails.
TEST_F(TiffReaderTest, OwnReaderSkipsTheByteOrderMark) {
  std::string grey = GreyTiff(3, 2, std::string("\x00\x40\x80\xC0\xFF\x10", 6));
  // Byte 2 holds the low half of the version number; clearing it makes 42 into 0 and leaves the
  // rest of the file intact.
  grey[2] = '\0';
  WriteBytes(dir / "version.tif", grey);
  const std::string refused = (dir / "version.tif").string();
  EXPECT_TRUE(LoadTiffWithLibTiff(refused).isNull());
  EXPECT_EQ(LoadTiffImage(refused).pixelColor(1, 0), QColor(0x40, 0x40, 0x40));

  Translate({"-of", "GTiff", "-co", "ENDIANNESS=BIG", Path("rgb.png"), Path("big.tif")});
  // Shows that the file itself is sound, so the failure below comes from the own reader's byte
  // order.
  EXPECT_FALSE(LoadTiffWithLibTiff(Path("big.tif").toStdString()).isNull());
  TTIFFBitMap own;
  EXPECT_FALSE(own.LoadFromFile(Path("big.tif").toStdString()));
}

TEST_F(TiffReaderTest, UnreadableFileBeepsAndLeavesOneByOne) {
  int beeps = 0;
  // The hook counts in a local variable and is global state, so it is cleared before the test
  // ends.
  TiffReaderState.BeepHook = [&beeps] { ++beeps; };
  TTIFFBitMap own;
  EXPECT_FALSE(own.LoadFromFile((dir / "absent.tif").string()));
  TiffReaderState.BeepHook = nullptr;
  EXPECT_EQ(beeps, 1);
  // A failed load leaves a small image and not a null one; callers have to go by the returned
  // value, since isNull() would not tell them.
  EXPECT_EQ(own.Image.size(), QSize(1, 1));
}

TEST_F(TiffReaderTest, HugeClaimedSizeFailsWithoutAllocating) {
  // At one byte a pixel the claim is 10,000,000,000 bytes, of which 64 are present.
  WriteBytes(dir / "huge.tif", GreyTiff(100000, 100000, std::string(64, '\x7F')));
  const std::string file = (dir / "huge.tif").string();
  TTIFFBitMap own;
  EXPECT_FALSE(own.LoadFromFile(file));
  EXPECT_EQ(own.Image.size(), QSize(1, 1));
  // With both readers failing, the joint function has no image to give back and raises. The exact
  // type is left open here.
  EXPECT_THROW(LoadTiffImage(file), std::exception);
}

TEST_F(TiffReaderTest, DamagedFilesFailWithoutCrashing) {
  Translate({"-of", "GTiff", "-co", "COMPRESS=LZW", Path("rgb.png"), Path("lzw.tif")});
  std::ifstream in((dir / "lzw.tif").string(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The cuts give an empty file, one that ends inside the 8-byte header, one of 200 bytes and one
  // with half of its data.
  for (const std::size_t keep :
       {std::size_t(0), std::size_t(6), std::size_t(200), bytes.size() / 2}) {
    SCOPED_TRACE(keep);
    WriteBytes(dir / "cut.tif", bytes.substr(0, keep));
    TTIFFBitMap own;
    EXPECT_FALSE(own.LoadFromFile((dir / "cut.tif").string()));
  }
  WriteBytes(dir / "page.tif", "<html><body>Not Found</body></html>");
  EXPECT_THROW(LoadTiffImage((dir / "page.tif").string()), EInOutError);
}

TEST(LzwTest, CodeNotYetInTheTableRepeatsThePreviousStringsFirstByte) {
  // 9-bit codes: Clear, 'a', 258 (= "aa", not yet assigned), End: "aaa".
  const std::vector<int> codes{256, 'a', 258, 257};
  // Four codes of 9 bits make 36 bits, which need 5 bytes.
  std::vector<std::uint8_t> strip(5, 0);
  std::size_t bit = 0;
  // Bits are packed with the highest first and codes run across byte borders, the order TIFF uses
  // for LZW.
  for (const int code : codes)
    for (int i = 8; i >= 0; --i, ++bit)
      strip[bit / 8] |= std::uint8_t(((code >> i) & 1) << (7 - bit % 8));
  std::vector<std::uint8_t> out(8, 0);
  TLZW lzw;
  // After Clear the first free entry is 258, and it is still being built when the code 258
  // arrives. The decoder has to form it from the previous string "a" and that string's first byte.
  // The result counts the bytes written, 3 of the 8 available.
  ASSERT_EQ(lzw.Decode(strip, out), 3u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 3), "aaa");
  std::vector<std::uint8_t> small(2, 0);
  // The same decoder object is used again, so a call must start from a fresh table. The count
  // stops at the buffer's size.
  EXPECT_EQ(lzw.Decode(strip, small), 2u);  // output beyond the buffer is dropped
}

TEST(SwapRedBlueTest, ExchangesBytesZeroAndTwoOfEveryPixel) {
  // Two pixels of four bytes each; the fourth byte, here 4 and 8, keeps its place.
  std::vector<std::uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8};
  SwapRedBlue(2, 1, pixels.data());
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  // With no pixels the null pointer must not be touched.
  SwapRedBlue(0, 0, nullptr);
}

class PngReaderTest : public ::testing::Test {
protected:
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  sqtest::TempDir dir;
};

TEST_F(PngReaderTest, BlackIsTransparentAndStretchKeepsTheWholeImage) {
  QImage png(6, 5, QImage::Format_RGB888);
  png.fill(QColor(0, 0, 0));
  png.setPixelColor(5, 4, QColor(10, 200, 30));
  png.save(QString::fromStdString(Path("a.png")));
  // The reader draws onto the bitmap it is given. The fill colour is not black, so that a skipped
  // black pixel can be told from a drawn one.
  QImage bitmap(6, 5, QImage::Format_BGR888);
  bitmap.fill(QColor(1, 2, 3));
  LoadPngImage(Path("a.png"), bitmap, false, 0, 0);
  EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(1, 2, 3));
  EXPECT_EQ(bitmap.pixelColor(5, 4), QColor(10, 200, 30));
  // Stretching starts from a null bitmap, which the reader itself has to create at 60 x 25.
  QImage stretched;
  LoadPngImage(Path("a.png"), stretched, true, 60, 25);
  EXPECT_EQ(stretched.size(), QSize(60, 25));
  // Width grows tenfold and height fivefold, so source pixel (5, 4) covers columns 50 to 59 and
  // rows 20 to 24. Its colour in the last corner shows that nothing was cut off.
  EXPECT_EQ(stretched.pixelColor(59, 24), QColor(10, 200, 30));
}

TEST_F(PngReaderTest, ErrorPagesAndMissingFilesRaise) {
  WriteBytes(dir / "page.png", "<!DOCTYPE html><html><body>502 Bad Gateway</body></html>");
  QImage bitmap;
  // Written out instead of EXPECT_THROW because the message text is checked too.
  try {
    LoadPngImage(Path("page.png"), bitmap, false, 0, 0);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Error Reading File!");
  }
  try {
    LoadPngOverlay(Path("missing.png"), bitmap);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Error Opening File " + Path("missing.png") + "!");
  }
}

TEST_F(PngReaderTest, OverlayBlendsByAlpha) {
  QImage png(3, 1, QImage::Format_RGBA8888);
  png.setPixelColor(0, 0, QColor(200, 100, 50, 255));
  png.setPixelColor(1, 0, QColor(200, 100, 50, 0));
  png.setPixelColor(2, 0, QColor(200, 100, 50, 128));
  png.save(QString::fromStdString(Path("alpha.png")));
  // The overlay reader gives a null bitmap the size of the PNG and a black ground to blend on.
  QImage bitmap;
  LoadPngOverlay(Path("alpha.png"), bitmap);
  ASSERT_EQ(bitmap.size(), QSize(3, 1));
  EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(200, 100, 50));
  EXPECT_EQ(bitmap.pixelColor(1, 0), QColor(0, 0, 0));
  // 200 x 128 / 255 is 100.4; the margin of 1 allows for rounding either way.
  EXPECT_NEAR(bitmap.pixelColor(2, 0).red(), 100, 1);
}

TEST_F(PngReaderTest, PaletteWithTransparencyChunkBlendsLikeRgba) {
  QImage indexed(2, 1, QImage::Format_Indexed8);
  // The second colour is green but fully transparent, so a reader that lost the palette's alpha
  // would show green instead of black.
  indexed.setColorTable({qRgba(0, 0, 255, 255), qRgba(0, 255, 0, 0)});
  indexed.setPixel(0, 0, 0);
  indexed.setPixel(1, 0, 1);
  indexed.save(QString::fromStdString(Path("indexed.png")));
  QImage bitmap;
  LoadPngOverlay(Path("indexed.png"), bitmap);
  EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(0, 0, 255));
  EXPECT_EQ(bitmap.pixelColor(1, 0), QColor(0, 0, 0));
}

// Grey, grey with alpha and 16-bit PNGs as ImageMagick writes them: the overlay reader blends
// them by their alpha like RGBA images, and the product reader gives their colours.
TEST_F(PngReaderTest, GreyAndSixteenBitLayoutsDrawTheirColours) {
  struct Case {
    const char* Name;
    const char* Options;  // ImageMagick's, for a 3 x 1 image
    QColor Pixel0, Pixel1;
  };
  // The background colour fills pixels 0 and 2, and only pixel 1 is drawn over it.
  const char* twoColours =
      "-size 3x1 xc:'rgb(200,100,50)' -fill 'rgb(10,20,30)' "
      "-draw 'point 1,0'";
  const char* twoGreys = "-size 3x1 xc:'gray(200)' -fill 'gray(90)' -draw 'point 1,0'";
  const std::vector<Case> cases{
      {"grey8", "-define png:color-type=0 -define png:bit-depth=8", QColor(200, 200, 200),
       QColor(90, 90, 90)},
      {"grey16", "-depth 16 -define png:color-type=0 -define png:bit-depth=16",
       QColor(200, 200, 200), QColor(90, 90, 90)},
      {"rgb16", "-depth 16 -define png:color-type=2 -define png:bit-depth=16", QColor(200, 100, 50),
       QColor(10, 20, 30)},
  };
  // No colour here is pure black, because the product reader treats black as transparent. At 16
  // bits a level of 200 becomes 200 x 257 = 0xC8C8, whose high byte is 200 again, so the expected
  // colours are the same at both depths.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Path(std::string(c.Name) + ".png");
    const std::string command = std::string("convert ") +
                                (std::string(c.Name) == "rgb16" ? twoColours : twoGreys) + " " +
                                c.Options + " 'png:" + file + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    QImage overlay;
    LoadPngOverlay(file, overlay);
    ASSERT_EQ(overlay.size(), QSize(3, 1));
    EXPECT_EQ(overlay.pixelColor(0, 0), c.Pixel0);
    EXPECT_EQ(overlay.pixelColor(1, 0), c.Pixel1);
    QImage product;
    LoadPngImage(file, product, false, 0, 0);
    EXPECT_EQ(product.pixelColor(0, 0), c.Pixel0);
    EXPECT_EQ(product.pixelColor(1, 0), c.Pixel1);
  }
  // Grey with alpha, 8- and 16-bit: opaque grey replaces the bitmap's black, a clear pixel
  // leaves it, half alpha gives about half the grey.
  for (const char* depth : {"8", "16"}) {
    SCOPED_TRACE(std::string("grey alpha ") + depth);
    const std::string file = Path(std::string("ga") + depth + ".png");
    const std::string command =
        std::string(
            "convert -size 3x1 xc:'graya(200,1)' -fill 'graya(200,0)' -draw "
            "'color 1,0 point' -fill 'graya(200,0.5)' -draw 'color 2,0 point' -depth ") +
        depth + " -define png:color-type=4 -define png:bit-depth=" + depth + " 'png:" + file + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    QImage overlay;
    LoadPngOverlay(file, overlay);
    ASSERT_EQ(overlay.size(), QSize(3, 1));
    EXPECT_EQ(overlay.pixelColor(0, 0), QColor(200, 200, 200));
    EXPECT_EQ(overlay.pixelColor(1, 0), QColor(0, 0, 0));
    // Half alpha is 127 or 128 of 255, giving 99.6 or 100.4; the margin also covers the rounding
    // of the two depths.
    EXPECT_NEAR(overlay.pixelColor(2, 0).red(), 100, 2);
  }
}

TEST_F(TiffReaderTest, TiffToBitmapFileReplacesTheBitmap) {
  Translate({"-of", "GTiff", "-co", "COMPRESS=LZW", Path("rgb.png"), Path("rgb.tif")});
  // An earlier file stands in the way, so the test sees whether it is replaced.
  WriteBytes(dir / "out.bmp", "old");
  TiffToBitmapFile(Path("rgb.tif").toStdString(), (dir / "out.bmp").string(), false);
  const QImage bmp(QString::fromStdString((dir / "out.bmp").string()));
  EXPECT_EQ(bmp.size(), QSize(97, 61));
  EXPECT_EQ(bmp.pixelColor(0, 0), QColor(255, 0, 0));
  WriteBytes(dir / "page.tif", "not a tiff");
  TiffToBitmapFile((dir / "page.tif").string(), (dir / "out.bmp").string(), true);
  // A failed conversion raises nothing here, but it must not leave the previous picture behind,
  // where it could pass for the new one.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.bmp"));
}

}  // namespace
}  // namespace sq

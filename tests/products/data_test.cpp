// Grid rasterising: data levels, no-data marks, row and column placement of both rasterisers.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <fstream>

#include "products/data.h"
#include "support/temp_dir.h"

namespace {

using Pixel = std::array<int, 3>;  // blue, green, red

// Expects three bytes per pixel in blue, green, red order, as in Format_BGR888. Going through
// constScanLine matters because QImage pads its rows: a row of 3 pixels has 9 bytes of data but
// takes up 12.
Pixel PixelAt(const QImage& Image, int Row, int Column) {
  const uchar* pixel = Image.constScanLine(Row) + 3 * Column;
  return {pixel[0], pixel[1], pixel[2]};
}

// A data level sits in the red byte, with blue and green at zero.
constexpr Pixel Level(int Red) { return {0, 0, Red}; }
// The mark is a green of 1, which keeps a point without data distinct from a point at level 0.
constexpr Pixel kNoData{0, 1, 0};

// Writes the floats as they lie in memory, four bytes each and without any header, so frames
// simply follow one another in the file.
void WriteFloats(const std::filesystem::path& File, const std::vector<float>& Values) {
  std::ofstream(File, std::ios::binary)
      .write(reinterpret_cast<const char*>(Values.data()), std::streamsize(Values.size() * 4));
}

// Little-endian 32-bit words.
std::string Words(std::initializer_list<std::int32_t> Values) {
  // Shifting puts the lowest byte first whatever the byte order of the machine. The conversion to
  // unsigned keeps negative words well defined: -3 becomes FD FF FF FF.
  std::string bytes;
  for (const std::int32_t value : Values)
    for (int shift = 0; shift < 32; shift += 8)
      bytes += char((std::uint32_t(value) >> shift) & 0xFF);
  return bytes;
}

TEST(ModelGridIndexCells, ReadsColumnAndRowPairsRowAfterRow) {
  // Twelve words make six column and row pairs, three to a table row. Words 3 and 4 are thus cell
  // [0][1], and words 7 and 8 start the second row at [1][0].
  const auto table =
      sq::ModelGridIndexCells(Words({1, 2, -3, 4, 70000, 0, 7, 8, 9, 10, -1, -1}), 3, 2);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 2u);
  ASSERT_EQ((*table)[0].size(), 3u);
  const sq::TModelGridCell second = (*table)[0][1], fourth = (*table)[1][0];
  const sq::TModelGridCell last = (*table)[1][2];
  EXPECT_EQ(std::make_pair(second.Column, second.Row), std::make_pair(-3, 4));
  EXPECT_EQ(std::make_pair(fourth.Column, fourth.Row), std::make_pair(7, 8));
  EXPECT_EQ(std::make_pair(last.Column, last.Row), std::make_pair(-1, -1));
}

TEST(ModelGridIndexCells, RefusesBytesThatAreNotTheTableOfTheGrid) {
  struct Case {
    std::string bytes;
    int nx, ny;
  };
  // Four cells of two 32-bit words make 32 bytes, which fits a 2 x 2 grid only. A 2 x 3 grid would
  // need 48. The size -2 x -2 also multiplies to four cells, so the byte count alone is not enough
  // to refuse it, and 0 x 0 is refused although no bytes are due.
  const std::string fourCells = Words({1, 2, 3, 4, 5, 6, 7, 8});
  const Case cases[] = {
      {fourCells.substr(0, fourCells.size() - 1), 2, 2},  // truncated
      {fourCells + '\0', 2, 2},
      {fourCells, 2, 3},
      {"", 2, 2},
      {"", 0, 0},
      {fourCells, -2, -2},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(sq::ModelGridIndexCells(c.bytes, c.nx, c.ny))
        << c.bytes.size() << " bytes, " << c.nx << " x " << c.ny;
}

// The levels of a raster's points, row after row; -1 for a point without a value.
std::vector<int> LevelsOf(const sq::TDataRaster& Raster) {
  std::vector<int> levels;
  for (const sq::TDataPoint& point : Raster.Points)
    levels.push_back(point.NoData ? -1 : point.Level);
  return levels;
}

// Lays out each float's bit pattern lowest byte first, as Words does for integers.
std::string FloatBytes(std::initializer_list<float> Values) {
  std::string bytes;
  for (const float value : Values)
    for (int shift = 0; shift < 32; shift += 8)
      bytes += char((std::bit_cast<std::uint32_t>(value) >> shift) & 0xFF);
  return bytes;
}

TEST(RasterizeGridFrame, GivesLevelsOfAWholeFrameOnly) {
  struct Case {
    std::string bytes;
    std::optional<std::vector<int>> levels;
  };
  // Four floats make 16 bytes, exactly one 2 x 2 frame. The value 300.4 rounds to 300, and its low
  // byte is 300 - 256 = 44. Twice the frame is refused too: this function has no frame index with
  // which to pick one.
  const std::string frame = FloatBytes({3, 9999, 300.4f, -5});
  const Case cases[] = {
      {frame, std::vector<int>{3, -1, 44, 0}},  // low byte; 9999 marks no value; below 0 is 0
      {frame.substr(0, frame.size() - 1), std::nullopt},  // truncated
      {frame + frame, std::nullopt},
      {"", std::nullopt},
  };
  const sq::TGridLevels levels{.NoData = 9999};
  for (const Case& c : cases) {
    const auto raster = sq::RasterizeGridFrame(c.bytes, 2, 2, levels, {});
    // Asserted before the block below dereferences both optionals.
    ASSERT_EQ(raster.has_value(), c.levels.has_value()) << c.bytes.size();
    if (raster) {
      EXPECT_EQ(LevelsOf(raster->Raster), *c.levels);
    }
  }
  // An empty grid with no bytes still yields a frame, while ModelGridIndexCells refuses the same
  // size.
  EXPECT_TRUE(sq::RasterizeGridFrame("", 0, 0, levels, {}));
}

TEST(RasterizeGridFrame, KeepsTheValuesWhenAsked) {
  // The flip puts the file's second row first. On the scale from 0 to 10, 5 gives 127.5 and so
  // 128, 10 gives 255, and 1 gives 25.5 and so 26. Keeping values turns the no-data mark off, so
  // 9999 is cut to 255 like any value above the maximum.
  const sq::TGridLevels levels{
      .NoData = 9999, .FlipRows = true, .Scale = true, .InMaximum = 10, .KeepValues = true};
  const auto frame = sq::RasterizeGridFrame(FloatBytes({1, 9999, 5, 10}), 2, 2, levels, {});
  ASSERT_TRUE(frame);
  EXPECT_EQ(LevelsOf(frame->Raster), (std::vector<int>{128, 255, 26, 255}));
  // The kept values are unscaled but in the same flipped row order as the levels.
  EXPECT_EQ(frame->Values, (sq::TFltFile{{5, 10}, {1, 9999}}));
}

TEST(RasterizeCsvText, PlacesEachLinesValueAndSkipsWhatIsNoNumber) {
  struct Case {
    const char* text;
    std::vector<int> levels;
  };
  // Two columns: the half turn swaps them.
  const Case cases[] = {
      {"h\r\n1, 1, 0, 0,     3.00\r\n1, 1, 0, 0,     4.00\r\n", {4, 3}},
      {"h\nx, bad\n    4.00\n", {4, 0}},    // a bad line leaves its point
      {"h\r 9999.00\r    5.00\r", {5, 0}},  // no data counts as 0
      {"h\n    3.00", {0, 3}},              // truncated
      {"h\n", {0, 0}},
      {"", {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LevelsOf(sq::RasterizeCsvText(c.text, 2, 1, 8, false, false, 1.0, 9999)), c.levels)
        << c.text;
}

// Calls RasterizeGrid on a small file written anew for each test. The index table is global, so
// TearDown empties it to keep it out of later tests.
class RasterizeGridTest : public testing::Test {
protected:
  void SetUp() override {
    // Two frames of a 3 x 2 grid; row 0 is the first row of the file.
    WriteFloats(file_, {0, 50, 100, 9999, -5, 300.4f, 1, 2, 3, 4, 5, 6});
  }
  void TearDown() override { sq::DataState.ModelGridIndex.clear(); }

  // Fixes the no-data value at 9999, the lowest input at 0 and the top level at 255. With the
  // default maximum of 100, a scaled value v becomes v / 100 * 255.
  QImage Rasterize(bool UseIndexTable, bool FlipRows, bool Scale, bool KeepValues,
                   int FrameIndex = 0, double InMaximum = 100) {
    return sq::RasterizeGrid(3, 2, file_.string(), grid_, 9999, FrameIndex, UseIndexTable, FlipRows,
                             Scale, 0, InMaximum, 255, KeepValues);
  }

  sqtest::TempDir folder_;
  std::filesystem::path file_ = folder_ / "gribdata.dat";
  sq::TFltFile grid_;
};

TEST_F(RasterizeGridTest, ScalesValuesAndMarksNoData) {
  const QImage image = Rasterize(false, false, true, false);
  ASSERT_EQ(image.format(), QImage::Format_BGR888);
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(PixelAt(image, 0, 0), Level(0));
  EXPECT_EQ(PixelAt(image, 0, 1), Level(128));  // 127.5 to the even neighbour
  EXPECT_EQ(PixelAt(image, 0, 2), Level(255));
  EXPECT_EQ(PixelAt(image, 1, 0), kNoData);
  EXPECT_EQ(PixelAt(image, 1, 1), Level(0));    // below the minimum
  EXPECT_EQ(PixelAt(image, 1, 2), Level(255));  // above the maximum, cut at the top level
  // The grid gets its rows even when no values are kept, so its size does not tell whether it was
  // filled.
  EXPECT_EQ(grid_.size(), 2u);
  EXPECT_EQ(grid_[1], std::vector<float>(3, 0)) << "values are kept only when asked";
}

TEST_F(RasterizeGridTest, WithoutScalingTakesTheLowByteOfTheNearestInteger) {
  const QImage image = Rasterize(false, true, false, false);
  EXPECT_EQ(PixelAt(image, 0, 0), kNoData);    // rows flipped: file row 1 first
  EXPECT_EQ(PixelAt(image, 0, 1), Level(0));   // negative values count as 0
  EXPECT_EQ(PixelAt(image, 0, 2), Level(44));  // 300 wraps round to 44
  // The last image row is the file's first one, whose third value is 100.
  EXPECT_EQ(PixelAt(image, 1, 2), Level(100));
}

TEST_F(RasterizeGridTest, KeepValuesStoresEveryValueAndMarksNothing) {
  // With values kept, 9999 is no longer special: it lies above the maximum of 100 and is cut to
  // 255.
  const QImage image = Rasterize(false, false, true, true);
  EXPECT_EQ(PixelAt(image, 1, 0), Level(255)) << "9999 is scaled like any value";
  EXPECT_EQ(grid_, (sq::TFltFile{{0, 50, 100}, {9999, -5, 300.4f}}));
}

TEST_F(RasterizeGridTest, AConstantFieldGivesLevelZeroAndFramesFollowEachOther) {
  // Minimum and maximum are both 0 here, so scaling has no range to divide by. The whole row must
  // come out at level 0, including the 50 and 100 in it.
  const QImage constant = Rasterize(false, false, true, false, 0, 0);
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(PixelAt(constant, 0, column), Level(0));
  }
  // Frame 1 starts after six floats, 24 bytes into the file. Unscaled, its first and last values
  // are the levels 1 and 6.
  const QImage second = Rasterize(false, false, false, false, 1);
  EXPECT_EQ(PixelAt(second, 0, 0), Level(1));
  EXPECT_EQ(PixelAt(second, 1, 2), Level(6));
}

TEST_F(RasterizeGridTest, IndexTableChoosesSourceCellsAndZeroMeansOutside) {
  // Table row t serves image row 1 - t; pairs are (column, row).
  sq::DataState.ModelGridIndex = {{{2, 1}, {0, 1}, {1, 1}}, {{-1, 1}, {2, 0}, {7, 1}}};
  const QImage image = Rasterize(true, false, false, false);
  EXPECT_EQ(PixelAt(image, 1, 0), Level(44));  // cell (2, 1) holds 300.4
  EXPECT_EQ(PixelAt(image, 1, 1), kNoData);    // column 0
  EXPECT_EQ(PixelAt(image, 1, 2), Level(0));   // cell (1, 1) holds -5
  EXPECT_EQ(PixelAt(image, 0, 0), Level(0));   // -1 taken by its absolute value: -5 again
  EXPECT_EQ(PixelAt(image, 0, 1), kNoData);    // row 0
  EXPECT_EQ(PixelAt(image, 0, 2), kNoData);    // column beyond the grid
}

TEST_F(RasterizeGridTest, AShortFileThrowsAndAMissingOneGivesAnEmptyImage) {
  // Two frames take up 48 bytes, just where frame 2 would begin, so there is nothing left to read.
  EXPECT_THROW(Rasterize(false, false, true, false, 2), sq::EInOutError);
  std::filesystem::remove(file_);
  const QImage image = Rasterize(false, false, true, false);
  EXPECT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(PixelAt(image, 1, 2), Level(0));
  EXPECT_EQ(grid_.size(), 2u);
  // The file is already gone at this point and a missing file alone does not throw, so the
  // exception comes from the negative width.
  EXPECT_THROW(
      sq::RasterizeGrid(-1, 2, file_.string(), grid_, 0, 0, false, false, true, 0, 1, 255, false),
      std::invalid_argument);
}

// Calls RasterizeCsvGrid on text files written by the test. Only the end of each line is read, so
// the columns before the value are filler.
class RasterizeCsvGridTest : public testing::Test {
protected:
  // Writes the header and then one line per value text, with the given line end.
  void WriteCsv(const std::vector<std::string>& Values, const char* LineEnd = "\r\n") {
    std::ofstream csv(file_, std::ios::binary);
    csv << "X, Y, Latitude, Longitude, Value" << LineEnd;
    for (const std::string& value : Values) {
      // An empty string writes a blank line, not a row with an empty value.
      csv << (value.empty() ? "" : "1, 1, 0.000000, 0.000000, " + value) << LineEnd;
    }
  }

  sqtest::TempDir folder_;
  std::filesystem::path file_ = folder_ / "grid.csv";
};

TEST_F(RasterizeCsvGridTest, TurnsColumnsHalfARevolutionAndMirrorsWhenAsked) {
  std::vector<std::string> values;
  // The remainder keeps values below 200, so no level wraps at 256. Padding to eight characters
  // makes the tail of each line exactly the value. Column 360 holds 360 % 200 = 160.
  for (int column = 0; column < 720; ++column) {
    const std::string value = std::to_string(column % 200) + ".00";
    values.push_back(std::string(8 - value.size(), ' ') + value);
  }
  WriteCsv(values);
  const QImage turned = sq::RasterizeCsvGrid(720, 1, file_.string(), 8, false, false, 1.0, 0);
  EXPECT_EQ(PixelAt(turned, 0, 360), Level(0));  // CSV column 0
  EXPECT_EQ(PixelAt(turned, 0, 0), Level(160));  // CSV column 360
  // Mirroring follows the half turn and takes column t to 720 - t. CSV column 1 turns to 361 and
  // ends at 359; CSV column 361 turns to 1 and ends at 719.
  const QImage mirrored = sq::RasterizeCsvGrid(720, 1, file_.string(), 8, false, true, 1.0, 0);
  EXPECT_EQ(PixelAt(mirrored, 0, 359), Level(1));    // CSV column 1
  EXPECT_EQ(PixelAt(mirrored, 0, 719), Level(161));  // CSV column 361
}

TEST_F(RasterizeCsvGridTest, ScalesNoDataToZeroAndReadsOnlyTheTail) {
  WriteCsv({"    3.46", " 9999.00", "   10.00", "12345.67", "", "    7.00"}, "\r");
  // The factor applies before rounding: 3.46 * 10 = 34.6 gives 35. As the first value of the file
  // it lands in the last row because of the flip, and in column 1 because of the half turn.
  const QImage waves = sq::RasterizeCsvGrid(2, 3, file_.string(), 8, true, false, 10.0, 9999);
  // Rows flipped; with two columns the half turn swaps them.
  EXPECT_EQ(PixelAt(waves, 2, 1), Level(35));
  EXPECT_EQ(PixelAt(waves, 2, 0), Level(0));
  EXPECT_EQ(PixelAt(waves, 1, 1), Level(100));
  const QImage wind = sq::RasterizeCsvGrid(2, 3, file_.string(), 8, true, false, 2.23693629, 9999);
  // 10.00 * 2.23693629 is about 22.37, which rounds to 22.
  EXPECT_EQ(PixelAt(wind, 1, 1), Level(22));

  // Reading six characters cuts 12345.67 down to 345.67. That rounds to 346, and its low byte is
  // 90.
  const QImage tail = sq::RasterizeCsvGrid(2, 3, file_.string(), 6, false, false, 1.0, 0);
  EXPECT_EQ(PixelAt(tail, 1, 0), Level(346 % 256));  // "345.67" of 12345.67
  EXPECT_EQ(PixelAt(tail, 2, 1), Level(0)) << "an empty line leaves its pixel";
  EXPECT_EQ(PixelAt(tail, 2, 0), Level(7)) << "and the next line goes to the next pixel";
}

TEST_F(RasterizeCsvGridTest, ShortOrMissingFilesLeaveLevelZero) {
  // One value for four pixels: the text runs out after the first, and the remaining pixels keep
  // level 0.
  WriteCsv({"    5.00"});
  const QImage shortImage = sq::RasterizeCsvGrid(2, 2, file_.string(), 8, false, false, 1.0, 0);
  EXPECT_EQ(PixelAt(shortImage, 0, 1), Level(5));
  EXPECT_EQ(PixelAt(shortImage, 1, 1), Level(0));
  const QImage missing =
      sq::RasterizeCsvGrid(2, 2, (folder_ / "none.csv").string(), 8, false, false, 1.0, 0);
  // A missing file still gives an image of the requested size.
  EXPECT_EQ(missing.size(), QSize(2, 2));
  EXPECT_EQ(PixelAt(missing, 0, 1), Level(0));
}

}  // namespace

/*
 * Checks palettes on their way to and from .qzpal text, the built-in lists and the "color:" text
 * form. The PaletteFiles tests write small files under a temporary folder, load them and compare
 * the entries, collecting error reports in messages_. User and built-in palettes arrive in the
 * global PalettesState, so a test must call the loading or building routine before it looks there.
 */
#include "foundations/palettes.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundations/program_files.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

namespace fs = std::filesystem;

// Takes the channels in reading order and stores them as B, G, R, A; a colour given without alpha
// is opaque.
TColorQuad Quad(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A = 255) {
  return TColorQuad{B, G, R, A};
}

class PaletteFiles : public ::testing::Test {
protected:
  void SetUp() override { ProgramFolders = {temp_ / "program", temp_ / "machine"}; }

  // Creates the folders first, since a stream does not, and writes in binary so that the line ends
  // reach the file as given.
  void Write(const fs::path& FileName, const std::string& Bytes) {
    fs::create_directories(FileName.parent_path());
    std::ofstream(FileName, std::ios::binary) << Bytes;
  }

  // Each call overwrites the same p.qzpal, but messages_ keeps growing within a test, so one check
  // at the end covers all the loads before it.
  TMapColorPalette Load(const std::string& Text) {
    Write(temp_ / "p.qzpal", Text);
    TMapColorPalette palette;
    LoadColorPalette(temp_ / "p.qzpal", palette,
                     [&](const std::string& m) { messages_.push_back(m); });
    return palette;
  }

  sqtest::TempDir temp_;
  std::vector<std::string> messages_;
};

TEST_F(PaletteFiles, TheFileTextOfAnEntry) {
  TMapColorPalette p{"Mine",
                     {{{Quad(255, 0, 0), Quad(255, 255, 0), true, 40},
                       {Quad(0, 0, 255, 128), Quad(0, 0, 255, 128), false, -5.5}}}};
  // The closing bar alone marks a gradient: the second entry also has two colours written out, but
  // no bar after -5.5.
  EXPECT_EQ(ColorPaletteText(p),
            "Mine\r\n255,0,0,255;255,255,0,255|40|\r\n0,0,255,128;0,0,255,128|-5.5\r\n");
}

TEST_F(PaletteFiles, WritingAndReadingBackGivesTheSamePaletteAndBytes) {
  // Values such as 0.1, 1234.56789012345 and -1e-7 make the comparison fail if the text drops
  // digits.
  TMapColorPalette p{"Round Trip",
                     {{{Quad(1, 2, 3, 4), Quad(5, 6, 7, 8), true, 0.1},
                       {Quad(9, 10, 11), Quad(9, 10, 11), false, 1234.56789012345},
                       {Quad(0, 0, 0), Quad(0, 0, 0), false, -1e-7}}}};
  SaveColorPalette(p, temp_ / "r.qzpal");
  TMapColorPalette back;
  LoadColorPalette(temp_ / "r.qzpal", back, [&](const std::string& m) { messages_.push_back(m); });
  EXPECT_EQ(back, p);
  EXPECT_TRUE(messages_.empty());
  std::string bytes = ReadWholeFile(temp_ / "r.qzpal").value();
  EXPECT_EQ(ColorPaletteText(back), bytes);
}

TEST_F(PaletteFiles, EntryLineForms) {
  // With one colour on the line, the end colour repeats it and the missing alpha reads as 255.
  TMapColorPalette single = Load("S\r\n0,0,255|10\r\n");
  ASSERT_EQ(single.Colors.Entries.size(), 1u);
  EXPECT_EQ(single.Colors.Entries[0],
            (TColorPaletteEntry{Quad(0, 0, 255), Quad(0, 0, 255), false, 10}));

  TMapColorPalette pair = Load("P\n0,0,255,128;255,0,0,64|-5.5|\n");
  ASSERT_EQ(pair.Colors.Entries.size(), 1u);
  EXPECT_EQ(pair.Colors.Entries[0],
            (TColorPaletteEntry{Quad(0, 0, 255, 128), Quad(255, 0, 0, 64), true, -5.5}));

  TMapColorPalette nameOnly = Load("Only A Name\r\n");
  EXPECT_EQ(nameOnly.Name, "Only A Name");
  EXPECT_TRUE(nameOnly.Colors.Entries.empty());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PaletteFiles, BadLinesAreReportedAndLeftOut) {
  TMapColorPalette p = Load("B\r\n1,2|5\r\n1,2,3\r\n1,2,3|x\r\n1,2,3;4,5,6|7\r\n1,2,3|8\r\n");
  ASSERT_EQ(p.Colors.Entries.size(), 1u);
  EXPECT_EQ(p.Colors.Entries[0].Value, 8);
  ASSERT_EQ(messages_.size(), 1u) << "one message for the file, not one per line";
  EXPECT_EQ(messages_[0], "Error reading color palette at " + (temp_ / "p.qzpal").string() +
                              ": line 2 does not read (4 lines in all)");
}

TEST_F(PaletteFiles, ASingleBadLineIsNamedAlone) {
  // The empty third line counts as a bad line, while the line end that closes it does not start a
  // fourth. With one bad line the message leaves out the count.
  TMapColorPalette p = Load("B\r\n1,2,3|8\r\n\r\n");
  ASSERT_EQ(p.Colors.Entries.size(), 1u);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error reading color palette at " + (temp_ / "p.qzpal").string() +
                              ": line 3 does not read");
}

TEST_F(PaletteFiles, AMissingFileLeavesThePaletteAlone) {
  TMapColorPalette p{"Kept", {{{Quad(1, 1, 1), Quad(1, 1, 1), false, 1}}}};
  TMapColorPalette before = p;
  LoadColorPalette(temp_ / "none.qzpal", p, [&](const std::string& m) { messages_.push_back(m); });
  EXPECT_EQ(p, before);
}

TEST_F(PaletteFiles, UserPalettesAreEveryQzpalFileInNameOrder) {
  fs::path folder = UserPaletteFolder();
  // Written in reverse order, so the list must be sorted to pass; "Ay" has no entries and is
  // listed all the same.
  Write(folder / "b.qzpal", "Bee\r\n0,0,0|1\r\n");
  Write(folder / "a.qzpal", "Ay\r\n");
  Write(folder / "notes.txt", "not a palette\r\n");
  LoadUserPalettes(folder, [&](const std::string& m) { messages_.push_back(m); });
  ASSERT_EQ(PalettesState.UserPalettes.size(), 2u);
  EXPECT_EQ(PalettesState.UserPalettes[0].Name, "Ay");
  EXPECT_EQ(PalettesState.UserPalettes[1].Name, "Bee");
  // A missing folder empties the list instead of keeping the palettes loaded before.
  LoadUserPalettes(temp_ / "no-such-folder", [&](const std::string& m) { messages_.push_back(m); });
  EXPECT_TRUE(PalettesState.UserPalettes.empty());
}

TEST(BuiltInPalettes, ListOrderAndStops) {
  BuildBuiltInPalettes();
  ASSERT_EQ(PalettesState.BuiltInPalettes.size(), 20u);
  EXPECT_EQ(PalettesState.BuiltInPalettes.front().Name, "Water Vapor");
  EXPECT_EQ(PalettesState.BuiltInPalettes.back().Name, "Black and White");
  const TColorPalette& reflectivity = PalettesState.BuiltInPalettes[1].Colors;
  EXPECT_EQ(PalettesState.BuiltInPalettes[1].Name, "Simple Reflectivity");
  ASSERT_EQ(reflectivity.Entries.size(), 18u);
  EXPECT_EQ(reflectivity.Entries[9].Color, Quad(253, 149, 0));
  EXPECT_EQ(reflectivity.Entries[10].Color, Quad(253, 139, 0));
  EXPECT_EQ(reflectivity.Entries[10].Value, 45);

  auto smoothing =
      std::find_if(PalettesState.BuiltInPalettes.begin(), PalettesState.BuiltInPalettes.end(),
                   [](const auto& p) { return p.Name == "Smoothing Storm Total Precipitation"; });
  ASSERT_NE(smoothing, PalettesState.BuiltInPalettes.end());
  ASSERT_EQ(smoothing->Colors.Entries.size(), 34u);
  const TColorQuad dim = Quad(3, 163, 162), full = Quad(4, 233, 231);
  // The first four entries share the value 1 and run dim, full, dim, full, so their order and
  // number matter: merging equal values or reordering them would break this.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(smoothing->Colors.Entries[std::size_t(i)].Color, i % 2 ? full : dim) << i;
    EXPECT_EQ(smoothing->Colors.Entries[std::size_t(i)].Value, 1) << i;
  }
  // Plain entries carry their own colour as EndColor too, so it holds a usable colour even without
  // a gradient.
  for (const TMapColorPalette& p : PalettesState.BuiltInPalettes)
    for (const TColorPaletteEntry& e : p.Colors.Entries) {
      EXPECT_EQ(e.EndColor, e.Color) << p.Name;
      EXPECT_FALSE(e.Gradient) << p.Name;
    }
  EXPECT_EQ(PalettesState.AirTemperaturePalette.Entries.size(), 21u);
  EXPECT_EQ(PalettesState.WindSpeedPalette.Entries.size(), 11u);
  EXPECT_EQ(PalettesState.RadarImagePalette.Entries.size(), 16u);
  EXPECT_EQ(PalettesState.RadarImagePalette.Entries[0].Color, Quad(119, 119, 119));
}

TEST(TextPalettes, ColorLinesInEveryForm) {
  // The count of numbers after the value picks the form: 3 or 4 give one colour, 6 or 8 a gradient
  // between two. Ten numbers fall back to the first three, and two numbers drop the line, so value
  // 9 is absent. Entries come back sorted by value: 0.25, 0.1, 5, 7, 6 in the text become 0.1,
  // 0.25, 5, 6, 7.
  TColorPalette p = ParseTextPalette(
      "Product: test\r\n"
      "color: 0.25 10 20 30\r\n"
      "Color:   0.1   1 2 3 4\r\n"
      "COLOR4: 5 1 2 3 4 5 6\r\n"
      "color: 7 1 2 3 4 5 6 7 8\r\n"
      "color: 9 1 2\r\n"
      "color: 6 1 2 3 4 5 6 7 8 9 10\r\n");
  ASSERT_EQ(p.Entries.size(), 5u);
  EXPECT_EQ(p.Entries[0], (TColorPaletteEntry{Quad(1, 2, 3, 4), Quad(1, 2, 3, 4), false, 0.1}));
  EXPECT_EQ(p.Entries[1], (TColorPaletteEntry{Quad(10, 20, 30), Quad(10, 20, 30), false, 0.25}));
  EXPECT_EQ(p.Entries[2], (TColorPaletteEntry{Quad(1, 2, 3), Quad(4, 5, 6), true, 5}));
  EXPECT_EQ(p.Entries[3], (TColorPaletteEntry{Quad(1, 2, 3), Quad(1, 2, 3), false, 6}));
  EXPECT_EQ(p.Entries[4], (TColorPaletteEntry{Quad(1, 2, 3, 4), Quad(5, 6, 7, 8), true, 7}));
  // Here the count is right but "x" is no number, which throws instead of skipping the line.
  EXPECT_THROW(ParseTextPalette("color: 1 2 x 4\r\n"), EConvertError);
}

}  // namespace
}  // namespace sq

/*
 * Checks how layer settings, ordered lists of kind, name and value, are looked up, changed,
 * written as text, read back and turned into typed steering and label values. In text, a setting
 * is a line kind|name|value, and a leading -W-a-b line names the catalogue item the settings
 * belong to. The plain tests build their lists in memory. The LayerFileFolders tests write real
 * files below a temporary folder and watch a fake catalogue, whose settings and loads show what a
 * call changed.
 */
#include "foundations/layer_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/catalogue_fake.h"
#include "foundations/program_files.h"
#include "foundations/record_files.h"
#include "foundations/text_fields.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

namespace fs = std::filesystem;

// The folders are made first because an output stream does not create them. Binary mode keeps \r\n
// and \n exactly as given, which the line-end cases depend on. The stream is a temporary, so the
// file is closed before the function returns and can be read at once.
void WriteBytes(const fs::path& FileName, const std::string& Bytes) {
  fs::create_directories(FileName.parent_path());
  std::ofstream(FileName, std::ios::binary) << Bytes;
}

// The dash is dropped from the stored name but not from the name asked for, so asking for "-Report
// Mode" compares it with "Report Mode" and finds nothing. Matching is case-sensitive, and a
// missing name gives an empty string instead of an error.
TEST(LayerSettings, NamesDropOneLeadingDashOfTheStoredName) {
  TLayerSettings s{{1, "-Report Mode", "2"}};
  EXPECT_EQ(GetLayerSetting(s, "Report Mode"), "2");
  EXPECT_EQ(GetLayerSetting(s, "-Report Mode"), "");
  EXPECT_EQ(GetLayerSetting(s, "report mode"), "");
  EXPECT_EQ(LayerSettingName(s, 0), "-Report Mode");
  EXPECT_THROW(LayerSettingName(s, 1), std::out_of_range);
  EXPECT_THROW(LayerSettingName(s, -1), std::out_of_range);
}

TEST(LayerSettings, SetChangesEveryMatchAndGetTakesTheFirst) {
  // Both rows answer to "zIndex" once the dash is dropped. Setting the value must leave the second
  // row its kind 5 and its dash, although the call passes kind 0.
  TLayerSettings s{{0, "zIndex", "1"}, {5, "-zIndex", "2"}};
  SetLayerSetting(s, "zIndex", "9", false, 0);
  EXPECT_EQ(s, (TLayerSettings{{0, "zIndex", "9"}, {5, "-zIndex", "9"}}));
  // After the set both values are equal, so they must be made to differ before the lookup can show
  // which row wins.
  s[1].Value = "7";
  EXPECT_EQ(GetLayerSetting(s, "zIndex"), "9");
}

TEST(LayerSettings, SetAddsOnlyWhenAsked) {
  TLayerSettings s{{0, "zIndex", "1"}};
  // With the add flag off, an unknown name leaves the list as it was. With it on, the new row goes
  // to the end and takes the kind from the last argument.
  SetLayerSetting(s, "autoUpdate", "-1", false, 4);
  EXPECT_EQ(LayerSettingCount(s), 1);
  SetLayerSetting(s, "autoUpdate", "-1", true, 4);
  EXPECT_EQ(s.back(), (TLayerDefinition{4, "autoUpdate", "-1"}));
}

TEST(LayerSettings, TextFormHasNoFinalLineBreak) {
  EXPECT_EQ(LayerSettingsToText({}), "");
  EXPECT_EQ(LayerSettingsToText({{0, "zIndex", "25"}}), "0|zIndex|25");
  EXPECT_EQ(LayerSettingsToText({{0, "zIndex", "25"}, {4, "autoUpdate", "-1"}}),
            "0|zIndex|25\r\n4|autoUpdate|-1");
}

// Reading replaces the list rather than adding to it: the old row put in before each case must be
// gone afterwards, even when the text is empty.
TEST(LayerSettings, FromTextCases) {
  struct Case {
    const char* Text;
    TLayerSettings Expected;
  };
  // A header is skipped on the first line, blank lines are skipped, and fields after the third are
  // dropped. The kind is cut to one byte, so 300 becomes 300 - 256 = 44 and -1 becomes 255. Blanks
  // around a value are kept, and a line without a value gives an empty one.
  const Case cases[] = {
      {"-W-1-2\r\n0|zIndex|5\r\n\r\n1|colorPal|Radar|extra",
       {{0, "zIndex", "5"}, {1, "colorPal", "Radar"}}},
      {"0|a|1\r\n-1|b|2", {{0, "a", "1"}, {255, "b", "2"}}},  // a later "-" line is a setting
      {"300|k|v", {{44, "k", "v"}}},
      {"  \r\n4|x| padded \r\n", {{4, "x", " padded "}}},
      {"0|onlyname", {{0, "onlyname", ""}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TLayerSettings s{{9, "old", "x"}};
    LayerSettingsFromText(s, c.Text);
    EXPECT_EQ(s, c.Expected) << c.Text;
  }
}

// The first line reads well and the second throws, so the new rows must not reach the caller's
// list until the whole text has been read.
TEST(LayerSettings, ABadKindLeavesTheSettingsAlone) {
  TLayerSettings s{{9, "old", "x"}};
  EXPECT_THROW(LayerSettingsFromText(s, "0|a|1\r\nzero|b|2"), EConvertError);
  EXPECT_EQ(s, (TLayerSettings{{9, "old", "x"}}));
}

TEST(LayerFiles, TextAndHeader) {
  TLayerSettings s{{0, "zIndex", "25"}, {4, "autoUpdate", "-1"}};
  std::string text = LayerFileText({3, 0}, s);
  EXPECT_EQ(text, "-W-3-0\r\n0|zIndex|25\r\n4|autoUpdate|-1");
  EXPECT_EQ(LayerFileHeader(text), (TCatalogueIndex{3, 0}));
  // Blank lines and leading blanks before the header are passed over, and numbers may have two
  // digits. Both numbers must be present and readable, otherwise there is no index.
  EXPECT_EQ(LayerFileHeader("\r\n -W-11-3\r\n"), (TCatalogueIndex{11, 3}));
  EXPECT_EQ(LayerFileHeader("0|zIndex|25"), std::nullopt);
  EXPECT_EQ(LayerFileHeader("-W-x-0"), std::nullopt);
  EXPECT_EQ(LayerFileHeader("-W-3"), std::nullopt);
  TLayerSettings back;
  LayerSettingsFromText(back, text);
  EXPECT_EQ(back, s);
}

// Googletest builds a new fixture object for each test, so folders and catalogue records are not
// carried over. ProgramFolders lives outside the fixture, which is why SetUp assigns it again
// before each test body.
class LayerFileFolders : public ::testing::Test {
protected:
  void SetUp() override { ProgramFolders = {temp_ / "program", temp_ / "machine"}; }
  sqtest::TempDir temp_;
  sqtest::FakeCatalogue catalogue_;
};

TEST_F(LayerFileFolders, OpenLayerFileFillsTheNamedItemAndLoadsIt) {
  WriteBytes(temp_ / "a.wlayer", "-W-3-0\n0|zIndex|25\n4|autoUpdate|-1");  // LF line ends too
  const TLayerFileResult opened = OpenLayerFile(temp_ / "a.wlayer", true, catalogue_);
  EXPECT_EQ(opened.Index, (TCatalogueIndex{3, 0}));
  EXPECT_EQ(opened.Error, "");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // The loads check then proves that the item was loaded exactly once, not just filled.
  EXPECT_EQ((catalogue_.settings[{3, 0}]),
            (TLayerSettings{{0, "zIndex", "25"}, {4, "autoUpdate", "-1"}}));
  EXPECT_EQ(catalogue_.loads, (std::vector<std::pair<int, int>>{{3, 0}}));
}

TEST_F(LayerFileFolders, OpenLayerFileRefusesWhatNamesNoItemAndSaysWhy) {
  const std::string file = (temp_ / "b.wlayer").string();
  // The first two headers read well but name no item in the catalogue; a negative number makes the
  // header itself unreadable. The control-byte text ends at its \x00 when it becomes a
  // std::string. In the last case the message shows the escape byte as the four characters \x1B,
  // not raw.
  const std::pair<const char*, std::string> cases[] = {
      {"-W-12-0\r\n0|a|1", "Layer file " + file + " names no catalogue item"},
      {"-W-3-5\r\n0|a|1", "Layer file " + file + " names no catalogue item"},
      {"-W--1-0\r\n0|a|1", "Layer file " + file + " has no layer header"},
      {"0|a|1", "Layer file " + file + " has no layer header"},
      {"\x1B[2J\x07\xFF\x00", "Layer file " + file + " has no layer header"},
      {"-W-3-0\r\nbad\x1B|a|1",
       "Layer file " + file +
           " has a setting that does not read: 'bad\\x1B' is not a valid integer"},
  };
  // The last case names this existing item and fails later, in its settings, so the kept row shows
  // that a refused file changes nothing.
  catalogue_.settings[{3, 0}] = {{0, "keep", "1"}};
  for (const auto& [text, error] : cases) {
    WriteBytes(temp_ / "b.wlayer", text);
    const TLayerFileResult opened = OpenLayerFile(temp_ / "b.wlayer", true, catalogue_);
    EXPECT_EQ(opened.Index, std::nullopt) << text;
    EXPECT_TRUE(opened.Error.starts_with(error)) << opened.Error;
  }
  // A missing path and a path that is a folder get different messages.
  EXPECT_EQ(OpenLayerFile(temp_ / "missing.wlayer", true, catalogue_).Error,
            "Layer file " + (temp_ / "missing.wlayer").string() + " does not exist");
  std::filesystem::create_directory(temp_ / "folder.wlayer");
  EXPECT_EQ(OpenLayerFile(temp_ / "folder.wlayer", true, catalogue_).Error,
            "Layer file " + (temp_ / "folder.wlayer").string() + " cannot be read");
  EXPECT_TRUE(catalogue_.loads.empty());
  EXPECT_EQ((catalogue_.settings[{3, 0}]), (TLayerSettings{{0, "keep", "1"}}));
}

// One file has no header but a final line break, the other the reverse. The size check is needed
// because two empty lists would also be equal.
TEST_F(LayerFileFolders, DefaultFilesWithAndWithoutHeaderReadAlike) {
  WriteBytes(InstalledFile(DefaultLayerFileName({0, 0})), "0|zIndex|5\r\n1|colorPal|Radar\r\n");
  WriteBytes(InstalledFile(DefaultLayerFileName({0, 1})),
             "-W-0-1\r\n0|zIndex|5\r\n1|colorPal|Radar");
  TLayerSettings plain, headed;
  ASSERT_TRUE(ReadDefaultLayerSettings({0, 0}, plain));
  ASSERT_TRUE(ReadDefaultLayerSettings({0, 1}, headed));
  EXPECT_EQ(plain, headed);
  EXPECT_EQ(plain.size(), 2u);
  TLayerSettings none;
  EXPECT_FALSE(ReadDefaultLayerSettings({4, 4}, none));
}

// The new default goes to the writable twin, and the installed file keeps its bytes. Reading back
// gives 7 rather than 5, so the twin is preferred when both exist.
TEST_F(LayerFileFolders, MakeDefaultWritesTheTwinWithAFinalLineBreak) {
  const std::string installed = "0|zIndex|5\r\n";
  WriteBytes(InstalledFile(DefaultLayerFileName({2, 1})), installed);
  MakeCurrentSettingsDefault({2, 1}, {{0, "zIndex", "7"}, {4, "autoUpdate", "0"}});
  EXPECT_EQ(ReadWholeFile(WritableTwin(DefaultLayerFileName({2, 1}))).value(),
            "0|zIndex|7\r\n4|autoUpdate|0\r\n");
  EXPECT_EQ(ReadWholeFile(InstalledFile(DefaultLayerFileName({2, 1}))).value(), installed);
  TLayerSettings s;
  ASSERT_TRUE(ReadDefaultLayerSettings({2, 1}, s));
  EXPECT_EQ(GetLayerSetting(s, "zIndex"), "7");
}

TEST(LayerSteering, ReadsInOrderAndStopsAtTheFirstBadValue) {
  TLayerSettings s{
      {4, "showLegendUnderLabel", " -1 "}, {0, "updateMins", "2.5"},    {0, "zIndex", "12"},
      {0, "targetAlpha", "800"},           {4, "silentUpdate", "True"}, {4, "autoUpdate", "0"}};
  // Blanks around a value are ignored, and both -1 and True count as true. The opacity is read
  // when the second argument is true, and 800 comes through without being clamped.
  TLayerSteering all = ReadLayerSteering(s, true);
  EXPECT_EQ(all.LegendUnderLabel, true);
  EXPECT_EQ(all.UpdateMinutes, 2.5);
  EXPECT_EQ(all.ZIndex, 12);
  EXPECT_EQ(all.Opacity, 800);
  EXPECT_EQ(all.SilentUpdate, true);
  EXPECT_EQ(all.AutoUpdate, false);

  EXPECT_EQ(ReadLayerSteering(s, false).Opacity, std::nullopt);
  // An unreadable zIndex ends the reading without an exception: updateMins, listed before it,
  // keeps its value, while autoUpdate, listed after it, stays empty although its text is good.
  SetLayerSetting(s, "zIndex", "high", false, 0);
  TLayerSteering stopped = ReadLayerSteering(s, true);
  EXPECT_EQ(stopped.UpdateMinutes, 2.5);
  EXPECT_EQ(stopped.ZIndex, std::nullopt);
  EXPECT_EQ(stopped.AutoUpdate, std::nullopt);
}

TEST(MapLabels, StyleFromSettings) {
  // The top byte is the opacity, 0xE6 = 230, and the other three are red, green and blue at full
  // strength.
  const TD3DColor white230 = 0xE6FFFFFFu;
  struct Case {
    TLayerSettings Settings;
    bool CustomFont;
    int Height;
    TD3DColor Color;
    bool CustomPos;
  };
  // Arial at 19 counts as no custom font. The colour setting holds red in its low byte, so 255
  // moves up to give 0xE6FF0000. An unreadable size also discards the font and colour beside it.
  // The custom position needs -1; here True does not switch it on.
  const Case cases[] = {
      {{}, false, 0, white230, false},
      {{{1, "mapLabelFont", " Arial "}, {0, "mapLabelSize", "19"}}, false, 0, white230, false},
      {{{1, "mapLabelFont", "Verdana"}, {0, "mapLabelSize", "24"}, {3, "mapLabelColor", "255"}},
       true,
       24,
       0xE6FF0000u,
       false},
      {{{1, "mapLabelFont", "Verdana"}, {0, "mapLabelSize", "big"}, {3, "mapLabelColor", "255"}},
       false,
       0,
       white230,
       false},
      {{{4, "mapLabelCustomPos", "-1"}, {1, "mapLabelCustomPosStr", " 0.5,-0.25 "}},
       false,
       0,
       white230,
       true},
      {{{4, "mapLabelCustomPos", "True"}, {1, "mapLabelCustomPosStr", "0.5,-0.25"}},
       false,
       0,
       white230,
       false},
  };
  for (const Case& c : cases) {
    TMapLabelStyle style = MapLabelStyle(c.Settings);
    EXPECT_EQ(style.CustomFont, c.CustomFont) << LayerSettingsToText(c.Settings);
    EXPECT_EQ(style.FontHeight, c.Height) << LayerSettingsToText(c.Settings);
    EXPECT_EQ(style.Color, c.Color) << LayerSettingsToText(c.Settings);
    EXPECT_EQ(style.CustomPos, c.CustomPos) << LayerSettingsToText(c.Settings);
  }
  // Index 4 is the case with the -1 position flag, so new cases must not be put before it. The
  // text holds X first, then Y.
  TMapLabelStyle placed = MapLabelStyle(cases[4].Settings);
  EXPECT_FLOAT_EQ(placed.PosX, 0.5f);
  EXPECT_FLOAT_EQ(placed.PosY, -0.25f);
}

TEST(MapLabels, WantedUnlessExactlyZero) {
  EXPECT_TRUE(MapLabelWanted({}));
  EXPECT_TRUE(MapLabelWanted({{4, "showMapLabel", "-1"}}));
  EXPECT_FALSE(MapLabelWanted({{4, "showMapLabel", "0"}}));
}

// Ids are put in upper case and joined by a comma and a blank, with one more blank at the end; an
// empty list gives no blank.
TEST(MapLabels, LocalRadarText) {
  EXPECT_EQ(LocalRadarLabelText({"ktlx", "KFDR"}), "KTLX, KFDR ");
  EXPECT_EQ(LocalRadarLabelText({}), "");
}

}  // namespace
}  // namespace sq

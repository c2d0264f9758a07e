/*
 * Checks how the settings record is encoded, read, repaired, written and imported. Reading prefers
 * the writable twin and falls back to the installed copy, while writing goes to the twin. Loaded
 * values land in the global ProgramSettings, so the fixture resets it, the folders and the window
 * hook before each of its tests. A missing or short file leaves the defaults in force, but a
 * record of full size is accepted and its bad values are brought into range. The last tests check
 * the values that the program derives from the settings.
 */
#include "models/program_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundations/program_files.h"
#include "foundations/record_files.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

namespace fs = std::filesystem;

// The stored record of the defaults. Tests patch single bytes of it so that they can tell which
// file was read.
std::string FixtureBytes() {
  return ReadWholeFile(fs::path(SQ_FIXTURES_DIR) / "settings" / "default_settings.dat").value();
}

// The folder is created first because a file stream does not make directories. The stream is a
// temporary, so the file is closed before the next statement reads it.
void WriteBytes(const fs::path& FileName, const std::string& Bytes) {
  fs::create_directories(FileName.parent_path());
  std::ofstream(FileName, std::ios::binary) << Bytes;
}

class ProgramSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Two separate folders keep the installed copy and its twin from being the same file.
    ProgramFolders = {temp_ / "program", temp_ / "machine"};
    ProgramSettings = TProgramSettings{};
    // A hook set by an earlier test may refer to that test's local variables, so it must not be
    // called from here on.
    ApplySettingsToMainWindow = nullptr;
  }
  fs::path Installed() const { return InstalledFile(SettingsFileName); }
  fs::path Twin() const { return WritableTwin(SettingsFileName); }

  sqtest::TempDir temp_;
};

TEST_F(ProgramSettingsTest, DefaultsEncodeToTheFixtureRecord) {
  std::string encoded = EncodeProgramSettings(DefaultProgramSettings());
  ASSERT_EQ(encoded.size(), SettingsRecordSize);
  EXPECT_EQ(encoded, FixtureBytes());
}

TEST_F(ProgramSettingsTest, ARecordReadsBackByteForByte) {
  TProgramSettings s = DefaultProgramSettings();
  s.BackgroundImage = "/srv/maps/usa.png";
  // The length is a field of its own and has to be set along with the text, here to 17.
  s.BackgroundImageLength = std::uint8_t(s.BackgroundImage.size());
  s.LogoLeft = -0.75;
  s.CityPointStyle = 2;
  s.AdvisoryColors[121] = MakeColorTriple(1, 2, 3);
  std::string bytes = EncodeProgramSettings(s);
  EXPECT_EQ(DecodeProgramSettings(bytes), s);
  // Comparing the bytes as well catches a field that the struct's own equality might leave out.
  EXPECT_EQ(EncodeProgramSettings(DecodeProgramSettings(bytes)), bytes);
}

TEST_F(ProgramSettingsTest, AShortFileGivesTheDefaultsAndStaysUntouched) {
  // One byte short of a record is enough to refuse the whole file; no part of it is used.
  std::string shortRecord = FixtureBytes().substr(0, SettingsRecordSize - 1);
  shortRecord[6228] = 55;  // a repaint rate that must not be taken
  WriteBytes(Installed(), shortRecord);

  EXPECT_EQ(ReadSettingsFile(SettingsFileToRead(), false), TSettingsReadResult::Failed);
  EXPECT_EQ(ProgramSettings.RepaintRate, 20);
  EXPECT_DOUBLE_EQ(ProgramSettings.DefaultView.X, -95.7);
  EXPECT_DOUBLE_EQ(ProgramSettings.DefaultView.Y, 36.7);
  EXPECT_FLOAT_EQ(ProgramSettings.DefaultZoom, 2.53f);
  EXPECT_EQ(ProgramSettings.PlacefileUserAgent, "StormquillV2");
  EXPECT_EQ(ProgramSettings.LayerLabelFont, "Arial");
  EXPECT_EQ(ProgramSettings.CityLabelFont, "Arial");
  // A refused file is neither repaired nor replaced by a twin.
  EXPECT_EQ(ReadWholeFile(Installed()).value(), shortRecord);
  EXPECT_FALSE(fs::exists(Twin()));
}

TEST_F(ProgramSettingsTest, AMissingFileGivesTheDefaultsWithoutWriting) {
  EXPECT_EQ(ReadSettingsFile(SettingsFileToRead(), false), TSettingsReadResult::Missing);
  EXPECT_EQ(ProgramSettings, DefaultProgramSettings());
  EXPECT_FALSE(fs::exists(Twin()));
}

TEST_F(ProgramSettingsTest, ALongerFileIsReadForItsFirstRecord) {
  std::string bytes = FixtureBytes();
  // Offset 6228 is the low byte of the repaint rate, so values up to 255 can be patched in as one
  // byte.
  bytes[6228] = 30;
  // The size is a minimum: the 5,000 bytes after the first record are ignored.
  WriteBytes(Installed(), bytes + std::string(5000, '\x7f'));
  EXPECT_EQ(ReadSettingsFile(SettingsFileToRead(), false), TSettingsReadResult::Read);
  EXPECT_EQ(ProgramSettings.RepaintRate, 30);
}

TEST_F(ProgramSettingsTest, GarbageIsBroughtIntoWorkingRanges) {
  std::string bytes(SettingsRecordSize, '\xff');  // NaN doubles, -1 integers, overlong strings
  WriteBytes(Installed(), bytes);
  ASSERT_EQ(ReadSettingsFile(SettingsFileToRead(), false), TSettingsReadResult::Read);
  const TProgramSettings& s = ProgramSettings;
  // The integers all read as -1 and rise to the lowest value allowed, which is 0 for these three
  // and 1 for the quantization.
  EXPECT_EQ(s.DefaultRadar, 0);
  EXPECT_EQ(s.BmngMonth, 0);
  EXPECT_EQ(s.RepaintRate, 0);
  EXPECT_EQ(s.MpegQuantization, 1);
  // NaN compares false with every bound, so it cannot be clamped like the integers; the default
  // takes its place.
  EXPECT_DOUBLE_EQ(s.DefaultView.X, -95.7);
  EXPECT_FLOAT_EQ(s.DefaultZoom, 2.53f);
  // Stored lengths beyond a field's capacity are cut to it, so no text runs into the next field.
  EXPECT_EQ(s.LayerLabelFont.size(), FontNameCapacity);
  EXPECT_EQ(s.PlacefileUserAgent.size(), UserAgentCapacity);
  EXPECT_EQ(s.BackgroundImage.size(), SettingsPathCapacity);
  EXPECT_TRUE(s.DefaultBackground);  // no such world file
}

TEST_F(ProgramSettingsTest, RestoreDefaultsWritesTheTwinOverAValidFile) {
  std::string bytes = FixtureBytes();
  bytes[6228] = 30;
  WriteBytes(Installed(), bytes);
  // Passing true asks for the defaults: the valid rate of 30 in the file is passed over, and the
  // defaults are written to the twin.
  ReadSettingsFile(SettingsFileToRead(), true);
  EXPECT_EQ(ProgramSettings.RepaintRate, 20);
  EXPECT_EQ(ReadWholeFile(Twin()).value(), FixtureBytes());
  EXPECT_EQ(ReadWholeFile(Installed()).value(), bytes);  // the installed copy is never written
}

TEST_F(ProgramSettingsTest, TheTwinIsReadBeforeTheInstalledCopy) {
  std::string installed = FixtureBytes(), twin = FixtureBytes();
  installed[6228] = 11;
  twin[6228] = 12;
  WriteBytes(Installed(), installed);
  // The answer depends on which files exist at the time of the call, so it is asked for again once
  // the twin is written.
  EXPECT_EQ(SettingsFileToRead(), Installed());
  WriteBytes(Twin(), twin);
  ReadSettingsFile(SettingsFileToRead(), false);
  EXPECT_EQ(ProgramSettings.RepaintRate, 12);
}

TEST_F(ProgramSettingsTest, AWrittenFileReadsBackTheSameRecord) {
  ProgramSettings = DefaultProgramSettings();
  // The name is cut from 140 to 128 characters on the way through the file, so the setting in
  // memory changes after reading back.
  ProgramSettings.LayerLabelFont = std::string(140, 'F');
  WriteSettingsFile();
  ReadSettingsFile(SettingsFileToRead(), false);
  EXPECT_EQ(ProgramSettings.LayerLabelFont, std::string(128, 'F'));
}

TEST_F(ProgramSettingsTest, ImportTakesOnlyAWholeRecord) {
  int applied = 0;
  ApplySettingsToMainWindow = [&](const TProgramSettings&) { ++applied; };
  ProgramSettings = DefaultProgramSettings();
  // A rate of 33 differs from both the default and the fixture's 20, so a failed import that
  // changed anything would show.
  ProgramSettings.RepaintRate = 33;
  WriteSettingsFile();
  const std::string goodFile = ReadWholeFile(Twin()).value();

  // A failed import must leave the settings in memory, the twin and the window alone.
  WriteBytes(temp_ / "short.qzsettings", FixtureBytes().substr(0, 100));
  EXPECT_FALSE(ImportSettingsFile(temp_ / "short.qzsettings", true));
  EXPECT_FALSE(ImportSettingsFile(temp_ / "missing.qzsettings", true));
  EXPECT_EQ(ProgramSettings.RepaintRate, 33);
  EXPECT_EQ(ReadWholeFile(Twin()).value(), goodFile);
  EXPECT_EQ(applied, 0);

  WriteBytes(temp_ / "good.qzsettings", FixtureBytes());
  EXPECT_TRUE(ImportSettingsFile(temp_ / "good.qzsettings", true));
  EXPECT_EQ(ProgramSettings.RepaintRate, 20);
  EXPECT_EQ(ReadWholeFile(Twin()).value(), FixtureBytes());
  // A successful import also leaves this file in the per-machine folder.
  EXPECT_TRUE(fs::exists(PerMachineFile("settings_temp.dat")));
  EXPECT_EQ(applied, 1);
}

TEST_F(ProgramSettingsTest, AnExistingWorldFileKeepsTheCustomBackground) {
  TProgramSettings s = DefaultProgramSettings();
  s.DefaultBackground = false;
  s.GeoreferenceFile = (temp_ / "map.wld").string();
  WriteBytes(Installed(), EncodeProgramSettings(s));
  ReadSettingsFile(SettingsFileToRead(), false);
  EXPECT_TRUE(ProgramSettings.DefaultBackground);
  // The settings file is the same for both reads; only the existence of the world file changes the
  // outcome.
  WriteBytes(temp_ / "map.wld", "1\n0\n0\n-1\n0\n0\n");
  ReadSettingsFile(SettingsFileToRead(), false);
  EXPECT_FALSE(ProgramSettings.DefaultBackground);
}

TEST(ProgramFolderLookup, FoldersComeFromTheEnvironment) {
  sqtest::TempDir temp;
  setenv("STORMQUILL_HOME", (temp / "home").c_str(), 1);
  setenv("STORMQUILL_DATA", (temp / "data").c_str(), 1);
  // The variables must be set before the folders are cleared, because the next lookup reads them.
  ProgramFolders = {};  // taken from the environment on first use
  EXPECT_EQ(PerMachineFile("home.dat").lexically_normal(), temp / "data" / "home.dat");
  InitProgramFolders();
  // With the variables gone, the lookups below can only succeed from the folders already stored.
  unsetenv("STORMQUILL_HOME");
  unsetenv("STORMQUILL_DATA");
  EXPECT_EQ(InstalledFile(SettingsFileName), temp / "home" / "data" / "settings.dat");
  // The twin drops the data subfolder that the installed path has, but keeps deeper ones such as
  // layers.
  EXPECT_EQ(WritableTwin(SettingsFileName).lexically_normal(), temp / "data" / "settings.dat");
  EXPECT_EQ(WritableTwin("layers/W-0-0.wlayer").lexically_normal(),
            temp / "data" / "layers" / "W-0-0.wlayer");
}

TEST(SettingsValues, RenderInterval) {
  struct Case {
    int Rate, Interval;
  };
  // The interval is 1000 divided by the rate and rounded down: 1000 / 60 gives 16 and 1000 / 7
  // gives 142. Rate 0 cannot be divided by and gives a full second.
  for (Case c : {Case{0, 1000}, Case{60, 16}, Case{7, 142}, Case{20, 50}}) {
    TProgramSettings s;
    s.RepaintRate = c.Rate;
    EXPECT_EQ(RenderIntervalMs(s), c.Interval) << c.Rate;
  }
}

TEST(SettingsValues, CityLabelFontsAndOtherAppliedValues) {
  TProgramSettings s = DefaultProgramSettings();
  TCityLabelFonts fonts = CityLabelFonts(s);
  EXPECT_EQ(fonts.Small, 14);
  EXPECT_EQ(fonts.Middle, 16);
  EXPECT_EQ(fonts.Large, 19);
  EXPECT_EQ(fonts.Weight, 800);
  s.CityLabelVarySize = false;
  // Without varying sizes the large font drops from 19 to the middle size, 16.
  EXPECT_EQ(CityLabelFonts(s).Large, 16);
  EXPECT_EQ(BackgroundColorValue(s), 30u);
  // Five items make 1 + 2 + 4 + 8 + 16 = 31. The frame rate is the bit worth 2, so switching it
  // off leaves 29.
  EXPECT_EQ(InfoBarItemBits(s), 31);
  s.InfoFramerate = false;
  EXPECT_EQ(InfoBarItemBits(s), 29);
  s.AutoCaptureMinutes = 5;
  EXPECT_EQ(AutoCaptureIntervalMs(s), 300000);
}

TEST(SettingsValues, AdvisoryColorsByEventCode) {
  ProgramSettings = DefaultProgramSettings();
  // Red is in the low byte, green is shifted by 8 and blue by 16, so this is red 30, green 144,
  // blue 255.
  EXPECT_EQ(AdvisoryColor(5), TColor(30 | 144 << 8 | 255 << 16));
  EXPECT_EQ(AdvisoryColor(121), TColor(123 | 104 << 8 | 238 << 16));
  EXPECT_EQ(AdvisoryColor(255), AdvisoryColor(0));  // the unknown event has no entry
}

}  // namespace
}  // namespace sq

// The settings dialog: controls against the settings record, its actions, settings files in and
// out, and the imagery cache folder cleared without following links.

#include "panels/options.h"
#include "panels/color_panel.h"

#include "engine/render.h"
#include "foundations/globals.h"
#include "foundations/program_files.h"
#include "models/program_settings.h"
#include "foundations/record_files.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include "panel_application.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace sq {
namespace {

namespace fs = std::filesystem;

using sqtest::ReadWhole;

// The dialog edits the global ProgramSettings and reads and writes files under ProgramFolders, so
// the fixture points the folders into a temporary one and starts from the defaults. The destructor
// resets the message hook and the folders, as both are globals that outlast the test and the hook
// holds this.
class OptionsTest : public testing::Test, sqtest::WithPanelApplication {
protected:
  OptionsTest() {
    ProgramFolders = {temp_ / "program", temp_ / "machine"};
    fs::create_directories(temp_ / "machine");
    ProgramSettings = DefaultProgramSettings();
    GlobalsState.ShowMessageHook = [this](const std::string& text) { messages_.push_back(text); };
  }
  ~OptionsTest() override {
    GlobalsState.ShowMessageHook = nullptr;
    ProgramFolders = {};
  }

  // The hooks take the place of the file windows and the drawing. The two names are read when a
  // hook is called, not when it is made, so a test can change openName_ or saveName_ with the
  // dialog already built. Confirm says yes to whatever is asked.
  TOptionsHooks Hooks() {
    TOptionsHooks hooks;
    hooks.UpdateShapeLayers = [this] { ++outlineUpdates_; };
    hooks.DrawFrame = [this] { ++frames_; };
    hooks.OpenFileName = [this](const std::string&, const std::string&) { return openName_; };
    hooks.SaveFileName = [this](const std::string&) { return saveName_; };
    hooks.Confirm = [](const std::string&) { return true; };
    hooks.ImageryCacheFolder = temp_ / "machine" / "background_cache";
    return hooks;
  }

  sqtest::TempDir temp_;
  std::vector<std::string> messages_;
  std::string openName_, saveName_;
  int outlineUpdates_ = 0, frames_ = 0;
};

TEST_F(OptionsTest, RepaintRateIsTakenOnlyOnClose) {
  TFrmOptions options(nullptr, Hooks());
  options.RepaintBar->setValue(35);
  EXPECT_EQ(options.RepaintLabel->text(), "Repaint Rate: 35 FPS");
  EXPECT_EQ(ProgramSettings.RepaintRate, DefaultProgramSettings().RepaintRate);
  // The button is found by its caption. Were there none, the bar would stay at 35 and the check
  // for 20 would fail.
  for (QPushButton* button : options.findChildren<QPushButton*>())
    if (button->text() == "Default Repaint Rate")
      button->click();
  EXPECT_EQ(options.RepaintBar->value(), 20);
  options.show();  // showing reloads the controls from the record
  options.RepaintBar->setValue(35);
  // Restoring a window can send it another show event; if that reloaded the controls, the 35 not
  // yet stored would be lost.
  options.showMinimized();  // restored from its icon, the window keeps what is being edited
  options.showNormal();
  EXPECT_EQ(options.RepaintBar->value(), 35);
  options.close();
  EXPECT_EQ(ProgramSettings.RepaintRate, 35);
  // Read into a record of its own, so that the check is on the file and not on the value in
  // memory.
  TProgramSettings written;
  ASSERT_EQ(ReadSettingsRecord(WritableTwin(SettingsFileName), written), TSettingsReadResult::Read);
  EXPECT_EQ(written.RepaintRate, 35);
}

// The two legend switches name different things, so that both ticked reads as one wish: the
// floating legend window hidden, the legends drawn on the map shown.
TEST_F(OptionsTest, LegendSwitchesNameTheWindowAndTheMapApart) {
  TFrmOptions options(nullptr, Hooks());
  options.show();
  QCheckBox *window = nullptr, *map = nullptr;
  for (QCheckBox* box : options.findChildren<QCheckBox*>()) {
    EXPECT_FALSE(box->text().contains("Hide Map Legends"));
    if (box->text() == "Hide Legend Window (CTRL + 3)")
      window = box;
    else if (box->text() == "Show Map Legends")
      map = box;
  }
  ASSERT_NE(window, nullptr);
  ASSERT_NE(map, nullptr);
  // Both are ticked by the defaults. One is HideLegends and the other ShowLegends, so unticking
  // the first must leave the second alone.
  EXPECT_TRUE(window->isChecked());
  EXPECT_TRUE(map->isChecked());
  window->setChecked(false);
  options.close();
  EXPECT_FALSE(ProgramSettings.HideLegends);
  EXPECT_TRUE(ProgramSettings.ShowLegends);
}

// Every colour swatch of the window shows its colour: grabbed, the panel's inside is the colour
// it holds (a flat button left by the style with a blank background did not).
TEST_F(OptionsTest, EveryColourSwatchIsPaintedInItsColour) {
  TFrmOptions options(nullptr, Hooks());
  options.show();
  const QList<TColorPanel*> swatches = options.findChildren<TColorPanel*>();
  // A guard against an empty list, with which the loops below would pass without checking
  // anything.
  ASSERT_GE(swatches.size(), 3);
  // Five different colours, so that a swatch stuck on one background can match at most one of
  // them.
  const TColor colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF};
  for (const TColor colour : colours) {
    for (TColorPanel* swatch : swatches) {
      SCOPED_TRACE(swatch->text().toStdString() + " " + std::to_string(colour));
      // At least 60 by 24, so that pixel (2, 2) lies inside the frame and clear of the caption.
      swatch->resize(std::max(60, swatch->sizeHint().width()), 24);
      swatch->SetColor(colour);
      const QImage image = swatch->grab().toImage();
      const TColorTriple expected = ColorToTriple(colour);
      // Inside the frame, above the caption.
      EXPECT_EQ(image.pixelColor(2, 2), QColor(expected.R, expected.G, expected.B));
    }
  }
}

TEST_F(OptionsTest, CountiesSwitchActsAtOnceAndBytesStayBytes) {
  TFrmOptions options(nullptr, Hooks());
  const bool before = ProgramSettings.ShowCounties;
  options.ShowCountiesCheck->setChecked(!before);
  EXPECT_EQ(ProgramSettings.ShowCounties, !before);
  EXPECT_EQ(outlineUpdates_, 1);
  EXPECT_GE(frames_, 1);
  // The alpha is a byte: 300 is held at the top of the range, not wrapped round to 44.
  options.LegendAlphaSpin->setValue(300);
  EXPECT_EQ(options.LegendAlphaSpin->value(), 255);
}

TEST_F(OptionsTest, TheDisplaySwitchesChangeTheRecordAndDrawAFrameAtOnce) {
  TFrmOptions options(nullptr, Hooks());
  options.show();
  // Pairs a caption with the record's field as a pointer to member, so one loop can flip and check
  // the six boxes. A caption changed in the dialog must be changed here too, or the ASSERT below
  // stops the test.
  const struct {
    const char* Caption;
    bool TProgramSettings::*Field;
  } switches[] = {{"Show City Labels", &TProgramSettings::ShowCityLabels},
                  {"Show Home Location", &TProgramSettings::ShowHome},
                  {"Show Info Bar", &TProgramSettings::ShowInfoBar},
                  {"Show View Controls", &TProgramSettings::ShowViewControls},
                  {"Show Logo", &TProgramSettings::ShowLogo},
                  {"Show Layer Labels", &TProgramSettings::ShowLayerLabels}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.Caption);
    QCheckBox* box = nullptr;
    for (QCheckBox* candidate : options.findChildren<QCheckBox*>())
      if (candidate->text() == s.Caption)
        box = candidate;
    ASSERT_NE(box, nullptr);
    const bool before = ProgramSettings.*s.Field;
    const int framesBefore = frames_;
    box->click();
    EXPECT_EQ(ProgramSettings.*s.Field, !before);
    EXPECT_EQ(frames_, framesBefore + 1);
  }
}

TEST_F(OptionsTest, TheBackgroundColourShownIsTheRenderersPresentOne) {
  SetBackgroundColor(MakeColorTriple(12, 34, 56));
  TFrmOptions options(nullptr, Hooks());
  options.show();
  bool shown = false;
  for (QLabel* label : options.findChildren<QLabel*>())
    shown = shown || (label->text().contains("R: 12") && label->text().contains("G: 34") &&
                      label->text().contains("B: 56"));
  EXPECT_TRUE(shown);
  // The renderer's colour outlives the test, so another is set at the end. The check above is an
  // EXPECT, which lets this line run even when it fails.
  SetBackgroundColor(MakeColorTriple(0, 0, 30));
}

TEST_F(OptionsTest, ResetColorsPaintsTornadoWarningRedAndWatchYellow) {
  TFrmOptions options(nullptr, Hooks());
  // Blanked first, so that the red and yellow below come from the reset and not from the defaults.
  ProgramSettings.AdvisoryColors.fill({});
  options.ResetAdvisoryColors();
  const auto colorOf = [&](const char* name) {
    const auto rows = options.AdvisoryList->findItems(name, Qt::MatchExactly);
    // A name not in the list gives an invalid colour, which equals neither expected one, instead
    // of an index into an empty list.
    return rows.isEmpty() ? QColor() : rows[0]->background(1).color();
  };
  EXPECT_EQ(colorOf("TornadoWarning"), QColor(255, 0, 0));
  EXPECT_EQ(colorOf("TornadoWatch"), QColor(255, 255, 0));
}

TEST_F(OptionsTest, LongBackgroundPathIsStoredWholeAndShownWhole) {
  // Two folders of 120 characters, because file systems commonly limit one name to 255. With their
  // separators they take 242, the file name adds a separator and .bmp, and the rest is filled with
  // c up to 300. That leaves 53 less the length of the temporary folder's path, which must
  // therefore be shorter than 53.
  const fs::path deep = temp_ / std::string(120, 'a') / std::string(120, 'b');
  fs::create_directories(deep);
  const fs::path image = deep / (std::string(300 - deep.string().size() - 5, 'c') + ".bmp");
  std::ofstream(image) << "x";
  const fs::path world = temp_ / "world.jgw";
  // The six numbers of a world file: 1 and -1 are the pixel size across and down, the zeros
  // between them the rotation, and the last two the place of the upper left pixel.
  std::ofstream(world) << "1\n0\n0\n-1\n0\n0\n";
  ASSERT_EQ(image.string().size(), 300u);
  TFrmOptions options(nullptr, Hooks());
  options.CustomBackgroundRadio->setChecked(true);
  options.BackgroundImageEdit->setText(QString::fromStdString(image.string()));
  options.GeoreferenceEdit->setText(QString::fromStdString(world.string()));
  options.UpdateBackgroundClick();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(ProgramSettings.BackgroundImage, image.string());
  // The length is kept in one byte: 300 - 256 = 44. Code that needs the full length must take it
  // from the path itself.
  EXPECT_EQ(ProgramSettings.BackgroundImageLength, 44);
  EXPECT_FALSE(ProgramSettings.DefaultBackground);
  // Emptied first, so that the text seen after LoadSettings comes from the record.
  options.BackgroundImageEdit->clear();
  options.LoadSettings();
  EXPECT_EQ(options.BackgroundImageEdit->text().toStdString(), image.string());
}

TEST_F(OptionsTest, LogoWithNoPathKeepsTheDefaultLogo) {
  TFrmOptions options(nullptr, Hooks());
  options.DefaultLogoRadio->setChecked(true);
  options.LogoPathEdit->clear();
  options.LogoTopEdit->setText("top");
  options.UpdateLogoClick();
  // Both checks run on one click, path before coordinates: a bad path does not hold back the
  // second message.
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0], "Image file path invalid");
  EXPECT_EQ(messages_[1], "Invalid logo coordinates");
  EXPECT_TRUE(ProgramSettings.DefaultLogo);
}

// The background and logo choices are stored by their "Update" buttons, which check the path
// first; closing the dialog leaves them as they were and the dialog shows them so again.
TEST_F(OptionsTest, CustomBackgroundAndLogoChoicesAreStoredOnlyByTheirButtons) {
  TFrmOptions options(nullptr, Hooks());
  const struct {
    QRadioButton* Custom;
    QRadioButton* Default;
    bool TProgramSettings::*Field;
  } choices[] = {
      {options.CustomBackgroundRadio, options.DefaultBackgroundRadio,
       &TProgramSettings::DefaultBackground},
      {options.CustomLogoRadio, options.DefaultLogoRadio, &TProgramSettings::DefaultLogo},
  };
  options.show();
  for (const auto& choice : choices) {
    ASSERT_TRUE(choice.Default->isChecked());
    choice.Custom->click();
  }
  options.close();
  options.show();
  for (const auto& choice : choices) {
    EXPECT_TRUE(ProgramSettings.*choice.Field);
    EXPECT_TRUE(choice.Default->isChecked());
  }
  // This loads the file into ProgramSettings, so the last loop checks what close() wrote and not
  // what was in memory.
  ASSERT_EQ(ReadSettingsFile(WritableTwin(SettingsFileName), false), TSettingsReadResult::Read);
  for (const auto& choice : choices)
    EXPECT_TRUE(ProgramSettings.*choice.Field);
}

// An imported record that cannot be stored (a folder stands where the settings file goes) is
// still taken and shown; the failure to store it is named.
TEST_F(OptionsTest, ImportThatCannotBeStoredIsTakenAndSaysSo) {
  TProgramSettings imported = DefaultProgramSettings();
  imported.RepaintRate = 44;
  openName_ = (temp_ / "whole.qzsettings").string();
  // The temporary stream closes at the end of the statement, so the whole record is in the file
  // before the dialog opens it.
  std::ofstream(openName_, std::ios::binary) << EncodeProgramSettings(imported);
  fs::create_directories(WritableTwin(SettingsFileName));
  TFrmOptions options(nullptr, Hooks());
  options.ApplySettingsFromFile();
  EXPECT_EQ(ProgramSettings.RepaintRate, 44);
  EXPECT_EQ(options.RepaintBar->value(), 44);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].starts_with("Error: the settings could not be written: "))
      << messages_[0];
}

// Saving to a chosen file stores the settings first; when they cannot be stored (a folder stands
// where the settings file goes), the failure is named and nothing is saved to the chosen file.
TEST_F(OptionsTest, SaveThatCannotStoreTheSettingsSaysSoAndSavesNothing) {
  fs::create_directories(WritableTwin(SettingsFileName));
  saveName_ = (temp_ / "out.qzsettings").string();
  TFrmOptions options(nullptr, Hooks());
  options.SaveSettingsToFile();
  // The folder blocks the settings file and not this one, so its absence shows that the save
  // stopped at the first step.
  EXPECT_FALSE(fs::exists(saveName_));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].starts_with("Error: the settings could not be written: "))
      << messages_[0];
}

TEST_F(OptionsTest, TruncatedSettingsImportChangesNothingAndSaysSo) {
  ProgramSettings.RepaintRate = 33;
  // Written so that there is a file to compare with; the failed import must leave its bytes alone
  // as well as the record.
  WriteSettingsFile();
  const std::string before = ReadWhole(WritableTwin(SettingsFileName));
  openName_ = (temp_ / "short.qzsettings").string();
  std::ofstream(openName_, std::ios::binary) << std::string(SettingsRecordSize - 1, '\x01');
  TFrmOptions options(nullptr, Hooks());
  options.ApplySettingsFromFile();
  EXPECT_EQ(ProgramSettings.RepaintRate, 33);
  EXPECT_EQ(ReadWhole(WritableTwin(SettingsFileName)), before);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("nothing was changed"), std::string::npos);

  // A whole record exported and imported again comes back field for field.
  saveName_ = (temp_ / "out.qzsettings").string();
  // Not yet in the record: the save must first take the bar's value, as closing does.
  options.RepaintBar->setValue(41);
  options.SaveSettingsToFile();
  EXPECT_EQ(ReadWhole(saveName_).size(), SettingsRecordSize);
  // A different rate, so that the 41 below has to come from the imported file.
  ProgramSettings.RepaintRate = 5;
  openName_ = saveName_;
  options.ApplySettingsFromFile();
  EXPECT_EQ(ProgramSettings.RepaintRate, 41);
  EXPECT_EQ(options.RepaintBar->value(), 41);

  // The parent folder does not exist, so the chosen file cannot be created. Messages from the
  // earlier import are still in the list, hence back().
  saveName_ = (temp_ / "no-such-folder" / "x.qzsettings").string();
  options.SaveSettingsToFile();
  EXPECT_TRUE(messages_.back().starts_with("Error"));
}

TEST(ClearCacheFolder, EmptiesTheFolderButFollowsNoLink) {
  sqtest::TempDir temp;
  const fs::path cache = temp / "cache", outside = temp / "outside";
  fs::create_directories(cache / "tiles" / "7");
  fs::create_directories(outside);
  std::ofstream(cache / "tiles" / "7" / "a.jpg") << "x";
  std::ofstream(outside / "keep.txt") << "x";
  // Two links out of the cache, one to a folder and one to a file. Clearing must remove the links
  // themselves, or the cache would not be empty, and leave what they point to.
  fs::create_directory_symlink(outside, cache / "link");
  fs::create_symlink(outside / "keep.txt", cache / "file-link");
  EXPECT_TRUE(ClearCacheFolder(cache));
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_TRUE(fs::is_empty(cache));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  // The cache folder itself a link: nothing is deleted through it.
  const fs::path linked = temp / "linked-cache";
  fs::create_directory_symlink(outside, linked);
  // False tells the caller that nothing was cleared; an empty path gets the same answer.
  EXPECT_FALSE(ClearCacheFolder(linked));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_FALSE(ClearCacheFolder(""));
}

}  // namespace
}  // namespace sq

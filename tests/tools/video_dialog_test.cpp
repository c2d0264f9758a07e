// The video rendering and web uploading dialogs off screen: form to record and back through a
// saved configuration file, the upload box, the command-line text, the compression button, and
// an upload settings file saved from the dialog without the password in clear.

#include "tools/video_dialog.h"

#include "tools/cmd_builder.h"

#include "panels/panel_application.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "tools/upload.h"
#include "tools/video_configuration.h"
#include "tools/web_uploading.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const QString SaveFirst =
    "Save or load video configuration file to produce command line parameter.";

using sqtest::ReadWhole;

QPushButton* ButtonCaptioned(QWidget& Window, const QString& Caption) {
  for (QPushButton* button : Window.findChildren<QPushButton*>())
    if (button->text() == Caption)
      return button;
  return nullptr;
}

class VideoDialogTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  // Every control away from its default.
  static sq::TVideoConfiguration Changed() {
    return {.CustomInterval = true,
            .CustomIntervalMs = 2500,
            .SmoothCamera = true,
            .SmoothingMs = 750,
            .RecordWhileLoading = true,
            .MapLengthSeconds = 42,
            .Width = 640,
            .Height = 360,
            .Format = sq::TVideoFormat::Gif,
            .SourcePath = "/maps/" + std::string(300, 's') + ".qzsequence",
            .OutputPath = "/videos/storm.gif"};
  }

  sqtest::TempDir dir;
};

// A file written by the dialog is the record's 4,136 bytes and loads into identical controls,
// a 300-character path included.
TEST_F(VideoDialogTest, SavedConfigurationLoadsBackIntoIdenticalControls) {
  sq::TFrmVideo writer(
      nullptr, [](const sq::TVideoConfiguration&) { return true; }, [] {});
  writer.RecordToForm(Changed());
  EXPECT_EQ(writer.FormToRecord(), Changed());
  const fs::path file = dir / "storm.qzvideoconfig";
  writer.SaveConfiguration(file.string());
  EXPECT_EQ(fs::file_size(file), sq::VideoConfigurationSize);

  sq::TFrmVideo reader(
      nullptr, [](const sq::TVideoConfiguration&) { return true; }, [] {});
  EXPECT_NE(reader.FormToRecord(), Changed());
  reader.LoadConfiguration(file.string());
  EXPECT_EQ(reader.FormToRecord(), Changed());
  EXPECT_EQ(reader.SourcePath->text().size(), 6 + 300 + 11);
}

TEST_F(VideoDialogTest, UploadPathGoesToTheUploadBoxAndEmptiesTheOutputBox) {
  sq::TFrmVideo dialog(
      nullptr, [](const sq::TVideoConfiguration&) { return true; }, [] {});
  dialog.OutputPath->setText("/videos/old.mpeg");
  sq::TVideoConfiguration config = Changed();
  config.OutputPath = "/settings/site.qzupload";
  dialog.RecordToForm(config);
  EXPECT_EQ(dialog.UploadPath->text(), "/settings/site.qzupload");
  EXPECT_TRUE(dialog.OutputPath->text().isEmpty());
  EXPECT_EQ(dialog.FormToRecord().OutputPath, "/settings/site.qzupload");

  dialog.OutputPath->setText("/videos/new.mpeg");
  dialog.UploadPath->setText("   ");  // a blank upload box gives the output file
  EXPECT_EQ(dialog.FormToRecord().OutputPath, "/videos/new.mpeg");
}

TEST_F(VideoDialogTest, LoadingAMissingFileLeavesEveryControlAsItWas) {
  sq::TFrmVideo dialog(
      nullptr, [](const sq::TVideoConfiguration&) { return true; }, [] {});
  dialog.RecordToForm(Changed());
  // Both output boxes filled, and an upload path without the settings extension: a pass through
  // the record would move or empty them.
  dialog.OutputPath->setText("/videos/kept.mpeg");
  dialog.UploadPath->setText("/settings/site.txt");
  dialog.LoadConfiguration((dir / "none.qzvideoconfig").string());
  EXPECT_EQ(dialog.OutputPath->text(), "/videos/kept.mpeg");
  EXPECT_EQ(dialog.UploadPath->text(), "/settings/site.txt");
  sq::TVideoConfiguration expected = Changed();
  expected.OutputPath = "/settings/site.txt";
  EXPECT_EQ(dialog.FormToRecord(), expected);
}

// The command line appears once the group is switched on and a configuration file is known, and
// follows the size boxes and the visibility buttons.
TEST_F(VideoDialogTest, CommandLineNamesTheSavedFileSizeAndVisibility) {
  sq::TFrmVideo dialog(
      nullptr, [](const sq::TVideoConfiguration&) { return true; }, [] {});
  // Every control of the group but its switch starts disabled and follows the switch.
  const auto groupEnabled = [&dialog] {
    std::vector<bool> enabled;
    for (QWidget* control : dialog.CommandLineGroup->findChildren<QWidget*>())
      if (control != dialog.GenerateCommandLine)
        enabled.push_back(control->isEnabled());
    return enabled;
  };
  EXPECT_EQ(dialog.CommandLine->text(), SaveFirst);
  EXPECT_EQ(groupEnabled(), std::vector<bool>(5, false));
  dialog.GenerateCommandLine->setChecked(true);
  EXPECT_EQ(dialog.CommandLine->text(), SaveFirst);
  EXPECT_EQ(groupEnabled(), std::vector<bool>(5, true));

  dialog.VideoWidth->setValue(800);
  dialog.VideoHeight->setValue(600);
  const fs::path file = dir / "job.qzvideoconfig";
  dialog.SaveConfiguration(file.string());
  EXPECT_EQ(dialog.CommandLine->text().toStdString(),
            "-w800 -h600 '-makevideo;" + file.string() + ";0'");
  dialog.Visibility.Buttons[2]->setChecked(true);
  EXPECT_EQ(dialog.CommandLine->text().toStdString(),
            "-w800 -h600 '-makevideo;" + file.string() + ";2'");
  dialog.GenerateCommandLine->setChecked(false);
  EXPECT_EQ(dialog.CommandLine->text(), SaveFirst);
}

TEST_F(VideoDialogTest, ButtonsStartTheRunAndShowTheCompressionSettings) {
  int compression = 0;
  sq::TVideoConfiguration started;
  sq::TFrmVideo dialog(
      nullptr,
      [&started](const sq::TVideoConfiguration& config) {
        started = config;
        return true;
      },
      [&compression] { ++compression; });
  dialog.RecordToForm(Changed());
  QPushButton* settings = ButtonCaptioned(dialog, "Compression Settings");
  ASSERT_NE(settings, nullptr);
  settings->click();
  EXPECT_EQ(compression, 1);
  QPushButton* initiate = ButtonCaptioned(dialog, "Initiate Video Rendering");
  ASSERT_NE(initiate, nullptr);
  initiate->click();
  EXPECT_EQ(started, Changed());
}

// A run refused for a bad path leaves the focus in that path's box: the output box when it is
// empty, else the source box when its file does not exist.
TEST_F(VideoDialogTest, RefusedRunFocusesTheBadPath) {
  sq::TFrmVideo dialog(
      nullptr, [](const sq::TVideoConfiguration&) { return false; }, [] {});
  const std::string source = (dir.path() / "view.qzmap").string();
  std::ofstream(source) << "Z3\r\n";
  struct Case {
    std::string Source, Output;
    QLineEdit* Focused;
  };
  for (const Case& c : {Case{source, "", dialog.OutputPath},
                        Case{(dir.path() / "absent.qzmap").string(), "/v.mpeg", dialog.SourcePath},
                        Case{"", "", dialog.OutputPath}}) {
    sq::TVideoConfiguration config = Changed();
    config.SourcePath = c.Source;
    config.OutputPath = c.Output;
    dialog.RecordToForm(config);
    dialog.CommandLine->setFocus();
    ButtonCaptioned(dialog, "Initiate Video Rendering")->click();
    EXPECT_EQ(dialog.focusWidget(), c.Focused) << c.Source << " -> " << c.Output;
  }
}

// The graphics builder is built whole before its first text and follows its boxes.
TEST(GraphicsBuilderDialogTest, ParameterFollowsTheBoxesAndTheVisibility) {
  sqtest::PanelApplication();
  sq::TFrmGraphicsCMDBuilder builder(nullptr, [](QWidget*) { return QString(); });
  builder.MapFile->setText("/maps/a.qzmap");
  builder.OutputFile->setText("/out/a.png");
  EXPECT_EQ(builder.Parameter->text(), "'-makegraphic;/maps/a.qzmap;/out/a.png;0;180;0;1024;768'");
  builder.Visibility.Buttons[1]->setChecked(true);
  EXPECT_EQ(builder.Parameter->text(), "'-makegraphic;/maps/a.qzmap;/out/a.png;0;180;1;1024;768'");
}

// The web-upload dialog's file keeps no password in clear and reads back whole.
class WebUploadDialogTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  void SetUp() override { setenv("STORMQUILL_DATA", (dir / "data").c_str(), 1); }
  void TearDown() override { unsetenv("STORMQUILL_DATA"); }

  sqtest::TempDir dir;
};

TEST_F(WebUploadDialogTest, SavedSettingsHoldNoPlainPasswordAndReadBack) {
  sq::TFrmWebUpload dialog(nullptr);
  dialog.Host->setText("ftp.example.org");
  dialog.Directory->setText("pub/video");
  dialog.Username->setText("mapper");
  dialog.Password->setText("Hurricane-2026");
  dialog.FileName->setText("storm.mpeg");
  EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);
  const fs::path file = dir / "site.qzupload";
  EXPECT_TRUE(dialog.SaveTo(file.string()).isEmpty());
  EXPECT_EQ(ReadWhole(file).find("Hurricane-2026"), std::string::npos);
  const auto read = sq::ReadUploadSettings(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (sq::TUploadSettings{"ftp.example.org", "pub/video", "mapper", "Hurricane-2026",
                                        "storm.mpeg"}));
}

TEST_F(WebUploadDialogTest, FieldThatWouldSplitTheLineIsRefusedWithItsReason) {
  sq::TFrmWebUpload dialog(nullptr);
  dialog.Host->setText("ftp.example.org|other");
  dialog.Password->setText("secret");
  const fs::path file = dir / "bad.qzupload";
  EXPECT_FALSE(dialog.SaveTo(file.string()).isEmpty());
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace

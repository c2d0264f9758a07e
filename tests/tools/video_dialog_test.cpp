// The video and web-uploading windows on Qt's offscreen platform: the configuration they save and
// load, the command line they build and the upload settings file they write.

#include "tools/video_dialog.h"
#include "tools/web_uploading.h"

#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "video_dialog_test";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class VideoDialogTest : public ::testing::Test {
protected:
  void SetUp() override { App(); }
  sqtest::TempDir dir;
  int starts = 0;
  sq::TFrmVideo dialog{nullptr, [this](const sq::TVideoConfiguration&) { return ++starts > 0; }};
};

TEST_F(VideoDialogTest, SavedFileLoadsBackIntoIdenticalControls) {
  dialog.CustomInterval->setChecked(true);
  dialog.CustomIntervalMs->setValue(2500);
  dialog.SmoothCamera->setChecked(true);
  dialog.IgnoreLoading->setChecked(false);
  dialog.MapLengthSeconds->setValue(7);
  dialog.Format->setCurrentIndex(0);
  dialog.SourcePath->setText(QString(300, 'a') + ".qzsequence");
  dialog.OutputPath->setText("/videos/out.gif");
  const sq::TVideoConfiguration before = dialog.FormToRecord();
  const std::string file = (dir / "v.qzvideoconfig").string();
  dialog.SaveConfiguration(file);
  EXPECT_EQ(std::filesystem::file_size(file), sq::VideoConfigurationSize);
  sq::TFrmVideo other(nullptr, [](const sq::TVideoConfiguration&) { return true; });
  other.LoadConfiguration(file);
  EXPECT_EQ(other.FormToRecord(), before);
  EXPECT_EQ(other.SourcePath->text().size(), 311);
}

TEST_F(VideoDialogTest, UploadTargetGoesToTheUploadBox) {
  sq::TVideoConfiguration config = dialog.FormToRecord();
  config.OutputPath = "/sites/web.qzupload";
  dialog.RecordToForm(config);
  EXPECT_EQ(dialog.UploadPath->text(), "/sites/web.qzupload");
  EXPECT_EQ(dialog.OutputPath->text(), "");
  EXPECT_EQ(dialog.FormToRecord().OutputPath, "/sites/web.qzupload");
}

TEST_F(VideoDialogTest, LoadingAMissingFileLeavesTheControls) {
  dialog.SourcePath->setText("/maps/a.qzmap");
  const sq::TVideoConfiguration before = dialog.FormToRecord();
  dialog.LoadConfiguration((dir / "absent.qzvideoconfig").string());
  EXPECT_EQ(dialog.FormToRecord(), before);
}

TEST_F(VideoDialogTest, CommandLineNeedsASavedConfiguration) {
  const QString waiting = "Save or load video configuration file to produce command line parameter.";
  EXPECT_EQ(dialog.CommandLine->text(), waiting);
  dialog.GenerateCommandLine->setChecked(true);
  EXPECT_EQ(dialog.CommandLine->text(), waiting);
  dialog.VideoWidth->setMaximum(1280);
  dialog.VideoWidth->setValue(1280);
  dialog.VideoHeight->setValue(720);
  const std::string file = (dir / "v.qzvideoconfig").string();
  dialog.SaveConfiguration(file);
  dialog.Visibility.Buttons[1]->setChecked(true);
  EXPECT_EQ(dialog.CommandLine->text().toStdString(),
            "-w1280 -h720 '-makevideo;" + file + ";1'");
}

TEST_F(VideoDialogTest, WebUploadingSavesOneLineWithoutThePassword) {
  setenv("STORMQUILL_DATA", (dir / "data").c_str(), 1);
  sq::TFrmWebUpload upload(nullptr);
  upload.Host->setText("ftp.example.org");
  upload.Directory->setText("maps");
  upload.Username->setText("mapper");
  upload.Password->setText("hunter2");
  upload.FileName->setText("latest.png");
  EXPECT_EQ(upload.Password->echoMode(), QLineEdit::Password);
  const std::string file = (dir / "site.qzupload").string();
  EXPECT_EQ(upload.SaveTo(file), "");
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_TRUE(text.starts_with("ftp.example.org|maps|mapper|enc1:")) << text;
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  upload.Password->setText("a|b");
  EXPECT_NE(upload.SaveTo(file), "");
  unsetenv("STORMQUILL_DATA");
}

}  // namespace

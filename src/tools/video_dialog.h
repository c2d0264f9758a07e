#pragma once
// "Configure Video Rendering": edits the video configuration, saves and loads it as a
// ".qzvideoconfig" file, builds the "-makevideo" command line of a saved configuration and starts
// a rendering run.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

#include "tools/cmd_builder.h"
#include "tools/video_configuration.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace sq {

class TFrmVideo final : public QDialog {
public:
  using TStart = std::function<bool(const TVideoConfiguration&)>;
  // ShowCompressionSettings opens the settings dialog where the MPEG compression is set.
  TFrmVideo(QWidget* Owner, TStart Start, std::function<void()> ShowCompressionSettings);
  ~TFrmVideo() override;

  // Form to record and back.
  TVideoConfiguration FormToRecord() const;
  void RecordToForm(const TVideoConfiguration& Config);
  // The configuration file of the command-line group, once saved or loaded here.
  void SaveConfiguration(const std::string& FileName);
  void LoadConfiguration(const std::string& FileName);
  void RebuildCommandLine();
  void SetStatus(const std::string& Text);

  QCheckBox* CustomInterval = nullptr;
  QSpinBox* CustomIntervalMs = nullptr;
  QCheckBox* SmoothCamera = nullptr;
  QSpinBox* SmoothingMs = nullptr;
  QCheckBox* IgnoreLoading = nullptr;
  QSpinBox* MapLengthSeconds = nullptr;
  QSpinBox* VideoWidth = nullptr;
  QSpinBox* VideoHeight = nullptr;
  QComboBox* Format = nullptr;
  QLineEdit* SourcePath = nullptr;
  QLineEdit* UploadPath = nullptr;
  QLineEdit* OutputPath = nullptr;
  QGroupBox* CommandLineGroup = nullptr;  // every control but the switch follows the switch
  QCheckBox* GenerateCommandLine = nullptr;
  TVisibilityChoice Visibility;
  QLineEdit* CommandLine = nullptr;
  QLabel* Status = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  // Starts a run from the form; a refused run puts the focus in the box of a bad path.
  void Initiate();
  void BrowseInto(QLineEdit* Box, const QString& Filter);

  TStart start_;
  std::string configurationFile_;
};

// The window of the running program, made on first use by the main window's menu item; null
// before and after it is freed.
extern QPointer<TFrmVideo> FrmVideo;

}  // namespace sq

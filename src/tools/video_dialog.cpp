/*
 * Builds the form for a video run, moves its values to and from a configuration record, and shows
 * the command line that would start the same run. The widgets hold the state: FormToRecord reads
 * them for a save or a start, and RecordToForm fills them after a load. The form remembers the
 * last configuration file it saved or loaded, because the command line refers to that file and
 * cannot be built without one. Starting the run is left to the callback given to the constructor.
 */
#include "tools/video_dialog.h"

#include "tools/video_render.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include "foundations/globals.h"
#include "foundations/path_checks.h"
#include "engine/render.h"
#include "tools/cmd_builder.h"

namespace sq {

namespace {

constexpr const char* ConfigurationFilter = "Stormquill Video Configuration (*.qzvideoconfig)";

// The range is set before the value because a new spin box ends at 99 and would cut 1500 down to
// that. The box has no parent yet; the layout it is added to hands it to the dialog, which then
// deletes it.
QSpinBox* SpinBox(int Minimum, int Maximum, int Value) {
  auto* box = new QSpinBox;
  box->setRange(Minimum, Maximum);
  box->setValue(Value);
  return box;
}

}  // namespace

QPointer<TFrmVideo> FrmVideo;

TFrmVideo::TFrmVideo(QWidget* Owner, TStart Start, std::function<void()> ShowCompressionSettings)
    : QDialog(Owner), start_(std::move(Start)) {
  setWindowTitle("Configure Video Rendering");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* grid = new QGridLayout(this);
  int row = 0;
  auto* intro = new QLabel("Render a map file or a recorded presentation sequence into a video.");
  intro->setWordWrap(true);
  grid->addWidget(intro, row++, 0, 1, 3);
  // Puts a caption and its widget on the current row and moves on to the next. A button that
  // belongs beside the widget therefore goes to row - 1, as the browse buttons do.
  const auto addRow = [&](const char* Caption, QWidget* Widget) {
    grid->addWidget(new QLabel(Caption), row, 0);
    grid->addWidget(Widget, row++, 1);
  };
  CustomInterval = new QCheckBox("Step through at custom interval:");
  grid->addWidget(CustomInterval, row++, 0, 1, 2);
  CustomIntervalMs = SpinBox(0, 3600000, 1500);
  grid->addWidget(CustomIntervalMs, row++, 1);
  SmoothCamera = new QCheckBox("Use smooth camera motions");
  grid->addWidget(SmoothCamera, row++, 0, 1, 2);
  SmoothingMs = SpinBox(0, 60000, 300);
  addRow("Camera change smoothing time (ms):", SmoothingMs);
  IgnoreLoading = new QCheckBox(
      "Ignore when waiting for layers to finish downloading. (Layers will load instantly in "
      "video)");
  // The box says the opposite of RecordWhileLoading, so checked here matches that field's default
  // of false. FormToRecord and RecordToForm both negate it.
  IgnoreLoading->setChecked(true);
  grid->addWidget(IgnoreLoading, row++, 0, 1, 3);
  MapLengthSeconds = SpinBox(0, 86400, 15);
  addRow("Map File Length of Video (in seconds):", MapLengthSeconds);
  // The back buffer's size is the largest frame; the boxes start there.
  const int width = std::max(1024, static_cast<int>(MapBackBufferWidth()));
  const int height = std::max(768, static_cast<int>(MapBackBufferHeight()));
  VideoWidth = SpinBox(1, width, width);
  VideoHeight = SpinBox(1, height, height);
  addRow("Width (px)", VideoWidth);
  addRow("Height (px)", VideoHeight);
  Format = new QComboBox;
  // The order matters: FormToRecord and RecordToForm take index 0 as GIF and index 1 as MPEG.
  Format->addItems({"GIF (*.gif)", "MPEG (*.mpeg)"});
  Format->setCurrentIndex(1);
  addRow("Video Format:", Format);
  SourcePath = new QLineEdit;
  addRow("Map or Sequence File:", SourcePath);
  auto* browseSource = new QPushButton("Browse...");
  grid->addWidget(browseSource, row - 1, 2);
  OutputPath = new QLineEdit;
  addRow("Output File:", OutputPath);
  UploadPath = new QLineEdit;
  addRow("Optional *.qzupload File:", UploadPath);
  auto* browseUpload = new QPushButton("Browse...");
  grid->addWidget(browseUpload, row - 1, 2);
  auto* compression = new QPushButton("Compression Settings");
  grid->addWidget(compression, row++, 0);
  connect(compression, &QPushButton::clicked, this, std::move(ShowCompressionSettings));
  // Keeps typed paths within the length the record can store, so they are not cut without notice
  // on saving.
  for (QLineEdit* box : {SourcePath, OutputPath, UploadPath})
    box->setMaxLength(static_cast<int>(MaxVideoPathLength));

  CommandLineGroup = new QGroupBox("Command line configuration");
  auto* groupGrid = new QGridLayout(CommandLineGroup);
  GenerateCommandLine = new QCheckBox("Generate command line parameters");
  groupGrid->addWidget(GenerateCommandLine, 0, 0, 1, 2);
  Visibility = AddVisibilityButtons(*groupGrid, 1, 2, this, [this] { RebuildCommandLine(); });
  groupGrid->addWidget(new QLabel("Parameter Format: -makevideo;configurationfile;visibility"), 4,
                       0, 1, 2);
  CommandLine = new QLineEdit;
  CommandLine->setReadOnly(true);
  groupGrid->addWidget(CommandLine, 5, 0, 1, 2);
  grid->addWidget(CommandLineGroup, row++, 0, 1, 3);
  connect(GenerateCommandLine, &QCheckBox::toggled, this, [this] { RebuildCommandLine(); });

  auto* save = new QPushButton("Save Video Configuration");
  auto* load = new QPushButton("Load Video Configuration");
  auto* initiate = new QPushButton("Initiate Video Rendering");
  auto* cancel = new QPushButton("Cancel");
  grid->addWidget(save, row, 0);
  grid->addWidget(load, row++, 1);
  grid->addWidget(initiate, row, 0);
  grid->addWidget(cancel, row++, 1);
  Status = new QLabel("Status: Waiting...");
  grid->addWidget(Status, row, 0, 1, 3);

  connect(browseSource, &QPushButton::clicked, this,
          [this] { BrowseInto(SourcePath, "Storm Quill Map or Sequence (*.qzmap *.qzsequence)"); });
  connect(browseUpload, &QPushButton::clicked, this,
          [this] { BrowseInto(UploadPath, "Stormquill FTP Upload Settings File (*.qzupload)"); });
  connect(save, &QPushButton::clicked, this, [this] {
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), QString(), ConfigurationFilter);
    // Called before the name is looked at, so it also runs after a cancelled dialog, and before a
    // file is saved under the chosen name.
    RestoreWorkingFolder();
    if (!name.isEmpty())
      SaveConfiguration(name.toStdString());
  });
  connect(load, &QPushButton::clicked, this, [this] {
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), QString(), ConfigurationFilter);
    RestoreWorkingFolder();
    if (!name.isEmpty())
      LoadConfiguration(name.toStdString());
  });
  connect(initiate, &QPushButton::clicked, this, [this] { Initiate(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  // Sets the first state of the group, with its controls disabled and the hint in the text box. It
  // has to follow the creation of the group, its check box and the command line box, all of which
  // it uses.
  RebuildCommandLine();
}

TFrmVideo::~TFrmVideo() {
  // Clears the global pointer only if it refers to this dialog, so destroying another instance
  // leaves it alone. The QPointer would reset itself too, but only once the base class is being
  // destroyed.
  if (FrmVideo == this)
    FrmVideo = nullptr;
}

// A run refused for a bad path leaves the focus in that path's box.
void TFrmVideo::Initiate() {
  // One record serves both the start and the fault check, so the focus follows the paths that were
  // refused even if the form changed in between.
  const TVideoConfiguration config = FormToRecord();
  if (start_(config))
    return;
  switch (VideoPathFault(config)) {
    case TVideoPathFault::Output: OutputPath->setFocus(); break;
    case TVideoPathFault::Source: SourcePath->setFocus(); break;
    // The run was refused for a reason other than its paths, so the focus stays where it is.
    case TVideoPathFault::None: break;
  }
}

void TFrmVideo::BrowseInto(QLineEdit* Box, const QString& Filter) {
  const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), Filter);
  RestoreWorkingFolder();
  if (name.isEmpty())
    return;
  // A name that is too long is still entered after the warning, cut to 2047 characters.
  if (name.size() > static_cast<int>(MaxVideoPathLength))
    QMessageBox::warning(this, "Stormquill", "Path length must be under 2048 characters long");
  Box->setText(name.left(static_cast<int>(MaxVideoPathLength)));
}

TVideoConfiguration TFrmVideo::FormToRecord() const {
  TVideoConfiguration config;
  config.CustomInterval = CustomInterval->isChecked();
  config.CustomIntervalMs = CustomIntervalMs->value();
  config.SmoothCamera = SmoothCamera->isChecked();
  config.SmoothingMs = SmoothingMs->value();
  config.RecordWhileLoading = !IgnoreLoading->isChecked();
  config.MapLengthSeconds = MapLengthSeconds->value();
  config.Width = static_cast<std::uint16_t>(VideoWidth->value());
  config.Height = static_cast<std::uint16_t>(VideoHeight->value());
  config.Format = Format->currentIndex() == 0 ? TVideoFormat::Gif : TVideoFormat::Mpeg;
  config.SourcePath = SourcePath->text().toStdString();
  // The record has one output path for two boxes, and the upload box wins unless it is blank.
  // Trimming serves only this test; the path is stored as typed.
  config.OutputPath = Trim(UploadPath->text().toStdString()).empty()
                          ? OutputPath->text().toStdString()
                          : UploadPath->text().toStdString();
  return config;
}

void TFrmVideo::RecordToForm(const TVideoConfiguration& Config) {
  CustomInterval->setChecked(Config.CustomInterval);
  // Limited while still 64 bits wide. Narrowing first would turn 4294968796 into 1500, a plausible
  // but wrong interval, whereas this gives the box's maximum of 3600000.
  CustomIntervalMs->setValue(static_cast<int>(std::clamp<std::int64_t>(
      Config.CustomIntervalMs, CustomIntervalMs->minimum(), CustomIntervalMs->maximum())));
  SmoothCamera->setChecked(Config.SmoothCamera);
  SmoothingMs->setValue(Config.SmoothingMs);
  IgnoreLoading->setChecked(!Config.RecordWhileLoading);
  MapLengthSeconds->setValue(Config.MapLengthSeconds);
  // The maximum is raised before the value is set, or a stored width of 1920 would show as 1024 in
  // a box that ends there. Limits only grow here, so a later, smaller record does not lower them.
  VideoWidth->setMaximum(std::max<int>(VideoWidth->maximum(), Config.Width));
  VideoHeight->setMaximum(std::max<int>(VideoHeight->maximum(), Config.Height));
  VideoWidth->setValue(Config.Width);
  VideoHeight->setValue(Config.Height);
  Format->setCurrentIndex(Config.Format == TVideoFormat::Gif ? 0 : 1);
  SourcePath->setText(QString::fromStdString(Config.SourcePath));
  // Decides by the ending alone, and case counts: "a.qzupload" goes to the upload box,
  // "a.QZUPLOAD" to the output box. The other box is emptied, since a leftover upload path would
  // take precedence over the loaded output path in FormToRecord.
  const bool upload = Config.OutputPath.ends_with("qzupload");
  UploadPath->setText(upload ? QString::fromStdString(Config.OutputPath) : QString());
  OutputPath->setText(upload ? QString() : QString::fromStdString(Config.OutputPath));
}

void TFrmVideo::SaveConfiguration(const std::string& FileName) {
  try {
    SaveVideoConfiguration(FileName, FormToRecord());
    // Reached only when the save succeeded; after an error the command line keeps naming the
    // previous file.
    configurationFile_ = FileName;
  } catch (const EInOutError& error) {
    SetStatus(std::string("Error: ") + error.what());
  }
  RebuildCommandLine();
}

void TFrmVideo::LoadConfiguration(const std::string& FileName) {
  try {
    // A file that is not there changes nothing of the form; only a read record is shown.
    if (PathExists(FileName)) {
      // Read into a separate record, so a file that fails to load leaves the widgets untouched.
      TVideoConfiguration config;
      LoadVideoConfiguration(FileName, config);
      RecordToForm(config);
    }
    // Also set for a file that is not there, so the command line can name a file yet to be made.
    configurationFile_ = FileName;
  } catch (const EInOutError& error) {
    SetStatus(std::string("Error: ") + error.what());
  }
  RebuildCommandLine();
}

void TFrmVideo::RebuildCommandLine() {
  const bool enabled = GenerateCommandLine->isChecked();
  // The check box is left out because disabling it would leave no way to turn the group on again.
  for (QWidget* control : CommandLineGroup->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (control != GenerateCommandLine)
      control->setEnabled(enabled);
  if (!enabled || configurationFile_.empty()) {
    CommandLine->setText(
        "Save or load video configuration file to produce command line parameter.");
    return;
  }
  // The size comes from the boxes as they stand now, not from the saved file, so it can differ
  // from the size stored there.
  CommandLine->setText(
      QString::fromStdString(VideoCommandLine(VideoWidth->value(), VideoHeight->value(),
                                              configurationFile_, Visibility.Digit())
                                 .Text));
}

void TFrmVideo::SetStatus(const std::string& Text) {
  Status->setText(QString::fromStdString(Text));
}

void TFrmVideo::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Replaces an error left from an earlier use when the dialog is shown again.
  SetStatus("Status: Waiting...");
}

}  // namespace sq

/*
 * Builds the argument text for graphics and video jobs and shows the graphics one in a dialog. The
 * two command functions join the fields with ";", refuse paths that contain it, and quote the
 * result with ShellQuoted. The dialog keeps no copy of the job: Rebuild reads the controls anew
 * and writes the result into the read-only parameter line. It runs from control signals and
 * whenever the window is shown.
 */
#include "tools/cmd_builder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace sq {

namespace {

constexpr const char* PathWithSeparator = "Paths may not contain \";\"";

bool HasSeparator(const std::string& Path) { return Path.find(';') != std::string::npos; }

}  // namespace

std::string ShellQuoted(const std::string& Text) {
  std::string quoted = "'";
  // A single-quoted shell string cannot hold a quote, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : Text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TBuiltCommand GraphicsCommandLine(const std::string& MapFile, const std::string& OutputFile,
                                  int Format, int TimeoutSeconds, int Visibility, int Width,
                                  int Height) {
  if (HasSeparator(MapFile) || HasSeparator(OutputFile))
    return {false, PathWithSeparator};
  // The whole job is quoted as one piece, so its semicolons and any blanks in the paths reach the
  // program as a single argument.
  return {true,
          ShellQuoted("-makegraphic;" + MapFile + ";" + OutputFile + ";" + std::to_string(Format) +
                      ";" + std::to_string(TimeoutSeconds) + ";" + std::to_string(Visibility) +
                      ";" + std::to_string(Width) + ";" + std::to_string(Height))};
}

TBuiltCommand VideoCommandLine(int Width, int Height, const std::string& ConfigurationFile,
                               int Visibility) {
  if (HasSeparator(ConfigurationFile))
    return {false, PathWithSeparator};
  // The size options stay outside the quotes because they are arguments of their own: 800, 600,
  // "a.cfg" and 1 give -w800 -h600 '-makevideo;a.cfg;1'.
  return {true,
          "-w" + std::to_string(Width) + " -h" + std::to_string(Height) + " " +
              ShellQuoted("-makevideo;" + ConfigurationFile + ";" + std::to_string(Visibility))};
}

// The button's index is the digit itself, so the order of the captions in AddVisibilityButtons
// fixes the meaning of the job's visibility field. With no button checked the result is 0.
int TVisibilityChoice::Digit() const {
  for (int digit = 0; digit < 3; ++digit)
    if (Buttons[digit]->isChecked())
      return digit;
  return 0;
}

TVisibilityChoice AddVisibilityButtons(QGridLayout& Grid, int Row, int ColumnSpan, QObject* Context,
                                       const std::function<void()>& Changed) {
  static const char* const captions[3] = {
      "Stormquill runs entirely in background",
      "Stormquill runs in background except for a console status window",
      "Stormquill is fully visible"};
  TVisibilityChoice choice;
  for (int digit = 0; digit < 3; ++digit) {
    choice.Buttons[digit] = new QRadioButton(captions[digit]);
    Grid.addWidget(choice.Buttons[digit], Row + digit, 0, 1, ColumnSpan);
  }
  // Checked before Changed is connected: the caller's window is still being built and its
  // controls (the buttons themselves among them) are not all there yet.
  choice.Buttons[0]->setChecked(true);
  // A switch toggles two buttons, the one left and the one chosen, so Changed runs twice and must
  // bear being repeated. Context ends the connections when it is destroyed.
  for (QRadioButton* button : choice.Buttons)
    QObject::connect(button, &QRadioButton::toggled, Context, Changed);
  return choice;
}

QPointer<TFrmGraphicsCMDBuilder> FrmGraphicsCMDBuilder;

TFrmGraphicsCMDBuilder::TFrmGraphicsCMDBuilder(QWidget* Owner,
                                               std::function<QString(QWidget*)> BrowseMapFile)
    : QDialog(Owner) {
  setWindowTitle("Command Line Graphics Builder");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // The layout belongs to the dialog and makes it the parent of each widget added, so the controls
  // created with new are freed along with the window.
  auto* grid = new QGridLayout(this);
  int row = 0;
  grid->addWidget(new QLabel("Map File:"), row, 0);
  MapFile = new QLineEdit;
  grid->addWidget(MapFile, row, 1);
  auto* browse = new QPushButton("Browse...");
  grid->addWidget(browse, row++, 2);
  grid->addWidget(new QLabel("Output Image File:"), row, 0);
  OutputFile = new QLineEdit;
  grid->addWidget(OutputFile, row++, 1, 1, 2);
  grid->addWidget(new QLabel("Output Image Format:"), row, 0);
  Format = new QComboBox;
  // The index of an entry is sent as the job's format number, so entries must keep the order used
  // by ImageFormatFromExtension.
  Format->addItems({"Windows Bitmap (*.bmp)", "JPEG (*.jpg)", "TARGA (*.tga)",
                    "Portable Network Graphics (*.png)", "Microsoft DirectDraw Surface (*.dds)",
                    "Netpbm (*.ppm)", "Device Independent Bitmap (*.dib)",
                    "High Dynamic Rage (*.hdr)", "Netpbm (*.pfm)"});
  grid->addWidget(Format, row++, 1, 1, 2);
  grid->addWidget(new QLabel("Failure Timeout Duration (s):"), row, 0);
  Timeout = new QSpinBox;
  Timeout->setRange(0, 86400);
  Timeout->setValue(180);
  grid->addWidget(Timeout, row++, 1);
  grid->addWidget(new QLabel("Output Image Size:"), row++, 0);
  grid->addWidget(new QLabel("Width (px)"), row, 0);
  ImageWidth = new QSpinBox;
  // A new spin box holds 0, which setting the range lifts to the lower bound, so the size starts
  // at 1024 by 768.
  ImageWidth->setRange(1024, 65536);
  grid->addWidget(ImageWidth, row++, 1);
  grid->addWidget(new QLabel("Height (px)"), row, 0);
  ImageHeight = new QSpinBox;
  ImageHeight->setRange(768, 65536);
  grid->addWidget(ImageHeight, row++, 1);
  grid->addWidget(new QLabel("Program Visibility:"), row++, 0);
  // Rebuild writes to Parameter, which is created further down, so no button may be toggled before
  // the constructor gets there. The three buttons fill this row and the two below, hence the step
  // of 3.
  Visibility = AddVisibilityButtons(*grid, row, 3, this, [this] { Rebuild(); });
  row += 3;
  grid->addWidget(
      new QLabel(
          "Parameter Format: -makegraphic;qzmapfile;outfile;format;timeout;visible;width;height"),
      row++, 0, 1, 3);
  grid->addWidget(new QLabel("For FTP uploading, enter the location of the FTP settings file in "
                             "the Image File box above."),
                  row++, 0, 1, 3);
  grid->addWidget(new QLabel("Command Line Parameter:"), row, 0);
  Parameter = new QLineEdit;
  Parameter->setReadOnly(true);
  grid->addWidget(Parameter, row++, 1, 1, 2);
  auto* done = new QPushButton("Done");
  grid->addWidget(done, row, 2);
  connect(done, &QPushButton::clicked, this, &QDialog::close);
  connect(browse, &QPushButton::clicked, this, [this, Browse = std::move(BrowseMapFile)] {
    const QString name = Browse(this);
    // An empty name means nothing was chosen, and the path already entered is kept.
    if (!name.isEmpty())
      MapFile->setText(name);
    Rebuild();
  });
  // Connected after all controls exist: filling the format box and setting the timeout above
  // already emit change signals, and Rebuild would then meet a null Parameter.
  for (QLineEdit* box : {MapFile, OutputFile})
    connect(box, &QLineEdit::textChanged, this, [this] { Rebuild(); });
  connect(Format, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
  connect(Timeout, &QSpinBox::valueChanged, this, [this] { Rebuild(); });
}

TFrmGraphicsCMDBuilder::~TFrmGraphicsCMDBuilder() {
  // Only the window the global points to clears it, so destroying another builder leaves the
  // running one reachable.
  if (FrmGraphicsCMDBuilder == this)
    FrmGraphicsCMDBuilder = nullptr;
}

void TFrmGraphicsCMDBuilder::Rebuild() {
  const int visibility = Visibility.Digit();
  // Ok is not consulted: for a path with ";" the line shows the reason for the refusal in place of
  // a command.
  Parameter->setText(QString::fromStdString(
      GraphicsCommandLine(MapFile->text().toStdString(), OutputFile->text().toStdString(),
                          Format->currentIndex(), Timeout->value(), visibility, ImageWidth->value(),
                          ImageHeight->value())
          .Text));
}

// The constructor does not call Rebuild, so this is what fills the parameter line on first
// showing, before the user has changed anything.
void TFrmGraphicsCMDBuilder::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  Rebuild();
}

}  // namespace sq

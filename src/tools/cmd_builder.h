#pragma once
// The command-line builders: the argument text of a "-makegraphic" or "-makevideo" job for the
// user to paste into a script or scheduled task, and the "Command Line Graphics Builder" window.
// The job argument is quoted for a POSIX shell (its fields are joined by ";", which a shell would
// take as the end of a command); a path holding ";" cannot be a field and is refused.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QSpinBox;
class QRadioButton;

namespace sq {

// The text, or (Ok false) why there is none.
struct TBuiltCommand {
  bool Ok = false;
  std::string Text;
};

// Single quotes around Text, each "'" inside written as '\''.
std::string ShellQuoted(const std::string& Text);

// "-makegraphic;" map ";" output ";" format ";" timeout ";" visibility ";" width ";" height,
// quoted for a shell.
TBuiltCommand GraphicsCommandLine(const std::string& MapFile, const std::string& OutputFile,
                                  int Format, int TimeoutSeconds, int Visibility, int Width,
                                  int Height);
// "-w" width " -h" height " -makevideo;" configuration ";" visibility, the job argument quoted.
TBuiltCommand VideoCommandLine(int Width, int Height, const std::string& ConfigurationFile,
                               int Visibility);

// The three "Program Visibility" radio buttons shared by both builders; the digit of the one
// checked is the job's output mode.
struct TVisibilityChoice {
  QRadioButton* Buttons[3] = {};
  int Digit() const;
};
// Adds the buttons to Grid from row Row on (the first checked); Changed runs on every change.
TVisibilityChoice AddVisibilityButtons(QGridLayout& Grid, int Row, int ColumnSpan, QObject* Context,
                                       const std::function<void()>& Changed);

class TFrmGraphicsCMDBuilder final : public QDialog {
public:
  // BrowseMapFile asks for a map file over the builder: the name chosen, or an empty text.
  TFrmGraphicsCMDBuilder(QWidget* Owner, std::function<QString(QWidget*)> BrowseMapFile);
  ~TFrmGraphicsCMDBuilder() override;

  // Rebuilds "Command Line Parameter:" from the controls.
  void Rebuild();

  QLineEdit* MapFile = nullptr;
  QLineEdit* OutputFile = nullptr;
  QComboBox* Format = nullptr;
  QSpinBox* Timeout = nullptr;
  QSpinBox* ImageWidth = nullptr;
  QSpinBox* ImageHeight = nullptr;
  TVisibilityChoice Visibility;
  QLineEdit* Parameter = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;
};

// The window of the running program, made on first use by the main window's menu item; null
// before and after it is freed.
extern QPointer<TFrmGraphicsCMDBuilder> FrmGraphicsCMDBuilder;

}  // namespace sq

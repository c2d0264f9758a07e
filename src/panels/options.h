#pragma once
// The settings dialog over the whole settings record: colours, base layers and panels, repaint
// rate, video and AutoCapture values, background image and logo, label fonts, legends and the
// county advisory colours, and its actions (delete the markers, clear the imagery cache, the
// default view, import and export of ".qzsettings" files). Display switches and the actions
// act at once; the other values are taken into the record, applied and written on close.

#include "models/program_settings.h"
#include "panels/color_panel.h"

#include <QWidget>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace sq {

// Empties Folder of everything in it without following symbolic links (a link inside is
// removed, not its target) and makes sure the folder exists. False, with nothing deleted, when
// Folder is itself a symbolic link or not a folder.
bool ClearCacheFolder(const std::filesystem::path& Folder);

// What the dialog needs of the main window and of the user.
struct TOptionsHooks {
  std::function<void()> UpdateShapeLayers;
  std::function<void()> DrawFrame;
  std::function<void()> CollapseSelector;
  std::function<void(bool HideDead)> HideDeadBuoys;
  std::function<void()> LoadCustomLogo;
  std::function<void()> SaveMarkers;
  std::filesystem::path ImageryCacheFolder;
  // File dialogs (empty: cancelled) and the Yes/No question; standard dialogs when empty.
  std::function<std::string(const std::string& Title, const std::string& Filter)> OpenFileName;
  std::function<std::string(const std::string& Filter)> SaveFileName;
  // The main window's shared dialog for a background's world file.
  std::function<std::string()> OpenGeoreferenceFile;
  std::function<bool(const std::string& Question)> Confirm;
  TColorPicker PickColor;
};

class TFrmOptions : public QWidget {
  Q_OBJECT
public:
  TFrmOptions(QWidget* Owner, TOptionsHooks Hooks);

  // Every control from ProgramSettings.
  void LoadSettings();
  // The controls whose values are taken on close, into ProgramSettings.
  void TakeSettingsFromOptions();

  // Actions.
  void UpdateBackgroundClick();
  void UpdateLogoClick();
  void ApplySettingsFromFile();
  void SaveSettingsToFile();
  void ClearCacheClick();
  void SetCurrentViewAsDefault();
  void DeleteAllMarkers();
  void ApplyAdvisoryColor();
  void ResetAdvisoryColors();
  // Turns to the page of the video and AutoCapture values (the MPEG compression among them).
  void ShowVideoPage();

  // Controls the tests and the main window reach.
  QTabWidget* Pages = nullptr;
  QSlider* RepaintBar = nullptr;
  QLabel* RepaintLabel = nullptr;
  QCheckBox* ShowStatesCheck = nullptr;
  QCheckBox* ShowCountiesCheck = nullptr;
  QCheckBox* ShowHomeCheck = nullptr;
  QRadioButton* DefaultBackgroundRadio = nullptr;
  QRadioButton* CustomBackgroundRadio = nullptr;
  QLineEdit* BackgroundImageEdit = nullptr;
  QLineEdit* GeoreferenceEdit = nullptr;
  QRadioButton* DefaultLogoRadio = nullptr;
  QRadioButton* CustomLogoRadio = nullptr;
  QLineEdit* LogoPathEdit = nullptr;
  QLineEdit* LogoTopEdit = nullptr;
  QLineEdit* LogoLeftEdit = nullptr;
  QSpinBox* LegendAlphaSpin = nullptr;
  QComboBox* DefaultRadarList = nullptr;
  QTreeWidget* AdvisoryList = nullptr;
  TColorPanel* AdvisoryColorPanel = nullptr;
  QLineEdit* UserAgentEdit = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  struct TBinding {
    std::function<void()> Load;
    std::function<void()> Take;
  };

  QCheckBox* Check(const char* Caption, bool TProgramSettings::*Field);
  // A switch that changes the record at once and then runs Then.
  QCheckBox* LiveCheck(const char* Caption, bool TProgramSettings::*Field,
                       std::function<void()> Then);
  template <typename T>
  QSpinBox* SpinFor(T TProgramSettings::*Field, int Minimum, int Maximum);
  QLineEdit* TextFor(std::string TProgramSettings::*Field, std::size_t Capacity);
  // Whether closing the dialog takes a radio pair's choice or only its "Update" button does.
  enum class TRadioTaking { OnClose, ByButton };
  void RadioPair(QRadioButton* WhenTrue, QRadioButton* WhenFalse, bool TProgramSettings::*Field,
                 TRadioTaking Taking = TRadioTaking::OnClose);
  TColorPanel* ColorFor(TColor TProgramSettings::*Field);
  void RepaintAdvisoryList();
  // The background colour of the record and the renderer, shown in the picker and its labels.
  void UseBackgroundColor(TColorTriple Color);
  // The picker and its labels show the renderer's present background colour.
  void ShowBackgroundColor();

  QWidget* DisplayPage();
  QWidget* ImagePage();
  QWidget* VideoPage();
  QWidget* GeneralPage();
  QWidget* LabelsPage();
  QWidget* AdvisoryPage();

  TOptionsHooks hooks_;
  std::vector<TBinding> bindings_;
  bool loading_ = false;
  TColorPanel* backgroundPanel_ = nullptr;
  QLabel* backgroundRgb_ = nullptr;
  QSpinBox* alphaKey_[3] = {};
  QWidget* videoPage_ = nullptr;
};

extern QPointer<TFrmOptions> FrmOptions;

}  // namespace sq

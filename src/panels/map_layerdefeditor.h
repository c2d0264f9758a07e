#pragma once
// The layer settings editor: the named settings of one catalogue item — drawing order, update
// rate, visibility and legend, its on-map label, the raster display settings of image layers and
// the item's own "-" settings, for which controls are built when the item is opened. General,
// label and raster controls write their setting at once; "Done" (or closing the window) applies
// the settings to the item and its layer and writes the "-" settings back.

#include "engine/raster_layers.h"
#include "panels/color_panel.h"
#include "products/catalogue_item.h"

#include <QWidget>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;

namespace sq {

// What the editor needs of the main window.
struct TLayerEditorHooks {
  // Applies the item's steering settings to it and its layer, then its map label.
  std::function<void(int Category, int Item)> ApplyLayerSettings;
  std::function<void(int Category, int Item)> ApplyMapLabelSettings;
  // Notes the map's state for a recorded sequence, once an edit has ended.
  std::function<void()> RecordMapStateEvent;
  // Asks for a colour (the standard dialog when empty).
  TColorPicker PickColor;
};

class TFrmMapProductsLayerDefinitionsEditor : public QWidget {
  Q_OBJECT
public:
  TFrmMapProductsLayerDefinitionsEditor(QWidget* Owner, TLayerEditorHooks Hooks);

  // Opens the editor on catalogue item (Category, Item); an edit still open ends first.
  void EditLayer(int Category, int Item);
  // "Done": applies the settings, writes the "-" settings and hides the window.
  void Button1Click();
  bool Editing() const { return editing_; }

  // General settings.
  QSpinBox* ZIndexSpin = nullptr;
  QSpinBox* UpdateRateSpin = nullptr;  // seconds
  QCheckBox* AutoUpdateCheck = nullptr;
  QCheckBox* SilentUpdateCheck = nullptr;
  QCheckBox* ShowLegendCheck = nullptr;
  QSlider* AlphaBar = nullptr;
  QLabel* AlphaLabel = nullptr;
  // Layer caption map label.
  QCheckBox* ShowMapLabelCheck = nullptr;
  QCheckBox* CustomPositionCheck = nullptr;
  QLineEdit* PositionEdit = nullptr;
  QSpinBox* LabelSizeSpin = nullptr;
  QLineEdit* LabelFontEdit = nullptr;
  TColorPanel* LabelColorPanel = nullptr;
  // Raster settings.
  QGroupBox* RasterGroup = nullptr;
  QComboBox* EnhancementList = nullptr;
  QComboBox* ColorPaletteList = nullptr;
  QComboBox* RemapPaletteList = nullptr;
  QListWidget* ChromaKeyList = nullptr;
  QPushButton* NewKeyButton = nullptr;
  QPushButton* DeleteKeyButton = nullptr;
  TColorPanel* KeyColorPanel = nullptr;
  QSpinBox* LeniencySpin = nullptr;
  QSpinBox* NewAlphaSpin = nullptr;
  QListWidget* FilterList = nullptr;
  std::vector<QCheckBox*> ContourChecks;  // in the order of ContourSwitchKeys
  QSpinBox* ContourLevelsSpin = nullptr;
  TColorPanel* ContourColorPanel = nullptr;
  QSlider* SmoothnessBar = nullptr;
  QLabel* SmoothnessLabel = nullptr;
  // Layer-specific settings: one control per "-" setting, made by EditLayer.
  QGroupBox* SpecificGroup = nullptr;
  QScrollArea* SpecificScrollBox = nullptr;
  QPushButton* DoneButton = nullptr;

  // The working chroma keys.
  std::vector<TChromaKey> ChromaKeys;

protected:
  void closeEvent(QCloseEvent* Event) override;

private:
  // One control of the layer-specific group and the setting it edits.
  struct TSpecificControl {
    std::size_t Index = 0;
    std::function<std::string()> ValueText;
  };

  TLayerSettings& Settings();
  void Write(const char* Name, const std::string& Value, bool Add, std::uint8_t Kind);
  void WriteBool(const char* Name, bool Value, bool Add, std::uint8_t Kind);
  void BuildGeneralGroup(QWidget* Parent);
  void BuildLabelGroup(QWidget* Parent);
  void BuildRasterGroup(QWidget* Parent);
  void ConnectWriters();
  void LoadGeneral(std::vector<std::string>& BadKeys);
  void LoadLabel(std::vector<std::string>& BadKeys);
  void LoadRaster(std::vector<std::string>& BadKeys);
  void FillPaletteList(QComboBox* List, const std::string& Stored);
  void EnhancementChanged(int Mode);
  void LoadChromaKeys(std::vector<std::string>& BadKeys);
  void RefillChromaKeyList(int Select);
  void ShowSelectedKey();
  void WriteChromaKeys();
  void WriteFilters();
  void BuildSpecificControls();
  void FitSpecificGroup(int ContentHeight, int HeightWithoutGroup);
  int LayOutNow();
  void EndEdit(bool Hide);

  TLayerEditorHooks hooks_;
  int category_ = -1;
  int item_ = -1;
  bool editing_ = false;
  bool loading_ = false;
  std::vector<TSpecificControl> specific_;
};

extern QPointer<TFrmMapProductsLayerDefinitionsEditor> FrmMapProductsLayerDefinitionsEditor;

// The keys of the contour check boxes, in their order on the form.
extern const std::vector<std::pair<const char*, const char*>> ContourSwitchKeys;

}  // namespace sq

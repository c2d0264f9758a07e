/*
 * Edits the stored settings of one catalogue product at a time. EditLayer ends an edit still in
 * progress, loads the fixed groups with loading_ set and builds a control for each setting whose
 * name starts with "-". From then on a change in a fixed group goes through Write into the
 * product's settings at once, while the "-" controls are read only when EndEdit runs. EndEdit also
 * calls the hooks and the product's own procedure, then clears editing_, after which Write drops
 * changes until the next EditLayer.
 */
#include "panels/map_layerdefeditor.h"

#include "foundations/globals.h"
#include "foundations/layer_settings.h"
#include "foundations/numbers.h"
#include "foundations/palettes.h"
#include "models/product_catalogue.h"
#include "foundations/text_fields.h"
#include "panels/map_controls.h"
#include "panels/text_focus.h"
#include "panels/window_keys.h"
#include "panels/window_placement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace sq {

// The constructor points this at the new window, and it turns null when that window is destroyed.
QPointer<TFrmMapProductsLayerDefinitionsEditor> FrmMapProductsLayerDefinitionsEditor;

// Pairs a check box caption with its setting name. The position counts: ContourChecks runs
// parallel to this list, and BuildRasterGroup and LoadRaster take entries 1 and 5 as on by
// default, so a new entry belongs at the end.
const std::vector<std::pair<const char*, const char*>> ContourSwitchKeys = {
    {"Contour Raster Data", "useContours"},
    {"Thin (animations)", "contourBorders"},
    {"Rollover text", "contourRolloverText"},
    {"Display raster behind contours", "contourDisplayRaster"},
    {"Apply Gaussian smoothing", "contourSmoothing"},
    {"Use fluid contours in animations", "contourFluidAnimation"}};

namespace {

constexpr const char* NotApplicable = "<Not Applicable>";
constexpr int MaxEditorHeight = 768;
// The least height of the layer-specific group's scroll box: a few settings stay in view.
constexpr int MinSpecificHeight = 60;
// The position in this list is the number stored as the mode, so reordering it would change the
// meaning of stored settings.
const char* const EnhancementModes[] = {"None", "Color Palette", "Color Palette (remapping)",
                                        "Smoothing", "Smoothing (no remapping)"};
// The row number of a name is what the "filter1", "filter2" settings hold, so the order is fixed
// here too.
const char* const FilterNames[] = {"Noise", "Infrared Satellite", "Water Vapor", "SST Mask"};
// The date-time texts a "-" setting may hold; the first one that reads is also the one written.
const char* const DateTimeFormats[] = {"M/d/yyyy h:mm:ss AP", "M/d/yyyy H:mm:ss",
                                       "M/d/yyyy h:mm AP", "M/d/yyyy H:mm", "M/d/yyyy"};

std::string BoolText(bool Value) { return Value ? "-1" : "0"; }

// Reads one stored value. A missing value gives Default, and counts as bad only when the key is
// Required; a value that does not read gives Default and counts as bad.
class TValueReader {
public:
  // Both are held by reference, so the reader must not outlive the settings or the list of bad
  // keys.
  TValueReader(const TLayerSettings& Settings, std::vector<std::string>& BadKeys)
      : settings_(Settings), bad_(BadKeys) {}

  int Int(const char* Key, int Default, bool Required = false) {
    int value = Default;
    const std::string text = Trim(GetLayerSetting(settings_, Key));
    if (Check(Key, text, Required) && !TryStrToInt(text, value)) {
      Bad(Key);
      // Set again, so that the result does not depend on what a failed read leaves in value.
      value = Default;
    }
    return value;
  }
  double Float(const char* Key, double Default, bool Required = false) {
    double value = Default;
    const std::string text = Trim(GetLayerSetting(settings_, Key));
    if (Check(Key, text, Required) && !TryStrToFloat(text, value)) {
      Bad(Key);
      value = Default;
    }
    return value;
  }
  bool Bool(const char* Key, bool Default, bool Required = false) {
    const std::string text = Trim(GetLayerSetting(settings_, Key));
    if (!Check(Key, text, Required))
      return Default;
    // StrToBool reports an unreadable text by throwing, so the bad key is noted in the handler.
    try {
      return StrToBool(text);
    } catch (const EConvertError&) {
      Bad(Key);
      return Default;
    }
  }
  // Not trimmed, and an empty text counts as missing; this reader reports no bad key.
  std::string Text(const char* Key, const std::string& Default) {
    const std::string text = GetLayerSetting(settings_, Key);
    return text.empty() ? Default : text;
  }

private:
  // True when there is a text to read.
  bool Check(const char* Key, const std::string& Text, bool Required) {
    if (!Text.empty())
      return true;
    if (Required)
      Bad(Key);
    return false;
  }
  void Bad(const char* Key) { bad_.push_back(Key); }

  const TLayerSettings& settings_;
  std::vector<std::string>& bad_;
};

// The captions of the layer-specific settings.
QFont SpecificCaptionFont() { return QFont("Tahoma", 11); }

QSpinBox* Spin(int Minimum, int Maximum) {
  auto* spin = new QSpinBox;
  spin->setRange(Minimum, Maximum);
  return spin;
}

QSlider* TrackBar(int Minimum, int Maximum, int Ticks) {
  auto* bar = new QSlider(Qt::Horizontal);
  bar->setRange(Minimum, Maximum);
  bar->setTickInterval(Ticks);
  bar->setTickPosition(QSlider::TicksBelow);
  return bar;
}

QLineEdit* TextBox(const QString& Text) {
  auto* box = new QLineEdit(Text);
  TrackEditingText(box);
  return box;
}

// The value of a date-time text and the format it was read with; now and the first format
// when none reads.
std::pair<QDateTime, QString> ReadDateTime(const std::string& Text) {
  // The formats are tried in order. A text ending in 14:05 fails the first three, which want AM or
  // PM or seconds, and reads with the fourth; a date alone reads as midnight.
  const QString text = QString::fromStdString(Trim(Text));
  for (const char* format : DateTimeFormats) {
    const QDateTime value = QDateTime::fromString(text, format);
    if (value.isValid())
      return {value, format};
  }
  return {QDateTime::currentDateTime(), DateTimeFormats[0]};
}

}  // namespace

// The groups are built first and the handlers connected last, so the start values given to the
// controls trigger no handler. The "-" group stays hidden until BuildSpecificControls finds
// something to put in it.
TFrmMapProductsLayerDefinitionsEditor::TFrmMapProductsLayerDefinitionsEditor(
    QWidget* Owner, TLayerEditorHooks Hooks)
    : QWidget(Owner,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      hooks_(std::move(Hooks)) {
  FrmMapProductsLayerDefinitionsEditor = this;
  setWindowTitle("Layer Settings");
  CloseOnEscape(*this);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  BuildGeneralGroup(this);
  BuildLabelGroup(this);
  BuildRasterGroup(this);
  // The builders keep no pointer to these two groups; the object names they set are the only way
  // to them here.
  left->addWidget(findChild<QGroupBox*>("GeneralGroup"));
  left->addWidget(findChild<QGroupBox*>("LabelGroup"));
  SpecificGroup = new QGroupBox("Layer-Specific Settings", this);
  new QVBoxLayout(SpecificGroup);
  SpecificGroup->hide();
  left->addWidget(SpecificGroup);
  left->addStretch();
  columns->addLayout(left);
  columns->addWidget(RasterGroup);
  DoneButton = new QPushButton("Done", this);
  connect(DoneButton, &QPushButton::clicked, this,
          &TFrmMapProductsLayerDefinitionsEditor::Button1Click);
  auto* layout = new QVBoxLayout(this);
  // Fixed: the window takes the size its controls need.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(columns);
  layout->addWidget(DoneButton, 0, Qt::AlignRight);
  ConnectWriters();
}

// Looks the product up again at each call. category_ and item_ must name an existing product,
// which EditLayer tests before it stores them.
TLayerSettings& TFrmMapProductsLayerDefinitionsEditor::Settings() {
  return ProductCategories[std::size_t(category_)].Items[std::size_t(item_)].Settings;
}

// The one gate for changes in the fixed groups. Filling a control sends the same signals as a
// user's change, so without the test on loading_ loading would write back defaults and clamped
// values; without the one on editing_ a change could reach a product whose edit has ended.
void TFrmMapProductsLayerDefinitionsEditor::Write(const char* Name, const std::string& Value,
                                                  bool Add, std::uint8_t Kind) {
  if (loading_ || !editing_)
    return;
  SetLayerSetting(Settings(), Name, Value, Add, Kind);
}

void TFrmMapProductsLayerDefinitionsEditor::WriteBool(const char* Name, bool Value, bool Add,
                                                      std::uint8_t Kind) {
  Write(Name, BoolText(Value), Add, Kind);
}

void TFrmMapProductsLayerDefinitionsEditor::BuildGeneralGroup(QWidget* Parent) {
  auto* group = new QGroupBox("General Settings", Parent);
  group->setObjectName("GeneralGroup");
  auto* form = new QFormLayout(group);
  // The full int range, so that no stored number is clamped just by being shown.
  ZIndexSpin = Spin(INT_MIN, INT_MAX);
  UpdateRateSpin = Spin(INT_MIN, INT_MAX);
  AutoUpdateCheck = new QCheckBox("Auto-Update");
  SilentUpdateCheck = new QCheckBox("Update Invisibly");
  ShowLegendCheck = new QCheckBox("Show Legend");
  // Alpha counts in tenths of a percent: position 875 shows as 87% after the integer division by
  // 10.
  AlphaBar = TrackBar(0, 1000, 20);
  AlphaLabel = new QLabel("Alpha (0%):");
  form->addRow("Z-Index:", ZIndexSpin);
  form->addRow("Update Rate (seconds):", UpdateRateSpin);
  form->addRow(AutoUpdateCheck);
  form->addRow(SilentUpdateCheck);
  form->addRow(ShowLegendCheck);
  form->addRow(AlphaLabel, AlphaBar);
}

void TFrmMapProductsLayerDefinitionsEditor::BuildLabelGroup(QWidget* Parent) {
  auto* group = new QGroupBox("Layer Caption Map Label", Parent);
  group->setObjectName("LabelGroup");
  auto* form = new QFormLayout(group);
  ShowMapLabelCheck = new QCheckBox("Show Map Label");
  CustomPositionCheck = new QCheckBox("Custom Position:");
  // This text and the size, font and colour below equal the defaults in LoadLabel; keep the two
  // places in step.
  PositionEdit = TextBox("0.89,0.95");
  // A stored size outside 1 to 40 shows clamped, but stays stored as it was until the user changes
  // it.
  LabelSizeSpin = Spin(1, 40);
  LabelSizeSpin->setValue(19);
  LabelFontEdit = TextBox("Arial");
  LabelColorPanel = new TColorPanel("", hooks_.PickColor);
  LabelColorPanel->SetColor(0xFFFFFF);
  form->addRow(ShowMapLabelCheck);
  form->addRow(CustomPositionCheck, PositionEdit);
  form->addRow(new QLabel("TpLeft: -1,-1 BtmRght: 1, 1"));
  form->addRow("Size: ", LabelSizeSpin);
  form->addRow("Font: ", LabelFontEdit);
  form->addRow("Text Color: ", LabelColorPanel);
}

void TFrmMapProductsLayerDefinitionsEditor::BuildRasterGroup(QWidget* Parent) {
  RasterGroup = new QGroupBox("Raster Settings", Parent);
  auto* form = new QFormLayout(RasterGroup);
  // The entries are added in mode order, so the list's index can be stored as the mode directly.
  EnhancementList = new QComboBox;
  for (const char* mode : EnhancementModes)
    EnhancementList->addItem(mode);
  ColorPaletteList = new QComboBox;
  RemapPaletteList = new QComboBox;
  form->addRow("Enhancement Mode:", EnhancementList);
  form->addRow("Color Palette:", ColorPaletteList);
  form->addRow("Remapping Palette:", RemapPaletteList);

  auto* keys = new QGroupBox("Chroma Keys");
  auto* keyForm = new QFormLayout(keys);
  ChromaKeyList = new QListWidget;
  ChromaKeyList->setMaximumHeight(80);
  NewKeyButton = new QPushButton("New");
  DeleteKeyButton = new QPushButton("Delete Selected");
  KeyColorPanel = new TColorPanel("", hooks_.PickColor);
  // The key's values are bytes.
  LeniencySpin = Spin(0, 255);
  NewAlphaSpin = Spin(0, 255);
  auto* keyButtons = new QHBoxLayout;
  keyButtons->addWidget(NewKeyButton);
  keyButtons->addWidget(DeleteKeyButton);
  keyForm->addRow(ChromaKeyList);
  keyForm->addRow(keyButtons);
  keyForm->addRow("Old Color:", KeyColorPanel);
  keyForm->addRow("Leniency: ", LeniencySpin);
  keyForm->addRow("New Alpha:", NewAlphaSpin);
  form->addRow(keys);

  FilterList = new QListWidget;
  // Giving the list as parent already adds the entry, in the order of FilterNames.
  for (const char* name : FilterNames) {
    auto* entry = new QListWidgetItem(name, FilterList);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
  }
  // Two columns of two: the entries run down the first column, then the second.
  FilterList->setFlow(QListView::TopToBottom);
  FilterList->setWrapping(true);
  FilterList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FilterList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // One pixel more than two entries: the view starts a new column for an entry that would end
  // on its last pixel row.
  FilterList->setFixedHeight(2 * FilterList->sizeHintForRow(0) + 2 * FilterList->frameWidth() + 1);
  form->addRow("Filters:", FilterList);

  auto* contours = new QGroupBox("Contours/Isolines");
  auto* contourForm = new QFormLayout(contours);
  // ContourChecks[i] belongs to ContourSwitchKeys[i]; LoadRaster and ConnectWriters pair them by
  // that index.
  for (const auto& [caption, key] : ContourSwitchKeys) {
    ContourChecks.push_back(new QCheckBox(caption));
    contourForm->addRow(ContourChecks.back());
  }
  ContourChecks[1]->setChecked(true);
  ContourChecks[5]->setChecked(true);
  ContourLevelsSpin = Spin(INT_MIN, INT_MAX);
  ContourLevelsSpin->setValue(17);
  ContourColorPanel = new TColorPanel("", hooks_.PickColor);
  ContourColorPanel->SetColor(0xFFFF00);  // aqua: blue and green
  SmoothnessBar = TrackBar(1, 800, 10);
  SmoothnessBar->setValue(50);
  SmoothnessLabel = new QLabel("Smoothness (50):");
  contourForm->addRow("Contour Levels:", ContourLevelsSpin);
  contourForm->addRow("Contour Color:", ContourColorPanel);
  contourForm->addRow(SmoothnessLabel, SmoothnessBar);
  form->addRow(contours);
}

// Ties each fixed control to the setting it writes. Most of these signals also come when code sets
// a value, which is why the handlers go through Write or test loading_ themselves. The combo boxes
// use activated instead, which only a choice by the user sends.
void TFrmMapProductsLayerDefinitionsEditor::ConnectWriters() {
  connect(ZIndexSpin, &QSpinBox::valueChanged, this,
          [this](int V) { Write("zIndex", std::to_string(V), false, IntegerKind); });
  // Shown in seconds but stored in minutes: 90 seconds is stored as 1.5.
  connect(UpdateRateSpin, &QSpinBox::valueChanged, this, [this](int Seconds) {
    Write("updateMins", FloatToStr(Seconds / 60.0), false, IntegerKind);
  });
  connect(AutoUpdateCheck, &QCheckBox::toggled, this,
          [this](bool On) { WriteBool("autoUpdate", On, false, IntegerKind); });
  connect(SilentUpdateCheck, &QCheckBox::toggled, this,
          [this](bool On) { WriteBool("silentUpdate", On, false, IntegerKind); });
  connect(ShowLegendCheck, &QCheckBox::toggled, this,
          [this](bool On) { WriteBool("showLegendUnderLabel", On, true, BooleanKind); });
  // The label follows the bar during loading too. A user's change is stored and also set on the
  // layer at once, so the map need not wait for the end of the edit.
  connect(AlphaBar, &QSlider::valueChanged, this, [this](int Position) {
    AlphaLabel->setText(QString("Alpha (%1%):").arg(Position / 10));
    if (loading_ || !editing_)
      return;
    Write("targetAlpha", std::to_string(Position), false, IntegerKind);
    // A product without a layer object has only its stored value changed.
    if (TMapLayer* layer =
            ProductCategories[std::size_t(category_)].Items[std::size_t(item_)].Layer.get())
      layer->Opacity = Position;
  });
  connect(ShowMapLabelCheck, &QCheckBox::toggled, this,
          [this](bool On) { WriteBool("showMapLabel", On, true, IntegerKind); });
  // The position text is written along with the switch, so that the setting exists even when the
  // user ticks the box without touching the text.
  connect(CustomPositionCheck, &QCheckBox::toggled, this, [this](bool On) {
    WriteBool("mapLabelCustomPos", On, true, IntegerKind);
    Write("mapLabelCustomPosStr", PositionEdit->text().toStdString(), true, IntegerKind);
  });
  connect(PositionEdit, &QLineEdit::textChanged, this, [this](const QString& Text) {
    Write("mapLabelCustomPosStr", Text.toStdString(), true, IntegerKind);
  });
  connect(LabelSizeSpin, &QSpinBox::valueChanged, this,
          [this](int V) { Write("mapLabelSize", std::to_string(V), true, IntegerKind); });
  connect(LabelFontEdit, &QLineEdit::textChanged, this, [this](const QString& Text) {
    Write("mapLabelFont", Text.toStdString(), true, IntegerKind);
  });
  // Colours are stored as the decimal number of the TColor.
  connect(LabelColorPanel, &TColorPanel::ColorChosen, this,
          [this](TColor C) { Write("mapLabelColor", std::to_string(C), true, ColorKind); });

  connect(EnhancementList, &QComboBox::activated, this,
          &TFrmMapProductsLayerDefinitionsEditor::EnhancementChanged);
  connect(ColorPaletteList, &QComboBox::activated, this, [this] {
    Write("colorPal", ColorPaletteList->currentText().toStdString(), true, TextKind);
  });
  connect(RemapPaletteList, &QComboBox::activated, this, [this] {
    Write("dataPal", RemapPaletteList->currentText().toStdString(), true, TextKind);
  });
  // The new key is appended with the default values of TChromaKey and selected, so the controls
  // below the list edit it right away.
  connect(NewKeyButton, &QPushButton::clicked, this, [this] {
    ChromaKeys.push_back({});
    RefillChromaKeyList(int(ChromaKeys.size()) - 1);
    WriteChromaKeys();
  });
  // The keys after the deleted one move up and are stored under new numbers. The selection stays
  // on the same row or moves to the new last one: deleting row 2 of three keys selects row 1, and
  // deleting the only key selects none.
  connect(DeleteKeyButton, &QPushButton::clicked, this, [this] {
    const int row = ChromaKeyList->currentRow();
    if (row < 0 || row >= int(ChromaKeys.size()))
      return;
    ChromaKeys.erase(ChromaKeys.begin() + row);
    RefillChromaKeyList(std::min(row, int(ChromaKeys.size()) - 1));
    WriteChromaKeys();
  });
  connect(ChromaKeyList, &QListWidget::currentRowChanged, this,
          &TFrmMapProductsLayerDefinitionsEditor::ShowSelectedKey);
  // Applies one change to the selected key and stores all keys again. The test on loading_ matters
  // because ShowSelectedKey sets the same spin boxes; without it, selecting a key would rewrite
  // the keys.
  const auto editKey = [this](const std::function<void(TChromaKey&)>& Change) {
    const int row = ChromaKeyList->currentRow();
    if (loading_ || row < 0 || row >= int(ChromaKeys.size()))
      return;
    Change(ChromaKeys[std::size_t(row)]);
    WriteChromaKeys();
  };
  // editKey is a local object, so the handlers capture a copy that outlives this method.
  connect(KeyColorPanel, &TColorPanel::ColorChosen, this, [editKey](TColor C) {
    editKey([C](TChromaKey& Key) {
      const TColorTriple t = ColorToTriple(C);
      Key.Blue = t.B, Key.Green = t.G, Key.Red = t.R;
    });
  });
  connect(LeniencySpin, &QSpinBox::valueChanged, this,
          [editKey](int V) { editKey([V](TChromaKey& Key) { Key.Leniency = std::uint8_t(V); }); });
  connect(NewAlphaSpin, &QSpinBox::valueChanged, this,
          [editKey](int V) { editKey([V](TChromaKey& Key) { Key.Alpha = std::uint8_t(V); }); });
  // Also sent when LoadRaster sets the ticks; Write drops those calls because loading_ is on.
  connect(FilterList, &QListWidget::itemChanged, this, [this] { WriteFilters(); });
  // i is captured by value, so each box keeps its own setting name after the loop.
  for (std::size_t i = 0; i < ContourChecks.size(); ++i)
    connect(ContourChecks[i], &QCheckBox::toggled, this,
            [this, i](bool On) { WriteBool(ContourSwitchKeys[i].second, On, true, IntegerKind); });
  connect(ContourLevelsSpin, &QSpinBox::valueChanged, this,
          [this](int V) { Write("contourStep", std::to_string(V), true, IntegerKind); });
  connect(ContourColorPanel, &TColorPanel::ColorChosen, this,
          [this](TColor C) { Write("contourColor", std::to_string(C), true, ColorKind); });
  connect(SmoothnessBar, &QSlider::valueChanged, this, [this](int V) {
    SmoothnessLabel->setText(QString("Smoothness (%1):").arg(V));
    Write("contourSmoothness", std::to_string(V), true, IntegerKind);
  });
}

// Opens the window on a product. Numbers outside the catalogue are ignored, and an edit already
// open then goes on undisturbed.
void TFrmMapProductsLayerDefinitionsEditor::EditLayer(int Category, int Item) {
  if (!IsCatalogueProduct(Category, Item) || std::size_t(Category) >= ProductCategories.size())
    return;
  // Must come before category_ and item_ change, because EndEdit writes to the product they name.
  // The window is not hidden, as it is shown again below.
  if (editing_)
    EndEdit(false);
  category_ = Category;
  item_ = Item;
  const TWeatherProductCategoryItem& item =
      ProductCategories[std::size_t(Category)].Items[std::size_t(Item)];
  setWindowTitle(QString::fromStdString("Layer Settings: " + item.Caption));

  // Bad general values are named to the user; bad label and raster values show their defaults
  // without a word.
  std::vector<std::string> badKeys, quietlyBadKeys;
  // Keeps the handlers from storing while the controls are filled.
  loading_ = true;
  LoadGeneral(badKeys);
  LoadLabel(quietlyBadKeys);
  const std::string layerType = Trim(GetLayerSetting(item.Settings, "ltype"));
  // Items whose settings name no layer type show the raster group when they filter images.
  const bool raster = layerType == "0" || layerType == "3" || (layerType.empty() && item.Filtering);
  RasterGroup->setVisible(raster);
  if (raster)
    LoadRaster(quietlyBadKeys);
  // loading_ must be off and editing_ on before the Write below, which would otherwise drop its
  // value.
  loading_ = false;
  editing_ = true;

  // The update rate is stored again in whole seconds, and the layer takes the stored opacity.
  if (std::find(badKeys.begin(), badKeys.end(), "updateMins") == badKeys.end())
    Write("updateMins", FloatToStr(UpdateRateSpin->value() / 60.0), false, IntegerKind);
  // An unreadable alpha leaves the layer's opacity alone instead of forcing the default on it.
  if (item.Layer && std::find(badKeys.begin(), badKeys.end(), "targetAlpha") == badKeys.end())
    item.Layer->Opacity = AlphaBar->value();

  // Comes after the raster group is shown or hidden, because it measures the window to see how
  // much room the "-" controls have.
  BuildSpecificControls();
  // Laid out before centring, so that the window already has its final size.
  LayOutNow();
  CentreOnScreen(*this);
  show();
  raise();
  // Told only after the window is up, so the user sees the defaults that the message speaks of.
  if (!badKeys.empty()) {
    std::string keys;
    for (const std::string& key : badKeys)
      keys += (keys.empty() ? "" : ", ") + key;
    ShowMessage(
        "These layer settings are missing or malformed and are shown with their "
        "defaults: " +
        keys);
  }
}

// These settings are required except for the legend switch, so a missing one is reported like a
// malformed one.
void TFrmMapProductsLayerDefinitionsEditor::LoadGeneral(std::vector<std::string>& BadKeys) {
  TValueReader read(Settings(), BadKeys);
  ZIndexSpin->setValue(read.Int("zIndex", 0, true));
  // 1.255 minutes make 75.3 and show as 75 seconds, which EditLayer stores again as 1.25.
  double minutes = read.Float("updateMins", 0, true);
  int seconds = 0;
  // A number that cannot be rounded leaves 0 seconds and counts as bad. The key is not listed
  // twice, because a value that failed to read is 0 here and rounds without trouble.
  try {
    seconds = int(Round(minutes * 60));
  } catch (const EInvalidOp&) {
    BadKeys.push_back("updateMins");
  }
  UpdateRateSpin->setValue(seconds);
  const int alpha = read.Int("targetAlpha", 1000, true);
  AlphaBar->setValue(alpha);
  // Set by hand, since the bar sends no signal when its position stays the same. The text uses the
  // bar's own value, already clamped to 0..1000.
  AlphaLabel->setText(QString("Alpha (%1%):").arg(AlphaBar->value() / 10));
  AutoUpdateCheck->setChecked(read.Bool("autoUpdate", false, true));
  SilentUpdateCheck->setChecked(read.Bool("silentUpdate", false, true));
  ShowLegendCheck->setChecked(read.Bool("showLegendUnderLabel", ShowLegendCheck->isChecked()));
}

// No key is required here, so a product without label settings shows the defaults and only
// malformed values reach BadKeys.
void TFrmMapProductsLayerDefinitionsEditor::LoadLabel(std::vector<std::string>& BadKeys) {
  TValueReader read(Settings(), BadKeys);
  ShowMapLabelCheck->setChecked(read.Bool("showMapLabel", true));
  PositionEdit->setText(QString::fromStdString(read.Text("mapLabelCustomPosStr", "0.89,0.95")));
  CustomPositionCheck->setChecked(read.Bool("mapLabelCustomPos", false));
  LabelSizeSpin->setValue(read.Int("mapLabelSize", 19));
  LabelFontEdit->setText(QString::fromStdString(read.Text("mapLabelFont", "Arial")));
  LabelColorPanel->SetColor(TColor(read.Int("mapLabelColor", 0xFFFFFF)));
}

void TFrmMapProductsLayerDefinitionsEditor::LoadRaster(std::vector<std::string>& BadKeys) {
  TValueReader read(Settings(), BadKeys);
  // The spelling of this key is part of the stored settings; EnhancementChanged writes the same
  // one.
  const int mode = read.Int("enchancementMode", 0);
  // A mode that the list does not have is shown as entry 0.
  EnhancementList->setCurrentIndex(mode >= 0 && mode < EnhancementList->count() ? mode : 0);
  FillPaletteList(ColorPaletteList, GetLayerSetting(Settings(), "colorPal"));
  FillPaletteList(RemapPaletteList, GetLayerSetting(Settings(), "dataPal"));
  LoadChromaKeys(BadKeys);
  // The list is reused from product to product, so the ticks of the last one go first.
  for (int row = 0; row < FilterList->count(); ++row)
    FilterList->item(row)->setCheckState(Qt::Unchecked);
  // The filters are numbered from 1 and hold row numbers: a count of 2 with filter1 = 0 and
  // filter2 = 3 ticks Noise and SST Mask. A missing entry reads as -1 and ticks nothing.
  const int filters = read.Int("filterCount", 0);
  for (int k = 1; k <= filters; ++k) {
    const std::string key = "filter" + std::to_string(k);
    const int index = read.Int(key.c_str(), -1);
    if (index >= 0 && index < FilterList->count())
      FilterList->item(index)->setCheckState(Qt::Checked);
  }
  // Boxes 1 and 5 are on when their setting is missing, as in BuildRasterGroup.
  for (std::size_t i = 0; i < ContourChecks.size(); ++i)
    ContourChecks[i]->setChecked(read.Bool(ContourSwitchKeys[i].second, i == 1 || i == 5));
  SmoothnessBar->setValue(read.Int("contourSmoothness", 50));
  SmoothnessLabel->setText(QString("Smoothness (%1):").arg(SmoothnessBar->value()));
  ContourLevelsSpin->setValue(read.Int("contourStep", 17));
  ContourColorPanel->SetColor(TColor(read.Int("contourColor", 0xFFFF00)));
}

// The built-in names, then the user names; the stored one selected, or the list disabled and
// showing "<Not Applicable>" when no palette has that name.
void TFrmMapProductsLayerDefinitionsEditor::FillPaletteList(QComboBox* List,
                                                            const std::string& Stored) {
  List->clear();
  // An earlier call or EnhancementChanged may have left the list editable to show its "<Not
  // Applicable>" text.
  List->setEditable(false);
  int found = -1;
  for (const auto* palettes : {&PalettesState.BuiltInPalettes, &PalettesState.UserPalettes})
    for (const TMapColorPalette& palette : *palettes) {
      // The first match wins, so a built-in palette goes before a user palette of the same name.
      if (found < 0 && palette.Name == Stored)
        found = List->count();
      // Filled even when no name matches, so that EnhancementChanged can enable the list and offer
      // the names.
      List->addItem(QString::fromStdString(palette.Name));
    }
  List->setEnabled(found >= 0);
  if (found >= 0) {
    List->setCurrentIndex(found);
    return;
  }
  // Editable, because the text to show is not one of the entries.
  List->setEditable(true);
  List->setCurrentIndex(-1);
  List->setEditText(NotApplicable);
}

// Stores the new mode and brings the two palette lists into line with it. Mode 0 shows them as not
// applicable; any other mode makes them plain lists again and selects the first palette where none
// was selected. The stored palette names are not touched here.
void TFrmMapProductsLayerDefinitionsEditor::EnhancementChanged(int Mode) {
  Write("enchancementMode", std::to_string(Mode), true, IntegerKind);
  for (QComboBox* list : {ColorPaletteList, RemapPaletteList}) {
    list->setEnabled(true);
    if (Mode == 0) {
      list->setEditable(true);
      list->setCurrentIndex(-1);
      list->setEditText(NotApplicable);
    } else {
      list->setEditable(false);
      if (list->currentIndex() < 0 && list->count() > 0)
        list->setCurrentIndex(0);
    }
  }
}

// Reads keys 1 to chromaKeyCount, each from three numbered settings, and replaces those of the
// previous product. Missing parts read as 0.
void TFrmMapProductsLayerDefinitionsEditor::LoadChromaKeys(std::vector<std::string>& BadKeys) {
  TValueReader read(Settings(), BadKeys);
  ChromaKeys.clear();
  // Keeps a negative or huge stored count from driving the loop: -3 gives no keys and 5000 gives
  // 255.
  const int count = std::clamp(read.Int("chromaKeyCount", 0), 0, 255);
  for (int k = 1; k <= count; ++k) {
    const std::string n = std::to_string(k);
    const TColorTriple color = ColorToTriple(TColor(read.Int(("chromaKeyColor" + n).c_str(), 0)));
    TChromaKey key;
    key.Blue = color.B, key.Green = color.G, key.Red = color.R;
    // The conversion keeps the low eight bits, so a stored 300 comes in as 44.
    key.Alpha = std::uint8_t(read.Int(("chromaKeyNewTrans" + n).c_str(), 0));
    key.Leniency = std::uint8_t(read.Int(("chromaKeyLeniency" + n).c_str(), 0));
    ChromaKeys.push_back(key);
  }
  // Selects the first key, or none when there are no keys.
  RefillChromaKeyList(0);
}

// Rebuilds the list after ChromaKeys has changed; change the vector first, as the captions and the
// selection come from its size.
void TFrmMapProductsLayerDefinitionsEditor::RefillChromaKeyList(int Select) {
  // Restored rather than cleared at the end: LoadRaster calls this while loading, and clearing the
  // flag would let the rest of the loading write.
  const bool wasLoading = loading_;
  loading_ = true;
  ChromaKeyList->clear();
  for (std::size_t k = 1; k <= ChromaKeys.size(); ++k)
    ChromaKeyList->addItem(QString("Key %1").arg(k));
  ChromaKeyList->setCurrentRow(Select < int(ChromaKeys.size()) ? Select : -1);
  loading_ = wasLoading;
  // Called even if the selection sent no signal. After clear() the row is already -1, so an empty
  // list would otherwise leave the key controls enabled.
  ShowSelectedKey();
}

void TFrmMapProductsLayerDefinitionsEditor::ShowSelectedKey() {
  const int row = ChromaKeyList->currentRow();
  // Tested against the vector as well, because this also runs from signals sent while the list is
  // being emptied and refilled.
  const bool selected = row >= 0 && row < int(ChromaKeys.size());
  for (QWidget* control :
       std::initializer_list<QWidget*>{DeleteKeyButton, KeyColorPanel, LeniencySpin, NewAlphaSpin})
    control->setEnabled(selected);
  if (!selected)
    return;
  // Setting the boxes would otherwise pass through editKey: the new leniency would rewrite the
  // keys before the alpha is shown.
  const bool wasLoading = loading_;
  loading_ = true;
  const TChromaKey& key = ChromaKeys[std::size_t(row)];
  KeyColorPanel->SetColor(TripleToColor({key.Blue, key.Green, key.Red}));
  LeniencySpin->setValue(key.Leniency);
  NewAlphaSpin->setValue(key.Alpha);
  loading_ = wasLoading;
}

// Stores the count and then all keys anew, numbered from 1. After a delete from three keys to two,
// the settings of key 3 stay behind, but LoadChromaKeys stops at the count and does not read them.
void TFrmMapProductsLayerDefinitionsEditor::WriteChromaKeys() {
  Write("chromaKeyCount", std::to_string(ChromaKeys.size()), true, IntegerKind);
  for (std::size_t k = 1; k <= ChromaKeys.size(); ++k) {
    const TChromaKey& key = ChromaKeys[k - 1];
    const std::string n = std::to_string(k);
    Write(("chromaKeyColor" + n).c_str(),
          std::to_string(TripleToColor({key.Blue, key.Green, key.Red})), true, ColorKind);
    Write(("chromaKeyLeniency" + n).c_str(), std::to_string(key.Leniency), true, IntegerKind);
    Write(("chromaKeyNewTrans" + n).c_str(), std::to_string(key.Alpha), true, IntegerKind);
  }
}

// Packs the ticked rows into filter1, filter2 and so on without gaps: rows 0 and 3 give filter1 =
// 0, filter2 = 3 and a count of 2. Entries left from a longer list lie past the count and are not
// read.
void TFrmMapProductsLayerDefinitionsEditor::WriteFilters() {
  int checked = 0;
  for (int row = 0; row < FilterList->count(); ++row) {
    if (FilterList->item(row)->checkState() != Qt::Checked)
      continue;
    ++checked;
    Write(("filter" + std::to_string(checked)).c_str(), std::to_string(row), true, IntegerKind);
  }
  Write("filterCount", std::to_string(checked), false, IntegerKind);
}

// Builds one control for each "-" setting, chosen by the setting's kind, and keeps a function that
// gives the control's value as text. Nothing is stored while the user edits; EndEdit calls these
// functions.
void TFrmMapProductsLayerDefinitionsEditor::BuildSpecificControls() {
  // The stored functions hold bare pointers to the controls, so they go before the scroll box that
  // owns those controls.
  specific_.clear();
  delete SpecificScrollBox;
  SpecificScrollBox = nullptr;
  SpecificGroup->hide();
  // Measured while the group is hidden; FitSpecificGroup needs to know how tall the window is
  // without it.
  const int heightWithoutGroup = LayOutNow();
  const TLayerSettings& settings = Settings();
  // Has no parent yet: it is deleted by hand when there is nothing to show, and otherwise handed
  // to the scroll box.
  auto* content = new QWidget;
  auto* rows = new QVBoxLayout(content);
  // A column at x 10, each setting 8 pixels below the one before.
  rows->setContentsMargins(10, 0, 0, 0);
  rows->setSpacing(0);
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const TLayerDefinition& setting = settings[i];
    if (!setting.Name.starts_with('-'))
      continue;
    rows->addSpacing(8);
    const QString caption = QString::fromStdString(setting.Name.substr(1));
    QWidget* control = nullptr;
    std::function<std::string()> valueText;
    if (setting.Kind == BooleanKind) {
      auto* check = new QCheckBox(caption);
      check->setFont(SpecificCaptionFont());
      check->setFixedHeight(20);
      // Any text but "0" or an empty one ticks the box, so "-1", "1" and "true" do alike.
      check->setChecked(Trim(setting.Value) != "0" && !Trim(setting.Value).empty());
      valueText = [check] { return BoolText(check->isChecked()); };
      control = check;
    } else {
      auto* label = new QLabel(caption);
      label->setFont(SpecificCaptionFont());
      rows->addWidget(label);
      // In this branch the caption is a label above the control, while a check box carries its
      // own.
      if (setting.Kind == ColorKind) {
        auto* panel = new TColorPanel("Click To Select New Color", hooks_.PickColor);
        int color = 0;
        TryStrToInt(Trim(setting.Value), color);
        panel->SetColor(TColor(color));
        valueText = [panel] { return std::to_string(panel->Color()); };
        control = panel;
      } else if (setting.Kind == IntegerKind) {
        QSpinBox* spin = Spin(INT_MIN, INT_MAX);
        int value = 0;
        TryStrToInt(Trim(setting.Value), value);
        spin->setValue(value);
        valueText = [spin] { return std::to_string(spin->value()); };
        control = spin;
      } else if (setting.Kind == DateTimeKind) {
        // The format that read the text is kept with the picker, so a setting stored without
        // seconds is written back without them.
        const auto read = ReadDateTime(setting.Value);
        const QString format = read.second;
        auto* picker = new QDateTimeEdit(read.first);
        picker->setDisplayFormat(format);
        // Written back with its time, in the form it was read in.
        valueText = [picker, format] { return picker->dateTime().toString(format).toStdString(); };
        control = picker;
      } else {
        // A setting of any other kind is edited as plain text, without trimming.
        QLineEdit* box = TextBox(QString::fromStdString(setting.Value));
        valueText = [box] { return box->text().toStdString(); };
        control = box;
      }
      control->setFixedWidth(200);
      control->setFont(QFont("Arial", 8));
    }
    rows->addWidget(control);
    // Keeps the setting's position, not its address; EndEdit tests the position again before
    // writing.
    specific_.push_back({i, std::move(valueText)});
  }
  SpecificGroup->setVisible(!specific_.empty());
  if (specific_.empty()) {
    delete content;
    return;
  }
  // Takes up spare height, so the controls stay together at the top.
  rows->addStretch();
  SpecificScrollBox = new QScrollArea;
  SpecificScrollBox->setFrameShape(QFrame::NoFrame);
  SpecificScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SpecificScrollBox->setWidgetResizable(true);
  // The scroll box owns the content from here on, so deleting the box deletes the controls too.
  SpecificScrollBox->setWidget(content);
  SpecificGroup->layout()->addWidget(SpecificScrollBox);
  FitSpecificGroup(content->sizeHint().height(), heightWithoutGroup);
}

// The group shows all its controls unless it would then take the window past its height limit
// or the screen's room; then the group is cut to fit and scrolls.
void TFrmMapProductsLayerDefinitionsEditor::FitSpecificGroup(int ContentHeight,
                                                             int HeightWithoutGroup) {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // The lower of 768 pixels and the height the screen has free.
  const int limit =
      std::min(MaxEditorHeight, screen ? screen->availableGeometry().height() : MaxEditorHeight);
  // Tried at full height first, to measure what the window would need.
  SpecificScrollBox->setFixedHeight(ContentHeight);
  // Content of 500 in a window of 900 with a limit of 768 is 132 too tall and is cut to 368. When
  // the other groups alone pass the limit, their height counts as the limit instead, since cutting
  // this group could not bring the window below it.
  const int excess = LayOutNow() - std::max(limit, HeightWithoutGroup);
  if (excess > 0)
    SpecificScrollBox->setFixedHeight(std::max(ContentHeight - excess, MinSpecificHeight));
}

// Lays the window out again at once, the nested layouts too, and gives the window's new height.
int TFrmMapProductsLayerDefinitionsEditor::LayOutNow() {
  // The group's size as the window's layout holds it is renewed only on request.
  SpecificGroup->updateGeometry();
  // activate() lays out now instead of at the next pass of the event loop. The fixed-size
  // constraint set in the constructor resizes the window with it, so height() is already the new
  // one.
  layout()->invalidate();
  layout()->activate();
  return height();
}

void TFrmMapProductsLayerDefinitionsEditor::Button1Click() { EndEdit(true); }

// Ends the edit once: a further call finds editing_ off and at most hides the window. Closing the
// window or opening another product keeps the changes just as Done does. The order is hooks, "-"
// settings, the product's procedure, then the record of the map's state.
void TFrmMapProductsLayerDefinitionsEditor::EndEdit(bool Hide) {
  if (editing_) {
    // The hooks are optional, and they run before the "-" values below are copied into the
    // settings.
    if (hooks_.ApplyLayerSettings)
      hooks_.ApplyLayerSettings(category_, item_);
    if (hooks_.ApplyMapLabelSettings)
      hooks_.ApplyMapLabelSettings(category_, item_);
    TLayerSettings& settings = Settings();
    // Written straight into the settings, not through Write. An empty text leaves the old value,
    // and the position is checked again in case the settings have changed since the controls were
    // built.
    for (const TSpecificControl& control : specific_) {
      const std::string text = control.ValueText();
      if (!text.empty() && control.Index < settings.size() &&
          settings[control.Index].Name.starts_with('-'))
        settings[control.Index].Value = text;
    }
    // The functions go before the controls they point to, as in BuildSpecificControls.
    specific_.clear();
    delete SpecificScrollBox;
    SpecificScrollBox = nullptr;
    SpecificGroup->hide();
    const TWeatherProductCategoryItem& item =
        ProductCategories[std::size_t(category_)].Items[std::size_t(item_)];
    // Runs after the "-" values are stored, so the procedure can work with the new ones.
    if (item.SettingsProc)
      item.SettingsProc();
    // From here on Write drops changes until EditLayer opens a product again.
    editing_ = false;
    // Recorded last, so a replayed sequence gets the "-" settings and what the procedure set.
    if (hooks_.RecordMapStateEvent)
      hooks_.RecordMapStateEvent();
  }
  // Not wanted when the window is closing anyway or when EditLayer is about to show it with
  // another product.
  if (Hide)
    hide();
}

// Ends the edit before the base class handles the closing; hiding is left to the close itself.
void TFrmMapProductsLayerDefinitionsEditor::closeEvent(QCloseEvent* Event) {
  EndEdit(false);
  QWidget::closeEvent(Event);
}

}  // namespace sq

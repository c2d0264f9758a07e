/*
 * Builds the settings window and moves values between its controls and the global ProgramSettings.
 * While the pages are built, most controls register a binding: one function loads the control from
 * the record, the other takes its value back. LoadSettings runs the loads at construction and
 * whenever the program shows the window; TakeSettingsFromOptions runs the takes on close and
 * before the settings are saved to a chosen file. Live check boxes, the background color and
 * several buttons change the record at once instead. Effects on the map go through the hooks.
 */
#include "panels/options.h"

#include "engine/map_view.h"
#include "engine/render.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "foundations/program_files.h"
#include "models/user_lists.h"
#include "panels/text_focus.h"
#include "panels/window_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace sq {

// Set by the constructor; as a QPointer it turns null by itself when the window is destroyed, so
// test it before use.
QPointer<TFrmOptions> FrmOptions;

namespace {

namespace fs = std::filesystem;

constexpr const char* ImageFilter =
    "All Supported Types (*.bmp *.dds *.dib *.hdr *.jpg *.pfm *.png *.ppm *.tga)";
constexpr const char* SettingsFilter = "Stormquill Settings File (*.qzsettings)";
// The position in this array is the value kept in BmngMonth, Jan being 0 and Dec 11, so the order
// must not change.
constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int DefaultRepaintRate = 20;

// The stored text up to its first zero character.
QString StoredText(const std::string& Text) {
  // Without a zero character find gives npos and substr keeps the whole text; "ab", a zero and
  // "cd" give "ab".
  return QString::fromStdString(Text.substr(0, Text.find('\0')));
}

QColor ToQColor(TColorTriple Color) { return QColor(Color.R, Color.G, Color.B); }

// A path the record can hold that names an existing file.
bool UsablePath(const std::string& Path) {
  // The capacity is compared with the byte length of the text, not its count of characters. With
  // the error code a path that cannot be examined gives false instead of an exception.
  std::error_code error;
  return !Path.empty() && Path.size() <= SettingsPathCapacity && fs::is_regular_file(Path, error);
}

// A page of two columns of groups.
QWidget* TwoColumnPage(QVBoxLayout*& Left, QVBoxLayout*& Right) {
  // The page has no parent yet; the tab widget takes it over in addTab. Left and Right are handed
  // out for the caller to fill with groups from top to bottom.
  auto* page = new QWidget;
  auto* columns = new QHBoxLayout(page);
  Left = new QVBoxLayout;
  Right = new QVBoxLayout;
  columns->addLayout(Left);
  columns->addLayout(Right);
  return page;
}

// Setting the layout makes the group box the parent of the widgets in it. Radio buttons exclude
// each other among siblings, so each set of choices needs a group box of its own.
QGroupBox* Group(const char* Caption, QLayout* Layout) {
  auto* group = new QGroupBox(Caption);
  group->setLayout(Layout);
  return group;
}

// Fills in a standard dialog just where the caller gave no hook, so the window can call these four
// without testing them. The dialogs get the window as their owner.
TOptionsHooks WithStandardDialogs(TOptionsHooks Hooks, QWidget* Owner) {
  if (!Hooks.OpenFileName)
    Hooks.OpenFileName = [Owner](const std::string& Title, const std::string& Filter) {
      return QFileDialog::getOpenFileName(Owner, QString::fromStdString(Title), QString(),
                                          QString::fromStdString(Filter))
          .toStdString();
    };
  if (!Hooks.SaveFileName)
    Hooks.SaveFileName = [Owner](const std::string& Filter) {
      QString name =
          QFileDialog::getSaveFileName(Owner, QString(), QString(), QString::fromStdString(Filter));
      // A name typed without an extension gets one: "home" becomes "home.qzsettings", while
      // "home.bak" stays as it is. A cancelled dialog gives an empty name, which must stay empty
      // because the caller takes it as "do nothing".
      if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += ".qzsettings";
      return name.toStdString();
    };
  // Has to come after OpenFileName was filled in: the lambda keeps its own copy of that hook, and
  // a copy of an empty one would throw when called.
  if (!Hooks.OpenGeoreferenceFile)
    Hooks.OpenGeoreferenceFile = [Open = Hooks.OpenFileName] {
      return Open("Select Georeference file", "");
    };
  if (!Hooks.Confirm)
    Hooks.Confirm = [Owner](const std::string& Question) {
      QMessageBox box(QMessageBox::Warning, "Clear Orthoimagery cache",
                      QString::fromStdString(Question), QMessageBox::Yes | QMessageBox::No, Owner);
      // Enter on the open box answers No, so a stray key press does not delete the cache.
      box.setDefaultButton(QMessageBox::No);
      box.setWindowFlag(Qt::WindowStaysOnTopHint);
      return box.exec() == QMessageBox::Yes;
    };
  return Hooks;
}

// Calling an empty std::function throws, so hooks without arguments are called through here and a
// caller may leave them out.
void Run(const std::function<void()>& Hook) {
  if (Hook)
    Hook();
}

// Writes the settings file; when it cannot be written, says why and gives false.
bool WriteSettingsOrSayWhy() {
  // The callers are Qt event handlers and slots, which an exception must not leave; the failure
  // becomes a message and a result instead.
  try {
    WriteSettingsFile();
    return true;
  } catch (const std::exception& error) {
    ShowMessage(SettingsWriteFailure(error.what()));
    return false;
  }
}

}  // namespace

// Empties the folder but keeps the folder itself, creating it when it is missing. The error code
// variants of the file calls are used throughout, so a failing call does not throw.
bool ClearCacheFolder(const fs::path& Folder) {
  std::error_code error;
  // An empty path, as from a hook structure without a cache folder, is refused. So is a folder
  // that is itself a symbolic link, because listing it would reach the entries of the folder it
  // points to.
  if (Folder.empty() || fs::is_symlink(Folder, error))
    return false;
  // A missing folder counts as cleared once it exists. create_directories gives false when it had
  // nothing to create, for example because the folder appeared in the meantime, so the second test
  // decides then.
  if (!fs::exists(Folder, error))
    return fs::create_directories(Folder, error) || fs::is_directory(Folder, error);
  if (!fs::is_directory(Folder, error))
    return false;
  // The names are collected before anything is deleted, because it is unspecified whether a
  // running directory iteration notices entries removed meanwhile.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  // remove_all removes a symbolic link itself and never descends through one.
  for (const fs::path& entry : entries)
    fs::remove_all(entry, error);
  return fs::is_directory(Folder, error);
}

// The hooks are completed before the body runs, since the pages copy some of them, such as
// PickColor, into their controls. The pages then register their bindings, and only after the last
// page may LoadSettings run: it uses the bindings and also the repaint label and background panel
// directly.
TFrmOptions::TFrmOptions(QWidget* Owner, TOptionsHooks Hooks)
    : QWidget(Owner, Qt::Tool), hooks_(WithStandardDialogs(std::move(Hooks), this)) {
  FrmOptions = this;
  setWindowTitle("Settings");
  CloseOnEscape(*this);
  Pages = new QTabWidget;
  Pages->addTab(DisplayPage(), "Display");
  // A single ampersand in a tab caption would mark a shortcut key; the doubled one shows as "&".
  Pages->addTab(ImagePage(), "Background && Logo");
  Pages->addTab(LabelsPage(), "Boundaries && Labels");
  // The page is remembered by pointer, so ShowVideoPage finds it whatever its position among the
  // tabs.
  videoPage_ = VideoPage();
  Pages->addTab(videoPage_, "Video && Capture");
  Pages->addTab(GeneralPage(), "General");
  Pages->addTab(AdvisoryPage(), "County Advisories Colors");
  auto* close = new QPushButton("Close");
  // Closing goes through closeEvent, so this button stores the settings just as the window's own
  // close box does.
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages);
  layout->addWidget(close, 0, Qt::AlignRight);
  LoadSettings();
}

void TFrmOptions::ShowVideoPage() { Pages->setCurrentWidget(videoPage_); }

// ---- Bindings ---------------------------------------------------------------------------------

QCheckBox* TFrmOptions::Check(const char* Caption, bool TProgramSettings::*Field) {
  // A box made here changes the record only when the takes run. The lambdas hold the plain
  // pointer, which stays valid because the box becomes a child of this window and the bindings
  // belong to the window too.
  auto* box = new QCheckBox(Caption);
  bindings_.push_back({[box, Field] { box->setChecked(ProgramSettings.*Field); },
                       [box, Field] { ProgramSettings.*Field = box->isChecked(); }});
  return box;
}

QCheckBox* TFrmOptions::LiveCheck(const char* Caption, bool TProgramSettings::*Field,
                                  std::function<void()> Then) {
  // The ordinary binding is kept as well, so the box is loaded and taken like the others; the
  // handler below only adds the immediate effect.
  QCheckBox* box = Check(Caption, Field);
  connect(box, &QCheckBox::toggled, this, [this, Field, Then](bool On) {
    // Loading a box from the record also emits toggled. Without this test LoadSettings would run
    // Then, and with it redraw the map, for each box whose state changes.
    if (loading_)
      return;
    // The field is set before Then runs, because Then redraws from the record.
    ProgramSettings.*Field = On;
    Then();
  });
  return box;
}

template <typename T>
QSpinBox* TFrmOptions::SpinFor(T TProgramSettings::*Field, int Minimum, int Maximum) {
  auto* spin = new QSpinBox;
  // The range must fit the field's type T, such as 0 to 255 for a byte. A stored value outside it
  // is pulled to the nearest end: with the range 5 to 100 a stored 3 shows as 5, and the next take
  // writes 5 back.
  spin->setRange(Minimum, Maximum);
  bindings_.push_back({[spin, Field] { spin->setValue(int(ProgramSettings.*Field)); },
                       [spin, Field] { ProgramSettings.*Field = T(spin->value()); }});
  return spin;
}

QLineEdit* TFrmOptions::TextFor(std::string TProgramSettings::*Field, std::size_t Capacity) {
  auto* edit = new QLineEdit;
  // The box counts characters while the record counts bytes, and a letter such as "é" takes two
  // bytes in UTF-8. The take therefore cuts the converted text to Capacity once more.
  edit->setMaxLength(int(Capacity));
  TrackEditingText(edit);
  bindings_.push_back({[edit, Field] { edit->setText(StoredText(ProgramSettings.*Field)); },
                       [edit, Field, Capacity] {
                         ProgramSettings.*Field = edit->text().toStdString().substr(0, Capacity);
                       }});
  return edit;
}

void TFrmOptions::RadioPair(QRadioButton* WhenTrue, QRadioButton* WhenFalse,
                            bool TProgramSettings::*Field, TRadioTaking Taking) {
  // With ByButton the take does nothing: closing the window leaves the field alone, and the page's
  // update button stores the choice. The captures are by value because the lambda is kept in the
  // bindings after this method returns.
  const auto take = [=] {
    if (Taking == TRadioTaking::OnClose)
      ProgramSettings.*Field = WhenTrue->isChecked();
  };
  bindings_.push_back({[=] {
                         // Both radios are set because Qt ignores unchecking the checked button of
                         // an exclusive set. For a false field the first call may therefore do
                         // nothing, and checking WhenFalse is what switches the pair.
                         WhenTrue->setChecked(ProgramSettings.*Field);
                         WhenFalse->setChecked(!(ProgramSettings.*Field));
                       },
                       take});
}

TColorPanel* TFrmOptions::ColorFor(TColor TProgramSettings::*Field) {
  auto* panel = new TColorPanel("", hooks_.PickColor);
  panel->setMinimumWidth(60);
  bindings_.push_back({[panel, Field] { panel->SetColor(ProgramSettings.*Field); },
                       [panel, Field] { ProgramSettings.*Field = panel->Color(); }});
  return panel;
}

// ---- Pages ------------------------------------------------------------------------------------

QWidget* TFrmOptions::DisplayPage() {
  QVBoxLayout *left = nullptr, *right = nullptr;
  QWidget* page = TwoColumnPage(left, right);

  backgroundPanel_ = new TColorPanel("Pick...", hooks_.PickColor);
  backgroundRgb_ = new QLabel;
  // The background color has no binding. A chosen color takes effect at once through
  // UseBackgroundColor, and LoadSettings refreshes the panel with a call of its own.
  connect(backgroundPanel_, &TColorPanel::ColorChosen, this,
          [this](TColor Color) { UseBackgroundColor(ColorToTriple(Color)); });
  auto* defaultColor = new QPushButton("Default Color");
  connect(defaultColor, &QPushButton::clicked, this,
          [this] { UseBackgroundColor(MakeColorTriple(0, 0, 30)); });
  auto* colorBox = new QVBoxLayout;
  colorBox->addWidget(backgroundPanel_);
  colorBox->addWidget(backgroundRgb_);
  colorBox->addWidget(defaultColor);
  left->addWidget(Group("Background Color", colorBox));

  // For the boundary boxes the shape layers must be updated before the frame is drawn, or the
  // frame would still show the old outlines.
  const auto outlines = [this] {
    Run(hooks_.UpdateShapeLayers);
    Run(hooks_.DrawFrame);
  };
  auto* borders = new QVBoxLayout;
  ShowStatesCheck = LiveCheck("Show States", &TProgramSettings::ShowStates, outlines);
  ShowCountiesCheck = LiveCheck("Show Counties", &TProgramSettings::ShowCounties, outlines);
  borders->addWidget(ShowStatesCheck);
  borders->addWidget(ShowCountiesCheck);
  borders->addWidget(LiveCheck("Show Roads", &TProgramSettings::ShowRoads, outlines));
  borders->addWidget(LiveCheck("Show Countries", &TProgramSettings::ShowCountries, outlines));
  left->addWidget(Group("Political Boundaries", borders));

  // For boxes that need no change to the shape layers: the changed record is applied first, so
  // that the frame drawn next follows it.
  const auto nextFrame = [this] {
    ApplySettings();
    Run(hooks_.DrawFrame);
  };
  ShowHomeCheck = LiveCheck("Show Home Location", &TProgramSettings::ShowHome, nextFrame);
  left->addWidget(LiveCheck("Show City Labels", &TProgramSettings::ShowCityLabels, nextFrame));
  left->addWidget(ShowHomeCheck);
  left->addWidget(LiveCheck("Show Info Bar", &TProgramSettings::ShowInfoBar, nextFrame));
  left->addWidget(LiveCheck("Show View Controls", &TProgramSettings::ShowViewControls, nextFrame));
  left->addWidget(LiveCheck("Show Logo", &TProgramSettings::ShowLogo, nextFrame));
  left->addWidget(LiveCheck("Show Layer Labels", &TProgramSettings::ShowLayerLabels, nextFrame));
  left->addStretch();

  RepaintBar = new QSlider(Qt::Horizontal);
  RepaintBar->setRange(1, 60);
  RepaintLabel = new QLabel;
  // Moving the slider changes just the caption; the rate reaches the record when the takes run.
  // The default button also only moves the slider.
  connect(RepaintBar, &QSlider::valueChanged, this,
          [this](int V) { RepaintLabel->setText(QString("Repaint Rate: %1 FPS").arg(V)); });
  bindings_.push_back({[this] { RepaintBar->setValue(ProgramSettings.RepaintRate); },
                       [this] { ProgramSettings.RepaintRate = RepaintBar->value(); }});
  auto* defaultRate = new QPushButton("Default Repaint Rate");
  connect(defaultRate, &QPushButton::clicked, this,
          [this] { RepaintBar->setValue(DefaultRepaintRate); });
  auto* rate = new QGridLayout;
  rate->addWidget(new QLabel("1 FPS"), 0, 0);
  rate->addWidget(RepaintBar, 0, 1);
  rate->addWidget(new QLabel("60 FPS"), 0, 2);
  rate->addWidget(new QLabel("Choppy graphics; less overhead"), 1, 0, 1, 2);
  rate->addWidget(new QLabel("Smooth graphics; greater overhead"), 1, 2);
  rate->addWidget(RepaintLabel, 2, 0, 1, 2);
  rate->addWidget(defaultRate, 2, 2);
  right->addWidget(Group("Graphical Repaint Rate", rate));

  auto* panels = new QVBoxLayout;
  panels->addWidget(Check("Hide Loop Controls  (CTRL + 2)", &TProgramSettings::HideLoopControls));
  panels->addWidget(Check("Hide Legend Window (CTRL + 3)", &TProgramSettings::HideLegends));
  panels->addWidget(Check("Hide All                    (H)", &TProgramSettings::HideAll));
  panels->addWidget(Check("Hide Layer Selector (CTRL + 1)", &TProgramSettings::HideLayerSelector));
  panels->addWidget(Check("Position Layer Selector on Right", &TProgramSettings::SelectorOnRight));
  panels->addWidget(Check("Redraw Panels", &TProgramSettings::RedrawPanels));
  auto* collapse = new QPushButton("Collapse (C)");
  connect(collapse, &QPushButton::clicked, this, [this] { Run(hooks_.CollapseSelector); });
  panels->addWidget(collapse);
  right->addWidget(Group("Helper Panels", panels));

  auto* info = new QVBoxLayout;
  auto* decimal = new QRadioButton("Decimal Degrees");
  auto* traditional = new QRadioButton("Traditional (0\u00B000\"00')");
  // The first radio passed is the one that stands for true, here the traditional form, although
  // the decimal one is shown first.
  RadioPair(traditional, decimal, &TProgramSettings::TraditionalCoordinates);
  info->addWidget(decimal);
  info->addWidget(traditional);
  info->addWidget(Check("Texture Memory", &TProgramSettings::InfoTextureMemory));
  info->addWidget(Check("Framerate", &TProgramSettings::InfoFramerate));
  info->addWidget(Check("Dimensions", &TProgramSettings::InfoDimensions));
  info->addWidget(Check("Conditions for Home Location", &TProgramSettings::InfoHomeConditions));
  info->addWidget(Check("Time and Date", &TProgramSettings::InfoTimeDate));
  right->addWidget(Group("Info Bar", info));
  right->addStretch();
  return page;
}

QWidget* TFrmOptions::ImagePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // An edit for a path with its "Browse..." button, which puts the chosen name into the edit.
  const auto pathRow = [this](QLineEdit* Edit, std::function<std::string()> Choose) {
    auto* button = new QPushButton("Browse...");
    // An empty name means the dialog was cancelled and leaves the edit as it was. A chosen name
    // goes into the edit only; the record gets it when the update button has checked it.
    connect(button, &QPushButton::clicked, this, [Edit, Choose] {
      const std::string name = Choose();
      if (!name.empty())
        Edit->setText(QString::fromStdString(name));
    });
    auto* row = new QHBoxLayout;
    TrackEditingText(Edit);
    row->addWidget(Edit);
    row->addWidget(button);
    return row;
  };
  const auto picture = [this](const char* Title) {
    return [this, Title] { return hooks_.OpenFileName(Title, ImageFilter); };
  };

  DefaultBackgroundRadio = new QRadioButton("Default");
  CustomBackgroundRadio = new QRadioButton("Custom:");
  // The choice is stored by "Update Background Image Settings" with a checked path, never on
  // close: a custom background without a usable image would be kept otherwise.
  RadioPair(DefaultBackgroundRadio, CustomBackgroundRadio, &TProgramSettings::DefaultBackground,
            TRadioTaking::ByButton);
  BackgroundImageEdit = new QLineEdit;
  GeoreferenceEdit = new QLineEdit;
  // The take is empty on purpose of the same rule: paths and alpha key reach the record through
  // UpdateBackgroundClick. The load may name the alpha key boxes before they are created below,
  // since it first runs in LoadSettings, after all pages are built.
  bindings_.push_back({[this] {
                         BackgroundImageEdit->setText(StoredText(ProgramSettings.BackgroundImage));
                         GeoreferenceEdit->setText(StoredText(ProgramSettings.GeoreferenceFile));
                         const TColorTriple key = ProgramSettings.AlphaKey;
                         alphaKey_[0]->setValue(key.R);
                         alphaKey_[1]->setValue(key.G);
                         alphaKey_[2]->setValue(key.B);
                       },
                       [] {}});
  auto* alpha = new QHBoxLayout;
  // The loop variable is a reference to the pointer, so each new box is stored in the member
  // array; the load and UpdateBackgroundClick read them as red, green and blue in that order.
  for (QSpinBox*& spin : alphaKey_) {
    spin = new QSpinBox;
    spin->setRange(0, 255);
    alpha->addWidget(spin);
  }
  auto* update = new QPushButton("Update Background Image Settings");
  connect(update, &QPushButton::clicked, this, &TFrmOptions::UpdateBackgroundClick);
  auto* background = new QFormLayout;
  background->addRow(DefaultBackgroundRadio, CustomBackgroundRadio);
  background->addRow("Background Image:",
                     pathRow(BackgroundImageEdit, picture("Select New Background Image")));
  background->addRow("Georeference File:",
                     pathRow(GeoreferenceEdit, [this] { return hooks_.OpenGeoreferenceFile(); }));
  background->addRow("Alpha Key:", alpha);
  background->addRow(update, new QLabel("Restart Stormquill to see changes"));
  layout->addWidget(Group("Background Image", background));

  CustomLogoRadio = new QRadioButton("Custom:");
  DefaultLogoRadio = new QRadioButton("Default Stormquill logo");
  RadioPair(DefaultLogoRadio, CustomLogoRadio, &TProgramSettings::DefaultLogo,
            TRadioTaking::ByButton);  // stored by "Update Logo Settings" alone
  LogoPathEdit = new QLineEdit;
  LogoTopEdit = new QLineEdit;
  LogoLeftEdit = new QLineEdit;
  TrackEditingText(LogoTopEdit);
  TrackEditingText(LogoLeftEdit);
  // Path and position are only loaded here; UpdateLogoClick checks and stores them. The format
  // shows at most two decimals and drops trailing zeros, so 0.5 appears as "0.5".
  bindings_.push_back({[this] {
                         LogoPathEdit->setText(StoredText(ProgramSettings.LogoFile));
                         LogoTopEdit->setText(
                             QString::fromStdString(FormatFloat("0.##", ProgramSettings.LogoTop)));
                         LogoLeftEdit->setText(
                             QString::fromStdString(FormatFloat("0.##", ProgramSettings.LogoLeft)));
                       },
                       [] {}});
  auto* logoUpdate = new QPushButton("Update Logo Settings");
  connect(logoUpdate, &QPushButton::clicked, this, &TFrmOptions::UpdateLogoClick);
  auto* logo = new QFormLayout;
  logo->addRow(CustomLogoRadio, DefaultLogoRadio);
  logo->addRow("Path:", pathRow(LogoPathEdit, picture("Select New Logo")));
  logo->addRow("Logo alpha (0-255):", SpinFor(&TProgramSettings::LogoAlpha, 0, 255));
  logo->addRow("Top: ", LogoTopEdit);
  logo->addRow("Left: ", LogoLeftEdit);
  logo->addRow(new QLabel("Alpha key is Black: RGB(0,0,0)"));
  logo->addRow(new QLabel("Top-Left Corner: (-1, -1) Bottom-Right Corner (1, 1)"));
  logo->addRow(logoUpdate);
  layout->addWidget(Group("Logo Settings", logo));
  layout->addStretch();
  return page;
}

QWidget* TFrmOptions::LabelsPage() {
  QVBoxLayout *left = nullptr, *right = nullptr;
  QWidget* page = TwoColumnPage(left, right);

  auto* colors = new QFormLayout;
  // Color and opacity are separate fields of the record, so each row registers two bindings.
  // Capturing by reference is fine here because the lambda is called only while this method runs.
  const auto colorRow = [&](const char* Caption, TColor TProgramSettings::*Color,
                            std::uint8_t TProgramSettings::*Alpha) {
    auto* row = new QHBoxLayout;
    row->addWidget(ColorFor(Color));
    row->addWidget(new QLabel("Alpha:"));
    row->addWidget(SpinFor(Alpha, 0, 255));
    colors->addRow(Caption, row);
  };
  colorRow("States:", &TProgramSettings::StatesColor, &TProgramSettings::StatesAlpha);
  colorRow("Counties:", &TProgramSettings::CountiesColor, &TProgramSettings::CountiesAlpha);
  colorRow("Roads:", &TProgramSettings::RoadsColor, &TProgramSettings::RoadsAlpha);
  colorRow("Countries:", &TProgramSettings::CountriesColor, &TProgramSettings::CountriesAlpha);
  left->addWidget(Group("Political Boundary Colors", colors));

  auto* city = new QFormLayout;
  city->addRow("Size:", SpinFor(&TProgramSettings::CityLabelSize, 1, 50));
  city->addRow(Check("Vary font size based on population", &TProgramSettings::CityLabelVarySize));
  std::array<QRadioButton*, 3> shadows = {new QRadioButton("No shadow"),
                                          new QRadioButton("Part shadow"),
                                          new QRadioButton("Full shadow")};
  auto* shadowRow = new QHBoxLayout;
  for (QRadioButton* radio : shadows)
    shadowRow->addWidget(radio);
  // The position in the array is the stored number. The upper limit keeps a larger stored value
  // inside the array: 7 checks radio 2, "Full shadow", and the next take stores 2.
  bindings_.push_back(
      {[shadows] {
         shadows[std::min<std::size_t>(ProgramSettings.CityLabelShadow, 2)]->setChecked(true);
       },
       [shadows] {
         for (std::size_t i = 0; i < shadows.size(); ++i)
           if (shadows[i]->isChecked())
             ProgramSettings.CityLabelShadow = std::uint8_t(i);
       }});
  city->addRow(shadowRow);
  city->addRow("Name:", TextFor(&TProgramSettings::CityLabelFont, FontNameCapacity));
  city->addRow("Boldness (1-10):", SpinFor(&TProgramSettings::CityLabelBoldness, 1, 10));
  city->addRow("Selectivity:", SpinFor(&TProgramSettings::CityLabelSelectivity, 1, 60));
  city->addRow("Max Count:", SpinFor(&TProgramSettings::CityLabelMaxCount, 5, 100));
  left->addWidget(Group("City Labels Font", city));

  // The stored style of each radio: none 1, simple 0, cross 2.
  const std::array<std::pair<QRadioButton*, std::uint8_t>, 3> points = {
      std::pair{new QRadioButton("No Points"), std::uint8_t(1)},
      std::pair{new QRadioButton("Simple Points"), std::uint8_t(0)},
      std::pair{new QRadioButton("Cross Points"), std::uint8_t(2)}};
  auto* pointRow = new QHBoxLayout;
  for (const auto& [radio, style] : points)
    pointRow->addWidget(radio);
  // The style is looked up by its number, as the radios' order differs from it. In a new window a
  // stored style that no radio has, say 5, leaves all three unchecked, and the take then finds
  // none checked and keeps the 5.
  bindings_.push_back({[points] {
                         for (const auto& [radio, style] : points)
                           radio->setChecked(ProgramSettings.CityPointStyle == style);
                       },
                       [points] {
                         for (const auto& [radio, style] : points)
                           if (radio->isChecked())
                             ProgramSettings.CityPointStyle = style;
                       }});
  left->addWidget(Group("City Label Point Style", pointRow));
  left->addStretch();

  auto* sweep = new QFormLayout;
  auto* sweepColor = new TColorPanel("", hooks_.PickColor);
  // SweepColor is kept as a color triple while ColorFor binds TColor fields, so this panel has its
  // own binding that converts in both directions.
  bindings_.push_back(
      {[sweepColor] { sweepColor->SetColor(TripleToColor(ProgramSettings.SweepColor)); },
       [sweepColor] { ProgramSettings.SweepColor = ColorToTriple(sweepColor->Color()); }});
  sweep->addRow("Color: ", sweepColor);
  sweep->addRow("Slowness: ", SpinFor(&TProgramSettings::SweepSlowness, 1, 10000));
  right->addWidget(Group("Radar Sweep", sweep));

  auto* labels = new QFormLayout;
  labels->addRow(
      Check("Show layer buttons in default labels", &TProgramSettings::LayerButtonsInLabels));
  labels->addRow(
      Check("Omit status text in custom labels", &TProgramSettings::OmitStatusInCustomLabels));
  auto* spacing = new QHBoxLayout;
  spacing->addWidget(SpinFor(&TProgramSettings::LabelCaptionSpacing, 0, 255));
  spacing->addWidget(SpinFor(&TProgramSettings::LabelLineSpacing, 0, 255));
  labels->addRow("Spacing (Caption, Labels):", spacing);
  labels->addRow("Font Size:", SpinFor(&TProgramSettings::LayerLabelSize, 1, 50));
  labels->addRow("Font Name:", TextFor(&TProgramSettings::LayerLabelFont, FontNameCapacity));
  right->addWidget(Group("Layer Labels", labels));

  auto* legends = new QFormLayout;
  legends->addRow(Check("Show Map Legends", &TProgramSettings::ShowLegends));
  auto* horizontal = new QRadioButton("Stack Horizontally");
  auto* vertical = new QRadioButton("Stack Vertically");
  // Vertical stacking is the true state, so its radio goes first although it is laid out second.
  RadioPair(vertical, horizontal, &TProgramSettings::LegendsVertical);
  legends->addRow(horizontal, vertical);
  LegendAlphaSpin = SpinFor(&TProgramSettings::LegendAlpha, 0, 255);
  legends->addRow("Alpha:", LegendAlphaSpin);
  right->addWidget(Group("Map Legends", legends));
  right->addStretch();
  return page;
}

QWidget* TFrmOptions::VideoPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* video = new QVBoxLayout;
  // Adds one captioned slider to the video group. The outer lambda may use references since it
  // runs only inside this method; the handlers it creates live on and so copy their pointers,
  // caption and field.
  const auto bar = [&](const char* Caption, int Maximum, int Ticks,
                       std::int32_t TProgramSettings::*Field) {
    auto* label = new QLabel;
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(1, Maximum);
    slider->setTickInterval(Ticks);
    slider->setTickPosition(QSlider::TicksBelow);
    connect(slider, &QSlider::valueChanged, this,
            [label, Caption](int V) { label->setText(QString("%1 (%2):").arg(Caption).arg(V)); });
    // The load writes the caption itself, because valueChanged is not emitted when the slider
    // already has the value, as with a stored 1 on a new slider. It shows the slider's value, not
    // the field's: with a maximum of 16 a stored 20 reads 16.
    bindings_.push_back({[slider, label, Caption, Field] {
                           slider->setValue(ProgramSettings.*Field);
                           label->setText(QString("%1 (%2):").arg(Caption).arg(slider->value()));
                         },
                         [slider, Field] { ProgramSettings.*Field = slider->value(); }});
    video->addWidget(label);
    video->addWidget(slider);
  };
  bar("MPEG Quantization Compression", 16, 1, &TProgramSettings::MpegQuantization);
  auto* ends = new QHBoxLayout;
  ends->addWidget(new QLabel("Least Compression"));
  ends->addStretch();
  ends->addWidget(new QLabel("Most Compression"));
  video->addLayout(ends);
  bar("MPEG Motion Tolerance Compression", 4000, 100, &TProgramSettings::MpegMotionTolerance);
  layout->addWidget(Group("Video Render Settings", video));
  auto* camera = new QVBoxLayout;
  camera->addWidget(Check("Smooth camera motions", &TProgramSettings::SmoothCamera));
  layout->addWidget(Group("Camera/Map File Settings", camera));
  auto* capture = new QFormLayout;
  capture->addRow("Interval (minutes):", SpinFor(&TProgramSettings::AutoCaptureMinutes, 1, 999999));
  capture->addRow("Images per Second:", SpinFor(&TProgramSettings::AutoCaptureFps, 1, 999999));
  layout->addWidget(Group("AutoCapture Settings", capture));
  layout->addStretch();
  return page;
}

QWidget* TFrmOptions::GeneralPage() {
  QVBoxLayout *left = nullptr, *right = nullptr;
  QWidget* page = TwoColumnPage(left, right);

  auto* placefiles = new QFormLayout;
  placefiles->addRow(Check("Asynchronous", &TProgramSettings::PlacefilesAsync));
  placefiles->addRow(Check("Use view threshold", &TProgramSettings::PlacefileViewThreshold));
  UserAgentEdit = TextFor(&TProgramSettings::PlacefileUserAgent, UserAgentCapacity);
  placefiles->addRow("User-Agent:", UserAgentEdit);
  left->addWidget(Group("Placefile Options", placefiles));

  auto* probe = new QHBoxLayout;
  auto* formatted = new QRadioButton("Formatted");
  auto* raw = new QRadioButton("Raw");
  RadioPair(raw, formatted, &TProgramSettings::RawProbeText);
  probe->addWidget(new QLabel("Probe Text:"));
  probe->addWidget(formatted);
  probe->addWidget(raw);
  left->addWidget(Group("Model Data Settings", probe));

  auto* general = new QFormLayout;
  // The list is filled once, from the radar sites known when the window is built; later changes to
  // the sites do not reach it.
  DefaultRadarList = new QComboBox;
  std::vector<std::pair<std::string, int>> sites;
  for (std::size_t i = 0; i < MapDataState.RadarSites.size(); ++i)
    sites.emplace_back(MapDataState.RadarSites[i].SiteId, int(i));
  // Pairs sort by site name first and by index second, so sites with the same name keep their
  // order from the site list.
  std::sort(sites.begin(), sites.end());
  // Each entry carries its site's index, which the record stores: the program reads the field
  // as an index into the site list, not into this sorted list.
  for (const auto& [id, site] : sites)
    DefaultRadarList->addItem(QString::fromStdString(id), site);
  // findData gives -1 when no entry carries the stored index, and the first entry is shown then.
  // With no sites at all the current index stays -1, and the take leaves DefaultRadar untouched.
  bindings_.push_back({[this] {
                         const int row = DefaultRadarList->findData(ProgramSettings.DefaultRadar);
                         DefaultRadarList->setCurrentIndex(std::max(row, 0));
                       },
                       [this] {
                         if (DefaultRadarList->currentIndex() >= 0)
                           ProgramSettings.DefaultRadar = DefaultRadarList->currentData().toInt();
                       }});
  general->addRow("Default Radar: ", DefaultRadarList);
  auto* defaultView = new QPushButton("Set Current View as Default");
  connect(defaultView, &QPushButton::clicked, this, &TFrmOptions::SetCurrentViewAsDefault);
  general->addRow(defaultView);
  auto* deadBuoys = new QCheckBox("Hide Dead Buoys");
  // This box has no binding: it starts unchecked in a new window, and its state is not written to
  // the record. Its hook takes an argument, so it is tested here instead of going through Run.
  connect(deadBuoys, &QCheckBox::toggled, this, [this](bool On) {
    if (hooks_.HideDeadBuoys)
      hooks_.HideDeadBuoys(On);
    Run(hooks_.DrawFrame);
  });
  general->addRow(deadBuoys);
  left->addWidget(Group("General", general));
  auto* markers = new QPushButton("Delete All Markers");
  connect(markers, &QPushButton::clicked, this, &TFrmOptions::DeleteAllMarkers);
  left->addWidget(markers);
  left->addStretch();

  auto* ortho = new QFormLayout;
  ortho->addRow(Check("Automatically load at launch", &TProgramSettings::OrthoAutoLoad));
  ortho->addRow(Check("Only load BMNG imagery", &TProgramSettings::OrthoBmngOnly));
  auto* month = new QComboBox;
  for (const char* name : Months)
    month->addItem(name);
  // A stored month outside the list is moved to the nearest end, so 12 shows as Dec (11) and -1 as
  // Jan (0). Without this the box would show no month and the take would store -1.
  bindings_.push_back(
      {[month] { month->setCurrentIndex(std::clamp(ProgramSettings.BmngMonth, 0, 11)); },
       [month] { ProgramSettings.BmngMonth = month->currentIndex(); }});
  ortho->addRow("BMNG Month:", month);
  auto* clear = new QPushButton("Clear Cache");
  connect(clear, &QPushButton::clicked, this, &TFrmOptions::ClearCacheClick);
  ortho->addRow(clear);
  right->addWidget(Group("Orthoimagery Settings", ortho));

  auto* files = new QVBoxLayout;
  auto* apply = new QPushButton("Apply settings from file...");
  auto* save = new QPushButton("Save settings to file...");
  connect(apply, &QPushButton::clicked, this, &TFrmOptions::ApplySettingsFromFile);
  connect(save, &QPushButton::clicked, this, &TFrmOptions::SaveSettingsToFile);
  files->addWidget(apply);
  files->addWidget(save);
  right->addWidget(Group("Settings Configuration File", files));
  right->addStretch();
  return page;
}

QWidget* TFrmOptions::AdvisoryPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  AdvisoryList = new QTreeWidget;
  AdvisoryList->setColumnCount(2);
  AdvisoryList->setHeaderLabels({"Name", "Color"});
  AdvisoryList->setRootIsDecorated(false);
  // The row number is the advisory code. Selecting, coloring and repainting all rely on this, so
  // the list must hold one row per code and must not be sorted.
  for (int code = 0; code < AdvisoryColorCount; ++code) {
    std::string name = AdvisoryName(code);
    // Blanks are removed from the shown name, so a name like "Flood Warning" would appear as
    // "FloodWarning". The code is found by row, not by this text.
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    // The item adds itself to the tree given as its parent, which then owns it; that is why the
    // pointer is not kept.
    new QTreeWidgetItem(AdvisoryList, {QString::fromStdString(name), QString()});
  }
  AdvisoryList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  AdvisoryColorPanel = new TColorPanel("Choose color...", hooks_.PickColor);
  // Selecting a row puts its stored color into the panel as the starting point for a new choice.
  // With no current item the index is -1 and the panel keeps its color.
  connect(AdvisoryList, &QTreeWidget::currentItemChanged, this, [this] {
    const int code = AdvisoryList->indexOfTopLevelItem(AdvisoryList->currentItem());
    if (code >= 0 && code < AdvisoryColorCount)
      AdvisoryColorPanel->SetColor(
          TripleToColor(ProgramSettings.AdvisoryColors[std::size_t(code)]));
  });
  auto* apply = new QPushButton("Apply new color");
  auto* reset = new QPushButton("Reset colors to default");
  connect(apply, &QPushButton::clicked, this, &TFrmOptions::ApplyAdvisoryColor);
  connect(reset, &QPushButton::clicked, this, &TFrmOptions::ResetAdvisoryColors);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AdvisoryColorPanel);
  buttons->addWidget(apply);
  buttons->addWidget(reset);
  layout->addWidget(AdvisoryList);
  layout->addLayout(buttons);
  // Nothing is taken back on close, because ApplyAdvisoryColor and ResetAdvisoryColors write the
  // colors into the record directly.
  bindings_.push_back({[this] { RepaintAdvisoryList(); }, [] {}});
  return page;
}

// ---- Loading and taking -----------------------------------------------------------------------

void TFrmOptions::LoadSettings() {
  // While this flag is set the live check boxes ignore their own change signals, so loading
  // neither writes to the record nor redraws the map.
  loading_ = true;
  for (const TBinding& binding : bindings_)
    binding.Load();
  // Needed besides the slider's signal, which is not sent when the value does not change. A new
  // slider already stands at 1, so a stored rate of 1 would leave the caption empty.
  RepaintLabel->setText(QString("Repaint Rate: %1 FPS").arg(RepaintBar->value()));
  ShowBackgroundColor();
  loading_ = false;
}

// Writes back every bound control whether or not the user touched it. The controls must therefore
// have been loaded first, or the initial states of new controls would replace the stored settings;
// the constructor and showEvent see to that.
void TFrmOptions::TakeSettingsFromOptions() {
  for (const TBinding& binding : bindings_)
    binding.Take();
}

// The color goes to two places: the record, from which it is saved, and SetBackgroundColor for the
// map. Both are set before the panel is refreshed and the frame drawn, as ShowBackgroundColor
// reads the color back through GetBackgroundColor.
void TFrmOptions::UseBackgroundColor(TColorTriple Color) {
  ProgramSettings.BackgroundColor = Color;
  SetBackgroundColor(Color);
  ShowBackgroundColor();
  Run(hooks_.DrawFrame);
}

// Shows what GetBackgroundColor reports and not the field in the record, so the panel and the R,
// G, B text follow the color the map uses.
void TFrmOptions::ShowBackgroundColor() {
  TColorTriple c;
  GetBackgroundColor(c);
  backgroundPanel_->SetColor(TripleToColor(c));
  backgroundRgb_->setText(QString("R: %1  G: %2  B: %3").arg(c.R).arg(c.G).arg(c.B));
}

// The color is painted as the background of column 1, whose text is empty. This relies on
// AdvisoryPage having made a row for each code.
void TFrmOptions::RepaintAdvisoryList() {
  for (int code = 0; code < AdvisoryColorCount; ++code)
    AdvisoryList->topLevelItem(code)->setBackground(
        1, ToQColor(ProgramSettings.AdvisoryColors[std::size_t(code)]));
}

// Loading again on each show brings in changes made to the record while the window was closed.
// Otherwise the next close would write the old control values over them.
void TFrmOptions::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (Event->spontaneous())
    return;  // restored from its icon: what is being edited stays as it is
  LoadSettings();
}

// The order matters: the controls are taken into the record first, so that applying, writing and
// updating the shape layers all work with the new values. A failed write gives a message but does
// not keep the window open, and the settings stay in use.
void TFrmOptions::closeEvent(QCloseEvent* Event) {
  TakeSettingsFromOptions();
  ApplySettings();
  WriteSettingsOrSayWhy();
  Run(hooks_.UpdateShapeLayers);
  QWidget::closeEvent(Event);
}

// ---- Actions ----------------------------------------------------------------------------------

void TFrmOptions::UpdateBackgroundClick() {
  const std::string image = BackgroundImageEdit->text().toStdString();
  const std::string georeference = GeoreferenceEdit->text().toStdString();
  bool failed = false;
  // The two paths are checked independently: a usable one is stored even if the other is refused.
  // Each stored text has its length kept in a field beside it, so both must change together.
  if (UsablePath(image)) {
    ProgramSettings.BackgroundImage = image;
    ProgramSettings.BackgroundImageLength = std::uint8_t(image.size() % 256);
  } else {
    ShowMessage("Image file path invalid");
    failed = true;
  }
  if (UsablePath(georeference)) {
    ProgramSettings.GeoreferenceFile = georeference;
    ProgramSettings.GeoreferenceFileLength = std::uint8_t(georeference.size() % 256);
  } else {
    ShowMessage("Georeference file path invalid");
    failed = true;
  }
  // A refused path switches the radio to Default before the choice is read from it below. A custom
  // background is thus stored only when both files were usable in this click.
  if (failed)
    DefaultBackgroundRadio->setChecked(true);
  ProgramSettings.DefaultBackground = DefaultBackgroundRadio->isChecked();
  ProgramSettings.AlphaKey =
      MakeColorTriple(std::uint8_t(alphaKey_[0]->value()), std::uint8_t(alphaKey_[1]->value()),
                      std::uint8_t(alphaKey_[2]->value()));
  // Written at once rather than on close, since the new background is meant for the next start of
  // the program.
  WriteSettingsOrSayWhy();
}

void TFrmOptions::UpdateLogoClick() {
  const std::string path = LogoPathEdit->text().toStdString();
  bool failed = false;
  if (UsablePath(path)) {
    ProgramSettings.LogoFile = path;
    ProgramSettings.LogoFileLength = std::uint8_t(path.size() % 256);
  } else {
    ShowMessage("Image file path invalid");
    failed = true;
  }
  // Left, then top; a value read before the failing one is kept.
  double left = 0, top = 0;
  // The top value is read only if the left one converted, so a click gives at most one message
  // about coordinates. With left "0.5" and top "x", LogoLeft becomes 0.5, LogoTop keeps its old
  // value and the default logo is chosen.
  const bool leftRead = TryStrToFloat(LogoLeftEdit->text().toStdString(), left);
  if (leftRead)
    ProgramSettings.LogoLeft = left;
  const bool topRead = leftRead && TryStrToFloat(LogoTopEdit->text().toStdString(), top);
  if (topRead)
    ProgramSettings.LogoTop = top;
  if (!topRead) {
    ShowMessage("Invalid logo coordinates");
    failed = true;
  }
  // Any failure, in the path or in the coordinates, falls back to the default logo; as with the
  // background, the radio is set before it is read.
  if (failed)
    DefaultLogoRadio->setChecked(true);
  ProgramSettings.DefaultLogo = DefaultLogoRadio->isChecked();
  WriteSettingsOrSayWhy();
  // Run last, when the record already holds the new path, position and choice, so that the logo is
  // loaded before the frame that shows it.
  Run(hooks_.LoadCustomLogo);
  Run(hooks_.DrawFrame);
}

void TFrmOptions::ApplySettingsFromFile() {
  const std::string file = hooks_.OpenFileName("", SettingsFilter);
  if (file.empty())
    return;
  try {
    // There are three outcomes. False ends here with controls and record as they were; success
    // goes on to reload the controls; a failure to store the imported record is reported below and
    // goes on to the reload as well.
    if (!ImportSettingsFile(file, true)) {
      ShowMessage(
          "The settings file could not be read as a whole settings record; nothing was "
          "changed.");
      return;
    }
  } catch (const EInOutError& error) {
    // The imported record is in use all the same; only storing it failed.
    ShowMessage(SettingsWriteFailure(error.what()));
    ApplySettings();
  }
  // The controls still show the settings from before the import. Without this reload, closing the
  // window would take them back and undo the import.
  LoadSettings();
}

void TFrmOptions::SaveSettingsToFile() {
  const std::string file = hooks_.SaveFileName(SettingsFilter);
  if (file.empty())
    return;
  // What the controls show now is saved, so they are taken first. The chosen file is a copy of the
  // program's own settings file, which therefore has to be written successfully before it is
  // copied; otherwise the copy would hold older settings.
  TakeSettingsFromOptions();
  ApplySettings();
  if (!WriteSettingsOrSayWhy())
    return;
  std::error_code error;
  // An existing file of that name is replaced. The error code variant is used so that a full disk
  // or a forbidden folder leads to the message below and not to an exception.
  fs::copy_file(WritableTwin(SettingsFileName), file, fs::copy_options::overwrite_existing, error);
  if (error)
    ShowMessage("Error: the settings could not be saved to " + file + ": " + error.message());
}

void TFrmOptions::ClearCacheClick() {
  // Called without testing the hook, because WithStandardDialogs has filled it in when the caller
  // gave none. Any answer but yes leaves the cache alone.
  if (!hooks_.Confirm("Are you sure you want to clear the background data cache?"))
    return;
  if (!ClearCacheFolder(hooks_.ImageryCacheFolder))
    ShowMessage("Error: the imagery cache folder could not be cleared.");
}

void TFrmOptions::SetCurrentViewAsDefault() {
  // The centre's Y goes in with its sign turned: a ViewCenterY of 12 is converted as -12. View and
  // zoom change only the record here and reach the settings file with the next write, at the
  // latest when this window is closed.
  ProgramSettings.DefaultView =
      MapPointToGeo({MapView.ViewCenterX, -MapView.ViewCenterY, 0}, false);
  ProgramSettings.DefaultZoom = float(MapView.MapScale);
}

void TFrmOptions::DeleteAllMarkers() {
  // The list is emptied before the hooks run, so that the save stores the empty list and the frame
  // is drawn without markers.
  UserListsState.Markers.clear();
  Run(hooks_.SaveMarkers);
  Run(hooks_.DrawFrame);
}

void TFrmOptions::ApplyAdvisoryColor() {
  // With no row selected the index is -1 and nothing happens. Otherwise the panel's color is
  // stored under the row's code; it reaches the settings file with the next write, such as on
  // close.
  const int code = AdvisoryList->indexOfTopLevelItem(AdvisoryList->currentItem());
  if (code < 0 || code >= AdvisoryColorCount)
    return;
  ProgramSettings.AdvisoryColors[std::size_t(code)] = ColorToTriple(AdvisoryColorPanel->Color());
  RepaintAdvisoryList();
}

void TFrmOptions::ResetAdvisoryColors() {
  // Replaces the whole set of colors in the record, including those applied earlier in this
  // session, and then repaints the rows to match.
  ProgramSettings.AdvisoryColors = ParseAdvisoryColors(DefaultAdvisoryColorsText);
  RepaintAdvisoryList();
}

}  // namespace sq

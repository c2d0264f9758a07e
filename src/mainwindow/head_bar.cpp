/*
 * Builds the row of radar, satellite and model controls and turns their signals into map state,
 * layer settings and product loads. The model lists depend on each other: a new model refills the
 * region, product, hour and run boxes from index files, and under NDFD the region then decides the
 * products and the product its hours. Fill keeps a box silent while it is refilled, so a handler
 * has to call the next step itself. Choice reads the controls back, and LoadChoice checks that
 * choice, stores it as item settings and then loads the product. The constructor puts in starting
 * entries; Initialise replaces them once the radar sites are known.
 */
#include "mainwindow/head_bar.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <filesystem>

#include "engine/map_overlays.h"
#include "foundations/map_data.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/keyboard.h"
#include "mainwindow/map_clicks.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "models/product_catalogue.h"
#include "mainwindow/wrapping_row_layout.h"
#include "panels/map_controls.h"

namespace sq {

namespace {

// With GoesRangeItems this names the catalogue entries that the GOES range switch writes to: items
// 0 to 5 of category 7.
constexpr int GoesCategory = 7;
constexpr int GoesRangeItems = 6;
// The region number Choice reports for GFS "Full coverage" in place of the box's index, so that it
// does not shift with the number of lines in regions.dat.
constexpr int GfsFullCoverage = 19;
constexpr int ProductListWidth = 340;

// The lines of an index list; a list that cannot be opened raises EInOutError, so the box it
// was meant for keeps its entries.
std::vector<std::string> ListLines(const std::string& File) {
  TTextFile file;
  file.Open(File);
  std::vector<std::string> lines;
  for (std::string line; file.ReadLine(line);)
    lines.push_back(line);
  // Trailing empty lines would show as blank entries at the end of a box. Empty lines between
  // entries stay, since dropping one would shift the index of those after it.
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  return lines;
}

// Runs a handler of the model group; a list file it cannot read is reported to the user and
// ends the handler where it failed.
void ReportingListErrors(const std::function<void()>& Handler) {
  // Boxes filled before the unreadable list keep their new entries, and an exception of another
  // type passes through to the caller.
  try {
    Handler();
  } catch (const EInOutError& error) {
    ShowMessage(error.what());
  }
}

std::string Text(const QComboBox* Box) { return Box->currentText().toStdString(); }

// Fills the box with Lines and selects Wanted when it is among them, else entry Fallback.
void Fill(QComboBox* Box, const std::vector<std::string>& Lines, const std::string& Wanted,
          int Fallback) {
  // Without the blocker, clearing, adding and selecting would each run the box's change handler on
  // a half-filled list. A caller that needs the dependent boxes refreshed must do so itself, as
  // ModelChanged does by calling RegionChanged.
  const QSignalBlocker quiet(Box);
  Box->clear();
  for (const std::string& line : Lines)
    Box->addItem(WidgetText(line));
  const int found = Box->findText(WidgetText(Wanted));
  // The fallback is held inside the list: fallback 1 with a single line selects entry 0, and with
  // no lines at all the result is -1, no selection.
  Box->setCurrentIndex(found >= 0 ? found : std::min(Fallback, Box->count() - 1));
}

constexpr int ProductBoxMaximumWidth = 260;

// Tells a layer that is switched on but has nothing to show; a layer without objects counts as
// showing nothing.
bool AnyItemVisible(const TMapShapeLayer& Layer) {
  return std::ranges::any_of(Layer.Objects(), [](const TShapeObject& Object) {
    return std::ranges::any_of(Object, [](const TShapeItem& Item) { return Item.Visible; });
  });
}

// A QLabel sends no click signal, so these switches depend on the event filter installed on them
// to see the mouse press. They start red, as off, until StyleLayerButton sets them.
QLabel* SwitchLabel(const char* Caption, QWidget* Parent) {
  auto* label = new QLabel(Caption, Parent);
  label->setFrameShape(QFrame::Panel);
  label->setStyleSheet("color: red");
  return label;
}

// The layer stays owned by BaseLayersState, and the result is null while it has not been made, so
// callers check it.
TMapShapeLayer* PointLayer(TPointLayerKind Kind) {
  switch (Kind) {
    case TPointLayerKind::RadarSitePoints: return BaseLayersState.RadarSitesLayer.get();
    case TPointLayerKind::StationPoints: return BaseLayersState.StationsLayer.get();
    case TPointLayerKind::BuoyPoints: return BaseLayersState.BuoysLayer.get();
  }
  return nullptr;
}

}  // namespace

// Two groups, the radar and satellite choices and the model data: where the window is too narrow
// for both on one line, the model data goes on in a line of its own.
THeadBarControls::THeadBarControls(QWidget* Parent) : QWidget(Parent) {
  auto* groups = new TWrappingRowLayout(this, 12);
  groups->setContentsMargins(4, 0, 4, 0);
  // Shared by the three helpers below: startGroup points it at the new group's layout, and label
  // and add append there. A group must therefore be started before anything is added.
  QHBoxLayout* row = nullptr;
  auto startGroup = [&] {
    auto* group = new QWidget(this);
    row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    groups->addWidget(group);
  };
  auto label = [&](const char* Caption) {
    auto* text = new QLabel(Caption, this);
    text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(text);
  };
  auto add = [&](QWidget* Widget) {
    // Without keyboard focus a clicked control leaves the arrow and letter keys to the map. The
    // product box is the exception and gets its own policy after it has been added.
    Widget->setFocusPolicy(Qt::NoFocus);
    row->addWidget(Widget);
    return Widget;
  };
  startGroup();
  label("Current Radar:");
  RadarSiteBox = static_cast<QComboBox*>(add(new QComboBox(this)));
  // A starting entry until Initialise fills in the sites. No signal is connected yet, so adding it
  // runs no handler.
  RadarSiteBox->addItem("KBOX");
  RadarBtn = SwitchLabel("Radars (R)", this);
  ObsBtn = SwitchLabel("Stations (O)", this);
  BuoysBtn = SwitchLabel("Buoys (B)", this);
  for (QLabel* button : {RadarBtn, ObsBtn, BuoysBtn}) {
    add(button)->installEventFilter(this);
  }
  label("GOES Range:");
  // Adding a radio button to the row moves it under the group's widget. Radio buttons exclude each
  // other within one parent, so this pair and the region pair in the other group are switched
  // independently.
  FullSatellite = static_cast<QRadioButton*>(add(new QRadioButton("Full Sat.", this)));
  CustomSatellite = static_cast<QRadioButton*>(add(new QRadioButton("Custom", this)));
  FullSatellite->setChecked(true);
  CustomSatelliteButton = static_cast<QPushButton*>(add(new QPushButton("Custom", this)));
  startGroup();
  label("Model Data:");
  ModelBox = static_cast<QComboBox*>(add(new QComboBox(this)));
  // An entry's index is the model number that is compared with ChoiceNdfd, ChoiceGfs and ChoiceNam
  // and used as the catalogue item, so the order must match those constants.
  for (const char* model : {"NDFD", "GFS", "NAM", "RAP"})
    ModelBox->addItem(model);
  RegionBox = static_cast<QComboBox*>(add(new QComboBox(this)));
  // Has no caption because it stands for the region box beside it, as against the custom region.
  RegionChoice = static_cast<QRadioButton*>(add(new QRadioButton(this)));
  RegionChoice->setChecked(true);
  CustomRegion = static_cast<QRadioButton*>(add(new QRadioButton("Custom", this)));
  CustomRegionButton = static_cast<QPushButton*>(add(new QPushButton("Custom", this)));
  ProductBox = static_cast<QComboBox*>(add(new QComboBox(this)));
  // The product list is long: it takes the keyboard, and typing drops it down to search it.
  ProductBox->setFocusPolicy(Qt::StrongFocus);
  // Makes IsTextBox count this box as one that is typed into although it is not editable, so a
  // letter typed to search the list does not also run a map shortcut such as R for the radars.
  ProductBox->setProperty(TypedIntoProperty, true);
  ProductBox->installEventFilter(this);
  // The drop-down is a window of its own; watching it lets eventFilter set its width each time it
  // opens.
  productList_ = ProductBox->view()->window();
  productList_->installEventFilter(this);
  // The boxes grow with their lists, which change with the model and region: an hour ("+384h")
  // is never cut, a product name ("Mean Sea Level Pressure") not where the row has room.
  ProductBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  ProductBox->setMaximumWidth(ProductBoxMaximumWidth);
  label("Out to Hr:");
  HourBox = static_cast<QComboBox*>(add(new QComboBox(this)));
  HourBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  HourBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  HourBox->addItem("00");
  label("Model run:");
  RunBox = static_cast<QComboBox*>(add(new QComboBox(this)));
  // "Latest (18Z)" names the newest run's hour: the box grows to show it whole.
  RunBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  RunBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  RunBox->addItem("Latest");
  AnimationBox = static_cast<QCheckBox*>(add(new QCheckBox("Animation", this)));
  ContoursBox = static_cast<QCheckBox*>(add(new QCheckBox("Contours", this)));
  // Stays off until ModelChanged enables it for a model other than NDFD.
  ContoursBox->setEnabled(false);
  LoadButton = static_cast<QPushButton*>(add(new QPushButton("Load", this)));

  // Looks the site up by its id, since the signal carries the text. An id found in no site leaves
  // both indices as they were.
  connect(RadarSiteBox, &QComboBox::currentTextChanged, this, [this](const QString& Id) {
    for (std::size_t site = 0; site < MapDataState.RadarSites.size(); ++site)
      if (MapDataState.RadarSites[site].SiteId == Id.toStdString())
        currentSite_ = MapOverlayState.SweepSiteIndex = std::int32_t(site);
  });
  // The clicked signal comes from the user's click and not from setChecked, so selecting "Full
  // Sat." above writes no settings.
  connect(FullSatellite, &QRadioButton::clicked, this, [this] { SetGoesRange(false); });
  connect(CustomSatellite, &QRadioButton::clicked, this, [this] { SetGoesRange(true); });
  connect(CustomSatelliteButton, &QPushButton::clicked, this,
          [] { StartRangePick(MapOverlayState.SatelliteRange); });
  connect(CustomRegionButton, &QPushButton::clicked, this,
          [] { StartRangePick(MapOverlayState.ModelRegion); });
  // The box handlers are connected after the starting entries are in, because the first entry
  // added to an empty box already announces a change and would set off reading the index files.
  connect(ModelBox, &QComboBox::currentIndexChanged, this,
          [this] { ReportingListErrors([this] { ModelChanged(); }); });
  connect(RegionBox, &QComboBox::currentIndexChanged, this,
          [this] { ReportingListErrors([this] { RegionChanged(); }); });
  connect(ProductBox, &QComboBox::currentIndexChanged, this,
          [this] { ReportingListErrors([this] { ProductChanged(); }); });
  connect(HourBox, &QComboBox::currentIndexChanged, this,
          [this] { ReportingListErrors([this] { HourOrAnimationChanged(); }); });
  connect(AnimationBox, &QCheckBox::clicked, this,
          [this] { ReportingListErrors([this] { HourOrAnimationChanged(); }); });
  connect(LoadButton, &QPushButton::clicked, this, [this] { LoadChoice(); });
}

// Name may carry a subfolder, as in "gfs/hours.dat".
std::string THeadBarControls::IndexFile(const std::string& Name) const {
  return ProgramFolder() + "/data/model_indices/" + Name;
}

// Being a QPointer, it reads as null again once the widget has been deleted.
QPointer<THeadBarControls> HeadBarControls;

void THeadBarControls::Initialise() {
  std::vector<std::string> sites;
  for (const TWSR88DRadar& site : MapDataState.RadarSites)
    sites.push_back(site.SiteId);
  // Table order, so that an item's index is its radar number; the first site stands until the
  // settings' default radar is selected.
  Fill(RadarSiteBox, sites, "", 0);
  // Fill announces no change, so the handler that normally keeps this index has not run.
  currentSite_ = 0;
  // A layer that has not been made is skipped, and its switch keeps the red of its construction.
  for (TPointLayerKind kind : {TPointLayerKind::RadarSitePoints, TPointLayerKind::StationPoints,
                               TPointLayerKind::BuoyPoints})
    if (const TMapShapeLayer* layer = PointLayer(kind))
      StyleLayerButton(kind, layer->Visible);
  // The region box is filled first because ModelChanged reads its text to keep the selection. With
  // NDFD as the first model, that call goes on through RegionChanged and ProductChanged, which
  // fills the products and hours too.
  ReportingListErrors([this] {
    Fill(RegionBox, ListLines(IndexFile("regions.dat")), "", 1);
    ModelChanged();
  });
}

void THeadBarControls::FollowVisibilityOf(QWidget* Bar) {
  followed_ = Bar;
  // Asks for the explicit hidden state: isVisible would also be false for a bar whose window has
  // simply not been shown yet.
  setHidden(Bar->isHidden());
  Bar->installEventFilter(this);
}

bool THeadBarControls::eventFilter(QObject* Watched, QEvent* Event) {
  // The ToParent events tell of Bar itself being shown or hidden, whether or not its window is on
  // screen; plain show and hide events also come with the window's own changes.
  if (Watched == followed_ &&
      (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::HideToParent))
    setVisible(Event->type() == QEvent::ShowToParent);
  if (Watched == productList_ && Event->type() == QEvent::Show)
    SizeProductList();
  // Keys whose text is blank, such as space and Enter, do not open the list. The key is not
  // consumed here, so the box still receives it for its own search.
  if (Watched == ProductBox && Event->type() == QEvent::KeyPress &&
      !static_cast<QKeyEvent*>(Event)->text().trimmed().isEmpty() &&
      !ProductBox->view()->isVisible())
    ProductBox->showPopup();
  if (Event->type() == QEvent::MouseButtonPress) {
    if (Watched == RadarBtn)
      ToggleLayer(TPointLayerKind::RadarSitePoints);
    else if (Watched == ObsBtn)
      ToggleLayer(TPointLayerKind::StationPoints);
    else if (Watched == BuoysBtn)
      ToggleLayer(TPointLayerKind::BuoyPoints);
  }
  // The base class returns false, so each watched event still reaches its widget after the work
  // above.
  return QWidget::eventFilter(Watched, Event);
}

// Flips the layer, its switch and the picture together. Nothing happens while the layer has not
// been made, so the switch cannot show a state that no layer has.
void THeadBarControls::ToggleLayer(TPointLayerKind Kind) {
  TMapShapeLayer* layer = PointLayer(Kind);
  if (!layer)
    return;
  layer->Visible = !layer->Visible;
  StyleLayerButton(Kind, layer->Visible);
  if (FrmMap)
    FrmMap->RenderMapFrame(true, false, false);
  // The layer stays on; the message explains why switching it on changed nothing on the map.
  if (Kind == TPointLayerKind::BuoyPoints && layer->Visible && !AnyItemVisible(*layer))
    ShowMessage(
        "No buoy is shown: \"Hide Dead Buoys\" hides every buoy that the buoy list does "
        "not name, and the buoy list names none or could not be downloaded.");
}

// Changes just the look of the label, so the caller must have set the layer's Visible itself.
void THeadBarControls::StyleLayerButton(TPointLayerKind Kind, bool On) {
  QLabel* button = Kind == TPointLayerKind::RadarSitePoints ? RadarBtn
                   : Kind == TPointLayerKind::StationPoints ? ObsBtn
                                                            : BuoysBtn;
  button->setStyleSheet(On ? "color: lime" : "color: red");
  button->setFrameShadow(On ? QFrame::Sunken : QFrame::Raised);
}

// An index outside the box is ignored, so -1 changes nothing. Before Initialise the box holds one
// entry, and 0 is then the single index accepted.
void THeadBarControls::SelectRadarSite(int Site) {
  if (Site < 0 || Site >= RadarSiteBox->count())
    return;
  RadarSiteBox->setCurrentIndex(Site);
  // Set here too: selecting the item already shown announces no change.
  currentSite_ = MapOverlayState.SweepSiteIndex = Site;
}

int THeadBarControls::CurrentRadarSite() const { return currentSite_; }

// Stores "-1" for a custom range and "0" for the full one in each GOES entry that exists. It
// neither loads nor redraws.
void THeadBarControls::SetGoesRange(bool Custom) {
  for (int item = 0; item < GoesRangeItems; ++item)
    if (TWeatherProductCategoryItem* entry = CatalogueItem(GoesCategory, item))
      SetLayerSetting(entry->Settings, "customarea", Custom ? "-1" : "0", false, 4);
}

void THeadBarControls::ModelChanged() {
  const int model = ModelBox->currentIndex();
  ContoursBox->setEnabled(model != ChoiceNdfd);
  // Taken before the lists are refilled, so that a region the new model also offers stays
  // selected.
  const std::string region = Text(RegionBox);
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  if (model == ChoiceNdfd) {
    // NDFD offers no choice of run: the disabled box shows its one entry.
    Fill(RunBox, {"Latest"}, "", 0);
    RunBox->setEnabled(false);
    CustomRegion->setEnabled(false);
    Fill(RegionBox, ListLines(IndexFile("regions.dat")), region, 1);
    // Called by hand because the refill above was silent; it fills the product box and, through
    // ProductChanged, the hours.
    RegionChanged();
  } else if (model == ChoiceGfs) {
    RunBox->setEnabled(true);
    OfferGfsRuns();
    CustomRegion->setEnabled(true);
    Fill(HourBox, ListLines(IndexFile("gfs/hours.dat")), "", 0);
    // The hour box has just been set to its first entry, so the animation box alone decides which
    // caption list applies here.
    const bool zeroHour = !AnimationBox->isChecked();
    Fill(ProductBox,
         ListLines(IndexFile(zeroHour ? "gfs/0hr_captions.dat" : "gfs/6hr_captions.dat")), "", 0);
    zeroHourCaptions_ = zeroHour;
    std::vector<std::string> regions = ListLines(IndexFile("regions.dat"));
    // Added behind the regions read from the file, which keeps their indices unchanged. Choice
    // recognises this entry by its text.
    regions.push_back("Full coverage");
    Fill(RegionBox, regions, region, 0);
  } else {
    const std::string folder = model == ChoiceNam ? "nam/" : "rap/";
    CustomRegion->setEnabled(false);
    RunBox->setEnabled(true);
    Fill(RegionBox, {"Full coverage"}, region, 0);
    Fill(ProductBox, ListLines(IndexFile(folder + "captions.dat")), "", 0);
    Fill(HourBox, ListLines(IndexFile(folder + "hours.dat")), "", 0);
    Fill(RunBox, model == ChoiceNam ? NamRunList(now) : RapRunList(now), "", 0);
  }
  // A "Custom" button left checked while disabled would still make Choice report a custom area, so
  // the selection goes back to the region box.
  if (!CustomRegion->isEnabled())
    RegionChoice->setChecked(true);
}

// The models' captions are long: their list drops down wider than the box; NDFD's is the box's
// width.
void THeadBarControls::SizeProductList() {
  // Decided at each opening, since both the model and the width of the box may have changed since
  // the last one.
  productList_->setFixedWidth(ModelBox->currentIndex() == ChoiceNdfd ? ProductBox->width()
                                                                     : ProductListWidth);
}

// Does nothing under the other models, whose run lists come from elsewhere and would be
// overwritten.
void THeadBarControls::OfferGfsRuns() {
  if (ModelBox->currentIndex() != ChoiceGfs)
    return;
  std::vector<std::string> runs{MapState.ModelRunLatest};
  runs.insert(runs.end(), MapState.ModelRuns.begin(), MapState.ModelRuns.end());
  // The selected text is copied before Fill clears the box, and the run is found again by that
  // text, so it stays selected even when newer runs have moved it to another index.
  Fill(RunBox, runs, Text(RunBox), 0);
}

// Matters for NDFD alone, where each region has its own products; the other models' product lists
// do not depend on the region.
void THeadBarControls::RegionChanged() {
  if (ModelBox->currentIndex() != ChoiceNdfd)
    return;
  // The index picks the sector code, so the lines of regions.dat must stand in the order of
  // NdfdSectorCodes. Without a selection, -1 becomes sector 0, and an index past the table becomes
  // its last sector.
  const int region = std::clamp(RegionBox->currentIndex(), 0, int(NdfdSectorCodes.size()) - 1);
  const TNdfdProducts products = NdfdRegionProducts(ListLines(IndexFile("ndfd/ndfd.dat")),
                                                    ListLines(IndexFile("ndfd/product_names.dat")),
                                                    NdfdSectorCodes[std::size_t(region)]);
  // Runs parallel to the captions filled in next: entry 3 names the hour list of the product at
  // index 3. Both must be replaced together.
  ndfdProductFiles_ = products.Files;
  Fill(ProductBox, products.Captions, Text(ProductBox), 0);
  // Fill was silent, so the hours are refreshed by hand; a region without products leaves the hour
  // box as it was.
  if (ProductBox->count() > 0)
    ProductChanged();
}

void THeadBarControls::ProductChanged() {
  const int product = ProductBox->currentIndex();
  // The index is checked against the file names as well as for -1, because it is about to be used
  // in that list.
  if (ModelBox->currentIndex() != ChoiceNdfd || product < 0 ||
      std::size_t(product) >= ndfdProductFiles_.size())
    return;
  const std::string hours =
      IndexFile("ndfd/hours/" + ndfdProductFiles_[std::size_t(product)] + ".dat");
  // With the error code the check does not throw: a path that cannot be examined counts as
  // missing, and the hour box keeps its entries.
  std::error_code error;
  if (!std::filesystem::exists(hours, error))
    return;
  // The box takes the product's hours, none when its list is empty: hours of another product
  // would be no choice for this one.
  const std::vector<std::string> lines = ListLines(hours);
  // An hour the new product also offers stays selected, else the last one is taken: five lines
  // give index 4, an empty list gives -1.
  Fill(HourBox, lines, Text(HourBox), int(lines.size()) - 1);
}

// GFS has separate captions for the zero hour and for later hours, so the product box is refilled
// when the hour or the animation switch moves from one list to the other.
void THeadBarControls::HourOrAnimationChanged() {
  if (ModelBox->currentIndex() != ChoiceGfs)
    return;
  const bool wanted = GfsZeroHourCaptionsWanted(AnimationBox->isChecked(), HourBox->currentIndex());
  if (wanted == zeroHourCaptions_)
    return;
  Fill(ProductBox, ListLines(IndexFile(wanted ? "gfs/0hr_captions.dat" : "gfs/6hr_captions.dat")),
       Text(ProductBox), 0);
  // Set after the refill: if the list cannot be read, the exception leaves both the box and this
  // flag as they were, still in agreement.
  zeroHourCaptions_ = wanted;
}

// Reads the controls without changing them, so it may be called at any time.
TModelChoice THeadBarControls::Choice() const {
  TModelChoice choice;
  choice.Model = ModelBox->currentIndex();
  choice.Region = RegionBox->currentIndex();
  if (choice.Model == ChoiceGfs && RegionBox->currentText() == "Full coverage")
    choice.Region = GfsFullCoverage;
  // Product and hour report 0 when nothing is selected, while the region and the run index may
  // come through as -1.
  choice.Product = std::max(ProductBox->currentIndex(), 0);
  choice.Hour = std::max(HourBox->currentIndex(), 0);
  choice.RunIndex = RunBox->currentIndex();
  choice.RunText = Text(RunBox);
  choice.Animation = AnimationBox->isChecked();
  // A tick left over from another model does not count while the box is disabled, as it is under
  // NDFD.
  choice.Contours = ContoursBox->isEnabled() && ContoursBox->isChecked();
  choice.CustomArea = CustomRegion->isChecked();
  // The picked corners go along even when no custom area is chosen; CustomArea says whether that
  // is the case.
  const TRegionPick& pick = MapOverlayState.ModelRegion;
  choice.Anchor = {pick.Anchor.X, pick.Anchor.Y};
  choice.Corner = {pick.Corner.X, pick.Corner.Y};
  choice.ZeroHourCaptions = zeroHourCaptions_;
  return choice;
}

void THeadBarControls::StoreModelChoice(int Category) {
  const TModelChoice choice = Choice();
  // The model number is also the item's number within the category. Without such an item nothing
  // is stored.
  TWeatherProductCategoryItem* item = CatalogueItem(Category, choice.Model);
  if (!item)
    return;
  for (const auto& [name, value] : ModelChoiceSettings(choice))
    SetLayerSetting(item->Settings, name, value, false, 0);
}

// The choice is stored before the load because the product is built from the item's settings. A
// choice with a problem is reported and leaves the stored settings untouched.
void THeadBarControls::LoadChoice() {
  const TModelChoice choice = Choice();
  if (const std::string problem = ModelChoiceProblem(choice); !problem.empty()) {
    ShowMessage(problem);
    return;
  }
  const int category = ModelChoiceCategory(choice);
  StoreModelChoice(category);
  // Without a map form the same product is loaded directly.
  if (FrmMap)
    FrmMap->LoadRequestedProduct(category, choice.Model);
  else
    LoadProduct(category, choice.Model, false, true);
}

}  // namespace sq

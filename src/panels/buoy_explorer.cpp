/*
 * Shows one buoy station's data: readings, a wind list, coloured strips and a photo. OpenStation
 * drops the previous station's records, reads which files the station offers and starts their
 * downloads. FileDownloaded then parses a finished file into its record list, sets the slider
 * range and redraws that group. Sliders and unit boxes only choose how held records are shown, so
 * moving them downloads nothing. The wind list is filled in a loop that lets events run, so
 * BuoyListStop and BuoyDownloadsStarted guard against work for a station that has been left.
 */
#include "panels/buoy_explorer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>

#include "foundations/conversions.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "net/services.h"
#include "panels/fitted_font.h"
#include "products/download.h"
#include "products/feed_times.h"

namespace sq {

namespace {

constexpr int WindowWidth = 890, WindowHeight = 694;
constexpr QRect PhotoPlace(559, 553, 319, 133);
// Follows the eight data slots 0 to 7. StartDownloads passes -(8 + 1) = -9 for it, and case 9 in
// FileDownloaded shows the photo.
constexpr int PhotoSlot = 8;
// Eight kinds but seven groups: the raw spectral data at index 3 has only a title and a button.
// Group numbers above 2 are therefore one lower than the kind's index here.
constexpr std::array<const char*, 8> KindCaptions{
    "Standard Meteorological Data", "Continuous Winds Data", "Spectral Wave Data",
    "Raw Spectral Wave Data",       "Ocean Current Data",    "General Oceanographic Data",
    "Solar Radiation Data",         "Tsunameter Data"};

QString Latin1(const std::string& Text) { return QString::fromLatin1(Text.c_str()); }

QLabel* MakeLabel(QWidget* Parent, const QString& Text, QRect Place) {
  auto* label = new QLabel(Text, Parent);
  label->setGeometry(Place);
  return label;
}

QSlider* MakeSlider(QWidget* Parent, QRect Place) {
  auto* slider = new QSlider(Qt::Horizontal, Parent);
  slider->setGeometry(Place);
  slider->setRange(0, 0);
  return slider;
}

std::string ObservationCaption(int Position, TDateTime Time) {
  return Position == 0 ? "Observations: Latest" : "Observations: " + FormatDateTime(Time);
}

std::string Lines(const std::vector<std::string>& Parts) {
  std::string text;
  for (const std::string& part : Parts)
    text += (text.empty() ? "" : "\n") + part;
  return text;
}

// The record a slider points at; nullptr when the list is empty.
template <typename Record>
const Record* At(const std::vector<Record>& Records, const QSlider* Slider) {
  // The clamp matters while slider and list are out of step: value 5 with three records gives
  // index 2. The pointer is good only until the list is next changed.
  if (Records.empty())
    return nullptr;
  return &Records[std::size_t(std::clamp(Slider->value(), 0, int(Records.size()) - 1))];
}

// The slider walks the records held, latest first.
template <typename Record>
void SetRange(QSlider* Slider, const std::vector<Record>& Records) {
  // A slider signals only when its value really changes. One that already stands at 0 stays quiet
  // here, so callers redraw by themselves afterwards.
  Slider->setRange(0, std::max(int(Records.size()) - 1, 0));
  Slider->setValue(0);
}

// Keeps one value per record for the strips: a reading that is not a number counts as 0 instead of
// being dropped, which would shift all later colours.
double NumberOrZero(const std::string& Text) {
  double value = 0;
  return TryStrToFloat(Text, value) ? value : 0;
}

}  // namespace

TFrmMapBuoy::TFrmMapBuoy(TBuoyExplorerLinks Links, QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint), links_(std::move(Links)) {
  // -1 marks a slot without a download; StopDownloads cancels only slots of 0 or more.
  BuoyDownloadSlots.fill(-1);
  setWindowTitle("Buoy Explorer");
  setFixedSize(WindowWidth, WindowHeight);
  MainLbl = MakeLabel(this, "", {8, 4, 870, 26});
  MainLbl->setStyleSheet("font: bold 18px Arial;");
  // The eight titles side by side, each as wide as its text, in the largest common size at
  // which the row fits the window.
  constexpr int titleGap = 8;
  QString row;
  for (const char* caption : KindCaptions)
    row += caption;
  // The width left for text is 890 - 16 for the margins - 8 * 7 for the gaps = 818 pixels.
  titlePixelSize_ = FittingPixelSize(
      font(), row, WindowWidth - 16 - titleGap * int(KindCaptions.size() - 1), 12, 8);
  QFont titleFont = font();
  titleFont.setPixelSize(titlePixelSize_);
  const QFontMetrics titleMetrics(titleFont);
  int x = 8;
  for (std::size_t k = 0; k < KindTitles.size(); ++k) {
    const int width = titleMetrics.horizontalAdvance(KindCaptions[k]) + 1;
    KindTitles[k] = MakeLabel(this, KindCaptions[k], {x, 32, width, 16});
    x += width + titleGap;
  }

  const QRect groupPlaces[] = {{8, 52, 280, 340},   {296, 52, 290, 258},  {594, 52, 288, 350},
                               {8, 400, 280, 148},  {296, 318, 290, 230}, {8, 556, 280, 130},
                               {296, 556, 255, 130}};
  // Skips caption 3, the raw spectral data. This order also fixes the group numbers used by the
  // sliders, the redraw methods and groupKinds in ShowAvailability, so they have to change
  // together.
  const char* groupCaptions[] = {KindCaptions[0], KindCaptions[1], KindCaptions[2], KindCaptions[4],
                                 KindCaptions[5], KindCaptions[6], KindCaptions[7]};
  for (std::size_t g = 0; g < Groups.size(); ++g) {
    Groups[g] = new QGroupBox(groupCaptions[g], this);
    Groups[g]->setGeometry(groupPlaces[g]);
  }
  const auto slider = [this](int Group, int Y) {
    return MakeSlider(Groups[std::size_t(Group)], {8, Y, 260, 20});
  };
  // The slider numbers do not follow the groups. In group 3, TrackBar4 picks the record and
  // TrackBar3 the depth level within it; TrackBar7 belongs to group 4 and TrackBar5 to group 6.
  TrackBar1 = slider(0, 18);
  TrackBar2 = slider(2, 18);
  TrackBar4 = slider(3, 18);
  TrackBar3 = slider(3, 56);
  TrackBar7 = slider(4, 18);
  TrackBar6 = slider(5, 18);
  TrackBar5 = slider(6, 18);
  MakeLabel(Groups[3], "Depth Adjustment:", {8, 40, 200, 16});
  // Tops of the time and value labels, with -1 for no label. Group 1 holds the wind list and gets
  // neither; group 3 gets values but no time. Redraw code must not use those missing labels.
  const int timeRows[] = {40, -1, 40, -1, 40, 40, 40};
  const int valueRows[] = {58, -1, 150, 78, 58, 80, 58};
  for (std::size_t g = 0; g < Groups.size(); ++g) {
    if (timeRows[g] >= 0 && g != 3)
      GroupTimes[g] = MakeLabel(Groups[g], "", {8, timeRows[g], 260, 16});
    if (valueRows[g] >= 0) {
      GroupValues[g] =
          MakeLabel(Groups[g], "", {8, valueRows[g], 272, Groups[g]->height() - valueRows[g] - 4});
      GroupValues[g]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
  }
  ListView1 = new QTreeWidget(Groups[1]);
  ListView1->setGeometry(8, 18, 274, 208);
  ListView1->setRootIsDecorated(false);
  ListView1->setHeaderLabels({"Date/Time", "Wind Speed/Dir", "Gust Speed/Dir", "Gust Minute"});
  ProgressBar1 = new QProgressBar(Groups[1]);
  ProgressBar1->setGeometry(8, 230, 274, 18);
  const char* stripCaptions[] = {"WVHT:", "SwH:", "AWP:"};
  for (std::size_t s = 0; s < WaveStrips.size(); ++s) {
    MakeLabel(Groups[2], stripCaptions[s], {8, 62 + 26 * int(s), 40, 16});
    WaveStrips[s] = MakeLabel(Groups[2], "", {52, 60 + 26 * int(s), 220, 20});
    // DrawStrip makes an image one pixel high; scaling stretches it over the label's full height.
    WaveStrips[s]->setScaledContents(true);
  }
  // One marker for all three strips: they stand at 60, 86 and 112 and end at 132, and the marker
  // runs from 58 to 134.
  Image6 = MakeLabel(Groups[2], "", {52, 58, 2, 76});
  Image6->setStyleSheet("background: black;");
  Button1 = new QPushButton("View Raw Spectral Wave Data", Groups[2]);
  Button1->setGeometry(8, 318, 272, 24);
  Image4 = MakeLabel(Groups[5], "", {8, 58, 260, 18});
  Image4->setScaledContents(true);
  Image7 = MakeLabel(Groups[5], "", {8, 56, 2, 22});
  Image7->setStyleSheet("background: black;");

  const char* unitCaptions[] = {"Speed:", "Temperature:", "Pressure:", "Distance:"};
  // The entry's position is what Value hands on as the unit, so the order within each list carries
  // meaning and must agree with ObservationValueText.
  const std::vector<std::vector<const char*>> units{{"mph", "kph", "knots", "m/s", "ft/s"},
                                                    {"F\u00B0", "C\u00B0", "K\u00B0"},
                                                    {"inHg", "mb", "psi", "hPa"},
                                                    {"ft", "mi", "km", "m", "yd"}};
  for (std::size_t u = 0; u < UnitBoxes.size(); ++u) {
    MakeLabel(this, unitCaptions[u], {594, 410 + 28 * int(u), 90, 20});
    UnitBoxes[u] = new QComboBox(this);
    UnitBoxes[u]->setGeometry(690, 408 + 28 * int(u), 120, 22);
    // Filled before the signal is connected. The first entry changes the current index from -1 to
    // 0, which would start a redraw that reads unit boxes not yet created.
    for (const char* entry : units[u])
      UnitBoxes[u]->addItem(QString::fromUtf8(entry));
    // RedrawAll leaves out the wind list, whose rows hold finished text, so a change of unit has
    // to fill it again.
    connect(UnitBoxes[u], &QComboBox::currentIndexChanged, this, [this] {
      RedrawAll();
      FillWindsList();
    });
  }
  auto* close = new QPushButton("Close", this);
  close->setGeometry(810, 520, 72, 25);
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  Image5 = MakeLabel(this, "", PhotoPlace);
  Image5->setScaledContents(true);
  // QLabel has no click signal, so eventFilter catches the mouse press on the photo.
  Image5->installEventFilter(this);

  connect(TrackBar1, &QSlider::valueChanged, this, [this] { RedrawMeteorological(); });
  connect(TrackBar2, &QSlider::valueChanged, this, [this] { RedrawSpectral(); });
  connect(TrackBar3, &QSlider::valueChanged, this, [this] { RedrawCurrents(); });
  connect(TrackBar4, &QSlider::valueChanged, this, [this] {
    const TADCPStruct* record = At(ADCPRecords, TrackBar4);
    // Records can differ in their number of depth levels, so the depth range is fitted to the
    // newly chosen record before the redraw. With no record or no levels it is 0 to 0.
    TrackBar3->setRange(0, record ? std::max(int(record->Levels.size()) - 1, 0) : 0);
    RedrawCurrents();
  });
  connect(TrackBar5, &QSlider::valueChanged, this, [this] { RedrawTsunameter(); });
  connect(TrackBar6, &QSlider::valueChanged, this, [this] { RedrawSolar(); });
  connect(TrackBar7, &QSlider::valueChanged, this, [this] { RedrawOceanographic(); });
  connect(Button1, &QPushButton::clicked, this, [this] {
    ShowTextWindow(ReadTextFile(StationFile(bfDataSpec)), "Raw Spectral Wave Data", false);
  });
}

TFrmMapBuoy::~TFrmMapBuoy() { StopDownloads(); }

std::string TFrmMapBuoy::StationId() const {
  // An index outside the table gives an empty id.
  return BuoyStationIndex >= 0 && std::size_t(BuoyStationIndex) < Buoys.size()
             ? std::string(Buoys[std::size_t(BuoyStationIndex)].Id)
             : std::string();
}

std::string TFrmMapBuoy::StationFile(TBuoyFileKind Kind) const {
  // The parts are joined without a separator, so CacheFolder has to end with one.
  return links_.CacheFolder + "buoy_data/" + StationId() + BuoyFileExtensions[std::size_t(Kind)];
}

void TFrmMapBuoy::OpenStation(int StationIndex) {
  if (StationIndex < 0 || std::size_t(StationIndex) >= Buoys.size())
    return;
  // OpenStation can run from inside FillWindsList, which processes events. The flag ends that loop
  // at its next row, before it adds rows of the old station.
  BuoyListStop = true;
  // Until this is set again at the end, FileDownloaded ignores reports, so a late one for the
  // previous station cannot fill the lists.
  BuoyDownloadsStarted = false;
  StopDownloads();
  BuoyStationIndex = StationIndex;
  // Emptied before the sliders are reset: a slider that moves redraws at once and must find no
  // records of the old station.
  SMDRecords.clear();
  CWINDRecords.clear();
  SWDRecords.clear();
  ADCPRecords.clear();
  OceanRecords.clear();
  DARTRecords.clear();
  SRADRecords.clear();
  ListView1->clear();
  for (QSlider* slider :
       {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5, TrackBar6, TrackBar7})
    slider->setRange(0, 0);
  // DrawStrip leaves a strip untouched when it has no values, so the old station's colours would
  // stay without this.
  for (QLabel* strip : {WaveStrips[0], WaveStrips[1], WaveStrips[2], Image4})
    strip->clear();
  const TBuoy& buoy = Buoys[std::size_t(StationIndex)];
  std::string listing;
  try {
    listing = ReadTextFile(links_.CacheFolder + "Buoys.status");
  } catch (const EInOutError&) {
    // An unreadable listing offers no data kinds, like a missing one.
  }
  for (std::size_t k = 0; k < BuoyFileAvailable.size(); ++k)
    BuoyFileAvailable[k] = BuoyFileListed(listing, buoy.Id, BuoyFileExtensions[k]);
  // Needed although the sliders were reset, since those already at 0 signalled nothing. It comes
  // after the availability is read because RedrawMeteorological chooses between location and tide
  // by it.
  RedrawAll();
  ShowPlaceholderPhoto();
  ProgressBar1->setValue(0);
  // TogglePhoto flips this flag, so setting it first makes the call end in the small-photo state
  // whatever the state was before.
  photoEnlarged_ = true;
  TogglePhoto();  // every control shown, the photo in its place
  const std::string id = UpperCase(std::string(buoy.Id));
  setWindowTitle(Latin1("Buoy Explorer: " + id));
  // The title names the station as the table writes it; only the caption is in upper case.
  const std::string tableId(buoy.Id);
  MainLbl->setText(Latin1(Trim(std::string(buoy.Kind)).empty()
                              ? "Station: " + tableId
                              : std::string(buoy.Kind) + ": " + tableId));
  ShowAvailability();
  StartDownloads();
  BuoyDownloadsStarted = true;
  show();
  raise();
}

void TFrmMapBuoy::ShowAvailability() {
  const auto has = [this](TBuoyFileKind Kind) { return BuoyFileAvailable[std::size_t(Kind)]; };
  // In the order of KindCaptions, not of the file kinds: the first entry joins two kinds, as a
  // station's standard data can come as either file.
  const bool kinds[] = {has(bfTxt) || has(bfDrift),
                        has(bfCwind),
                        has(bfSpec),
                        has(bfDataSpec),
                        has(bfAdcp),
                        has(bfOcean),
                        has(bfSrad),
                        has(bfDart)};
  for (std::size_t k = 0; k < KindTitles.size(); ++k) {
    KindTitles[k]->setEnabled(kinds[k]);
    // The size is set together with the colour because the label places were measured with
    // titlePixelSize_; another size would not fit their widths.
    KindTitles[k]->setStyleSheet(QString("color: %1; font-size: %2px;")
                                     .arg(kinds[k] ? "navy" : "grey")
                                     .arg(titlePixelSize_));
  }
  // Maps a group to its entry in kinds. Entry 3 is absent because the raw spectral data has a
  // button instead of a group, which is switched separately below.
  const std::size_t groupKinds[] = {0, 1, 2, 4, 5, 6, 7};
  for (std::size_t g = 0; g < Groups.size(); ++g)
    Groups[g]->setEnabled(kinds[groupKinds[g]]);
  Button1->setEnabled(kinds[3]);
}

void TFrmMapBuoy::StartDownloads() {
  const std::string id = StationId();
  const auto request = [&](const std::string& Path, const std::string& File, int Slot,
                           bool DeleteFirst) {
    // The negative number tells the download's kind: slot 0 passes -1 and slot 8 passes -9,
    // matching cases 1 to 9 in FileDownloaded. The returned handle is kept so that StopDownloads
    // can cancel it.
    BuoyDownloadSlots[std::size_t(Slot)] =
        DownloadFile(ServiceUrl("ndbc", Path), File, true, -2, -(Slot + 1), true, {}, DeleteFirst);
  };
  for (std::size_t k = 0; k < BuoyFileAvailable.size(); ++k)
    if (BuoyFileAvailable[k]) {
      // The two standard data kinds share slot 0 and so arrive as case 1. The other kinds move
      // down by one, which keeps slots 0 to 7 for the data.
      const int slot = k == bfTxt || k == bfDrift ? 0 : int(k) - 1;
      // The address takes the id in upper case, while the local file keeps the table's spelling,
      // the one StationFile uses when the file is read back.
      request("/data/realtime2/" + UpperCase(id) + BuoyFileExtensions[k],
              StationFile(TBuoyFileKind(k)), slot, true);
    }
  request("/images/stations/" + id + ".jpg", links_.CacheFolder + "buoy_data/images/" + id + ".jpg",
          PhotoSlot, false);
}

void TFrmMapBuoy::StopDownloads() {
  for (int& slot : BuoyDownloadSlots)
    if (slot >= 0) {
      CancelAsyncDownload(slot);
      // Resetting the slot lets this be called repeatedly, as it is when a window is closed and
      // later opened or destroyed, without cancelling a handle twice.
      slot = -1;
    }
}

void TFrmMapBuoy::closeEvent(QCloseEvent* Event) {
  // The close may arrive while FillWindsList is processing events; this ends its loop.
  BuoyListStop = true;
  StopDownloads();
  hide();
  Event->ignore();  // hidden, not freed: the main window frees it
}

namespace {

// The station file's text; "" after the missing-file message when it does not exist.
std::string StationText(const std::string& FileName) {
  TTextFile file;
  // The file object serves only to check that the file exists and to give the message. It is
  // closed again before ReadTextFile reads the whole text. An empty result still goes through the
  // parser and the redraw.
  if (!AssignTextFileIfExists(file, FileName, true))
    return {};
  file.Close();
  return ReadTextFile(FileName);
}

}  // namespace

void TFrmMapBuoy::FileDownloaded(int Kind) {
  if (!BuoyDownloadsStarted)
    return;
  switch (Kind) {
    case 1: {
      // The same test as in RedrawMeteorological, so that the parser and the caption of the last
      // line agree on what that field means.
      const bool drifting = BuoyFileAvailable[bfDrift];
      SMDRecords = ParseStandardMeteorological(StationText(StationFile(drifting ? bfDrift : bfTxt)),
                                               drifting);
      SetRange(TrackBar1, SMDRecords);
      RedrawMeteorological();
      break;
    }
    case 2:
      CWINDRecords = ParseContinuousWinds(StationText(StationFile(bfCwind)));
      // OpenStation left this true; without clearing it the fill below would stop before its first
      // row.
      BuoyListStop = false;
      FillWindsList();
      break;
    case 3: {
      SWDRecords = ParseSpectralWaves(StationText(StationFile(bfSpec)));
      SetRange(TrackBar2, SWDRecords);
      std::array<std::vector<double>, 3> values;
      for (const TSWDStruct& record : SWDRecords) {
        // The strips scale readings before the palette lookup: a height or period of 1.5 is looked
        // up as 15. Values keep the order of the records, so the left end of a strip belongs to
        // slider position 0.
        values[0].push_back(NumberOrZero(record.SignificantHeight) * 10);
        values[1].push_back(NumberOrZero(record.SwellHeight) * 10);
        values[2].push_back(NumberOrZero(record.AveragePeriod) * 10);
      }
      DrawStrip(WaveStrips[0], values[0], "Buoy Wave Height");
      DrawStrip(WaveStrips[1], values[1], "Buoy Wave Height");
      DrawStrip(WaveStrips[2], values[2], "Wave Period");
      RedrawSpectral();
      break;
    }
    case 5:
      ADCPRecords = ParseOceanCurrents(StationText(StationFile(bfAdcp)));
      SetRange(TrackBar4, ADCPRecords);
      // SetRange puts TrackBar4 at 0 but may signal nothing, so the depth range is set here from
      // record 0.
      TrackBar3->setRange(
          0, ADCPRecords.empty() ? 0 : std::max(int(ADCPRecords[0].Levels.size()) - 1, 0));
      RedrawCurrents();
      break;
    case 6:
      OceanRecords = ParseOceanographic(StationText(StationFile(bfOcean)));
      SetRange(TrackBar7, OceanRecords);
      RedrawOceanographic();
      break;
    case 7: {
      SRADRecords = ParseSolarRadiation(StationText(StationFile(bfSrad)));
      SetRange(TrackBar6, SRADRecords);
      std::vector<double> values;
      for (const TSRADStruct& record : SRADRecords)
        values.push_back(NumberOrZero(record.Radiation) / 10);
      DrawStrip(Image4, values, "Smooth Reflectivity");
      RedrawSolar();
      break;
    }
    case 8:
      DARTRecords = ParseTsunameter(StationText(StationFile(bfDart)));
      SetRange(TrackBar5, DARTRecords);
      RedrawTsunameter();
      break;
    case 9: ShowPhoto(); break;
    default: break;  // the raw spectral file is read when it is asked for
  }
}

std::string TFrmMapBuoy::Value(const std::string& Text, int Kind) const {
  // The boxes go in the order speed, temperature, pressure, distance, the order in which the
  // constructor made them. The unit is read at each call, so held records keep their original
  // text.
  return ObservationValueText(Text, Kind, UnitBoxes[0]->currentIndex(),
                              UnitBoxes[1]->currentIndex(), UnitBoxes[2]->currentIndex(),
                              UnitBoxes[3]->currentIndex());
}

// Covers the groups whose text depends on a slider. The wind list is left to its callers because
// filling it processes events.
void TFrmMapBuoy::RedrawAll() {
  RedrawMeteorological();
  RedrawSpectral();
  RedrawCurrents();
  RedrawOceanographic();
  RedrawSolar();
  RedrawTsunameter();
}

void TFrmMapBuoy::RedrawMeteorological() {
  const TSMDStruct* r = At(SMDRecords, TrackBar1);
  const bool drifting = BuoyFileAvailable[bfDrift];
  GroupTimes[0]->setText(r ? Latin1(ObservationCaption(TrackBar1->value(), r->Time)) : QString());
  // With no record every line shows its bare caption.
  const auto value = [&](const std::string TSMDStruct::*Field, int Kind) {
    return r ? Value(r->*Field, Kind) : "";
  };
  const std::string humidity = r ? RelativeHumidityText(r->AirTemp, r->DewPoint, false) + "%" : "";
  GroupValues[0]->setText(Latin1(Lines({
      "Air Temperature: " + value(&TSMDStruct::AirTemp, okTemperature),
      "Water Temperature: " + value(&TSMDStruct::WaterTemp, okTemperature),
      "Dew Point: " + value(&TSMDStruct::DewPoint, okTemperature),
      "Humidity: " + humidity,
      "Pressure: " + value(&TSMDStruct::Pressure, okPressure),
      "Visibility: " + value(&TSMDStruct::Visibility, okDistance),
      "Wind Speed: " + value(&TSMDStruct::WindSpeed, okSpeed),
      "Wind Direction: " + value(&TSMDStruct::WindDir, okDirection),
      "Wind Gust: " + value(&TSMDStruct::Gust, okSpeed),
      "Wave Height: " + value(&TSMDStruct::WaveHeight, okDistance),
      "Pressure Trend: " + value(&TSMDStruct::PressureTendency, okPressure),
      "Dominant Wave Period: " + value(&TSMDStruct::DominantPeriod, okText),
      "Average Wave Period: " + value(&TSMDStruct::AveragePeriod, okText),
      "Mean Wave Direction: " + value(&TSMDStruct::MeanWaveDir, okDirection),
      drifting ? "Location: " + (r ? r->TideOrLocation : "")
               : "Tide: " + value(&TSMDStruct::TideOrLocation, okDistance),
  })));
}

void TFrmMapBuoy::RedrawSpectral() {
  const TSWDStruct* r = At(SWDRecords, TrackBar2);
  // The marker is placed before the text and also without records; the slider's maximum is then 0
  // and the marker goes to the strip's left end.
  PlaceMarker(Image6, WaveStrips[0], TrackBar2);
  GroupTimes[2]->setText(r ? Latin1(ObservationCaption(TrackBar2->value(), r->Time)) : QString());
  GroupValues[2]->setText(Latin1(Lines({
      "Significant Wave Height: " + (r ? Value(r->SignificantHeight, okDistance) : ""),
      "Swell Height: " + (r ? Value(r->SwellHeight, okDistance) : ""),
      "Swell Period: " + (r ? Value(r->SwellPeriod, okText) : ""),
      "Wind Wave Height: " + (r ? Value(r->WindWaveHeight, okDistance) : ""),
      "Wind Wave Period: " + (r ? Value(r->WindWavePeriod, okText) : ""),
      "Swell Wave Direction: " + (r ? Value(r->SwellDir, okText) : ""),
      "Wind Wave Direction: " + (r ? Value(r->WindWaveDir, okText) : ""),
      "Wave Steepness: " + (r ? Value(r->Steepness, okText) : ""),
      "Average Wave Period: " + (r ? Value(r->AveragePeriod, okText) : ""),
      "Dominant Period Direction: " + (r ? Value(r->MeanWaveDir, okDirection) : ""),
  })));
}

void TFrmMapBuoy::RedrawCurrents() {
  const TADCPStruct* r = At(ADCPRecords, TrackBar4);
  // Two steps: TrackBar4 picks the record, TrackBar3 the level in it. If either is lacking, level
  // is null and the three lines show bare captions.
  const TADCPProfileLevel* level = r ? At(r->Levels, TrackBar3) : nullptr;
  GroupValues[3]->setText(Latin1(Lines({
      "Depth: " + (level ? Value(level->Depth, okDistance) : ""),
      "Ocean Current Speed: " + (level ? Value(level->Speed, okSpeed) : ""),
      "Direction: " + (level ? Value(level->Direction, okDirection) : ""),
  })));
}

void TFrmMapBuoy::RedrawOceanographic() {
  const TOceanStruct* r = At(OceanRecords, TrackBar7);
  GroupTimes[4]->setText(r ? Latin1(ObservationCaption(TrackBar7->value(), r->Time)) : QString());
  const auto text = [&](const std::string TOceanStruct::*Field) {
    return r ? Value(r->*Field, okText) : "";
  };
  GroupValues[4]->setText(Latin1(Lines({
      "Depth: " + (r ? Value(r->Depth, okDistance) : ""),
      "Ocean Temperature: " + (r ? Value(r->OceanTemp, okTemperature) : ""),
      "Conductivity: " + text(&TOceanStruct::Conductivity),
      "Salinity: " + text(&TOceanStruct::Salinity),
      "Oxygen Concentration (%): " + text(&TOceanStruct::OxygenPercent),
      "Oxygen Concentration (PPM): " + text(&TOceanStruct::OxygenPpm),
      "Chlorophyll Concentration (ug/l): " + text(&TOceanStruct::Chlorophyll),
      "Turbidity (FTU): " + text(&TOceanStruct::Turbidity),
      "pH: " + text(&TOceanStruct::Ph),
      "Redox Potential (millivolts): " + text(&TOceanStruct::Redox),
  })));
}

void TFrmMapBuoy::RedrawSolar() {
  const TSRADStruct* r = At(SRADRecords, TrackBar6);
  // Image7 follows the solar strip as Image6 follows the wave strips, each driven by its own
  // group's slider.
  PlaceMarker(Image7, Image4, TrackBar6);
  GroupTimes[5]->setText(r ? Latin1(ObservationCaption(TrackBar6->value(), r->Time)) : QString());
  GroupValues[5]->setText(
      Latin1("Solar Radiation (w/ms^2): " + (r ? Value(r->Radiation, okText) : "")));
}

void TFrmMapBuoy::RedrawTsunameter() {
  const TDARTStruct* r = At(DARTRecords, TrackBar5);
  GroupTimes[6]->setText(r ? Latin1(ObservationCaption(TrackBar5->value(), r->Time)) : QString());
  GroupValues[6]->setText(
      Latin1("Water Column Height: " + (r ? Value(r->ColumnHeight, okDistance) : "")));
}

void TFrmMapBuoy::FillWindsList() {
  if (CWINDRecords.empty())
    return;
  // Turns null when the window is destroyed, which can happen while events are processed inside
  // the loop.
  const QPointer<TFrmMapBuoy> alive(this);
  ListView1->clear();
  // The highest value is the last row's index, so the bar is full at the last row: 144 records
  // give 0 to 143.
  ProgressBar1->setRange(0, int(CWINDRecords.size()) - 1);
  // Holds back repainting for each added row. Leaving the loop by break still reaches the line
  // that turns it on again.
  ListView1->setUpdatesEnabled(false);
  for (std::size_t i = 0; i < CWINDRecords.size(); ++i) {
    // Checked before each row, since OpenStation or closeEvent may have set it while events were
    // processed.
    if (BuoyListStop)
      break;
    const TCWINDStruct& r = CWINDRecords[i];
    ListView1->addTopLevelItem(new QTreeWidgetItem(
        QStringList{Latin1(FormatDateTime(r.Time)),
                    Latin1(Value(r.WindSpeed, okSpeed) + "/" + Value(r.WindDir, okDirection)),
                    Latin1(Value(r.Gust, okSpeed) + "/" + Value(r.GustDir, okDirection)),
                    Latin1(r.GustMinute)}));
    ProgressBar1->setValue(int(i));
    // True for about one row in 30, so events are handled now and then without slowing down each
    // row.
    if (QRandomGenerator::global()->bounded(30) == 10) {
      // Stay responsive during a long fill; the user may close this window or open another.
      QApplication::processEvents();
      // After the window is gone no member may be touched, not even to turn updates back on, so
      // this returns at once.
      if (!alive)
        return;
    }
  }
  ListView1->setUpdatesEnabled(true);
}

void TFrmMapBuoy::DrawStrip(QLabel* Strip, const std::vector<double>& Values,
                            const std::string& PaletteName) {
  // Without a palette link, a palette or values the strip keeps what it shows.
  const TColorPalette* palette = links_.Palette ? links_.Palette(PaletteName) : nullptr;
  if (Values.empty() || !palette)
    return;
  const int width = Strip->width();
  QImage image(width, 1, QImage::Format_RGB32);
  for (int i = 0; i < width; ++i) {
    const std::size_t index =
        std::min(std::size_t(Round(double(Values.size()) * i / width)), Values.size() - 1);
    const TColorTriple c = D3DColorToTriple(PaletteColorAt(*palette, true, Values[index]));
    image.setPixel(i, 0, qRgb(c.R, c.G, c.B));
  }
  Strip->setPixmap(QPixmap::fromImage(image));
}

void TFrmMapBuoy::PlaceMarker(QLabel* Marker, QLabel* Strip, const QSlider* Slider) {
  const int maximum = Slider->maximum();
  // Slider 5 of 10 on a strip 220 wide gives 110, so a strip at x = 52 puts the marker at 162. A
  // maximum of 0 would divide by zero and gives offset 0 instead. Marker and strip must share a
  // parent, as their x positions are relative to it.
  const int offset =
      maximum > 0 ? int(Round(double(Slider->value()) / maximum * Strip->width())) : 0;
  Marker->move(Strip->x() + offset, Marker->y());
}

void TFrmMapBuoy::ShowPlaceholderPhoto() {
  QPixmap placeholder(Latin1(links_.CacheFolder + "buoy_data/images/No_image_available.bmp"));
  // If the picture cannot be loaded, a grey area of the photo's normal size stands in, so there is
  // still something to click.
  if (placeholder.isNull()) {
    placeholder = QPixmap(PhotoPlace.size());
    placeholder.fill(Qt::darkGray);
  }
  Image5->setPixmap(placeholder);
}

void TFrmMapBuoy::ShowPhoto() {
  const QPixmap photo(Latin1(links_.CacheFolder + "buoy_data/images/" + StationId() + ".jpg"));
  // A photo that is missing or does not load leaves the placeholder that OpenStation set.
  if (!photo.isNull())
    Image5->setPixmap(photo);
}

void TFrmMapBuoy::TogglePhoto() {
  photoEnlarged_ = !photoEnlarged_;
  // Goes through direct children only; the contents of a group are hidden and shown with the
  // group. The cast skips children that are not widgets.
  for (QObject* child : children())
    if (auto* widget = qobject_cast<QWidget*>(child); widget && widget != Image5)
      widget->setVisible(!photoEnlarged_);
  Image5->setGeometry(photoEnlarged_ ? rect() : PhotoPlace);
  Image5->show();
  // Puts the photo above its siblings, so that it lies on top in both sizes.
  Image5->raise();
  update();
}

bool TFrmMapBuoy::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Image5 && Event->type() == QEvent::MouseButtonPress) {
    TogglePhoto();
    // Returning true ends the handling of this press; other events go on to the base class.
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace sq

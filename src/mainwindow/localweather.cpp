/*
 * Shows the weather near one point: the latest observation, past observations behind a slider, a
 * forecast page and an hourly graph. A town search or a station id leads to LoadLocation, which
 * picks the nearest station and starts separate downloads for its data. Each arrival is brought to
 * the main thread and dropped unless its window still lives and its load is the newest. The
 * arrivals fill the current observation and the history list, from which the labels are redrawn
 * when the units or the slider change. The graph is fetched only on request, outside these loads.
 */
#include "mainwindow/localweather.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

#include "foundations/conversions.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/parse.h"
#include "foundations/path_checks.h"
#include "mainwindow/find_box.h"
#include "mainwindow/map.h"
#include "net/services.h"
#include "panels/map_controls.h"
#include "panels/window_keys.h"
#include "panels/window_placement.h"
#include "products/download.h"
#include "products/icao_cache.h"
#include "products/main_thread_call.h"
#include "products/png_unit.h"

namespace sq {

QPointer<TFrmLocal> FrmLocal;

namespace {

constexpr const char* GraphUnavailable = "Hourly Forecast Graph Not Available For This Location";
constexpr const char* AwaitingText = "Awaiting Location (City, St), Zipcode, or ICAO Station Id...";

// The windows alive now (main thread only): a download's arrival finds its window here.
std::vector<TFrmLocal*> LiveWindows;
// Every load of every window gets its own number, so an arrival for an earlier load (of this
// window or of a freed one) is never taken for the newest.
std::uint64_t LastGeneration = 0;

// The names are fixed, so one load's files take the place of another's. StartLoadDownload
// therefore removes the old file before each request, and an arrival that finds no file knows that
// its download brought none.
std::string ForecastFile() { return MapState.CacheFolder + "forecast.html"; }
std::string ObservationFile() { return MapState.CacheFolder + "ob.xml"; }
std::string HistoryFile() { return MapState.CacheFolder + "WXHistory.html"; }
std::string GeocodeFile() { return MapState.CacheFolder + "response.geocode"; }
std::string ShownForecastFile() { return MapState.CacheFolder + "temp.html"; }
std::string GraphPageFile() { return PerMachineDataFolder() + "hfgraph.dat"; }
std::string GraphImageFile() { return PerMachineDataFolder() + "hfgraph.png"; }
std::string IconsFolder() { return ProgramFolder() + "/data/icons/"; }
std::string ForecastPicturesFolder() { return MapState.CacheFolder + "forecast_pictures/"; }

// A picture of the forecast is a small icon: anything larger is refused, in bytes as it arrives
// and in pixels before it is decoded.
constexpr std::int64_t MaxForecastPictureBytes = 512 * 1024;
constexpr int MaxForecastPictureSide = 1024;

// The picture file as an image, or nothing when it is missing, unreadable or too large.
QVariant ForecastPictureResource(const QString& File) {
  QImageReader reader(File);
  // size() asks for the dimensions without decoding the pixels. A format that cannot tell its size
  // that way gives an invalid one and is refused too.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > MaxForecastPictureSide ||
      size.height() > MaxForecastPictureSide)
    return {};
  const QImage image = reader.read();
  return image.isNull() ? QVariant() : QVariant(image);
}

// Whether the file lies inside the folder, after links and "." and ".." steps are resolved.
bool InsideFolder(const std::string& File, const std::string& Folder) {
  // The closing "/" keeps out neighbours whose names merely begin alike: for the folder "/a/data",
  // the file "/a/data2/x" must not pass.
  const std::string folder = std::filesystem::weakly_canonical(Folder).string() + "/";
  return std::filesystem::weakly_canonical(File).string().starts_with(folder);
}

std::string Text(const QString& Widget) { return TextFromWidget(Widget); }

void SetText(QLabel* Label, const std::string& Value) { Label->setText(WidgetText(Value)); }

void SetBold(QPushButton* Button, bool Bold) {
  QFont font = Button->font();
  font.setBold(Bold);
  Button->setFont(font);
}

// Loads an icon of the icons folder into the label; false when there is no such file.
bool ShowIcon(QLabel* Label, const std::string& Name) {
  // A "/" could lead out of the icons folder. When the answer is false the label keeps its earlier
  // picture, so a caller that needs a neutral one must load it itself, as RenderHistoryItem does
  // with "na.jpg".
  if (Name.empty() || Name.find('/') != std::string::npos)
    return false;
  const QString file = QString::fromStdString(IconsFolder() + Name);
  if (!QFileInfo::exists(file))
    return false;
  Label->setPixmap(QPixmap(file, "JPG"));
  return true;
}

QLabel* NewLabel(QWidget* Owner, const char* Name, const QString& Caption = {}) {
  auto* label = new QLabel(Caption, Owner);
  label->setObjectName(Name);
  // Many captions are filled from downloaded text; as plain text, any markup in them is shown
  // literally and not interpreted.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// ---- Forecast browser ---------------------------------------------------------------------

TForecastBrowser::TForecastBrowser(QWidget* Owner) : QTextBrowser(Owner) {
  // With both off, a click on a link neither replaces the forecast in the browser nor opens an
  // outside program.
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

QVariant TForecastBrowser::loadResource(int Type, const QUrl& Name) {
  // Only local files: nothing of the page reaches out to the network. The loading page names its
  // picture by a plain path.
  const QString file = Name.isLocalFile()        ? Name.toLocalFile()
                       : Name.scheme().isEmpty() ? Name.path()
                                                 : QString();
  // Only an absolute path can be held against the folders below; an address with another scheme
  // has become an empty string and ends here too.
  if (!file.startsWith('/'))
    return {};
  const std::string path = file.toStdString();
  // The program's own data may serve every type of resource, style sheets included, whereas the
  // downloaded pictures below are served only as images and only through the size check.
  if (InsideFolder(path, ProgramFolder() + "/data"))
    return QTextBrowser::loadResource(Type, QUrl::fromLocalFile(file));
  if (Type == QTextDocument::ImageResource && InsideFolder(path, ForecastPicturesFolder()))
    return ForecastPictureResource(file);
  return {};
}

// ---- Window -------------------------------------------------------------------------------

TFrmLocal::TFrmLocal(QWidget* Owner) : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  // Paired with the erase in the destructor: a download's arrival looks its window up in this list
  // before it touches it.
  LiveWindows.push_back(this);
  setObjectName("FrmLocal");
  setWindowTitle("Local Weather");
  CloseOnEscape(*this);
  setMinimumSize(427, 665);
  auto* layout = new QVBoxLayout(this);

  auto* findCity = new QToolBar("Find City", this);
  LocationText = new QComboBox(findCity);
  LocationText->setObjectName("LocationText");
  LocationText->setEditable(true);
  // Without this, Enter would add the typed text to the list; the entries are meant to come from
  // the place cache.
  LocationText->setInsertPolicy(QComboBox::NoInsert);
  try {
    for (const std::string& key : IcaoCacheKeys())
      LocationText->addItem(WidgetText(key));
  } catch (const EInOutError&) {
    // An unreadable place cache leaves the list empty; the window works without it.
    LogCaughtException("Place cache");
  }
  LocationText->setEditText(PlacePrompt);
  LocationText->setMinimumWidth(160);
  searchtowns = new QPushButton("Search", findCity);
  searchtowns->setObjectName("searchtowns");
  ICAOIdText = new QLineEdit("ICAO Station ID", findCity);
  ICAOIdText->setObjectName("ICAOIdText");
  ICAOLookup = new QPushButton("Load", findCity);
  ICAOLookup->setObjectName("ICAOLookup");
  findCity->addWidget(LocationText);
  findCity->addWidget(searchtowns);
  findCity->addWidget(ICAOIdText);
  findCity->addWidget(ICAOLookup);
  layout->addWidget(findCity);

  auto* unitsBar = new QToolBar("Units and Text Grab", this);
  Button2 = new QPushButton("C°", unitsBar);
  Button1 = new QPushButton("F°", unitsBar);
  Button3 = new QPushButton("Both", unitsBar);
  Button1->setObjectName("Button1");
  Button2->setObjectName("Button2");
  Button3->setObjectName("Button3");
  for (QPushButton* button : {Button2, Button1, Button3})
    unitsBar->addWidget(button);
  SetBold(Button3, true);
  layout->addWidget(unitsBar);

  ICAOID = NewLabel(this, "ICAOID", "ICAO Id: Unknown");
  Update = NewLabel(this, "Update");
  LatLon = NewLabel(this, "LatLon", "Lat: Unknown Lon: Unknown");
  StatusTxt = NewLabel(this, "StatusTxt");
  StatusTxt->hide();
  for (QLabel* label : {ICAOID, Update, LatLon, StatusTxt})
    layout->addWidget(label);

  Label1 = NewLabel(this, "Label1", AwaitingText);
  Label1->setAlignment(Qt::AlignCenter);
  layout->addWidget(Label1, 1);
  Content = new QTabWidget(this);
  Content->setObjectName("Content");
  // In a tab caption a single "&" marks a shortcut key, so the doubled one shows as one "&".
  Content->addTab(MakeObservationPage(), "Observations && Forecast");
  Content->addTab(MakeGraphPage(), "Hourly Forecast && Graphs");
  Content->hide();
  layout->addWidget(Content, 1);
  // Never narrower than the pages' controls need, shown or not yet: no caption is cut.
  const QMargins margins = layout->contentsMargins();
  // The larger width wins: a content hint of 500 with margins of 9 and 9 gives 518, while a hint
  // of 300 leaves the 427 set above.
  setMinimumSize(std::max(minimumWidth(),
                          Content->minimumSizeHint().width() + margins.left() + margins.right()),
                 minimumHeight());

  ShowForecastHtml(LoadingForecastPage(""));
  LocationText->lineEdit()->installEventFilter(this);
  ICAOIdText->installEventFilter(this);
  connect(searchtowns, &QPushButton::clicked, this, [this] { SearchTown(); });
  // The combo box hands its keys to its line edit directly, past any event filter: Enter is
  // seen as the line edit's own signal.
  connect(LocationText->lineEdit(), &QLineEdit::returnPressed, this, [this] { SearchTown(); });
  connect(ICAOLookup, &QPushButton::clicked, this,
          [this] { LoadStation(Text(ICAOIdText->text())); });
  connect(ICAOIdText, &QLineEdit::returnPressed, this,
          [this] { LoadStation(Text(ICAOIdText->text())); });
  // textEdited reports only the user's typing, so the setText inside does not call this again.
  // setText moves the cursor to the end; putting it back lets the user go on typing in the middle
  // of the text.
  connect(ICAOIdText, &QLineEdit::textEdited, this, [this](const QString& Text) {
    const int cursor = ICAOIdText->cursorPosition();
    ICAOIdText->setText(Text.toUpper());
    ICAOIdText->setCursorPosition(cursor);
  });
  connect(Button1, &QPushButton::clicked, this, [this] { SetUnits(TLocalUnits::Fahrenheit); });
  connect(Button2, &QPushButton::clicked, this, [this] { SetUnits(TLocalUnits::Celsius); });
  connect(Button3, &QPushButton::clicked, this, [this] { SetUnits(TLocalUnits::Both); });
  connect(HistoryBar, &QSlider::valueChanged, this, [this] { HistoryBarChange(); });
}

TFrmLocal::~TFrmLocal() {
  // Cancelling alone is not enough, as an arrival may already be on its way. Once the window is
  // out of LiveWindows, such an arrival is dropped.
  CancelDownloads();
  std::erase(LiveWindows, this);
  // FrmLocal is cleared only if it names this window, so freeing one window does not forget
  // another.
  if (FrmLocal == this)
    FrmLocal = nullptr;
}

QWidget* TFrmLocal::MakeObservationPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* observations = new QGroupBox("Station Observations", page);
  auto* grid = new QGridLayout(observations);
  HistoryBar = new QSlider(Qt::Horizontal, observations);
  HistoryBar->setObjectName("HistoryBar");
  // A single position until ParseHistory knows how many records there are.
  HistoryBar->setRange(1, 1);
  TimeLabel = NewLabel(observations, "TimeLabel");
  WIcon = NewLabel(observations, "WIcon");
  WTemp = NewLabel(observations, "WTemp");
  QFont large = WTemp->font();
  large.setPointSize(large.pointSize() * 2);
  WTemp->setFont(large);
  WConditions = NewLabel(observations, "WConditions");
  WDewpoint = NewLabel(observations, "WDewpoint");
  WHumidity = NewLabel(observations, "WHumidity");
  WVisibility = NewLabel(observations, "WVisibility");
  WApparentTemp = NewLabel(observations, "WApparentTemp");
  WPressure = NewLabel(observations, "WPressure");
  WWindDir = NewLabel(observations, "WWindDir");
  WWindGust = NewLabel(observations, "WWindGust");
  WWind = NewLabel(observations, "WWind");
  grid->addWidget(HistoryBar, 0, 0, 1, 3);
  grid->addWidget(TimeLabel, 1, 0, 1, 3);
  grid->addWidget(WIcon, 2, 0, 3, 1);
  grid->addWidget(WTemp, 2, 1);
  grid->addWidget(WConditions, 3, 1);
  grid->addWidget(WApparentTemp, 4, 1);
  grid->addWidget(WDewpoint, 5, 0);
  grid->addWidget(WHumidity, 5, 1);
  grid->addWidget(WVisibility, 6, 0);
  grid->addWidget(WPressure, 6, 1);
  grid->addWidget(WWind, 7, 0);
  grid->addWidget(WWindDir, 7, 1);
  grid->addWidget(WWindGust, 8, 0);
  auto* forecast = new QGroupBox("5-Day Forecast", page);
  auto* forecastLayout = new QVBoxLayout(forecast);
  NineDayForecast = new TForecastBrowser(forecast);
  NineDayForecast->setObjectName("NineDayForecast");
  forecastLayout->addWidget(NineDayForecast);
  layout->addWidget(observations);
  layout->addWidget(forecast, 1);
  return page;
}

QWidget* TFrmLocal::MakeGraphPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* request = new QGroupBox("Customize Forecast Graph", page);
  auto* grid = new QGridLayout(request);
  for (std::size_t i = 0; i < GraphSeries.size(); ++i) {
    SeriesBoxes[i] = new QCheckBox(QString::fromUtf8(GraphSeries[i].Caption), request);
    SeriesBoxes[i]->setObjectName(GraphSeries[i].Name);
    SeriesBoxes[i]->setChecked(true);
    // Three boxes to a row: series 4 lands in row 1, column 1.
    grid->addWidget(SeriesBoxes[i], int(i / 3), int(i % 3));
  }
  StartList = new QComboBox(request);
  StartList->setObjectName("StartList");
  // RequestGraph passes on the index of the chosen entry, not its text, and StepGraph counts 48
  // entries as two days, so each entry has to stand for one hour. The list is made once, when the
  // window is built.
  for (const std::string& entry : GraphStartEntries(NowLocal()))
    StartList->addItem(WidgetText(entry));
  GetHourlyForecast = new QPushButton("Get Hourly Forecast", request);
  GetHourlyForecast->setObjectName("GetHourlyForecast");
  GraphBack = new QPushButton("Back 2 Days", request);
  GraphBack->setObjectName("GraphBack");
  GraphForward = new QPushButton("Forward 2 Days", request);
  GraphForward->setObjectName("GraphForward");
  ExpGraph = new QPushButton("Export Graph...", request);
  ExpGraph->setObjectName("ExpGraph");
  // Both stay off until a first request lets SetStepButtons decide.
  GraphBack->setEnabled(false);
  GraphForward->setEnabled(false);
  const int row = int(GraphSeries.size() / 3);
  grid->addWidget(new QLabel("48 Hour Period Starting:", request), row, 0);
  grid->addWidget(StartList, row, 1, 1, 2);
  grid->addWidget(GetHourlyForecast, row + 1, 0);
  grid->addWidget(GraphBack, row + 1, 1);
  grid->addWidget(GraphForward, row + 1, 2);
  grid->addWidget(ExpGraph, row + 2, 0);
  ScrollBox1 = new QScrollArea(page);
  ScrollBox1->setObjectName("ScrollBox1");
  Graph = NewLabel(ScrollBox1, "Graph");
  // Without tracking, moves would arrive only while a mouse button is held, and the hover text
  // would not follow the pointer.
  Graph->setMouseTracking(true);
  Graph->installEventFilter(this);
  ScrollBox1->setWidget(Graph);
  ScrollBox1->viewport()->installEventFilter(this);
  GraphConditions = NewLabel(page, "GraphConditions");
  GraphConditions->setWordWrap(true);
  layout->addWidget(request);
  layout->addWidget(ScrollBox1, 1);
  layout->addWidget(GraphConditions);
  connect(GetHourlyForecast, &QPushButton::clicked, this, [this] { GetHourlyForecastClick(); });
  connect(GraphBack, &QPushButton::clicked, this, [this] { StepGraph(-48); });
  connect(GraphForward, &QPushButton::clicked, this, [this] { StepGraph(48); });
  connect(ExpGraph, &QPushButton::clicked, this, [this] { ExportGraphClick(); });
  return page;
}

void TFrmLocal::showEvent(QShowEvent* Event) {
  // A closed window is kept and can be shown again; a flag left set would make the next national
  // history parse stop at once.
  LocalWindowClosing = false;
  QWidget::showEvent(Event);
}

void TFrmLocal::closeEvent(QCloseEvent* Event) {
  // ParseHistory asks for this flag while it reads the national table. Running downloads are not
  // cancelled by closing, only by a new load or the destructor.
  LocalWindowClosing = true;
  Event->accept();
}

bool TFrmLocal::eventFilter(QObject* Watched, QEvent* Event) {
  // Runs for every event of the watched widgets and uses both entry boxes and ScrollBox1 without a
  // null check, so the constructor has to make these before it installs the filters.
  const bool entryBox = Watched == LocationText->lineEdit() || Watched == ICAOIdText;
  if (entryBox && Event->type() == QEvent::MouseButtonRelease) {
    // Queued, so that the selection comes after the line edit has handled the release itself.
    // Watched is also the context of the call, which is dropped if the box is gone by then.
    QMetaObject::invokeMethod(
        Watched, [Watched] { static_cast<QLineEdit*>(Watched)->selectAll(); },
        Qt::QueuedConnection);
  } else if (Watched == Graph && Event->type() == QEvent::MouseMove) {
    GraphMouseMove(int(static_cast<QMouseEvent*>(Event)->position().x()));
  } else if (Watched == ScrollBox1->viewport() && Event->type() == QEvent::Wheel) {
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    // One notch up usually gives a delta of 120 and moves the view up by 120; the scroll bar keeps
    // the value within its range. Returning true stops the scroll area from adding its own step.
    bar->setValue(bar->value() - static_cast<QWheelEvent*>(Event)->angleDelta().y());
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

bool TFrmLocal::EntryBoxFocused() const {
  return LocationText->lineEdit()->hasFocus() || ICAOIdText->hasFocus();
}

void TFrmLocal::BeginLoad(const std::string& Text) {
  SetText(StatusTxt, Text);
  StatusTxt->show();
  // repaint draws at once, whereas update would wait for the event loop, which may not run again
  // until the work that follows is done.
  StatusTxt->repaint();
}

void TFrmLocal::EndLoad() {
  StatusTxt->hide();
  repaint();
}

// ---- Loading a point ----------------------------------------------------------------------

void TFrmLocal::LoadStation(const std::string& Id) {
  // An unknown id gives a negative index and changes nothing. A known one is passed on as its
  // position, and LoadLocation then picks the station nearest to that point.
  const int station = WeatherStationById(Id);
  if (station >= 0)
    LoadLocation(OriginalWeatherStations[std::size_t(station)].Position);
}

void TFrmLocal::LoadLocation(const TMapPoint& Point) {
  ShowInFront(*this);
  Position = Point;
  // The records belong to the former place; emptied here, they cannot be shown for the new one
  // while its history is on the way.
  ObservationHistory.clear();
  Label1->hide();
  Content->show();
  BeginLoad("Retrieving ICAO...");
  const int station = NearestWeatherStation(Position);
  if (station < 0)
    return;
  // Upper-cased once here, since the download addresses, the place cache and the "ICAO Id" label
  // all use StationId as it stands.
  StationId = UpperCase(std::string(OriginalWeatherStations[std::size_t(station)].Id));
  StartDownloads();
}

// Starts the load for Position and StationId, which the caller must have set. A US station gets
// the forecast page, its XML report and its HTML history table. Others get a fixed text for the
// forecast, and from the aviation server an XML report looking back 3 hours and a CSV history of
// 48.
void TFrmLocal::StartDownloads() {
  CancelDownloads();
  // Taken after the old downloads are cancelled and before new ones start: each request copies
  // this number, so arrivals of the former load no longer match.
  generation_ = ++LastGeneration;
  loadFailureShown_ = false;
  const bool national = IsUsStation(StationId);
  if (national) {
    // Position holds the longitude in X and the latitude in Y, so lat takes Y.
    downloads_.push_back(
        StartLoadDownload(ServiceUrl("forecast", "/MapClick.php?lat=" + FloatToStr(Position.Y) +
                                                     "&lon=" + FloatToStr(Position.X)),
                          ForecastFile(), &TFrmLocal::ForecastArrived));
    ShowForecastHtml(LoadingForecastPage(ProgramFolder()));
  } else {
    ShowForecastHtml(ForecastUsOnlyPage);
  }
  // ObservationArrived sets this only when the report names a page, so the former place's address
  // would otherwise remain.
  HistoryPageUrl.clear();
  const std::string aviation =
      "/dataserver_current/httpparam?dataSource=metars&requestType=retrieve";
  downloads_.push_back(StartLoadDownload(
      national ? ServiceUrl("forecast", "/xml/current_obs/" + StationId + ".xml")
               : ServiceUrl("aviation", aviation +
                                            "&format=xml&hoursBeforeNow=3&mostRecentForEachStation="
                                            "true&stationString=" +
                                            StationId),
      ObservationFile(), &TFrmLocal::ObservationArrived));
  BeginLoad("Loading History...");
  downloads_.push_back(StartLoadDownload(
      national ? ServiceUrl("forecast", "/data/obhistory/" + StationId + ".html")
               : ServiceUrl("aviation",
                            aviation + "&format=csv&hoursBeforeNow=48&stationString=" + StationId),
      HistoryFile(), &TFrmLocal::HistoryArrived));
}

int TFrmLocal::StartLoadDownload(const std::string& Url, const std::string& File,
                                 void (TFrmLocal::*Arrived)()) {
  TFileDownloadRequest request;
  request.URL = Url;
  request.LocalFile = File;
  return StartLoadDownload(std::move(request), Arrived);
}

int TFrmLocal::StartLoadDownload(TFileDownloadRequest Request, void (TFrmLocal::*Arrived)()) {
  // Copied now, because generation_ may have moved on to a later load by the time the callback
  // runs.
  const std::uint64_t generation = generation_;
  // The handler runs after a failed download too: it then finds no file and says so.
  std::error_code ignored;
  std::filesystem::remove(Request.LocalFile, ignored);
  Request.Callback = [window = this, generation, Arrived] {
    // LiveWindows belongs to the main thread, so the lookup has to happen there. The inner
    // function refers to the callback's captures, so it must be finished with before the callback
    // returns.
    RunOnMainThread(
        [&] {
          // The pointer is only compared until it is found in the list, since its window may be
          // freed. If a new window has taken the same address, the generation number, unique
          // across windows, still tells them apart.
          const bool live =
              std::find(LiveWindows.begin(), LiveWindows.end(), window) != LiveWindows.end();
          if (live && window->generation_ == generation)
            (window->*Arrived)();
        },
        RunningDownloadCancel());
  };
  // Copied after Callback is set; both outcomes run the same handler.
  Request.Failed = Request.Callback;
  return DownloadFiles({std::move(Request)}, true);
}

void TFrmLocal::CancelDownloads() {
  // The list also holds downloads that have ended, as entries leave it only here, so cancelling
  // has to put up with their numbers.
  for (const int download : downloads_)
    CancelAsyncDownload(download);
  downloads_.clear();
}

void TFrmLocal::ForecastArrived() {
  std::string page;
  try {
    page = ReadTextFile(ForecastFile());
  } catch (const EInOutError&) {
    LogCaughtException("Forecast page");
  }
  std::error_code ignored;
  std::filesystem::remove(ForecastFile(), ignored);
  // A missing, unreadable or empty file all come out as an empty page here and get the same
  // notice.
  if (page.empty()) {
    ShowForecastHtml(ForecastUnavailablePage);
    return;
  }
  Label1->hide();
  Content->show();
  ShowForecastPage(page);
}

void TFrmLocal::ShowForecastPage(const std::string& Page) {
  const std::string forecast = ForecastPeriodsInARow(
      ForecastFragment(Page, ServiceBase("forecast"), ProgramFolder() + "/data/icons/style.css"));
  const TLocalForecast local =
      LocalForecastPictures(forecast, ServiceBase("forecast"), ForecastPicturesFolder());
  // Shown before the pictures are fetched, so the text does not wait for them; each picture that
  // arrives later has the page laid out again.
  ShowForecastHtml(local.Html);
  FetchForecastPictures(local.Pictures);
}

void TFrmLocal::ShowForecastHtml(const std::string& Html) {
  try {
    WriteTextFile(ShownForecastFile(), Html);
  } catch (const EInOutError&) {
    // The page is shown from memory all the same; the file is only its copy.
  }
  // Kept because ForecastPictureArrived sets the same page again.
  forecastHtml_ = Html;
  NineDayForecast->setHtml(WidgetText(Html));
}

void TFrmLocal::FetchForecastPictures(const std::vector<TForecastPicture>& Pictures) {
  std::error_code ignored;
  std::filesystem::create_directories(ForecastPicturesFolder(), ignored);
  for (const TForecastPicture& picture : Pictures) {
    TFileDownloadRequest request;
    request.URL = picture.Url;
    request.LocalFile = ForecastPicturesFolder() + picture.CacheName;
    request.MaxBytes = MaxForecastPictureBytes;
    // A picture already in the folder is used as it is. The check has to come before
    // StartLoadDownload, which removes the target file first.
    if (!std::filesystem::exists(request.LocalFile, ignored))
      downloads_.push_back(
          StartLoadDownload(std::move(request), &TFrmLocal::ForecastPictureArrived));
  }
}

// StartDownloads resets the flag, so a load in which both the observation and the history fail
// shows a single box.
void TFrmLocal::ShowLoadFailure(const std::string& Text) {
  if (loadFailureShown_)
    return;
  loadFailureShown_ = true;  // set first: the box waits for the user while the others arrive
  ShowMessageOver(*this, Text);
}

// Setting the same page again makes the document ask loadResource for its pictures anew, and the
// one just stored is then found. A failed picture comes here too and just stays blank.
void TFrmLocal::ForecastPictureArrived() { NineDayForecast->setHtml(WidgetText(forecastHtml_)); }

void TFrmLocal::ObservationArrived() {
  if (!PathExists(ObservationFile())) {
    EndLoad();
    ShowLoadFailure("No observation data");
    return;
  }
  std::string xml;
  try {
    xml = ReadTextFile(ObservationFile());
  } catch (const EInOutError&) {
    ShowLoadFailure("Invalid filename : '" + ObservationFile() + "'");
    return;
  }
  const TObservationReport report = ParseCurrentObservation(xml, StationId);
  CurrentObservation = report.Observation;
  // Each optional part is applied only when the report holds it; otherwise the label concerned
  // keeps its text.
  if (report.LocationName) {
    LocationName = *report.LocationName;
    setWindowTitle(WidgetText("Local Weather for " + LocationName));
    SetText(ICAOID, "ICAO Id: " + StationId);
  }
  // Stored before the longitude, because the label with both numbers is written in the longitude's
  // branch.
  if (report.Latitude)
    LatitudeText = *report.Latitude;
  if (report.Longitude) {
    LongitudeText = *report.Longitude;
    SetText(LatLon, LatLonText(LatitudeText, LongitudeText));
  }
  if (report.UpdateText)
    SetText(Update, *report.UpdateText);
  if (!report.HistoryUrl.empty())
    HistoryPageUrl = report.HistoryUrl;
  repaint();
  ShowCurrentObservation();
  RememberPlace();
  searchtowns->setEnabled(true);
  EndLoad();
}

// The place box's text joins the cache of looked-up places, unless it is the prompt.
void TFrmLocal::RememberPlace() {
  const std::string place = Trim(Text(LocationText->currentText()));
  if (place.empty() || place == PlacePrompt)
    return;
  try {
    // A place already in the cache keeps the station stored for it. A cache that cannot be read or
    // written is only logged, and the observation is shown regardless.
    if (!IcaoCacheContains(place))
      IcaoCacheAdd(place, StationId);
  } catch (const EInOutError&) {
    LogCaughtException("Place cache");
  }
}

void TFrmLocal::ShowCurrentObservation() {
  const TCurrentObservation& O = CurrentObservation;
  Label1->hide();
  ShowIcon(WIcon, O.IconFile);
  SetText(WConditions, O.Weather);
  // The suffix stays empty for Both, whose texts are shown without an added unit.
  std::string temperature, dewpoint, heatIndex, windChill, suffix;
  switch (units_) {
    case TLocalUnits::Fahrenheit:
      temperature = O.TemperatureF + " F";
      dewpoint = O.DewpointF + " F";
      heatIndex = O.HeatIndexF;
      windChill = O.WindChillF;
      suffix = " F";
      break;
    case TLocalUnits::Celsius:
      temperature = O.TemperatureC + " C";
      dewpoint = O.DewpointC + " C";
      heatIndex = O.HeatIndexC;
      windChill = O.WindChillC;
      suffix = " C";
      break;
    case TLocalUnits::Both:
      temperature = O.TemperatureBoth;
      dewpoint = O.DewpointBoth;
      heatIndex = O.HeatIndexBoth;
      windChill = O.WindChillBoth;
      break;
  }
  // The temperature without a unit, for the "Feels Like" line, which adds its own suffix: taking
  // the variable above instead would give "70 F F".
  const std::string plain = units_ == TLocalUnits::Fahrenheit ? O.TemperatureF
                            : units_ == TLocalUnits::Celsius  ? O.TemperatureC
                                                              : O.TemperatureBoth;
  SetText(WTemp, temperature);
  SetText(WDewpoint, "Dewpoint: " + dewpoint);
  SetText(WPressure, "Pressure: " + O.PressureBoth);
  SetText(WWind, "Wind Speed: " + O.WindText);
  std::string direction = "Wind Direction: " + O.WindDirection;
  // A variable wind has no single direction, so the degrees are left out.
  if (UpperCase(O.WindDirection) != "VARIABLE")
    direction += " (" + O.WindDegrees + "\xB0)";
  SetText(WWindDir, direction);
  SetText(WWindGust, "Wind Gusts: " + O.WindGust + (O.WindGust != "NA" ? " mph" : ""));
  SetText(WHumidity, "Humidity: " + O.RelativeHumidity + "%");
  SetText(WVisibility, "Visibility: " + O.Visibility + " mi.");
  // Wind chill comes first, then heat index, then the plain temperature. Whether there is a wind
  // chill is judged by the Both text in all units. With both "NA" and 70 F the line reads "Feels
  // Like: 70 F".
  std::string feelsLike = O.WindChillBoth != "NA" ? windChill : heatIndex;
  if (feelsLike == "NA")
    feelsLike = plain;
  SetText(WApparentTemp, "Feels Like: " + feelsLike + suffix);
  // Empties the graph, and with it GraphAreas, whenever the latest observation is shown, so also
  // on a change of units with the slider at its end.
  ShowGraph(QImage());
  Content->show();
}

// ---- History ------------------------------------------------------------------------------

void TFrmLocal::HistoryArrived() {
  // Stays disabled until ParseHistory has read the records to the end.
  TimeLabel->setEnabled(false);
  BeginLoad("Parsing History...");
  if (!PathExists(HistoryFile())) {
    EndLoad();
    ShowLoadFailure("History not found");
    return;
  }
  ParseHistory();
}

void TFrmLocal::ParseHistory() {
  std::string text;
  try {
    text = ReadTextFile(HistoryFile());
  } catch (const EInOutError&) {
    ShowLoadFailure("History not found");
    return;
  }
  // Closing the window stops only the national table's parse, cell by cell; the aviation text
  // is short and is always read to its end.
  const THistoryProgress showStatus = [this](const std::string& Status) {
    BeginLoad(Status);
    return true;
  };
  if (IsUsStation(StationId)) {
    // The closing flag is tested first, so a closed window gets no more status updates. A stopped
    // parse gives no records, and the history and the slider are then left as they are.
    auto records = ParseUsHistory(
        text, [&](const std::string& Status) { return !LocalWindowClosing && showStatus(Status); });
    if (!records)
      return;
    ObservationHistory = std::move(*records);
  } else {
    ObservationHistory = ParseCsvHistory(text, showStatus);
  }
  TimeLabel->setText("Current (Drag Bar to go Back)");
  TimeLabel->setEnabled(true);
  // setRange and setValue would otherwise emit valueChanged and run HistoryBarChange in the middle
  // of the set-up; ShowCurrentObservation below does the drawing instead.
  const QSignalBlocker quiet(HistoryBar);
  // 48 records give positions 1 to 48 with the slider placed at 48; an empty history still gives
  // the valid range 1 to 1.
  HistoryBar->setRange(1, std::max(1, int(ObservationHistory.size())));
  HistoryBar->setValue(HistoryBar->maximum());
  TimeLabel->show();
  EndLoad();
  ShowCurrentObservation();
}

void TFrmLocal::HistoryBarChange() {
  const int count = int(ObservationHistory.size());
  const int index = HistoryIndexAt(HistoryBar->value(), count);
  // A negative index stands for the latest report, which is drawn from CurrentObservation and not
  // from the history list.
  if (index < 0) {
    const std::string& time = CurrentObservation.ObservationTime;
    SetText(TimeLabel, time.empty() ? "Latest (Drag Bar to go Back)" : "Latest " + time);
    ShowCurrentObservation();
    return;
  }
  const std::optional<std::string> label = HistoryTimeLabel(ObservationHistory[std::size_t(index)]);
  // A record without a readable time is passed over: the labels go on showing what was drawn
  // before.
  if (!label)
    return;
  SetText(TimeLabel, *label);
  RenderHistoryItem(index);
}

void TFrmLocal::RenderHistoryItem(int Index) {
  if (Index < 0 || std::size_t(Index) >= ObservationHistory.size())
    return;
  const THistoryObservation& R = ObservationHistory[std::size_t(Index)];
  int hour = 0;
  // The hour is read from the first two characters of the time. Hours 19 to 23 and 0 to 4 count as
  // night, so "19:53" does, while "18:53" and "05:10" do not. A time without a number counts as
  // day.
  const bool night =
      TryStrToInt(WindSpeedText(R.Time.substr(0, 2)), hour) && (hour > 18 || hour < 5);
  // ShowIcon leaves the old picture when it fails, which would belong to another record.
  if (!ShowIcon(WIcon, ConditionIcon(R.Weather, night)))
    ShowIcon(WIcon, "na.jpg");
  // The records hold Fahrenheit, and only Celsius converts them; with Both chosen, a past record
  // is therefore shown in Fahrenheit.
  const bool celsius = units_ == TLocalUnits::Celsius;
  const auto inUnits = [celsius](const std::string& F) {
    return celsius ? FahrenheitTextToCelsius(F) : F;
  };
  const std::string suffix = celsius ? " C" : " F";
  const std::string temperature = inUnits(R.AirTemperature);
  // Heat index and wind chill are worked out from the stored Fahrenheit texts and converted only
  // afterwards.
  const std::string heatIndex = inUnits(HeatIndexText(R.AirTemperature, R.Dewpoint, true));
  const std::string windChill =
      inUnits(WindChillText(R.AirTemperature, LeadingNumberText(R.Wind), true));
  SetText(WTemp, temperature + suffix);
  SetText(WDewpoint, "Dewpoint: " + inUnits(R.Dewpoint) + suffix);
  SetText(WConditions, R.Date.empty() ? R.Weather : ProperCase(R.Weather));
  SetText(WPressure, "Pressure: " + R.Altimeter);
  SetText(WWind, "Wind Speed: " + WindSpeedText(R.Wind));
  SetText(WWindDir, "Wind Direction: " + WindDirectionText(R.Wind));
  SetText(WHumidity, "Humidity: " + RelativeHumidityText(R.AirTemperature, R.Dewpoint, true) + "%");
  SetText(WVisibility, "Visibility: " + R.Visibility + " mi.");
  SetText(WWindGust, "Wind Gusts: " + WindGustText(R.Wind));
  // "NA" is compared for after the conversion and again after the formatting, so both have to pass
  // it through unchanged. With neither value present, the air temperature takes their place.
  std::string feelsLike = FormatNumberText("#", windChill != "NA" ? windChill : heatIndex);
  if (feelsLike == "NA")
    feelsLike = temperature;
  SetText(WApparentTemp, "Feels Like: " + feelsLike + suffix);
  Content->show();
}

void TFrmLocal::SetUnits(TLocalUnits Units) {
  units_ = Units;
  SetBold(Button1, Units == TLocalUnits::Fahrenheit);
  SetBold(Button2, Units == TLocalUnits::Celsius);
  SetBold(Button3, Units == TLocalUnits::Both);
  // Redraws whatever the slider points at, the latest report or a past record, in the new units.
  HistoryBarChange();
}

// ---- Town search --------------------------------------------------------------------------

void TFrmLocal::SearchTown() {
  BeginLoad("Retrieving ICAO...");
  searchtowns->setEnabled(false);
  std::error_code ignored;
  // An answer left from an earlier search must not pass for this one if the download fails.
  std::filesystem::remove(GeocodeFile(), ignored);
  // The answer is read right after this call returns, so the download has to be complete by then,
  // unlike those of StartLoadDownload.
  DownloadFile(GeocodingRequestUrl(Text(LocationText->currentText()), GeocodingAccountKey()),
               GeocodeFile(), false, -1, -1, false, nullptr, false);
  TGeocodeResult found;
  if (ReadGeocodeAnswer(GeocodeFile(), found)) {
    // A map point takes the longitude first, as X.
    LoadLocation(MakeMapPoint(found.Longitude, found.Latitude, 0));
    // Comes after LoadLocation, which sets the StationId that is stored with the place. When
    // ObservationArrived calls it again for the same text, the place is already known.
    RememberPlace();
  } else {
    ShowMessage("Not Found");
  }
  searchtowns->setEnabled(true);
  EndLoad();
}

// ---- Hourly forecast graph ----------------------------------------------------------------

void TFrmLocal::GetHourlyForecastClick() {
  GetHourlyForecast->setEnabled(false);
  try {
    RequestGraph();
  } catch (const std::exception&) {
    ShowMessage("Feature not currently available");
  }
  // Enabled again on every path, so that the graph can always be asked for once more.
  GetHourlyForecast->setEnabled(true);
}

void TFrmLocal::RequestGraph() {
  BeginLoad("Retreiveing History...");
  // Slot i belongs to GraphSeries[i], the order in which MakeGraphPage made the boxes.
  std::array<bool, GraphSeriesCount> checked{};
  for (std::size_t i = 0; i < checked.size(); ++i)
    checked[i] = SeriesBoxes[i]->isChecked();
  // Each request starts from no file, so a failed download never shows an earlier graph.
  DownloadFile(ServiceUrl("forecast", GraphPagePath(checked, StartList->currentIndex(), Position.Y,
                                                    Position.X)),
               GraphPageFile(), false, -1, -1, true, nullptr, true);
  std::string page;
  try {
    page = ReadTextFile(GraphPageFile());
  } catch (const EInOutError&) {
    LogCaughtException("Graph page");
  }
  // A page that could not be read is empty here and is handled like one that names no picture.
  const std::optional<std::string> imagePath = GraphImagePath(page);
  QImage bitmap;
  if (!imagePath) {
    ShowMessage(GraphUnavailable);
  } else {
    BeginLoad("Generating Graphics...");
    DownloadFile(ServiceBase("forecast") + *imagePath, GraphImageFile(), false, -1, -1, true,
                 nullptr, true);
    try {
      LoadPngOverlay(GraphImageFile(), bitmap);
    } catch (const EInOutError&) {
      // Drops whatever the failed load may have left in the image, so that ShowGraph clears the
      // display.
      bitmap = QImage();
      ShowMessage(GraphUnavailable);
    }
  }
  ShowGraph(bitmap);
  SetStepButtons();
  // The quotes go only now: GraphImagePath above was given the page with them, while
  // ParseGraphData gets it without. The areas are set after ShowGraph, which empties them when
  // there is no picture.
  std::erase(page, '"');
  GraphAreas = imagePath ? ParseGraphData(page) : std::vector<TGraphData>();
  EndLoad();
}

void TFrmLocal::ShowGraph(const QImage& Bitmap) {
  // Kept at full size for ExportGraph, which writes this image and not the label's pixmap.
  graphBitmap_ = Bitmap;
  Graph->setPixmap(QPixmap::fromImage(Bitmap));
  // The scroll area does not resize its widget, so the label has to take the picture's size itself
  // for the scroll bars to fit.
  Graph->resize(Bitmap.isNull() ? QSize(0, 0) : Bitmap.size());
  if (Bitmap.isNull())
    GraphAreas.clear();
}

void TFrmLocal::SetStepButtons() {
  const TGraphSteps steps = GraphStepButtons(StartList->currentIndex(), StartList->count());
  GraphBack->setEnabled(steps.Back);
  GraphForward->setEnabled(steps.Forward);
}

void TFrmLocal::StepGraph(int Entries) {
  // A step past either end stops at it: with 100 entries, 48 back from 30 gives 0 and 48 forward
  // from 70 gives 99. The list must not be empty, as clamp needs an upper bound of at least 0.
  const int index = std::clamp(StartList->currentIndex() + Entries, 0, StartList->count() - 1);
  StartList->setCurrentIndex(index);
  GetHourlyForecastClick();
}

void TFrmLocal::GraphMouseMove(int X) {
  // Areas are found by the horizontal position alone; between them the last text stays.
  const int area = GraphAreaAt(GraphAreas, X);
  if (area < 0)
    return;
  TGraphData& found = GraphAreas[std::size_t(area)];
  // The result is stored back into the area, so the next move over it passes in the text already
  // converted.
  found.Text = GraphHoverText(found.Text);
  SetText(GraphConditions, found.Text);
}

void TFrmLocal::ExportGraphClick() {
  const QString name = QFileDialog::getSaveFileName(
      this, "Export Graph", QString(),
      "JPEG image (*.jpg);;PNG image (*.png);;Bitmap (*.bmp);;All files (*)");
  if (name.isEmpty())
    return;
  // ExportGraph takes the format from the suffix, so a name without one becomes a JPEG: "graph" is
  // written as "graph.jpg".
  ExportGraph((QFileInfo(name).suffix().isEmpty() ? name + ".jpg" : name).toStdString());
}

bool TFrmLocal::ExportGraph(const std::string& FileName) {
  const QString name = QString::fromStdString(FileName);
  // Qt lists its formats in lower case, so "Graph.PNG" has to become "png" before the lookup.
  const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
  if (graphBitmap_.isNull()) {
    ShowMessage("There is no graph to export.");
    return false;
  }
  // Tested before the writer is made, so an unknown extension gets its own message and no file is
  // created for it.
  if (!QImageWriter::supportedImageFormats().contains(format)) {
    ShowMessage("Unknown image file extension: " + FileName);
    return false;
  }
  QImageWriter writer(name, format);
  if (!writer.write(graphBitmap_)) {
    ShowMessage("Cannot write the file: " + FileName);
    return false;
  }
  return true;
}

}  // namespace sq

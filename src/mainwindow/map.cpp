#include "mainwindow/map.h"

#include "foundations/globals.h"
#include "mainwindow/splash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <fstream>

namespace sq {

std::string CacheFolder = "data/map_cache/";
std::string BackgroundCacheFolder = "data/background_cache/";
std::string InstalledDataFolder = "data/map_cache/";
std::string ModelCacheFolder = "data/map_cache/";

bool MainWindowReady = false;
bool EditingText = false;
bool LocalRadarBatchLoad = false;
bool JobRunsMinimized = false;
bool FullScreenStart = false;
bool StandardBackgroundEnabled = true;
bool InvertColors = false;
int WindowWidthOverride = -1;
int WindowHeightOverride = -1;
int MouseDownButton = 3;
TCMDRenderJob CmdRenderJob;
TWorldFile BaseWorldFile;
std::chrono::sys_seconds ModelRunTime;

TFrmMap* FrmMap = nullptr;

namespace {

constexpr std::uintmax_t PlacefileListLimit = 10'000'000;

// A command-line job below output mode 2 runs hidden.
bool JobIsHidden() { return CmdRenderJob.Active && CmdRenderJob.OutputMode < 2; }

}  // namespace

std::chrono::sys_seconds NextModelRunTime(std::chrono::sys_seconds nowUtc) {
  using namespace std::chrono;
  const sys_days day = floor<days>(nowUtc);
  const auto hour = duration_cast<hours>(nowUtc - day).count();
  return day + hours((hour / 6 + 1) * 6);
}

bool GuardPlacefileList(const std::filesystem::path& listFile) {
  std::error_code error;
  const auto size = std::filesystem::file_size(listFile, error);
  if (error || size <= PlacefileListLimit)
    return false;
  std::filesystem::remove(listFile, error);
  std::ofstream(listFile, std::ios::binary | std::ios::trunc);
  return true;
}

TFrmMap::TFrmMap(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
  FrmMap = this;
  setWindowTitle("Stormquill");
  setMinimumSize(1016, 768);
  FormCreate();
}

TFrmMap::~TFrmMap() {
  if (FrmMap == this)
    FrmMap = nullptr;
}

void TFrmMap::FormCreate() {
  MainWindowReady = false;
  JobRunsMinimized = false;
  WindowWidthOverride = -1;
  WindowHeightOverride = -1;
  RestoreWorkingFolder();
  SetUpFolders();
  ReadCommandLine();
  GuardPlacefileList(PerMachineDataFolder() + "placefiles.dat");

  MapContent = new QWidget(this);
  auto* layout = new QVBoxLayout(MapContent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  HeadBar = new QWidget(MapContent);
  DrawPanel = new QWidget(MapContent);
  DrawPanel->setObjectName("DrawPanel");
  DrawPanel->setAutoFillBackground(true);
  DrawPanel->setPalette(QPalette(QColor(0, 0, 30)));
  layout->addWidget(HeadBar);
  layout->addWidget(DrawPanel, 1);
  setCentralWidget(MapContent);
  if (FullScreenStart) {
    HeadBar->hide();
    setWindowFlag(Qt::FramelessWindowHint);
  }
  SizeWindow();

  EditingText = false;
  LocalRadarBatchLoad = false;
  ShowSplash();
  ModelRunTime = NextModelRunTime(
      std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  RestoreWorkingFolder();
  CreateStandardGeoreference();

  InitTimer = new QTimer(this);
  InitTimer->setInterval(1);
  connect(InitTimer, &QTimer::timeout, this, &TFrmMap::InitTimerTimer);
  InitTimer->start();

  MouseDownButton = 3;
  ShowSplashStatus("Stormquill Initializing...");
  CloseSplash();

  LoadTimer = new QTimer(this);
  LoadTimer->setInterval(1);
  connect(LoadTimer, &QTimer::timeout, this, &TFrmMap::LoadTimerTimer);
  LoadTimer->start();

  HideForCommandLineJob();
  MainWindowReady = true;
}

void TFrmMap::SetUpFolders() {
  ModelCacheFolder = InstalledDataFolder;
  const std::string dataFolder = PerMachineDataFolder();
  CacheFolder = dataFolder + "map_cache/";
  BackgroundCacheFolder = dataFolder + "background_cache/";
  // A fresh machine has no per-machine folder yet: create the whole chain.
  std::error_code error;
  std::filesystem::create_directories(CacheFolder, error);
  std::filesystem::create_directories(BackgroundCacheFolder, error);
}

void TFrmMap::ReadCommandLine() {
  TStartSwitches switches;
  ReadStartSwitches(arguments_, switches);
  FullScreenStart = switches.FullScreenStart;
  StandardBackgroundEnabled = switches.StandardBackgroundEnabled;
  InvertColors = switches.InvertColors;
  WindowWidthOverride = switches.WindowWidthOverride;
  WindowHeightOverride = switches.WindowHeightOverride;
  CmdRenderJob = switches.CmdRenderJob;
}

void TFrmMap::SizeWindow() {
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1016, 768);
  int width = screen.width();
  int height = screen.height();
  if (WindowWidthOverride >= 0) {
    setMinimumWidth(0);
    width = WindowWidthOverride;
  }
  if (WindowHeightOverride >= 0) {
    setMinimumHeight(0);
    height = WindowHeightOverride;
  }
  resize(width, height);
}

void TFrmMap::ShowSplash() {
  if (JobIsHidden())
    return;
  splash_ = new TFrmSplash(QString::fromStdString(ProgramFolder() + "/data/map_art/icon.png"));
  SetSplashWindow(splash_);
  splash_->show();
  splash_->raise();
  QApplication::processEvents();
}

void TFrmMap::CloseSplash() {
  SetSplashWindow(nullptr);
  delete splash_;
  splash_ = nullptr;
}

void TFrmMap::CreateStandardGeoreference() {
  ShowSplashStatus("Preparing textures...");
  BaseWorldFile = BuiltInWorldFile();
  SetActiveWorldFile(&BaseWorldFile, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  ShowSplashStatus("Configuring Map...");
}

void TFrmMap::HideForCommandLineJob() {
  if (JobIsHidden())
    setWindowOpacity(0);
}

void TFrmMap::InitTimerTimer() { InitTimer->stop(); }

void TFrmMap::LoadTimerTimer() {
  LoadTimer->stop();
  const bool sizeGiven = WindowWidthOverride >= 0 || WindowHeightOverride >= 0;
  if (JobIsHidden())
    return;
  if (!sizeGiven)
    showMaximized();
  activateWindow();
}

void TFrmMap::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TFrmMap::FormClose() { QApplication::quit(); }

}  // namespace sq

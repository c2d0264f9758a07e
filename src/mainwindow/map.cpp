#include "mainwindow/map.h"
#include "mainwindow/map_hosts.h"

#include "products/animation_loops.h"

#include "engine/background.h"
#include "engine/contour_layer.h"
#include "engine/frame_layers.h"
#include "engine/draw_primitives.h"
#include "engine/frame.h"
#include "engine/frame_demand.h"
#include "engine/map_texture.h"
#include "engine/map_types.h"
#include "engine/map_view.h"
#include "engine/placefile.h"
#include "engine/placefile_draw.h"
#include "engine/render.h"
#include "engine/labels.h"
#include "engine/map_overlays.h"
#include "engine/screen_elements.h"
#include "engine/shape_cache.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/output_file.h"
#include "foundations/termination.h"
#include "foundations/text_fields.h"
#include "gfx/map_panel.h"
#include "gfx/render_surface.h"
#include "engine/legend.h"
#include "models/advisory_filters.h"
#include "mainwindow/head_bar.h"
#include "mainwindow/home_alerts.h"
#include "mainwindow/office_messages.h"
#include "mainwindow/model_probe.h"
#include "mainwindow/advisory_text.h"
#include "mainwindow/automation.h"
#include "mainwindow/base_layers.h"
#include "mainwindow/buoy_explorer_windows.h"
#include "mainwindow/county_selection.h"
#include "engine/camera_flights.h"
#include "engine/screen_effects.h"
#include "mainwindow/file_dialog_folder.h"
#include "mainwindow/find_box.h"
#include "mainwindow/keyboard.h"
#include "mainwindow/layer_menus.h"
#include "mainwindow/local_weather_window.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/map_labels.h"
#include "mainwindow/map_panel_events.h"
#include "mainwindow/map_video.h"
#include "mainwindow/model_product_links.h"
#include "mainwindow/observation_product_links.h"
#include "mainwindow/product_panel_host.h"
#include "panels/advisory_list.h"
#include "panels/legend_window.h"
#include "panels/loop_controls.h"
#include "panels/na_filter.h"
#include "panels/product_list.h"
#include "panels/products.h"
#include "panels/map_controls.h"
#include "panels/string_display.h"
#include "panels/window_placement.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/image_product_links.h"
#include "foundations/palettes.h"
#include "foundations/path_checks.h"
#include "foundations/program_files.h"
#include "models/program_settings.h"
#include "mainwindow/splash.h"
#include "mainwindow/text_list_dock.h"
#include "mainwindow/tool_windows.h"
#include "models/user_lists.h"
#include "models/text_editing.h"
#include "mainwindow/tropical_controls.h"
#include "mainwindow/warning_product_links.h"
#include "mainwindow/severe_weather.h"
#include "net/http_client.h"
#include "products/download.h"
#include "products/download_cache.h"
#include "products/main_thread_call.h"
#include "engine/placefile_preparse.h"
#include "products/placefile_load.h"
#include "products/surface_analysis.h"
#include "products/product_assembly.h"
#include "products/responsive_wait.h"
#include "products/warning_products.h"
#include "products/tiffbmp.h"
#include "tools/video_render.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QInputDialog>
#include <QMessageBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace sq {

TMapState MapState;

void ResetMapState() { MapState = {}; }

bool JobIsHidden() { return MapState.CmdRenderJob.Active && MapState.CmdRenderJob.OutputMode < 2; }

bool HiddenImageJob() { return JobIsHidden() && MapState.CmdRenderJob.IsGraphic; }

QPointer<TFrmMap> FrmMap;

namespace {

constexpr std::uintmax_t PlacefileListLimit = 10'000'000;
constexpr gfx::DeviceColor OpaqueBlack = 0xFF000000;

const char* const ImageExtensions[] = {".bmp", ".jpg", ".tga", ".png", ".dds",
                                       ".ppm", ".dib", ".hdr", ".pfm"};

// The off-screen frame of a hidden job: the size given on the command line, else a video job's
// configured size, else 1024 x 768.
QSize HeadlessJobSize() {
  QSize size(1024, 768);
  if (!MapState.CmdRenderJob.IsGraphic) {
    TVideoConfiguration config;
    try {
      LoadVideoConfiguration(MapState.CmdRenderJob.InputFile, config);
      size = QSize(config.Width, config.Height);
    } catch (const EInOutError&) {
      // The job start reports the unreadable file.
    }
  }
  return QSize(MapState.WindowWidthOverride > 0 ? MapState.WindowWidthOverride : size.width(),
               MapState.WindowHeightOverride > 0 ? MapState.WindowHeightOverride : size.height());
}

TCityFontSettings CityFontSettings() {
  TCityFontSettings fonts;
  fonts.Face = ProgramSettings.CityLabelFont;
  fonts.Size = ProgramSettings.CityLabelSize;
  fonts.Boldness = ProgramSettings.CityLabelBoldness;
  fonts.VarySize = ProgramSettings.CityLabelVarySize;
  return fonts;
}

// The window that ShowMessageOver names while its message is shown.
QPointer<QWidget> MessageOwnerOverride;

// The window the user works in: the program's active window (a side window, a dialog), else the
// main window; or the window that ShowMessageOver names.
QWidget* MessageOwner(QWidget* MainWindow) {
  if (MessageOwnerOverride && MessageOwnerOverride->isVisible())
    return MessageOwnerOverride;
  QWidget* active = QApplication::activeWindow();
  return active && active->isVisible() && active->windowType() != Qt::Popup ? active : MainWindow;
}

// A box must not open beneath a window that stays on top of the others.
bool AnyWindowStaysOnTop() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](const QWidget* Window) {
    return Window->isVisible() && Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  });
}

// A message over the window the user works in, wide enough for its title even when the text is
// one word. Messages come without an icon (most are news, "Not Found"); errors with the error
// icon.
void ShowMessageBox(QWidget* MainWindow, const std::string& Text, QMessageBox::Icon Icon) {
  constexpr int MinimumWidth = 320;
  QString shown = WidgetText(Text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
  QMessageBox box(Icon, "Stormquill", shown, QMessageBox::Ok, MessageOwner(MainWindow));
  box.setWindowFlag(Qt::WindowStaysOnTopHint, AnyWindowStaysOnTop());
  box.setTextFormat(Qt::PlainText);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(MinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  box.exec();
}

struct TFontSpec {
  int* Handle;
  const char* Face;
  int Height;
  int Weight;
};

struct TIconSpec {
  int* Handle;
  const char* File;
  gfx::DeviceColor ColorKey;
  bool Flags;
};

// Set by the first frame of the start until the map has taken the resting pointer in.
bool PointerNudgePending = false;

// The map takes the pointer that already rests on it as one that has just moved there, so that
// the read-outs and hover marks start from its place instead of waiting for the first move. The
// window may not be on screen yet when the start asks for it: then its first exposure does it.
void ShowPointerWhereItRests(QWindow* Panel, const QWidget* Container) {
  if (!PointerNudgePending || !Panel || !Panel->isExposed() || !Container->isVisible())
    return;
  PointerNudgePending = false;
  const QPoint global = QCursor::pos();
  if (QApplication::widgetAt(global) != Container)
    return;
  const QPointF local = Panel->mapFromGlobal(QPointF(global));
  QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton,
                   QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
  QCoreApplication::sendEvent(Panel, &move);
}

}  // namespace

void ShowMessageOver(QWidget& Owner, const std::string& Message) {
  const QPointer<QWidget> previous = MessageOwnerOverride;
  MessageOwnerOverride = &Owner;
  ShowMessage(Message);
  MessageOwnerOverride = previous;
}

std::chrono::sys_seconds NextModelRunTime(std::chrono::sys_seconds NowUtc) {
  using namespace std::chrono;
  const sys_days day = floor<days>(NowUtc);
  const auto hour = duration_cast<hours>(NowUtc - day).count();
  return day + hours((hour / 6 + 1) * 6);
}

bool GuardPlacefileList(const std::filesystem::path& ListFile) {
  std::error_code error;
  const auto size = std::filesystem::file_size(ListFile, error);
  if (error || size <= PlacefileListLimit)
    return false;
  try {
    ReplaceFile(ListFile, "");
  } catch (const EInOutError&) {
    LogCaughtException("Emptying the placefile list");
  }
  return true;
}

TFrmMap::TFrmMap(std::vector<std::string> Arguments)
    : arguments_(std::move(Arguments)),
      mapFileHost_(std::make_unique<MapFileHost>(*this)),
      videoHost_(std::make_unique<TMapVideoHost>(*this)) {
  FrmMap = this;
  setWindowTitle(MainWindowTitle);
  setMinimumSize(1016, 768);
  FormCreate();
}

TFrmMap::~TFrmMap() {
  GlobalsState.ShowMessageHook = nullptr;
  GlobalsState.ShowErrorHook = nullptr;
  TiffReaderState.BeepHook = nullptr;
  InstallProductHost(nullptr);
  if (WeatherMap == weatherMap_.get())
    WeatherMap = nullptr;
  if (FrmMap == this)
    FrmMap = nullptr;
}

void TFrmMap::FormCreate() {
  FrameState.MainWindowReady = false;
  MapState.JobRunsMinimized = false;
  MapState.MakerMessageRequested = false;
  MapState.WindowWidthOverride = -1;
  MapState.WindowHeightOverride = -1;
  ReadCommandLine();
  InstallMessageBox();
  // A job steps itself on timers, which must not run in the middle of a step that waits for a
  // download: a job's downloads hold the main thread, as its deadline bounds them.
  SetResponsiveWaits(!MapState.CmdRenderJob.Active);
  RestoreWorkingFolder();
  qApp->installEventFilter(new TFileDialogFolder(this));
  SetUpFolders();
  MapState.FirstRunOnMachine = TakeFirstRunMark(PerMachineFile(FirstRunMarkerFileName));
  InitProgramFolders();
  ReadSettingsFile(SettingsFileToRead(), false);
  if (restoreDefaults_) {
    // The defaults are in use even when they cannot be stored: the program runs on with them
    // and says why the file was not written, instead of ending at once.
    try {
      ReadSettingsFile(SettingsFileToRead(), true);
    } catch (const EInOutError& error) {
      ShowMessage(SettingsWriteFailure(error.what()));
    }
  }
  GuardPlacefileList(PerMachineFile(PlacefileListFileName));
  BeginStartupPlacefileParses();

  InitTimer = new TFormTimer(this, 1, false, [this] { InitTimerTimer(); });
  LoadTimer = new TFormTimer(this, 1, false, [this] { LoadTimerTimer(); });
  RenderTimer = new TFormTimer(this, 50, true, [this] { RenderTimerTimer(); });
  ProductUpdate = new TFormTimer(this, 1500, true, [this] { ProductUpdateTimer(); });
  CMDTimer = new TFormTimer(this, 50, false, [this] { CMDTimerTimer(); });
  Thread1 = new TFormTimer(this, 200, false, [this] { Thread1Timer(); });
  ScrollStop = new TFormTimer(this, 50, false, [this] { ScrollStopTimer(); });
  PlacefileTimer = new TFormTimer(this, 100, false, [this] { PlacefileTimerTimer(); });
  RadarStatus = new TFormTimer(this, 60000, false, [this] { RadarStatusTimer(); });
  HomeTimer = new TFormTimer(this, 300000, false, [this] { HomeTimerTimer(); });
  LoadTimer2 = new TFormTimer(this, 200, true, [this] { LoadTimer2Timer(); });
  MsgTimer = new TFormTimer(this, 1500, true, [this] { MsgTimerTimer(); });
  CountySelect = new TFormTimer(this, 55, false, [this] { CountySelectTimer(); });
  saUpdate = new TFormTimer(this, 14000, true, [this] { saUpdateTimer(); });

  if (MapState.FullScreenStart)
    setWindowFlag(Qt::FramelessWindowHint);
  SizeWindow();
  TextEditingState.EditingText = false;
  MapFilesState.LocalRadarBatchLoad = false;

  weatherMap_ = std::make_unique<TWeatherMap>();
  WeatherMap = weatherMap_.get();
  CreateMapPanel();
  ShowSplash();
  BuildBuiltInPalettes();
  LoadUserPalettes(UserPaletteFolder(), [](const std::string& Text) { ShowMessage(Text); });
  BuildProductCatalogue(QDate::currentDate(), MapState.CacheFolder);
  InstallProductHost(this);
  TImageProductLinks imageLinks =
      MainWindowImageProductLinks([] { return BaseLayersState.RadarSitesLayer.get(); });
  imageLinks.LocalRadarRefreshPending = &MapState.LocalRadarRefreshPending;
  imageLinks.LocalRadarRefreshSavedSite = &MapState.SavedLocalRadarSite;
  imageLinks.LocalRadarRefreshProduct = &MapState.LocalRadarRefreshProduct;
  InstallImageProducts(std::move(imageLinks));
  InstallModelProducts(MainWindowModelProductLinks([this](const TMapLayer* Layer) {
    if (legendWindow_)
      legendWindow_->RemoveEntry(Layer, false);
  }));
  installs_.OnRelease(UninstallModelProductLinks);
  installs_.Set(ModelProbeState.DataProbeDisarmed, [this](int Category, int Item) {
    if (QMenu* menu = layerMenus_ ? layerMenus_->ProductMenu(Category, Item) : nullptr)
      for (QAction* action : menu->actions())
        if (action->text() == "&End Probe")
          action->setText("&Probe Data");
  });
  ConnectPlacefiles();
  ClearLocalRadarRequests();
  CreateFonts();
  InstallWarningProducts(MainWindowWarningProductLinks([this](bool Started) {
    // The county outline loader's end is picked up by Thread1 on the main thread.
    Thread1->Tag = Started ? 0 : 1;
    if (Started)
      Thread1->SetEnabled(true);
  }));
  installs_.OnRelease(UninstallWarningProductLinks);
  InstallTropicalProducts(MainWindowTropicalProductLinks());
  LoadIconTextures();
  InstallSevereProducts(
      MainWindowSevereProductLinks([] { SevereWeatherState.StormAttributeListCurrent = false; }));
  InstallObservationProducts(MainWindowObservationProductLinks());
  RestoreWorkingFolder();
  MapState.ModelRunTime =
      NextModelRunTime(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  CreateBackgroundLayers();
  if (MapCamera())
    MapCamera()->UpdateProjection();
  InitTimer->SetEnabled(true);
  LoadHomeLocation(PerMachineFile(HomeFileName));
  InitRadarSites();
  CreateBaseMap();
  ShowSplashStatus("Stormquill Initializing...");
  SetInitialView();
  MapState.MouseDownButton = 3;
  LoadMarkers(PerMachineFile(MarkersFileName));
  ShowMarkers();
  CreateLayerSelector();
  HeadBarControls->Initialise();
  ShowSplashStatus("Loading Shapefiles...");
  LoadUserShapefiles(
      PerMachineFile(ShapefileListFileName),
      [](const TUserShapefile& Entry, const std::string& Path, const std::string& Style) {
        return AddUserShapefileLayer(Path, Style, Entry.Visible);
      });
  CloseSplash();

  LoadTimer->SetEnabled(true);
  installs_.Set(ApplySettingsToMainWindow, [this](const TProgramSettings&) {
    ApplySettingsToWindow();
    if (Automation)
      Automation->ApplySettings();
  });
  ApplySettings();
  HeadBarControls->SelectRadarSite(ProgramSettings.DefaultRadar);
  HideForCommandLineJob();
  FrameState.MainWindowReady = true;
}

// A hidden job has no one to answer a box: its messages go to standard error and never stop it;
// neither does a program asked to end.
void TFrmMap::InstallMessageBox() {
  const auto boxWith = [this](QMessageBox::Icon Icon) {
    return [this, Icon](const std::string& Text) {
      if (JobIsHidden() || TerminationRequested())
        std::cerr << Text << '\n';
      else if (QThread::currentThread() == thread())
        ShowMessageBox(this, Text, Icon);
      else  // widgets live on the main thread: a worker's message waits for it
        QMetaObject::invokeMethod(
            this, [this, Text, Icon] { ShowMessageBox(this, Text, Icon); }, Qt::QueuedConnection);
    };
  };
  GlobalsState.ShowMessageHook = boxWith(QMessageBox::NoIcon);
  GlobalsState.ShowErrorHook = boxWith(QMessageBox::Critical);
  TiffReaderState.BeepHook = [] { QApplication::beep(); };
}

void TFrmMap::SetUpFolders() {
  MapState.ModelCacheFolder = ProgramModelCacheFolder();
  const std::string dataFolder = PerMachineDataFolder();
  MapState.CacheFolder = dataFolder + "map_cache/";
  MapState.BackgroundCacheFolder = dataFolder + "background_cache/";
  // A fresh machine has no per-machine folder yet: create the whole chain.
  std::error_code error;
  std::filesystem::create_directories(MapState.CacheFolder, error);
  std::filesystem::create_directories(MapState.BackgroundCacheFolder, error);
  // The model grids stay whatever the downloads take: a model layer and its probes read them.
  SetDownloadCache({MapState.CacheFolder, {MapState.ModelCacheFolder + "model/"}});
}

void TFrmMap::ReadCommandLine() {
  TStartSwitches switches;
  ReadStartSwitches(arguments_, switches);
  MapState.FullScreenStart = switches.FullScreenStart;
  restoreDefaults_ = switches.RestoreDefaults;
  MapState.StandardBackgroundEnabled = switches.StandardBackgroundEnabled;
  MapState.InvertColors = switches.InvertColors;
  ScreenEffectsState.InvertFrameColors = MapState.InvertColors;
  MapState.WindowWidthOverride = switches.WindowWidthOverride;
  MapState.WindowHeightOverride = switches.WindowHeightOverride;
  MapState.CmdRenderJob = switches.CmdRenderJob;
}

void TFrmMap::CreateMapPanel() {
  MapContent = new QWidget(this);
  auto* layout = new QVBoxLayout(MapContent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  HeadBar = new QWidget(MapContent);
  (new QHBoxLayout(HeadBar))->addStretch(1);
  layout->addWidget(HeadBar);
  HeadBarControls = new THeadBarControls(MapContent);
  layout->addWidget(HeadBarControls);
  if (MapState.FullScreenStart)
    HeadBar->hide();
  HeadBarControls->FollowVisibilityOf(HeadBar);
  setCentralWidget(MapContent);

  installs_.Set(EngineHooks.SetRenderTimerInterval,
                [this](int Ms) { RenderTimer->SetInterval(Ms); });

  if (JobIsHidden()) {
    // No window to draw in (and perhaps no display at all): the frame goes to an off-screen
    // surface of exactly the requested size.
    const QSize size = HeadlessJobSize();
    const int width = size.width();
    const int height = size.height();
    std::string error;
    headlessSurface_ = gfx::HeadlessSurface::Create(width, height, error);
    if (headlessSurface_)
      static_cast<gfx::HeadlessSurface&>(*headlessSurface_).Resize(width, height);
    surface_ = headlessSurface_.get();
    DrawPanel = new QWidget(MapContent);
  } else {
    auto* panel = new gfx::MapPanelWindow;
    std::string error;
    panel->CreateContext(error);
    panel->SetResizeHandler([this] {
      UpdateMapViewport();
      ConvertShapefileViewHeights();
      if (FrameState.MainWindowReady)
        StartLabeler(false);
    });
    panel->SetExposeHandler([this] {
      RenderExposedFrame();
      ShowPointerWhereItRests(MapWindow, DrawPanel);
    });
    mapEvents_ = std::make_unique<TMapPanelEvents>(*panel);
    panel->SetEventHandler([this](QEvent* Event) {
      return (Automation && Automation->HandleMapEvent(Event)) || mapEvents_->Handle(Event);
    });
    qApp->installEventFilter(new TMapKeyFilter(this, panel));
    DrawPanel = QWidget::createWindowContainer(panel, MapContent);
    MapWindow = panel;
    surface_ = panel;
  }
  DrawPanel->setObjectName("DrawPanel");
  CreateLoopStrip();
  layout->addWidget(DrawPanel, 1);
  if (surface_)
    InitMapEngine(*surface_, CityFontSettings());
  else
    ShowMessage("OpenGL Not Installed. Graphics error #1");
}

void TFrmMap::SetMapCursor(bool Hand) {
  const Qt::CursorShape shape = Hand ? Qt::PointingHandCursor : Qt::ArrowCursor;
  if (MapWindow)
    MapWindow->setCursor(shape);
  else
    DrawPanel->setCursor(shape);
}

void TFrmMap::ShowSplash() {
  if (JobIsHidden())
    return;
  splash_ = new TFrmSplash(QString::fromStdString(ProgramFolder() + "/icon.png"));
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

void TFrmMap::CreateFonts() {
  const TFontSpec fonts[] = {
      {&MapState.SmallFont12, "Arial", 12, 400},
      {&MapState.HeavyFont15, "Arial", 15, 800},
      {&PlacefileDrawState.PlacefileFont, "Arial", -13, 900},
      {&MapState.BoldFont17, "Arial", 17, 700},
      {&DrawPrimitivesState.BoldFont15, "Arial", 15, 700},
      {&MapState.BoldFont19, "Arial", 19, 700},
      {&MapState.SemiBoldFont12, "Arial", 12, 600},
      {&MapState.SemiBoldFont16, "Arial", 16, 600},
      {&MapState.MediumFont16, "Arial", 16, 500},
      {&MapState.TitleFont42, "AdobeHeitiStd-Regular", 42, 400},
  };
  for (const TFontSpec& font : fonts)
    *font.Handle = CreateMapFont(font.Face, font.Height, 0, false, font.Weight);
  ScreenElementsState.LayerLabelFont =
      CreateMapFont(ProgramSettings.LayerLabelFont, ProgramSettings.LayerLabelSize, 0, false, 400);
  ScreenEffectsState.TitleOverlayFont = MapState.TitleFont42;
}

// The map icons in the order of the sprite table, where product layers find the unnamed ones by
// their position; a file that does not load leaves handle -1. The point sprite is a bitmap with
// no transparency: its black surround is keyed out, so that a mark drawn with it (the GPS
// position) is its dot alone.
void TFrmMap::LoadIconTextures() {
  const TIconSpec icons[] = {
      {&DrawPrimitivesState.RadarSiteTexture, "rpoint.png", 0, false},
      {&PlacefileDrawState.PointTexture, "point.bmp", OpaqueBlack, false},
      {&SevereWeatherState.TornadoTexture, "sa/tornado/tornado.png", 0, false},
      {&SurfaceAnalysisState.HighPressureSprite, "csa/highpressure.png", 0, false},
      {&SurfaceAnalysisState.LowPressureSprite, "csa/lowpressure.png", 0, false},
      {&MapState.HomeTexture, "home.png", 0, false},
      {&ObservationProductLinksState.RiverGaugeSprite, "riverpt.png", 0, false},
      {&SevereWeatherState.LsrIconTextures["FireIcon"], "FireIcon.png", 0, false},
      {&ObservationProductLinksState.EarthquakeSprite, "earthquake.png", 0, false},
      {&TropicalProductsState.DepressionSprite, "tropical/td.png", OpaqueBlack, false},
      {&TropicalProductsState.StormSprite, "tropical/ts.png", OpaqueBlack, true},
      {&TropicalProductsState.HurricaneSprite, "tropical/h.png", OpaqueBlack, true},
  };
  for (const TIconSpec& icon : icons) {
    const int handle = LoadPointSprite(std::string("data/map_art/") + icon.File, icon.ColorKey,
                                       icon.Flags, icon.Flags);
    if (icon.Handle)
      *icon.Handle = handle;
  }
  for (std::size_t k = 0; k < MapState.WindBarbTextures.size(); ++k)
    MapState.WindBarbTextures[k] = LoadPointSprite(
        "data/map_art/wind_barbs/" + std::to_string(5 * k) + ".png", OpaqueBlack, true, true);
  RestoreWorkingFolder();
  for (const char* name : {"Blizzard", "Flood", "FreezingRain", "FunnelCloud", "Hail", "HeavyRain",
                           "HeavySnow", "Lightning", "Sleet", "Snow", "Tornado", "TstormWind",
                           "Wind", "WindDamage", "WindS", "Lightning"})
    SevereWeatherState.LsrIconTextures[name] =
        LoadPointSprite(std::string("data/map_art/lsr/") + name + ".png", 0, false, false);
}

void TFrmMap::CreateBackgroundLayers() {
  WeatherMap->AddLayer(nullptr);  // slot 0 stays empty for the whole run
  imageryTiles_ = std::make_shared<TMapRasterLayer>();
  imageryTiles_->ZIndex = -1;
  imageryTiles_->Right = 21600;
  imageryTiles_->Bottom = 10800;
  FrameState.ImageryTileSlot = WeatherMap->AddLayer(imageryTiles_);
  imageryTiles_->Visible = true;

  if (!MapState.StandardBackgroundEnabled) {
    worldBackground_ = std::make_shared<TMapRasterLayer>();
    worldBackground_->ZIndex = -2;
    MapState.WorldBackgroundSlot = WeatherMap->AddLayer(worldBackground_);
    worldBackground_->Visible = true;
    ShowSplashStatus("Configuring Map...");
    MapState.BaseWorldFile =
        TWorldFile::CreateFromFile(MapState.InstalledDataFolder + "background/BlueMarble.jgw");
    SetActiveWorldFile(&MapState.BaseWorldFile, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    return;
  }
  if (!ProgramSettings.DefaultBackground && CreateCustomBackground())
    return;
  CreateStandardBackground();
}

bool TFrmMap::CreateCustomBackground() {
  ShowSplashStatus("Preparing textures...");
  MapState.BaseWorldFile = TWorldFile::CreateFromFile(
      ProgramSettings.GeoreferenceFile.substr(0, ProgramSettings.GeoreferenceFileLength));
  if (MapState.BaseWorldFile.Invalid || !MapDevice())
    return false;
  const std::string image =
      ProgramSettings.BackgroundImage.substr(0, ProgramSettings.BackgroundImageLength);
  const TColorTriple key = ProgramSettings.AlphaKey;
  worldBackground_ = std::make_shared<TMapRasterLayer>();
  TMapRasterLayer* layer = worldBackground_.get();
  layer->Texture = std::make_unique<TMapTexture>(MapDevice(), image,
                                                 gfx::MakeDeviceColor(255, key.R, key.G, key.B), 0);
  layer->Texture->SetFilter(TTextureFilter::Linear, TTextureFilter::Linear);
  std::int64_t width = 0, height = 0;
  layer->Texture->Upload(width, height);
  layer->ZIndex = -2;
  layer->Fade = 1000;
  layer->Right = double(width);
  layer->Bottom = double(height);
  MapState.WorldBackgroundSlot = WeatherMap->AddLayer(worldBackground_);
  layer->Visible = true;
  SetActiveWorldFile(&MapState.BaseWorldFile, int(width), int(height));
  ShowSplashStatus("Configuring Map...");
  return true;
}

// The standard images come prepared by the data generator: already keyed (no pixel carries the
// key colour) and block-compressed, so each goes to the device as stored, in one upload.
void TFrmMap::CreateStandardBackground() {
  ShowSplashStatus("Preparing textures...");
  const auto makeLayer = [](const std::string& File, std::uint32_t MipLevels, int ZIndex,
                            double Right, double Bottom) {
    auto layer = std::make_shared<TMapRasterLayer>();
    if (MapDevice()) {
      layer->Texture = std::make_unique<TMapTexture>(MapDevice(), File, 0, MipLevels);
      layer->Texture->SetFilter(TTextureFilter::Linear, TTextureFilter::Linear);
      layer->Texture->Update();
    }
    layer->ZIndex = ZIndex;
    layer->Fade = 1000;
    layer->Right = Right;
    layer->Bottom = Bottom;
    return layer;
  };
  worldBackground_ = makeLayer(MapState.InstalledDataFolder + "background/BlueMarble_world.dds", 1,
                               -3, 21600, 10800);
  MapState.WorldBackgroundSlot = WeatherMap->AddLayer(worldBackground_);
  worldBackground_->Visible = true;
  detailBackground_ =
      makeLayer(MapState.InstalledDataFolder + "background/BlueMarble.dds", 0, -2, 8192, 4096);
  MapState.DetailBackgroundSlot = WeatherMap->AddLayer(detailBackground_);
  detailBackground_->Visible = true;
  MapState.BaseWorldFile = BuiltInWorldFile();
  SetActiveWorldFile(&MapState.BaseWorldFile, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  ShowSplashStatus("Configuring Map...");
}

// The point layers, the outline layers and the frame stages that draw the base map.
void TFrmMap::CreateBaseMap() {
  CreatePointLayers(DrawPrimitivesState.RadarSiteTexture, MapState.HeavyFont15);
  try {
    LoadOutlineCaches(OutlineCacheRequests(MapState.InstalledDataFolder));
  } catch (const EInOutError& error) {
    ShowMessage(error.what());
  }
  CreateOutlineLayers();
  auto borders = std::make_shared<TMapIndexedShapeLayer>();
  borders->ZIndex = 6;
  borders->Fade = 1000;
  bordersItem_.Caption = "Political Borders";
  bordersItem_.Layer = borders;
  FrameState.BordersSlotIndex = WeatherMap->AddLayer(borders);
  borders->Visible = true;
  FrameState.FrameStages.OffscreenPass = DrawOffscreenLayers;
  FrameState.FrameStages.BorderLayers = DrawBorderLayers;
  FrameState.FrameStages.MapOverlays = DrawMapOverlays;
  FrameState.FrameStages.ScreenStage = DrawScreenElements;
  interactionHost_ = std::make_unique<InteractionHost>(*this);
  tropical_ = new TTropicalControls(*this, [this] { IndexBatchDownloaded(); });
  InstallInteractionHost(interactionHost_.get());
  installs_.OnRelease([] { InstallInteractionHost(nullptr); });
  InstallMapInteractionStages();
  ScreenElementsState.ScreenElementSources.HomeConditions = [] {
    return UserListsState.HomeLocation.ConditionsReady ? UserListsState.HomeLocation.Conditions
                                                       : std::string();
  };
  ScreenElementsState.ScreenElementSources.MouseDownButton = [] {
    return MapState.MouseDownButton;
  };
  ScreenElementsState.ScreenElementSources.LegendTextures = LegendTextures;
  ScreenElementsState.ScreenElementSources.LabelItem = MapLabelItemState;
  ScreenElementsState.ScreenElementSources.MouseButtonDown = [] {
    return bool(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton));
  };
  legendWindow_ = new TFrmMapLegend(this);
  LegendState.LegendFrameTimeShown = [](TPoint Item, TDateTime FrameTime) {
    if (TWeatherProductCategoryItem* entry = sq::CatalogueItem(Item.X, Item.Y))
      entry->FrameTime = FrameTime;
  };
  legendWindow_->ArrangePanels = [this] { ArrangePanels(); };
  labeler_.Finished = [this] {
    QMetaObject::invokeMethod(
        this, [this] { LabelerDone(); }, Qt::QueuedConnection);
  };
}

// The layer selector panel over the map, the "Map Layers" menu and the long-text viewer.
void TFrmMap::CreateLayerSelector() {
  InstallTextWindow(this);
  installs_.OnRelease([] { GlobalsState.ShowTextHook = nullptr; });
  TextListDock = new TTextListDock(*this);
  panelHost_ = std::make_unique<PanelHost>(*this);
  // A native child of the central area, stacked over the map's native window: nothing can come
  // between them, in full screen, under a box or while a presentation plays.
  auto* panel = new TFrmMapProducts(*panelHost_, MapContent);
  panel->setAttribute(Qt::WA_DontCreateNativeAncestors);
  panel->setAttribute(Qt::WA_NativeWindow);
  layerMenus_ = new TLayerMenus(*panelHost_, LayerMenuHooks(), this);
  panelHost_->Menus = layerMenus_;
  CreateMainMenu();
  CreateHeadBarButtons();
  CreateLayerOrderPanel();
  if (!JobIsHidden() && !ProgramSettings.HideLayerSelector)
    panel->show();
  ArrangePanels();
}

void TFrmMap::RepaintProductList() {
  if (FrmMapProducts)
    FrmMapProducts->ProductList->update();
}

void TFrmMap::UpdateItemButtons(int Category, int Item) {
  if (FrmMapProducts)
    FrmMapProducts->UpdateItemButtons(Category, Item);
}

void TFrmMap::UpdateCaptions() {
  if (FrmMapProducts)
    FrmMapProducts->UpdateCaptions();
}

void TFrmMap::EnsureLoopControls() {
  if (!FrmMapLoopControls)
    new TFrmMapLoopControls(
        Panel3, ScrollBox1, [this] { ArrangePanels(); }, this);
}

// Starts the city labeler on the current view; Synchronous waits for its labels and leaves them
// to the caller's next frame (a job's capture draws one anyway).
void TFrmMap::StartLabeler(bool Synchronous) {
  if (!ProgramSettings.ShowCityLabels)
    return;
  // A zoom or a move usually comes just before: the labeler copies the view it has now made,
  // not the one the last frame showed.
  PublishCurrentView();
  labeler_.Start(ProgramSettings.CityLabelSelectivity, ProgramSettings.CityLabelMaxCount,
                 Synchronous);
  if (Synchronous && labeler_.TakeResult(MapOverlayState.MapLabels))
    MarkFrameDirty();
}

void TFrmMap::LabelerDone() {
  if (labeler_.TakeResult(MapOverlayState.MapLabels) && !HiddenImageJob())
    RenderMapFrame(true, false, false);
}

void TFrmMap::SetInitialView() {
  MapView.MapScale = ProgramSettings.DefaultZoom;
  const TMapPoint centre = GeoPointToMap(ProgramSettings.DefaultView, false);
  MapView.ViewCenterX = centre.X;
  MapView.ViewCenterY = -centre.Y;
  ViewNavigationState.SavedCenterX = MapView.ViewCenterX;
  ViewNavigationState.SavedCenterY = MapView.ViewCenterY;
  // The camera takes the view before it is published: what converts screen and map positions
  // before the first frame (the view heights of the user's shapefile styles read next) sees this
  // view, not the camera's start-up one.
  PublishCurrentView();
}

void TFrmMap::ApplySettingsToWindow() {
  const TProgramSettings& s = ProgramSettings;
  MarkFrameDirty();  // fonts, colours and outlines may all have changed
  RenderTimer->SetInterval(RenderIntervalMs(s));
  DrawPrimitivesState.RepaintRate = s.RepaintRate;  // the rate effects return to when they end
  SetBackgroundColor(s.BackgroundColor);
  ArrangePanels();  // the Hide settings and the selector's side
  ViewNavigationState.ShowViewControls = s.ShowViewControls;
  PlacefileDrawState.PlacefileViewThreshold = s.PlacefileViewThreshold;
  PlacefileLoadState.PlacefilesAsync = s.PlacefilesAsync;
  SetPlacefileUserAgent(s.PlacefileUserAgent);  // a changed agent goes with the next request
  ScreenElementsState.ScreenElementSettings = {s.ShowLogo,
                                               s.LogoAlpha,
                                               s.ShowLayerLabels,
                                               s.LayerButtonsInLabels,
                                               s.OmitStatusInCustomLabels,
                                               s.LabelCaptionSpacing,
                                               s.LabelLineSpacing,
                                               s.ShowLegends,
                                               s.LegendsVertical,
                                               s.LegendAlpha,
                                               s.ShowInfoBar};
  ScreenElementsState.InfoBarItems = InfoBarItemBits(s);
  // The name is the stored text up to its first zero; the one-byte length beside it in the
  // record counts modulo 256 and would cut a long path short.
  if (MapDevice())
    LoadCustomLogo(s.DefaultLogo, s.LogoFile, s.LogoLeft, s.LogoTop);
  MapOverlayState.ShowCityLabels = s.ShowCityLabels;
  MapOverlayState.CityLabelShadow = s.CityLabelShadow;
  MapOverlayState.CityPointStyle = s.CityPointStyle;
  MapOverlayState.SweepSlowness = s.SweepSlowness;
  MapOverlayState.SweepColor = s.SweepColor;
  MapOverlayState.ShowHome = s.ShowHome;
  MapOverlayState.HomeDefined = UserListsState.HomeLocation.Defined;
  MapOverlayState.HomePosition = UserListsState.HomeLocation.Position;
  MapOverlayState.HomeTexture = MapState.HomeTexture;
  if (MapDevice()) {
    RecreateSettingsFonts();
    BuildOutlinesWhenShown();
  }
  UpdateShapeLayers();
}

// The layer-label and city-label fonts follow the settings: the old ones are released and the
// labels that drew with the shared layer-label font take its successor; city fonts whose
// settings did not change are kept. No frame may draw with a released font meanwhile.
void TFrmMap::RecreateSettingsFonts() {
  LockRendering();
  const int oldLabelFont = ScreenElementsState.LayerLabelFont;
  FreeMapFont(oldLabelFont);
  ScreenElementsState.LayerLabelFont =
      CreateMapFont(ProgramSettings.LayerLabelFont, ProgramSettings.LayerLabelSize, 0, false, 700);
  for (TLayerMapLabel& label : ScreenElementsState.LayerMapLabels)
    if (label.Font == oldLabelFont)
      label.Font = ScreenElementsState.LayerLabelFont;
  ReplaceCityFonts(CityFontSettings());
  UnlockRendering();
}

void TFrmMap::InitTimerTimer() {
  InitTimer->SetEnabled(false);
  UpdateShapeLayers();
  // A hidden job's first frame is the one of its map file's view: the start-up view goes unseen.
  if (JobIsHidden())
    return;
  StartLabeler(false);
  RenderMapFrame(true, false, false);
  PointerNudgePending = true;
  ShowPointerWhereItRests(MapWindow, DrawPanel);
}

// The second start-up stage: window size, file arguments and the command-line job.
void TFrmMap::LoadTimerTimer() {
  LoadTimer->SetEnabled(false);
  EnsureLoopControls();
  SizeWindowForJob();
  const TFirstPassArguments pass = ReadFirstPassArguments(arguments_, PathExists, FileExists);
  // Importing applies what it read; a file that is no whole settings record changes nothing.
  if (!pass.SettingsFile.empty() && !ImportSettingsFile(pass.SettingsFile, false)) {
    RefuseFileArgument(EscapeControlBytes("Settings file " + pass.SettingsFile +
                                          " is not a whole settings record"));
    if (MapState.CmdRenderJob.Active)
      return;
  }
  // A job's map file clears the map: the command line's placefiles come after it, so that the
  // job's output shows what its command line asked for.
  if (MapState.CmdRenderJob.Active && MapState.CmdRenderJob.IsGraphic)
    StartGraphicJob();
  else if (MapState.CmdRenderJob.Active)
    StartVideoJob();
  LoadArgumentPlacefiles(pass.Placefiles);
  LoadListedPlacefiles();
  OpenFileArguments();
  StartStatusTimers();
  RequestBuoyListing();
  if (ProgramSettings.OrthoAutoLoad)
    t1Click();
}

// The placefiles the start-up loads, the command line's and the list's shown ones, are parsed on
// threads from here on, while the map panel, the background and the base map load; their loads
// take over what was read. Positions need the georeference: the standard background's is the
// built-in one, whereas a custom background brings its own with its image, and those placefiles
// are parsed when they load.
void TFrmMap::BeginStartupPlacefileParses() {
  if (!MapState.StandardBackgroundEnabled || !ProgramSettings.DefaultBackground)
    return;
  const TWorldFile world = BuiltInWorldFile();
  std::vector<std::string> sources =
      ReadFirstPassArguments(arguments_, PathExists, FileExists).Placefiles;
  std::ranges::copy(ShownPlacefileSources(PerMachineFile(PlacefileListFileName)),
                    std::back_inserter(sources));
  for (const std::string& source : sources)
    BeginPlacefileParse(source, world, PlacefileState.PlacefileLimits);
}

// A job has nothing else to do while its placefiles load: they load on the main thread, so that
// the job's wait for them (PlacefilesLoading) sees each of them from the start.
void TFrmMap::LoadArgumentPlacefiles(const std::vector<std::string>& Sources) {
  const bool async = PlacefileLoadState.PlacefilesAsync;
  PlacefileLoadState.PlacefilesAsync = async && !MapState.CmdRenderJob.Active;
  for (const std::string& source : Sources)
    LoadPlacefile(source, -1, false, true, false, false);
  PlacefileLoadState.PlacefilesAsync = async;
}

// The placefile list: hidden entries stay listed, the others are loaded.
void TFrmMap::LoadListedPlacefiles() {
  class ListHost final : public TPlacefileListHost {
  public:
    void AddListedPlacefile(const std::string& Source, const std::string& Title) override {
      sq::AddListedPlacefile(Source, Title);
    }
    void LoadPlacefile(const std::string& Source) override {
      sq::LoadPlacefile(Source, -1, false, true, false, false);
    }
    void RebuildPlacefileCategory() override {
      if (FrmMapProducts)
        FrmMapProducts->RebuildPlacefileCategory();
    }
  } host;
  sq::LoadPlacefileList(PerMachineFile(PlacefileListFileName), host);
  placefileListRead_ = true;
}

void TFrmMap::ConnectPlacefiles() {
  PlacefileState.PlacefileCacheFolder = MapState.CacheFolder + "placefile/";
  PlacefileLoadState.PlacefilesAsync = ProgramSettings.PlacefilesAsync;
  // Downloads ask for the timer from their own threads: the switch happens on the main thread.
  installs_.Set(PlacefileState.PlacefileHooks.SetPlacefileTimer, [this](bool Enabled) {
    QMetaObject::invokeMethod(
        this, [this, Enabled] { PlacefileTimer->SetEnabled(Enabled); }, Qt::QueuedConnection);
  });
  InstallPlacefileDownloads();
  // Placefile servers hear of the site the user looks at (the site box's radar site).
  installs_.Set(PlacefileLoadState.PlacefileLoadHooks.SelectedRadarSite, [this] {
    const int site = CurrentRadarSite();
    return site >= 0 && site < static_cast<int>(MapDataState.RadarSites.size())
               ? MapDataState.RadarSites[site].SiteId
               : std::string();
  });
  installs_.Set(PlacefileLoadState.PlacefileLoadHooks.LoadEnded, [this] {
    RefreshLayerOrderPanel();
    RepaintProductList();
  });
  // The dialog says which placefile has loaded instead of going back to "Waiting...", which
  // would leave the user unsure whether the load worked.
  PlacefileState.PlacefileHooks.LayerPlaced = [](TMapPlacefileLayer& Layer) {
    if (PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus)
      PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus("Status: Loaded " +
                                                            PlacefileName(Layer) + ".");
    if (FrmMapProducts)
      FrmMapProducts->RebuildPlacefileCategory();
  };
}

void TFrmMap::BuoyFileDownloaded(int Kind) { ReportBuoyFile(Kind); }

void TFrmMap::RenderMapFrame(bool DrawNavigator, bool RefreshCache, bool DuringVideo) {
  sq::RenderMapFrame(DrawNavigator, RefreshCache, DuringVideo);
}

void TFrmMap::LoadRequestedProduct(int Category, int Item) {
  userRequests_.insert({Category, Item});
  sq::LoadProduct(Category, Item, false, true);
}

void TFrmMap::ProductLoaded(int Category, int Item) {
  ++MapState.JobLayersLoaded;
  userRequests_.erase({Category, Item});
}

// A job names each failed layer in its transcript and stops waiting for it; otherwise the
// console gets the reason behind the item's failure status.
void TFrmMap::ProductFailed(int Category, int Item, const std::string& Reason) {
  ++MapState.JobLayersFailed;
  if (Category == LocalRadarCategory)
    EndFailedLocalRadarRefresh(Item);
  const TWeatherProductCategoryItem* entry = sq::CatalogueItem(Category, Item);
  const std::string line =
      "Error: Layer " + (entry ? entry->Caption : std::string()) + " failed to load: " + Reason;
  if (MapState.CmdRenderJob.Active && MapState.CmdRenderJob.OutputMode == 1)
    ConsoleMessage(line);
  else
    std::cerr << line << '\n';
  // The user who asked for the product waits for it: the status in a selector group that may be
  // collapsed would not tell them.
  if (userRequests_.erase({Category, Item}) > 0)
    ShowMessage("\"" + (entry ? entry->Caption : std::string()) +
                "\" could not be loaded: " + Reason + ".");
}

int TFrmMap::AddLayerToMap(const std::shared_ptr<TMapLayer>& Layer) {
  return WeatherMap->AddLayer(Layer);
}

void TFrmMap::RecordPlacefileExtension(int Slot, const std::string& Extension) {
  RecordPlacefileServerExt(Slot, Extension);
}

// A hidden job shows no legend, and a video shows only those of local radars.
void TFrmMap::AddItemLegend(int Category, int Item, double DataMinimum, double DataMaximum) {
  PrepareItemLegendLayer(Category, Item);
  if (!legendWindow_ || JobIsHidden() || (Category != LocalRadarCategory && IsRenderingVideo()))
    return;
  const std::optional<TItemLegend> legend = ItemLegend(Category, Item, DataMinimum, DataMaximum);
  if (legend)
    legendWindow_->AddEntry(legend->Layer, legend->Caption, legend->UnderLabel, legend->Units,
                            legend->Minimum, legend->Maximum);
}

TMapShapeLayer* TFrmMap::CountyAdvisoryLayer() const {
  TWeatherProductCategoryItem* counties = sq::CatalogueItem(WarningsCategory, CountyAdvisoriesItem);
  return counties ? ItemShapeLayer(*counties) : nullptr;
}

void TFrmMap::ShowAdvisoryList() {
  if (!advisoryList_) {
    TAdvisoryListLinks links;
    links.Shown = AdvisoryShownByFilter;
    links.SelectAdvisories = [this](std::vector<std::string> Ids) {
      CountySelectionState.CountySelectionUpdating = true;
      CountySelect->SetEnabled(true);
      CountySelectionState.SelectedAdvisories = std::move(Ids);
      CountySelectionState.CountySelectionChanged = true;
      CountySelectionState.CountySelectionUpdating = false;
    };
    links.OpenAdvisoryText = OpenAdvisoryText;
    advisoryList_ = new TFrmAdvisoryList(std::move(links), this);
  } else if (!advisoryList_->isVisible()) {
    advisoryList_->RefreshAdvisoryList();  // the layer may have been cleared or rebuilt since
  }
  TextListDock->Dock(advisoryList_, "AdvisoryListDock");
  RenderMapFrame(true, false, false);
}

void TFrmMap::CloseAdvisoryList() {
  if (!advisoryList_)
    return;
  advisoryList_->ClearRows();
  if (auto* dock = findChild<QDockWidget*>("AdvisoryListDock"))
    dock->close();
}

void TFrmMap::ShowAdvisoryFilters() {
  if (!FrmMapProductsAdvFilter) {
    const auto file = PerMachineFile(AdvisoryFiltersFileName);
    TAdvisoryFilterLinks links;
    links.Filters = &AdvisoryFiltersState.AdvisoryFilters;
    links.InUse = &AdvisoryFiltersState.AdvisoryFilterInUse;
    links.Load = [file] { return ReadAdvisoryFilters(file); };
    links.Save = [file](const std::vector<TAdvisoryFilter>& Filters) {
      try {
        WriteAdvisoryFilters(file, Filters);
      } catch (const EInOutError& error) {
        sq::ShowMessage(error.what());
      }
    };
    links.Apply = [this] {
      if (TMapShapeLayer* layer = CountyAdvisoryLayer())
        ApplyAdvisoryFilter(*layer);
    };
    links.RefreshList = [this] {
      if (advisoryList_)
        advisoryList_->RefreshAdvisoryList();
    };
    links.StoreFilterName = [](const std::string& Name) {
      if (TWeatherProductCategoryItem* item =
              sq::CatalogueItem(WarningsCategory, CountyAdvisoriesItem))
        sq::SetLayerSetting(item->Settings, "County Filter", Name, true, 1);
    };
    links.ClipCounties = [this](bool Clip) {
      if (TMapShapeLayer* layer = CountyAdvisoryLayer())
        layer->CullObjects = Clip;
    };
    links.AskName = [](const std::string& Default) -> std::optional<std::string> {
      bool ok = false;
      const QString text = QInputDialog::getText(
          FrmMapProductsAdvFilter, "New Filter",
          "Enter the name of the new filter:", QLineEdit::Normal, WidgetText(Default), &ok);
      return ok ? std::optional(TextFromWidget(text)) : std::nullopt;
    };
    FrmMapProductsAdvFilter = new TFrmMapProductsAdvFilter(std::move(links), this);
  }
  ShowInFront(*FrmMapProductsAdvFilter);
}

TMapFileHost& TFrmMap::MapFiles() { return *mapFileHost_; }

void TFrmMap::closeEvent(QCloseEvent* Event) {
  // Closing frees the catalogue and the map under the step that waits for a download: the
  // transfers stop at once, the rest of the step ends early as on a termination signal (its
  // messages go to standard error instead of a box) and the window closes after it.
  if (IsWaitingResponsively()) {
    Event->ignore();
    RequestTermination();
    SetTransfersClosed(true);
    AfterResponsiveWaits([window = QPointer<TFrmMap>(this)] {
      if (window)
        window->close();
    });
    return;
  }
  FormClose();
  Event->accept();
}

void TFrmMap::FormClose() {
  if (closing_)
    return;
  closing_ = true;
  // A job closed before it finished (a termination signal, the window's close button) wrote no
  // output, which its caller must not take for success.
  if (MapState.CmdRenderJob.Active && !jobFinished_) {
    ConsoleMessage("Error: The job was ended before it finished");
    exitCode_ = 1;
  }
  StopJobWatchdog();
  StopVideoRendering();
  CloseMainThreadCalls();
  SetTransfersClosed(true);
  SetResponsiveWaits(false);
  ShutdownDownloads();
  ShutdownPlacefileLoaders();
  StopCountiesLoader();
  StopTileManager();
  CloseLocalWeather();
  labeler_.Stop();
  delete legendWindow_;
  legendWindow_ = nullptr;
  InstallInteractionHost(nullptr);
  LockRendering();
  ReleaseMapEngine();
  QApplication::exit(exitCode_);
}

}  // namespace sq

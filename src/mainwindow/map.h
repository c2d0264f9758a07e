#pragma once
// The main window: program-wide state of the map window, its construction in a fixed order, the
// timers that draw frames, refresh products and run command-line jobs, and the orderly close.

#include "foundations/coordinates.h"
#include "engine/labels.h"
#include "engine/map_types.h"
#include "gfx/map_panel.h"
#include "mainwindow/command_line.h"
#include "mainwindow/map_files.h"
#include "mainwindow/panel_layout.h"
#include "mainwindow/scoped_installs.h"
#include "models/product_catalogue.h"
#include "mainwindow/status_polling.h"

#include <QMainWindow>
#include <QPointer>

class QComboBox;
class QPushButton;
class QWindow;
class QAction;
class QMenu;

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace sq {

namespace gfx {
class RenderSurface;
}

struct TMapState {
  // Folders (with a trailing "/"). The cache folders live in the per-machine data folder; the
  // installed data folder is read-only, relative to the program folder.
  std::string CacheFolder = "data/map_cache/";
  std::string BackgroundCacheFolder = "data/background_cache/";
  std::string InstalledDataFolder = "data/map_cache/";
  std::string ModelCacheFolder = "data/map_cache/";

  bool JobRunsMinimized = false;
  bool FullScreenStart = false;
  bool StandardBackgroundEnabled = true;
  bool InvertColors = false;
  int WindowWidthOverride = -1;
  int WindowHeightOverride = -1;
  int MouseDownButton = 3;  // 0 left, 1 right, 2 middle, 3 none
  TCMDRenderJob CmdRenderJob;
  int JobLayersLoaded = 0;  // build phases finished since the job started
  int JobLayersFailed = 0;  // downloads and builds failed since the job started
  std::int64_t JobStartTick = 0;
  TWorldFile BaseWorldFile;
  std::chrono::sys_seconds ModelRunTime;
  bool GfsLoadPending = false;         // a GFS load waits for the newest model run
  bool GfsContourLoadPending = false;  // the same for the contour category
  bool GfsRunListReady = false;
  int WheelCount = 0;  // wheel steps since the last burst ended
  int WheelCountSeen = 0;
  // While a local-radar refresh has pointed its product's "tagIdx" at the refreshed site; the
  // product's build phase puts SavedLocalRadarSite back.
  bool LocalRadarRefreshPending = false;
  int SavedLocalRadarSite = 0;
  int LocalRadarRefreshProduct = -1;  // the product whose refresh is pending
  int LocalRadarRefreshSite = -1;     // and the site it renews
  // The offered GFS runs: "Latest (HHZ)" and the 20 runs before it.
  std::string ModelRunLatest = "Latest";
  std::array<std::string, 20> ModelRuns;
  bool WarningsIndexRequested = false;  // the warnings index of this cycle has been requested
  bool MakerMessageRequested = false;   // the maker's message has been asked for in this run
  bool FirstRunOnMachine = false;       // no earlier run of the program on this machine
  std::vector<std::string> HomeAlerts;  // "event|description" of the home zone's alerts

  // Engine font handles, made once the device exists (BoldFont15 and RadarSiteTexture belong to
  // the engine's drawing primitives, PlacefileFont and PointTexture to its placefile drawing).
  int SmallFont12 = -1, HeavyFont15 = -1, BoldFont17 = -1, BoldFont19 = -1, SemiBoldFont12 = -1,
      SemiBoldFont16 = -1, MediumFont16 = -1, TitleFont42 = -1;

  // Point-sprite handles of the map icons (-1 when a file did not load).
  int HomeTexture = -1;
  std::array<int, 37> WindBarbTextures{};  // 0, 5, ..., 180 knots

  // Layer slots of the background layers.
  int WorldBackgroundSlot = 0, DetailBackgroundSlot = 0;
};
extern TMapState MapState;
// Back to the state of a fresh start.
void ResetMapState();

// A command-line job below output mode 2 runs hidden.
bool JobIsHidden();
// A hidden image job shows no frame: it draws only the one it captures. Frames drawn while it
// waits for its layers or for labels would cost it time (a second or more each with a large
// placefile).
bool HiddenImageJob();

// Shows Message as ShowMessage does, over Owner rather than over the window the user works in:
// for a window whose own work failed, which may not have become the active window yet.
void ShowMessageOver(QWidget& Owner, const std::string& Message);

// The next 6-hourly model cycle after the given UTC time: hours 0-5 give 06:00, 6-11 12:00,
// 12-17 18:00 and 18-23 00:00 of the next day.
std::chrono::sys_seconds NextModelRunTime(std::chrono::sys_seconds NowUtc);

// A placefile list larger than 10,000,000 bytes is replaced by an empty file; a missing one is
// left alone. Returns true when the file was replaced.
bool GuardPlacefileList(const std::filesystem::path& ListFile);

class TFormTimer;
class TFrmAdvisoryList;
class TFrmStormAttributes;
class TFrmMapLegend;
class TLayerMenus;
class TLayerOrderBox;
struct TLayerMenuHooks;
class TMapPanelEvents;
class TFrmSplash;
class TMapVideoHost;
class TTextListDock;
class TTropicalControls;
class THomeAlertList;
class TStationMenu;

inline constexpr char MainWindowTitle[] = "Stormquill";
inline constexpr char RangePickTitle[] =
    "Stormquill - Custom range: click two opposite corners on the map (Escape cancels)";
inline constexpr char TourUnavailableTitle[] =
    "Stormquill - The Quick Tour could not be opened: no web browser is available (Help > Quick "
    "Tour gives its address)";

// The catalogue entry the head bar's radar loop "Start" loads.
constexpr int RadarLoopCategory = 9;
constexpr int RadarLoopItem = 8;

class TFrmMap : public QMainWindow, public TCatalogueHost {
  Q_OBJECT
public:
  // A hidden command-line job renders into an off-screen surface instead of the map panel.
  explicit TFrmMap(std::vector<std::string> Arguments);
  ~TFrmMap() override;

  QWidget* MapContent = nullptr;
  QWidget* DrawPanel = nullptr;
  // The native window embedded in DrawPanel that the map is drawn in and that takes the
  // pointer; none in a hidden command-line job.
  gfx::MapPanelWindow* MapWindow = nullptr;
  QWidget* HeadBar = nullptr;
  QWidget* Panel3 = nullptr;       // the loop strip, over the map's top edge or in the head bar
  QWidget* ScrollBox1 = nullptr;   // the loop strip's rows
  QPushButton* Button5 = nullptr;  // "More Tools >>", the head bar's last button
  QWidget* Panel1 = nullptr;       // its panel: the find box and "Measure"

  TFormTimer* InitTimer = nullptr;
  TFormTimer* LoadTimer = nullptr;
  TFormTimer* RenderTimer = nullptr;
  TFormTimer* ProductUpdate = nullptr;
  TFormTimer* CMDTimer = nullptr;
  TFormTimer* Thread1 = nullptr;
  TFormTimer* ScrollStop = nullptr;
  TFormTimer* PlacefileTimer = nullptr;
  TFormTimer* RadarStatus = nullptr;
  TFormTimer* HomeTimer = nullptr;
  TFormTimer* LoadTimer2 = nullptr;
  TFormTimer* MsgTimer = nullptr;
  TFormTimer* CountySelect = nullptr;  // pulses the counties of the selected advisories
  TFormTimer* saUpdate = nullptr;      // moves the storm cells along their motion

  // The pointer over the map: a hand, or the arrow. It is set on the embedded map window, which
  // has its own pointer and keeps it whatever its container shows.
  void SetMapCursor(bool Hand);

  // The exit status of the program: non-zero once a command-line job failed.
  int ExitCode() const { return exitCode_; }

  // Product host (the catalogue's side comes from TCatalogueHost).
  void RenderMapFrame(bool DrawNavigator, bool RefreshCache, bool DuringVideo) override;
  // Loads a product the user asked for (a selector button, a layer menu entry, the model bar's
  // "Load", the radar loop's "Start"): should it fail, a message says so.
  void LoadRequestedProduct(int Category, int Item);
  void ProductLoaded(int Category, int Item) override;
  void ProductFailed(int Category, int Item, const std::string& Reason) override;
  int AddLayerToMap(const std::shared_ptr<TMapLayer>& Layer) override;
  void RecordPlacefileExtension(int Slot, const std::string& Extension) override;
  void BuoyFileDownloaded(int Kind) override;
  void AddItemLegend(int Category, int Item, double DataMinimum, double DataMaximum) override;
  void RepaintProductList() override;
  void UpdateItemButtons(int Category, int Item) override;
  void UpdateCaptions() override;
  void EnsureLoopControls() override;
  void AddLoopAnimation(TMapLayerAnimation* const* Reference) override;
  void RemoveLoopAnimation(TMapLayerAnimation* const* Reference) override;
  void RemoveLayerLegend(TMapLayer& Layer) override;
  void ApplyMapLabelSettings(int Category, int Item) override;
  void RefreshLayerOrderPanel() override;
  // Moves the item's legend under its on-map label or into the legend window, as its
  // "showLegendUnderLabel" setting says ("-1" or "0"; anything else leaves it).
  void PlaceItemLegend(int Category, int Item);

  // Places the loop strip, the layer selector and the legend window around the map, each shown
  // unless its hide setting (or "hide all") is on.
  void ArrangePanels();
  // Brings the loop strip, when it floats over the map, back over the main window.
  void RaiseLoopStrip();
  // From now on the floating loop strip is raised again after each click on the window's bars
  // and each menu that closes.
  void KeepLoopStripInFront();

  // The main menu, the head bar's layer buttons and the layer-order box.
  QWidget* LayerOrderPanel = nullptr;
  TLayerOrderBox* LayerOrderBox = nullptr;
  QComboBox* LoopProductBox = nullptr;  // the radar loop's product
  // "Layer Orders...": fills the box from the map's layers and shows or hides it.
  void ShowLayerOrders();
  // "Clear Map": unloads every product and placefile (placefiles stay listed, hidden), empties
  // the labels, the legend and the loop strip. Raises on a failure part-way.
  void ClearMap();
  void ClearFailureTexts();
  // The "Clear Map" command: ClearMap, "Error clearing map." on a failure, the layer-order box
  // refilled when shown.
  void ClearMapClick();
  // "Full Screen  (F11)": no head bar, menu or border, the window over the whole screen; and
  // back.
  void ToggleFullScreen();
  // Runs the main menu item of that name ("SaveMapAs1", "ShowControlBar1", ...), as a click on
  // it would; nothing for an item the menu does not have.
  void RunMenuCommand(const std::string& Item);
  // The radar loop's "Start": the loop product for the chosen product and the current site.
  void StartRadarLoop();
  // Makes the window normal and sizes it so that the map panel gets the size Map.
  void SizeWindowForMap(const QSize& Map);
  // The radar site chosen in the head bar's "Current Radar:" box.
  int CurrentRadarSite() const;
  // Rewrites the placefile list from the placefile slots.
  void SavePlacefileList();

  // The advisory list, docked in TextListDock, and the advisory filter editor, made on first use.
  void ShowAdvisoryList();
  // Empties and closes the advisory list, whose layer has gone.
  void CloseAdvisoryList();
  void ShowAdvisoryFilters();
  // The loop settings window for loop item Item, made on first use.
  void ShowLoopSettings(int Item);
  TMapShapeLayer* CountyAdvisoryLayer() const;
  // The storm attribute list (docked with the advisory list), the option dialogs of the storm
  // products (category 3) and the storm report popup, made on first use.
  void ShowStormAttributeList(bool Rebuild);
  void ShowSevereOptions(int Item);
  void ShowStormReportPopup(int Report);
  TTextListDock* TextListDock = nullptr;  // the bottom dock of the text lists

  void RenderTimerTimer();
  void ProductUpdateTimer();
  void Thread1Timer();
  void CountySelectTimer();
  void saUpdateTimer();
  void ScrollStopTimer();
  void CMDTimerTimer();
  void PlacefileTimerTimer();
  void RadarStatusTimer();
  void LoadTimer2Timer();
  // Completion of an advisory index batch (download thread): LoadTimer2Timer reads the indexes.
  void IndexBatchDownloaded() { indexBatchDone_ = true; }
  void MsgTimerTimer();
  void HomeTimerTimer();

protected:
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;

private:
  // The products the user asked for that have neither loaded nor failed yet: their failure is
  // shown to the user, who waits for them.
  std::set<std::pair<int, int>> userRequests_;
  friend class TMapVideoHost;
  class MapFileHost;
  class PanelHost;
  class InteractionHost;

  void FormCreate();
  void FormClose();
  void InitTimerTimer();
  void LoadTimerTimer();

  void SetUpFolders();
  void ReadCommandLine();
  // Shows the program's messages in a box over this window (standard error in a hidden job).
  void InstallMessageBox();
  void SizeWindow();
  void CreateMapPanel();
  void CreateLoopStrip();
  void ShowSplash();
  void CloseSplash();
  void CreateFonts();
  void LoadIconTextures();
  void CreateBackgroundLayers();
  bool CreateCustomBackground();
  void CreateStandardBackground();
  void SetInitialView();
  void CreateBaseMap();
  void StartLabeler(bool Synchronous);
  void LabelerDone();
  void CreateLayerSelector();
  void CreateMainMenu();
  void CreateHeadBarButtons();
  void CreateLayerOrderPanel();
  void FillLayerOrderPanel();
  void SaveMapAs1Click();
  void Open1Click();
  void ImportPlacefile1Click();
  void ShowStandardBackground(bool Shown);
  void ShowControlBar(bool Shown);
  // The imagery items of "View", the "Options" and "Help" menus and "Upgrade to QZV3".
  void CreateImageryItems(QMenu* View);
  void CreateWindowItems(QMenu* View);
  void CreateOptionsMenu();
  void CreateHelpMenu();
  // "Load Orthoimagery" / "Unload Orthoimagery".
  void t1Click();
  void SetDisplaySize();
  void SetStayOnTop(bool OnTop);
  void ToggleSlowMode();
  void ToggleNightMode();
  void QuickTour1Click();
  // Opens the Quick Tour page in the user's browser; false when there is none.
  bool OpenQuickTour();
  void OpenFirstStartTour();
  void ShowAnnouncement();
  void FinishLabelButton();
  TLayerMenuHooks LayerMenuHooks();
  TMapFileHost& MapFiles();
  // The map's context menu: home location and markers.
  void PopupMapMenu(bool OnMarker);
  void SetAsHome1Click();
  // "Show/Hide Home Location": flips the home mark; the settings file is not written here.
  void ShowHideHomeLocation1Click();
  void ViewCurrentconditionsForecastforthispoint1Click();
  void AddMarker1Click();
  // The overlay draws the user's markers from the marker list.
  void ShowMarkers();
  // The head bar's "More Tools >>" and its panel; the panel follows the button.
  void CreateMoreTools();
  void ToggleMoreTools();
  void PlaceMoreTools();
  // Places the strip; gives the height that the head bar and a strip over the map take from the
  // top of the client area.
  int ArrangeLoopStrip(const TClientArea& Client, bool Hidden);
  void ArrangeLayerSelector(const TClientArea& Client, int AboveMap, bool Hidden);
  // The selector ends above the layer labels at the map's lower left: when their stack grows or
  // shrinks, the panels are placed again.
  void FollowLayerLabels();
  void ArrangeLegendWindow(const TClientArea& Client, bool Hidden);
  TClientArea ClientArea() const;
  int HeadBarControlsRight() const;
  void ApplySettingsToWindow();
  void RecreateSettingsFonts();
  void HideForCommandLineJob();

  void SizeWindowForJob();
  void StartGraphicJob();
  void StartVideoJob();
  void OpenFileArguments();
  // A command-line file that cannot be used: a message, or in a job its failure.
  void RefuseFileArgument(const std::string& Error);
  void RequestBuoyListing();
  void ConsoleMessage(const std::string& Text) const;
  void FinishJob(int ExitCode);
  // Ends a job successfully after a short pause, so that its last console lines stay on show.
  void FinishJobAfterPause();
  // Ends a command-line job with an error line on its console and exit status 1.
  void FailJob(const std::string& Message);
  // The job's watchdog stands down as the program closes.
  void StopJobWatchdog();
  void RefreshProduct(int Category, int Item);
  void ReloadDuePlacefiles();
  void RefreshDueLocalRadars();
  void EndFailedLocalRadarRefresh(int Product);
  void FadeOutForRefresh(TMapLayer& Layer, bool Silent);
  void BeginStartupPlacefileParses();
  void LoadArgumentPlacefiles(const std::vector<std::string>& Sources);
  void LoadListedPlacefiles();
  void ConnectPlacefiles();
  void StartStatusTimers();
  void RadarStatusPageDownloaded(const std::string& ZoneCode);
  void GfsRunListingDownloaded(TModelRunTime Run, const std::string& Listing);
  void HomeWeatherDownloaded();
  void OfferModelRuns(TModelRunTime Latest);

  std::vector<std::string> arguments_;
  std::unique_ptr<MapFileHost> mapFileHost_;
  std::unique_ptr<TMapVideoHost> videoHost_;
  std::unique_ptr<gfx::RenderSurface> headlessSurface_;
  gfx::RenderSurface* surface_ = nullptr;
  TFrmSplash* splash_ = nullptr;
  bool restoreDefaults_ = false;
  bool closing_ = false;
  // Until the stored placefile list has been read, the loaded placefiles are not the whole list
  // (a job's map file clears the map before it), so saving would replace the list.
  bool placefileListRead_ = false;
  int exitCode_ = 0;
  bool jobFinished_ = false;
  int labelsTopArranged_ = -1;  // the labels' top that the selector was last placed above
  std::atomic<bool> indexBatchDone_{false};
  TCityLabelerRuns labeler_;
  TFrmMapLegend* legendWindow_ = nullptr;
  TFrmAdvisoryList* advisoryList_ = nullptr;
  TFrmStormAttributes* stormList_ = nullptr;
  std::unique_ptr<PanelHost> panelHost_;
  std::unique_ptr<InteractionHost> interactionHost_;
  std::unique_ptr<TMapPanelEvents> mapEvents_;
  TLayerMenus* layerMenus_ = nullptr;
  // The layer list, and the background layers its first slots show, owned here (the list keeps
  // handles only): the imagery tiles, the world image and, with the standard background, the
  // detail.
  std::unique_ptr<TWeatherMap> weatherMap_;
  std::shared_ptr<TMapRasterLayer> imageryTiles_, worldBackground_, detailBackground_;
  // The political borders layer, kept as an item so that the layer-order box lists it.
  TWeatherProductCategoryItem bordersItem_;
  QMenu* labelMenu_ = nullptr;  // the layer menu of an on-map label's button
  QMenu* mapMenu_ = nullptr;    // the map's context menu
  QAction* addMarker_ = nullptr;
  std::string makerMessage_;
  // The GFS run whose listing was last requested, apart from the run offered, so that a late
  // or repeated listing confirms this candidate again instead of moving the offered run.
  TModelRunTime gfsRunCandidate_{};
  THomeAlertList* homeAlerts_ = nullptr;
  TStationMenu* stationMenu_ = nullptr;
  TTropicalControls* tropical_ = nullptr;  // owned by the window
  // Last, so that the hooks that reach the window are emptied before any of its parts goes.
  TScopedInstalls installs_;
};

extern QPointer<TFrmMap> FrmMap;

}  // namespace sq

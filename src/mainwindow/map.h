#pragma once
// The main window: program-wide state of the map window and its construction in a fixed order,
// the one-shot timers that finish start-up, and the orderly close.

#include "foundations/coordinates.h"
#include "mainwindow/command_line.h"

#include <QMainWindow>

#include <chrono>
#include <filesystem>
#include <string>

class QTimer;

namespace sq {

// Folders (with a trailing "/"). The cache folders live in the per-machine data folder; the
// installed data folder is read-only, relative to the program folder.
extern std::string CacheFolder;
extern std::string BackgroundCacheFolder;
extern std::string InstalledDataFolder;
extern std::string ModelCacheFolder;

extern bool MainWindowReady;  // false while the main window is built: no frames, no layer menus
extern bool EditingText;      // a text box has the focus: one-key shortcuts are off
extern bool LocalRadarBatchLoad;
extern bool JobRunsMinimized;
extern bool FullScreenStart;
extern bool StandardBackgroundEnabled;
extern bool InvertColors;
extern int WindowWidthOverride;
extern int WindowHeightOverride;
extern int MouseDownButton;  // 0 left, 1 right, 2 middle, 3 none
extern TCMDRenderJob CmdRenderJob;
extern TWorldFile BaseWorldFile;
extern std::chrono::sys_seconds ModelRunTime;

// The next 6-hourly model cycle after the given UTC time: hours 0-5 give 06:00, 6-11 12:00,
// 12-17 18:00 and 18-23 00:00 of the next day.
std::chrono::sys_seconds NextModelRunTime(std::chrono::sys_seconds nowUtc);

// A placefile list larger than 10,000,000 bytes is replaced by an empty file; a missing one is
// left alone. Returns true when the file was replaced.
bool GuardPlacefileList(const std::filesystem::path& listFile);

class TFrmSplash;

class TFrmMap : public QMainWindow {
  Q_OBJECT
public:
  explicit TFrmMap(std::vector<std::string> arguments);
  ~TFrmMap() override;

  QWidget* MapContent = nullptr;
  QWidget* DrawPanel = nullptr;
  QWidget* HeadBar = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void FormCreate();
  void FormClose();
  void InitTimerTimer();
  void LoadTimerTimer();

  void SetUpFolders();
  void ReadCommandLine();
  void SizeWindow();
  void ShowSplash();
  void CloseSplash();
  void CreateStandardGeoreference();
  void HideForCommandLineJob();

  std::vector<std::string> arguments_;
  TFrmSplash* splash_ = nullptr;
  QTimer* InitTimer = nullptr;
  QTimer* LoadTimer = nullptr;
};

extern TFrmMap* FrmMap;

}  // namespace sq

#pragma once
// The watches, warnings, county advisories and significant weather statements of catalogue
// category 2: their request and build branches, the product lists they fill, the layer builders
// that turn the lists into shapes, and the per-frame procedures (expiry, label offsets, county
// pulse). The main window installs what the builders take from it and reads the lists.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/map_types.h"
#include "foundations/colors.h"
#include "products/alert_feed.h"
#include "products/catalogue_item.h"
#include "products/warning_texts.h"
#include "products/watch_feeds.h"

namespace sq {

inline constexpr int WarningsCategory = 2;
inline constexpr int WatchesItem = 0, WarningsItem = 1, CountyAdvisoriesItem = 2,
                     StatementsItem = 3;

struct TWarningProductsState {
  // The product lists, each refilled whole by its item's build phase. Shape object i of a layer
  // belongs to record i of its list (county advisories: one object per county outline).
  std::vector<TPolygonWarning> PolygonWarnings;
  std::vector<TPolygonWarning> SignificantWeatherAdvisories;
  std::vector<TPolygonWatch> PolygonWatches;
  std::vector<TWeatherAdvisory> CountyAdvisories;

  int LastWarningsHour = -1;  // UTC hour of the last warnings request; -1 none yet
  // Calls of the warnings' and the statements' expiry checks, each its own: a counter shared by
  // both layers advances twice a frame, so one of them would only ever see odd counts and never
  // reach its period.
  int WarningsExpiryCounter = -1;
  int StatementsExpiryCounter = -1;
};
extern TWarningProductsState WarningProductsState;
// Back to the state of a fresh start.
void ResetWarningProductsState();

struct TWarningProductLinks {
  // The value of the item's first setting named Name ("" when none).
  std::function<std::string(const TLayerSettings& Settings, std::string_view Name)> ReadSetting;
  int WarningLabelFont = 0;  // the warning and statement labels
  int WatchTitleFont = 0;
  int WatchTimesFont = 0;
  // The Windows colour of an advisory event code (any code, 255 included).
  std::function<TColor(int Code)> AdvisoryColor;
  // Whether the advisory filter in use shows an event code.
  std::function<bool(int Code)> AdvisoryShown;
  std::string CountiesFolder;  // the installed county outlines, ending in "/"
  // The warnings index of this status cycle has been requested.
  std::function<bool()> WarningsIndexRequested;
  // The county outline loader has started (true) or handed its result to the main thread
  // (false): the main window's Thread1 timer calls LoadProduct(2, 2, true, true) after the end.
  std::function<void(bool Started)> CountiesLoaderRunning;
};

// Installs the links and registers the branches of the four items with product assembly.
void InstallWarningProducts(TWarningProductLinks Links);
const TWarningProductLinks& WarningProductLinks();
// Empties the links, for a main window that goes; the branches stay registered.
void UninstallWarningProductLinks();

// The hourly archive file of the hour Hour of day Day: "/warnings_20090615_23.txt".
std::string WarningsArchivePath(TDateTime Hour);

// Whether the archive listing names the hourly file of that path.
bool WarningsIndexLists(const std::string& Listing, const std::string& ArchivePath);

// The joined texts of the hourly files, k = 0 first, leaving out missing ones and the server's
// "not found" pages.
std::string ReadHourlyWarningTexts(const std::string& Folder);

// Fills the layer from a warnings list (one object per record, drawn records only).
// StatementColor colours kind 4.
void BuildWarningsLayer(TMapShapeLayer& Layer, const std::vector<TPolygonWarning>& List,
                        TColor StatementColor, int LabelFont);
// Fills the layer from PolygonWatches with the item's colour and shading settings.
void BuildWatchesLayer(TMapShapeLayer& Layer, const std::vector<TPolygonWatch>& Watches,
                       const TWeatherProductCategoryItem& Item);

// The settings procedures: colours, visibility and labels by kind from the item's settings.
void ApplyWarningDisplaySettings(const TWeatherProductCategoryItem& Item);
void ApplyWatchDisplaySettings(const TWeatherProductCategoryItem& Item);
// Every county item's visibility from the advisory filter in use.
void ApplyAdvisoryFilter(TMapShapeLayer& Layer);

// Hides the objects of Layer whose record in List has ended, every Period-th call counted by
// Counter.
void ExpirePolygons(TMapShapeLayer& Layer, const std::vector<TPolygonWarning>& List, int Period,
                    int& Counter, TDateTime NowUtc);
// An object of Layer whose record in List has ended by NowUtc still shows an item.
bool EndedRecordShown(const TMapShapeLayer& Layer, const std::vector<TPolygonWarning>& List,
                      TDateTime NowUtc);
// Installs the layer's pre-draw procedure that hides ended records (ExpirePolygons with the
// clock), and its Animating: frames are drawn while an ended record still shows.
void ExpireAsDrawn(TMapShapeLayer& Layer, const std::vector<TPolygonWarning>& List, int Period,
                   int& Counter);

// One shape object per county outline file that exists, in the order of the advisories and
// their area codes; Bounds gets each object's extents. Progress(n) after advisory n (from 1).
// Stops early (with what it has) when Cancel becomes set.
struct TCountyObjects {
  std::vector<TShapeObject> Objects;
  std::vector<TMapExtents> Bounds;
};
TCountyObjects LoadCountyObjects(const std::vector<TWeatherAdvisory>& Advisories,
                                 const std::string& Folder,
                                 const std::function<TColor(int)>& AdvisoryColor,
                                 const std::function<void(int)>& Progress,
                                 const std::atomic<bool>* Cancel);

// Ends a running county outline loader and waits for it (program end).
void StopCountiesLoader();

// The index in CountyAdvisories of the advisory whose feed id is Id; -1 when it is gone.
int CountyAdvisoryIndex(const std::string& Id);

}  // namespace sq

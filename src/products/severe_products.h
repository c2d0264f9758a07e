#pragma once
// The severe weather products of catalogue category 3: storm attributes, storm reports,
// convective outlooks, mesoscale discussions and local storm reports. Their request and build
// branches, the product lists they fill and the layer builders that turn the lists into shapes
// by the items' settings. The main window installs what the builders take from it.

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/map_types.h"
#include "foundations/colors.h"
#include "products/catalogue_item.h"
#include "products/severe_texts.h"
#include "products/storm_cells.h"

namespace sq {

inline constexpr int SevereCategory = 3;
inline constexpr int StormAttributesItem = 0, StormReportsItem = 1, OutlooksItem = 2,
                     DiscussionsItem = 3, LocalStormReportsItem = 4;

// The storm report marker colours (Windows colour values), set by the storm report options.
struct TStormReportColors {
  TColor Hail = 0xFF0000;     // blue
  TColor Wind = 0xFFFFFF;     // white
  TColor Tornado = 0x0000FF;  // red
};
struct TSevereProductsState {
  std::vector<TStormReport> StormReports;
  TConvectiveOutlook ConvectiveOutlook;
  TStormReportColors StormReportColors;
  int StormReportRangeFiles = 0;  // files of the last range request, read by its build
  // The map scale the report markers were last sized for; NaN when they must be sized anew.
  double StormReportMarkerScale = std::numeric_limits<double>::quiet_NaN();
};
extern TSevereProductsState SevereProductsState;
// Back to the state of a fresh start.
void ResetSevereProductsState();

struct TSevereProductLinks {
  // The value of the item's first setting named Name ("" when none).
  std::function<std::string(const TLayerSettings& Settings, std::string_view Name)> ReadSetting;
  TStormCellStyle CellStyle;
  int ConeLabelFont = 0;
  int OutlookLabelFont = 0;
  int DiscussionLabelFont = 0;
  int LsrLabelFont = 0;
  int PlainMarkerSprite = -1;
  // The sprite of a local storm report icon by its file's base name ("Tornado"); -1 when none.
  std::function<int(const std::string& Icon)> LsrSprite;
  // New storm attributes were built (the storm list rebuilds its rows when next opened).
  std::function<void()> StormAttributesBuilt;
};

// Installs the links and registers the branches of the five items with product assembly.
void InstallSevereProducts(TSevereProductLinks Links);

// The storm report triangles: one object with an item per report, coloured and shown by kind
// from the item's settings, Size pixels wide (Size 6 gives 12 x 12 pixels).
void BuildStormReportsLayer(TMapShapeLayer& Layer, const TWeatherProductCategoryItem& Item,
                            int Size);
// The per-frame step of the storm reports: after a change of the map scale the markers get
// the size, colours and visibility of the settings again.
void UpdateStormReportMarkers(TMapShapeLayer& Layer, const TWeatherProductCategoryItem& Item);
// The next UpdateStormReportMarkers rebuilds the markers whatever the scale, in a frame drawn
// at the next tick.
void ResetStormReportMarkers();
// Which kinds the storm reports show and their size, for the pointer's hit tests.
struct TStormReportSettings {
  int Size = 6;
  bool ShowHail = true, ShowWind = true, ShowTornado = true;
};
TStormReportSettings StormReportSettingsOf(const TWeatherProductCategoryItem& Item);

// The outlook layer from ConvectiveOutlook by "Categorical", "Outlook Period" and "Probablistic
// Mode"; nothing while the item has no layer.
void BuildConvectiveOutlookLayer(TWeatherProductCategoryItem& Item);
// The colour of an outlook label ("SLGT", "15%", ...); black for any other.
TColorTriple OutlookLabelColor(const std::string& Label);

// The colour of a mesoscale discussion by the words of its concern, in capitals as the pages
// write them.
TColor DiscussionColor(const std::string& Concern);
// Rebuilds the discussions layer from the pages "md0.xml", "md1.xml", ... of Folder (until the
// first missing one) and deletes them.
void BuildDiscussionsLayer(TMapShapeLayer& Layer, const std::string& Folder);

// The icon file's base name of a local storm report type ("" for the plain marker).
std::string LsrIconName(const std::string& Letter, const std::string& TypeText);
// The filter of the item's settings.
TLsrFilter LsrFilterOf(const TWeatherProductCategoryItem& Item);
// Rebuilds the local storm reports layer from Folder's lsr_24hour shapefile: object i belongs to
// record i; filtered and unreadable records leave their object empty.
void BuildLocalStormReportsLayer(TMapShapeLayer& Layer, const std::string& Folder,
                                 const TLsrFilter& Filter, TDateTime NowUtc);

// The storm attribute layer's cell shapes after a hover, click or pin change.
void UpdateStormCellShapes(bool BuildCones);
void ResolveStormCellOverlaps();

}  // namespace sq

#pragma once
// The point observation products: surface station plots (8/0 METAR and 8/1 non-METAR), ship
// reports (8/2), and the points of the Miscellaneous category (4/0 river gauges, 4/1-4/4
// satellite-derived winds, 4/5 fire detections, 4/6 earthquakes). Their request and build
// branches, the product lists the map's popups read, the layer builders and the settings
// procedures. The main window installs what the builders take from it.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/map_types.h"
#include "products/catalogue_item.h"
#include "products/observation_records.h"

namespace sq {

inline constexpr int MiscellaneousCategory = 4;
inline constexpr int RiverItem = 0, FireItem = 5, EarthquakeItem = 6;
inline constexpr int SurfaceObservationsCategory = 8;
inline constexpr int MetarItem = 0, NonMetarItem = 1, ShipItem = 2;

// The ten station plot elements in the order of the "visIdx" setting and of the selector's
// station-plot menu.
inline constexpr std::array<const char*, 10> StationPlotElements{"Air Temperature (F)",
                                                                 "Wind Barbs",
                                                                 "Dew Point Temperature (F)",
                                                                 "Relative Humidity (%)",
                                                                 "Altimeter Pressure (mb)",
                                                                 "Wind (mph)",
                                                                 "Wind Gust (mph)",
                                                                 "Observed Weather",
                                                                 "Wind Chill (F)",
                                                                 "Heat Index (F)"};

// The surface-observation service's providers and variables, in request order.
extern const std::array<std::string_view, 2> MetarProviders;
extern const std::array<std::string_view, 81> NonMetarProviders;
extern const std::array<std::string_view, 10> MetarVariables;

// Appends "&Key=name" for every name.
void AppendQueryKeys(std::string& Query, std::string_view Key,
                     std::span<const std::string_view> Names);

struct TObservationProductsState {
  // The parsed ship reports, kept until the next ship build; shape object i of item 8/2's
  // layer belongs to report i.
  std::vector<TShipObservation> ShipObservations;
};
extern TObservationProductsState ObservationProductsState;
// Back to the state of a fresh start.
void ResetObservationProductsState();

struct TObservationProductLinks {
  // The value of the item's first setting named Name ("" when none).
  std::function<std::string(const TLayerSettings& Settings, std::string_view Name)> ReadSetting;
  // Palette colours of a temperature (degrees F) and of a wind speed (mph x 1.3).
  std::function<TD3DColor(double)> TemperatureColor;
  std::function<TD3DColor(double)> WindSpeedColor;
  // The bold plot font of a face and height; the same font for the same pair all run long.
  std::function<int(const std::string& Face, int Height)> PlotFont;
  int LabelFont = 0;  // river gauge labels
  int DotSprite = 0;  // ship dots and rings
  int RiverGaugeSprite = -1, FireSprite = -1, EarthquakeSprite = -1;
  std::array<int, 37> WindBarbSprites{};
  // The account of the surface-observation service; both empty for none.
  std::string StationAccount, StationPassword;
};

// Installs the links and registers the branches of the eleven items with product assembly.
void InstallObservationProducts(TObservationProductLinks Links);

// The station request of item 8/0 (NonMetar false) or 8/1 with the item's settings "time" and,
// for 8/1, its custom area "ca1X", "ca1Y", "ca2X", "ca2Y". The account, when there is one,
// travels inside the encoded directory address only and is never stored or logged.
std::string StationObservationUrl(bool NonMetar, const TWeatherProductCategoryItem& Item);

// The fire detections' path for a day of a year (day 1 is 1 January).
std::string FireDetectionsPath(int Year, int DayOfYear);
// The fire detections' path for the day that the local time Local falls on.
std::string FireDetectionsPathOn(TDateTime Local);

// Station plot objects, one per observation, ten items each (see StationPlotElements).
std::vector<TShapeObject> StationPlotObjects(const std::vector<TDMETAR>& Observations,
                                             const std::string& RoundingFormat, int FontIndex);
// Shows element "visIdx" of every station that has it, in the layers of 8/0 and 8/1.
void ApplyStationPlotVariable();

// Rebuilds item 8/2's layer from ShipObservations with the item's "Only Show Latest Reports".
void RefreshShipObservationLayer();

// The objects of the point products (one object of one item per point).
TShapeObject RiverGaugeObject(const std::vector<TRiverGauge>& Gauges);
TShapeObject SatelliteWindObject(const std::vector<TSatelliteWind>& Winds, bool WaterVapour);
TShapeObject FireDetectionObject(const std::vector<TFireDetection>& Fires, bool Past24Hours,
                                 TDateTime NowUtc);
TShapeObject EarthquakeObject(const std::vector<TEarthquake>& Quakes, double MagnitudeFilter,
                              TDateTime NowUtc);
// Earthquake colour by age in minutes.
TColor EarthquakeColor(double AgeMinutes);

}  // namespace sq

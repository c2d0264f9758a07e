#pragma once
// The tropical products of catalogue category 6: recon observations (item 0), the active
// systems' best tracks (1), the forecast path and cone (2), wind history, wind radii and
// forecast radii (3, 4, 10), the coastal watches and warnings (5) and the formation outlook (9).
// Each has its request and build branch; the builders turn the parsed records into shapes and
// the per-frame procedures keep labels beside their points. The model and invest items are in
// invest_products.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/map_types.h"
#include "foundations/coordinates.h"
#include "products/catalogue_item.h"
#include "products/product_assembly.h"
#include "products/tropical_feeds.h"

namespace sq {

inline constexpr int TropicalCategory = 6;
inline constexpr int ReconItem = 0, ActiveSystemsItem = 1, ForecastPathItem = 2,
                     WindHistoryItem = 3, WindRadiiItem = 4, TropicalWarningsItem = 5,
                     FormationOutlookItem = 9, ForecastRadiiItem = 10;

inline constexpr const char* NoCyclonesStatus = "No Tropical Cyclones Active";

struct TTropicalProductsState {
  // Point-sprite handles of the cyclone symbols, loaded by the main window with the map icons;
  // -1 when a file did not load.
  int HurricaneSprite = -1, StormSprite = -1, DepressionSprite = -1;
  // The forecast path's Saffir-Simpson symbols, loaded at the first forecast path build.
  bool PathSpritesLoaded = false;
  int PathDepressionSprite = -1, PathStormSprite = -1;
  std::array<int, 5> PathCategorySprites{-1, -1, -1, -1, -1};
};
extern TTropicalProductsState TropicalProductsState;
// Back to the state of a fresh start.
void ResetTropicalProductsState();

struct TTropicalProductLinks {
  std::string CacheFolder;  // the download cache, ending in "/"
  // The value of the item's first setting named Name ("" when none).
  std::function<std::string(const TLayerSettings& Settings, std::string_view Name)> ReadSetting;
  // A geographic position (X longitude, Y latitude) as the labels show it.
  std::function<std::string(const TMapPoint& Position)> FormatPosition;
  int OutlookLabelFont = 0;  // the formation outlook's probability texts
};

// Installs the links and registers the branches of every tropical item (the model and invest
// items of invest_products included).
void InstallTropicalProducts(TTropicalProductLinks Links);
const TTropicalProductLinks& TropicalLinks();

// For the request phase of an item drawn for active systems: true when there are none (the
// advisory indexes are fetched first when this run has not read them yet); the item then shows
// "No Tropical Cyclones Active", is done until its next refresh, and a waiting job is told.
bool RequireActiveSystems(TWeatherProductCategoryItem& Item, TProductCall& Call);

// The file in Folder whose lower-case name begins with Code and ends with Suffix ("pts.dbf");
// the last such name in name order when there are several; "" when there is none.
std::string FindSystemFile(const std::string& Folder, const std::string& Code,
                           const std::string& Suffix);
// The first file in name order in Folder whose name begins with Prefix (any letter case) and
// whose lower-case name ends with Suffix; "" when there is none.
std::string FindPrefixedFile(const std::string& Folder, const std::string& Prefix,
                             const std::string& Suffix);

// The object of one active system (items as the active-systems layer draws them) from its
// best-track table records and its advisory fix. Index is the system's place in the list.
TShapeObject ActiveSystemObject(const TActiveCyclone& Cyclone, int Index,
                                const std::vector<TExplodeArray>& Track,
                                const std::optional<TAdvisoryFix>& Fix);

// The forecast path objects of a system: the track object, then one object per cone shape.
std::vector<TShapeObject> ForecastPathObjects(const TActiveCyclone& Cyclone,
                                              const std::vector<TExplodeArray>& Points,
                                              const TConvertedShapes& Cone);

// One object of coloured watch and warning lines (kind in field 7 of each record).
TShapeObject TropicalWarningObject(const TConvertedShapes& Lines,
                                   const std::vector<TExplodeArray>& Records);

// The two objects of a wind radii layer: black outlines (with fills when ShadeAlpha >= 0), then
// the band colours. Closed repeats each ring's first point at its end (forecast radii).
std::vector<TShapeObject> WindRadiiObjects(const TConvertedShapes& Rings,
                                           const std::vector<TExplodeArray>& Records, bool Closed,
                                           int ShadeAlpha);

// The objects of the formation outlook from a polygon shapefile and its table (Table may be ""):
// one object per area, one outline item per part, the fill and the probability label on the
// first item.
std::vector<TShapeObject> FormationOutlookObjects(const std::string& ShapeFile,
                                                  const std::string& TableFile, int LabelFont);

// The recon layer's object: one magenta dot per observation with its hidden text.
TShapeObject ReconObject(const std::vector<TReconObservation>& Observations);

// Keeps labels Pixels pixels right of their item's first point: every item's, or with
// TaggedOnly those of items with a positive Tag.
void OffsetLabels(TMapShapeLayer& Layer, double Pixels, bool TaggedOnly);

}  // namespace sq

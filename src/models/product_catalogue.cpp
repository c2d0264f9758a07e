/*
 * Builds the in-memory catalogue of weather products from a constant table of definitions and the
 * default layer settings, then serves it by category and item number. The category lists are empty
 * until BuildProductCatalogue has run, so lookups before that find nothing. Status, progress and
 * legend steps first resolve their pair of numbers to an entry, which for a local radar is the
 * entry of the site chosen in the item's settings. Loading passes its request to product assembly
 * through shared state. TCatalogueHost offers the same functions as virtual methods and asks for a
 * repaint when a status or progress was stored.
 */
#include "models/product_catalogue.h"

#include "engine/raster_layers.h"
#include "foundations/numbers.h"
#include "foundations/layer_settings.h"
#include "net/services.h"
#include "products/observation_products.h"
#include "products/product_assembly.h"

#include <QByteArray>

#include <cstdio>
#include <span>
#include <stdexcept>
#include <string_view>

namespace sq {

std::array<TWeatherProductCategory, ProductCategoryCount> ProductCategories;
// The first index is the product, the second the radar site. These entries are separate from the
// items of the local-radar category, which hold the settings and units common to a product's
// sites.
std::array<std::array<TWeatherProductCategoryItem, RadarSiteCount>, LocalRadarProductRows>
    LocalRadarItems;
std::array<std::array<bool, RadarSiteCount>, LocalRadarProductRows> LocalRadarRequests;

namespace {

// The position is the category number. The doubled ampersand is how Qt writes a literal one in
// texts where a single ampersand marks a shortcut key.
constexpr std::array<std::string_view, ProductCategoryCount> CategoryCaptions{
    "Basic Layers",
    "Local Radars",
    "Watches && Warnings",
    "Severe Weather",
    "Miscellaneous",
    "Marine && Ocean",
    "Tropical Systems && Hurricanes",
    "Satellite",
    "Surface Observations",
    "Loops && Animations",
    "Model Data Fills",
    "Model Data Contours"};

// Each flag is its own bit, so a definition can join them with |: F | U | K is 2 + 4 + 16 = 22,
// and DefineItem tests each bit on its own.
enum TItemFlag : unsigned {
  O = 1,   // HasOptions
  F = 2,   // Filtering
  U = 4,   // HasUnits (with Units)
  S = 8,   // SilentUpdate
  K = 16,  // KeepLegend
};

constexpr const char* CacheIsFolder = "";  // the cache folder itself

// One catalogue item as it is defined before its layer file is read. Service "" means no
// fixed source; Cache nullptr means no cache file (product assembly builds both).
struct TItemDefinition {
  int Category;
  int Item;
  std::string_view Caption;
  // The name that SourceUrl passes to ServiceUrl, which makes the full address from it and the
  // path.
  std::string_view Service;
  // Left empty in the rows 4/5, 8/0 and 8/1, whose paths SourceUrl works out when the item is
  // defined.
  std::string_view Path;
  // Relative to the cache folder. A name that ends in "/" stands for a folder, as the loops and
  // the local radars have.
  const char* Cache;
  unsigned Flags;
  std::string_view Units;
  // A starting value only: an update rate in the item's layer settings replaces it.
  double UpdateMinutes;
};

// Rows are found by their category and item numbers, not by position. Every item that
// ProductCategoryItemCounts announces needs a row here, or building the catalogue throws. A new
// row also needs the array size raised, since more than 74 rows do not compile. Rows may share a
// source and a cache file, as 4/1 and 4/2 do.
const std::array<TItemDefinition, 74> ItemDefinitions{{
    {0, 0, "National Radar", "radar", "/Conus/RadarImg/latest_radaronly.gif", "conus_n0r", F | U,
     "dB", 0},
    {0, 1, "Visible Satellite", "gis", "/data/gis/images/4326/sat/conus_goes_vis4km.tif",
     "conus_sat_visible", 0, "", 0},
    {0, 2, "Infrared Satellite", "gis", "/data/gis/images/4326/sat/conus_goes_ir4km.tif",
     "conus_sat_ir", F, "", 0},
    {0, 3, "Water Vapor Satellite", "gis", "/data/gis/images/4326/sat/conus_goes_wv4km.tif",
     "conus_sat_wv", F, "", 0},
    {0, 4, "Surface Analysis", "wpc", "/discussions/codsus_hr", "hpcnasa.discussion", 0, "", 0},
    {1, 0, "Base Reflectivity", "radar", "/ridge/RadarImg/N0R/", "local_radarimg/", F | U, "dB", 0},
    {1, 1, "Composite Reflectivity", "radar", "/ridge/RadarImg/NCR/", "local_radarimg/", F | U,
     "dB", 0},
    {1, 2, "Long-Range Reflectivity", "radar", "/ridge/RadarImg/N0Z/", "local_radarimg/", F | U,
     "dB", 0},
    {1, 3, "Storm Relative Velocity", "radar", "/ridge/RadarImg/N0S/", "local_radarimg/", 0, "", 0},
    {1, 4, "Base Velocity", "radar", "/ridge/RadarImg/N0V/", "local_radarimg/", 0, "", 0},
    {1, 5, "1-hr Rainfall Total", "radar", "/ridge/RadarImg/N1P/", "local_radarimg/", F, "", 0},
    {1, 6, "Storm Rainfall Total", "radar", "/ridge/RadarImg/NTP/", "local_radarimg/", F, "", 0},
    {2, 0, "Severe Weather Watches", "", "", CacheIsFolder, 0, "", 0},
    {2, 1, "Severe Weather Warnings", "warnings", "/", CacheIsFolder, S, "", 0.3},
    {2, 2, "National County Advisories", "alerts", "/cap/us.php?x=0", "advisories/advisories.xml",
     O, "", 0},
    {2, 3, "Significant Weather Advisories", "forecast", "/view/national.php?prod=SPS",
     "advisories/sps.dat", 0, "", 0},
    {3, 0, "Storm Attributes", "gis", "/data/gis/shape/4326/us/current_nexattr", CacheIsFolder, 0,
     "", 0},
    {3, 1, "SPC Storm Reports", "spc", "/climo/reports/last3hours.csv", "sr/stormreports.dat", O,
     "", 0},
    {3, 2, "Convective Outlooks", "", "", "cvOutlook.txt", O, "", 0},
    {3, 3, "Mesoscale Discussions", "spc", "/products/spcmdrss.xml", "MD.xml", 0, "", 0},
    {3, 4, "Local Storm Reports", "gis", "/data/gis/shape/4326/us/lsr_24hour.zip", "lsr.zip", O, "",
     0},
    {4, 0, "River Observations", "water", "/ahps/shapefiles/national_shapefile_obs.zip",
     "river/river_obs.zip", 0, "", 0},
    {4, 1, "CD East Satellite-Derived Winds", "satellite-ftp", "/winds/GECurrent.txt",
     "GEWinds.txt", 0, "", 0},
    {4, 2, "WV East Satellite-Derived Winds", "satellite-ftp", "/winds/GECurrent.txt",
     "GEWinds.txt", 0, "", 0},
    {4, 3, "CD West Satellite-Derived Winds", "satellite-ftp", "/winds/GWCurrent.txt",
     "GWWinds.txt", 0, "", 0},
    {4, 4, "WV West Satellite-Derived Winds", "satellite-ftp", "/winds/GWCurrent.txt",
     "GWWinds.txt", 0, "", 0},
    {4, 5, "MODIS Fire Detections", "fire", "", "fire/fire_obs.zip", 0, "", 0},
    {4, 6, "USGS Recent Earthquakes", "usgs", "/earthquakes/catalogs/eqs1day-M0.txt",
     "earthquakes.dat", 0, "", 0},
    {5, 0, "Sea Surface Temperature", "ftpprd", "/pub/data/nccf/com/gfs/prod/", "RGT_SST.GRIB2", U,
     "F\xBA", 0},
    {5, 1, "Significant Wave Height", "polar",
     "/pub/waves/develop/multi_1.latest_run/multi_1.glo_30mext.HTSGW.grb2", "GLOBAL_HTSGW.grb2", F,
     "", 0},
    {5, 2, "Mean Wave Period", "polar",
     "/pub/waves/develop/multi_1.latest_run/multi_1.glo_30mext.WVPER.grb2", "GLOBAL_WVPER.grb2", F,
     "", 0},
    {5, 3, "Peak Wave Period", "polar",
     "/pub/waves/develop/multi_1.latest_run/multi_1.glo_30mext.PERPW.grb2", "GLOBAL_PERPW.grb2", F,
     "", 0},
    {5, 4, "Ocean Winds", "polar",
     "/pub/waves/develop/multi_1.latest_run/multi_1.glo_30mext.WIND.grb2", "GLOBAL_WIND.grb2", F,
     "", 0},
    {5, 5, "Sea Ice Analysis", "polar", "/seaice/hires/global5min.gif", "SeaIce", F, "", 0},
    {6, 0, "Recon Data", "tgftp", "/pub/data/raw/ur/urnt15.knhc..txt", "URNT15.HDOB", 0, "", 0},
    {6, 1, "Active Systems", "", "", CacheIsFolder, 0, "", 0},
    {6, 2, "Forecast Path", "", "", CacheIsFolder, 0, "", 0},
    {6, 3, "Wind History", "", "", CacheIsFolder, 0, "", 0},
    {6, 4, "Wind Radii", "", "", CacheIsFolder, 0, "", 0},
    {6, 5, "Watches/Warnings", "", "", CacheIsFolder, 0, "", 0},
    {6, 6, "Forecast Models", "", "", CacheIsFolder, O, "", 0},
    {6, 7, "Invest Systems", "", "", CacheIsFolder, 0, "", 0},
    {6, 8, "Invest Forecast Models", "", "", CacheIsFolder, O, "", 0},
    {6, 9, "48-Hr Formation Probabilities", "nhc", "/gtwo/two.zip", "tropical/two.zip", 0, "", 0},
    {6, 10, "Forecast Radii", "", "", CacheIsFolder, 0, "", 0},
    {7, 0, "GOES East IR", "satellite-ftp", "/GIS/GOESeast/GoesEast04I4_latest.tif",
     "GoesEast_IR.png", F, "", 0},
    {7, 1, "GOES East Water Vapor", "satellite-ftp", "/GIS/GOESeast/GoesEast04I3_latest.tif",
     "GoesEast_WV.png", F, "", 0},
    {7, 2, "GOES East Visible", "gis",
     "/cgi-bin/wms/goes/"
     "east_vis.cgi?VERSION=1.3.0&LAYERS=east_vis_1km&REQUEST=GetMap&CRS=CRS:84&BBOX=-110,-16,-29,"
     "66&WIDTH=2048&HEIGHT=2048&STYLES=&FORMAT=png",
     "GoesEast_VIS.bmp", F, "", 0},
    {7, 3, "GOES West IR", "satellite-ftp", "/GIS/GOESwest/GoesWest04I4_latest.tif",
     "GoesWest_IR.png", F, "", 0},
    {7, 4, "GOES West Water Vapor", "satellite-ftp", "/GIS/GOESwest/GoesWest04I3_latest.tif",
     "GoesWest_WV.png", F, "", 0},
    {7, 5, "GOES West Visible", "gis",
     "/cgi-bin/wms/goes/"
     "west_vis.cgi?VERSION=1.3.0&LAYERS=west_vis_1km&REQUEST=GetMap&CRS=CRS:84&BBOX=-178,0,-110,66&"
     "WIDTH=2048&HEIGHT=2048&STYLES=&FORMAT=png",
     "GoesWest_VIS.bmp", F, "", 0},
    {7, 6, "GOES East RGB", "satellite-ftp", "/GIS/GOESeast/GoesEast1745RGB_latest.tif", "GOES.tif",
     F, "", 0},
    {7, 7, "GOES West RGB", "satellite-ftp", "/GIS/GOESwest/GoesWest1800RGB_latest.tif", "GOES.tif",
     F, "", 0},
    {7, 8, "GOES Central Carribean Visible", "gis", "/data/gis/images/4326/goes/GOES_PR_VIS.png",
     "GOES.png", F, "", 0},
    {8, 0, "METAR Observations", "madis", "", "METAR.txt", O, "", 0},
    {8, 1, "Non-METAR Observations", "madis", "", "METAR_R.txt", O, "", 0},
    {8, 2, "Ship Observations", "ndbc", "/data/realtime2/ship_obs.txt", "GoesEast_IR.tif", 0, "",
     0},
    {9, 0, "Radar Loop", "", "", "animations/loop0/", O | F | U, "dB", 0},
    {9, 1, "IR Satellite Loop", "", "", "animations/loop1/", O | F, "", 0},
    {9, 2, "Visible Satellite Loop", "", "", "animations/loop2/", O | F, "", 0},
    {9, 3, "Water Vapor Loop", "", "", "animations/loop3/", O | F, "", 0},
    {9, 4, "Surface Analysis Loop", "", "", "animations/loop4/", O | F, "", 0},
    {9, 5, "One-Hour Precip Loop", "", "", "animations/loop5/", O | F, "", 0},
    {9, 6, "Storm Total Precip Loop", "", "", "animations/loop6/", O | F, "", 0},
    {9, 7, "Echo Tops Loop", "", "", "animations/loop7/", O | F, "", 0},
    {9, 8, "Local Radar Loop", "", "", "animations/loop8/", F | U | K, "dB", 0},
    {10, 0, "NDFD Data", "", "", nullptr, F | U, "", 0},
    {10, 1, "GFS Model Data", "", "", nullptr, F | U, "", 0},
    {10, 2, "NAM Model Data", "", "", nullptr, F | U, "", 0},
    {10, 3, "RAP Model Data", "", "", nullptr, F | U, "", 0},
    {11, 0, "NDFD Data", "", "", nullptr, F | U, "", 0},
    {11, 1, "GFS Model Data", "", "", nullptr, F | U, "", 0},
    {11, 2, "NAM Model Data", "", "", nullptr, F | U, "", 0},
    {11, 3, "RAP Model Data", "", "", nullptr, F | U, "", 0},
}};

// Applies the settings that steer an item; reading stops at the first malformed value.
void ApplyCatalogueItemSettings(TWeatherProductCategoryItem& Item) {
  // Each value is optional, and one that was not read leaves the item's field as it was. So the
  // 0.3 minutes of item 2/1 stay in force unless its settings give another rate.
  const TLayerSteering steering = ReadLayerSteering(Item.Settings, Item.Layer != nullptr);
  if (steering.UpdateMinutes)
    Item.UpdateMinutes = *steering.UpdateMinutes;
  if (steering.ZIndex)
    Item.ZIndex = *steering.ZIndex;
  if (steering.SilentUpdate)
    Item.SilentUpdate = *steering.SilentUpdate;
  if (steering.AutoUpdate)
    Item.AutoUpdate = *steering.AutoUpdate;
}

// The address comes from the table's path except for three items: 4/5 needs the day in its path,
// and 8/0 and 8/1 need a long query. Today is used for 4/5 alone.
std::string SourceUrl(const TItemDefinition& Definition, const QDate& Today) {
  if (Definition.Service.empty())
    return {};
  if (Definition.Category == 4 && Definition.Item == 5)
    return ServiceUrl(Definition.Service, FireDetectionsPath(Today));
  // Items 0 and 1 share one request builder; the comparison passes true for item 1, the non-METAR
  // observations.
  if (Definition.Category == 8 && Definition.Item <= 1)
    return ServiceUrl(Definition.Service, SurfaceObservationPath(Definition.Item == 1));
  return ServiceUrl(Definition.Service, Definition.Path);
}

// Steps 1 to 4 of filling one item: source, flags, default settings, applied settings.
void DefineItem(TWeatherProductCategoryItem& Item, const TItemDefinition& Definition,
                const QDate& Today, const std::string& CacheFolder) {
  Item.Caption = Definition.Caption;
  Item.URL = SourceUrl(Definition, Today);
  // The two parts are joined without a separator, so the folder must bring its own slash: "cache/"
  // and "conus_n0r" give "cache/conus_n0r".
  Item.CacheFile = Definition.Cache ? CacheFolder + Definition.Cache : std::string();
  Item.Downloading = false;
  Item.HasOptions = Definition.Flags & O;
  Item.Filtering = Definition.Flags & F;
  Item.HasUnits = Definition.Flags & U;
  Item.KeepLegend = Definition.Flags & K;
  Item.SilentUpdate = Definition.Flags & S;
  Item.Units = Definition.Units;
  Item.UpdateMinutes = Definition.UpdateMinutes;
  // The order matters. Old settings go first so that none survives a new definition, then the
  // defaults are read, and they are applied last so that they win over the table's values. The
  // item's layer, status text and progress numbers are not reset here; an item that is defined
  // again in place keeps them.
  Item.Settings.clear();
  ReadDefaultLayerSettings({Definition.Category, Definition.Item}, Item.Settings);
  ApplyCatalogueItemSettings(Item);
}

// Searches the table from its start. The result refers to the constant table, so it stays valid
// for the whole run. A pair without a row throws instead of giving an empty definition.
const TItemDefinition& DefinitionOf(int Category, int Item) {
  for (const auto& definition : ItemDefinitions)
    if (definition.Category == Category && definition.Item == Item)
      return definition;
  throw std::out_of_range("no catalogue item " + std::to_string(Category) + "/" +
                          std::to_string(Item));
}

// Percent-encodes a text for use as a value inside a query: "a/b?" becomes "a%2Fb%3F". fromRawData
// does not copy, so Text has to stay alive until the encoding is done, which it does within this
// one expression.
std::string Encoded(std::string_view Text) {
  return QByteArray::fromRawData(Text.data(), qsizetype(Text.size()))
      .toPercentEncoding()
      .toStdString();
}

}  // namespace

// Clears all nine rows, also the two that no product uses.
void ClearLocalRadarRequests() {
  for (auto& product : LocalRadarRequests)
    product.fill(false);
}

void BuildProductCatalogue(const QDate& Today, const std::string& CacheFolder) {
  for (int category = 0; category < ProductCategoryCount; ++category) {
    TWeatherProductCategory& entry = ProductCategories[std::size_t(category)];
    entry.Caption = CategoryCaptions[std::size_t(category)];
    // Only the first category starts expanded.
    entry.Collapsed = category != 0;
    // The local radars are filled after the loop, by the function that can also define a single
    // product again.
    if (category == LocalRadarCategory)
      continue;
    // Clearing before resizing gives every item a fresh entry, so nothing of an earlier build
    // remains. Pointers and references to the old items, such as those from CatalogueItem, are
    // invalid from here on.
    entry.Items.clear();
    entry.Items.resize(std::size_t(ProductCategoryItemCounts[std::size_t(category)]));
    for (std::size_t item = 0; item < entry.Items.size(); ++item)
      DefineItem(entry.Items[item], DefinitionOf(category, int(item)), Today, CacheFolder);
  }
  // -1 asks for all seven products.
  DefineLocalRadarProducts(-1, CacheFolder);
}

// Works on the category's items only; the entries per site in LocalRadarItems are left alone. The
// category is collapsed even when just one product is defined again.
void DefineLocalRadarProducts(int Product, const std::string& CacheFolder) {
  TWeatherProductCategory& category = ProductCategories[LocalRadarCategory];
  category.Caption = CategoryCaptions[LocalRadarCategory];
  category.Collapsed = true;
  // Unlike the other categories this list is not cleared first: once it has seven entries the call
  // changes nothing, and products that are not asked for keep their contents.
  category.Items.resize(LocalRadarProducts);
  for (int product = 0; product < LocalRadarProducts; ++product)
    if (Product == -1 || Product == product)
      DefineItem(category.Items[std::size_t(product)], DefinitionOf(LocalRadarCategory, product),
                 QDate(), CacheFolder);
}

// AssembleProduct takes no arguments and gets its request through ProductAssemblyState, so all
// four fields must be set before the call. Each call overwrites the request before it. The numbers
// are not checked here.
void LoadProduct(int Category, int Item, bool Downloaded, bool Visible) {
  ProductAssemblyState.ProductCategory = Category;
  ProductAssemblyState.ProductItem = Item;
  ProductAssemblyState.ProductDownloaded = Downloaded;
  ProductAssemblyState.ProductVisible = Visible;
  AssembleProduct();
}

// The pointer leads into the category's vector, so it should not be kept across a new
// BuildProductCatalogue. Item is tested for being negative before the cast, which would turn -1
// into a huge index.
TWeatherProductCategoryItem* CatalogueItem(int Category, int Item) {
  if (Category < 0 || Category >= ProductCategoryCount)
    return nullptr;
  auto& items = ProductCategories[std::size_t(Category)].Items;
  return Item >= 0 && std::size_t(Item) < items.size() ? &items[std::size_t(Item)] : nullptr;
}

// For item 1/3 with "tagIdx" set to "12" the result is LocalRadarItems[3][12]. Item needs no check
// against the rows of that table, because CatalogueItem has already limited it to the seven
// products.
TWeatherProductCategoryItem* StatusEntry(int Category, int Item) {
  TWeatherProductCategoryItem* item = CatalogueItem(Category, Item);
  if (!item || Category != LocalRadarCategory)
    return item;
  const std::string site = GetLayerSetting(item->Settings, "tagIdx");
  int index = -1;
  // sscanf gives 1 only when the text starts with a number, so a missing or wordy setting ends in
  // nullptr. Text after the number is ignored: "12abc" counts as site 12.
  if (std::sscanf(site.c_str(), "%d", &index) != 1 || index < 0 || index >= RadarSiteCount)
    return nullptr;
  return &LocalRadarItems[std::size_t(Item)][std::size_t(index)];
}

namespace {

// The entry whose layer the legend step of (Category, Item) works on: a local radar's site entry
// of its "tagIdx", else the item itself. nullptr when either is out of range.
TWeatherProductCategoryItem* LegendOwner(int Category, int Item) {
  return Category == LocalRadarCategory ? StatusEntry(Category, Item)
                                        : CatalogueItem(Category, Item);
}

constexpr std::size_t MaxUnitsLength = 10;

}  // namespace

// Two entries take part: the item supplies the units, while the owner supplies the layer and
// decides whether the legend is kept. They differ for a local radar, where the owner is the site's
// entry.
void PrepareItemLegendLayer(int Category, int Item) {
  const TWeatherProductCategoryItem* item = CatalogueItem(Category, Item);
  const TWeatherProductCategoryItem* owner = LegendOwner(Category, Item);
  if (!item || !owner || !owner->Layer)
    return;
  TMapLayer& layer = *owner->Layer;
  TImageLayerData* image = layer.ImageData();
  if (Category != LocalRadarCategory) {
    if (image)
      image->Units = item->Units.substr(0, MaxUnitsLength);
    if (TMapAnimatedRasterLayer* loop = layer.RasterLoop())
      loop->CatalogueItem = {Category, Item};
  }
  // Item 9/8 is defined with K, so its layer keeps the legend even with an enhancement mode above
  // 0.
  if (image && !owner->KeepLegend && image->ColorMode > 0)
    layer.SetNoLegend();
}

// With the table's values, item 0/0 gives the caption "National Radar (dB)", the units "dB" and
// the data range. A local radar such as 1/0 also gets the units "dB", but its caption has no
// brackets and both ends of the range stay 0.
std::optional<TItemLegend> ItemLegend(int Category, int Item, double DataMinimum,
                                      double DataMaximum) {
  const TWeatherProductCategoryItem* item = CatalogueItem(Category, Item);
  const bool localRadar = Category == LocalRadarCategory;
  const TWeatherProductCategoryItem* owner = LegendOwner(Category, Item);
  if (!item || !owner || !owner->Layer || !owner->Layer->HasLegend || owner->Layer->InLegend)
    return std::nullopt;
  // Local radars are left out even where their definition has units, which keeps brackets and data
  // range away from them.
  const bool showsUnits = !localRadar && item->HasUnits;
  TItemLegend legend;
  // A plain pointer: the entry goes on holding the layer, so the legend must not be used after
  // that layer is gone.
  legend.Layer = owner->Layer.get();
  // A site entry without a caption of its own falls back to the product's caption.
  legend.Caption = owner->Caption.empty() ? item->Caption : owner->Caption;
  if (showsUnits) {
    legend.Caption += " (" + item->Units + ")";
    legend.Minimum = float(DataMinimum);
    legend.Maximum = float(DataMaximum);
  }
  // An item that does not show units leaves this text empty, even if it has one.
  if (showsUnits || localRadar)
    legend.Units = item->Units;
  legend.UnderLabel = GetLayerSetting(item->Settings, "showLegendUnderLabel") != "0";
  return legend;
}

// Opacity belongs to the layer and not to the item, so the settings are read a second time for it
// once a layer is known to exist. The z-order goes only into the item here; ApplyItemZIndex is
// what passes it to the layer.
void ApplyLayerSettings(TWeatherProductCategoryItem& Item) {
  ApplyCatalogueItemSettings(Item);
  if (!Item.Layer)
    return;
  if (const std::optional<int> opacity = ReadLayerSteering(Item.Settings, true).Opacity)
    Item.Layer->Opacity = *opacity;
}

// The result tells the caller whether something was stored, and so whether the product list needs
// a repaint.
bool SetItemStatus(int Category, int Item, const std::string& Text) {
  TWeatherProductCategoryItem* entry = StatusEntry(Category, Item);
  if (entry)
    entry->Status = Text;
  return entry != nullptr;
}

// The three values are stored together or not at all.
bool SetItemProgress(bool Downloading, int Position, int Max, int Category, int Item) {
  TWeatherProductCategoryItem* entry = StatusEntry(Category, Item);
  if (!entry)
    return false;
  entry->Downloading = Downloading;
  entry->Position = Position;
  entry->Max = Max;
  return true;
}

// Passes the year and the day of the year to the overload that takes two numbers; 1 February, for
// example, is day 32.
std::string FireDetectionsPath(const QDate& Day) {
  return sq::FireDetectionsPath(Day.year(), Day.dayOfYear());
}

// Both variants share one query and differ in the time window, filter, state, providers and number
// of variables.
std::string SurfaceObservationPath(bool NonMetar) {
  std::string query =
      "rdr=" + Encoded(ServiceUrl("madis", "/madisPublic1/cgi-bin/madisXmlPublicDir?"));
  // The std::string at the start makes the + signs join texts; two plain character pointers cannot
  // be added.
  query += std::string("&time=0&minbck=") + (NonMetar ? "-60" : "-90") +
           "&minfwd=0&recwin=3&dfltrsel=" + (NonMetar ? "2" : "0") +
           "&state=" + (NonMetar ? "NH" : "MA") +
           "&latll=0.0&lonll=0.0&latur=90.0&lonur=0.0&stanam=&stasel=0&pvdrsel=1&varsel=1"
           "&qcsel=0&xml=2&csvmiss=0";
  if (NonMetar)
    AppendQueryKeys(query, "pvd", NonMetarProviders);
  else
    AppendQueryKeys(query, "pvd", MetarProviders);
  // Non-METAR requests take just the first nine variables, so the order of MetarVariables matters
  // and the list must hold at least nine.
  AppendQueryKeys(query, "nvars",
                  NonMetar ? std::span(MetarVariables).first(9) : std::span(MetarVariables));
  return "/cgi-bin/textXmlRqt?" + query;
}

// The sq:: prefix is needed here and in the methods below: without it the name would mean the
// member itself, and the call would never end.
TWeatherProductCategoryItem* TCatalogueHost::CatalogueItem(int Category, int Item) {
  return sq::CatalogueItem(Category, Item);
}

void TCatalogueHost::LoadProduct(int Category, int Item, bool Downloaded, bool Visible) {
  sq::LoadProduct(Category, Item, Downloaded, Visible);
}

// No repaint follows when the pair leads to no entry, such as a local radar without a valid site.
void TCatalogueHost::SetItemStatus(int Category, int Item, const std::string& Text) {
  if (sq::SetItemStatus(Category, Item, Text))
    RepaintProductList();
}

void TCatalogueHost::SetItemProgress(bool Busy, int Position, int Max, int Category, int Item) {
  if (sq::SetItemProgress(Busy, Position, Max, Category, Item))
    RepaintProductList();
}

// Reads the item's own settings for local radars too, not those of a site entry. A pair outside
// the catalogue gives an empty text.
std::string TCatalogueHost::GetLayerSetting(int Category, int Item, const std::string& Name) {
  const TWeatherProductCategoryItem* entry = sq::CatalogueItem(Category, Item);
  return entry ? sq::GetLayerSetting(entry->Settings, Name) : std::string();
}

// Changes the stored setting only. The item's fields and its layer follow when ApplyLayerSettings
// or ApplyItemZIndex is called afterwards.
void TCatalogueHost::SetLayerSetting(int Category, int Item, const std::string& Name,
                                     const std::string& Value) {
  if (TWeatherProductCategoryItem* entry = sq::CatalogueItem(Category, Item))
    sq::SetLayerSetting(entry->Settings, Name, Value, false, 0);
}

// Gives 0 for an unknown category, and for every category before the catalogue is built.
int TCatalogueHost::ItemCount(int Category) const {
  return Category >= 0 && Category < ProductCategoryCount
             ? int(ProductCategories[std::size_t(Category)].Items.size())
             : 0;
}

// Sets the key of the item's own layer, not the item's ZIndex field and not the layer of a local
// radar's site entry.
void TCatalogueHost::ApplyItemZIndex(int Category, int Item) {
  TWeatherProductCategoryItem* entry = sq::CatalogueItem(Category, Item);
  int zIndex = 0;
  if (entry && entry->Layer && TryStrToInt(sq::GetLayerSetting(entry->Settings, "zIndex"), zIndex))
    entry->Layer->ZIndex = zIndex;
}

// A reference cannot stand for "no item", so a wrong pair throws std::out_of_range here, where
// CatalogueItem would give nullptr. Negative numbers throw as well, because the cast makes them
// larger than any index.
TLayerSettings& TCatalogueHost::ItemSettings(int Category, int Item) {
  return ProductCategories.at(std::size_t(Category)).Items.at(std::size_t(Item)).Settings;
}

}  // namespace sq

/*
 * Turns downloaded observation feeds into map shape layers: weather stations, ships, river gauges,
 * satellite winds, fire detections and earthquakes. InstallObservationProducts registers a request
 * and a build function for each product; the request fetches the feed into the item's cache file,
 * and the build parses that file, makes shape objects and presents the layer. Sprites, palettes,
 * fonts and settings come through the installed links, so these must be in place before a build
 * runs. Station and ship builds also leave a settings procedure on the item, which redoes
 * visibility without downloading or parsing again. For ships it works from the reports kept in
 * ObservationProductsState.
 */
#include "products/observation_products.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/frame.h"
#include "foundations/path_checks.h"
#include "foundations/numbers.h"
#include "net/services.h"
#include "products/download_cache.h"
#include "products/converter_bridge.h"
#include "products/download.h"
#include "products/feed_times.h"
#include "products/item_settings.h"
#include "products/product_assembly.h"
#include "products/wind_barbs.h"

namespace sq {

TObservationProductsState ObservationProductsState;

void ResetObservationProductsState() { ObservationProductsState = {}; }

const std::array<std::string_view, 2> MetarProviders{"ASOS", "OTHER-MTR"};
// The order matters: StationObservationUrl sends only the first 79 names, so a network inserted
// before WYDOT pushes WYDOT out of the request unless RequestedNonMetarNetworks grows with it.
const std::array<std::string_view, 81> NonMetarProviders{
    "ALL-MESO", "ALL-HFMTR", "ASOS-HFM",   "OTHER-HFM",  "SAO",       "MARITIME",  "COOP",
    "CRN",      "HCN",       "NEPP",       "UrbaNet",    "AFA",       "AIRNow",    "AKDOT",
    "AK-Meso",  "APG",       "APRSWXNET",  "ARLFRD",     "AWS",       "AWX",       "CA-Hydro",
    "CAIC",     "CODOT",     "CO_E-470",   "DCNet",      "DEOS",      "EDW",       "DDMET",
    "FL-Meso",  "FLDOT",     "GADOT",      "GLDNWS",     "GLOBE",     "GoMOOS",    "GPSMET",
    "HADS",     "IADOT",     "IEM",        "INDOT",      "INTERNET",  "ITD",       "KYTC-RWIS",
    "KSDOT",    "LCRA",      "LSU-JSU",    "MAP",        "MDDOT",     "MEDOT",     "MesoWest",
    "MISC",     "MNDOT",     "MOComAgNet", "MQT-Meso",   "NC-ECONet", "NDDOT",     "NEDOR",
    "NERRS",    "NHDOT",     "NJWxNet",    "NonFedAWOS", "NOS-NWLON", "NOS-PORTS", "NVDOT",
    "NWS-COOP", "OHDOT",     "OK-Meso",    "PCDINPE",    "RAWS",      "RDMTR",     "SFWMD",
    "UDFCD",    "VADOT",     "VTDOT",      "WIDOT",      "WT-Meso",   "WVDOT",     "WxFlow",
    "WXforYou", "WYDOT",     "UrbaNet",    "OTHER-MTR"};
// PRESWEA has to stay last, because the non-METAR request takes the first nine names and so leaves
// it out, while the METAR request sends all ten.
const std::array<std::string_view, 10> MetarVariables{"TD", "RH",  "ALTSE", "T",      "DD",
                                                      "FF", "LAT", "LON",   "FFGUST", "PRESWEA"};

namespace {

namespace fs = std::filesystem;

// The item's own request names the networks up to WYDOT; the catalogue's first address also
// names the last two.
constexpr std::size_t RequestedNonMetarNetworks = 79;
constexpr TColor GreyColor = 0x808080;
constexpr TColor White = 0xFFFFFF;
constexpr double PaletteFloor = 5;  // values below it are drawn grey
// Stretches wind speeds before the palette lookup: 20 mph is coloured as 26.
constexpr double WindColourFactor = 1.3;
constexpr double RiverLabelOffsetPixels = 10;

// The function members may be empty, so the helpers below test them before calling and fall back
// to white, font 0 or an empty setting. The sprite numbers are used as they stand.
TObservationProductLinks ObservationLinks;

// Without a settings reader each setting reads as "", and the callers then use their own defaults.
std::string ObservationSetting(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  return ObservationLinks.ReadSetting ? ObservationLinks.ReadSetting(Item.Settings, Name)
                                      : std::string();
}

bool ObservationSettingOn(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  return SettingTextIsTrue(ObservationSetting(Item, Name));
}

// Null while no product host is installed, so callers must test the result before using it.
TWeatherProductCategoryItem* ItemOf(int Category, int Item) {
  TProductHost* host = InstalledProductHost();
  return host ? host->CatalogueItem(Category, Item) : nullptr;
}

// A file that has not been downloaded reads as "", so the parsers get empty text instead of a read
// error.
std::string ReadWholeText(const std::string& FileName) {
  return PathExists(FileName) ? ReadTextFile(FileName) : std::string();
}

// Replaces whatever alpha the palette colour carries with 255 and keeps its red, green and blue.
TD3DColor Opaque(TD3DColor Color) { return TripleToD3DColor(255, D3DColorToTriple(Color)); }

TD3DColor TemperatureColor(double Value) {
  return ObservationLinks.TemperatureColor ? Opaque(ObservationLinks.TemperatureColor(Value))
                                           : ColorToD3DColor(White, 255);
}
TD3DColor WindColor(double Mph) {
  return ObservationLinks.WindSpeedColor
             ? Opaque(ObservationLinks.WindSpeedColor(Mph * WindColourFactor))
             : ColorToD3DColor(White, 255);
}
// The floor itself belongs to the palette: 5 takes its palette colour, 4.9 is grey.
TD3DColor FlooredColor(double Value) {
  return Value >= PaletteFloor ? TemperatureColor(Value) : ColorToD3DColor(GreyColor, 255);
}

// One point item at P with the fields every point product shares.
TShapeItem PointItem(const TMapPoint& P, std::uint8_t Kind, TColor Color, double Size) {
  TShapeItem item;
  item.Points = {{P.X, P.Y}};
  item.Kind = Kind;
  item.Color = ColorToTriple(Color);
  item.Size = Size;
  item.Opacity = 1000;
  item.Antialias = true;
  item.Visible = true;
  // The label starts on the point itself; a product that wants it beside the symbol moves it
  // afterwards, as the river gauges do.
  item.Label.X = P.X;
  item.Label.Y = P.Y;
  return item;
}

TShapeItem SpriteItem(const TMapPoint& P, int Sprite, TColor Color, double Size) {
  TShapeItem item = PointItem(P, TShapeItem::KindSprites, Color, Size);
  item.SpriteIndex = Sprite;
  return item;
}

void HoverText(TShapeItem& Item, std::string Text) {
  Item.Label.HoverEnabled = true;
  Item.Label.HoverText = std::move(Text);
}

// ---- Station plots ---------------------------------------------------------------------------

std::string PlotNumber(const std::string& Format, double Value) {
  const std::string text = FormatFloat(Format, Value);
  return text.empty() ? "0" : text;  // "#.#" hides every digit of 0
}

// A text of the station plot, carried as the label of a point. Tag 1 marks a value the station did
// not report or that does not apply; ApplyStationPlotVariable keeps such an element hidden even
// when its variable is chosen.
TShapeItem TextElement(const TMapPoint& P, std::string Text, TD3DColor Color, bool Missing,
                       int Font) {
  TShapeItem item = PointItem(P, TShapeItem::KindPoints, White, 1.0);
  item.HasLabel = true;
  item.Label.Text = std::move(Text);
  item.Label.Color = Color;
  item.Label.FontIndex = Font;
  item.Label.Boxed = true;  // over a drop shadow
  item.Label.BoxColor = ColorToD3DColor(0, 255);
  item.Tag = Missing ? 1 : 0;
  return item;
}

// Takes the speed already converted to mph, but converts the gust itself from the station's metres
// per second. The degree sign is the single Latin-1 byte B0, not a UTF-8 sequence.
std::string WindTooltip(const TDMETAR& Station, double Mph) {
  std::string text = Station.StationId + " at " + FormatDateTime(Station.Time) +
                     " UTC\r\nWind: " + FormatFloat("0.0mph", Mph) + " (" +
                     std::to_string(Station.WindDirection) + "\xB0)";
  if (Station.WindGust != MissingValue)
    text += "\r\nGust:" + FormatFloat("0.0mph", MpsToMph(Station.WindGust));
  return text;
}

// Builds every variable of one station at the same point, whether reported or not, so that an
// element's position in the object has the same meaning for all stations. Choosing another
// variable then only switches visibility.
TShapeObject StationPlot(const TDMETAR& S, const std::string& Format, int Font) {
  const TMapPoint p = GeoToMap(S.Longitude, S.Latitude);
  // Missing values are recognised on the raw readings, since after the conversion to mph they can
  // no longer be compared with MissingValue.
  const bool noWind = S.WindSpeed == MissingValue, noGust = S.WindGust == MissingValue;
  const double mph = MpsToMph(S.WindSpeed), gust = MpsToMph(S.WindGust);
  const auto number = [&](double V) { return PlotNumber(Format, V); };
  const TD3DColor white = ColorToD3DColor(White, 255);

  TShapeItem barb = SpriteItem(p, ObservationLinks.WindBarbSprites[std::size_t(WindBarbIndex(mph))],
                               TripleToColor(D3DColorToTriple(WindColor(mph))), 1.0);
  barb.Rotation = S.WindDirection;
  barb.Tag = noWind ? 1 : 0;
  HoverText(barb, WindTooltip(S, mph));

  // Chill and heat index are worked out for each station, even outside the range where they mean
  // something; the two flags below decide whether the result may be shown. At 30 degrees and 10
  // mph the chill qualifies, at 50 degrees it does not.
  const double chill = WindChill(S.Temperature, mph);
  const double heat = HeatIndex(S.Temperature, S.Humidity);
  const bool chillShown = S.Temperature >= -45 && S.Temperature <= 45 && mph >= 3;
  // Both the air temperature and the resulting index must reach 80: a station at 82 whose index
  // comes out at 79 shows no heat index.
  const bool heatShown = S.Temperature >= 80 && heat >= 80 && S.Humidity != MissingValue;
  // The position is the number the "visIdx" setting selects: 0 temperature, 1 wind barb, 2 dew
  // point, 3 humidity, 4 altimeter, 5 wind speed, 6 gust, 7 weather, 8 wind chill, 9 heat index.
  // Reordering or inserting an element changes what saved settings show.
  return {
      TextElement(p, number(S.Temperature), FlooredColor(S.Temperature),
                  S.Temperature == MissingValue, Font),
      std::move(barb),
      TextElement(p, number(S.DewPoint), FlooredColor(S.DewPoint), S.DewPoint == MissingValue,
                  Font),
      TextElement(p, number(S.Humidity) + "%", FlooredColor(S.Humidity), S.Humidity == MissingValue,
                  Font),
      TextElement(p, number(S.Altimeter), white, S.Altimeter == MissingValue, Font),
      TextElement(p, number(mph), WindColor(mph), noWind, Font),
      TextElement(p, number(gust), WindColor(gust), noGust, Font),
      TextElement(p, S.Weather, white, Trim(S.Weather).empty(), Font),
      TextElement(p, number(chill), FlooredColor(chill), !chillShown, Font),
      TextElement(p, number(heat), TemperatureColor(heat), !heatShown, Font),
  };
}

std::string EncodedText(const std::string& Text) {
  return QByteArray::fromStdString(Text).toPercentEncoding().toStdString();
}

// The directory script's address with the account in it, when there is one.
std::string DirectoryAddress() {
  std::string base = ServiceBase("madis");
  // The account goes right after "://": with a five-letter scheme the separator is found at 5 and
  // the text is inserted at 8. Name and password are encoded separately so that a ":" or "@"
  // inside them is not taken for a separator.
  if (!ObservationLinks.StationAccount.empty()) {
    const std::size_t scheme = base.find("://");
    const std::size_t at = scheme == std::string::npos ? 0 : scheme + 3;
    base.insert(at, EncodedText(ObservationLinks.StationAccount) + ":" +
                        EncodedText(ObservationLinks.StationPassword) + "@");
  }
  return base + "/madisPublic1/cgi-bin/madisXmlPublicDir?";
}

// Serves both station items; which of the two is loading is read from ProductAssemblyState, not
// from Item, so that state must be set before the call.
void RequestStations(TWeatherProductCategoryItem& Item, TProductCall&) {
  const bool nonMetar = ProductAssemblyState.ProductItem == NonMetarItem;
  DownloadFile(StationObservationUrl(nonMetar, Item), Item.CacheFile, true,
               SurfaceObservationsCategory, ProductAssemblyState.ProductItem,
               ProductAssemblyState.ProductVisible, {}, false);
}

// The plot font, made once per face and size (rebuilding the layer reuses it).
int StationPlotFont(const TWeatherProductCategoryItem& Item) {
  int size = 0;
  std::string face = Trim(ObservationSetting(Item, "fontName"));
  // A size that is not a number or lies outside 1..72 becomes 14, so "0", "90" and an empty
  // setting all give the default.
  if (!TryStrToInt(Trim(ObservationSetting(Item, "fontSize")), size) || size <= 0 || size > 72)
    size = 14;
  if (face.empty())
    face = "Arial";
  return ObservationLinks.PlotFont ? ObservationLinks.PlotFont(face, size) : 0;
}

void BuildStations(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  std::string format = ObservationSetting(Item, "roundingFormat");
  if (format.empty())
    format = "#.#";
  std::vector<TShapeObject> objects = StationPlotObjects(
      ParseMetarCsv(ReadWholeText(Item.CacheFile)), format, StationPlotFont(Item));
  // Parsing and plotting are finished before the lock is taken, so rendering is held up only while
  // the finished objects are moved in.
  LockRendering();
  layer.EditObjects() = std::move(objects);
  UnlockRendering();
  layer.CullPoints = true;
  // A later change of the settings runs this procedure alone, without rebuilding the plots.
  Item.SettingsProc = ApplyStationPlotVariable;
  // Needed before the layer is presented: all ten elements of a plot start visible and share one
  // point, so without a choice they would be drawn over each other.
  ApplyStationPlotVariable();
  PresentProductLayer(Item, Call);
}

// ---- Ships -----------------------------------------------------------------------------------

void RequestPlainFile(TWeatherProductCategoryItem& Item, TProductCall&) {
  // The error code overload keeps a folder that cannot be created from throwing here; the download
  // is attempted regardless.
  std::error_code error;
  fs::create_directories(fs::path(Item.CacheFile).parent_path(), error);
  DownloadFile(Item.URL, Item.CacheFile, true, ProductAssemblyState.ProductCategory,
               ProductAssemblyState.ProductItem, true, {}, false);
}

void BuildShips(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // The layer must be there before the refresh below, which looks it up through the item and
  // returns without drawing when there is none.
  ProductLayer<TMapShapeLayer>(Item, Call);
  ObservationProductsState.ShipObservations = ParseShipObservations(ReadWholeText(Item.CacheFile));
  Item.SettingsProc = RefreshShipObservationLayer;
  RefreshShipObservationLayer();
  PresentProductLayer(Item, Call);
}

// ---- Point products --------------------------------------------------------------------------

void InstallObject(TWeatherProductCategoryItem& Item, TProductCall& Call, TShapeObject Object) {
  // Replaces the layer's whole content with one object holding all the points. Callers build that
  // object in the argument list, so extraction and parsing are over before the layer is touched.
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  LockRendering();
  layer.EditObjects() = {std::move(Object)};
  UnlockRendering();
}

// The converter's text of the table extracted from the item's archive into the archive's own
// folder, the first whose name ends with NameEnd; "" when there is none or it does not convert
// (which fails the build and gives up the archive).
std::string ExtractedTable(const TWeatherProductCategoryItem& Item, TProductCall& Call,
                           const std::string& NameEnd) {
  const std::string folder = fs::path(Item.CacheFile).parent_path().string() + "/";
  UnpackDownload(Item.CacheFile, folder, "*" + NameEnd, false);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string table = entry.path().string();
    // Only the file name is lower-cased, so NameEnd must be given in lower case. A leftover
    // "x.bdbf" does not match ".dbf", because its last four characters are "bdbf".
    if (!LowerCase(entry.path().filename().string()).ends_with(NameEnd))
      continue;
    const std::string text =
        RunTableConverter(table, fs::path(table).replace_extension(".bdbf").string());
    // The table goes whether or not its text is usable, so a later build cannot pick it up in
    // place of a freshly unpacked one. Returning straight afterwards also ends the walk through
    // the folder that has just changed.
    fs::remove(table, error);
    return ConversionUsable(text, Call, {Item.CacheFile}) ? text : std::string();
  }
  return {};
}

// Keeps the river labels ten screen pixels beside their gauges at any zoom. At 0.5 map units per
// pixel the offset is 5, so a gauge at x = 100 has its label at 105. It starts from the point each
// time, so repeated calls do not add up.
void OffsetRiverLabels(TMapShapeLayer& Layer) {
  const double offset = RiverLabelOffsetPixels * MapUnitsPerPixel();
  // The callback's result tells the layer whether a label moved. The |= evaluates Assign for each
  // item, even after an earlier one has already set the flag.
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool moved = false;
    for (TShapeObject& object : Objects)
      for (TShapeItem& item : object)
        if (!item.Points.empty())
          moved |= Assign(item.Label.X, item.Points.front().X + offset);
    return moved;
  });
}

void BuildRiver(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  InstallObject(
      Item, Call,
      RiverGaugeObject(ParseRiverGauges(ExtractedTable(Item, Call, "national_shapefile_obs.dbf"))));
  auto& layer = LayerAs<TMapShapeLayer>(*Item.Layer);
  // The hook is stored in the same layer it captures by reference, and runs before drawing because
  // the map scale may have changed since the labels were placed.
  layer.PreDraw = [&layer] { OffsetRiverLabels(layer); };
  PresentProductLayer(Item, Call);
}

void BuildWinds(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // Of the wind items 1 to 4, the even ones show water vapour winds and the odd ones the rest;
  // SatelliteWindObject filters the parsed file accordingly.
  const bool waterVapour = ProductAssemblyState.ProductItem % 2 == 0;
  if (PathExists(Item.CacheFile))
    InstallObject(
        Item, Call,
        SatelliteWindObject(ParseSatelliteWinds(ReadWholeText(Item.CacheFile)), waterVapour));
  else
    ProductLayer<TMapShapeLayer>(Item, Call);
  PresentProductLayer(Item, Call);
}

void RequestFire(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // ExtractedTable takes the first matching table in this folder, so one left from an earlier
  // day's archive could be shown instead of the new one.
  RecreateFolder(fs::path(Item.CacheFile).parent_path().string());
  // The file name contains the day, so the address is worked out anew for each request, from local
  // time, while the age filter in BuildFire uses UTC.
  Item.URL = ServiceUrl("fire", FireDetectionsPathOn(NowLocal()));
  RequestPlainFile(Item, Call);
}

void BuildFire(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  InstallObject(
      Item, Call,
      FireDetectionObject(ParseFireDetections(ExtractedTable(Item, Call, ".dbf")),
                          ObservationSettingOn(Item, "Only show past 24hr detections"), NowUTC()));
  Item.Layer->PreDraw = nullptr;
  PresentProductLayer(Item, Call);
}

void BuildEarthquakes(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // Starts at 0, which lets through quakes of magnitude 0 and above when no filter is set.
  double filter = 0;
  TryStrToFloat(Trim(ObservationSetting(Item, "Magnitude filter")), filter);
  InstallObject(
      Item, Call,
      EarthquakeObject(ParseEarthquakes(ReadWholeText(Item.CacheFile)), filter, NowUTC()));
  Item.Layer->PreDraw = nullptr;
  PresentProductLayer(Item, Call);
}

}  // namespace

// Repeats the key for each name, as in "&pvd=ASOS&pvd=OTHER-MTR". Names are added without
// encoding, so they must not contain characters with a meaning in a query, and Query must already
// have its "?".
void AppendQueryKeys(std::string& Query, std::string_view Key,
                     std::span<const std::string_view> Names) {
  for (const std::string_view name : Names)
    Query += "&" + std::string(Key) + "=" + std::string(name);
}

// Replaces the links as a whole and pairs each item with its request and build functions. Items
// that differ only in their address or in a filter share the same pair.
void InstallObservationProducts(TObservationProductLinks NewLinks) {
  ObservationLinks = std::move(NewLinks);
  RegisterProductBranch(SurfaceObservationsCategory, MetarItem, {RequestStations, BuildStations});
  RegisterProductBranch(SurfaceObservationsCategory, NonMetarItem,
                        {RequestStations, BuildStations});
  RegisterProductBranch(SurfaceObservationsCategory, ShipItem, {RequestPlainFile, BuildShips});
  RegisterProductBranch(MiscellaneousCategory, RiverItem, {RequestPlainFile, BuildRiver});
  for (int item = 1; item <= 4; ++item)
    RegisterProductBranch(MiscellaneousCategory, item, {RequestPlainFile, BuildWinds});
  RegisterProductBranch(MiscellaneousCategory, FireItem, {RequestFire, BuildFire});
  RegisterProductBranch(MiscellaneousCategory, EarthquakeItem,
                        {RequestPlainFile, BuildEarthquakes});
}

std::string StationObservationUrl(bool NonMetar, const TWeatherProductCategoryItem& Item) {
  // The directory address is itself a parameter, so it is encoded whole, on top of the encoding of
  // the account inside it. A "%" from the inner step becomes "%25", and one decoding at the
  // service gives the inner form back.
  std::string query = "/cgi-bin/textXmlRqt?rdr=" + EncodedText(DirectoryAddress()) +
                      "&time=" + EncodedText(Trim(ObservationSetting(Item, "time")));
  if (NonMetar) {
    const auto area = [&](std::string_view Name) {
      return EncodedText(Trim(ObservationSetting(Item, Name)));
    };
    // The settings hold the upper left corner as ca1 and the lower right as ca2, while the service
    // wants lower left and upper right, so the coordinates cross over. With ca1 at (-100, 45) and
    // ca2 at (-90, 40), the request asks for 40, -100 to 45, -90.
    query += "&minbck=-60&minfwd=0&recwin=3&dfltrsel=1&state=NH&latll=" + area("ca2Y") +
             "&lonll=" + area("ca1X") + "&latur=" + area("ca1Y") + "&lonur=" + area("ca2X") +
             "&stanam=&stasel=0&pvdrsel=1&varsel=1&qcsel=1&xml=2&csvmiss=0";
    AppendQueryKeys(query, "pvd", std::span(NonMetarProviders).first(RequestedNonMetarNetworks));
    AppendQueryKeys(query, "nvars", std::span(MetarVariables).first(9));
  } else {
    // The METAR request has a fixed area and ignores the corner settings; of the item's settings
    // it sends only the time.
    query +=
        "&minbck=-90&minfwd=0&recwin=3&dfltrsel=0&state=MA&latll=0.0&lonll=0.0&latur=90.0"
        "&lonur=0.0&stanam=&stasel=0&pvdrsel=1&varsel=1&qcsel=0&xml=2&csvmiss=0";
    AppendQueryKeys(query, "pvd", MetarProviders);
    AppendQueryKeys(query, "nvars", MetarVariables);
  }
  return ServiceUrl("madis", query);
}

// Year and day come from one reading of the clock, so that a request at New Year's midnight
// cannot ask for day 366 of the year that has just ended.
std::string FireDetectionsPathOn(TDateTime Local) {
  const TCivilTime day = DecodeCivilTime(Local);
  // Dates count in days, so the difference from 1 January is the number of days gone by: 1
  // February at 06:00 gives 31.25, rounded down to 31, plus 1 is day 32.
  const int dayOfYear = int(std::floor(Local - EncodeCivilTime(day.Year, 1, 1, 0, 0))) + 1;
  return FireDetectionsPath(day.Year, dayOfYear);
}

std::string FireDetectionsPath(int Year, int DayOfYear) {
  char day[8];
  // The file name needs exactly three digits, so day 5 becomes "005"; the clamp keeps other input
  // within three digits and within the buffer.
  std::snprintf(day, sizeof day, "%03d", std::clamp(DayOfYear, 0, 999));
  return "/data/fireptdata/modis_fire_last7_" + std::to_string(Year) + "_" + day +
         "_conus_shapefile.zip";
}

std::vector<TShapeObject> StationPlotObjects(const std::vector<TDMETAR>& Observations,
                                             const std::string& RoundingFormat, int FontIndex) {
  std::vector<TShapeObject> objects;
  objects.reserve(Observations.size());
  for (const TDMETAR& station : Observations)
    objects.push_back(StationPlot(station, RoundingFormat, FontIndex));
  return objects;
}

// Shows the chosen variable on both station layers and hides the other elements. An item without a
// layer, or whose "visIdx" is not a number, keeps its present visibility.
void ApplyStationPlotVariable() {
  for (const int index : {MetarItem, NonMetarItem}) {
    TWeatherProductCategoryItem* item = ItemOf(SurfaceObservationsCategory, index);
    TMapShapeLayer* layer = item ? ItemShapeLayer(*item) : nullptr;
    int element = 0;
    if (!layer || !TryStrToInt(Trim(ObservationSetting(*item, "visIdx")), element))
      continue;
    // With "visIdx" 5 the wind speeds appear, except at stations where that element is tagged
    // missing. A number outside 0..9 matches no element and hides the whole plot.
    for (TShapeObject& object : layer->EditObjects())
      for (std::size_t j = 0; j < object.size(); ++j)
        object[j].Visible = int(j) == element && object[j].Tag == 0;
  }
  RenderProductFrame();
}

// Rebuilds the ship layer from the parsed reports, both after a download and when the settings
// change. Each report becomes a pair of a hidden ring and a dot on the same spot.
void RefreshShipObservationLayer() {
  TWeatherProductCategoryItem* item = ItemOf(SurfaceObservationsCategory, ShipItem);
  TMapShapeLayer* layer = item ? ItemShapeLayer(*item) : nullptr;
  if (!layer)
    return;
  const bool latestOnly = ObservationSettingOn(*item, "Only Show Latest Reports");
  std::vector<TShapeObject> objects;
  objects.reserve(ObservationProductsState.ShipObservations.size());
  // Filtered reports still get their pair, so object i stays report i. The dot is tagged with that
  // index in either case; the ring gets -1 when its report is not shown.
  for (std::size_t i = 0; i < ObservationProductsState.ShipObservations.size(); ++i) {
    const TShipObservation& ship = ObservationProductsState.ShipObservations[i];
    const TMapPoint p = GeoToMap(ship.Position.X, ship.Position.Y);
    const bool shown = !latestOnly || ship.Latest;
    TShapeItem ring = SpriteItem(p, ObservationLinks.DotSprite, 0x0000FF, 9.0);
    ring.Visible = false;
    ring.Tag = shown ? int(i) : -1;
    TShapeItem dot = SpriteItem(p, ObservationLinks.DotSprite, 0xCDFAFF, 5.0);
    dot.Visible = shown;
    dot.Tag = int(i);
    objects.push_back({std::move(ring), std::move(dot)});
  }
  LockRendering();
  layer->EditObjects() = std::move(objects);
  UnlockRendering();
  RenderProductFrame();
}

// Puts all gauges into one object, unlike the station plots with an object each. The label text is
// prepared but switched off, and the tag keeps the gauge's own colour beside the drawn one.
TShapeObject RiverGaugeObject(const std::vector<TRiverGauge>& Gauges) {
  TShapeObject object;
  for (const TRiverGauge& gauge : Gauges) {
    const TColor color = RiverGaugeColor(gauge);
    TShapeItem item = SpriteItem(GeoToMap(gauge.Longitude, gauge.Latitude),
                                 ObservationLinks.RiverGaugeSprite, color, 8.0);
    item.Tag = std::int32_t(color);
    item.HasLabel = false;
    item.Label.Text = gauge.Name + "\r\nObservation: " + gauge.Observed + gauge.Unit +
                      "\r\nFlood Stage: " + gauge.FloodStage + gauge.Unit;
    item.Label.Color = ColorToD3DColor(0x00FF00, 255);
    item.Label.Boxed = true;  // over a black drop shadow
    item.Label.BoxColor = ColorToD3DColor(0x000000, 255);
    item.Label.FontIndex = ObservationLinks.LabelFont;
    // Only the starting place, for the scale at build time; OffsetRiverLabels works it out again
    // before drawing.
    item.Label.X += RiverLabelOffsetPixels * MapUnitsPerPixel();
    object.push_back(std::move(item));
  }
  return object;
}

TShapeObject SatelliteWindObject(const std::vector<TSatelliteWind>& Winds, bool WaterVapour) {
  TShapeObject object;
  for (const TSatelliteWind& wind : Winds) {
    if (wind.WaterVapour != WaterVapour)
      continue;
    // Borrows the temperature palette for pressure by shifting it down by 200, so a wind at 250
    // takes the colour of 50. Without a palette the barbs are white.
    const TColor color = ObservationLinks.TemperatureColor
                             ? TripleToColor(D3DColorToTriple(
                                   ObservationLinks.TemperatureColor(wind.Pressure - 200)))
                             : White;
    TShapeItem item = SpriteItem(
        GeoToMap(wind.Longitude, wind.Latitude),
        ObservationLinks.WindBarbSprites[std::size_t(WindBarbIndex(wind.Speed))], color, 1.0);
    item.Rotation = wind.Direction;
    object.push_back(std::move(item));
  }
  return object;
}

TShapeObject FireDetectionObject(const std::vector<TFireDetection>& Fires, bool Past24Hours,
                                 TDateTime NowUtc) {
  TShapeObject object;
  for (const TFireDetection& fire : Fires) {
    // Times differ in days, so 1 is 24 hours: a detection half a day old stays, one of a day and a
    // half goes. The absolute value also drops times more than a day ahead of the clock.
    if (Past24Hours && std::abs(NowUtc - fire.Time) > 1)
      continue;
    TShapeItem item = SpriteItem(GeoToMap(fire.Longitude, fire.Latitude),
                                 ObservationLinks.FireSprite, White, 1.0);
    item.HasLabel = true;
    // Brightness arrives in kelvin and is shown in Fahrenheit, so 300 K reads 80.3.
    HoverText(item, "Time: " + FormatDateTime(fire.Time) + " GMT\r\nBrightness temperature (F): " +
                        FormatFloat("0.0", KelvinToFahrenheit(fire.BrightnessK)) +
                        "\r\nSatellite source: " + fire.Satellite +
                        "\r\nConfidence: " + fire.Confidence + "%");
    object.push_back(std::move(item));
  }
  return object;
}

// The limits are inclusive and tested from the youngest up, so the first match wins: 6 minutes
// still gives the second colour, 6.5 the third, and anything over 12 the last.
TColor EarthquakeColor(double AgeMinutes) {
  if (AgeMinutes <= 1)
    return 0xFF00FF;
  if (AgeMinutes <= 6)
    return 0x0000FF;
  if (AgeMinutes <= 12)
    return 0x55FFFF;
  return 0xC8C8C8;
}

TShapeObject EarthquakeObject(const std::vector<TEarthquake>& Quakes, double MagnitudeFilter,
                              TDateTime NowUtc) {
  TShapeObject object;
  for (const TEarthquake& quake : Quakes) {
    // A quake exactly at the filter is kept: with 2.5 set, 2.5 passes and 2.4 does not.
    if (MagnitudeFilter > quake.Magnitude)
      continue;
    // Turns days into minutes, the unit EarthquakeColor expects: 0.004 days is 5.76 minutes. A
    // quake time slightly ahead of the clock counts by its distance instead of as a negative age.
    const double ageMinutes = std::abs(NowUtc - quake.Time) * 24 * 60;
    // The symbol grows with magnitude from a base of 6, so a quake of 4 is drawn at 11.4 and weak
    // ones remain visible.
    TShapeItem item =
        SpriteItem(GeoToMap(quake.Longitude, quake.Latitude), ObservationLinks.EarthquakeSprite,
                   EarthquakeColor(ageMinutes), quake.Magnitude * 1.35 + 6);
    item.HasLabel = true;
    HoverText(item, "Time: " + FormatDateTime(quake.Time) +
                        " UTC\r\nMagnitude: " + FormatFloat("0.0", quake.Magnitude) +
                        "\r\nDepth: " + FormatFloat("0.0", quake.Depth) +
                        "\r\nNST: " + quake.StationCount);
    object.push_back(std::move(item));
  }
  return object;
}

}  // namespace sq

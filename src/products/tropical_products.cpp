/*
 * Registers a request step and a build step for each tropical map item. The request step downloads
 * advisory archives or a single file into the cache and names the item on its download, so that
 * the build step can follow. The build step unpacks the archive, has its shapefiles and tables
 * converted to text or reads them directly, turns the records into shape objects and swaps these
 * into the item's layer under the render lock. Label offsets are meant in screen pixels, so
 * several layers get a hook that recomputes them before drawing. The steps share the installed
 * links, the list of active cyclones and the sprite handles, so InstallTropicalProducts has to run
 * first.
 */
#include "products/tropical_products.h"

#include <shapefil.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <memory>

#include "engine/draw_primitives.h"
#include "engine/frame.h"
#include "engine/render.h"
#include "engine/tesselation.h"
#include "engine/video_clock.h"
#include "foundations/conversions.h"
#include "foundations/globals.h"
#include "net/services.h"
#include "products/active_cyclones.h"
#include "products/download_cache.h"
#include "products/converter_bridge.h"
#include "products/download.h"
#include "products/invest_products.h"
#include "products/product_assembly.h"

namespace sq {

TTropicalProductsState TropicalProductsState;

// Assigning a fresh value returns every field to its default, the sprite handles and the flag that
// guards their loading together.
void ResetTropicalProductsState() { TropicalProductsState = {}; }

namespace {

namespace fs = std::filesystem;

// This offset and the two below are in screen pixels; multiply them by MapUnitsPerPixel() before
// adding them to a map coordinate.
constexpr double LabelPixels = 10;
constexpr double ForecastValuesPixels = 13.5;
constexpr double ForecastTimePixels = 25;
constexpr TD3DColor ForecastTimeShadow = 0xFF010000;
constexpr std::size_t MaxGunzippedBytes = std::size_t(64) << 20;

// Set by InstallTropicalProducts and read by nearly every step here. File names are appended to
// CacheFolder directly, so it has to end in a separator. FormatPosition and ReadSetting may be
// left unset; both are tested before they are called.
TTropicalProductLinks CycloneLinks;

void LoadPathSprites() {
  TTropicalProductsState& state = TropicalProductsState;
  // The flag is set only after all the loads below, so later builds reuse the handles instead of
  // loading the art again.
  if (state.PathSpritesLoaded)
    return;
  const std::string folder = ProgramFolder() + "/data/map_art/tropical/path/";
  // The art carries its own transparency: no colour is keyed out. The storm symbol is drawn
  // with point filtering.
  constexpr gfx::DeviceColor NoKey = 0;
  state.PathDepressionSprite = LoadPointSprite(folder + "td.png", NoKey, false, false);
  state.PathStormSprite = LoadPointSprite(folder + "ts.png", NoKey, false, true);
  // The art files count from 1 and the array from 0: element 0 comes from 1.png, element 4 from
  // 5.png.
  for (std::size_t k = 0; k < state.PathCategorySprites.size(); ++k)
    state.PathCategorySprites[k] =
        LoadPointSprite(folder + std::to_string(k + 1) + ".png", NoKey, false, false);
  state.PathSpritesLoaded = true;
}

// Takes miles per hour, so callers holding knots convert first. Each limit belongs to the stronger
// class: 38.9 gives the depression sprite, 39 the storm sprite and 74 the first category sprite.
int PathSpriteForWind(double Mph) {
  const TTropicalProductsState& state = TropicalProductsState;
  if (Mph < 39)
    return state.PathDepressionSprite;
  if (Mph < 74)
    return state.PathStormSprite;
  constexpr std::array<double, 4> upper{96, 111, 130, 156};
  // upper_bound finds the first limit above the wind, and its position is the category index. A
  // wind of 95 stops at 96 and gives 0, exactly 96 stops at 111 and gives 1, and 156 or more runs
  // off the end and gives 4, so the sprite array needs five elements.
  const auto category = std::upper_bound(upper.begin(), upper.end(), Mph) - upper.begin();
  return state.PathCategorySprites[std::size_t(category)];
}

// Serves for folders and files alike; an empty Relative gives the tropical folder itself, which
// the request steps create before they download.
std::string CycloneFolder(const std::string& Relative) {
  return CycloneLinks.CacheFolder + "tropical/" + Relative;
}

// Longitude comes first here, while the tables hold latitude in the lower field; swapping the two
// would still compile.
TMapPoint2D MapPoint(double Longitude, double Latitude) {
  const TMapPoint p = GeoToMap(Longitude, Latitude);
  return {p.X, p.Y};
}

// The label hooks go by Tag: in the path and system objects a positive tag marks a label item kept
// beside its point, and -2 marks a symbol that is animated or carries a time label. An Opacity of
// 1000 is the normal level here, against 800 for the cone outline and 0 for hidden items.
TShapeItem MakeItem(std::uint8_t Kind, TColor Color, double Size, std::int32_t Tag) {
  TShapeItem item;
  item.Kind = Kind;
  item.Color = ColorToTriple(Color);
  item.Size = Size;
  item.Tag = Tag;
  item.Opacity = 1000;
  item.Visible = true;
  return item;
}

// Draws the label in Color over a one-pixel opaque black drop shadow.
void ShadowLabel(TMapLabelEx& Label, TColor Color) {
  Label.Color = ColorToD3DColor(Color, 255);
  Label.Boxed = true;
  Label.BoxColor = ColorToD3DColor(0, 255);
}

// A hidden point item whose label shows Text in Color, Pixels right of the point.
TShapeItem LabelItem(const TMapPoint2D& Point, TColor Color, std::int32_t Tag,
                     const std::string& Text, double Pixels) {
  TShapeItem item = MakeItem(TShapeItem::KindPoints, Color, 0, Tag);
  item.Visible = false;
  item.HasLabel = true;
  item.Points = {Point};
  item.Label.Text = Text;
  ShadowLabel(item.Label, Color);
  item.Label.FontIndex = DrawPrimitivesState.BoldFont15;
  // The pixel offset becomes map units at the present zoom only. After a zoom it would be wrong,
  // which is why the layers using these items recompute Label.X in their PreDraw hooks.
  item.Label.X = Point.X + Pixels * MapUnitsPerPixel();
  item.Label.Y = Point.Y;
  return item;
}

// A record shorter than expected reads as blank fields instead of being indexed past its end.
std::string FieldAt(const TExplodeArray& Record, std::size_t Index) {
  return Index < Record.size() ? Trim(Record[Index]) : std::string();
}

// Has no way to report a bad number, so it is used only on the coordinate fields that
// PlacedRecords has already tested.
double NumberField(const TExplodeArray& Record, std::size_t Index) {
  return StrToFloat(FieldAt(Record, Index));
}

// The records whose latitude and longitude fields read; a record with a bad number is left out.
std::vector<TExplodeArray> PlacedRecords(const std::vector<TExplodeArray>& Records,
                                         std::size_t Latitude, std::size_t Longitude) {
  std::vector<TExplodeArray> placed;
  // Only a target for the two trial conversions; the callers read the coordinates again from the
  // records that are kept.
  double value = 0;
  for (const TExplodeArray& record : Records)
    if (TryStrToFloat(FieldAt(record, Latitude), value) &&
        TryStrToFloat(FieldAt(record, Longitude), value))
      placed.push_back(record);
  return placed;
}

// Without a formatter the line is just the words before the coordinates. The formatter gets
// longitude as X and latitude as Y.
std::string PositionText(double Longitude, double Latitude) {
  return "Position: " + (CycloneLinks.FormatPosition
                             ? CycloneLinks.FormatPosition({Longitude, Latitude, 0})
                             : std::string());
}

// The break depends on the text so far, not on the line: an empty first line vanishes, while an
// empty line further on leaves a blank row. The lines "", "A", "", "B" give A, a blank row, then
// B.
std::string Joined(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& line : Lines)
    text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

// The converters below read files unpacked from a downloaded Archive: one that cannot read its
// file fails the build of Call and gives up Archive, while the build goes on with its other
// sources.

// The converter text of a shapefile; false when there is none or the converter answers "Error".
bool ConvertShapes(TProductCall& Call, const std::string& Archive, const std::string& ShapeFile,
                   TConvertedShapes& Shapes) {
  // A missing file is not a converter failure, so this returns before ConversionUsable can count
  // it against the call and the archive.
  if (ShapeFile.empty())
    return false;
  const std::string shapes =
      RunShapeConverter(ShapeFile, fs::path(ShapeFile).replace_extension(".bshp").string());
  if (!ConversionUsable(shapes, Call, {Archive}))
    return false;
  Shapes = ParseConvertedShapes(shapes);
  return true;
}

// The converter texts of a shapefile and its table; false when a file is missing or a converter
// answers "Error".
bool ConvertShapefile(TProductCall& Call, const std::string& Archive, const std::string& ShapeFile,
                      TConvertedShapes& Shapes, std::vector<TExplodeArray>& Records) {
  if (ShapeFile.empty())
    return false;
  const fs::path table = fs::path(ShapeFile).replace_extension(".dbf");
  std::error_code error;
  if (!fs::exists(table, error))
    return false;
  // Converted into a local first, so that Shapes and Records change together or not at all. The
  // object builders pair shape i with record i, and a half-filled result would colour shapes from
  // the wrong source.
  TConvertedShapes shapes;
  if (!ConvertShapes(Call, Archive, ShapeFile, shapes))
    return false;
  const std::string records =
      RunTableConverter(table.string(), fs::path(table).replace_extension(".bdbf").string());
  if (!ConversionUsable(records, Call, {Archive}))
    return false;
  Shapes = std::move(shapes);
  Records = TableRecords(records);
  return true;
}

// A missing table and an unusable conversion both give an empty list, so callers go on with no
// rows instead of handling an error; only the second is reported to Call.
std::vector<TExplodeArray> ConvertedTable(TProductCall& Call, const std::string& Archive,
                                          const std::string& TableFile) {
  if (TableFile.empty())
    return {};
  const std::string text =
      RunTableConverter(TableFile, fs::path(TableFile).replace_extension(".bdbf").string());
  return ConversionUsable(text, Call, {Archive}) ? TableRecords(text)
                                                 : std::vector<TExplodeArray>();
}

// Replaces the layer's objects as one step between frames.
void InstallObjects(TMapShapeLayer& Layer, std::vector<TShapeObject> Objects) {
  // The new objects are finished before the lock is taken, so drawing waits only for the exchange
  // and not for downloads or conversions.
  LockRendering();
  Layer.EditObjects() = std::move(Objects);
  UnlockRendering();
}

// An absent reader and an empty setting look the same to the caller: both give an empty string.
std::string CycloneSetting(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  return CycloneLinks.ReadSetting ? CycloneLinks.ReadSetting(Item.Settings, Name) : std::string();
}

TFileDownloadRequest NhcRequest(const std::string& Path, const std::string& File, bool Visible) {
  TFileDownloadRequest request;
  request.URL = ServiceUrl("nhc", Path);
  request.LocalFile = File;
  request.Visible = Visible;
  return request;
}

// Before the status cycle has read the advisory indexes (a product loaded at start-up, a
// command-line job), they are fetched here, into the files that cycle keeps fresh.
void EnsureActiveCyclones() {
  if (ActiveCyclonesState.ActiveCyclonesKnown)
    return;
  const std::string atlantic = CycloneLinks.CacheFolder + "advat",
                    pacific = CycloneLinks.CacheFolder + "advep";
  // The two index files are read straight after this call, so the downloads have to be over when
  // it returns. The request steps pass true instead and leave the rest to the build step.
  DownloadFiles(
      {NhcRequest("/index-at.xml", atlantic, true), NhcRequest("/index-ep.xml", pacific, true)},
      false);
  SetActiveCyclones(ReadCycloneIndexes(atlantic, pacific));
}

// One request per active system (Path gives its service path, File its local file), the last
// carrying the item's build phase.
void RequestPerSystem(const TProductCall& Call, std::string (*Path)(const TActiveCyclone&),
                      std::string (*File)(const TActiveCyclone&)) {
  // The list of active cyclones must not be empty, since requests.back() is used below without a
  // test. Both callers make sure of this by calling RequireActiveSystems first.
  std::error_code error;
  // The error_code form keeps a failure, or a folder that already exists, from throwing.
  fs::create_directories(CycloneFolder(""), error);
  TFileDownloadRequestArray requests;
  for (const TActiveCyclone& cyclone : ActiveCyclonesState.ActiveCyclones)
    requests.push_back(NhcRequest(Path(cyclone), File(cyclone), Call.Visible));
  // Only one request names the item, so the layer is built once for the whole batch: with three
  // systems the first two downloads just leave their files in the cache.
  requests.back().Category = TropicalCategory;
  requests.back().Item = Call.Item;
  // A system whose file did not come is built without it, also the last system.
  requests.back().BuildAfterFailure = true;
  DownloadFiles(requests, true);
}

// The path functions and the archive functions further down share one signature, so that
// RequestPerSystem and the radii table can take them as plain function pointers.
std::string BestTrackPath(const TActiveCyclone& Cyclone) {
  return "/gis/best_track/" + Cyclone.Code + "_best_track.zip";
}
std::string ForecastPath(const TActiveCyclone& Cyclone) {
  return "/gis/forecast/archive/" + Cyclone.Code + "_5day_latest.zip";
}
std::string RadiiPath(const TActiveCyclone& Cyclone) {
  return "/gis/forecast/archive/" + Cyclone.Code + "_fcst_latest.zip";
}

// The local name has "_latest" added, which the service path for this archive lacks. Request and
// build steps both take the name from here, so they cannot disagree about the file.
std::string BestTrackArchive(const TActiveCyclone& Cyclone) {
  return CycloneFolder(Cyclone.Code + "_best_track_latest.zip");
}
std::string ForecastArchive(const TActiveCyclone& Cyclone) {
  return CycloneFolder(Cyclone.Code + "_5day_latest.zip");
}
std::string RadiiArchive(const TActiveCyclone& Cyclone) {
  return CycloneFolder(Cyclone.Code + "_fcst_latest.zip");
}

// Extracts the entries of Archive matching Masks into an emptied Target folder. Gives the
// archive's first entry name when it holds several entries, else "".
std::string ExtractInto(const std::string& Archive, const std::string& Target,
                        const std::string& Masks) {
  // The finders pick files by name alone, so anything left from an earlier archive could be taken
  // for part of this one. Several systems and items also unpack into the same folder in turn.
  RecreateFolder(Target);
  return UnpackDownload(Archive, Target, Masks, true);
}

// The files of one advisory are those whose names begin with the first characters of the
// archive's first entry: 14 for the forecast points and cone, 12 for the watch and warning lines.
constexpr std::size_t ForecastPrefixLength = 14, WarningsPrefixLength = 12;

// ---- 6/1 Active systems ---------------------------------------------------------------------

// The symbols of the systems (items tagged -2) turn with the clock; the labels keep their
// offset in pixels.
bool IsSpinningSymbol(const TShapeItem& Item) { return Item.Tag == -2 && !Item.Points.empty(); }

// Tells the layer whether it needs continuous redrawing. Depression symbols carry tag 0, so a map
// holding only depressions does not count as animated.
bool ShowsSpinningSymbol(const TMapShapeLayer& Layer) {
  return std::any_of(Layer.Objects().begin(), Layer.Objects().end(), [](const TShapeObject& O) {
    return std::any_of(O.begin(), O.end(),
                       [](const TShapeItem& I) { return I.Visible && IsSpinningSymbol(I); });
  });
}

// Runs before each draw of the layer. Positions are recomputed from the item's own point and
// angles from the clock, so skipped frames cause no drift.
void AnimateActiveSystems(TMapShapeLayer& Layer) {
  const double offset = LabelPixels * MapUnitsPerPixel();
  // One degree per five ticks makes a full turn in 1800 ticks: tick 1000 gives 200 and tick 1800
  // is back at 0. The remainder is taken before the cast, so the int stays below 360 however large
  // the clock grows.
  const int turn = int((VideoTickCount() / 5) % 360);
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    // The results are joined with |=, which, unlike ||, evaluates its right side every time; with
    // || the first change would stop the remaining assignments.
    bool changed = false;
    for (TShapeObject& object : Objects)
      for (TShapeItem& item : object) {
        if (item.Points.empty())
          continue;
        if (item.Tag > 0)
          changed |= Assign(item.Label.X, item.Points[0].X + offset);
        else if (IsSpinningSymbol(item))
          changed |= Assign(item.Rotation, item.Points[0].Y > 0 ? 360 - turn : turn);
      }
    return changed;
  });
}

void RequestActiveSystems(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // A true result means that the item has already been closed with a status message, so nothing
  // may be requested after it.
  if (!RequireActiveSystems(Item, Call))
    RequestPerSystem(Call, BestTrackPath, BestTrackArchive);
}

std::optional<TAdvisoryFix> DownloadAdvisoryFix(const TActiveCyclone& Cyclone) {
  // Feed number 0 stands for a system without an advisory feed; it is drawn from its best track
  // alone.
  if (Cyclone.FeedNumber == 0)
    return std::nullopt;
  const std::string file = CycloneFolder(Cyclone.Code + "_latest.advisory");
  std::error_code error;
  // Removed first so that a failed download cannot leave an older advisory behind to be read as
  // the latest position.
  fs::remove(file, error);
  DownloadFile(ServiceUrl("nhc", AdvisoryFeedPath(Cyclone)), file, false, -1, -1, true, nullptr,
               false);
  return ParseAdvisoryFix(ReadTextFile(file));
}

void BuildActiveSystems(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  std::vector<TShapeObject> objects;
  for (std::size_t i = 0; i < ActiveCyclonesState.ActiveCyclones.size(); ++i) {
    const TActiveCyclone& cyclone = ActiveCyclonesState.ActiveCyclones[i];
    const std::string folder = CycloneFolder("track/");
    const std::string archive = BestTrackArchive(cyclone);
    // All systems unpack into this one folder, each emptying it for the next. That works because
    // the table is read into memory before the loop goes on.
    ExtractInto(archive, folder, "*pts.dbf");
    const std::vector<TExplodeArray> track =
        ConvertedTable(Call, archive, FindSystemFile(folder, cyclone.Code, "pts.dbf"));
    // Added even when the track is empty and no fix came, so the objects stay in step with the
    // list of cyclones.
    objects.push_back(ActiveSystemObject(cyclone, int(i), track, DownloadAdvisoryFix(cyclone)));
  }
  InstallObjects(layer, std::move(objects));
  // Both hooks refer to the layer that stores them, so the reference does not outlive its target
  // as long as the layer stays where it is.
  layer.PreDraw = [&layer] { AnimateActiveSystems(layer); };
  layer.Animating = [&layer] { return ShowsSpinningSymbol(layer); };
  PresentProductLayer(Item, Call);
}

// ---- 6/2 Forecast path ----------------------------------------------------------------------

void AnimateForecastPath(TMapShapeLayer& Layer) {
  const double unit = MapUnitsPerPixel();
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool moved = false;
    for (TShapeObject& object : Objects)
      for (TShapeItem& item : object) {
        if (item.Points.empty())
          continue;
        if (item.Tag > 0) {
          // The values label shares its point's Y, so only X depends on the zoom. The time label
          // below has its offset in Y, and both its coordinates are set.
          moved |= Assign(item.Label.X, item.Points[0].X + ForecastValuesPixels * unit);
        } else if (item.Tag == -2) {
          moved |= Assign(item.Label.X, item.Points[0].X);
          moved |= Assign(item.Label.Y, item.Points[0].Y - ForecastTimePixels * unit);
        }
      }
    return moved;
  });
}

void RequestForecastPath(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  if (RequireActiveSystems(Item, Call))
    return;
  const TActiveCyclone* cyclone = SelectedActiveCyclone();
  if (!cyclone)
    return;  // no system chosen: nothing to fetch
  std::error_code error;
  fs::create_directories(CycloneFolder(""), error);
  // The archive is not deleted before it comes again: a download replaces it whole or not at
  // all, and the watches and warnings, which read the same archive, may be about to build
  // from it.
  DownloadFile(ServiceUrl("nhc", ForecastPath(*cyclone)), ForecastArchive(*cyclone), true,
               TropicalCategory, ForecastPathItem, Call.Visible, nullptr, false);
}

void BuildForecastPath(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  // Has to come before ForecastPathObjects, which copies the sprite handles into the items it
  // makes.
  LoadPathSprites();
  std::vector<TShapeObject> objects;
  // With no system selected the list stays empty, and installing it clears the path drawn for an
  // earlier choice.
  if (const TActiveCyclone* cyclone = SelectedActiveCyclone()) {
    const std::string folder = CycloneFolder("track/forecast/");
    const std::string archive = ForecastArchive(*cyclone);
    // ExtractInto gives an empty name for an archive with a single entry. The prefix is then empty
    // too, which matches every file name, and the suffix alone decides.
    const std::string prefix =
        ExtractInto(archive, folder, "*pts.dbf|*pgn*").substr(0, ForecastPrefixLength);
    const std::vector<TExplodeArray> points =
        ConvertedTable(Call, archive, FindPrefixedFile(folder, prefix, "pts.dbf"));
    TConvertedShapes cone;
    // The result is ignored on purpose: without a usable cone the structure stays empty and the
    // path is drawn from the points alone.
    ConvertShapes(Call, archive, FindPrefixedFile(folder, prefix, "pgn.shp"), cone);
    objects = ForecastPathObjects(*cyclone, points, cone);
  }
  InstallObjects(layer, std::move(objects));
  layer.PreDraw = [&layer] { AnimateForecastPath(layer); };
  PresentProductLayer(Item, Call);
}

// ---- 6/5 Watches and warnings ---------------------------------------------------------------

void RequestTropicalWarnings(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  if (!RequireActiveSystems(Item, Call))
    RequestPerSystem(Call, ForecastPath, ForecastArchive);
}

void BuildTropicalWarnings(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  layer.SetCustomLegend("data/map_art/custom_legends/tropicaladvisories.bmp");
  std::vector<TShapeObject> objects;
  for (std::size_t i = 0; i < ActiveCyclonesState.ActiveCyclones.size(); ++i) {
    const TActiveCyclone& cyclone = ActiveCyclonesState.ActiveCyclones[i];
    std::error_code error;
    // A system whose archive never arrived is passed over, so the object count can be lower than
    // the number of systems.
    if (!fs::exists(ForecastArchive(cyclone), error))
      continue;
    // Each system has a numbered folder of its own, such as track/warning0/ for the first.
    const std::string folder = CycloneFolder("track/warning" + std::to_string(i) + "/");
    const std::string prefix =
        ExtractInto(ForecastArchive(cyclone), folder, "*wwlin*").substr(0, WarningsPrefixLength);
    TConvertedShapes lines;
    std::vector<TExplodeArray> records;
    // An archive without these lines leaves both lists empty, and the system then adds an object
    // with no items. The mask above also lets the table through, which this conversion requires
    // beside the shapes.
    ConvertShapefile(Call, ForecastArchive(cyclone), FindPrefixedFile(folder, prefix, "wwlin.shp"),
                     lines, records);
    objects.push_back(TropicalWarningObject(lines, records));
  }
  InstallObjects(layer, std::move(objects));
  PresentProductLayer(Item, Call);
}

// ---- 6/3, 6/4, 6/10 Wind history and radii --------------------------------------------------

struct TRadiiSource {
  int Item;
  std::string (*Path)(const TActiveCyclone&);
  std::string (*Archive)(const TActiveCyclone&);
  std::string Folder;
  std::string Mask;
  std::string ShapeSuffix;
};

// The two radii rows name the same archive and the same folder. Each build unpacks again with its
// own mask, so neither relies on what the other left there.
const std::array<TRadiiSource, 3> RadiiSources{{
    {WindHistoryItem, BestTrackPath, BestTrackArchive, "wind/history/", "*windswath*",
     "windswath.shp"},
    {WindRadiiItem, RadiiPath, RadiiArchive, "wind/radii/", "*initialradii*", "initialradii.shp"},
    {ForecastRadiiItem, RadiiPath, RadiiArchive, "wind/radii/", "*forecastradii*",
     "forecastradii.shp"},
}};

// The result of the search is dereferenced untested, so Item must be in the table. This holds for
// the wind steps because InstallTropicalProducts registers them by looping over the same table.
const TRadiiSource& RadiiSourceOf(int Item) {
  return *std::find_if(RadiiSources.begin(), RadiiSources.end(),
                       [Item](const TRadiiSource& S) { return S.Item == Item; });
}

void RequestWindRadii(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  if (RequireActiveSystems(Item, Call))
    return;
  const TActiveCyclone* cyclone = SelectedActiveCyclone();
  if (!cyclone)
    return;  // no system chosen: nothing to fetch
  const TRadiiSource& source = RadiiSourceOf(Call.Item);
  std::error_code error;
  fs::create_directories(CycloneFolder(""), error);
  // Call.Item goes along with the download, so the build step looks up the same table row and
  // finds the archive just fetched.
  DownloadFile(ServiceUrl("nhc", source.Path(*cyclone)), source.Archive(*cyclone), true,
               TropicalCategory, Call.Item, Call.Visible, nullptr, false);
}

// Gives -1 for no shading, otherwise an alpha from 0 to 255. With shading on, "300" becomes 255,
// "-5" becomes 0 and a text that is no number gives -1. An alpha of 0 still counts as shading, so
// the fill is made but is fully transparent.
int ShadeAlphaSetting(const TWeatherProductCategoryItem& Item) {
  const std::string shade = Trim(CycloneSetting(Item, "shade"));
  if (!(SameText(shade, "true") || shade == "-1" || shade == "1"))
    return -1;
  int alpha = 0;
  return TryStrToInt(Trim(CycloneSetting(Item, "Shade Alpha")), alpha) ? std::clamp(alpha, 0, 255)
                                                                       : -1;
}

void BuildWindRadii(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  std::vector<TShapeObject> objects;
  if (const TActiveCyclone* cyclone = SelectedActiveCyclone()) {
    const TRadiiSource& source = RadiiSourceOf(Call.Item);
    const std::string folder = CycloneFolder(source.Folder);
    const std::string archive = source.Archive(*cyclone);
    ExtractInto(archive, folder, source.Mask);
    TConvertedShapes rings;
    std::vector<TExplodeArray> records;
    // If either file is missing or unusable, objects stays empty and the layer is installed blank
    // instead of keeping the rings of an earlier system.
    if (ConvertShapefile(Call, archive, FindSystemFile(folder, cyclone->Code, source.ShapeSuffix),
                         rings, records))
      objects =
          WindRadiiObjects(rings, records, Call.Item == ForecastRadiiItem, ShadeAlphaSetting(Item));
  }
  InstallObjects(layer, std::move(objects));
  PresentProductLayer(Item, Call);
}

// ---- 6/9 Formation outlook, 6/0 recon -------------------------------------------------------

void RequestItemFile(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // Serves the outlook and the recon item, which need no active cyclone: address and cache file
  // come from the item itself, so only the file's parent folder has to be made here.
  std::error_code error;
  fs::create_directories(fs::path(Item.CacheFile).parent_path(), error);
  DownloadFile(Item.URL, Item.CacheFile, true, TropicalCategory, Call.Item, Call.Visible, nullptr,
               false);
}

// The last polygon shapefile of the folder in name order (the outlook areas).
std::string OutlookAreasFile(const std::string& FolderName) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(FolderName, error))
    if (LowerCase(entry.path().extension().string()) == ".shp")
      names.push_back(entry.path().string());
  // A directory is listed in no fixed order, so the names are sorted to make the choice
  // repeatable.
  std::sort(names.begin(), names.end());
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    // The handle closes at the end of each pass and also on the early return. A file that cannot
    // be opened leaves type at 0, which is none of the polygon types, and the search moves on.
    const std::unique_ptr<SHPInfo, decltype(&SHPClose)> shapes(SHPOpen(name->c_str(), "rb"),
                                                               SHPClose);
    int type = 0;
    if (shapes)
      SHPGetInfo(shapes.get(), nullptr, &type, nullptr, nullptr);
    if (type == SHPT_POLYGON || type == SHPT_POLYGONZ || type == SHPT_POLYGONM)
      return *name;
  }
  return {};
}

void BuildFormationOutlook(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  const std::string folder = CycloneFolder("two/");
  ExtractInto(Item.CacheFile, folder, "*");
  const std::string shapes = OutlookAreasFile(folder);
  std::string table =
      shapes.empty() ? std::string() : fs::path(shapes).replace_extension(".dbf").string();
  std::error_code error;
  // An empty table name tells FormationOutlookObjects to draw plain outlines, without percentages
  // and without a fill.
  if (!table.empty() && !fs::exists(table, error))
    table.clear();
  InstallObjects(layer, shapes.empty() ? std::vector<TShapeObject>()
                                       : FormationOutlookObjects(shapes, table,
                                                                 CycloneLinks.OutlookLabelFont));
  PresentProductLayer(Item, Call);
}

void BuildRecon(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  std::error_code error;
  std::vector<TShapeObject> objects;
  if (fs::exists(Item.CacheFile, error))
    objects.push_back(ReconObject(ParseReconBulletin(ReadTextFile(Item.CacheFile))));
  InstallObjects(layer, std::move(objects));
  // The recon items all carry tag 0, so the offset is applied without the tag test; with it, no
  // label here would be moved.
  layer.PreDraw = [&layer] { OffsetLabels(layer, LabelPixels, false); };
  PresentProductLayer(Item, Call);
}

// ---- Shapes ---------------------------------------------------------------------------------

std::vector<TMapPoint2D> MapPoints(const std::vector<TMapPoint>& Geo) {
  std::vector<TMapPoint2D> points;
  points.reserve(Geo.size());
  for (const TMapPoint& p : Geo)
    points.push_back(MapPoint(p.X, p.Y));
  return points;
}

std::shared_ptr<TPolygonTesselator> FilledRings(const std::vector<std::vector<TMapPoint2D>>& Rings,
                                                TD3DColor Color) {
  // Under the odd rule a ring inside another becomes a hole. A point within both has winding 2 if
  // they run the same way and 0 if they run opposite ways; both are even, so it stays unfilled
  // whatever the ring direction.
  auto fill = std::make_shared<TPolygonTesselator>(Color, GLU_TESS_WINDING_ODD_RULE);
  fill->BeginTesselation();
  fill->BeginPolygon();
  for (const auto& ring : Rings) {
    fill->BeginContour();
    for (const TMapPoint2D& p : ring)
      fill->AddVertex(Color, false, p.X, p.Y, 0);
    fill->EndContour();
  }
  fill->EndPolygon();
  fill->EndTesselation();
  return fill;
}

// The lowest byte of a TColor is red, so these are yellow, red and magenta. Band is compared as
// text: "34" matches but "34.0" falls through to white, as does a missing record.
TColor BandColor(const std::string& Band) {
  if (Band == "34")
    return 0x00FFFF;
  if (Band == "50")
    return 0x0000FF;
  if (Band == "64")
    return 0xFF00FF;
  return 0xFFFFFF;
}

TColor WarningKindColor(const std::string& Kind, double& Size) {
  // Size is written before the colour is chosen, so the caller gets a usable width for an unknown
  // kind too: black at 4.0.
  Size = Kind == "HWR" || Kind == "HWA" ? 7.5 : 4.0;
  if (Kind == "HWR")
    return 0x0000FF;
  if (Kind == "HWA")
    return 0x00A5FF;
  if (Kind == "TWR")
    return 0x800000;
  if (Kind == "TWA")
    return 0xF0CAA6;
  return 0;
}

// Both limits belong to the lower class: 29 is yellow, 30 and 50 are orange, and 51 is red.
TColor OutlookColor(int Percent) {
  if (Percent <= 29)
    return 0x00FFFF;  // R 255, G 255, B 0
  if (Percent <= 50)
    return 0x0066FF;  // R 255, G 102, B 0
  return 0x0000CC;    // R 204, G 0, B 0
}

}  // namespace

void InstallTropicalProducts(TTropicalProductLinks NewLinks) {
  // Stored before the first branch is registered, so that no request or build step can meet empty
  // links.
  CycloneLinks = std::move(NewLinks);
  RegisterProductBranch(TropicalCategory, ReconItem, {RequestItemFile, BuildRecon});
  RegisterProductBranch(TropicalCategory, ActiveSystemsItem,
                        {RequestActiveSystems, BuildActiveSystems});
  RegisterProductBranch(TropicalCategory, ForecastPathItem,
                        {RequestForecastPath, BuildForecastPath});
  for (const TRadiiSource& source : RadiiSources)
    RegisterProductBranch(TropicalCategory, source.Item, {RequestWindRadii, BuildWindRadii});
  RegisterProductBranch(TropicalCategory, TropicalWarningsItem,
                        {RequestTropicalWarnings, BuildTropicalWarnings});
  RegisterProductBranch(TropicalCategory, FormationOutlookItem,
                        {RequestItemFile, BuildFormationOutlook});
  InstallInvestProducts();
}

// Hands out the stored links themselves, not a copy, so a later install is seen through a
// reference taken earlier.
const TTropicalProductLinks& TropicalLinks() { return CycloneLinks; }

// The request phase of an item that needs active systems when there are none: the item shows
// why and is done until its next refresh.
bool RequireActiveSystems(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // May download the two index files within this call when the cyclones are not yet known.
  EnsureActiveCyclones();
  if (!ActiveCyclonesState.ActiveCyclones.empty())
    return false;
  // No download is started on this path, so no build step will come to finish the item; it has to
  // be marked idle and stamped with the time here.
  Item.Busy = false;
  Item.LastTick = TickCount64();
  Call.SkipFinishingSteps = true;
  if (TProductHost* host = InstalledProductHost()) {
    host->SetItemStatus(TropicalCategory, Call.Item, NoCyclonesStatus);
    host->ProductFailed(TropicalCategory, Call.Item, NoCyclonesStatus);
  }
  return true;
}

namespace {

// The files in Folder whose lower-case names begin with Prefix (any letter case) and end with
// Suffix, in name order.
std::vector<std::string> MatchingFiles(const std::string& FolderName, const std::string& Prefix,
                                       const std::string& Suffix) {
  // Prefix is lower-cased for the comparison but Suffix is not, so a suffix holding a capital
  // letter would never match. A folder that does not exist gives an empty list.
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(FolderName, error)) {
    const std::string name = LowerCase(entry.path().filename().string());
    if (entry.is_regular_file(error) && name.starts_with(LowerCase(Prefix)) &&
        name.ends_with(Suffix))
      found.push_back(entry.path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// Takes the last match in name order. The order is that of text, so "010" comes after "009", but
// "10" comes before "9".
std::string FindSystemFile(const std::string& FolderName, const std::string& Code,
                           const std::string& Suffix) {
  const std::vector<std::string> found = MatchingFiles(FolderName, Code, Suffix);
  return found.empty() ? std::string() : found.back();
}

// Takes the first match in name order, where FindSystemFile takes the last: the prefix has already
// singled out one advisory.
std::string FindPrefixedFile(const std::string& FolderName, const std::string& Prefix,
                             const std::string& Suffix) {
  const std::vector<std::string> found = MatchingFiles(FolderName, Prefix, Suffix);
  return found.empty() ? std::string() : found.front();
}

// Lays the items out as track line, dots, symbol and then one label per position. All of them are
// fed from the same accepted rows, so a row that is left out is missing from each.
TShapeObject ActiveSystemObject(const TActiveCyclone& Cyclone, int Index,
                                const std::vector<TExplodeArray>& Track,
                                const std::optional<TAdvisoryFix>& Fix) {
  const std::string name = UpperCase(Cyclone.Name);
  TShapeItem line = MakeItem(TShapeItem::KindPolyline, 0x0000FF, 2.0, Index);
  line.Antialias = true;
  TShapeItem dots = MakeItem(TShapeItem::KindSprites, 0xFFFFFF, 5.0, -1);
  dots.SpriteIndex = DrawPrimitivesState.RadarSiteTexture;
  // Whatever names neither a hurricane nor a storm counts as a depression. It gets tag 0 instead
  // of -2, which keeps its symbol from turning.
  const bool depression =
      name.find("HURRICANE") == std::string::npos && name.find("STORM") == std::string::npos;
  TShapeItem symbol = MakeItem(TShapeItem::KindSprites, 0xFFFFFF, 1.0, depression ? 0 : -2);
  symbol.SpriteIndex = name.find("HURRICANE") != std::string::npos
                           ? TropicalProductsState.HurricaneSprite
                       : depression ? TropicalProductsState.DepressionSprite
                                    : TropicalProductsState.StormSprite;
  TShapeObject labels;
  for (const TExplodeArray& row : PlacedRecords(Track, 13, 14)) {
    const std::string kind = FieldAt(row, 0);
    if (kind.empty() || kind == "INVEST")
      continue;
    const double latitude = NumberField(row, 13), longitude = NumberField(row, 14);
    double knots = 0;
    // A row whose wind is no number is dropped before any point is added, so line, dots and labels
    // keep the same count.
    if (!TryStrToFloat(FieldAt(row, 11), knots))
      continue;
    const TMapPoint2D p = MapPoint(longitude, latitude);
    line.Points.push_back(p);
    dots.Points.push_back(p);
    // Replaced for each row and not appended, so the single symbol ends up at the last accepted
    // position.
    symbol.Points = {p};
    labels.push_back(
        LabelItem(p, 0x00FF00, std::int32_t(labels.size() + 1),
                  Joined({FormatCycloneTitle(name, FieldAt(row, 11), FieldAt(row, 12), kind),
                          "As of " + FieldAt(row, 2) + " " + FieldAt(row, 3) + " " +
                              FieldAt(row, 4) + " " + FieldAt(row, 5),
                          "Pressure: " + FieldAt(row, 7) + "mb", TrackWindText(knots),
                          PositionText(longitude, latitude)}),
                  LabelPixels));
  }
  // Handled after the table rows so that the advisory becomes the end of the line and takes over
  // the symbol.
  if (Fix) {
    const TMapPoint2D p = MapPoint(Fix->Position.X, Fix->Position.Y);
    line.Points.push_back(p);
    dots.Points.push_back(p);
    symbol.Points = {p};
    labels.push_back(
        LabelItem(p, 0x00FF00, std::int32_t(labels.size() + 1),
                  Joined({name, "As of latest advisory", "Pressure: " + Fix->Pressure,
                          "Wind: " + Fix->Wind, PositionText(Fix->Position.X, Fix->Position.Y)}),
                  LabelPixels));
  }
  TShapeObject object{std::move(line), std::move(dots), std::move(symbol)};
  std::move(labels.begin(), labels.end(), std::back_inserter(object));
  return object;
}

std::vector<TShapeObject> ForecastPathObjects(const TActiveCyclone& Cyclone,
                                              const std::vector<TExplodeArray>& Points,
                                              const TConvertedShapes& Cone) {
  TShapeItem line = MakeItem(TShapeItem::KindPolyline, 0x00FFFF, 2.0, 0);
  line.Antialias = true;
  TShapeItem dots = MakeItem(TShapeItem::KindSprites, 0x00FF00, 5.0, -1);
  dots.SpriteIndex = DrawPrimitivesState.RadarSiteTexture;
  // Holds two items per accepted row, the symbol followed by its values label.
  TShapeObject positions;
  for (const TExplodeArray& row : PlacedRecords(Points, 7, 8)) {
    double knots = 0, gust = 0;
    // A row with "72" in this field is left out, as is one whose wind or gust is no number. The
    // test comes before any point is added, so line and dots stay in step.
    if (FieldAt(row, 5) == "72" || !TryStrToFloat(FieldAt(row, 11), knots) ||
        !TryStrToFloat(FieldAt(row, 12), gust))
      continue;
    const double latitude = NumberField(row, 7), longitude = NumberField(row, 8);
    const TMapPoint2D p = MapPoint(longitude, latitude);
    line.Points.push_back(p);
    dots.Points.push_back(p);
    // True for the first accepted row only. Its symbol and values item get opacity 0, while its
    // point still belongs to the line and the dots.
    const bool current = positions.empty();
    const std::string time = FieldAt(row, 20);
    TShapeItem symbol = MakeItem(TShapeItem::KindSprites, 0xFFFFFF, 1.0, -2);
    symbol.SpriteIndex = PathSpriteForWind(KnotsToMph(knots));
    symbol.Opacity = current ? 0 : 1000;
    symbol.HasLabel = true;
    symbol.Points = {p};
    // Cuts the first ten characters: a text of 16 keeps its last 6, and one of ten or fewer gives
    // an empty label.
    symbol.Label.Text = time.size() > 10 ? time.substr(10) : std::string();
    symbol.Label.Color = ColorToD3DColor(0xFFFFFF, 255);
    symbol.Label.Boxed = true;  // over a drop shadow
    symbol.Label.BoxColor = ForecastTimeShadow;
    symbol.Label.MaxScale = 3.75;
    symbol.Label.FontIndex = DrawPrimitivesState.BoldFont15;
    symbol.Label.X = p.X;
    symbol.Label.Y = p.Y - ForecastTimePixels * MapUnitsPerPixel();
    const int category = SaffirSimpsonCategory(KnotsToMph(knots));
    TShapeItem values = LabelItem(
        p, 0x00FFFF, std::int32_t(positions.size() / 2 + 1),
        Joined({FormatCycloneTitle(Cyclone.Name, FieldAt(row, 11), std::to_string(category), ""),
                "As of " + time, TrackWindText(knots),
                "Gust: " + FormatFloat("###", KnotsToMph(gust)) + "mph (" +
                    FormatFloat("###", gust) + " knots)",
                PositionText(longitude, latitude)}),
        ForecastValuesPixels);
    // Changes only the item's own colour to green; LabelItem has already given the label its
    // yellow.
    values.Color = ColorToTriple(0x00FF00);
    values.Opacity = symbol.Opacity;
    positions.push_back(std::move(symbol));
    positions.push_back(std::move(values));
  }
  // These points extend the line after the forecast rows, so they must be added before the line is
  // moved into the first object.
  for (const TMapPoint& p : Cone.Leading)
    line.Points.push_back(MapPoint(p.X, p.Y));
  std::vector<TShapeObject> objects{TShapeObject{std::move(line), std::move(dots)}};
  std::move(positions.begin(), positions.end(), std::back_inserter(objects[0]));
  // Each cone shape becomes an object of its own behind the path, which is always objects[0].
  for (const std::vector<TMapPoint>& shape : Cone.Shapes) {
    TShapeItem outline = MakeItem(TShapeItem::KindPolyline, 0xF0CAA6, 7.0, 0);
    outline.Antialias = true;
    outline.Opacity = 800;
    outline.Points = MapPoints(shape);
    objects.push_back({std::move(outline)});
  }
  return objects;
}

TShapeObject TropicalWarningObject(const TConvertedShapes& Lines,
                                   const std::vector<TExplodeArray>& Records) {
  TShapeObject object;
  for (std::size_t i = 0; i < Lines.Shapes.size(); ++i) {
    double size = 0;
    // Shape and record are paired by position; a shape beyond the last record gets the colour and
    // width of an unknown kind. This call also sets size, so it must come before MakeItem.
    const TColor color = WarningKindColor(i < Records.size() ? FieldAt(Records[i], 7) : "", size);
    TShapeItem item = MakeItem(TShapeItem::KindPolyline, color, size, 0);
    item.Antialias = true;
    item.Points = MapPoints(Lines.Shapes[i]);
    object.push_back(std::move(item));
  }
  return object;
}

std::vector<TShapeObject> WindRadiiObjects(const TConvertedShapes& Rings,
                                           const std::vector<TExplodeArray>& Records, bool Closed,
                                           int ShadeAlpha) {
  // There are always two objects, even without rings: all the black outlines in the first and all
  // the coloured lines in the second.
  std::vector<TShapeObject> objects(2);
  for (std::size_t i = 0; i < Rings.Shapes.size(); ++i) {
    const TColor band = BandColor(i < Records.size() ? FieldAt(Records[i], 0) : "");
    TShapeItem colour =
        MakeItem(TShapeItem::KindPolyline, band, Closed ? 3.0 : 1.0, std::int32_t(band));
    colour.Antialias = Closed;
    colour.Points = MapPoints(Rings.Shapes[i]);
    // Repeats the first point to close the ring. It is done before the copy below, so outline,
    // fill and coloured line share the closed shape.
    if (Closed && !colour.Points.empty())
      colour.Points.push_back(colour.Points.front());
    TShapeItem outline = colour;
    outline.Color = ColorToTriple(0);
    // Three units wider than the coloured line: 6 against 3 for closed rings, 4 against 1 for open
    // ones.
    outline.Size += 3.0;
    // A ShadeAlpha of -1 leaves the ring unfilled, and fewer than three points enclose no area.
    // The fill hangs on the outline item but uses the colour of the band.
    if (ShadeAlpha >= 0 && outline.Points.size() >= 3)
      outline.Fill = FilledRings({outline.Points},
                                 TripleToD3DColor(std::uint8_t(ShadeAlpha), ColorToTriple(band)));
    objects[0].push_back(std::move(outline));
    objects[1].push_back(std::move(colour));
  }
  return objects;
}

std::vector<TShapeObject> FormationOutlookObjects(const std::string& ShapeFile,
                                                  const std::string& TableFile, int LabelFont) {
  std::vector<TShapeObject> objects;
  const std::unique_ptr<SHPInfo, decltype(&SHPClose)> shapes(SHPOpen(ShapeFile.c_str(), "rb"),
                                                             SHPClose);
  if (!shapes)
    return objects;
  const std::unique_ptr<DBFInfo, decltype(&DBFClose)> table(
      TableFile.empty() ? nullptr : DBFOpen(TableFile.c_str(), "rb"), DBFClose);
  // A table without fields counts as having no records, because the loop below reads field 0 of
  // each.
  const int records =
      table && DBFGetFieldCount(table.get()) > 0 ? DBFGetRecordCount(table.get()) : 0;
  int count = 0;
  SHPGetInfo(shapes.get(), &count, nullptr, nullptr, nullptr);
  for (int i = 0; i < count; ++i) {
    const std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)> shape(
        SHPReadObject(shapes.get(), i), SHPDestroyObject);
    // Added before the shape is checked, so object i belongs to shape i even when that shape is
    // empty.
    TShapeObject& object = objects.emplace_back();
    if (!shape || shape->nVertices == 0)
      continue;
    std::string text;
    TColor color = 0x00CCCC;  // R 204, G 204, B 0: no probability
    if (i < records) {
      text = Trim(DBFReadStringAttribute(table.get(), i, 0));
      int percent = 0;
      // Drops the last character, taken to be the percent sign: "40%" reads as 40 and comes out
      // orange. A text that still does not read as a number keeps the default colour but is shown
      // as the label all the same.
      if (!text.empty() && TryStrToInt(Trim(text.substr(0, text.size() - 1)), percent))
        color = OutlookColor(percent);
    }
    std::vector<std::vector<TMapPoint2D>> rings;
    // A shape without a part list is treated as one ring over all its vertices, so there is at
    // least one ring and object.front() below exists.
    for (int part = 0; part < std::max(shape->nParts, 1); ++part) {
      const int first = shape->nParts > 0 ? shape->panPartStart[part] : 0;
      // A part ends where the next begins, and the last one ends at the vertex count: starts 0 and
      // 5 with 9 vertices give vertices 0 to 4 and 5 to 8.
      const int end = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
      std::vector<TMapPoint2D>& ring = rings.emplace_back();
      // The clamps keep part offsets from a damaged file within the vertex arrays; such a part
      // just comes out shorter or empty.
      for (int v = std::clamp(first, 0, shape->nVertices); v < std::clamp(end, 0, shape->nVertices);
           ++v)
        ring.push_back(MapPoint(shape->padfX[v], shape->padfY[v]));
    }
    for (std::vector<TMapPoint2D>& ring : rings) {
      TShapeItem item = MakeItem(TShapeItem::KindPolyline, color, 3.0, 0);
      item.Points = std::move(ring);
      object.push_back(std::move(item));
    }
    TShapeItem& first = object.front();
    first.HasLabel = true;
    first.Label.Text = text;
    ShadowLabel(first.Label, 0xFFFFFF);
    first.Label.Style = 1;
    first.Label.FontIndex = LabelFont;
    // The middle of the bounding box is taken in degrees and then projected. For a strongly curved
    // area it can lie outside the outline.
    const TMapPoint centre =
        GeoToMap((shape->dfXMin + shape->dfXMax) / 2, (shape->dfYMin + shape->dfYMax) / 2);
    first.Label.X = centre.X;
    first.Label.Y = centre.Y;
    if (table) {
      std::vector<std::vector<TMapPoint2D>> outline;
      // The points are read back from the items because the rings were moved out above. All rings
      // go into one fill on the first item, which lets inner rings cut holes.
      for (const TShapeItem& item : object)
        outline.push_back(item.Points);
      first.Fill = FilledRings(outline, TripleToD3DColor(55, ColorToTriple(color)));
    }
  }
  return objects;
}

// Each observation becomes a sprite item with a single point, in the order given; an empty list
// gives an object without items.
TShapeObject ReconObject(const std::vector<TReconObservation>& Observations) {
  TShapeObject object;
  for (const TReconObservation& observation : Observations) {
    TShapeItem item = MakeItem(TShapeItem::KindSprites, 0xFF00FF, 6.0, 0);
    item.SpriteIndex = DrawPrimitivesState.RadarSiteTexture;
    item.Antialias = true;
    const TMapPoint2D p = MapPoint(observation.Position.X, observation.Position.Y);
    item.Points = {p};
    item.Label.Text = observation.Text;
    ShadowLabel(item.Label, 0xFF00FF);
    item.Label.FontIndex = DrawPrimitivesState.BoldFont15;
    item.Label.X = p.X + LabelPixels * MapUnitsPerPixel();
    item.Label.Y = p.Y;
    object.push_back(std::move(item));
  }
  return object;
}

// Sets each label from its item's first point and not from its present position, so repeated calls
// do not add up: a point at X 100 with 10 pixels of 0.5 units each gives 105 every time. With
// TaggedOnly set, items whose tag is 0 or below are left alone.
void OffsetLabels(TMapShapeLayer& Layer, double Pixels, bool TaggedOnly) {
  const double offset = Pixels * MapUnitsPerPixel();
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool moved = false;
    for (TShapeObject& object : Objects)
      for (TShapeItem& item : object)
        if (!item.Points.empty() && (item.Tag > 0 || !TaggedOnly))
          moved |= Assign(item.Label.X, item.Points[0].X + offset);
    return moved;
  });
}

}  // namespace sq

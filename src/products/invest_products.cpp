/*
 * Product assembly drives this code in two phases, through the branches that InstallInvestProducts
 * registers. RequestInvests fetches the two ATCF listings, compares them with the saved copies and
 * queues the listed decks, or asks the host to build at once when nothing has to be fetched. The
 * Build functions then parse the deck files of the cache folder into
 * InvestProductsState.InvestSystems, turn those systems into shape objects and pass them through
 * BuildInvestLayer to the map layer. Decks reach the build only as files in that folder, so the
 * tropical links, which name it and read the settings, must be installed before either phase runs.
 */
#include "products/invest_products.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/draw_primitives.h"
#include "engine/frame.h"
#include "engine/placefile_draw.h"
#include "foundations/conversions.h"
#include "net/services.h"
#include "products/active_cyclones.h"
#include "products/download.h"
#include "products/feed_times.h"
#include "products/product_assembly.h"
#include "products/surface_analysis.h"
#include "products/tropical_products.h"

namespace sq {

// The three Build functions each replace the whole list. A request for item 6 that passes its
// active-system check, or for item 7, empties it beforehand.
TInvestProductsState InvestProductsState;

void ResetInvestProductsState() { InvestProductsState = {}; }

namespace {

namespace fs = std::filesystem;

// Screen pixels between a position and its label. PositionItem uses it for the first placement and
// the layer's PreDraw for later ones, so both must take the same figure.
constexpr double InvestLabelPixels = 10;
constexpr double RecentDays = 7;
// Size limit given to GunzipFile for one aids deck: 64 << 20 is 67,108,864 bytes.
constexpr std::size_t MaxAidsBytes = std::size_t(64) << 20;
constexpr const char* GroupSetting = "Models, Late Models, or Ensembles";
constexpr int AtcfItems[] = {ForecastModelsItem, InvestSystemsItem, InvestModelsItem};
// Rows are read as red, green, blue by ModelTrackColor, which takes the length from the array, so
// rows can be added if the array size follows.
constexpr std::array<std::array<std::uint8_t, 3>, 12> ModelColours{{{250, 60, 60},
                                                                    {0, 220, 0},
                                                                    {30, 60, 255},
                                                                    {0, 200, 200},
                                                                    {240, 0, 130},
                                                                    {230, 220, 50},
                                                                    {240, 130, 40},
                                                                    {160, 0, 200},
                                                                    {160, 230, 40},
                                                                    {0, 160, 255},
                                                                    {230, 175, 45},
                                                                    {0, 210, 140}}};

// Ends with a slash because callers append file names directly.
std::string InvestFolder() { return TropicalLinks().CacheFolder + "tropical/invest/"; }

// Without an installed reader each setting reads as empty, which the callers take as no filter,
// not true, or group 0.
std::string InvestSetting(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  const auto& read = TropicalLinks().ReadSetting;
  return read ? Trim(read(Item.Settings, Name)) : std::string();
}

bool IsDeckFile(const std::string& Name) {
  return IsAtcfFileName(Name, 'a') || IsAtcfFileName(Name, 'b');
}

// A missing file reads as empty text, so a listing that did not arrive counts as one that names no
// decks.
std::string ReadWhole(const std::string& FileName) {
  std::error_code error;
  return fs::exists(FileName, error) ? ReadTextFile(FileName) : std::string();
}

// Month, day and year without leading zeros, such as 3/7/2013.
std::string ShortDate(TDateTime Time) {
  const TCivilTime t = DecodeCivilTime(Time);
  return std::to_string(t.Month) + "/" + std::to_string(t.Day) + "/" + std::to_string(t.Year);
}

// Rounds to the nearest whole number: 35 knots are about 40.28 mph and give "40".
std::string WholeMph(double Knots) { return std::to_string(std::lround(KnotsToMph(Knots))); }

// Model positions often lack values, so a wind, gust or pressure that is not positive prints as
// "-": wind 35 and gust 0 give "Wind: 40mph gusting to -". A best track prints its wind and
// pressure as they are and leaves the gust out when there is none.
std::string PositionLabel(const TInvestSystem& System, const TInvestDatum& D, bool Model) {
  std::string wind = "Wind: ";
  if (Model)
    wind += (D.Wind > 0 ? WholeMph(D.Wind) + "mph" : "-") + " gusting to " +
            (D.Gust > 0 ? WholeMph(D.Gust) : "-");
  else
    wind += WholeMph(D.Wind) + "mph" + (D.Gust > 0 ? " gusting to " + WholeMph(D.Gust) : "");
  const auto& format = TropicalLinks().FormatPosition;
  std::string text =
      System.Name + " " + std::to_string(System.Number) + " at " + ShortDate(D.Time) + " " +
      TwoDigits(DecodeCivilTime(D.Time).Hour) + "Z\r\n" + wind +
      "\r\nPressure (MSLP): " + (Model && D.Pressure < 1 ? "-" : std::to_string(D.Pressure)) +
      "mb\r\nPosition: " + (format ? format(D.Position) : std::string());
  // A heading of 0 is a valid direction, so only a negative one suppresses the line, as does a
  // speed of 0.
  if (D.Speed > 0 && D.Heading >= 0)
    text += "\r\nMoving " + CompassPoint(D.Heading, false) + " at " + WholeMph(D.Speed) + "mph";
  return text;
}

TMapPoint2D MapPointOf(const TInvestDatum& D) {
  const TMapPoint p = GeoToMap(D.Position.X, D.Position.Y);
  return {p.X, p.Y};
}

// Sets what the items built here have in common. Tag is 0 for lines, dots and symbols and 1 for
// labelled positions. Opacity 1000 is the drawn state, against the 0 that ModelObject gives to
// unusable parts.
TShapeItem TrackItem(std::uint8_t Kind, TColorTriple Color, double Size, std::int32_t Tag) {
  TShapeItem item;
  item.Kind = Kind;
  item.Color = Color;
  item.Size = Size;
  item.Tag = Tag;
  item.Opacity = 1000;
  item.Visible = true;
  return item;
}

// HasLabel is left at its default: callers set it themselves for a model's name and for best-track
// positions, and leave it alone for the positions of a model track.
TShapeItem PositionItem(const TInvestDatum& D, TColorTriple Color, TD3DColor LabelColor,
                        std::string Text) {
  TShapeItem item = TrackItem(TShapeItem::KindPoints, Color, 1.0, 1);
  item.Points = {MapPointOf(D)};
  item.Label.Text = std::move(Text);
  item.Label.Color = LabelColor;
  item.Label.FontIndex = DrawPrimitivesState.BoldFont15;
  item.Label.Boxed = true;  // over a drop shadow
  item.Label.BoxColor = ColorToD3DColor(0, 255);
  // The pixel distance is converted at the zoom of the moment of building, so it does not hold
  // after a zoom. The PreDraw handler calls OffsetLabels with the same distance for that reason.
  item.Label.X = item.Points[0].X + InvestLabelPixels * MapUnitsPerPixel();
  item.Label.Y = item.Points[0].Y;
  return item;
}

// Items are stored in a fixed order: line, dots, the model's name, then one item per position. The
// last loop relies on it. An empty track gives just the line and the dots, without points. Counter
// moves on through ModelTrackColor, so models must be built in a steady order to keep their
// colours.
TShapeObject ModelObject(const TInvestSystem& System, const TInvestModel& Model, int Group,
                         int& Counter) {
  const TColorTriple colour = ModelTrackColor(Model.Name, Counter);
  const TD3DColor labelColour = TripleToD3DColor(255, colour);
  TShapeItem line = TrackItem(TShapeItem::KindPolyline, colour, 1.0, 0);
  TShapeItem dots = TrackItem(TShapeItem::KindSprites, colour, 4.0, 0);
  dots.SpriteIndex = PlacefileDrawState.PointTexture;
  for (const TInvestDatum& d : Model.Track) {
    line.Points.push_back(MapPointOf(d));
    dots.Points.push_back(MapPointOf(d));
  }
  TShapeObject object{std::move(line), std::move(dots)};
  if (!Model.Track.empty()) {
    // The name stands at the first position of the track.
    TShapeItem name = PositionItem(Model.Track.front(), colour, labelColour, Model.Name);
    name.HasLabel = true;
    object.push_back(std::move(name));
  }
  // A position at 0, 0 is a run's placeholder for "no position": from there on the track, and
  // its line, dots and name, are drawn transparent.
  bool unusable = false;
  for (const TInvestDatum& d : Model.Track) {
    // The flag stays set once raised. With positions A, B, (0, 0), C, the items of A and B keep
    // opacity 1000, while those of the third position and of C get 0.
    unusable = unusable || (d.Position.X == 0 && d.Position.Y == 0);
    object.push_back(PositionItem(d, colour, labelColour, PositionLabel(System, d, true)));
    object.back().Opacity = unusable ? 0 : 1000;
  }
  // Runs after the position loop because only then is it known whether the track met a
  // placeholder. Every item starts hidden and carries its group, which FilterModelTracks needs to
  // show it.
  for (std::size_t i = 0; i < object.size(); ++i) {
    object[i].Group = Group;
    object[i].Visible = false;
    // Indexes 0 to 2 are line, dots and name. The name is sure to exist here, since the flag can
    // only be raised by a track that has positions.
    if (unusable && i < 3)
      object[i].Opacity = 0;
  }
  return object;
}

// ---- Branches -------------------------------------------------------------------------------

bool DeckDownloadPending() {
  // All three items are checked because they share one folder of decks, so a download started by
  // one concerns the others.
  return std::any_of(std::begin(AtcfItems), std::end(AtcfItems),
                     [](int Item) { return IsProductDownloadPending(TropicalCategory, Item); });
}

void DownloadListing(const std::string& Path, const std::string& File) {
  // RequestInvests reads File straight after this call, so the listing has to be on disk when it
  // returns.
  DownloadFile(ServiceUrl("ftp-nhc", Path), File, false, -1, -1, true, nullptr, false);
}

// Serves all three items and tells them apart by Call.Item. It ends in one of three ways: stopped
// by the active-system check, built at once from the folder, or with a batch of downloads queued.
void RequestInvests(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  if (Call.Item == ForecastModelsItem && RequireActiveSystems(Item, Call))
    return;
  // Item 8 keeps the systems of the last build until its own build replaces them.
  if (Call.Item != InvestModelsItem)
    InvestProductsState.InvestSystems.clear();
  const std::string folder = InvestFolder();
  std::error_code error;
  // The error_code form keeps a folder that cannot be created from throwing.
  fs::create_directories(folder, error);
  DownloadListing("/atcf/btk/", folder + "invest.idx");
  DownloadListing("/atcf/aid_public/", folder + "invest.fcst.idx");
  const std::string bestTracks = ReadWhole(folder + "invest.idx"),
                    aids = ReadWhole(folder + "invest.fcst.idx");
  // Times count in days, so floor gives midnight UTC of the current day.
  const TDateTime day = std::floor(NowUTC());
  std::vector<TDeckRequest> decks = BuildInvestRequests(folder, bestTracks, aids, day);
  // Unchanged listings mean the decks are in the folder, unless another ATCF item's download
  // of them is still under way (a map file that loads several): this item then fetches them
  // too rather than build without them.
  if (decks.empty() && DeckDownloadPending())
    decks = ListedDecks(folder, bestTracks, aids, day);
  if (decks.empty()) {
    // The decks already in the folder are current: build from them at once.
    if (TProductHost* host = InstalledProductHost())
      host->LoadProduct(TropicalCategory, Call.Item, true, Call.Visible);
    // The host has already been asked for the product, so the steps that would follow a normal
    // request are skipped.
    Call.SkipFinishingSteps = true;
    return;
  }
  TFileDownloadRequestArray requests;
  for (const TDeckRequest& deck : decks) {
    // The reference is used only within this pass, because the next emplace_back may move the
    // array's elements.
    TFileDownloadRequest& request = requests.emplace_back();
    request.URL = ServiceUrl("ftp-nhc", deck.Path);
    request.LocalFile = deck.File;
  }
  // Only the last request carries the product's category, item and visibility. The list is not
  // empty here, since the empty case has returned above.
  requests.back().Category = TropicalCategory;
  requests.back().Item = Call.Item;
  requests.back().Visible = Call.Visible;
  DownloadFiles(requests, true);
}

// Shared end of the three builds. Objects is called once, before this function returns, so the
// callers' lambdas may capture their locals by reference. Models adds the group filter, which best
// tracks do not have.
template <typename Build>
void BuildInvestLayer(TWeatherProductCategoryItem& Item, TProductCall& Call, Build Objects,
                      bool Models) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  std::vector<TShapeObject> objects = Objects();
  // The objects are made before the lock, so rendering is held up only for the exchange of the
  // list.
  LockRendering();
  layer.EditObjects() = std::move(objects);
  UnlockRendering();
  if (Models) {
    // Looks the layer up on each call: the layer may be cleared while the item stays.
    Item.SettingsProc = [&Item] {
      TMapShapeLayer* shown = ItemShapeLayer(Item);
      if (!shown)
        return;
      // Starts as group 0, Models, for a setting that gives no number.
      int group = 0;
      TryStrToInt(InvestSetting(Item, GroupSetting), group);
      FilterModelTracks(*shown, group);
    };
    // Model items are created hidden, so without this first call the new layer would show nothing
    // until a setting changed.
    Item.SettingsProc();
  }
  layer.PreDraw = [&layer] { OffsetLabels(layer, InvestLabelPixels, true); };
  PresentProductLayer(Item, Call);
}

// Draws the models of the selected cyclone alone: the first four characters of its code, "AL01" of
// "AL012013", pick the basin and number. Without a selected cyclone the layer gets no objects.
void BuildForecastModels(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const TActiveCyclone* cyclone = SelectedActiveCyclone();
  InvestProductsState.InvestSystems =
      cyclone ? ParseInvests(InvestFolder(), false, UpperCase(cyclone->Code.substr(0, 4)), NowUTC())
              : std::vector<TInvestSystem>();
  BuildInvestLayer(
      Item, Call,
      [&] {
        return ModelTrackObjects(InvestProductsState.InvestSystems,
                                 InvestSetting(Item, "Invest Filter"));
      },
      true);
}

// Narrower than SettingTextIsTrue: of the integers only "-1" and "1" count, so "2" is false here.
bool ParseAllSystems(const TWeatherProductCategoryItem& Item) {
  const std::string value = InvestSetting(Item, "Parse all systems");
  return SameText(value, "true") || value == "-1" || value == "1";
}

// Passes false for Models, so no group filter is attached and the track itself is visible from the
// start.
void BuildInvestSystems(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  InvestProductsState.InvestSystems =
      ParseInvests(InvestFolder(), ParseAllSystems(Item), "", NowUTC());
  BuildInvestLayer(
      Item, Call,
      [&] {
        return InvestSystemObjects(InvestProductsState.InvestSystems,
                                   InvestSetting(Item, "Invest Filter"));
      },
      false);
}

// Reads the same systems as BuildInvestSystems but draws their model runs, so a system without
// runs adds no object.
void BuildInvestModels(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  InvestProductsState.InvestSystems =
      ParseInvests(InvestFolder(), ParseAllSystems(Item), "", NowUTC());
  BuildInvestLayer(
      Item, Call,
      [&] {
        return ModelTrackObjects(InvestProductsState.InvestSystems,
                                 InvestSetting(Item, "Invest Filter"));
      },
      true);
}

}  // namespace

// One request function serves the three items, while each has its own build.
void InstallInvestProducts() {
  RegisterProductBranch(TropicalCategory, ForecastModelsItem,
                        {RequestInvests, BuildForecastModels});
  RegisterProductBranch(TropicalCategory, InvestSystemsItem, {RequestInvests, BuildInvestSystems});
  RegisterProductBranch(TropicalCategory, InvestModelsItem, {RequestInvests, BuildInvestModels});
}

// Best tracks come before aids in the result, so the request that RequestInvests marks with the
// product is an aids deck whenever one is listed.
std::vector<TDeckRequest> ListedDecks(const std::string& Folder,
                                      const std::string& BestTrackListing,
                                      const std::string& AidsListing, TDateTime Day) {
  std::vector<TDeckRequest> requests;
  for (const std::string& name : AtcfListingNames(BestTrackListing, 'b', Day))
    requests.push_back({"/atcf/btk/" + name, Folder + name});
  for (const std::string& name : AtcfListingNames(AidsListing, 'a', Day))
    requests.push_back({"/atcf/aid_public/" + name, Folder + name});
  return requests;
}

// Compares, cleans the folder and saves the listings, in that order: the saved copies must still
// be the old ones when they are compared.
std::vector<TDeckRequest> BuildInvestRequests(const std::string& Folder,
                                              const std::string& BestTrackListing,
                                              const std::string& AidsListing, TDateTime Day) {
  const std::string previous =
      ReadWhole(Folder + "prev.invest.idx") + ReadWhole(Folder + "prev.invest.fcst.idx");
  std::error_code error;
  // The existence checks tell a first run from an unchanged one. Without them two empty listings
  // would equal two missing files.
  if (fs::exists(Folder + "prev.invest.idx", error) &&
      fs::exists(Folder + "prev.invest.fcst.idx", error) &&
      previous == BestTrackListing + AidsListing)
    return {};
  const std::vector<TDeckRequest> requests =
      ListedDecks(Folder, BestTrackListing, AidsListing, Day);
  // Decks of an older set would be read with the new one: only the new set stays.
  for (const auto& entry : fs::directory_iterator(Folder, error)) {
    const std::string name = entry.path().filename().string();
    const bool requested =
        std::any_of(requests.begin(), requests.end(),
                    [&](const TDeckRequest& R) { return R.File == Folder + name; });
    // The second test finds the unpacked copies that ParseInvests writes: adding ".gz" to
    // "aal012013.dat" gives the name of an aids deck.
    if ((IsDeckFile(name) || (name.ends_with(".dat") && IsAtcfFileName(name + ".gz", 'a'))) &&
        !requested)
      fs::remove(entry.path(), error);
  }
  // Saved before the decks themselves are fetched. An empty result can therefore come while
  // downloads are still running, which is why RequestInvests also asks DeckDownloadPending.
  WriteTextFile(Folder + "prev.invest.idx", BestTrackListing);
  WriteTextFile(Folder + "prev.invest.fcst.idx", AidsListing);
  return requests;
}

// Works from the best tracks: an aids deck without one is not read. Filtering happens before the
// aids are unpacked, so skipped systems cost only the reading of their best track.
std::vector<TInvestSystem> ParseInvests(const std::string& Folder, bool IncludeAll,
                                        const std::string& StormId, TDateTime NowUtc) {
  std::vector<std::string> bestTracks;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Folder, error))
    if (IsAtcfFileName(entry.path().filename().string(), 'b'))
      bestTracks.push_back(entry.path().filename().string());
  // Directory order is unspecified. Sorting keeps the systems, and with them the model colours, in
  // the same order from build to build.
  std::sort(bestTracks.begin(), bestTracks.end());
  std::vector<TInvestSystem> systems;
  for (const std::string& name : bestTracks) {
    std::string latest;
    TInvestSystem system = ParseBestTrack(ReadTextFile(Folder + name), latest);
    if (system.BestTrack.empty() || NowUtc - system.BestTrack.back().Time > RecentDays)
      continue;
    if (!StormId.empty()) {
      // Comparing numbers through atoi drops the leading zero: "01" becomes 1 and matches system
      // number 1. When a storm is named, IncludeAll is not looked at.
      if (StormId.size() < 4 || system.Basin != StormId.substr(0, 2) ||
          std::to_string(system.Number) != std::to_string(std::atoi(StormId.substr(2).c_str())))
        continue;
      system.Name.clear();
    } else if (!IncludeAll && system.Name != "INVEST" && system.Name != "NONAME") {
      continue;
    }
    // "bal012013.dat" leads to "aal012013.dat.gz".
    const std::string aids = Folder + "a" + name.substr(1) + ".gz";
    if (fs::exists(aids, error)) {
      // A deck that cannot be unpacked or saved is logged and costs only model runs. The system is
      // still returned with its best track.
      try {
        const std::string text = GunzipFile(aids, MaxAidsBytes);
        WriteTextFile(Folder + "a" + name.substr(1), text);
        AddModelRuns(system, latest, text);
      } catch (const EInOutError& failure) {
        LogCaughtException(failure.what());
      }
    }
    systems.push_back(std::move(system));
  }
  return systems;
}

// "AP" techniques leave Counter alone, so they take no colour from the others. Counter goes from
// 11 back to 0, and the thirteenth other model repeats the first colour.
TColorTriple ModelTrackColor(const std::string& Technique, int& Counter) {
  if (Technique.starts_with("AP"))
    return MakeColorTriple(255, 0, 255);
  const auto& [r, g, b] = ModelColours[std::size_t(Counter) % ModelColours.size()];
  Counter = (Counter + 1) % int(ModelColours.size());
  return MakeColorTriple(r, g, b);
}

// The match is exact and the number has no leading zero, so system 1 of basin AL answers to "1AL"
// and not to "01AL".
bool PassesInvestFilter(const TInvestSystem& System, const std::string& Filter) {
  const std::string filter = Trim(Filter);
  return filter.empty() || std::to_string(System.Number) + System.Basin == filter;
}

std::vector<TShapeObject> ModelTrackObjects(const std::vector<TInvestSystem>& Systems,
                                            const std::string& Filter) {
  std::vector<TShapeObject> objects;
  // One counter runs through all systems and groups, so neighbouring models differ in colour
  // across their borders too.
  int counter = 0;
  for (const TInvestSystem& system : Systems) {
    if (!PassesInvestFilter(system, Filter))
      continue;
    // The place in this array becomes the item's Group, the number that the group setting selects,
    // so the order must not change.
    const std::array<const std::vector<TInvestModel>*, 3> groups{&system.Models, &system.LateModels,
                                                                 &system.Ensemble};
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (const TInvestModel& model : *groups[g])
        objects.push_back(ModelObject(system, model, int(g), counter));
  }
  return objects;
}

std::vector<TShapeObject> InvestSystemObjects(const std::vector<TInvestSystem>& Systems,
                                              const std::string& Filter) {
  std::vector<TShapeObject> objects;
  for (const TInvestSystem& system : Systems) {
    // The test for an empty track also protects the end() - 1 and back() calls below.
    if (!PassesInvestFilter(system, Filter) || system.BestTrack.empty())
      continue;
    TShapeItem line = TrackItem(TShapeItem::KindPolyline, MakeColorTriple(50, 50, 255), 1.0, 0);
    TShapeItem dots = TrackItem(TShapeItem::KindSprites, MakeColorTriple(255, 0, 0), 4.0, 0);
    dots.SpriteIndex = PlacefileDrawState.PointTexture;
    for (const TInvestDatum& d : system.BestTrack)
      line.Points.push_back(MapPointOf(d));
    // The last position is left out because the low pressure symbol marks it. A track of one
    // position therefore has no dots.
    dots.Points.assign(line.Points.begin(), line.Points.end() - 1);
    TShapeItem symbol = TrackItem(TShapeItem::KindSprites, MakeColorTriple(255, 255, 255), 1.0, 0);
    symbol.SpriteIndex = SurfaceAnalysisState.LowPressureSprite;
    symbol.Points = {line.Points.back()};
    TShapeObject object{std::move(line), std::move(dots), std::move(symbol)};
    for (const TInvestDatum& d : system.BestTrack) {
      TShapeItem label = PositionItem(d, MakeColorTriple(255, 0, 0), ColorToD3DColor(0x00FF00, 255),
                                      PositionLabel(system, d, false));
      // The position labels start hidden, unlike the line, the dots and the symbol, which
      // TrackItem makes visible.
      label.Visible = false;
      label.HasLabel = true;
      object.push_back(std::move(label));
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

// Changes nothing but Visible, so parts that ModelObject made transparent stay so in a shown
// group. A number outside 0 to 2 hides every model track.
void FilterModelTracks(TMapShapeLayer& Layer, int Group) {
  for (TShapeObject& object : Layer.EditObjects())
    for (TShapeItem& item : object)
      item.Visible = item.Group == Group;
}

}  // namespace sq

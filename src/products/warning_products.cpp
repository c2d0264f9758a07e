/*
 * Fetches and draws the severe weather items of the map: polygon warnings, watches, county
 * advisories and weather statements. For each item a request function queues downloads into the
 * cache, and a build function later parses the cached text into lists in WarningProductsState and
 * turns these into layer objects. Warnings, watches and statements keep object i for record i, and
 * the expiry, label and settings code relies on that pairing. County outlines may be built on a
 * separate thread, whose result a later build takes over. InstallWarningProducts must run first,
 * as it supplies the links and registers the request and build pairs.
 */
#include "products/warning_products.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <thread>

#include "engine/frame.h"
#include "foundations/globals.h"
#include "net/services.h"
#include "products/download.h"
#include "products/item_settings.h"
#include "products/main_thread_call.h"
#include "products/product_assembly.h"

namespace sq {

// Layer callbacks set by ExpireAsDrawn hold references to lists and counters in this object, so it
// has to outlive the layers and be changed in place.
TWarningProductsState WarningProductsState;

void ResetWarningProductsState() {
  // Stopping joins the thread, after which HasResult is false, so a result finished before the
  // reset is not installed into the fresh state.
  StopCountiesLoader();
  // Assigning into the same object keeps the references held by layer callbacks valid; they then
  // see empty lists, which RecordEnded's index check allows for.
  WarningProductsState = {};
}

namespace {

namespace fs = std::filesystem;

// The archive is held as files w0.txt to w6.txt: the current UTC hour and the six before it.
constexpr int ArchiveHours = 7;
// Both expiry periods count PreDraw calls, not seconds.
constexpr int WarningsExpiryPeriod = 30;
constexpr int StatementsExpiryPeriod = 300;
constexpr int ExpiryCounterLimit = 32760;
constexpr std::uint8_t EmergencyFillAlpha = 145;
constexpr int WatchTimesOffsetPixels = 14;
constexpr std::int32_t CountyOpacity = 650;
constexpr const char* LegacyMode = "Use Legacy Mode (not recommended)";
constexpr const char* NoWarningsStatus = "No current severe weather warnings.";
// Text that marks a downloaded hour file as an error page instead of warnings;
// ReadHourlyWarningTexts drops a file that holds it.
constexpr const char* NotFoundPage = "was not found on this server";

TWarningProductLinks WarningLinks;

// Appends the bytes of the file FileName (none when it is no file that reads) to Text, read
// straight into Text's end.
void AppendFileBytes(const std::string& FileName, std::string& Text) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(FileName, error);
  std::ifstream in(FileName, std::ios::binary);
  if (error || !in)
    return;
  const std::size_t start = Text.size();
  // Text grows by the size measured beforehand and is then cut to the bytes really read, so a file
  // that became shorter in between leaves no padding of zero bytes behind.
  Text.resize(start + std::size_t(size));
  in.read(Text.data() + start, std::streamsize(size));
  Text.resize(start + std::size_t(in.gcount()));
}

std::string ReadFileText(const std::string& FileName) {
  std::string text;
  AppendFileBytes(FileName, text);
  return text;
}

std::string WarningSetting(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  return WarningLinks.ReadSetting ? WarningLinks.ReadSetting(Item.Settings, Name) : std::string();
}

bool WarningSettingOn(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  return SettingTextIsTrue(WarningSetting(Item, Name));
}

// The setting holds the colour as integer text; text that does not parse gives 0.
TColor ColorSetting(const TWeatherProductCategoryItem& Item, std::string_view Name) {
  std::int64_t value = 0;
  return TryStrToInt64(Trim(WarningSetting(Item, Name)), value) ? TColor(value) : TColor(0);
}

void SetStatus(int Item, const std::string& Text) {
  if (TProductHost* host = InstalledProductHost())
    host->SetItemStatus(WarningsCategory, Item, Text);
}

// Registers a layer that is shown at once, without fading in, whatever the call asked.
void ShowAtOnce(TWeatherProductCategoryItem& Item, int ItemIndex) {
  TProductHost* host = InstalledProductHost();
  if (!host || !Item.Layer)
    return;
  // Slot 0 means the layer is not on the map yet. A rebuilt item keeps its slot, so its layer is
  // not added twice.
  if (Item.MapSlot == 0)
    Item.MapSlot = host->AddLayerToMap(Item.Layer);
  host->ApplyItemZIndex(WarningsCategory, ItemIndex);
  Item.Layer->Visible = true;
  Item.Layer->Fade = 1000;
}

// ---- Shapes ---------------------------------------------------------------------------------

struct TCornerBounds {
  // The limits start inside out, so the first Add sets all four. A box that got no point still has
  // West greater than East, which AppendCountyObject uses to recognise an empty outline.
  double West = std::numeric_limits<double>::max(), East = -std::numeric_limits<double>::max();
  double South = std::numeric_limits<double>::max(), North = -std::numeric_limits<double>::max();
  void Add(double X, double Y) {
    West = std::min(West, X);
    East = std::max(East, X);
    South = std::min(South, Y);
    North = std::max(North, Y);
  }
  // The middle is taken in degrees and then projected: latitudes 30 to 40 give the map position of
  // 35. It is the centre of the bounding box, which can lie outside a bent polygon.
  TMapPoint CentreOnMap() const {
    return GeoToMap(West + (East - West) / 2, South + (North - South) / 2);
  }
};

TCornerBounds BoxOf(const std::vector<TMapPoint>& Corners) {
  TCornerBounds box;
  for (const TMapPoint& p : Corners)
    box.Add(p.X, p.Y);
  return box;
}

// The corners in map coordinates, the first again at the end.
std::vector<TMapPoint2D> ClosedOutline(const std::vector<TMapPoint>& Corners) {
  // Three corners give four points; no corners give an empty outline, not a lone closing point.
  std::vector<TMapPoint2D> points;
  for (const TMapPoint& corner : Corners) {
    const TMapPoint p = GeoToMap(corner.X, corner.Y);
    points.push_back({p.X, p.Y});
  }
  if (!points.empty())
    points.push_back(points.front());
  return points;
}

// Under the odd winding rule, a region that the outline encloses twice, as where it crosses
// itself, stays unfilled. The tesselator needs the calls nested in this order: tesselation,
// polygon, contour, vertices. Outline is expected in map coordinates, as ClosedOutline returns it.
std::shared_ptr<TPolygonTesselator> FilledOutline(const std::vector<TMapPoint2D>& Outline,
                                                  TD3DColor Color) {
  auto fill = std::make_shared<TPolygonTesselator>(Color, GLU_TESS_WINDING_ODD_RULE);
  fill->BeginTesselation();
  fill->BeginPolygon();
  fill->BeginContour();
  for (const TMapPoint2D& p : Outline)
    fill->AddVertex(Color, false, p.X, p.Y, 0);
  fill->EndContour();
  fill->EndPolygon();
  fill->EndTesselation();
  return fill;
}

// Kinds outside the four listed take StatementColor; the statements item passes its own colour
// setting here, the warnings item passes 0.
TColor WarningKindColor(std::uint8_t Kind, TColor StatementColor) {
  switch (Kind) {
    case TornadoWarning: return 0x0000FF;
    case SevereThunderstormWarning: return 0x00FFFF;
    case FlashFloodWarning: return 0x00FF00;
    case SpecialMarineWarning: return 0xFF0000;
    default: return StatementColor;
  }
}

// Makes two items in a fixed order: a black line below and a narrower coloured line above it.
// Other code depends on this order, because ApplyWarningDisplaySettings recolours item 1 and
// RecordEnded reads the record's index from item 1's Tag. The black item carries -1, so it never
// points at a record.
TShapeObject WarningObject(const TPolygonWarning& Warning, int Index, TColor StatementColor,
                           int LabelFont) {
  TShapeItem under;
  under.Points = ClosedOutline(Warning.Points);
  under.Color = MakeColorTriple(0, 0, 0);
  under.Size = 6.0;
  under.Opacity = 1000;
  under.Kind = TShapeItem::KindPolylineWithSprites;
  under.Antialias = under.Visible = under.HasLabel = true;
  under.Tag = -1;
  // The copy is taken before the fill is made, so an emergency fill belongs to the black item
  // alone and is not drawn twice.
  TShapeItem line = under;
  line.Color = ColorToTriple(WarningKindColor(Warning.Kind, StatementColor));
  line.Size = 3.5;
  line.Tag = Index;
  line.Label.Text = WarningKindName(Warning.Kind) + "\r\nUntil " + Warning.ExpiresText;
  const TMapPoint centre = BoxOf(Warning.Points).CentreOnMap();
  line.Label.X = centre.X;
  line.Label.Y = centre.Y;
  line.Label.Boxed = true;
  line.Label.BoxColor = ColorToD3DColor(0, 255);
  line.Label.FontIndex = LabelFont;
  line.Label.MaxScale = 0.2;
  line.Label.Color = ColorToD3DColor(0xFFFFFF, 255);
  // Upper case makes the two phrase searches below independent of the letter case of the bulletin.
  const std::string text = UpperCase(Warning.Text);
  const bool emergency = text.find("TORNADO EMERGENCY") != std::string::npos;
  if (emergency)
    under.Fill = FilledOutline(under.Points, TripleToD3DColor(EmergencyFillAlpha, line.Color));
  if (emergency || text.find("REPORTED A TORNADO") != std::string::npos) {
    // A wider black line under a thinner coloured one makes the warning stand out: the black rim
    // on each side grows from (6 - 3.5) / 2 = 1.25 to (7 - 2) / 2 = 2.5.
    under.Size = 7.0;
    line.Size = 2.0;
  }
  return {std::move(under), std::move(line)};
}

// Kind 1 is the severe thunderstorm watch; every other value is treated as a tornado watch, here
// and in ApplyWatchDisplaySettings.
TColor WatchColor(const TWeatherProductCategoryItem& Item, std::uint8_t Kind) {
  return ColorSetting(Item, Kind == 1 ? "Severe Thunderstorm Watch Color" : "Tornado Watch Color");
}

bool WatchShaded(const TWeatherProductCategoryItem& Item, const TPolygonWatch& Watch) {
  return WarningSettingOn(Item, "Always Shade") ||
         (WarningSettingOn(Item, "Shade PDS Watches") && Watch.PDS);
}

std::uint8_t ShadeAlpha(const TWeatherProductCategoryItem& Item) {
  std::int64_t alpha = 0;
  TryStrToInt64(Trim(WarningSetting(Item, "Shade Alpha")), alpha);
  // Clamping comes before the narrowing to one byte, as a setting of 300 would otherwise wrap to
  // 44 instead of giving 255.
  return std::uint8_t(std::clamp<std::int64_t>(alpha, 0, 255));
}

void OffsetWatchLabels(TMapShapeLayer& Layer) {
  // The gap between title and times is fixed in pixels, so its length in map units changes with
  // the zoom. That is why the offset is worked out again before each draw instead of once at build
  // time.
  const double offset = WatchTimesOffsetPixels * MapUnitsPerPixel();
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool moved = false;
    // Objects of watches without corners are empty and are passed over by the size test; the bound
    // on both sizes covers a list and a layer of different length.
    for (std::size_t i = 0; i < WarningProductsState.PolygonWatches.size() && i < Objects.size();
         ++i)
      if (TShapeObject& object = Objects[i]; object.size() > 1)
        moved |= Assign(object[1].Label.Y, object[0].Label.Y + offset);
    return moved;
  });
}

// ---- County outlines ------------------------------------------------------------------------

std::uint8_t CountyItemKind(std::uint8_t PrimitiveType) {
  // Values 4, 5 and 6 are triangle lists, strips and fans. Other values become plain polylines,
  // whose winding DrawableWinding leaves alone.
  switch (PrimitiveType) {
    case 4: return TShapeItem::KindTriangleList;
    case 5: return TShapeItem::KindTriangleStrip;
    case 6: return TShapeItem::KindTriangleFan;
    default: return TShapeItem::KindPolyline;
  }
}

// Twice the area of the triangle a, b, c, positive when it turns clockwise on the screen (north
// up), the winding the map engine draws; the other winding is culled.
double TriangleTurn(const TMapPoint& A, const TMapPoint& B, const TMapPoint& C) {
  // For A (0,0), B (0,1), C (1,0), which runs north and then back down to the east, this gives 0 *
  // 1 - (-1) * 1 = 1: clockwise, with twice the area of one half.
  return (B.X - A.X) * (B.Y - C.Y) - (A.Y - B.Y) * (C.X - B.X);
}

// The turn of a strip's or fan's triangles together, as the device takes them (a strip's odd
// triangles run the other way). A part's triangles share one winding; their sum tells it where
// single triangles are slivers or lie on one line.
double PartTurn(const TCountyOutlinePart& Part) {
  const std::vector<TMapPoint>& v = Part.Vertices;
  double turn = 0;
  // Writing the bound as i + 2 < size avoids unsigned underflow on short parts. Fewer than three
  // vertices give a turn of 0, which DrawableWinding leaves as it is.
  for (std::size_t i = 0; i + 2 < v.size(); ++i) {
    if (Part.PrimitiveType == 6)
      turn += TriangleTurn(v[0], v[i + 1], v[i + 2]);
    else
      turn +=
          i % 2 ? TriangleTurn(v[i + 1], v[i], v[i + 2]) : TriangleTurn(v[i], v[i + 1], v[i + 2]);
  }
  return turn;
}

// The part's vertices turned so that every triangle is drawn: the outline files do not fix a
// winding. Lists are turned triangle by triangle, fans by their rim, and a strip starts with its
// first vertex twice, which turns all its triangles.
std::vector<TMapPoint> DrawableWinding(const TCountyOutlinePart& Part) {
  std::vector<TMapPoint> v = Part.Vertices;
  if (Part.PrimitiveType == 4) {
    // Swapping the last two corners reverses one triangle without touching its neighbours.
    // Triangles of zero area stay as they are, and one or two vertices left over at the end are
    // not read as a triangle.
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
      if (TriangleTurn(v[i], v[i + 1], v[i + 2]) < 0)
        std::swap(v[i + 1], v[i + 2]);
  } else if ((Part.PrimitiveType == 5 || Part.PrimitiveType == 6) && PartTurn(Part) < 0) {
    // Reversing from the second vertex keeps the fan's hub in first place. For a strip, a b c d
    // becomes a a b c d: the first triangle has no area, and each real one moves on by one place,
    // which swaps odd and even and so its winding. A negative turn implies at least three
    // vertices, so begin() + 1 and front() exist.
    if (Part.PrimitiveType == 6)
      std::reverse(v.begin() + 1, v.end());
    else
      v.insert(v.begin(), v.front());
  }
  return v;
}

// Adds one entry to Objects and one to Bounds, or neither when the county has no outline file, so
// the two lists keep the same length and order.
bool AppendCountyObject(const std::string& FileName, const TWeatherAdvisory& Advisory,
                        std::int32_t AreaCode, TColor Color, TCountyObjects& Result) {
  std::error_code error;
  if (!fs::is_regular_file(FileName, error))
    return false;
  std::vector<TCountyOutlinePart> parts = ParseCountyOutline(ReadFileText(FileName));
  // A file of no part still makes its county's object, holding one empty item: object indexes
  // follow the files that exist.
  TShapeObject object(parts.empty() ? 1 : 0);
  // The box collects degrees, not map units; it is projected only once, when the bounds are
  // stored.
  TCornerBounds box;
  for (const TCountyOutlinePart& part : parts) {
    TShapeItem& item = object.emplace_back();
    for (const TMapPoint& v : DrawableWinding(part)) {
      const TMapPoint p = GeoPointToMap(v, false);
      item.Points.push_back({p.X, p.Y});
      box.Add(v.X, v.Y);
    }
    item.Color = ColorToTriple(Color);
    item.Opacity = CountyOpacity;
    item.Kind = CountyItemKind(part.PrimitiveType);
    item.Visible = true;
    // Tag tells which county the item outlines, and Group carries the event number that
    // ApplyAdvisoryFilter hands to the AdvisoryShown link.
    item.Tag = AreaCode;
    item.Group = Advisory.Event;
  }
  Result.Objects.push_back(std::move(object));
  // Each edge is projected by itself with 0 for the other coordinate, which relies on map X
  // depending on longitude alone and map Y on latitude alone. An outline without vertices gets
  // default extents, as its box still holds the starting limits.
  Result.Bounds.push_back(box.West > box.East
                              ? TMapExtents{}
                              : TMapExtents{GeoToMap(box.West, 0).X, GeoToMap(0, box.South).Y,
                                            GeoToMap(box.East, 0).X, GeoToMap(0, box.North).Y});
  return true;
}

std::string CountiesProgressText(int N, int Count) {
  return "Processing " + std::to_string(N) + " out of " + std::to_string(Count);
}

// The county outline loader: builds the objects of the advisories of one feed on a thread of its
// own, reports progress on the main thread and leaves its result for the main thread to take.
class TCountiesLoader {
public:
  // Destroying a std::thread that is still joinable ends the program, so the destructor has to
  // join it.
  ~TCountiesLoader() { Stop(); }

  // The thread handle and done_ together give three states: not joinable is idle, joinable without
  // done_ is running, and joinable with done_ means a result waits for Take.
  bool Running() const { return thread_.joinable() && !done_; }
  bool HasResult() const { return thread_.joinable() && done_; }

  void Start(std::vector<TWeatherAdvisory> Advisories, std::string Folder,
             std::function<TColor(int)> Color) {
    // An earlier thread is joined before the flags and members are reused, so only one thread at a
    // time works on them. From here until the join the new thread reads advisories_ and writes
    // result_ without a lock, and other code must leave both alone.
    Stop();
    cancel_ = false;
    done_ = false;
    advisories_ = std::move(Advisories);
    thread_ = std::thread([this, folder = std::move(Folder), color = std::move(Color)] {
      const int count = int(advisories_.size());
      result_ = LoadCountyObjects(
          advisories_, folder, color,
          [&](int N) {
            // The inner call captures N and count by reference, so it depends on RunOnMainThread
            // not returning while the call may still run. Passing cancel_ lets Stop end that wait.
            RunOnMainThread(
                [&] { SetStatus(CountyAdvisoriesItem, CountiesProgressText(N, count)); }, &cancel_);
          },
          &cancel_);
      // Set after result_ is complete, as HasResult lets the main thread take it, and before the
      // callback below, so that a refresh started from the callback already finds the result.
      done_ = true;
      RunOnMainThread(
          [] {
            if (WarningLinks.CountiesLoaderRunning)
              WarningLinks.CountiesLoaderRunning(false);
          },
          &cancel_);
    });
  }

  // The advisories and their objects, once the thread has ended; the loader is idle afterwards.
  std::pair<std::vector<TWeatherAdvisory>, TCountyObjects> Take() {
    // Joining matters even when done_ is set, since the thread may still be in its closing
    // callback. Call this only when HasResult is true: Stop also cancels, so an earlier call would
    // return a list of objects cut short.
    Stop();
    return {std::move(advisories_), std::move(result_)};
  }

  void Stop() {
    // The order prevents a deadlock. The loader may be waiting for the main thread, which is about
    // to block in join; the flag has to be set first and the waiters woken next, so that the
    // loader sees the cancellation and runs to its end.
    cancel_ = true;
    WakeMainThreadWaiters();
    if (thread_.joinable())
      thread_.join();
  }

private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::vector<TWeatherAdvisory> advisories_;
  TCountyObjects result_;
};

// Defined after WarningLinks and WarningProductsState, so at exit it is destroyed before them and
// its thread is joined while the links still exist.
TCountiesLoader CountiesLoader;

// ---- Branches -------------------------------------------------------------------------------

std::string WarningsFolder(const TWeatherProductCategoryItem& Item) {
  // For warnings and watches CacheFile is a prefix to which file names are joined; for the county
  // and statement feeds it is the file itself.
  return Item.CacheFile + "advisories/warnings/";
}

TFileDownloadRequest Request(std::string Url, std::string File, bool Visible) {
  TFileDownloadRequest request;
  request.URL = std::move(Url);
  request.LocalFile = std::move(File);
  request.Visible = Visible;
  return request;
}

void StartBatch(TFileDownloadRequestArray Requests, int Item) {
  // Only the last request of the batch names the category and item. Requests must not be empty,
  // since back() has no element then; RequestWarnings returns early in that case.
  Requests.back().Category = WarningsCategory;
  Requests.back().Item = Item;
  DownloadFiles(Requests, true);
}

// The listing is recent enough to judge by: written after the start of the current hour.
bool FreshIndex(const std::string& IndexFile) {
  using namespace std::chrono;
  std::error_code error;
  const auto written = fs::last_write_time(IndexFile, error);
  if (error)
    return false;
  const auto now = system_clock::now();
  const auto sinceHourStart = now - floor<hours>(now);
  // The file clock and the system clock may count from different epochs, so only the time elapsed
  // since the hour began is carried over. At 14:20 that is 20 minutes: a listing written at 14:05
  // counts as fresh, one from 13:59 does not. A missing listing is not fresh.
  return written > fs::file_time_type::clock::now() - sinceHourStart;
}

void RequestWarnings(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const std::string folder = WarningsFolder(Item);
  std::error_code error;
  fs::create_directories(folder, error);
  // The legacy source is one shapefile in three parts and knows no hours, so it returns before any
  // of the hourly bookkeeping below.
  if (WarningSettingOn(Item, LegacyMode)) {
    TFileDownloadRequestArray requests;
    for (const char* extension : {".shp", ".shx", ".dbf"})
      requests.push_back(
          Request(ServiceUrl("gis", std::string("/regsci/gis/shapefiles/allwarn") + extension),
                  folder + "warnings" + extension, Call.Visible));
    StartBatch(std::move(requests), WarningsItem);
    return;
  }
  const TDateTime now = NowUTC();
  const int hour = DecodeCivilTime(now).Hour;
  // File names count hours back from now, so when the UTC hour changes every file stands for a
  // different hour and all seven are fetched. At 14 UTC w0 is hour 14 and w6 is hour 8. Within the
  // same hour only w0 can have grown and is fetched again.
  const bool wholeArchive =
      WarningProductsState.LastWarningsHour != hour || WarningProductsState.LastWarningsHour < 0;
  TFileDownloadRequestArray requests;
  for (int k = 0; k < (wholeArchive ? ArchiveHours : 1); ++k) {
    const std::string file = folder + "w" + std::to_string(k) + ".txt";
    // The old file held another hour under this name; without the removal, a failed download would
    // leave it to be read as the new one.
    if (wholeArchive)
      fs::remove(file, error);
    requests.push_back(Request(ServiceUrl("warnings", WarningsArchivePath(AddHours(now, -k))), file,
                               Call.Visible));
  }
  const std::string indexFile = Item.CacheFile + "warnings_index";
  if (WarningLinks.WarningsIndexRequested && WarningLinks.WarningsIndexRequested() &&
      FreshIndex(indexFile)) {
    const std::string listing = ReadFileText(indexFile);
    // Drops the hours the server's listing does not name, which saves requests that would bring
    // back an error page. Without a fresh listing all requests stay.
    std::erase_if(requests, [&](const TFileDownloadRequest& R) {
      return !WarningsIndexLists(listing, R.URL);
    });
  }
  WarningProductsState.LastWarningsHour = hour;
  if (requests.empty()) {
    // Nothing to fetch: the item is done until its next refresh.
    SetStatus(WarningsItem, NoWarningsStatus);
    Item.Busy = false;
    Item.LastTick = TickCount64();
    Call.SkipFinishingSteps = true;
    return;
  }
  StartBatch(std::move(requests), WarningsItem);
}

// The warnings left out go to the console, one line each.
void LogWarningProblems(const std::vector<std::string>& Problems) {
  for (const std::string& problem : Problems)
    std::cerr << "Warnings: " + problem + "\n";
}

// Replaces PolygonWarnings and then builds the objects from that same list, because each object's
// Tag is an index into it; neither may be reordered or replaced alone. The 0 given as statement
// colour does not last, as the settings applied afterwards recolour every warning that has
// objects.
void BuildWarnings(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  const TFeedClock clock = CurrentFeedClock();
  std::vector<std::string> problems;
  WarningProductsState.PolygonWarnings =
      WarningSettingOn(Item, LegacyMode)
          ? LoadLegacyWarnings(WarningsFolder(Item), clock, &problems)
          : ParseWarningTexts(ReadHourlyWarningTexts(WarningsFolder(Item)), clock, &problems);
  LogWarningProblems(problems);
  BuildWarningsLayer(layer, WarningProductsState.PolygonWarnings, 0, WarningLinks.WarningLabelFont);
  // The user's colours and hidden kinds hold before the layer is registered and fades in.
  Item.SettingsProc = [&Item] { ApplyWarningDisplaySettings(Item); };
  Item.SettingsProc();
  // The callbacks set here keep references to the state's list and counter, so the list is passed
  // as the state member and not as a local copy.
  ExpireAsDrawn(layer, WarningProductsState.PolygonWarnings, WarningsExpiryPeriod,
                WarningProductsState.WarningsExpiryCounter);
  PresentProductLayer(Item, Call);
}

bool UsesAviationWatches(const TWeatherProductCategoryItem& Item) {
  return WarningSettingOn(Item, "Use Aviation Watches");
}

void RequestWatches(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  // Both sources are stored under the same file name, so the name says nothing about the format;
  // BuildWatches chooses its parser by the same setting.
  const std::string url = UsesAviationWatches(Item)
                              ? ServiceUrl("tgftp", "/pub/data/raw/ww/wwus60.kwns.sev.spc.txt")
                              : ServiceUrl("spc", "/watches.xml");
  DownloadFile(url, Item.CacheFile + "watches.xml", true, WarningsCategory, WatchesItem,
               Call.Visible, {}, false);
}

void BuildWatches(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  const std::string text = ReadFileText(Item.CacheFile + "watches.xml");
  const TFeedClock clock = CurrentFeedClock();
  // A feed that is no document raises before anything is replaced.
  std::vector<TPolygonWatch> watches =
      UsesAviationWatches(Item) ? ParseWatchBulletin(text, clock) : ParseWatchFeed(text, clock);
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  // The list is moved into the state before the layer is built from it, as OffsetWatchLabels and
  // ApplyWatchDisplaySettings later match objects to watches by index.
  WarningProductsState.PolygonWatches = std::move(watches);
  BuildWatchesLayer(layer, WarningProductsState.PolygonWatches, Item);
  layer.PreDraw = [&layer] { OffsetWatchLabels(layer); };
  // As for warnings: the user's settings hold from the first frame of the fade-in.
  Item.SettingsProc = [&Item] { ApplyWatchDisplaySettings(Item); };
  Item.SettingsProc();
  PresentProductLayer(Item, Call);
}

// Serves both county advisories and statements, told apart by Call.Item. The download is requested
// as not visible, whatever the call asked.
void RequestFeedItem(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  std::error_code error;
  fs::create_directories(fs::path(Item.CacheFile).parent_path(), error);
  DownloadFile(Item.URL, Item.CacheFile, true, WarningsCategory, Call.Item, false, {}, false);
}

// Puts a feed's advisories and their county objects in place, together, so that object and
// advisory always come from the same feed.
void InstallCounties(TWeatherProductCategoryItem& Item, TMapShapeLayer& Layer,
                     std::vector<TWeatherAdvisory> Advisories, TCountyObjects Counties) {
  // The lock spans the advisories, objects, bounds and opacities, so that no frame is drawn with
  // lists of different lengths or from different feeds.
  LockRendering();
  WarningProductsState.CountyAdvisories = std::move(Advisories);
  Layer.EditObjects() = std::move(Counties.Objects);
  Layer.ObjectBounds = std::move(Counties.Bounds);
  Layer.UseObjectOpacity = true;
  // One opacity for each object, all starting at 1000; the list has to be sized after the new
  // objects are in place.
  Layer.ObjectOpacity.assign(Layer.Objects().size(), 1000);
  UnlockRendering();
  Layer.CullObjects = false;
  Layer.PreDraw = [&Layer] { BlinkCountyAdvisories(Layer); };
  Layer.Animating = [&Layer] { return CountyAdvisoriesBlinking(Layer); };
  Item.LastTick = TickCount64();
  // The filter needs the new objects, and it runs before ShowAtOnce makes the layer visible, so
  // that events the user has hidden do not appear for a moment.
  ApplyAdvisoryFilter(Layer);
  Item.ZIndex = 5;
  Layer.ZIndex = 10;
  ShowAtOnce(Item, CountyAdvisoriesItem);
}

// With asynchronous loading, a feed takes two builds to reach the map: one parses it and starts
// the loader, a later one finds the result and installs it. Until then the layer keeps its former
// contents. The build that installs a result does not read the feed file again.
void BuildCounties(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  if (CountiesLoader.HasResult()) {
    auto [advisories, counties] = CountiesLoader.Take();
    InstallCounties(Item, layer, std::move(advisories), std::move(counties));
    return;
  }
  if (CountiesLoader.Running())
    return;  // the feed that has just arrived is read at the next refresh
  // Every build reads the newest feed, so the advisories never go stale within a run.
  std::vector<TWeatherAdvisory> advisories = ParseCapFeed(ReadFileText(Item.CacheFile));
  if (WarningSettingOn(Item, "Load asynchronously")) {
    CountiesLoader.Start(std::move(advisories), WarningLinks.CountiesFolder,
                         WarningLinks.AdvisoryColor);
    // The loader reports false through RunOnMainThread, so when this build runs on the main thread
    // that report cannot arrive ahead of this true.
    if (WarningLinks.CountiesLoaderRunning)
      WarningLinks.CountiesLoaderRunning(true);
    return;
  }
  // Without the setting the same work is done here, holding the caller until all outlines are
  // read; null means it cannot be cancelled.
  const int count = int(advisories.size());
  TCountyObjects counties = LoadCountyObjects(
      advisories, WarningLinks.CountiesFolder, WarningLinks.AdvisoryColor,
      [count](int N) { SetStatus(CountyAdvisoriesItem, CountiesProgressText(N, count)); }, nullptr);
  InstallCounties(Item, layer, std::move(advisories), std::move(counties));
}

// Statements share the warnings' record type, layer builder and expiry, but have their own list
// and counter and a longer expiry period. Their colour is read from the setting at build time.
void BuildStatements(TWeatherProductCategoryItem& Item, TProductCall& Call) {
  TMapShapeLayer& layer = ProductLayer<TMapShapeLayer>(Item, Call);
  std::vector<std::string> problems;
  WarningProductsState.SignificantWeatherAdvisories =
      ParseStatementsPage(ReadFileText(Item.CacheFile), CurrentFeedClock(), &problems);
  LogWarningProblems(problems);
  BuildWarningsLayer(layer, WarningProductsState.SignificantWeatherAdvisories,
                     ColorSetting(Item, "Color"), WarningLinks.WarningLabelFont);
  ExpireAsDrawn(layer, WarningProductsState.SignificantWeatherAdvisories, StatementsExpiryPeriod,
                WarningProductsState.StatementsExpiryCounter);
  ShowAtOnce(Item, StatementsItem);
}

}  // namespace

void InstallWarningProducts(TWarningProductLinks NewLinks) {
  // The links are replaced before the branches are registered, so a branch that runs finds them in
  // place.
  WarningLinks = std::move(NewLinks);
  RegisterProductBranch(WarningsCategory, WatchesItem, {RequestWatches, BuildWatches});
  RegisterProductBranch(WarningsCategory, WarningsItem, {RequestWarnings, BuildWarnings});
  RegisterProductBranch(WarningsCategory, CountyAdvisoriesItem, {RequestFeedItem, BuildCounties});
  RegisterProductBranch(WarningsCategory, StatementsItem, {RequestFeedItem, BuildStatements});
}

const TWarningProductLinks& WarningProductLinks() { return WarningLinks; }

// The registered branches remain. Each function link is tested before it is called, so with empty
// links settings read as empty text and no progress state is reported.
void UninstallWarningProductLinks() { WarningLinks = {}; }

std::string WarningsArchivePath(TDateTime Hour) {
  const TCivilTime t = DecodeCivilTime(Hour);
  // Pads to two digits so the name has a fixed width: month 3, day 7, hour 5 end the name in
  // 0307_05.
  const auto two = [](int V) { return (V < 10 ? "0" : "") + std::to_string(V); };
  return "/warnings_" + std::to_string(t.Year) + two(t.Month) + two(t.Day) + "_" + two(t.Hour) +
         ".txt";
}

bool WarningsIndexLists(const std::string& Listing, const std::string& ArchivePath) {
  // Only the part after the last slash is compared, so a full URL works as well as a path. Without
  // a slash, find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole text.
  const std::string name = ArchivePath.substr(ArchivePath.find_last_of('/') + 1);
  return Listing.find(name) != std::string::npos;
}

std::string ReadHourlyWarningTexts(const std::string& Folder) {
  const auto hourFile = [&Folder](int K) { return Folder + "w" + std::to_string(K) + ".txt"; };
  // Each file is read into its place in the joined text, which has room for them all.
  std::uintmax_t total = 0;
  // The sizes only serve to reserve memory; a file that is missing counts as 0, and one that grows
  // before it is read merely costs another allocation.
  for (int k = 0; k < ArchiveHours; ++k) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(hourFile(k), error);
    total += error ? 0 : size;
  }
  std::string joined;
  joined.reserve(std::size_t(total));
  for (int k = 0; k < ArchiveHours; ++k) {
    // The start of each file is remembered so that the error page text is sought in that file
    // alone, and a match removes just that file and not the hours before it.
    const std::size_t start = joined.size();
    AppendFileBytes(hourFile(k), joined);
    if (std::string_view(joined).substr(start).find(NotFoundPage) != std::string_view::npos)
      joined.resize(start);
  }
  return joined;
}

void BuildWarningsLayer(TMapShapeLayer& Layer, const std::vector<TPolygonWarning>& List,
                        TColor StatementColor, int LabelFont) {
  // Records that are hidden or have no corners leave an empty object in their place, which keeps
  // object i and record i together. The objects are built before the lock is taken, so rendering
  // waits only for the move.
  std::vector<TShapeObject> objects(List.size());
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i].Shown && !List[i].Points.empty())
      objects[i] = WarningObject(List[i], int(i), StatementColor, LabelFont);
  LockRendering();
  Layer.EditObjects() = std::move(objects);
  UnlockRendering();
}

// Each watch with corners gives two items in a fixed order: the outline with the title label, then
// the corner points with the label of times. OffsetWatchLabels and ApplyWatchDisplaySettings rely
// on that order, and a watch without corners keeps an empty object.
void BuildWatchesLayer(TMapShapeLayer& Layer, const std::vector<TPolygonWatch>& Watches,
                       const TWeatherProductCategoryItem& Item) {
  const bool aviation = UsesAviationWatches(Item);
  std::vector<TShapeObject> objects(Watches.size());
  for (std::size_t i = 0; i < Watches.size(); ++i) {
    const TPolygonWatch& watch = Watches[i];
    if (watch.Points.empty())
      continue;
    const TColorTriple color = ColorToTriple(WatchColor(Item, watch.Kind));
    TShapeItem outline;
    outline.Points = ClosedOutline(watch.Points);
    outline.Kind = TShapeItem::KindPolyline;
    outline.Color = color;
    outline.Size = aviation ? 2.0 : 4.0;
    outline.Antialias = aviation;
    outline.Opacity = 1000;
    outline.Visible = outline.HasLabel = true;
    const TMapPoint centre = BoxOf(watch.Points).CentreOnMap();
    outline.Label.Text = watch.Title;
    outline.Label.X = centre.X;
    outline.Label.Y = centre.Y;
    outline.Label.Color = MakeD3DColor(255, color);
    outline.Label.BoxColor = ColorToD3DColor(0, 255);
    outline.Label.Boxed = true;
    outline.Label.FontIndex = WarningLinks.WatchTitleFont;
    outline.Label.MaxScale = 2.0;
    if (WatchShaded(Item, watch))
      outline.Fill = FilledOutline(outline.Points, TripleToD3DColor(ShadeAlpha(Item), color));
    TShapeItem corners = outline;
    // The copy shares the fill through a shared_ptr; resetting it here lets go of the copy's share
    // only, so the outline keeps its fill and the area is not drawn twice.
    corners.Fill.reset();
    corners.Kind = TShapeItem::KindPoints;
    corners.Size = 2.0;
    corners.Antialias = true;
    corners.Label.Text = "  Effective " + watch.IssuedText + "\r\n  Expires " + watch.ExpiresText;
    // Uses the same offset as OffsetWatchLabels, so the times are already in place before its
    // first run.
    corners.Label.Y = centre.Y + WatchTimesOffsetPixels * MapUnitsPerPixel();
    corners.Label.Color = ColorToD3DColor(0xFFFFFF, 255);
    corners.Label.FontIndex = WarningLinks.WatchTimesFont;
    corners.Label.MaxScale = 1.0;
    objects[i] = {std::move(outline), std::move(corners)};
  }
  LockRendering();
  Layer.EditObjects() = std::move(objects);
  UnlockRendering();
}

void ApplyWarningDisplaySettings(const TWeatherProductCategoryItem& Item) {
  TMapShapeLayer* layer = ItemShapeLayer(Item);
  if (!layer)
    return;
  const bool labels = WarningSettingOn(Item, "Show Text When Zoomed In");
  // The smaller of the two sizes limits the loop, and empty objects are skipped below because they
  // have no second item.
  for (std::size_t i = 0;
       i < WarningProductsState.PolygonWarnings.size() && i < layer->Objects().size(); ++i) {
    TShapeObject& object = layer->EditObjects()[i];
    if (object.size() < 2)
      continue;
    static constexpr std::array<std::pair<const char*, const char*>, 4> kinds{{
        {"Tornado Warning Color", "Show Tornado Warnings"},
        {"Severe Thunderstorm Warning Color", "Show Severe Thunderstorm Warnings"},
        {"Flash Flood Warning Color", "Show Flash Flood Warnings"},
        {"Special Marine Warning Color", "Show Special Marine Warnings"},
    }};
    // The table is indexed by Kind, so its order must match the kind values. Any kind above 3 uses
    // the last row: kind 5 takes the marine colour and switch.
    const auto& [color, show] =
        kinds[std::min<std::size_t>(WarningProductsState.PolygonWarnings[i].Kind, 3)];
    object[1].Color = ColorToTriple(ColorSetting(Item, color));
    // This sets visibility from the settings alone, so a warning that has ended can show again
    // until the next counted pass of ExpirePolygons hides it.
    object[0].Visible = object[1].Visible = WarningSettingOn(Item, show);
    object[1].HasLabel = labels;
  }
  RenderProductFrame();
}

void ApplyWatchDisplaySettings(const TWeatherProductCategoryItem& Item) {
  TMapShapeLayer* layer = ItemShapeLayer(Item);
  if (!layer)
    return;
  const bool labels = WarningSettingOn(Item, "Show Text When Zoomed In");
  for (std::size_t i = 0;
       i < WarningProductsState.PolygonWatches.size() && i < layer->Objects().size(); ++i) {
    TShapeObject& object = layer->EditObjects()[i];
    if (object.size() < 2)
      continue;
    const TPolygonWatch& watch = WarningProductsState.PolygonWatches[i];
    const TColorTriple color = ColorToTriple(WatchColor(Item, watch.Kind));
    const bool shown = WarningSettingOn(
        Item, watch.Kind == 1 ? "Show Severe Thunderstorm Watches" : "Show Tornado Watches");
    for (TShapeItem& item : object) {
      item.Color = color;
      item.Visible = shown;
      item.HasLabel = labels;
    }
    // Only the title takes the watch colour; the label of times keeps the white given when the
    // layer was built.
    object[0].Label.Color = MakeD3DColor(255, color);
    // The fill has its colour and alpha built in, so a changed setting needs a new one; null takes
    // the shading away. It is tesselated before the lock, which then covers only the pointer's
    // replacement.
    const auto fill =
        WatchShaded(Item, watch)
            ? FilledOutline(object[0].Points, TripleToD3DColor(ShadeAlpha(Item), color))
            : nullptr;
    LockRendering();
    object[0].Fill = fill;
    UnlockRendering();
  }
  RenderProductFrame();
}

// Shows or hides each item by the event in its Group; with no AdvisoryShown link everything is
// shown. Objects are hidden, not removed, so bounds and opacities still match them by index.
void ApplyAdvisoryFilter(TMapShapeLayer& Layer) {
  for (TShapeObject& object : Layer.EditObjects())
    for (TShapeItem& item : object)
      item.Visible = !WarningLinks.AdvisoryShown || WarningLinks.AdvisoryShown(item.Group);
  RenderProductFrame();
}

namespace {

// The object's record in List has ended by NowUtc.
bool RecordEnded(const TShapeObject& Object, const std::vector<TPolygonWarning>& List,
                 TDateTime NowUtc) {
  // Object size and Tag range are tested before the list is indexed, which covers empty objects
  // and a list that has become shorter. A record whose end equals NowUtc counts as ended.
  return Object.size() >= 2 && Object[1].Tag >= 0 && std::size_t(Object[1].Tag) < List.size() &&
         List[std::size_t(Object[1].Tag)].Expires <= NowUtc;
}

}  // namespace

// Does its work on every Period-th call only: with 30, at counts 30, 60 and so on. Passing the
// limit sets the count to 0, which is itself a pass, so with 300 the passes at 32700 and at the
// wrap lie 61 calls apart. Period must not be 0, and each list needs its own Counter.
void ExpirePolygons(TMapShapeLayer& Layer, const std::vector<TPolygonWarning>& List, int Period,
                    int& Counter, TDateTime NowUtc) {
  if (++Counter > ExpiryCounterLimit)
    Counter = 0;
  if (Counter % Period != 0)
    return;
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool hidden = false;
    for (TShapeObject& object : Objects) {
      if (!RecordEnded(object, List, NowUtc))
        continue;
      for (TShapeItem& item : object)
        hidden |= Assign(item.Visible, false);
    }
    return hidden;
  });
}

// True from the moment a record with visible items ends until a counted pass of ExpirePolygons
// hides it, so it covers the calls between two passes.
bool EndedRecordShown(const TMapShapeLayer& Layer, const std::vector<TPolygonWarning>& List,
                      TDateTime NowUtc) {
  return std::any_of(Layer.Objects().begin(), Layer.Objects().end(), [&](const TShapeObject& O) {
    return RecordEnded(O, List, NowUtc) &&
           std::any_of(O.begin(), O.end(), [](const TShapeItem& I) { return I.Visible; });
  });
}

// List and Counter are captured by reference and read long after this returns, so pass only
// objects that outlive the layer's callbacks, never locals or temporaries. The time is read anew
// at each call.
void ExpireAsDrawn(TMapShapeLayer& Layer, const std::vector<TPolygonWarning>& List, int Period,
                   int& Counter) {
  Layer.PreDraw = [&Layer, &List, Period, &Counter] {
    ExpirePolygons(Layer, List, Period, Counter, NowUTC());
  };
  Layer.Animating = [&Layer, &List] { return EndedRecordShown(Layer, List, NowUTC()); };
}

// Makes objects in the order of advisories and of the areas within them. Counties without a file
// add none, and a county named by two advisories gets two, so an object's index is not an
// advisory's index. When loading asynchronously this and AdvisoryColor run on the loader's thread.
TCountyObjects LoadCountyObjects(const std::vector<TWeatherAdvisory>& Advisories,
                                 const std::string& Folder,
                                 const std::function<TColor(int)>& AdvisoryColor,
                                 const std::function<void(int)>& Progress,
                                 const std::atomic<bool>* Cancel) {
  TCountyObjects result;
  for (std::size_t n = 0; n < Advisories.size(); ++n) {
    // Cancellation is looked at between advisories, so the one being read is finished first and
    // the result holds what was built so far.
    if (Cancel && *Cancel)
      break;
    const TWeatherAdvisory& advisory = Advisories[n];
    const TColor color = AdvisoryColor ? AdvisoryColor(advisory.Event) : TColor(0);
    for (const std::int32_t code : advisory.Areas)
      AppendCountyObject(Folder + CountyOutlineFileName(code), advisory, code, color, result);
    if (Progress)
      Progress(int(n + 1));
  }
  return result;
}

void StopCountiesLoader() { CountiesLoader.Stop(); }

// Returns the first match when an Id occurs twice, and -1 when there is none. The index holds only
// until InstallCounties or a reset replaces the list.
int CountyAdvisoryIndex(const std::string& Id) {
  const auto found = std::find_if(WarningProductsState.CountyAdvisories.begin(),
                                  WarningProductsState.CountyAdvisories.end(),
                                  [&](const TWeatherAdvisory& A) { return A.Id == Id; });
  return found == WarningProductsState.CountyAdvisories.end()
             ? -1
             : int(found - WarningProductsState.CountyAdvisories.begin());
}

}  // namespace sq

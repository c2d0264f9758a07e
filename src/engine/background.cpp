/*
 * Streams map imagery for the current view and draws it under the data. A manager pass turns the
 * view into wanted tiles; cached files go to a loader thread and the rest onto a request list,
 * from which downloader threads fetch files and decode them. Pixels wait on their tile until the
 * render thread makes a texture of them, and a tile that has left the range for some seconds has
 * its texture queued for release. These threads share the two quadtrees, whose flags are atomics
 * and whose buffers sit behind a lock per tile. The orthoimage takes a separate path, steered by a
 * small state value and handed over as a file.
 */
#include "engine/background.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "engine/draw_primitives.h"
#include "engine/frame.h"
#include "engine/render.h"
#include "engine/vertex_processor.h"
#include "foundations/globals.h"
#include "foundations/path_checks.h"
#include "foundations/numbers.h"
#include "net/http_client.h"
#include "net/services.h"

namespace sq {

TBackgroundState BackgroundState;

void ResetBackgroundState() {
  StopTileManager();
  // The members are atomics, so the struct cannot be assigned as a whole; each default is loaded
  // from a fresh value and stored singly.
  const TImageryChoice initial;
  TImageryChoice& choice = BackgroundState.ImageryChoice;
  choice.Display = initial.Display.load();
  choice.Naip = initial.Naip.load();
  choice.Hro = initial.Hro.load();
  choice.Drg = initial.Drg.load();
}

namespace {

namespace fs = std::filesystem;

const std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int Downloaders = 3;
constexpr int CoarseTexels = 480;  // a coarse tile's image; the last row and column repeat to 512
// The share of a 512-texel texture that a coarse image really fills, 0.9375. The repeated texels
// beyond it give linear filtering a matching neighbour at the image's edge.
constexpr float CoarseFraction = 480.0f / 512.0f;
constexpr int ManagerPeriodMs = 500, DownloaderPauseMs = 150, LoaderPauseMs = 200;
constexpr std::uint32_t KeepTextureMs = 3000, CompactionMs = 5000, OrthoRestMs = 1000;
constexpr std::uint32_t OrthoFirstBackOffMs = 5000, OrthoMaxBackOffMs = 300000;
constexpr int MaxDecodeFailures = 2;  // a corrupt tile is fetched again once, then left out
constexpr const char* OrthoFileName = "ortho_image.jpg";

std::string Fixed3(double Value) { return FormatFloat("0.000", Value); }

// An out-of-range month is clamped rather than rejected: 12 gives "Dec" and -1 gives "Jan".
const char* MonthName(int Month) { return MonthNames[std::size_t(std::clamp(Month, 0, 11))]; }

struct TTileBox {
  double West, South, East, North;
};
// Turns tile coordinates back into degrees. The west root (360, 180, 256) becomes west -180, south
// -166, east 76, north 90, so a box may reach past the pole or the date line.
TTileBox BoxOf(const TTileSpec& Tile) {
  return {180.0 - Tile.X, Tile.Y - 90.0 - Tile.Size, 180.0 - Tile.X + Tile.Size, Tile.Y - 90.0};
}

// A JPEG of the expected size as device colours; coarse tiles repeat their last row and column
// and make pure black transparent. Empty when the file does not decode or has another size.
std::unique_ptr<std::uint32_t[]> DecodeTile(const std::string& File, bool Leaf) {
  QImage image;
  if (!image.load(QString::fromStdString(File), "JPG"))
    return nullptr;
  const int expected = Leaf ? TileTexels : CoarseTexels;
  if (image.width() != expected || image.height() != expected)
    return nullptr;
  image = image.convertToFormat(QImage::Format_RGB32);
  auto pixels = std::make_unique<std::uint32_t[]>(std::size_t(TileTexels) * TileTexels);
  for (int row = 0; row < TileTexels; ++row) {
    // Clamping the row makes rows 480 to 511 of a coarse tile copies of row 479; the column index
    // below works the same way. For a leaf the clamp changes nothing.
    const auto* source =
        reinterpret_cast<const std::uint32_t*>(image.constScanLine(std::min(row, expected - 1)));
    std::uint32_t* target = pixels.get() + std::size_t(row) * TileTexels;
    for (int column = 0; column < TileTexels; ++column) {
      // The top byte is masked off first, so that black compares equal to 0 whatever alpha the
      // image carried.
      const std::uint32_t rgb = source[std::min(column, expected - 1)] & 0x00FFFFFFu;
      target[column] = (!Leaf && rgb == 0) ? 0u : (0xFF000000u | rgb);
    }
  }
  return pixels;
}

// True longitude and latitude of a panel pixel.
TMapPoint ScreenToGeo(int X, int Y) {
  const TMapPoint world = ScreenToMap(X, Y, 0, false);
  return MapToGeo(world.X, -world.Y, false);
}

}  // namespace

// ---- Geometry, names and addresses -----------------------------------------------------------

std::vector<TTileSpec> ChildSpecs(const TTileSpec& Tile, bool BmngOnly) {
  // Halves the tile towards smaller X and Y, that is east and south. The west root yields
  // 128-degree quarters at (360, 180), (232, 180), (360, 52) and (232, 52). A quarter may lie off
  // the globe, as X = -24 does under the east root; it is still listed but gets no children of its
  // own.
  const float half = Tile.Size / 2;
  if (Tile.X <= 0 || Tile.Y <= 0 || half < (BmngOnly ? 1.0f : 0.25f))
    return {};
  const bool leaf = half < 2;
  return {{Tile.X, Tile.Y, half, leaf},
          {Tile.X - half, Tile.Y, half, leaf},
          {Tile.X, Tile.Y - half, half, leaf},
          {Tile.X - half, Tile.Y - half, half, leaf}};
}

// Counts by the same rule that builds the tree, so quarters off the globe count as one tile each.
std::int64_t CountTreeTiles(const TTileSpec& Root, bool BmngOnly) {
  std::int64_t count = 1;
  for (const TTileSpec& child : ChildSpecs(Root, BmngOnly))
    count += CountTreeTiles(child, BmngOnly);
  return count;
}

// A span of 60 degrees on 1200 pixels gives 60 / 1200 * 480 = 24, whose log2 of 4.58 is cut to 4:
// tiles of 16 degrees. The cut is towards zero, so -1.7 becomes -1. The result is not clamped
// here, because Cycle reads a value below -1 as the sign to arm the orthoimage. An empty panel or
// a span that is zero, negative or NaN gives the coarsest level, 7.
int TileLevel(double LonSpan, int PanelWidth) {
  if (PanelWidth <= 0 || !(LonSpan > 0))
    return 7;
  return int(std::trunc(std::log2(LonSpan / PanelWidth * CoarseTexels)));
}

// Tile corners and sizes are multiples of 0.25 degrees at the finest, so three decimals name each
// tile exactly. The month matters above 1 degree and the Drg choice at 1 degree and below.
std::string TileCacheFileName(const TTileSpec& Tile, int Month, bool Drg) {
  const std::string folder = Tile.Size > 1 ? std::string(MonthName(Month)) + "/"
                             : Drg         ? "DRG/"
                                           : "LS/";
  return folder + "X" + Fixed3(Tile.X) + "Y" + Fixed3(Tile.Y) + "W" + Fixed3(Tile.Size) + ".jpg";
}

// The box is listed west, south, east, north. The 16-degree tile at X = 280, Y = 132 asks for
// -100,26,-84,42. Tiles of 2 degrees and more lie on whole degrees, so rounding loses nothing
// there; smaller ones need the decimals.
std::string TileUrl(const TTileSpec& Tile, int Month, bool Drg) {
  const TTileBox box = BoxOf(Tile);
  const auto joined = [&](auto Format) {
    return Format(box.West) + "," + Format(box.South) + "," + Format(box.East) + "," +
           Format(box.North);
  };
  if (Tile.Size >= 2)
    return ServiceUrl(
        "imagery-wms",
        "/wms.cgi?request=GetMap&layers=BMNG&srs=EPSG:4326&format=image/jpeg&styles=" +
            std::string(MonthName(Month)) + "&width=480&height=480&bbox=" +
            joined([](double V) { return std::to_string(std::lround(V)); }));
  if (Drg)
    return ServiceUrl("imagery-arcgis",
                      "/ArcGIS/rest/services/DRG/TNM_Digital_Raster_Graphics/MapServer/export?"
                      "bboxSR=4326&layers=&layerdefs=&imageSR=4326&format=jpg&transparent=false"
                      "&dpi=&time=&layerTimeOptions=&f=image&size=512,512&bbox=" +
                          joined(Fixed3));
  return ServiceUrl("imagery-wms",
                    "/wms.cgi?request=GetMap&layers=global_mosaic&srs=EPSG:4326&format=image/jpeg"
                    "&styles=&width=512&height=512&bbox=" +
                        joined(Fixed3));
}

std::string OrthoImageUrl(double West, double South, double East, double North, int Width,
                          int Height, bool Naip, bool Hro, bool Drg) {
  // The three choices are separate flags and can be set together, so the order of the tests
  // decides: Drg suppresses the image, then Hro wins over Naip.
  if (Drg)
    return {};
  const std::string view = "&bbox=" + FloatToStr(West) + "," + FloatToStr(South) + "," +
                           FloatToStr(East) + "," + FloatToStr(North) +
                           "&size=" + std::to_string(Width) + "," + std::to_string(Height);
  if (Hro)
    return ServiceUrl("imagery-arcgis",
                      "/ArcGIS/rest/services/Orthoimagery/USGS_EDC_Ortho_HRO/MapServer/export?"
                      "f=image&bboxSR=4326&imageSR=4326&transparent=true&format=jpg" +
                          view);
  if (Naip)
    return ServiceUrl("imagery-arcgis",
                      "//ArcGIS/rest/services/Orthoimagery/USGS_EDC_Ortho_NAIP/ImageServer/"
                      "exportImage?f=image&bboxSR=4326&imageSR=4326&format=jpg" +
                          view);
  return {};
}

// ---- Tiles ------------------------------------------------------------------------------------

TQuadTile::TQuadTile(const TTileSpec& Spec, std::int32_t TileId)
    : Leaf(Spec.Leaf), Id(TileId), X(Spec.X), Y(Spec.Y), Size(Spec.Size) {
  // The part of the tile that lies on the globe. The east root has X = 104 and Size = 256, so
  // FracX is 0.40625; its extents are cut to that share, and the same share of the texture is
  // shown.
  FracX = std::min(1.0f, X / Size);
  FracY = std::min(1.0f, Y / Size);
  if (OnGlobe()) {
    const TMapPoint a = GeoPointToMap({180.0 - X, 90.0 - Y, 0}, true);
    const TMapPoint b = GeoPointToMap({180.0 - X + Size, 90.0 - Y + Size, 0}, true);
    Extents = {a.X, a.Y, a.X + (b.X - a.X) * FracX, a.Y + (b.Y - a.Y) * FracY};
  }
  if (Leaf) {
    // A leaf image fills all 512 texels, so it needs no coarse scaling. A leaf on the globe also
    // has X and Y that are multiples of its size, so the globe's edge never cuts it.
    FracX = FracY = 1;
  } else {
    // Applied after the extents are set, since it corrects texture coordinates and not the place
    // on the map. For the east root, 0.40625 becomes about 0.381.
    FracX *= CoarseFraction;
    FracY *= CoarseFraction;
  }
}

TQuadTile::~TQuadTile() = default;

// ---- Manager ----------------------------------------------------------------------------------

// The view in degrees as one pass sees it.
struct TTileManager::TViewSpans {
  double LatSpan, LonSpan, LatTop, LonLeft;
  int Level;
  std::uint32_t Now;

  // The request range of the wanted level, widened by Margin tiles on every side.
  struct TRange {
    double XL, XR, YT, YB;
  };
  // X falls towards the east, so XL is the larger bound and XR the smaller. At level 4 (s = 16),
  // with LonLeft -100, LonSpan 60 and Margin 2, XL is 272 + 32 = 304. XR starts from that widened
  // XL: 244 is cut to 240, less 32 gives 208. The view itself runs from 280 down to 220.
  TRange Range(double Size, int Margin) const {
    const double s = std::ldexp(1.0, Level);
    // Tiles are chosen by a corner strictly inside the range. With at least 2.5 degrees, even a
    // very close view holds corners of the 0.5, 1 and 2 degree tiles wanted at level -1.
    const double lonSpan = std::max(LonSpan, 2.5), latSpan = std::max(LatSpan, 2.5);
    TRange r;
    r.XL = s * std::trunc((180 - LonLeft) / s) + Margin * s;
    r.XR = s * std::trunc((r.XL - lonSpan) / s) - Margin * s;
    r.YT = s * std::trunc((LatTop + 90) / s) + Margin * s;
    r.YB = s * std::trunc((r.YT - latSpan) / s) - Margin * s;
    if (r.XR <= -Size)
      r.XR = 0;
    if (r.YB <= -Size)
      r.YB = 0;
    return r;
  }
  // Accepts three sizes: level 4 takes 16, 32 and 64 degrees. The coarser two stand in until the
  // finer ones are ready.
  bool WantedSize(float Size) const {
    const double s = std::ldexp(1.0, Level);
    return s <= Size && Size <= 4 * s;
  }
};

namespace {

// At least one corner of the tile lies strictly inside the range.
template <typename Range>
bool CornerInside(const TQuadTile& Tile, const Range& R) {
  for (const float x : {Tile.X, Tile.X - Tile.Size})
    for (const float y : {Tile.Y, Tile.Y - Tile.Size})
      if (R.XR < x && x < R.XL && R.YB < y && y < R.YT)
        return true;
  return false;
}

// The tile's square overlaps the range: its children may have a corner inside.
template <typename Range>
bool Overlaps(const TQuadTile& Tile, const Range& R) {
  return Tile.X - Tile.Size < R.XL && Tile.X > R.XR && Tile.Y - Tile.Size < R.YT && Tile.Y > R.YB;
}

// False while the children are unbuilt, which keeps the parent wanted. The acquire load pairs with
// the release store in EnsureChildren, so once the flag is seen all four pointers can be followed.
bool AllChildren(const TQuadTile& Tile, bool (*Test)(const TQuadTile&)) {
  if (!Tile.ChildrenBuilt.load(std::memory_order_acquire))
    return false;
  return std::all_of(std::begin(Tile.Children), std::end(Tile.Children),
                     [&](const std::unique_ptr<TQuadTile>& Child) { return Test(*Child); });
}

}  // namespace

TTileManager::TTileManager(const TImageryStart& Start) : start_(Start) {
  // The trees and cache folders come before the threads, which walk the roots and write into the
  // folders as soon as they run.
  west_ = MakeTile(WestRootSpec);
  east_ = MakeTile(EastRootSpec);
  for (const char* folder : {"DRG", "LS", MonthName(start_.Month)}) {
    std::error_code error;
    // The error code overload keeps a failure to create a folder from throwing out of the
    // constructor.
    fs::create_directories(start_.TileFolder + folder, error);
  }
  threads_.emplace_back([this] { ManagerLoop(); });
  for (int i = 0; i < Downloaders; ++i)
    threads_.emplace_back([this, i] { DownloaderLoop(i); });
  threads_.emplace_back([this] { LoaderLoop(); });
}

TTileManager::~TTileManager() {
  // Also cancels running downloads, since their requests point at this flag; the joins below then
  // need not wait for whole transfers.
  stop_ = true;
  {
    // Notifying under the lock avoids a lost wake-up: a thread that tested stop_ just before it
    // was set still holds this lock until it is really waiting.
    std::lock_guard lock(sleepLock_);
    wake_.notify_all();
  }
  for (std::thread& thread : threads_)
    thread.join();
  if (orthoFetch_.joinable())  // started only by the manager, which has ended
    orthoFetch_.join();
}

std::unique_ptr<TQuadTile> TTileManager::MakeTile(const TTileSpec& Spec) {
  return std::make_unique<TQuadTile>(Spec, std::int32_t(tileCounter_++));
}

// Children are built only where the wanted level lies below the tile and the tile reaches into
// the keep range (the wider of the two), so the tree grows where the user looks.
void TTileManager::EnsureChildren(TQuadTile& Tile, const TViewSpans& View) {
  // A relaxed load is enough, as the manager's own pass is what sets this flag.
  if (Tile.ChildrenBuilt.load(std::memory_order_relaxed))
    return;
  const std::vector<TTileSpec> specs = ChildSpecs(Tile.Spec(), start_.BmngOnly);
  // Stops the tree at the wanted level: at level 4 a 16-degree tile would get 8-degree children,
  // so none are built.
  if (specs.empty() || specs[0].Size < std::ldexp(1.0, View.Level) ||
      !Overlaps(Tile, View.Range(specs[0].Size, 3)))
    return;
  for (std::size_t i = 0; i < 4; ++i)
    Tile.Children[i] = MakeTile(specs[i]);
  // Published after all four pointers are set; the loader and render threads may descend from this
  // moment.
  Tile.ChildrenBuilt.store(true, std::memory_order_release);
}

// Leaves drop out above level 1, and DrawTile applies the same limit. Cycle must therefore store
// level_ before it starts the passes.
bool TTileManager::Participates(const TQuadTile& Tile) const {
  return Tile.OnGlobe() && (!Tile.Leaf || level_ <= 1);
}

void TTileManager::RequestTiles(TQuadTile& Tile, const TViewSpans& View) {
  // Cleared before any early return, so a tile that no longer takes part cannot keep the marks of
  // an earlier pass.
  Tile.InView = false;
  Tile.LoadRequested = false;
  if (!Participates(Tile))
    return;
  EnsureChildren(Tile, View);
  // Children go first, because the test below needs their InView from this same pass.
  if (Tile.ChildrenBuilt)
    for (auto& child : Tile.Children)
      RequestTiles(*child, View);
  if (!View.WantedSize(Tile.Size))
    return;
  // Once all four quarters are decoded and in view they cover this tile, so it stays out of view
  // and is not drawn beneath them.
  if (AllChildren(Tile, [](const TQuadTile& C) { return C.Ready && C.InView; }))
    return;
  if (!CornerInside(Tile, View.Range(Tile.Size, 2)))
    return;
  Tile.InView = true;
  {
    std::lock_guard lock(Tile.Lock);
    if (Tile.Texture || Tile.Pixels)
      return;
  }
  if (Tile.DecodeFailures >= MaxDecodeFailures)
    return;
  if (PathExists(start_.TileFolder +
                 TileCacheFileName(Tile.Spec(), start_.Month, BackgroundState.ImageryChoice.Drg))) {
    tileArrived_ = true;
    Tile.LoadRequested = true;
    return;
  }
  std::lock_guard lock(requestsLock_);
  // Finished requests count as duplicates too. A failed tile thus stays blocked until
  // CompactRequests drops its entry, which spaces out the retries.
  if (std::none_of(requests_.begin(), requests_.end(),
                   [&](const TTileRequest& R) { return R.Tile->Id == Tile.Id; }))
    requests_.push_back({&Tile, false});
}

// Repeats the choice of RequestTiles with a margin of 3 instead of 2, so tiles near the edge of
// the view keep their textures when the map moves a little.
void TTileManager::MarkKeptTiles(TQuadTile& Tile, const TViewSpans& View) {
  Tile.InRange = false;
  if (!Participates(Tile))
    return;
  if (Tile.ChildrenBuilt)
    for (auto& child : Tile.Children)
      MarkKeptTiles(*child, View);
  if (View.WantedSize(Tile.Size) &&
      !AllChildren(Tile, [](const TQuadTile& C) { return C.Ready && C.InRange; }) &&
      CornerInside(Tile, View.Range(Tile.Size, 3))) {
    Tile.InRange = true;
    Tile.LastSeen = View.Now;
  }
  // The unsigned difference stays right when the tick counter wraps round. While a frame is
  // drawing its tiles, nothing is queued.
  if (releasePaused_ || Tile.InRange || View.Now - Tile.LastSeen <= KeepTextureMs)
    return;
  {
    std::lock_guard lock(Tile.Lock);
    if (!Tile.Texture)
      return;
  }
  {
    std::lock_guard lock(releaseLock_);
    // A tile can stay queued over several passes if the render thread has not emptied the queue,
    // so it is added once.
    if (std::find(releaseQueue_.begin(), releaseQueue_.end(), &Tile) == releaseQueue_.end())
      releaseQueue_.push_back(&Tile);
  }
  CancelRequestsOf(Tile);
}

// Entries are marked rather than erased; a marked one is passed over by the downloaders and goes
// at the next compaction.
void TTileManager::CancelRequestsOf(const TQuadTile& Tile) {
  std::lock_guard lock(requestsLock_);
  for (TTileRequest& request : requests_)
    if (request.Tile->Id == Tile.Id)
      request.Done = true;
}

void TTileManager::Cycle() {
  const TViewSnapshot snapshot = CurrentViewSnapshot();
  const int width = snapshot.PanelWidth, height = snapshot.PanelHeight;
  if (width <= 0 || height <= 0)
    return;
  const TMapPoint topLeft = ScreenToGeo(0, 0), topRight = ScreenToGeo(width, 0),
                  bottomLeft = ScreenToGeo(0, height);
  TViewSpans view;
  view.LonLeft = topLeft.X;
  view.LonSpan = topRight.X - topLeft.X;
  view.LatTop = topLeft.Y;
  view.LatSpan = topLeft.Y - bottomLeft.Y;
  view.Now = EngineTickCount();

  // The unclamped level is tested first. A span of 0.5 degrees on 1200 pixels gives 0.2, so level
  // -2, and arms the orthoimage. The exchange succeeds from idle alone, so an image already
  // requested for this view is not requested again.
  int level = TileLevel(view.LonSpan, width);
  if (level < -1) {
    level = -1;
    int idle = -1;
    orthoState_.compare_exchange_strong(idle, 0);
  } else {
    orthoState_ = -1;
  }
  const bool zoomedIn = level <= -1;
  // exchange returns the old value, so a redraw is asked for when the switch flips and not at
  // every pass.
  if (zoomedIn_.exchange(zoomedIn) != zoomedIn)
    drawChanged_ = true;
  // Waits for the view to rest, for an earlier fetch to end and for the back-off after a failure
  // to run out.
  if (orthoState_ == 0 && !start_.BmngOnly && !orthoPending_ &&
      view.Now - snapshot.ViewChangeTick >= OrthoRestMs && view.Now >= orthoRetryAfter_)
    RequestOrthoImage();
  // At level 7 the wanted sizes start at 128 degrees, so the roots of 256 and their quarters both
  // still qualify.
  view.Level = std::min(level, 7);
  if (level_.exchange(view.Level) != view.Level)
    drawChanged_ = true;

  for (TQuadTile* root : {west_.get(), east_.get()}) {
    // Both passes run on a root in turn, since LoadTile accepts a tile when InView and InRange are
    // both set.
    RequestTiles(*root, view);
    MarkKeptTiles(*root, view);
  }
  ReportWhenNoTileArrived();
  // Compaction waits until no downloader is busy. The time moves on when there was a list to
  // compact, so an empty list does not delay the next one.
  if (!AnyDownloaderBusy() && view.Now - lastCompaction_ >= CompactionMs && CompactRequests())
    lastCompaction_ = view.Now;
}

// Tiles that fail keep no file and are asked for again later, so the map alone never says why
// it stays without imagery: once every tile of the first requests has failed and none has come
// from the disk cache, the user is told. Checked before compaction re-arms the failed requests.
void TTileManager::ReportWhenNoTileArrived() {
  // Pending before running: a claim moves a request from one to the other under the lock.
  if (noTileReported_ || PendingRequests() > 0 || fetchesRunning_ > 0 || tileArrived_)
    return;
  std::string error;
  {
    std::lock_guard lock(fetchErrorLock_);
    error = firstFetchError_;
  }
  if (error.empty())
    return;
  noTileReported_ = true;
  ShowMessage("No background imagery could be downloaded: " + error + ".");
}

bool TTileManager::CompactRequests() {
  std::lock_guard lock(requestsLock_);
  if (requests_.empty())
    return false;
  std::erase_if(requests_, [](const TTileRequest& R) { return R.Done; });
  return true;
}

bool TTileManager::AnyDownloaderBusy() const {
  return std::any_of(std::begin(busy_), std::end(busy_), [](const auto& B) { return B.load(); });
}

std::size_t TTileManager::PendingRequests() {
  std::lock_guard lock(requestsLock_);
  return std::size_t(std::count_if(requests_.begin(), requests_.end(),
                                   [](const TTileRequest& R) { return !R.Done; }));
}

// The view's corners are kept for the renderer; the image is fetched only over the contiguous
// United States, on a thread of its own so that the tile passes go on meanwhile.
void TTileManager::RequestOrthoImage() {
  const TViewSnapshot snapshot = CurrentViewSnapshot();
  const TMapPoint bottomLeft = ScreenToGeo(0, snapshot.PanelHeight),
                  topRight = ScreenToGeo(snapshot.PanelWidth, 0);
  {
    std::lock_guard lock(orthoLock_);
    orthoCorners_[0] = bottomLeft;
    orthoCorners_[1] = topRight;
  }
  const double west = bottomLeft.X, south = bottomLeft.Y, east = topRight.X, north = topRight.Y;
  // The view must lie wholly between the two longitudes but need only touch the latitude band from
  // 24 to 50. The negated form also turns away NaN corners.
  if (!(west >= -125 && east <= -66.8 && south <= 50 && north >= 24))
    return;
  const std::string url =
      OrthoImageUrl(west, south, east, north, snapshot.PanelWidth, snapshot.PanelHeight,
                    BackgroundState.ImageryChoice.Naip, BackgroundState.ImageryChoice.Hro,
                    BackgroundState.ImageryChoice.Drg);
  // Returning here leaves the state armed, so a source chosen later is picked up by a following
  // pass.
  if (url.empty())
    return;
  // Set before the thread starts; otherwise the next pass could try to start a second fetch.
  orthoPending_ = true;
  orthoState_ = 1;
  if (orthoFetch_.joinable())  // the previous fetch has ended: it cleared orthoPending_
    orthoFetch_.join();
  orthoFetch_ = std::thread([this, url] { FetchOrthoImage(url); });
}

// A failed fetch is tried again later, waiting longer each time.
void TTileManager::FetchOrthoImage(const std::string& Url) {
  THttpRequest request;
  request.Url = Url;
  request.Cancel = &stop_;
  if (HttpFetchToFile(request, start_.OrthoFolder + OrthoFileName).Ok) {
    orthoBackOff_ = 0;
    // Set before drawChanged_, so a frame prompted by the change finds the image announced.
    orthoArrived_ = true;
    drawChanged_ = true;
  } else {
    // The waits run 5, 10, 20, 40, 80 and 160 seconds, then stay at 300.
    const std::uint32_t backOff =
        std::min(orthoBackOff_ ? orthoBackOff_ * 2 : OrthoFirstBackOffMs, OrthoMaxBackOffMs);
    orthoBackOff_ = backOff;
    orthoRetryAfter_ = EngineTickCount() + backOff;
    int requested = 1;
    // Re-arms when the state is still "requested". If the view changed or zoomed out meanwhile it
    // is -1, and that is left alone.
    orthoState_.compare_exchange_strong(requested, 0);
  }
  // Must stay the last step: once it is clear, the manager may join this thread and start another.
  orthoPending_ = false;
}

// ---- Workers ----------------------------------------------------------------------------------

bool TTileManager::SleepFor(int Milliseconds) {
  std::unique_lock lock(sleepLock_);
  // The clamp covers a pass that outlasts its period, which gives a negative wait.
  wake_.wait_for(lock, std::chrono::milliseconds(std::max(Milliseconds, 0)),
                 [this] { return stop_.load(); });
  return !stop_;
}

void TTileManager::ManagerLoop() {
  do {
    const std::uint32_t start = EngineTickCount();
    Cycle();
    // The time spent in the pass is taken off the pause: after 120 ms of work it sleeps 380.
    if (!SleepFor(ManagerPeriodMs - int(EngineTickCount() - start)))
      break;
  } while (true);
}

void TTileManager::DownloaderLoop(int Index) {
  while (!stop_) {
    // Raised before the list is searched and lowered when it has no open request left, so
    // compaction stays away while requests are being worked off.
    busy_[Index] = true;
    while (!stop_) {
      TQuadTile* tile = nullptr;
      {
        std::lock_guard lock(requestsLock_);
        for (TTileRequest& request : requests_)
          if (!request.Done) {
            // Marking the request under the lock is the claim: no other downloader can take it,
            // and the download itself runs without the lock.
            request.Done = true;
            tile = request.Tile;
            ++fetchesRunning_;
            break;
          }
      }
      if (!tile)
        break;
      FetchTile(*tile);
      --fetchesRunning_;
    }
    busy_[Index] = false;
    if (!SleepFor(DownloaderPauseMs))
      break;
  }
}

void TTileManager::FetchTile(TQuadTile& Tile) {
  THttpRequest request;
  request.Url = TileUrl(Tile.Spec(), start_.Month, BackgroundState.ImageryChoice.Drg);
  request.Cancel = &stop_;
  request.MaxBytes = 16 << 20;
  const std::string file = start_.TileFolder + TileCacheFileName(Tile.Spec(), start_.Month,
                                                                 BackgroundState.ImageryChoice.Drg);
  const THttpResult result = HttpFetchToFile(request, file);
  if (result.Ok) {
    tileArrived_ = true;
    // Decodes at once on this thread instead of waiting for the manager to find the file and pass
    // it to the loader.
    LoadTile(Tile);
  } else if (!stop_) {
    // A download broken off by stopping is not recorded. The first error is kept, as it is the one
    // shown to the user.
    std::lock_guard lock(fetchErrorLock_);
    if (firstFetchError_.empty())
      firstFetchError_ = result.Error.empty() ? "the imagery service did not answer" : result.Error;
  }
}

void TTileManager::LoaderLoop() {
  do {
    for (TQuadTile* root : {west_.get(), east_.get()})
      LoadPendingTiles(*root);
  } while (SleepFor(LoaderPauseMs));
}

void TTileManager::LoadPendingTiles(TQuadTile& Tile) {
  if (stop_ || !Tile.OnGlobe())
    return;
  // Taking the flag with exchange handles each request once, even if the manager sets it again
  // during the decoding.
  if (Tile.LoadRequested.exchange(false))
    LoadTile(Tile);
  if (Tile.ChildrenBuilt.load(std::memory_order_acquire))
    for (auto& child : Tile.Children)
      LoadPendingTiles(*child);
}

// A file that does not decode, or has the wrong size, is deleted so that the tile is fetched
// again, up to a cap, instead of being decoded again at every cycle.
void TTileManager::LoadTile(TQuadTile& Tile) {
  // A tile dropped here is not lost: when a later pass wants it again, its cache file is found and
  // a load is requested.
  if (!Tile.OnGlobe() || !Tile.InView || !Tile.InRange)
    return;
  const std::string file = start_.TileFolder + TileCacheFileName(Tile.Spec(), start_.Month,
                                                                 BackgroundState.ImageryChoice.Drg);
  if (!PathExists(file))
    return;
  // While this is false the tile is not drawn and its parent does not count it as covering, so the
  // parent stays wanted.
  Tile.Ready = false;
  std::unique_ptr<std::uint32_t[]> pixels = DecodeTile(file, Tile.Leaf);
  if (pixels) {
    // The slow decoding is done before the lock is taken, so the render thread waits for no more
    // than a pointer move.
    std::lock_guard lock(Tile.Lock);
    Tile.Pixels = std::move(pixels);
  } else {
    ++Tile.DecodeFailures;
    std::error_code error;
    fs::remove(file, error);
    std::lock_guard lock(requestsLock_);
    // Without this the finished entry would count as a duplicate and hold back the new download
    // until the next compaction.
    std::erase_if(requests_, [&](const TTileRequest& R) { return R.Tile == &Tile; });
  }
  // Set after a failure as well, so a tile that never decodes does not keep its parent wanted for
  // ever.
  Tile.Ready.store(true, std::memory_order_release);
  drawChanged_ = true;
}

// ---- Render thread ----------------------------------------------------------------------------

void TTileManager::Draw(TFrameContext& Context) {
  // Cleared before drawing: a tile that arrives during this frame sets it again and gets a frame
  // of its own.
  drawChanged_ = false;
  Context.VertexProcessor->SetColor(gfx::MakeDeviceColor(255, 255, 255, 255));
  releasePaused_ = true;
  DrawTile(*west_, Context);
  DrawTile(*east_, Context);
  releasePaused_ = false;
  DrawOrthoImage(Context);
}

void TTileManager::DrawTile(TQuadTile& Tile, TFrameContext& Context) {
  if (!Tile.OnGlobe() || (Tile.Leaf && level_ > 1))
    return;
  const TMapExtents& view = Context.Camera->Extents;
  const TMapExtents& e = Tile.Extents;
  // Tile extents have y growing downwards and the camera's view upwards, hence the negated and
  // swapped top and bottom. A tile outside ends the descent, since its children lie within it.
  if (!(e.Right >= view.Left && e.Left <= view.Right && e.Top <= -view.Bottom &&
        e.Bottom >= -view.Top))
    return;
  if (Tile.Ready.load(std::memory_order_acquire)) {
    std::lock_guard lock(Tile.Lock);
    if (Tile.Pixels && !Tile.Texture && Tile.InView && Tile.InRange) {
      auto texture = std::make_unique<gfx::Texture>();
      if (texture->Create(TileTexels, TileTexels) &&
          texture->Fill(reinterpret_cast<const std::uint8_t*>(Tile.Pixels.get()), TileTexels * 4))
        Tile.Texture = std::move(texture);
    }
    // Freed whether or not a texture was made, which returns 1 MiB per tile. If none was made, a
    // later pass that wants the tile has the cache file decoded again.
    Tile.Pixels.reset();
    if (Tile.InView && Tile.Texture) {
      Context.VertexProcessor->SetTexture(0, Tile.Texture.get(), gfx::TextureFilter::Linear,
                                          gfx::TextureFilter::Linear);
      DrawTexturedQuad(Context, e.Left, e.Top, e.Right, e.Bottom, Tile.FracX, Tile.FracY);
      // Flushed per tile, because the next one binds another texture.
      Context.VertexProcessor->Flush();
    }
  }
  // Drawn after the parent, so finer tiles cover the coarser one where they are ready.
  if (Tile.ChildrenBuilt.load(std::memory_order_acquire))
    for (auto& child : Tile.Children)
      DrawTile(*child, Context);
}

void KeyOrthoImage(QImage& Image, bool Naip) {
  // The key is compared with its alpha, so the image is first brought to a format with an alpha
  // channel; pixels without one become opaque and can match.
  Image = Image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = Naip ? qRgba(255, 255, 255, 255) : qRgba(253, 253, 253, 255);
  for (int y = 0; y < Image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(Image.scanLine(y));
    for (int x = 0; x < Image.width(); ++x)
      if (row[x] == key)
        row[x] = 0;
  }
}

// The orthoimage file is consumed once: it becomes the texture and is deleted.
void TTileManager::DrawOrthoImage(const TFrameContext& Context) {
  const std::string file = start_.OrthoFolder + OrthoFileName;
  if (orthoArrived_.exchange(false) && PathExists(file)) {
    QImage image;
    // The old image goes even if the new file fails to load; then no orthoimage is drawn until
    // another arrives.
    orthoTexture_.reset();
    if (image.load(QString::fromStdString(file))) {
      KeyOrthoImage(image, BackgroundState.ImageryChoice.Naip);
      auto texture = std::make_unique<gfx::Texture>();
      if (texture->Create(image.width(), image.height()) &&
          texture->Fill(image.constBits(), int(image.bytesPerLine())))
        orthoTexture_ = std::move(texture);
    }
    std::lock_guard lock(orthoLock_);
    // Uses the corners stored with the request and not the present view, so the image stays on its
    // ground when the map moves.
    const TMapPoint bottomLeft = GeoPointToMap(orthoCorners_[0], false);
    const TMapPoint topRight = GeoPointToMap(orthoCorners_[1], false);
    orthoExtents_ = {bottomLeft.X, topRight.Y, topRight.X, bottomLeft.Y};
    std::error_code error;
    fs::remove(file, error);
  }
  if (orthoTexture_ && zoomedIn_) {
    Context.VertexProcessor->SetTexture(0, orthoTexture_.get(), gfx::TextureFilter::Linear,
                                        gfx::TextureFilter::Linear);
    const TMapExtents& e = orthoExtents_;
    DrawTexturedQuad(Context, e.Left, e.Top, e.Right, e.Bottom, 1, 1);
    Context.VertexProcessor->Flush();
  }
}

void TTileManager::ReleaseQueuedTextures() {
  std::vector<TQuadTile*> queue;
  {
    std::lock_guard lock(releaseLock_);
    // Swapping the queue out keeps releaseLock_ brief and never held together with a tile's lock.
    // The pointers stay valid because tiles live as long as the manager.
    queue.swap(releaseQueue_);
  }
  for (TQuadTile* tile : queue) {
    std::lock_guard lock(tile->Lock);
    tile->Texture.reset();
  }
}

// ---- Switching ---------------------------------------------------------------------------------

void StartTileManager(const TImageryStart& Start) {
  // The old threads are joined before new ones start, so two managers never work on the cache at
  // once.
  StopTileManager();
  BackgroundState.TileManager = std::make_unique<TTileManager>(Start);
  // The hooks capture nothing and look the manager up at each call, so they hold no pointer that
  // could outlive it.
  FrameState.FrameStages.ReleaseQueuedTextures = [] {
    if (BackgroundState.TileManager)
      BackgroundState.TileManager->ReleaseQueuedTextures();
  };
  FrameState.FrameStages.ViewChanged = [] {
    if (BackgroundState.TileManager)
      BackgroundState.TileManager->ViewChanged();
  };
}

void StopTileManager() {
  // Blocks until all imagery threads have ended, as the manager's destructor joins them.
  BackgroundState.TileManager.reset();
  FrameState.FrameStages.ReleaseQueuedTextures = nullptr;
  FrameState.FrameStages.ViewChanged = nullptr;
}

void DrawBackgroundImagery(TFrameContext& Context) {
  if (BackgroundState.TileManager && BackgroundState.ImageryChoice.Display &&
      Context.VertexProcessor)
    BackgroundState.TileManager->Draw(Context);
}

}  // namespace sq

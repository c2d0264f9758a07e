#pragma once
// Background imagery under the data layers: a monthly world image at coarse scales and, close
// up, topographic maps or a satellite mosaic, from public tiled imagery services, plus one aerial
// orthoimage of the whole view when zoomed far in over the contiguous United States.
//
// Tiles form two quadtrees over the globe. A manager thread decides every half second which
// tiles the view wants and which textures may go; three downloader threads fetch wanted tiles
// into a disk cache; a loader thread decodes cached tiles into pixel buffers. Only the render
// thread makes, draws and releases textures. Children are built when a pass first needs them,
// so a start does not build the whole tree of 1.4 million tiles.
//
// Tile coordinates are degrees: X = 180 - the tile's west longitude, Y = its north latitude + 90,
// Size its width and height; a tile lies on the globe while X > 0 and Y > 0.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/map_types.h"
#include "foundations/coordinates.h"
#include "gfx/texture.h"

class QImage;

namespace sq {

struct TFrameContext;

// What the main window's "View" menu asks of the imagery; read by the tile threads and frames.
struct TImageryChoice {
  std::atomic<bool> Display{true};  // "Display Orthoimagery"
  std::atomic<bool> Naip{true};     // orthoimage from the NAIP service ("NAIP")
  std::atomic<bool> Hro{false};     // orthoimage from the HRO service ("HRO")
  std::atomic<bool> Drg{false};     // close-ups are topographic maps ("DRG")
};

class TTileManager;

struct TBackgroundState {
  TImageryChoice ImageryChoice;
  // The loaded imagery: its tile trees and threads; null while unloaded.
  std::unique_ptr<TTileManager> TileManager;
};
extern TBackgroundState BackgroundState;
// Back to the state of a fresh start: the imagery is unloaded first, as its threads read the
// choice.
void ResetBackgroundState();

// What a start of the imagery reads once.
struct TImageryStart {
  std::string TileFolder;   // the tile disk cache (background_cache/), with a trailing "/"
  std::string OrthoFolder;  // where "ortho_image.jpg" is stored, with a trailing "/"
  bool BmngOnly = false;    // only the monthly world image: no close-ups, no orthoimage
  int Month = 0;            // 0 = January, of the monthly world image
};

struct TTileSpec {
  float X = 0, Y = 0, Size = 0;
  bool Leaf = false;  // below 2 degrees: a close-up tile
};

// The four quarters (north-west, north-east, south-west, south-east) of a tile on the globe, or
// none for the smallest tiles (1 degree with BmngOnly, else 0.25) and tiles off the globe.
std::vector<TTileSpec> ChildSpecs(const TTileSpec& Tile, bool BmngOnly);
// The tiles of the whole tree under Root, counted without building it.
std::int64_t CountTreeTiles(const TTileSpec& Root, bool BmngOnly);

constexpr TTileSpec WestRootSpec{360, 180, 256, false};
constexpr TTileSpec EastRootSpec{104, 180, 256, false};
constexpr int TileTexels = 512;  // a tile's buffer and texture are 512 x 512

// The level of the wanted tiles: the power of two, in degrees, of a tile whose 480 pixels match
// the screen's resolution, not below -1 and not above 7.
int TileLevel(double LonSpan, int PanelWidth);

// The tile's cache file: the month's folder ("Jun/") for tiles above 1 degree, else "DRG/" or
// "LS/", then "X360.000Y180.000W256.000.jpg".
std::string TileCacheFileName(const TTileSpec& Tile, int Month, bool Drg);
// The tile's address on its service (base addresses from the service table).
std::string TileUrl(const TTileSpec& Tile, int Month, bool Drg);
// The orthoimage's address for a view (west, south, east, north) of Width x Height pixels, or
// "" when no orthoimage source is chosen: with topographic close-ups (Drg) there is none.
std::string OrthoImageUrl(double West, double South, double East, double North, int Width,
                          int Height, bool Naip, bool Hro, bool Drg);

// Makes the orthoimage's no-data colour transparent: opaque white for the NAIP service, which
// fills with white, else the near-white (253, 253, 253). Only pixels of exactly that colour.
void KeyOrthoImage(QImage& Image, bool Naip);

class TQuadTile {
public:
  TQuadTile(const TTileSpec& Spec, std::int32_t TileId);
  ~TQuadTile();
  TQuadTile(const TQuadTile&) = delete;
  TQuadTile& operator=(const TQuadTile&) = delete;

  bool OnGlobe() const { return X > 0 && Y > 0; }
  TTileSpec Spec() const { return {X, Y, Size, Leaf}; }

  const bool Leaf;
  const std::int32_t Id;
  const float X, Y, Size;
  float FracX = 1, FracY = 1;  // texture coordinates of the east and south edges
  TMapExtents Extents;         // map coordinates (image space), clipped to the globe

  std::atomic<bool> Ready{false};    // the cache file has been decoded (or failed to)
  std::atomic<bool> InView{false};   // wanted by the latest request pass
  std::atomic<bool> InRange{false};  // inside the keep range of the latest keep pass
  std::atomic<bool> LoadRequested{false};
  std::atomic<std::uint32_t> LastSeen{0};
  std::atomic<int> DecodeFailures{0};

  // Guards Pixels and Texture between the decoding threads and the render thread.
  std::mutex Lock;
  std::unique_ptr<std::uint32_t[]> Pixels;  // 512 x 512 device colours; empty when none
  std::unique_ptr<gfx::Texture> Texture;    // made and released on the render thread only

  // The children, built by the manager thread when a pass first needs them and published by
  // ChildrenBuilt; other threads read them only after seeing it set.
  std::unique_ptr<TQuadTile> Children[4];
  std::atomic<bool> ChildrenBuilt{false};
};

// The manager and its workers; one exists while the imagery is loaded.
class TTileManager {
public:
  explicit TTileManager(const TImageryStart& Start);
  ~TTileManager();  // stops and joins every thread, then frees the trees
  TTileManager(const TTileManager&) = delete;
  TTileManager& operator=(const TTileManager&) = delete;

  // One pass of the manager over the current view (the thread runs it every 500 ms).
  void Cycle();
  // Decodes the cache file of Tile into its pixel buffer (downloader and loader threads).
  void LoadTile(TQuadTile& Tile);

  // Render thread: draws both trees and the orthoimage (when its view is close enough).
  void Draw(TFrameContext& Context);
  // Render thread: releases the textures of tiles that stayed out of range for 3 s.
  void ReleaseQueuedTextures();
  // The view changed: a new orthoimage is asked for once it has rested for a second.
  void ViewChanged() { orthoState_ = -1; }

  // Something of the imagery that frames draw changed since the last frame drew it (a tile
  // decoded, the orthoimage arrived, the tile level or the close-up switch moved): a map at rest
  // must be drawn again to show it. Any thread sets it; Draw clears it.
  bool DrawChanged() const { return drawChanged_; }

  TQuadTile& WestRoot() { return *west_; }
  TQuadTile& EastRoot() { return *east_; }
  int Level() const { return level_; }
  bool ZoomedIn() const { return zoomedIn_; }
  std::size_t PendingRequests();  // requests not yet taken by a downloader
  std::int64_t BuiltTiles() const { return tileCounter_; }

private:
  struct TTileRequest {
    TQuadTile* Tile;
    bool Done;
  };
  struct TViewSpans;

  std::unique_ptr<TQuadTile> MakeTile(const TTileSpec& Spec);
  void EnsureChildren(TQuadTile& Tile, const TViewSpans& View);
  bool Participates(const TQuadTile& Tile) const;
  void RequestTiles(TQuadTile& Tile, const TViewSpans& View);
  void MarkKeptTiles(TQuadTile& Tile, const TViewSpans& View);
  void CancelRequestsOf(const TQuadTile& Tile);
  void RequestOrthoImage();
  void FetchOrthoImage(const std::string& Url);  // on orthoFetch_
  bool CompactRequests();                        // false when there was no request to compact
  bool AnyDownloaderBusy() const;
  void ReportWhenNoTileArrived();

  void ManagerLoop();
  void DownloaderLoop(int Index);
  void FetchTile(TQuadTile& Tile);  // downloads the tile into the disk cache and decodes it
  void LoaderLoop();
  void LoadPendingTiles(TQuadTile& Tile);
  bool SleepFor(int Milliseconds);  // false when stopping
  void DrawTile(TQuadTile& Tile, TFrameContext& Context);
  void DrawOrthoImage(const TFrameContext& Context);

  const TImageryStart start_;
  std::atomic<std::int64_t> tileCounter_{0};
  std::unique_ptr<TQuadTile> west_, east_;

  std::mutex requestsLock_;
  std::vector<TTileRequest> requests_;
  std::mutex releaseLock_;
  std::vector<TQuadTile*> releaseQueue_;
  std::atomic<bool> releasePaused_{false};

  std::atomic<int> level_{0};
  std::atomic<bool> zoomedIn_{false};
  std::atomic<int> orthoState_{-1};  // -1 idle, 0 armed, 1 requested
  std::atomic<bool> orthoPending_{false};
  std::atomic<bool> orthoArrived_{false};
  std::atomic<bool> drawChanged_{false};
  std::atomic<std::uint32_t> orthoRetryAfter_{0};
  std::atomic<std::uint32_t> orthoBackOff_{0};
  std::thread orthoFetch_;
  std::mutex orthoLock_;
  TMapPoint orthoCorners_[2];  // geographic bottom-left and top-right of the requested view
  std::unique_ptr<gfx::Texture> orthoTexture_;
  TMapExtents orthoExtents_;
  std::uint32_t lastCompaction_ = 0;

  // Whether the first tiles the view asked for all failed, which the user is told once a start.
  std::atomic<bool> tileArrived_{false};  // a tile was fetched, or found in the disk cache
  std::atomic<int> fetchesRunning_{0};    // claimed by a downloader and not yet finished
  std::mutex fetchErrorLock_;
  std::string firstFetchError_;  // why the first tile fetch failed; "" while none has
  bool noTileReported_ = false;  // manager thread only

  std::mutex sleepLock_;
  std::condition_variable_any wake_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> busy_[3] = {false, false, false};
  std::vector<std::thread> threads_;
};

// "Load Orthoimagery": builds the trees and starts the threads. "Unload": stops and frees them.
void StartTileManager(const TImageryStart& Start);
void StopTileManager();

// Drawn by the frame after the layer in the imagery slot, while imagery is loaded and shown.
void DrawBackgroundImagery(TFrameContext& Context);

}  // namespace sq

#pragma once
// Placefiles: text files of drawing commands (places, icons, text, lines, coloured triangles,
// filled polygons, georeferenced images) with display thresholds and a refresh interval. One
// placefile becomes one TMapPlacefileLayer: Parse reads the file with the placefile parser,
// fetches the icon and image files it names, then in one step on the main thread makes the
// fonts, sprites, textures and polygon geometry and places the layer in the map.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/map_types.h"
#include "engine/placefile_parser.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "gfx/texture.h"

namespace sq {

// ---- The layer ------------------------------------------------------------------------------

struct TPlacefileIconFile {
  std::int32_t Width = 0, Height = 0, HotX = 0, HotY = 0;
  std::int32_t SpriteIndex = -1;  // into PointSprites
  bool Loaded = false;
};

// How a parse ended.
enum class TPlacefileParseResult {
  Placed,       // complete: the layer is in the map
  Interrupted,  // stopped for an icon or image download; parsed again when it arrives
  Missing,      // the file could not be opened or read; the layer is as it was
  Discarded,    // a fatal error: the owner must drop and free the layer
  FormatError,  // a bad polygon vertex: the owner unloads the slot keeping the layer
  Cancelled     // the program is ending: the layer is as it was
};

class TPlacefileDrawing;
struct TPlacefilePendingParse;

// Shared by its owners (the placefile list, a loader), so that the map can be given a handle
// when a parse places it.
class TMapPlacefileLayer : public TMapLayer,
                           public std::enable_shared_from_this<TMapPlacefileLayer> {
public:
  explicit TMapPlacefileLayer(const std::string& ASource);
  ~TMapPlacefileLayer() override;
  void Draw(TFrameContext& Context) const override;

  // Parses the local file into the layer and, when complete, places the layer in WeatherMap
  // (which needs the layer held by a std::shared_ptr). A parse waiting for an icon or image
  // download (ResumeFile set) goes on where it stopped.
  TPlacefileParseResult Parse(const std::string& FileName);
  // The completion routine of this layer's icon and image downloads; safe on any thread, also
  // after the layer was freed.
  std::function<void()> RequestRefresh() const;
  // Appends Message, " (Line ", LineNumber, ") [", the last system error, "]" and CR LF.
  void LogError(const std::string& Message, std::int64_t LineNumber);

  std::int32_t RefreshMinutes = -1;
  std::int32_t RefreshSeconds = -1;
  TDateTime LastUpdated = 0;
  bool Pending = true;
  bool Disabled = false;
  std::int32_t Slot = 0;
  std::string ErrorLog;
  std::string StatusText;
  std::int32_t LayerIndex = 0;
  std::string Title;
  std::string Source;
  std::string ResumeFile;
  std::int64_t ResumeLine = -1;
  std::string ServerExt;
  // Set by a download of this layer when it has arrived; shared with the completion routine so
  // that a download finishing after the layer was freed writes nowhere harmful.
  std::shared_ptr<std::atomic<bool>> DownloadArrived;
  std::array<TPlacefileIconFile, 8> IconFiles;  // numbered 1 to 8
  std::array<std::int32_t, 8> Fonts;            // numbered 1 to 8; -1 = not defined
  std::vector<std::unique_ptr<gfx::Texture>> Textures;
  TPlacefileCommands Commands;
  // The commands' vertex data, built when the layer is placed shown, else when first drawn.
  mutable std::unique_ptr<TPlacefileDrawing> Drawing;

  // Runs work that creates device objects, tessellates or changes the map on the main thread.
  // Empty: at once (the parse runs on the main thread). The threaded loader installs its
  // hand-over.
  std::function<void(const std::function<void()>&)> MainThread;

  // Runs work through MainThread.
  void OnMainThread(const std::function<void()>& Work);
  // Frees the image textures, the icon sheets' sprite textures, the fonts, the polygon geometry
  // and the vertex data (main thread).
  void ReleaseGraphics();

private:
  // A file that could not be opened or read: the layer stays as it was, with no parse to resume.
  TPlacefileParseResult LeaveAsItWas();
  // Fetches the files the parse asked for, then finishes the parse.
  TPlacefileParseResult Resume();
  // Takes over what the parse read; a fatal or format error ends the parse there.
  TPlacefileParseResult Conclude();
  // A fatal error of a file statement at Line: the messages end with Message there.
  TPlacefileParseResult FailAt(std::int64_t Line, const char* Message);
  // Main thread: fonts, sprites, textures, polygon geometry and thresholds. An image that cannot
  // be made into a texture keeps an empty one.
  void MakeGraphics();
  void AppendMessages();
  // Empties the slot's cache folder and puts the layer into WeatherMap (main thread).
  void PlaceInMap();

  std::unique_ptr<TPlacefilePendingParse> pending_;  // from the parse until the layer is placed
};

// ---- What the placefile code needs from the program around it -------------------------------

struct TPlacefileHooks {
  // Enables or disables the main window's PlacefileTimer; may be called on any thread.
  std::function<void(bool Enabled)> SetPlacefileTimer;
  // Starts an asynchronous download of Url into LocalFile for placefile slot Slot, saved under
  // the served document's extension, calling Done on the download thread when it has arrived.
  std::function<void(const std::string& Url, const std::string& LocalFile, std::int32_t Slot,
                     std::function<void()> Done)>
      StartDownload;
  // Writes a TIFF icon sheet as a BMP file (raising on failure); without it TIFF sheets fail.
  std::function<void(const std::string& TiffFile, const std::string& BitmapFile)> TiffToBitmap;
  // A parse placed the layer in the map (main thread): the placefile dialog's status and the
  // layer selector's placefile category follow.
  std::function<void(TMapPlacefileLayer& Layer)> LayerPlaced;
};

std::string PlacefileSlotFolder(std::int32_t Slot);

struct TPlacefileState {
  TPlacefileHooks PlacefileHooks;
  // CacheFolder + "placefile/", set by the main window. Each slot keeps its icon, image and resume
  // files in a folder of its own below it (PlacefileSlotFolder), so that one placefile's parse
  // never touches another's files.
  std::string PlacefileCacheFolder;
  TPlacefileLimits PlacefileLimits;
  // Sprite entries released by placefiles, ready for the next icon sheet.
  std::vector<std::int32_t> FreePlacefileSprites;
};
extern TPlacefileState PlacefileState;
// Back to the state of a fresh start.
void ResetPlacefileState();

// The name the user knows a placefile by: its title, or its source when it has none.
std::string PlacefileName(const TMapPlacefileLayer& Layer);
// The error log as the layer selector shows it: the caption "Parser errors for: " + the name and
// the log trimmed, or "<No parser errors>" when that is empty.
std::string PlacefileErrorCaption(const TMapPlacefileLayer& Layer);
std::string PlacefileErrorText(const TMapPlacefileLayer& Layer);

}  // namespace sq

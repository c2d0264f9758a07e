#pragma once
// Placefiles: text files of drawing commands (places, icons, text, lines, coloured triangles,
// filled polygons, georeferenced images) with display thresholds and a refresh interval. One
// placefile becomes one TMapPlacefileLayer: Parse reads the file into a list of drawing commands,
// loads the icon and image files it names and places the layer in the map.
//
// Placefiles come from strangers' servers: every statement is checked, a bad one becomes a line
// of the layer's error log, and the sizes of lines, command lists and vertex lists are capped.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/map_types.h"
#include "engine/tesselation.h"
#include "engine/vertex_processor.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "gfx/texture.h"

namespace sq {

// ---- Drawing commands ----------------------------------------------------------------------

// The base of the drawing commands; the drawer tests the class of each command.
class TMapPlacefileDrawingCommand {
public:
  virtual ~TMapPlacefileDrawingCommand() = default;
};

// The commands that follow are drawn only while the map scale does not exceed Threshold.
class TMapPlacefileDrawingCommand_Threshold : public TMapPlacefileDrawingCommand {
public:
  double Threshold = 0;
};

class TMapPlacefileDrawingCommand_Color : public TMapPlacefileDrawingCommand {
public:
  TD3DColor Color = 0;
};

class TMapPlacefileDrawingCommand_Icon : public TMapPlacefileDrawingCommand {
public:
  TMapPoint Position;  // map point; inside an object the statement's numbers (X second, Y first)
  std::int32_t FileNumber = 0;
  std::int32_t IconNumber = 0;
  double Angle = 0;  // radians
  std::string HoverText;
};

class TMapPlacefileDrawingCommand_ObjectBegin : public TMapPlacefileDrawingCommand {
public:
  TMapPoint Anchor;
};

class TMapPlacefileDrawingCommand_ObjectEnd : public TMapPlacefileDrawingCommand {};

class TMapPlacefileDrawingCommand_Text : public TMapPlacefileDrawingCommand {
public:
  TMapPoint Position;  // as for icons
  std::int32_t FontNumber = 0;
  std::string Text;
  std::string HoverText;
};

class TMapPlacefileDrawingCommand_Line : public TMapPlacefileDrawingCommand {
public:
  std::int32_t Width = 0;
  std::int32_t Flags = 0;
  std::string HoverText;
  std::vector<TMapPoint> Points;
};

struct TPlacefileTriangleVertex {
  TMapPoint Position;
  bool HasColor = false;
  TD3DColor Color = 0;
};

class TMapPlacefileDrawingCommand_Triangle : public TMapPlacefileDrawingCommand {
public:
  std::vector<TPlacefileTriangleVertex> Vertices;
};

struct TPlacefileImageVertex {
  TMapPoint Position;
  double U = 0, V = 0;
};

class TMapPlacefileDrawingCommand_Image : public TMapPlacefileDrawingCommand {
public:
  std::int32_t TextureIndex = 0;
  std::vector<TPlacefileImageVertex> Vertices;
};

class TMapPlacefileDrawingCommand_Polygon : public TMapPlacefileDrawingCommand {
public:
  std::vector<std::unique_ptr<TStaticVertexProcessor>> Geometry;  // one per closed contour
  std::vector<TPolygonTesselatorColorVertices> Contours;           // emptied when the block ends
};

class TMapPlacefileDrawingCommand_Place : public TMapPlacefileDrawingCommand {
public:
  TMapPoint Position;
  std::string Label;
};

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
  Missing,      // the file could not be opened; the layer is as it was
  Discarded,    // a fatal error: the owner must drop and free the layer
  FormatError   // a bad polygon vertex: the owner unloads the slot keeping the layer
};

class TMapPlacefileLayer : public TMapLayer {
public:
  explicit TMapPlacefileLayer(const std::string& ASource);
  ~TMapPlacefileLayer() override;

  // Parses the local file (or the resume snapshot of an interrupted parse) into the layer and,
  // when complete, places the layer in WeatherMap.
  TPlacefileParseResult Parse(const std::string& FileName);
  // The completion routine of this layer's icon and image downloads; safe on any thread, also
  // after the layer was freed.
  std::function<void()> RequestRefresh() const;
  // Appends Message, " (Line ", LineNumber, ") [", the last system error, "]" and CR LF.
  void LogError(const std::string& Message, std::int64_t LineNumber);

  std::unique_ptr<TPolygonTesselator> Tesselator;  // only while a parse tessellates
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
  std::vector<std::unique_ptr<TMapPlacefileDrawingCommand>> Commands;

  // Runs work that creates device objects, tessellates or changes the map on the main thread.
  // Empty: at once (the parse runs on the main thread). The threaded loader installs its
  // hand-over.
  std::function<void(const std::function<void()>&)> MainThread;

  // Vertices held by the commands and messages in ErrorLog, for the memory caps.
  std::int64_t VertexCount = 0;
  std::size_t ErrorCount = 0;
  // The colour the parse was at, kept so that a resumed parse goes on in it.
  TD3DColor ParseColor = 0xFFFFFFFF;

  // Object nesting of the parse (OBJECT .. END), kept with the colour across a resumed parse.
  std::int32_t ObjectDepth = 0;

  // Runs work through MainThread.
  void OnMainThread(const std::function<void()>& work);
  // Frees the image textures, the icon sheets' sprite textures, the fonts and the polygon
  // geometry (main thread).
  void ReleaseGraphics();

private:
  // Empties the slot's cache folder and puts the layer into WeatherMap (main thread).
  void PlaceInMap();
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
extern TPlacefileHooks PlacefileHooks;

// CacheFolder + "placefile/", set by the main window. Each slot keeps its icon, image and resume
// files in a folder of its own below it (PlacefileSlotFolder), so that one placefile's parse never
// touches another's files.
extern std::string PlacefileCacheFolder;
std::string PlacefileSlotFolder(std::int32_t Slot);

// Limits against placefiles that would take unbounded memory. A line beyond LineLength is an
// error of that line; beyond the other limits the parse logs an error and keeps what it read.
struct TPlacefileLimits {
  std::size_t LineLength = 1u << 20;
  std::uint64_t Bytes = 64u << 20;
  std::size_t Commands = 2'000'000;
  std::int64_t Vertices = 4'000'000;
  std::size_t Messages = 1000;  // further messages are left out of the error log
};
extern TPlacefileLimits PlacefileLimits;
inline constexpr std::int32_t MaxPlacefileFontPixels = 256;

// The error log as the layer selector shows it: the caption "Parser errors for: " + Title and
// the log, or "<No parser errors>" when it is empty.
std::string PlacefileErrorCaption(const TMapPlacefileLayer& Layer);
std::string PlacefileErrorText(const TMapPlacefileLayer& Layer);

// Splits Text at commas outside double quotes; with JoinFrom >= 0, field JoinFrom gets every
// later field appended after a ",". Quotes stay.
void SplitPlacefileLine(const std::string& Text, std::int32_t JoinFrom, TExplodeArray& Fields);

// A raw line as the parser reads it: cut at the first ";", character 28 made 29, trimmed.
std::string PreparePlacefileLine(const std::string& Line);

// A text field: trimmed, one pair of surrounding quotes removed, "\n" made a line break; with
// EmptyRule a text of two quotes (and a comma) alone becomes empty.
std::string PlacefileText(const std::string& Field, bool EmptyRule);

}  // namespace sq

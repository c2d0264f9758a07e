#pragma once
// The icon and image files that ICONFILE and IMAGE statements of a placefile name, locally or by
// URL and relative to the placefile: how a name is checked and resolved, how the file reaches
// the slot's cache folder (copied, or downloaded while the parse waits), how an icon sheet is cut
// into point-sprite textures and how an image becomes a texture.

#include <cstdint>
#include <string>
#include <vector>

namespace sq {

class TMapPlacefileLayer;
struct TPlacefileFileRequest;

enum class TPlacefileFileOutcome {
  Done,         // the statement completed
  Interrupted,  // a download was started; the parse stops and resumes when it arrives
  Failed        // the file could not be fetched or read: a fatal error of the statement
};

// The name as a statement gives it, quotes removed, resolved against the placefile's source;
// empty when the name is refused (empty, absolute, or holding a ".." step).
std::string ResolvePlacefileFileName(const std::string& Source, const std::string& QuotedName);

// The name a resolved file takes in the cache folder: the last part of its path (a URL's query and
// fragment dropped); empty when it is no plain file name with an image extension.
std::string PlacefileCacheName(const std::string& Resolved);

// True for the image extensions placefile files may have (".png", ".gif", ".jpg", ".jpeg",
// ".bmp", ".tif", ".tiff"), in any letter case.
bool IsPlacefileImageExtension(const std::string& Extension);

// An icon sheet cut into icons: each Width x Height device colours (B, G, R, A bytes), row by
// row, numbered row by row over the sheet.
struct TPlacefileIconSheet {
  int Width = 0, Height = 0;
  int Columns = 0, Rows = 0;
  std::vector<std::vector<std::uint32_t>> Icons;
};

// Limits of one icon sheet.
inline constexpr int MaxIconSheetSide = 32768;
inline constexpr std::int64_t MaxIconSheetPixels = 64ll << 20;
inline constexpr int MaxIconsPerSheet = 16384;

// Reads the image file and cuts it into icons of at most Width x Height (reduced to the image's
// size). Sheets other than PNG are opaque with pure black transparent; PNG sheets keep their
// alpha channel or transparency chunk, except greyscale and truecolour ones, which are opaque
// with pure black transparent. False (Error says why) for an unreadable file, a sheet beyond the
// limits or a cell size below 1.
bool CutIconSheet(const std::string& FileName, int Width, int Height, TPlacefileIconSheet& Sheet,
                  std::string& Error);

// The PointSprites entry for a new icon sheet: one that a placefile released before, or a new
// one at the end, so that reloading placefiles does not grow the list. Main thread.
std::int32_t AcquirePlacefileSprite();
// Empties the sprite's textures and keeps the entry for the next icon sheet. Main thread.
void ReleasePlacefileSprite(std::int32_t SpriteIndex);

// ICONFILE, off the main thread: fetches the icon sheet the request names into the slot's cache
// folder (or starts its download) and cuts it into icons. ReadingFile is the placefile being
// parsed, kept while the parse waits for a download.
TPlacefileFileOutcome FetchPlacefileIconFile(TMapPlacefileLayer& Layer,
                                             const TPlacefileFileRequest& Request,
                                             const std::string& ReadingFile,
                                             TPlacefileIconSheet& Sheet);
// ICONFILE, main thread: icon file Request.Number of the layer becomes a sprite of the sheet's
// icons with the request's hot spot.
void InstallPlacefileIconFile(TMapPlacefileLayer& Layer, const TPlacefileFileRequest& Request,
                              const TPlacefileIconSheet& Sheet);

// IMAGE, off the main thread: fetches the image into the slot's cache folder (or starts its
// download) and checks that it can be read; File receives the file to load, empty when the file
// is no image that can be read.
TPlacefileFileOutcome FetchPlacefileImage(TMapPlacefileLayer& Layer,
                                          const TPlacefileFileRequest& Request,
                                          const std::string& ReadingFile, std::string& File);
// IMAGE, main thread: appends the image's texture to the layer's Textures, an empty one when File
// is empty or cannot be loaded.
void InstallPlacefileImage(TMapPlacefileLayer& Layer, const std::string& File);

}  // namespace sq

#pragma once
// Outlines read from files: the installed outline caches (".wshp": states, counties, roads,
// countries) appended to CachedShapePoints and CachedShapeBounds, and the user's shapefiles
// read through shapelib into style groups, coloured per value of a dBase attribute by an
// optional style file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <shapefil.h>

#include "engine/map_types.h"
#include "foundations/coordinates.h"
#include "foundations/record_files.h"

namespace sq {

struct TShapeCacheThreadRequestResults {
  std::string Path;
  std::int32_t Kind = 0;
  std::int32_t Index = -1;  // the outline set made from the file
};

class TShapeCache {
public:
  // Opens every request's file in order with OpenOutlineCache: an unreadable one raises
  // EInOutError, and each set is parsed when first used.
  void Run();

  std::vector<TShapeCacheThreadRequestResults> Requests;
};

// Appends one outline set read from the file and gives its index. Shape indexes outside the
// stated count and shapes whose point lines are cut off are left empty. EInOutError when the
// file is missing, unreadable or has no valid shape count.
std::int32_t LoadOutlineCache(const std::string& FileName);

// As LoadOutlineCache, but the file is only mapped and its shape count checked now: the set
// stays empty until OutlineSetShapes first asks for it, so a set never shown costs no parsing.
std::int32_t OpenOutlineCache(const std::string& FileName);
// The shapes of outline set Set, parsed from its file first if OpenOutlineCache left it waiting;
// nullptr when there is no such set.
const std::vector<std::vector<TMapPoint>>* OutlineSetShapes(std::size_t Set);

// One shape of a user shapefile, in map coordinates (Y a row). Parts holds the index of the
// first point of every part: the parts of a multi-part shape are drawn apart.
struct TMapShapefileShape {
  std::int32_t ShapeType = 0;
  TMapPoint MinPoint, MaxPoint;
  std::vector<TMapPoint> Points;
  std::vector<std::int32_t> Parts;
};

// One style group: the shapes whose attribute FieldIndex equals MatchValue, drawn in one colour
// while the map scale does not exceed MaxScale (0 or less: always).
struct TMapShapefileShapeObject {
  std::vector<TMapShapefileShape> Shapes;
  TMapPoint MinPoint, MaxPoint;
  double MaxScale = -1;
  // The style's view height limit in nautical miles that MaxScale was converted from; none when
  // the style gave no number.
  std::optional<double> MaxViewHeight;
  std::int32_t FieldIndex = -1;
  std::string MatchValue;
  std::uint8_t Red = 255, Green = 255, Blue = 255;
};

// A user shapefile layer with its style groups.
class TMapStyledShapefileLayer : public TMapShapefileLayer {
public:
  void Draw(TFrameContext& Context) const override;

  std::vector<TMapShapefileShapeObject> Groups;
};

// Limits on what one shapefile may bring into memory: a damaged or hostile file is capped.
constexpr std::int32_t MaxShapefileParts = 100000;       // parts of one shape; more: skipped
constexpr std::int64_t MaxShapefileVertices = 10000000;  // vertices of one layer; then stop

// The index of the first field whose trimmed name equals the trimmed Name; -1 when there is none
// or no table is open.
std::int32_t DbfFieldIndex(DBFHandle Dbf, const std::string& Name);

// The style groups of a style file, one per valid COLOR line, field names resolved in Dbf.
std::vector<TMapShapefileShapeObject> ReadShapefileStyle(const std::string& StyleFile,
                                                         DBFHandle Dbf);

// Fills Layer (nothing happens when it is null) from the shapefile and its optional style file.
void LoadShapefileLayer(const std::string& ShapeFile, const std::string& StyleFile,
                        TMapStyledShapefileLayer* Layer);

struct TShapeCacheState {
  // The user's shapefile layers, owned here from their creation until their removal (a
  // freed layer's map slot reads as empty).
  std::vector<std::shared_ptr<TMapStyledShapefileLayer>> UserShapefileLayers;
  // By outline set: the mapped file of a set OpenOutlineCache opened and nothing has parsed yet.
  std::vector<TMappedFile> OutlinesAwaitingParse;
};
extern TShapeCacheState ShapeCacheState;
// Back to the state of a fresh start.
void ResetShapeCacheState();

// Creates a user shapefile layer (z-index 2, faded in, drawable), adds it to WeatherMap and
// loads the shapefile into it; gives its slot, or -1 when there is no layer list.
std::int32_t AddUserShapefileLayer(const std::string& ShapeFile, const std::string& StyleFile,
                                   bool Visible);
// Empties the slot of a user shapefile layer and frees the layer; other slots are ignored.
void RemoveUserShapefileLayer(std::int32_t Slot);

// Converts the view height limits of every user shapefile layer's style groups into map scales
// again, with the view as it is now; the main window calls it whenever its map panel changes
// size. A scale converted only when the style is read would keep the panel's height of that
// moment: the list read while the main window is made meets a panel not laid out yet, which
// turns a limit into a scale many times too large.
void ConvertShapefileViewHeights();

}  // namespace sq

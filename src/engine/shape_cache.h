#pragma once
// Outlines read from files: the installed outline caches (".wshp": states, counties, roads,
// countries) appended to CachedShapePoints and CachedShapeBounds, and the user's shapefiles
// read through shapelib into style groups, coloured per value of a dBase attribute by an
// optional style file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <shapefil.h>

#include "engine/map_types.h"
#include "foundations/coordinates.h"

namespace sq {

struct TShapeCacheThreadRequestResults {
  std::string Path;
  std::int32_t Kind = 0;
  std::int32_t Index = -1;  // the outline set made from the file
};

class TShapeCache {
public:
  // Loads every request in order; an unreadable file raises EInOutError.
  void Run();

  std::vector<TShapeCacheThreadRequestResults> Requests;
};

// Appends one outline set read from the file and gives its index. Shape indexes outside the
// stated count and shapes whose point lines are cut off are left empty. EInOutError when the
// file is missing, unreadable or has no valid shape count.
std::int32_t LoadOutlineCache(const std::string& FileName);

// The two halves of LoadOutlineCache, for a set read now and parsed later. The file's text, its
// first line a valid shape count; EInOutError as LoadOutlineCache raises it.
std::string ReadOutlineCacheText(const std::string& FileName);
// The shapes and their bounds in the text of a file that ReadOutlineCacheText read.
struct TOutlineSetContents {
  std::vector<std::vector<TMapPoint>> Shapes;
  std::vector<TMapExtents> Bounds;
};
TOutlineSetContents ParseOutlineCache(std::string_view Text);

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
  // freed layer leaves its map slot empty).
  std::vector<std::unique_ptr<TMapStyledShapefileLayer>> UserShapefileLayers;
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

}  // namespace sq

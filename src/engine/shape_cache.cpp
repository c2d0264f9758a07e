#include "engine/shape_cache.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "foundations/record_files.h"

namespace sq {

TShapeCacheState ShapeCacheState;

void ResetShapeCacheState() { ShapeCacheState = {}; }

namespace {

constexpr std::int32_t kUserShapefileZ = 2;

// Shape counts beyond this are no outline cache but a damaged file.
constexpr std::int64_t kMaxOutlineShapes = 10000000;
// An outline cache is read whole; the installed ones are a few MB.
constexpr std::uintmax_t kMaxOutlineCacheBytes = std::uintmax_t(1) << 30;

struct ShapefileCloser {
  void operator()(SHPInfo* Handle) const { SHPClose(Handle); }
};
struct TableCloser {
  void operator()(DBFInfo* Handle) const { DBFClose(Handle); }
};
struct ShapeDestroyer {
  void operator()(SHPObject* Shape) const { SHPDestroyObject(Shape); }
};
using ShapefileHandle = std::unique_ptr<SHPInfo, ShapefileCloser>;
using TableHandle = std::unique_ptr<DBFInfo, TableCloser>;
using ShapeHandle = std::unique_ptr<SHPObject, ShapeDestroyer>;

void GrowExtents(TMapExtents& Bounds, const TMapPoint& Point) {
  Bounds.Left = std::min(Bounds.Left, Point.X);
  Bounds.Top = std::min(Bounds.Top, Point.Y);
  Bounds.Right = std::max(Bounds.Right, Point.X);
  Bounds.Bottom = std::max(Bounds.Bottom, Point.Y);
}

void GrowBox(TMapPoint& Min, TMapPoint& Max, const TMapPoint& Point) {
  Min.X = std::min(Min.X, Point.X);
  Min.Y = std::min(Min.Y, Point.Y);
  Max.X = std::max(Max.X, Point.X);
  Max.Y = std::max(Max.Y, Point.Y);
}

// The lines of a text held in memory, each without its line end (CR LF, LF or CR), as a text
// file gives them: an outline cache has half a million short lines, read far faster from one
// buffer than through a file line by line.
class TTextLines {
public:
  explicit TTextLines(std::string_view Text) : rest_(Text) {}

  // The next line; false when no text is left.
  bool Next(std::string_view& Line) {
    if (rest_.empty())
      return false;
    std::size_t end = 0;
    while (end < rest_.size() && rest_[end] != '\n' && rest_[end] != '\r')
      ++end;
    Line = rest_.substr(0, end);
    rest_.remove_prefix(end);
    SkipLineEnd();
    return true;
  }

  // The next line as TryStrToFloat reads it: Converts tells whether it holds a number. False
  // when no text is left. The usual point line, a short plain decimal right before its line
  // end, is read in one pass over its bytes.
  bool NextNumber(double& Value, bool& Converts) {
    double value = 0;
    const std::size_t used = ReadShortDecimal(rest_, value);
    if (used > 0 && (used == rest_.size() || rest_[used] == '\n' || rest_[used] == '\r')) {
      rest_.remove_prefix(used);
      SkipLineEnd();
      Value = value;
      Converts = true;
      return true;
    }
    std::string_view line;
    if (!Next(line))
      return false;
    Converts = TryStrToFloat(line, Value);
    return true;
  }

  // Bytes not read yet.
  std::size_t Left() const { return rest_.size(); }

private:
  // Removes the CR LF, LF or CR at the start of the text left, if any.
  void SkipLineEnd() {
    if (rest_.empty() || (rest_[0] != '\r' && rest_[0] != '\n'))
      return;
    rest_.remove_prefix(rest_[0] == '\r' && rest_.size() > 1 && rest_[1] == '\n' ? 2 : 1);
  }

  std::string_view rest_;
};

bool TryLineToInt64(std::string_view Line, std::int64_t& Value) {
  return TryStrToInt64(Trim(std::string(Line)), Value);
}

// Reads shape Count's points into Shape; false when the text ends before the last pair.
bool ReadOutlinePoints(TTextLines& Lines, std::int64_t Count, std::vector<TMapPoint>& Shape,
                       TMapExtents& Bounds) {
  // Each pair takes at least four bytes ("0\n0\n"): a count beyond that is no reason to reserve.
  Shape.reserve(static_cast<std::size_t>(
      std::min<std::int64_t>(Count, static_cast<std::int64_t>(Lines.Left() / 4))));
  for (std::int64_t k = 0; k < Count; ++k) {
    double lon = 0, lat = 0;
    bool lonConverts = false, latConverts = false;
    if (!Lines.NextNumber(lon, lonConverts) || !Lines.NextNumber(lat, latConverts))
      return false;
    TMapPoint point;
    const bool converts = lonConverts && latConverts;
    if (converts)
      point = GeoToMap(lon, lat);
    Shape.push_back(point);
    if (!converts)
      continue;
    if (k == 0)
      Bounds = {point.X, point.Y, point.X, point.Y};
    else
      GrowExtents(Bounds, point);
  }
  return true;
}

// The .shp record lies inside the file as it really is (a cut-off download may be shorter than
// its header says): shapelib would first allocate whatever size a damaged index claims.
bool RecordInsideFile(const SHPInfo& Handle, int Index, std::uintmax_t FileBytes) {
  constexpr std::uint64_t kRecordHeaderBytes = 8;
  return std::uint64_t(Handle.panRecOffset[Index]) + Handle.panRecSize[Index] +
             kRecordHeaderBytes <=
         FileBytes;
}

// The part starts of an object, ascending and inside its vertices; always at least {0}.
std::vector<std::int32_t> PartStarts(const SHPObject& Object) {
  std::vector<std::int32_t> parts{0};
  for (int p = 1; p < Object.nParts; ++p) {
    const int start = Object.panPartStart[p];
    if (start > parts.back() && start < Object.nVertices)
      parts.push_back(start);
  }
  return parts;
}

TMapShapefileShape ReadShape(const SHPObject& Object) {
  TMapShapefileShape shape;
  shape.ShapeType = Object.nSHPType;
  shape.MinPoint = GeoToMap(Object.dfXMin, Object.dfYMin);
  shape.MaxPoint = GeoToMap(Object.dfXMax, Object.dfYMax);
  // Rows grow southwards: the corners of the box are ordered by the vertices below.
  if (shape.MinPoint.Y > shape.MaxPoint.Y)
    std::swap(shape.MinPoint.Y, shape.MaxPoint.Y);
  shape.Points.reserve(static_cast<std::size_t>(Object.nVertices));
  for (int v = 0; v < Object.nVertices; ++v) {
    const TMapPoint point = GeoToMap(Object.padfX[v], Object.padfY[v]);
    shape.Points.push_back(point);
    GrowBox(shape.MinPoint, shape.MaxPoint, point);
  }
  shape.Parts = PartStarts(Object);
  return shape;
}

// The group a record belongs to: 0 without attribute matching, else the first group whose value
// equals the record's; -1 when none does.
int GroupOfRecord(const std::vector<TMapShapefileShapeObject>& Groups, DBFHandle Dbf, int Record) {
  if (Groups.front().FieldIndex < 0)
    return 0;
  if (!Dbf || Record >= DBFGetRecordCount(Dbf))
    return -1;
  for (std::size_t g = 0; g < Groups.size(); ++g) {
    const int field = Groups[g].FieldIndex;
    if (field < 0 || field >= DBFGetFieldCount(Dbf))
      continue;
    const char* value = DBFReadStringAttribute(Dbf, Record, field);
    if (value && Trim(value) == Trim(Groups[g].MatchValue))
      return static_cast<int>(g);
  }
  return -1;
}

void AddShapeToGroup(TMapShapefileShapeObject& Group, TMapShapefileShape Shape) {
  if (Group.Shapes.empty()) {
    Group.MinPoint = Shape.MinPoint;
    Group.MaxPoint = Shape.MaxPoint;
  } else {
    GrowBox(Group.MinPoint, Group.MaxPoint, Shape.MinPoint);
    GrowBox(Group.MinPoint, Group.MaxPoint, Shape.MaxPoint);
  }
  Group.Shapes.push_back(std::move(Shape));
}

std::uint8_t ColourComponent(const std::vector<std::string>& Numbers, std::size_t Index) {
  double value = 0;
  if (Index >= Numbers.size() || !TryStrToFloat(Numbers[Index], value))
    return 255;
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// A COLOR statement's arguments: "field" "value" maxscale red green blue. False when the text
// splits at double quotes into fewer than 5 pieces.
bool ParseColorStatement(const std::string& Arguments, DBFHandle Dbf,
                         TMapShapefileShapeObject& Group) {
  const TExplodeArray pieces = Explode("\"", Trim(Arguments));
  if (pieces.size() < 5)
    return false;
  std::vector<std::string> texts;
  for (const std::string& piece : pieces)
    if (!Trim(piece).empty())
      texts.push_back(Trim(piece));
  Group.FieldIndex = texts.empty() ? -1 : DbfFieldIndex(Dbf, texts[0]);
  Group.MatchValue = texts.size() > 1 ? texts[1] : std::string();
  std::vector<std::string> numbers;
  if (texts.size() > 2)
    for (const std::string& number : Explode(" ", CollapseSpaces(texts[2], 7)))
      numbers.push_back(number);
  double viewHeight = 0;
  if (!numbers.empty() && TryStrToFloat(numbers[0], viewHeight))
    Group.MaxViewHeight = viewHeight;
  Group.MaxScale = Group.MaxViewHeight ? ScaleByViewHeight(*Group.MaxViewHeight) : -1;
  Group.Red = ColourComponent(numbers, 1);
  Group.Green = ColourComponent(numbers, 2);
  Group.Blue = ColourComponent(numbers, 3);
  return true;
}

// The shape count on the text's first line, which leaves Lines after it; -1 when invalid.
std::int64_t OutlineShapeCount(TTextLines& Lines) {
  std::string_view line;
  std::int64_t count = 0;
  if (!Lines.Next(line) || !TryLineToInt64(line, count) || count < 0 || count > kMaxOutlineShapes)
    return -1;
  return count;
}

// The file mapped, its first line a valid shape count; EInOutError as LoadOutlineCache raises
// it. Only the pages the parser touches are ever read in, and none is copied.
TMappedFile ReadOutlineCacheText(const std::string& FileName) {
  std::optional<TMappedFile> file = MapWholeFile(FileName, kMaxOutlineCacheBytes);
  if (!file)
    throw EInOutError("Cannot open \"" + FileName + "\": " + std::strerror(ENOENT));
  TTextLines lines(file->Bytes());
  if (OutlineShapeCount(lines) < 0)
    throw EInOutError("Invalid outline cache file: " + FileName);
  return std::move(*file);
}

// The outline set's shapes and bounds from the text of a file that ReadOutlineCacheText read.
void ParseOutlineCache(std::string_view Text, std::size_t Set) {
  TTextLines lines(Text);
  const std::int64_t count = OutlineShapeCount(lines);
  if (count < 0)
    return;
  std::vector<std::vector<TMapPoint>> shapes(static_cast<std::size_t>(count));
  std::vector<TMapExtents> bounds(static_cast<std::size_t>(count));
  std::string_view line, countText;
  while (lines.Next(line) && lines.Next(countText)) {
    std::int64_t index = 0, points = 0;
    if (!TryLineToInt64(line, index) || !TryLineToInt64(countText, points) || points < 0)
      break;  // the rest of the file cannot be aligned to shapes any more
    std::vector<TMapPoint> shape;
    TMapExtents shapeBounds;
    const bool complete = ReadOutlinePoints(lines, points, shape, shapeBounds);
    if (complete && index >= 0 && index < count) {
      shapes[static_cast<std::size_t>(index)] = std::move(shape);
      bounds[static_cast<std::size_t>(index)] = shapeBounds;
    }
    if (!complete)
      break;
  }
  MapDataState.CachedShapePoints[Set] = std::move(shapes);
  MapDataState.CachedShapeBounds[Set] = std::move(bounds);
}

// A new empty outline set; gives its index.
std::size_t AppendOutlineSet() {
  MapDataState.CachedShapePoints.emplace_back();
  MapDataState.CachedShapeBounds.emplace_back();
  return MapDataState.CachedShapePoints.size() - 1;
}

}  // namespace

void TShapeCache::Run() {
  for (TShapeCacheThreadRequestResults& request : Requests)
    request.Index = OpenOutlineCache(request.Path);
}

std::int32_t LoadOutlineCache(const std::string& FileName) {
  const TMappedFile file = ReadOutlineCacheText(FileName);
  const std::size_t set = AppendOutlineSet();
  ParseOutlineCache(file.Bytes(), set);
  return static_cast<std::int32_t>(set);
}

std::int32_t OpenOutlineCache(const std::string& FileName) {
  TMappedFile file = ReadOutlineCacheText(FileName);
  const std::size_t set = AppendOutlineSet();
  std::vector<TMappedFile>& awaiting = ShapeCacheState.OutlinesAwaitingParse;
  if (awaiting.size() <= set)
    awaiting.resize(set + 1);
  awaiting[set] = std::move(file);
  return static_cast<std::int32_t>(set);
}

const std::vector<std::vector<TMapPoint>>* OutlineSetShapes(std::size_t Set) {
  if (Set >= MapDataState.CachedShapePoints.size())
    return nullptr;
  std::vector<TMappedFile>& awaiting = ShapeCacheState.OutlinesAwaitingParse;
  if (Set < awaiting.size() && !awaiting[Set].Bytes().empty()) {
    ParseOutlineCache(awaiting[Set].Bytes(), Set);
    awaiting[Set] = {};
  }
  return &MapDataState.CachedShapePoints[Set];
}

std::int32_t DbfFieldIndex(DBFHandle Dbf, const std::string& Name) {
  if (!Dbf)
    return -1;
  const std::string wanted = Trim(Name);
  const int fields = DBFGetFieldCount(Dbf);
  for (int i = 0; i < fields; ++i) {
    char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(Dbf, i, fieldName, nullptr, nullptr);
    if (Trim(fieldName) == wanted)
      return i;
  }
  return -1;
}

std::vector<TMapShapefileShapeObject> ReadShapefileStyle(const std::string& StyleFile,
                                                         DBFHandle Dbf) {
  std::vector<TMapShapefileShapeObject> groups;
  TTextFile file;
  file.Open(StyleFile);
  std::string line;
  while (file.ReadLine(line)) {
    line = Trim(line.substr(0, line.find(';')));
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    if (!SameText(Trim(line.substr(0, colon)), "COLOR"))
      continue;  // STATUS and unknown keywords are accepted and ignored
    TMapShapefileShapeObject group;
    if (ParseColorStatement(line.substr(colon + 1), Dbf, group))
      groups.push_back(std::move(group));
  }
  return groups;
}

void LoadShapefileLayer(const std::string& ShapeFile, const std::string& StyleFile,
                        TMapStyledShapefileLayer* Layer) {
  if (!Layer)
    return;
  std::error_code error;
  if (!std::filesystem::is_regular_file(ShapeFile, error)) {
    Layer->Groups.clear();
    return;
  }
  TableHandle table;
  std::vector<TMapShapefileShapeObject> groups;
  if (!StyleFile.empty() && std::filesystem::is_regular_file(StyleFile, error)) {
    const std::string tableFile =
        std::filesystem::path(ShapeFile).replace_extension(".dbf").string();
    table.reset(DBFOpen(tableFile.c_str(), "rb"));
    groups = ReadShapefileStyle(StyleFile, table.get());
  }
  if (groups.empty())
    groups.emplace_back();

  const ShapefileHandle shapefile(SHPOpen(ShapeFile.c_str(), "rb"));
  if (!shapefile) {
    Layer->Groups.clear();
    return;
  }
  int shapeCount = 0;
  SHPGetInfo(shapefile.get(), &shapeCount, nullptr, nullptr, nullptr);
  const std::uintmax_t fileBytes = std::filesystem::file_size(ShapeFile, error);
  std::int64_t vertices = 0;
  for (int s = 0; s < shapeCount && !error; ++s) {
    const int group = GroupOfRecord(groups, table.get(), s);
    if (group < 0 || !RecordInsideFile(*shapefile, s, fileBytes))
      continue;
    const ShapeHandle object(SHPReadObject(shapefile.get(), s));
    if (!object || object->nParts > MaxShapefileParts)
      continue;
    vertices += object->nVertices;
    if (vertices > MaxShapefileVertices)
      break;
    AddShapeToGroup(groups[static_cast<std::size_t>(group)], ReadShape(*object));
  }
  Layer->Groups = std::move(groups);
  Layer->Path = ShapeFile;
}

std::int32_t AddUserShapefileLayer(const std::string& ShapeFile, const std::string& StyleFile,
                                   bool Visible) {
  if (!WeatherMap)
    return -1;
  auto layer = std::make_shared<TMapStyledShapefileLayer>();
  layer->ZIndex = kUserShapefileZ;
  layer->Visible = Visible;
  layer->Fade = 1000;
  layer->Opacity = 1000;
  layer->Drawable = true;
  LoadShapefileLayer(ShapeFile, StyleFile, layer.get());
  const std::int32_t slot = WeatherMap->AddLayer(layer);
  ShapeCacheState.UserShapefileLayers.push_back(std::move(layer));
  return slot;
}

void ConvertShapefileViewHeights() {
  for (const auto& layer : ShapeCacheState.UserShapefileLayers)
    for (TMapShapefileShapeObject& group : layer->Groups)
      if (group.MaxViewHeight)
        group.MaxScale = ScaleByViewHeight(*group.MaxViewHeight);
}

void RemoveUserShapefileLayer(std::int32_t Slot) {
  if (!WeatherMap)
    return;
  const TMapLayer* layer = WeatherMap->Layer(Slot).get();
  const auto owned = std::find_if(ShapeCacheState.UserShapefileLayers.begin(),
                                  ShapeCacheState.UserShapefileLayers.end(),
                                  [&](const auto& Held) { return Held.get() == layer; });
  if (owned == ShapeCacheState.UserShapefileLayers.end())
    return;
  ShapeCacheState.UserShapefileLayers.erase(owned);  // its slot reads as empty from now on
}

}  // namespace sq

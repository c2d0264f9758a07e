#include "foundations/coordinates.h"

#include "foundations/globals.h"
#include "foundations/numbers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

namespace sq {

namespace {

const TWorldFile* activeWorldFile = nullptr;
int worldImageWidth = 0;
int worldImageHeight = 0;

std::mutex viewMutex;
TViewSnapshot viewSnapshot;

// Screen positions are integers: halves go to the even neighbour, values no integer can hold
// give 0 rather than undefined behaviour.
int RoundToInt(double value) {
  if (!std::isfinite(value) || value > std::numeric_limits<int>::max() ||
      value < std::numeric_limits<int>::min())
    return 0;
  return static_cast<int>(std::nearbyint(value));
}

// Reads the first six lines; missing lines stay empty.
std::array<std::string, 6> ReadSixLines(const std::string& fileName) {
  std::array<std::string, 6> lines;
  TTextFile file;
  file.Open(fileName);
  for (std::string& line : lines)
    if (!file.ReadLine(line))
      break;
  return lines;
}

constexpr double DegToRad = std::numbers::pi / 180.0;

}  // namespace

TWorldFile::TWorldFile(long double originX, long double originY, long double pixelWidth,
                       long double pixelHeight)
    : OriginX(originX), OriginY(originY), PixelWidth(pixelWidth), PixelHeight(pixelHeight) {}

TWorldFile TWorldFile::CreateFromFile(const std::string& fileName) {
  TWorldFile worldFile;
  worldFile.LoadFromFile(fileName);
  return worldFile;
}

void TWorldFile::LoadFromFile(const std::string& fileName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error))
    return;
  const auto lines = ReadSixLines(fileName);
  // Lines 2 and 3 (rotation) are not used; the order of conversion decides which values a bad
  // file leaves behind.
  const std::pair<long double*, const std::string*> fields[] = {{&OriginX, &lines[4]},
                                                                {&OriginY, &lines[5]},
                                                                {&PixelWidth, &lines[0]},
                                                                {&PixelHeight, &lines[3]}};
  for (const auto& [target, line] : fields) {
    double value = 0;
    if (!TryStrToFloat(*line, value)) {
      Invalid = true;
      ShowMessage("Invalid Georeference file: " + fileName);
      return;
    }
    *target = value;
  }
}

TWorldFile BuiltInWorldFile() {
  return TWorldFile(-180.0L, 90.0L, 0.016666251557L, -0.016666003976L);
}

void SetActiveWorldFile(const TWorldFile* worldFile, int imageWidth, int imageHeight) {
  activeWorldFile = worldFile;
  worldImageWidth = imageWidth;
  worldImageHeight = imageHeight;
}

const TWorldFile* ActiveWorldFile() { return activeWorldFile; }
int WorldImageWidth() { return worldImageWidth; }
int WorldImageHeight() { return worldImageHeight; }

TMapPoint GeoToMap(long double lon, long double lat) {
  if (!activeWorldFile)
    return {};
  const TWorldFile& w = *activeWorldFile;
  return {static_cast<double>((lon - w.OriginX) / w.PixelWidth),
          static_cast<double>((lat - w.OriginY) / w.PixelHeight), 0};
}

TMapPoint GeoPointToMap(const TMapPoint& point, bool negateY) {
  return GeoToMap(point.X, negateY ? -point.Y : point.Y);
}

TMapPoint MapToGeo(long double x, long double y, bool negateY) {
  if (!activeWorldFile)
    return {};
  const TWorldFile& w = *activeWorldFile;
  if (negateY)
    y = -y;
  return {static_cast<double>(x * w.PixelWidth + w.OriginX),
          static_cast<double>(y * w.PixelHeight + w.OriginY), 0};
}

TMapPoint MapPointToGeo(const TMapPoint& point, bool negateY) {
  return MapToGeo(point.X, point.Y, negateY);
}

TMapExtents MapRectToGeo(const TRect& rect, bool negateY) {
  const TMapPoint topLeft = MapToGeo(rect.Left, rect.Top, negateY);
  const TMapPoint bottomRight = MapToGeo(rect.Right, rect.Bottom, negateY);
  return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

void PublishViewSnapshot(const TViewSnapshot& view) {
  std::lock_guard lock(viewMutex);
  viewSnapshot = view;
}

TViewSnapshot CurrentViewSnapshot() {
  std::lock_guard lock(viewMutex);
  return viewSnapshot;
}

namespace {

TMapExtents StretchToBackBuffer(TMapExtents e, const TViewSnapshot& v) {
  if (v.PanelWidth > 0)
    e.Right = e.Left + (e.Right - e.Left) * v.BackBufferWidth / v.PanelWidth;
  if (v.PanelHeight > 0)
    e.Bottom = e.Top - (e.Top - e.Bottom) * v.BackBufferHeight / v.PanelHeight;
  return e;
}

TMapExtents CentredExtents(const TViewSnapshot& v) {
  const double halfWidth = v.PanelWidth * v.MapScale / 2;
  const double halfHeight = v.PanelHeight * v.MapScale / 2;
  return {v.ViewCenterX - halfWidth, v.ViewCenterY + halfHeight, v.ViewCenterX + halfWidth,
          v.ViewCenterY - halfHeight};
}

TMapExtents ViewExtentsOf(const TViewSnapshot& v) {
  return StretchToBackBuffer(v.HasCamera ? v.CameraExtents : CentredExtents(v), v);
}

TPoint LinearMapToScreen(double x, double y, const TViewSnapshot& v) {
  const TMapExtents e = ViewExtentsOf(v);
  return {RoundToInt((x - e.Left) * v.BackBufferWidth / (e.Right - e.Left)),
          RoundToInt((y - e.Top) * v.BackBufferHeight / (e.Bottom - e.Top))};
}

TMapPoint ScreenToMapIn(int x, int y, int z, bool negateY, const TViewSnapshot& v) {
  if (negateY)
    y = -y;
  if (v.HasCamera && v.Camera3D && v.HasDevice)
    return UnprojectPoint({double(x), double(y), double(z)}, v);
  const TMapExtents e = ViewExtentsOf(v);
  return {e.Left + (e.Right - e.Left) * x / v.BackBufferWidth,
          e.Top + (e.Bottom - e.Top) * y / v.BackBufferHeight, 0};
}

}  // namespace

bool Is3DView() {
  const TViewSnapshot v = CurrentViewSnapshot();
  return v.HasCamera && v.Camera3D;
}

TMapExtents GetViewExtents() { return ViewExtentsOf(CurrentViewSnapshot()); }

TRect GetViewRect() {
  const TViewSnapshot v = CurrentViewSnapshot();
  const TMapExtents e = StretchToBackBuffer(CentredExtents(v), v);
  return {RoundToInt(e.Left), RoundToInt(e.Top), RoundToInt(e.Right), RoundToInt(e.Bottom)};
}

TMapPoint ScreenToMap(int x, int y, int z, bool negateY) {
  return ScreenToMapIn(x, y, z, negateY, CurrentViewSnapshot());
}

TPoint MapToScreen(double x, double y) {
  const TViewSnapshot v = CurrentViewSnapshot();
  if (v.HasDevice) {
    const TMapPoint p = ProjectPoint({x, y, 0}, v);
    return {RoundToInt(p.X), RoundToInt(p.Y)};
  }
  return LinearMapToScreen(x, y, v);
}

TPoint MapPointToScreen(const TMapPoint& point, bool negateY) {
  const TViewSnapshot v = CurrentViewSnapshot();
  if (v.HasDevice) {
    const TMapPoint p = ProjectPoint({point.X, -point.Y, 0}, v);
    return {RoundToInt(p.X), RoundToInt(p.Y)};
  }
  return LinearMapToScreen(point.X, negateY ? -point.Y : point.Y, v);
}

TMapPoint ScreenToNormalized(double x, double y) {
  const TViewSnapshot v = CurrentViewSnapshot();
  return {-1 + 2 * x / v.PanelWidth, -1 + 2 * y / v.PanelHeight, 0};
}

TPoint NormalizedToScreen(double nx, double ny) {
  const TViewSnapshot v = CurrentViewSnapshot();
  return {RoundToInt((nx + 1) * v.PanelWidth / 2), RoundToInt((ny + 1) * v.PanelHeight / 2)};
}

double MapUnitsPerPixel() {
  const TViewSnapshot v = CurrentViewSnapshot();
  return ScreenToMapIn(1, 0, 0, false, v).X - ScreenToMapIn(0, 0, 0, false, v).X;
}

double ScaleByViewHeight(double distanceNmi) {
  const TViewSnapshot v = CurrentViewSnapshot();
  const TMapPoint top = MapPointToGeo(ScreenToMapIn(0, 0, 0, false, v), true);
  const TMapPoint bottom = MapPointToGeo(ScreenToMapIn(0, v.PanelHeight, 0, false, v), true);
  const double heightNmi = GreatCircleDistance(top, bottom, NauticalMilesRadius);
  return distanceNmi * v.MapScale / heightNmi;
}

TMapPoint ProjectPoint(const TMapPoint& point, const TViewSnapshot& v) {
  const Vec3 p = Project({float(point.X), float(point.Y), float(point.Z)}, v.DeviceViewport,
                         v.Projection, v.View, v.World);
  return {p.x, p.y, p.z};
}

TMapPoint UnprojectPoint(const TMapPoint& point, const TViewSnapshot& v) {
  const Vec3 p = Unproject({float(point.X), float(point.Y), float(point.Z)}, v.DeviceViewport,
                           v.Projection, v.View, v.World);
  return {p.x, p.y, p.z};
}

double GreatCircleDistance(const TMapPoint& p1, const TMapPoint& p2, double radius) {
  const double lon1 = p1.X * DegToRad, lat1 = p1.Y * DegToRad;
  const double lon2 = p2.X * DegToRad, lat2 = p2.Y * DegToRad;
  if (p1.X == p2.X && p1.Y == p2.Y)
    return 0;
  // Rounding can push the cosine of nearly identical points just past 1, whose arccos is NaN.
  const double c =
      std::clamp(std::cos(lat1) * std::cos(lon1) * std::cos(lat2) * std::cos(lon2) +
                     std::cos(lat1) * std::sin(lon1) * std::cos(lat2) * std::sin(lon2) +
                     std::sin(lat1) * std::sin(lat2),
                 -1.0, 1.0);
  return radius * std::acos(c);
}

TMapPoint DestinationPoint(const TMapPoint& point, double distance, double bearing) {
  const double theta = bearing * DegToRad;
  const double delta = distance / StatuteMilesRadius;
  const TMapPoint start = MapToGeo(point.X, point.Y, false);
  const double lon1 = start.X * DegToRad, lat1 = start.Y * DegToRad;
  const double lat2 = std::asin(std::sin(lat1) * std::cos(delta) +
                                std::cos(lat1) * std::sin(delta) * std::cos(theta));
  double lon2 = lon1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(lat1),
                                  std::cos(delta) - std::sin(lat1) * std::sin(lat2));
  lon2 = FloatMod(lon2 + std::numbers::pi, 2 * std::numbers::pi) - std::numbers::pi;
  return GeoToMap(lon2 / DegToRad, lat2 / DegToRad);
}

double PlanarDistance(double x1, double x2, double y1, double y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

bool ClipSegmentToRect(double xMin, double xMax, double yMin, double yMax, double x0, double y0,
                       double x1, double y1, TClippedSegment& clipped) {
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  const std::pair<double, double> edges[] = {
      {-dx, x0 - xMin}, {dx, xMax - x0}, {-dy, y0 - yMin}, {dy, yMax - y0}};
  for (const auto& [p, q] : edges) {
    if (p == 0) {
      if (q < 0)
        return false;
      continue;
    }
    const double r = q / p;
    if (p < 0) {
      if (r > t1)
        return false;
      if (r > t0)
        t0 = r;
    } else {
      if (r < t0)
        return false;
      if (r < t1)
        t1 = r;
    }
  }
  clipped = {x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy};
  return true;
}

double FloatMod(double x, double y) { return x - y * std::trunc(x / y); }

double FloatAbs(double x) { return x >= 0 ? x : 0 - x; }

TMapPoint MakeMapPoint(double x, double y, double z) { return {x, y, z}; }
TMapPoint LatLonToMapPoint(double lat, double lon) { return {lon, lat, 0}; }
TMapPoint PointToMapPoint(const TPoint& p) { return {double(p.X), double(p.Y), 0}; }
TMapPoint2D MapPointTo2D(const TMapPoint& p) { return {p.X, p.Y}; }
TMapPoint MapPointFrom2D(const TMapPoint2D& p) { return {p.X, p.Y, 0}; }
TMapPoint2D CopyMapPoint2D(const TMapPoint2D& src) { return src; }
TMapExtents MakeMapExtents(double left, double top, double right, double bottom) {
  return {left, top, right, bottom};
}

}  // namespace sq

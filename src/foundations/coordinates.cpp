/*
 * Converts positions between longitude/latitude, base-map pixels, north-up world space and screen
 * pixels, and adds distance, destination and clipping arithmetic. Two pieces of shared state feed
 * the conversions: the active world file with its image size, set through SetActiveWorldFile, and
 * a view snapshot guarded by a mutex. Geographic conversions scale by the world file's origin and
 * cell size. Screen conversions first take one copy of the snapshot, then either project through
 * its matrices or interpolate linearly across the visible extents. A screen position therefore
 * reaches longitude and latitude in two steps, screen to world and world to geographic, as
 * ScaleByViewHeight does.
 */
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

// Borrowed pointer: the object must outlive its use here. No lock guards it or the two sizes, so
// SetActiveWorldFile must not overlap conversions running on other threads.
const TWorldFile* activeWorldFile = nullptr;
int worldImageWidth = 0;
int worldImageHeight = 0;

std::mutex viewMutex;
TViewSnapshot viewSnapshot;

// Screen positions are integers: halves go to the even neighbour, values no integer can hold
// give 0 rather than undefined behaviour.
int RoundToInt(double Value) {
  // The range test comes before the cast because converting an out-of-range double to int is
  // undefined. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (!std::isfinite(Value) || Value > std::numeric_limits<int>::max() ||
      Value < std::numeric_limits<int>::min())
    return 0;
  return static_cast<int>(std::nearbyint(Value));
}

// Reads the first six lines; missing lines stay empty.
std::array<std::string, 6> ReadSixLines(const std::string& FileName) {
  std::array<std::string, 6> lines;
  TTextFile file;
  file.Open(FileName);
  for (std::string& line : lines)
    if (!file.ReadLine(line))
      break;
  return lines;
}

constexpr double DegToRad = std::numbers::pi / 180.0;

}  // namespace

TWorldFile::TWorldFile(long double Left, long double Top, long double CellWidth,
                       long double CellHeight)
    : OriginX(Left), OriginY(Top), PixelWidth(CellWidth), PixelHeight(CellHeight) {}

TWorldFile TWorldFile::CreateFromFile(const std::string& FileName) {
  TWorldFile worldFile;
  worldFile.LoadFromFile(FileName);
  return worldFile;
}

// A path that is no regular file returns quietly, but one that exists and cannot be opened lets
// the EInOutError from TTextFile::Open through.
void TWorldFile::LoadFromFile(const std::string& FileName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(FileName, error))
    return;
  const auto lines = ReadSixLines(FileName);
  // Lines 2 and 3 (rotation) are not used; the order of conversion decides which values a bad
  // file leaves behind.
  const std::pair<long double*, const std::string*> fields[] = {{&OriginX, &lines[4]},
                                                                {&OriginY, &lines[5]},
                                                                {&PixelWidth, &lines[0]},
                                                                {&PixelHeight, &lines[3]}};
  // The origin is stored first: a bad first line leaves the new OriginX and OriginY beside the old
  // cell sizes, while a bad fifth line changes no number.
  for (const auto& [target, line] : fields) {
    long double value = 0;
    if (!TryStrToExtended(*line, value)) {
      Invalid = true;
      ShowError("Invalid Georeference file: " + FileName);
      return;
    }
    *target = value;
  }
}

// With the built-in size of 8030 by 5030 pixels the image ends near longitude -46.17 and latitude
// 6.17.
TWorldFile BuiltInWorldFile() {
  return TWorldFile(-180.0L, 90.0L, 0.016666251557L, -0.016666003976L);
}

void SetActiveWorldFile(const TWorldFile* WorldFile, int ImageWidth, int ImageHeight) {
  activeWorldFile = WorldFile;
  worldImageWidth = ImageWidth;
  worldImageHeight = ImageHeight;
}

const TWorldFile* ActiveWorldFile() { return activeWorldFile; }
int WorldImageWidth() { return worldImageWidth; }
int WorldImageHeight() { return worldImageHeight; }

TMapPoint GeoToMap(long double Lon, long double Lat) {
  return activeWorldFile ? GeoToMap(*activeWorldFile, Lon, Lat) : TMapPoint{};
}

// With the built-in world file, longitude -90 and latitude 45 give column 5400.13 and row 2700.11.
// The negative PixelHeight makes rows grow as latitude falls.
TMapPoint GeoToMap(const TWorldFile& World, long double Lon, long double Lat) {
  return {static_cast<double>((Lon - World.OriginX) / World.PixelWidth),
          static_cast<double>((Lat - World.OriginY) / World.PixelHeight), 0};
}

TMapPoint GeoPointToMap(const TMapPoint& Point, bool NegateY) {
  return GeoToMap(Point.X, NegateY ? -Point.Y : Point.Y);
}

// The inverse of GeoToMap. Pass NegateY for a world-space point, whose Y is the negated row; the
// sign must be turned before scaling, since the origin is added afterwards.
TMapPoint MapToGeo(long double X, long double Y, bool NegateY) {
  if (!activeWorldFile)
    return {};
  const TWorldFile& w = *activeWorldFile;
  if (NegateY)
    Y = -Y;
  return {static_cast<double>(X * w.PixelWidth + w.OriginX),
          static_cast<double>(Y * w.PixelHeight + w.OriginY), 0};
}

TMapPoint MapPointToGeo(const TMapPoint& Point, bool NegateY) {
  return MapToGeo(Point.X, Point.Y, NegateY);
}

TMapExtents MapRectToGeo(const TRect& Rect, bool NegateY) {
  const TMapPoint topLeft = MapToGeo(Rect.Left, Rect.Top, NegateY);
  const TMapPoint bottomRight = MapToGeo(Rect.Right, Rect.Bottom, NegateY);
  return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

// The whole struct is replaced under the lock, so a reader gets either the old view or the new
// one. Readers compute on their own copy after the lock is released.
void PublishViewSnapshot(const TViewSnapshot& View) {
  std::lock_guard lock(viewMutex);
  viewSnapshot = View;
}

TViewSnapshot CurrentViewSnapshot() {
  std::lock_guard lock(viewMutex);
  return viewSnapshot;
}

namespace {

// Keeps the left and top edges and moves the other two by the ratio of back buffer to panel.
// Extents from 200 to 1800 with an 800 pixel panel and a 1000 pixel buffer become 200 to 2200. A
// zero panel size leaves that axis alone and avoids the division.
TMapExtents StretchToBackBuffer(TMapExtents E, const TViewSnapshot& V) {
  if (V.PanelWidth > 0)
    E.Right = E.Left + (E.Right - E.Left) * V.BackBufferWidth / V.PanelWidth;
  if (V.PanelHeight > 0)
    E.Bottom = E.Top - (E.Top - E.Bottom) * V.BackBufferHeight / V.PanelHeight;
  return E;
}

// A panel 800 pixels wide at scale 2 around X 1000 spans 200 to 1800. Top is the larger Y because
// world space points north.
TMapExtents CentredExtents(const TViewSnapshot& V) {
  const double halfWidth = V.PanelWidth * V.MapScale / 2;
  const double halfHeight = V.PanelHeight * V.MapScale / 2;
  return {V.ViewCenterX - halfWidth, V.ViewCenterY + halfHeight, V.ViewCenterX + halfWidth,
          V.ViewCenterY - halfHeight};
}

TMapExtents ViewExtentsOf(const TViewSnapshot& V) {
  return StretchToBackBuffer(V.HasCamera ? V.CameraExtents : CentredExtents(V), V);
}

// Top exceeds Bottom, so the two negative differences cancel and screen Y grows downwards: Top 0,
// Bottom -600, buffer height 600 and Y -150 give 150. An empty view divides zero by zero, which
// RoundToInt turns into 0.
TPoint LinearMapToScreen(double X, double Y, const TViewSnapshot& V) {
  const TMapExtents e = ViewExtentsOf(V);
  return {RoundToInt((X - e.Left) * V.BackBufferWidth / (e.Right - e.Left)),
          RoundToInt((Y - e.Top) * V.BackBufferHeight / (e.Bottom - e.Top))};
}

// Z matters only in the 3D branch, where it is the depth handed to Unproject; the linear branch
// returns Z as 0. NegateY here flips the incoming screen Y, not the result.
TMapPoint ScreenToMapIn(int X, int Y, int Z, bool NegateY, const TViewSnapshot& V) {
  if (NegateY)
    Y = -Y;
  if (V.HasCamera && V.Camera3D && V.HasDevice)
    return UnprojectPoint({double(X), double(Y), double(Z)}, V);
  const TMapExtents e = ViewExtentsOf(V);
  return {e.Left + (e.Right - e.Left) * X / V.BackBufferWidth,
          e.Top + (e.Bottom - e.Top) * Y / V.BackBufferHeight, 0};
}

}  // namespace

bool Is3DView() {
  const TViewSnapshot v = CurrentViewSnapshot();
  return v.HasCamera && v.Camera3D;
}

TMapExtents GetViewExtents() { return ViewExtentsOf(CurrentViewSnapshot()); }

// Unlike GetViewExtents, this starts from the centre and scale even when the snapshot has a
// camera.
TRect GetViewRect() {
  const TViewSnapshot v = CurrentViewSnapshot();
  const TMapExtents e = StretchToBackBuffer(CentredExtents(v), v);
  return {RoundToInt(e.Left), RoundToInt(e.Top), RoundToInt(e.Right), RoundToInt(e.Bottom)};
}

TMapPoint ScreenToMap(int X, int Y, int Z, bool NegateY) {
  return ScreenToMapIn(X, Y, Z, NegateY, CurrentViewSnapshot());
}

// Any snapshot with a device goes through the matrices, in 2D as well as 3D; without one the
// linear mapping stands in.
TPoint MapToScreen(double X, double Y) {
  const TViewSnapshot v = CurrentViewSnapshot();
  if (v.HasDevice) {
    const TMapPoint p = ProjectPoint({X, Y, 0}, v);
    return {RoundToInt(p.X), RoundToInt(p.Y)};
  }
  return LinearMapToScreen(X, Y, v);
}

TPoint MapPointToScreen(const TMapPoint& Point, bool NegateY) {
  const TViewSnapshot v = CurrentViewSnapshot();
  if (v.HasDevice) {
    const TMapPoint p = ProjectPoint({Point.X, -Point.Y, 0}, v);
    return {RoundToInt(p.X), RoundToInt(p.Y)};
  }
  return LinearMapToScreen(Point.X, NegateY ? -Point.Y : Point.Y, v);
}

// Maps the panel to -1 through 1 on both axes: X 200 on an 800 pixel panel gives -0.5, which
// NormalizedToScreen turns back into 200.
TMapPoint ScreenToNormalized(double X, double Y) {
  const TViewSnapshot v = CurrentViewSnapshot();
  return {-1 + 2 * X / v.PanelWidth, -1 + 2 * Y / v.PanelHeight, 0};
}

TPoint NormalizedToScreen(double Nx, double Ny) {
  const TViewSnapshot v = CurrentViewSnapshot();
  return {RoundToInt((Nx + 1) * v.PanelWidth / 2), RoundToInt((Ny + 1) * v.PanelHeight / 2)};
}

// Measures the world distance between pixel columns 0 and 1. Both ends use the same snapshot, so a
// view published in between cannot distort the difference.
double MapUnitsPerPixel() {
  const TViewSnapshot v = CurrentViewSnapshot();
  return ScreenToMapIn(1, 0, 0, false, v).X - ScreenToMapIn(0, 0, 0, false, v).X;
}

// Takes the great-circle length of the panel's left edge as the view height in nautical miles,
// then multiplies the distance by MapScale over that height. The points are in world space, hence
// the true for NegateY.
double ScaleByViewHeight(double DistanceNmi) {
  const TViewSnapshot v = CurrentViewSnapshot();
  const TMapPoint top = MapPointToGeo(ScreenToMapIn(0, 0, 0, false, v), true);
  const TMapPoint bottom = MapPointToGeo(ScreenToMapIn(0, v.PanelHeight, 0, false, v), true);
  const double heightNmi = GreatCircleDistance(top, bottom, NauticalMilesRadius);
  return DistanceNmi * v.MapScale / heightNmi;
}

TMapPoint ProjectPoint(const TMapPoint& Point, const TViewSnapshot& V) {
  const Vec3 p = Project({float(Point.X), float(Point.Y), float(Point.Z)}, V.DeviceViewport,
                         V.Projection, V.View, V.World);
  return {p.x, p.y, p.z};
}

TMapPoint UnprojectPoint(const TMapPoint& Point, const TViewSnapshot& V) {
  const Vec3 p = Unproject({float(Point.X), float(Point.Y), float(Point.Z)}, V.DeviceViewport,
                           V.Projection, V.View, V.World);
  return {p.x, p.y, p.z};
}

// Spherical law of cosines on points in degrees. The result has the unit of Radius: two equator
// points 90 degrees apart with NauticalMilesRadius give about 5409.7.
double GreatCircleDistance(const TMapPoint& P1, const TMapPoint& P2, double Radius) {
  const double lon1 = P1.X * DegToRad, lat1 = P1.Y * DegToRad;
  const double lon2 = P2.X * DegToRad, lat2 = P2.Y * DegToRad;
  if (P1.X == P2.X && P1.Y == P2.Y)
    return 0;
  // Rounding can push the cosine of nearly identical points just past 1, whose arccos is NaN.
  const double c =
      std::clamp(std::cos(lat1) * std::cos(lon1) * std::cos(lat2) * std::cos(lon2) +
                     std::cos(lat1) * std::sin(lon1) * std::cos(lat2) * std::sin(lon2) +
                     std::sin(lat1) * std::sin(lat2),
                 -1.0, 1.0);
  return Radius * std::acos(c);
}

// Point and result are map columns and rows, Distance is in statute miles and Bearing in degrees
// clockwise from north. The work is done on the sphere in radians between the two conversions.
TMapPoint DestinationPoint(const TMapPoint& Point, double Distance, double Bearing) {
  const double theta = Bearing * DegToRad;
  const double delta = Distance / StatuteMilesRadius;
  const TMapPoint start = MapToGeo(Point.X, Point.Y, false);
  const double lon1 = start.X * DegToRad, lat1 = start.Y * DegToRad;
  // With bearing 0 this reduces to lat1 + delta, a move straight north.
  const double lat2 = std::asin(std::sin(lat1) * std::cos(delta) +
                                std::cos(lat1) * std::sin(delta) * std::cos(theta));
  double lon2 = lon1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(lat1),
                                  std::cos(delta) - std::sin(lat1) * std::sin(lat2));
  lon2 = FloatMod(lon2 + std::numbers::pi, 2 * std::numbers::pi) - std::numbers::pi;
  return GeoToMap(lon2 / DegToRad, lat2 / DegToRad);
}

double PlanarDistance(double X1, double X2, double Y1, double Y2) {
  return std::sqrt((X2 - X1) * (X2 - X1) + (Y2 - Y1) * (Y2 - Y1));
}

// Liang-Barsky clipping: t0 and t1 bound the visible part of the segment as fractions of its
// length. From (-5, 5) to (15, 5) against 0 to 10 on both axes, the left edge sets t0 to 0.25 and
// the right edge t1 to 0.75, giving (0, 5) to (10, 5). Clipped is untouched when the result is
// false.
bool ClipSegmentToRect(double XMin, double XMax, double YMin, double YMax, double X0, double Y0,
                       double X1, double Y1, TClippedSegment& Clipped) {
  const double dx = X1 - X0, dy = Y1 - Y0;
  double t0 = 0, t1 = 1;
  const std::pair<double, double> edges[] = {
      {-dx, X0 - XMin}, {dx, XMax - X0}, {-dy, Y0 - YMin}, {dy, YMax - Y0}};
  for (const auto& [p, q] : edges) {
    // A segment parallel to this edge has no crossing to divide for; it is either wholly outside
    // or unaffected by the edge.
    if (p == 0) {
      if (q < 0)
        return false;
      continue;
    }
    const double r = q / p;
    // Negative p means the segment enters across this edge and can only raise t0; positive p means
    // it leaves and can only lower t1.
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
  Clipped = {X0 + t0 * dx, Y0 + t0 * dy, X0 + t1 * dx, Y0 + t1 * dy};
  return true;
}

// The remainder takes the sign of X because the quotient is cut towards zero: -7 and 3 give -1.
double FloatMod(double X, double Y) { return X - Y * std::trunc(X / Y); }

double FloatAbs(double X) { return X >= 0 ? X : 0 - X; }

TMapPoint MakeMapPoint(double X, double Y, double Z) { return {X, Y, Z}; }
// The arguments come latitude first, but the point stores longitude in X.
TMapPoint LatLonToMapPoint(double Lat, double Lon) { return {Lon, Lat, 0}; }
TMapPoint PointToMapPoint(const TPoint& P) { return {double(P.X), double(P.Y), 0}; }
TMapPoint2D MapPointTo2D(const TMapPoint& P) { return {P.X, P.Y}; }
TMapPoint MapPointFrom2D(const TMapPoint2D& P) { return {P.X, P.Y, 0}; }
TMapPoint2D CopyMapPoint2D(const TMapPoint2D& Src) { return Src; }
TMapExtents MakeMapExtents(double Left, double Top, double Right, double Bottom) {
  return {Left, Top, Right, Bottom};
}

}  // namespace sq

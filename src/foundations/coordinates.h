#pragma once
// Positions on the map: point and rectangle records, the world-file georeference that ties the
// base-map image to longitude and latitude, the conversions between the four coordinate spaces
// (geographic, map, world, screen) and the small geodesic and planar routines.
//
// Spaces: geographic (X longitude, Y latitude, degrees); map (column and row of the base-map
// image, rows growing southwards); world (column, -row: north up, the renderer's space); screen
// (back-buffer pixels, rows growing downwards).

#include <cstdint>
#include <mutex>
#include <string>

#include "foundations/matrix.h"

namespace sq {

struct TMapPoint {
  double X = 0, Y = 0, Z = 0;
  friend bool operator==(const TMapPoint&, const TMapPoint&) = default;
};

struct TMapPoint2D {
  double X = 0, Y = 0;
  friend bool operator==(const TMapPoint2D&, const TMapPoint2D&) = default;
};

struct TMapExtents {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TMapExtents&, const TMapExtents&) = default;
};

// An integer screen or map position and rectangle.
struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// A georeference: map column 0 / row 0 at (OriginX, OriginY), PixelWidth degrees of longitude per
// column and PixelHeight degrees of latitude per row (negative for a north-up image).
class TWorldFile {
public:
  TWorldFile() = default;
  TWorldFile(long double Left, long double Top, long double CellWidth, long double CellHeight);
  static TWorldFile CreateFromFile(const std::string& FileName);

  // Reads a six-line world file. A missing file changes nothing. A line that is no number sets
  // Invalid and reports "Invalid Georeference file: <name>"; the numbers read before it stay.
  void LoadFromFile(const std::string& FileName);

  long double OriginX = 0;
  long double OriginY = 0;
  long double PixelWidth = 0;
  long double PixelHeight = 0;
  bool Invalid = false;
  friend bool operator==(const TWorldFile&, const TWorldFile&) = default;
};

// The built-in georeference of the base map: 180 W / 90 N, about 1/60 degree per pixel.
TWorldFile BuiltInWorldFile();
constexpr int BuiltInWorldImageWidth = 8030;
constexpr int BuiltInWorldImageHeight = 5030;

// The georeference of the base map for the whole run. The unit does not own the object.
void SetActiveWorldFile(const TWorldFile* WorldFile, int ImageWidth, int ImageHeight);
const TWorldFile* ActiveWorldFile();
int WorldImageWidth();
int WorldImageHeight();

// Geographic <-> map. All give (0, 0, 0) before SetActiveWorldFile.
TMapPoint GeoToMap(long double Lon, long double Lat);
// Geographic -> map through World rather than the active world file (safe on any thread).
TMapPoint GeoToMap(const TWorldFile& World, long double Lon, long double Lat);
TMapPoint GeoPointToMap(const TMapPoint& Point, bool NegateY);
TMapPoint MapToGeo(long double X, long double Y, bool NegateY);
TMapPoint MapPointToGeo(const TMapPoint& Point, bool NegateY);
TMapExtents MapRectToGeo(const TRect& Rect, bool NegateY);

// The view state that screen conversions read. The renderer publishes a fresh copy whenever the
// view, the camera or the panel changes; other threads read a consistent copy.
struct TViewSnapshot {
  double MapScale = 1;     // map units per screen pixel
  double ViewCenterX = 0;  // world space
  double ViewCenterY = 0;
  int BackBufferWidth = 0;
  int BackBufferHeight = 0;
  int PanelWidth = 0;  // the draw panel's client size
  int PanelHeight = 0;
  bool HasCamera = false;
  bool Camera3D = false;
  TMapExtents CameraExtents;  // the camera's visible extents (world space)
  bool HasDevice = false;
  Matrix Projection, View, World;  // the camera's
  Viewport DeviceViewport;
  std::uint32_t ViewChangeTick = 0;  // engine tick count when the view last moved
};

void PublishViewSnapshot(const TViewSnapshot& View);
TViewSnapshot CurrentViewSnapshot();

bool Is3DView();
TMapExtents GetViewExtents();
TRect GetViewRect();
TMapPoint ScreenToMap(int X, int Y, int Z, bool NegateY);
TPoint MapToScreen(double X, double Y);
TPoint MapPointToScreen(const TMapPoint& Point, bool NegateY);
TMapPoint ScreenToNormalized(double X, double Y);
TPoint NormalizedToScreen(double Nx, double Ny);
double MapUnitsPerPixel();
double ScaleByViewHeight(double DistanceNmi);

// Direct3D's project / unproject of a point through the snapshot's viewport and matrices.
TMapPoint ProjectPoint(const TMapPoint& Point, const TViewSnapshot& View);
TMapPoint UnprojectPoint(const TMapPoint& Point, const TViewSnapshot& View);

// Geodesy and geometry.
constexpr double NauticalMilesRadius = 3443.9;
constexpr double StatuteMilesRadius = 3963.1676;
double GreatCircleDistance(const TMapPoint& P1, const TMapPoint& P2, double Radius);
TMapPoint DestinationPoint(const TMapPoint& Point, double Distance, double Bearing);
double PlanarDistance(double X1, double X2, double Y1, double Y2);

struct TClippedSegment {
  double CX0 = 0, CY0 = 0, CX1 = 0, CY1 = 0;
};
bool ClipSegmentToRect(double XMin, double XMax, double YMin, double YMax, double X0, double Y0,
                       double X1, double Y1, TClippedSegment& Clipped);
double FloatMod(double X, double Y);
double FloatAbs(double X);

// Record makers.
TMapPoint MakeMapPoint(double X, double Y, double Z);
TMapPoint LatLonToMapPoint(double Lat, double Lon);
TMapPoint PointToMapPoint(const TPoint& P);
TMapPoint2D MapPointTo2D(const TMapPoint& P);
TMapPoint MapPointFrom2D(const TMapPoint2D& P);
TMapPoint2D CopyMapPoint2D(const TMapPoint2D& Src);
TMapExtents MakeMapExtents(double Left, double Top, double Right, double Bottom);

}  // namespace sq

#pragma once
// Positions on the map: point and rectangle records, the world-file georeference that ties the
// base-map image to longitude and latitude, the conversions between the four coordinate spaces
// (geographic, map, world, screen) and the small geodesic and planar routines.
//
// Spaces: geographic (X longitude, Y latitude, degrees); map (column and row of the base-map
// image, rows growing southwards); world (column, -row: north up, the renderer's space); screen
// (back-buffer pixels, rows growing downwards).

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
  TWorldFile(long double originX, long double originY, long double pixelWidth,
             long double pixelHeight);
  static TWorldFile CreateFromFile(const std::string& fileName);

  // Reads a six-line world file. A missing file changes nothing. A line that is no number sets
  // Invalid and reports "Invalid Georeference file: <name>"; the numbers read before it stay.
  void LoadFromFile(const std::string& fileName);

  long double OriginX = 0;
  long double OriginY = 0;
  long double PixelWidth = 0;
  long double PixelHeight = 0;
  bool Invalid = false;
};

// The built-in georeference of the base map: 180 W / 90 N, about 1/60 degree per pixel.
TWorldFile BuiltInWorldFile();
constexpr int BuiltInWorldImageWidth = 8030;
constexpr int BuiltInWorldImageHeight = 5030;

// The georeference of the base map for the whole run. The unit does not own the object.
void SetActiveWorldFile(const TWorldFile* worldFile, int imageWidth, int imageHeight);
const TWorldFile* ActiveWorldFile();
int WorldImageWidth();
int WorldImageHeight();

// Geographic <-> map. All give (0, 0, 0) before SetActiveWorldFile.
TMapPoint GeoToMap(long double lon, long double lat);
TMapPoint GeoPointToMap(const TMapPoint& point, bool negateY);
TMapPoint MapToGeo(long double x, long double y, bool negateY);
TMapPoint MapPointToGeo(const TMapPoint& point, bool negateY);
TMapExtents MapRectToGeo(const TRect& rect, bool negateY);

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
};

void PublishViewSnapshot(const TViewSnapshot& view);
TViewSnapshot CurrentViewSnapshot();

bool Is3DView();
TMapExtents GetViewExtents();
TRect GetViewRect();
TMapPoint ScreenToMap(int x, int y, int z, bool negateY);
TPoint MapToScreen(double x, double y);
TPoint MapPointToScreen(const TMapPoint& point, bool negateY);
TMapPoint ScreenToNormalized(double x, double y);
TPoint NormalizedToScreen(double nx, double ny);
double MapUnitsPerPixel();
double ScaleByViewHeight(double distanceNmi);

// Direct3D's project / unproject of a point through the snapshot's viewport and matrices.
TMapPoint ProjectPoint(const TMapPoint& point, const TViewSnapshot& view);
TMapPoint UnprojectPoint(const TMapPoint& point, const TViewSnapshot& view);

// Geodesy and geometry.
constexpr double NauticalMilesRadius = 3443.9;
constexpr double StatuteMilesRadius = 3963.1676;
double GreatCircleDistance(const TMapPoint& p1, const TMapPoint& p2, double radius);
TMapPoint DestinationPoint(const TMapPoint& point, double distance, double bearing);
double PlanarDistance(double x1, double x2, double y1, double y2);

struct TClippedSegment {
  double CX0 = 0, CY0 = 0, CX1 = 0, CY1 = 0;
};
bool ClipSegmentToRect(double xMin, double xMax, double yMin, double yMax, double x0, double y0,
                       double x1, double y1, TClippedSegment& clipped);
double FloatMod(double x, double y);
double FloatAbs(double x);

// Record makers.
TMapPoint MakeMapPoint(double x, double y, double z);
TMapPoint LatLonToMapPoint(double lat, double lon);
TMapPoint PointToMapPoint(const TPoint& p);
TMapPoint2D MapPointTo2D(const TMapPoint& p);
TMapPoint MapPointFrom2D(const TMapPoint2D& p);
TMapPoint2D CopyMapPoint2D(const TMapPoint2D& src);
TMapExtents MakeMapExtents(double left, double top, double right, double bottom);

}  // namespace sq

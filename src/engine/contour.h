#pragma once
// Contour tracing of gridded data (the CONREC algorithm): each grid cell is split into four
// triangles around its centre and every level crossing a triangle gives one line segment. The
// segments meeting at a point are joined into polylines as they are found, so a contour comes out
// as one strip of points that the GPU draws as a line strip. The lines are traced in grid
// positions and then placed on the map, linearly over the layer's rectangle or through the
// latitude/longitude index of a projected model grid.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "foundations/coordinates.h"
#include "foundations/globals.h"

namespace sq {

// Traced contour lines: strips of points, each a polyline at one level (Z), stored one after
// another. A closed line ends with its first point again.
struct TContourVertices {
  std::vector<TMapPoint> Points;
  std::vector<std::size_t> StripEnds;  // one past the last point of each strip, in order

  std::size_t StripCount() const { return StripEnds.size(); }
  std::span<const TMapPoint> Strip(std::size_t Index) const {
    const std::size_t begin = Index == 0 ? 0 : StripEnds[Index - 1];
    return {Points.data() + begin, StripEnds[Index] - begin};
  }
  std::size_t SegmentCount() const { return Points.size() - StripEnds.size(); }
  bool Empty() const { return Points.empty(); }
};

// The value of a grid point without data; such points bound no contour.
inline constexpr double ContourNoData = 9999;

// Traces D[i][j] over ILow <= i <= IHigh, JLow <= j <= JHigh at Levels (ascending), with X[i]
// and Y[j] the coordinates of the grid lines, appending the joined lines to Output as strips.
// A cell with a missing corner (ContourNoData or not finite) is skipped; index ranges beyond D,
// X or Y are cut to them.
void Conrec(TContourVertices& Output, const TMatrix& D, int ILow, const std::vector<double>& Levels,
            const TVector& X, const TVector& Y, int IHigh, int JLow, int JHigh);

// The LevelCount levels spread evenly over the grid's value range (missing points left out);
// none when LevelCount < 2 or the grid is constant or empty.
std::vector<double> ContourLevels(const TFltFile& Grid, int LevelCount);

// Traces Grid (rows of columns) at LevelCount levels in grid positions: x counts columns from
// the right, y rows from the top.
TContourVertices TraceGridContours(const TFltFile& Grid, int LevelCount);

// The geographic positions of a projected model grid's points, row after row ("namidx.dat"
// style: 32-bit floats, latitude then longitude per point).
struct TGridLocations {
  int Columns = 0, Rows = 0;
  std::vector<float> LatLon;  // 2 per point
  bool Empty() const { return LatLon.empty(); }
};

// Reads the index; EInOutError when it is missing or not Columns x Rows points.
TGridLocations ReadGridLocations(const std::string& FileName, int Columns, int Rows);

// Writes the index from the decoder's CSV of the grid ("X, Y, Latitude, Longitude, Value" lines
// after a header): the latitude and longitude of each line as float pairs (ConvertCsvToFloatPairs),
// in a temporary file renamed onto IndexFile; EInOutError, with IndexFile as it was, when a line
// is damaged or the CSV does not hold exactly Columns x Rows points.
void ConvertCsvToGridLocations(const std::string& CsvFile, const std::string& IndexFile,
                               int Columns, int Rows);

// Map positions of traced vertices. Linear: over the rectangle Left..Right, Top..Bottom (map
// units, put in order first) whose corners are the first and last points of a grid Width x
// Height. Through Locations: the grid position's
// latitude and longitude interpolated between index points (look-ups bounds-checked), then
// placed with GeoToMap, Y negated for the renderer's north-up space.
void PlaceContoursLinear(TContourVertices& Vertices, double Left, double Top, double Right,
                         double Bottom, int Width, int Height);
void PlaceContoursOnGrid(TContourVertices& Vertices, const TGridLocations& Locations, int Width,
                         int Height);

}  // namespace sq

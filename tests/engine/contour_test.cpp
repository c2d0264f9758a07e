// Contour tracing checked against GDAL's gdal_contour on the same grid and levels, against the
// segments of the four triangles around each cell's centre, the joining of those segments into
// strips, and the placement of the traced lines on the map.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "engine/contour.h"
#include "support/temp_dir.h"

namespace {

using Point = std::pair<double, double>;
using Lines = std::map<double, std::vector<std::vector<Point>>>;  // polylines by level

constexpr int kColumns = 14, kRows = 11;
const std::vector<double> kLevels{3, 7, 12, 20, 33};

// A bowl whose rings close inside the grid for the low levels and leave it for the high ones.
double Bowl(int Column, int Row) {
  return std::pow(Column - 6.3, 2) + 0.8 * std::pow(Row - 4.6, 2);
}

double SegmentDistance(const Point& P, const Point& A, const Point& B) {
  const double dx = B.first - A.first, dy = B.second - A.second;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((P.first - A.first) * dx + (P.second - A.second) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(P.first - (A.first + t * dx), P.second - (A.second + t * dy));
}

double DistanceToLines(const Point& P, const std::vector<std::vector<Point>>& Polylines) {
  double best = 1e300;
  for (const auto& line : Polylines)
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
      best = std::min(best, SegmentDistance(P, line[i], line[i + 1]));
  return best;
}

// GDAL's contours of the grid, whose cell centres lie on the integer grid positions.
Lines GdalContours(const sqtest::TempDir& Dir) {
  const std::string grid = (Dir / "bowl.asc").string();
  const std::string output = (Dir / "bowl.geojson").string();
  {
    std::ofstream asc(grid);
    asc << "ncols " << kColumns << "\nnrows " << kRows
        << "\nxllcorner -0.5\nyllcorner -0.5\ncellsize 1\n";
    for (int row = kRows - 1; row >= 0; --row) {
      for (int column = 0; column < kColumns; ++column)
        asc << Bowl(column, row) << ' ';
      asc << '\n';
    }
  }
  QStringList arguments{"-q", "-f", "GeoJSON", "-a", "level", "-fl"};
  for (double level : kLevels)
    arguments << QString::number(level);
  arguments << QString::fromStdString(grid) << QString::fromStdString(output);
  QProcess gdal;
  gdal.start("gdal_contour", arguments);
  EXPECT_TRUE(gdal.waitForFinished(20000));
  std::ifstream in(output);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  Lines lines;
  const QJsonArray features =
      QJsonDocument::fromJson(QByteArray::fromStdString(text)).object()["features"].toArray();
  for (const auto& feature : features) {
    const double level = feature.toObject()["properties"].toObject()["level"].toDouble();
    std::vector<Point> line;
    for (const auto& point : feature.toObject()["geometry"].toObject()["coordinates"].toArray())
      line.emplace_back(point.toArray()[0].toDouble(), point.toArray()[1].toDouble());
    lines[level].push_back(std::move(line));
  }
  return lines;
}

// D[i][j] = Value(i, j) over Columns x Rows points.
sq::TMatrix Matrix(int Columns, int Rows, const std::function<double(int, int)>& Value) {
  sq::TMatrix d(std::size_t(Columns), sq::TVector(std::size_t(Rows), 0.0));
  for (int c = 0; c < Columns; ++c)
    for (int r = 0; r < Rows; ++r)
      d[std::size_t(c)][std::size_t(r)] = Value(c, r);
  return d;
}

// Conrec over the whole matrix, grid line i at X = 2i + 1 and j at Y = 3j.
sq::TContourVertices Trace(const sq::TMatrix& D, const std::vector<double>& Levels) {
  sq::TVector x(D.size()), y(D[0].size());
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = 2.0 * double(i) + 1;
  for (std::size_t j = 0; j < y.size(); ++j)
    y[j] = 3.0 * double(j);
  sq::TContourVertices lines;
  sq::Conrec(lines, D, 0, Levels, x, y, int(x.size()) - 1, 0, int(y.size()) - 1);
  return lines;
}

// Our lines, traced on the grid of the bowl, as polylines by level.
Lines OurContours() {
  const sq::TContourVertices traced = [] {
    sq::TMatrix d = Matrix(kColumns, kRows, Bowl);
    sq::TVector x(kColumns), y(kRows);
    for (int c = 0; c < kColumns; ++c)
      x[std::size_t(c)] = c;
    for (int r = 0; r < kRows; ++r)
      y[std::size_t(r)] = r;
    sq::TContourVertices lines;
    sq::Conrec(lines, d, 0, kLevels, x, y, kColumns - 1, 0, kRows - 1);
    return lines;
  }();
  Lines lines;
  for (std::size_t k = 0; k < traced.StripCount(); ++k) {
    std::vector<Point> line;
    for (const sq::TMapPoint& p : traced.Strip(k))
      line.emplace_back(p.X, p.Y);
    lines[traced.Strip(k).front().Z].push_back(std::move(line));
  }
  return lines;
}

bool Closed(const std::vector<Point>& Line) {
  return Line.size() > 2 && Line.front() == Line.back();
}

TEST(ContourTest, LinesMatchGdalContourOnTheSameGridAndLevels) {
  sqtest::TempDir dir;
  const Lines gdal = GdalContours(dir);
  const Lines ours = OurContours();
  ASSERT_EQ(gdal.size(), kLevels.size());
  ASSERT_EQ(ours.size(), kLevels.size());
  for (const double level : kLevels) {
    const auto& theirs = gdal.at(level);
    const auto& mine = ours.at(level);
    // One strip per line of GDAL's, closed where GDAL's rings close.
    EXPECT_EQ(mine.size(), theirs.size()) << "lines at level " << level;
    EXPECT_EQ(std::count_if(mine.begin(), mine.end(), Closed),
              std::count_if(theirs.begin(), theirs.end(), Closed))
        << "rings at level " << level;
    for (const auto& line : mine)
      for (const Point& p : line)
        EXPECT_LE(DistanceToLines(p, theirs), 0.5) << level << ": " << p.first << "," << p.second;
    // GDAL carries lines on to the raster's outer edge, half a cell beyond the outer points.
    for (const auto& line : theirs)
      for (const Point& p : line) {
        if (p.first < 0 || p.first > kColumns - 1 || p.second < 0 || p.second > kRows - 1)
          continue;
        EXPECT_LE(DistanceToLines(p, mine), 0.5) << level << ": " << p.first << "," << p.second;
      }
  }
}

// A segment with its ends in a fixed order, to a millionth.
using SegmentKey = std::array<long long, 4>;

SegmentKey Key(double X1, double Y1, double X2, double Y2) {
  std::array<long long, 4> key{std::llround(X1 * 1e6), std::llround(Y1 * 1e6),
                               std::llround(X2 * 1e6), std::llround(Y2 * 1e6)};
  if (std::pair{key[2], key[3]} < std::pair{key[0], key[1]})
    key = {key[2], key[3], key[0], key[1]};
  return key;
}

// The segments each level cuts from the four triangles around each cell's centre (the mean of
// its corners): the triangle's points on the level and the crossings of its edges, joined when
// there are two; all three on the level give the cell's edge.
std::multiset<SegmentKey> TriangleSegments(const sq::TMatrix& D,
                                           const std::vector<double>& Levels) {
  std::multiset<SegmentKey> segments;
  const int columns = int(D.size()), rows = int(D[0].size());
  const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
  for (int i = 0; i + 1 < columns; ++i)
    for (int j = 0; j + 1 < rows; ++j) {
      double value[5], x[5], y[5];
      bool missing = false;
      for (int k = 0; k < 4; ++k) {
        value[k + 1] = D[std::size_t(i + di[k])][std::size_t(j + dj[k])];
        x[k + 1] = 2.0 * (i + di[k]) + 1;
        y[k + 1] = 3.0 * (j + dj[k]);
        missing = missing || !std::isfinite(value[k + 1]) || value[k + 1] == sq::ContourNoData;
      }
      if (missing)
        continue;
      x[0] = 2.0 * i + 2;
      y[0] = 3.0 * j + 1.5;
      const double low = *std::min_element(value + 1, value + 5);
      const double high = *std::max_element(value + 1, value + 5);
      for (const double z : Levels) {
        if (!(low < z && z <= high))
          continue;
        double h[5];
        for (int k = 1; k <= 4; ++k)
          h[k] = value[k] - z;
        h[0] = 0.25 * (h[1] + h[2] + h[3] + h[4]);
        for (int m = 1; m <= 4; ++m) {
          const int t[3] = {m, 0, m % 4 + 1};
          std::vector<Point> on;
          for (int v = 0; v < 3; ++v)
            if (h[t[v]] == 0)
              on.emplace_back(x[t[v]], y[t[v]]);
          for (int v = 0; v < 3; ++v) {
            const int p = t[v], q = t[(v + 1) % 3];
            if (h[p] * h[q] < 0) {
              const double f = h[p] / (h[p] - h[q]);
              on.emplace_back(x[p] + f * (x[q] - x[p]), y[p] + f * (y[q] - y[p]));
            }
          }
          if (on.size() == 3)
            on = {{x[t[0]], y[t[0]]}, {x[t[2]], y[t[2]]}};
          if (on.size() == 2)
            segments.insert(Key(on[0].first, on[0].second, on[1].first, on[1].second));
        }
      }
    }
  return segments;
}

std::multiset<SegmentKey> StripSegments(const sq::TContourVertices& Traced) {
  std::multiset<SegmentKey> segments;
  for (std::size_t k = 0; k < Traced.StripCount(); ++k) {
    const auto strip = Traced.Strip(k);
    for (std::size_t s = 0; s + 1 < strip.size(); ++s)
      segments.insert(Key(strip[s].X, strip[s].Y, strip[s + 1].X, strip[s + 1].Y));
  }
  return segments;
}

struct GridCase {
  const char* name;
  sq::TMatrix d;
  std::vector<double> levels;
  std::size_t strips, closed;  // expected lines and closed ones among them
};

const std::vector<GridCase>& GridCases() {
  static const std::vector<GridCase> cases{
      {"a ring closing inside the grid",
       Matrix(9, 8, [](int c, int r) { return std::hypot(c - 4.2, r - 3.9); }),
       {2.5},
       1,
       1},
      {"a line leaving the grid at both ends",
       Matrix(8, 6, [](int c, int r) { return c + 0.3 * r; }),
       {3.6},
       1,
       0},
      {"two rings of one level",
       Matrix(16, 7,
              [](int c, int r) {
                return std::min(std::hypot(c - 3.6, r - 3.2), std::hypot(c - 11.4, r - 3.3));
              }),
       {2.2},
       2,
       2},
      {"a saddle whose cell centre lies on the level",
       Matrix(8, 6, [](int c, int r) { return (c - 3.5) * (r - 2.5); }),
       {-2, 0, 2},
       6,
       0},
      {"terraces of whole numbers on the levels",
       Matrix(10, 9, [](int c, int r) { return std::round(std::hypot(c - 4.5, r - 4) / 1.5); }),
       {1, 2, 3},
       0,
       0},
      {"missing points",
       Matrix(9, 8,
              [](int c, int r) {
                return c == 3 && r == 4   ? sq::ContourNoData
                       : c == 6 && r == 2 ? NAN
                                          : std::hypot(c - 4.2, r - 3.9);
              }),
       {1.5, 2.5},
       0,
       0}};
  return cases;
}

// Every triangle's segment is drawn once: the strips hold exactly the triangles' segments, even
// where grid points or a cell's centre lie on a level.
TEST(ContourTest, StripsHoldTheSegmentsOfTheTrianglesAroundEachCellCentre) {
  for (const GridCase& c : GridCases()) {
    SCOPED_TRACE(c.name);
    const sq::TContourVertices lines = Trace(c.d, c.levels);
    const std::multiset<SegmentKey> expected = TriangleSegments(c.d, c.levels);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(StripSegments(lines), expected);
    EXPECT_EQ(lines.SegmentCount(), expected.size());
  }
}

// The segments of one line come out as one strip: a ring as a closed strip (its first point
// again at its end), a line reaching the grid's edge as an open strip from edge to edge.
TEST(ContourTest, EachLineIsOneStrip) {
  for (const GridCase& c : GridCases()) {
    if (c.strips == 0)
      continue;
    SCOPED_TRACE(c.name);
    const sq::TContourVertices lines = Trace(c.d, c.levels);
    ASSERT_EQ(lines.StripCount(), c.strips);
    const double right = 2.0 * double(c.d.size() - 1) + 1, top = 3.0 * double(c.d[0].size() - 1);
    std::size_t closed = 0;
    for (std::size_t k = 0; k < lines.StripCount(); ++k) {
      const auto strip = lines.Strip(k);
      for (const sq::TMapPoint& p : strip)
        EXPECT_EQ(p.Z, strip.front().Z);
      if (strip.front() == strip.back()) {
        ++closed;
        continue;
      }
      for (const sq::TMapPoint& end : {strip.front(), strip.back()})
        EXPECT_TRUE(end.X == 1 || end.X == right || end.Y == 0 || end.Y == top)
            << end.X << "," << end.Y;
    }
    EXPECT_EQ(closed, c.closed);
  }
}

TEST(ContourTest, LevelsNeedTwoAndAVaryingGrid) {
  const sq::TFltFile varying{{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(sq::ContourLevels(varying, 3), (std::vector<double>{1, 3.5, 6}));
  EXPECT_TRUE(sq::ContourLevels(varying, 1).empty());
  EXPECT_TRUE(sq::ContourLevels(varying, 0).empty());
  EXPECT_TRUE(sq::TraceGridContours({{7, 7}, {7, 7}}, 5).Empty());
  EXPECT_TRUE(sq::TraceGridContours({}, 5).Empty());
  EXPECT_FALSE(sq::TraceGridContours(varying, 3).Empty());
}

TEST(ContourTest, MissingPointsBoundNoContour) {
  // Without the missing corner the right cell would be crossed by the level-5 line.
  const sq::TFltFile grid{{0, 10, 9999}, {0, 10, 9999}};
  const sq::TContourVertices lines = sq::TraceGridContours(grid, 3);
  ASSERT_FALSE(lines.Empty());
  // x counts columns from the right: column 2 (the missing one) is x 0.
  for (const auto& v : lines.Points)
    EXPECT_GE(v.X, 1.0);
}

// The rectangle's corners are the grid's first and last points: a grid of 5 x 3 points has its
// points 20 units apart over 80 x 40 units.
TEST(ContourTest, LinearPlacementCountsFromTheRightAndTopBetweenTheOuterPoints) {
  sq::TContourVertices lines{{{0, 0, 1}, {4, 2, 1}, {2.5, 0.5, 1}}, {3}};
  sq::PlaceContoursLinear(lines, 100, 50, 20, 10, 5, 3);  // corners given in any order
  const std::vector<sq::TMapPoint>& placed = lines.Points;
  EXPECT_DOUBLE_EQ(placed[0].X, 100);
  EXPECT_DOUBLE_EQ(placed[0].Y, -10);
  EXPECT_DOUBLE_EQ(placed[1].X, 20);
  EXPECT_DOUBLE_EQ(placed[1].Y, -50);
  EXPECT_DOUBLE_EQ(placed[2].X, 50);
  EXPECT_DOUBLE_EQ(placed[2].Y, -20);
  EXPECT_EQ(placed[1].Z, 1);
}

TEST(ContourTest, GridPlacementInterpolatesAndStaysInsideTheIndex) {
  sq::TGridLocations locations{2, 2, {30, -100, 30, -90, 40, -100, 40, -90}};
  sq::TContourVertices lines{{{0.5, 0.5, 1}, {-7, 99, 1}}, {2}};
  sq::PlaceContoursOnGrid(lines, locations, 2, 2);
  const sq::TMapPoint middle = sq::GeoToMap(-95, 35);
  EXPECT_NEAR(lines.Points[0].X, middle.X, 1e-9);
  EXPECT_NEAR(lines.Points[0].Y, -middle.Y, 1e-9);
  EXPECT_TRUE(std::isfinite(lines.Points[1].X));  // far outside: the nearest index point
}

TEST(ContourTest, LocationsFromTheDecodersCsv) {
  sqtest::TempDir dir;
  const std::string csv = (dir / "grid.csv").string();
  const std::string index = (dir / "grid.dat").string();
  std::ofstream(csv)
      << "X, Y, Latitude, Longitude, Value\r\n1, 1,  30.500000, -100.250000,     1.00\r\n"
         "2, 1,  30.500000,  -99.750000,     2.00\r\n";
  sq::ConvertCsvToGridLocations(csv, index, 2, 1);
  const sq::TGridLocations locations = sq::ReadGridLocations(index, 2, 1);
  EXPECT_EQ(locations.LatLon, (std::vector<float>{30.5f, -100.25f, 30.5f, -99.75f}));
  EXPECT_THROW(sq::ConvertCsvToGridLocations(csv, index, 3, 1), sq::EInOutError);
  EXPECT_THROW(sq::ReadGridLocations(index, 3, 1), sq::EInOutError);
  // A refused CSV leaves the index of the last good conversion, and nothing beside it.
  EXPECT_EQ(sq::ReadGridLocations(index, 2, 1).LatLon, locations.LatLon);
  std::ofstream(csv, std::ios::trunc)
      << "X, Y, Latitude, Longitude, Value\r\n1, 1,  31.000000, -100.250000,     1.00\r\n"
         "2, 1,  31.000000,  -99.7x0000,     2.00\r\n";
  EXPECT_THROW(sq::ConvertCsvToGridLocations(csv, index, 2, 1), sq::EInOutError);
  EXPECT_EQ(sq::ReadGridLocations(index, 2, 1).LatLon, locations.LatLon);
  EXPECT_FALSE(std::filesystem::exists(index + ".part"));
}

}  // namespace

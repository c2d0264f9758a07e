// Contour tracing checked against GDAL's gdal_contour on the same grid and levels, and the
// placement of the traced lines on the map.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <fstream>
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

// Our segments joined into polylines by their shared end points.
Lines OurContours() {
  sq::TMatrix d(kColumns, sq::TVector(kRows));
  sq::TVector x(kColumns), y(kRows);
  for (int c = 0; c < kColumns; ++c) {
    x[std::size_t(c)] = c;
    for (int r = 0; r < kRows; ++r)
      d[std::size_t(c)][std::size_t(r)] = Bowl(c, r);
  }
  for (int r = 0; r < kRows; ++r)
    y[std::size_t(r)] = r;
  sq::TContourVertices vertices;
  sq::Conrec(vertices, d, 0, kLevels, x, y, kColumns - 1, 0, kRows - 1);
  std::map<double, std::vector<std::pair<Point, Point>>> segments;
  for (std::size_t i = 0; i + 1 < vertices.size(); i += 2)
    segments[vertices[i].Z].push_back(
        {{vertices[i].X, vertices[i].Y}, {vertices[i + 1].X, vertices[i + 1].Y}});
  Lines lines;
  auto key = [](const Point& p) {
    return std::pair{std::llround(p.first * 1e6), std::llround(p.second * 1e6)};
  };
  for (auto& [level, list] : segments) {
    // Connected pieces: union of segments that share an end point.
    std::map<std::pair<long long, long long>, std::vector<std::size_t>> at;
    for (std::size_t s = 0; s < list.size(); ++s) {
      at[key(list[s].first)].push_back(s);
      at[key(list[s].second)].push_back(s);
    }
    std::vector<bool> seen(list.size());
    for (std::size_t s = 0; s < list.size(); ++s) {
      if (seen[s])
        continue;
      std::vector<Point> piece;
      std::vector<std::size_t> stack{s};
      seen[s] = true;
      while (!stack.empty()) {
        const std::size_t t = stack.back();
        stack.pop_back();
        piece.push_back(list[t].first);
        piece.push_back(list[t].second);
        for (const Point& end : {list[t].first, list[t].second})
          for (std::size_t u : at[key(end)])
            if (!seen[u]) {
              seen[u] = true;
              stack.push_back(u);
            }
      }
      lines[level].push_back(std::move(piece));
    }
  }
  return lines;
}

TEST(ContourTest, SegmentsMatchGdalContourOnTheSameGridAndLevels) {
  sqtest::TempDir dir;
  const Lines gdal = GdalContours(dir);
  const Lines ours = OurContours();
  ASSERT_EQ(gdal.size(), kLevels.size());
  ASSERT_EQ(ours.size(), kLevels.size());
  for (const double level : kLevels) {
    const auto& theirs = gdal.at(level);
    const auto& mine = ours.at(level);
    EXPECT_EQ(mine.size(), theirs.size()) << "lines at level " << level;
    // Our pieces hold each segment's two ends; the points still lie on GDAL's lines.
    for (const auto& piece : mine)
      for (const Point& p : piece)
        EXPECT_LE(DistanceToLines(p, theirs), 0.5) << level << ": " << p.first << "," << p.second;
    // GDAL carries lines on to the raster's outer edge, half a cell beyond the outer points.
    for (const auto& line : theirs)
      for (const Point& p : line) {
        if (p.first < 0 || p.first > kColumns - 1 || p.second < 0 || p.second > kRows - 1)
          continue;
        std::vector<std::vector<Point>> segments;
        for (const auto& piece : mine)
          for (std::size_t i = 0; i + 1 < piece.size(); i += 2)
            segments.push_back({piece[i], piece[i + 1]});
        EXPECT_LE(DistanceToLines(p, segments), 0.5) << level << ": " << p.first << "," << p.second;
      }
  }
}

TEST(ContourTest, LevelsNeedTwoAndAVaryingGrid) {
  const sq::TFltFile varying{{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(sq::ContourLevels(varying, 3), (std::vector<double>{1, 3.5, 6}));
  EXPECT_TRUE(sq::ContourLevels(varying, 1).empty());
  EXPECT_TRUE(sq::ContourLevels(varying, 0).empty());
  EXPECT_TRUE(sq::TraceGridContours({{7, 7}, {7, 7}}, 5).empty());
  EXPECT_TRUE(sq::TraceGridContours({}, 5).empty());
  EXPECT_FALSE(sq::TraceGridContours(varying, 3).empty());
}

TEST(ContourTest, MissingPointsBoundNoContour) {
  // Without the missing corner the right cell would be crossed by the level-5 line.
  const sq::TFltFile grid{{0, 10, 9999}, {0, 10, 9999}};
  const sq::TContourVertices vertices = sq::TraceGridContours(grid, 3);
  ASSERT_FALSE(vertices.empty());
  // x counts columns from the right: column 2 (the missing one) is x 0.
  for (const auto& v : vertices)
    EXPECT_GE(v.X, 1.0);
}

// The rectangle's corners are the grid's first and last points: a grid of 5 x 3 points has its
// points 20 units apart over 80 x 40 units.
TEST(ContourTest, LinearPlacementCountsFromTheRightAndTopBetweenTheOuterPoints) {
  sq::TContourVertices vertices{{0, 0, 1}, {4, 2, 1}, {2.5, 0.5, 1}};
  sq::PlaceContoursLinear(vertices, 100, 50, 20, 10, 5, 3);  // corners given in any order
  EXPECT_DOUBLE_EQ(vertices[0].X, 100);
  EXPECT_DOUBLE_EQ(vertices[0].Y, -10);
  EXPECT_DOUBLE_EQ(vertices[1].X, 20);
  EXPECT_DOUBLE_EQ(vertices[1].Y, -50);
  EXPECT_DOUBLE_EQ(vertices[2].X, 50);
  EXPECT_DOUBLE_EQ(vertices[2].Y, -20);
  EXPECT_EQ(vertices[1].Z, 1);
}

TEST(ContourTest, GridPlacementInterpolatesAndStaysInsideTheIndex) {
  sq::TGridLocations locations{2, 2, {30, -100, 30, -90, 40, -100, 40, -90}};
  sq::TContourVertices vertices{{0.5, 0.5, 1}, {-7, 99, 1}};
  sq::PlaceContoursOnGrid(vertices, locations, 2, 2);
  const sq::TMapPoint middle = sq::GeoToMap(-95, 35);
  EXPECT_NEAR(vertices[0].X, middle.X, 1e-9);
  EXPECT_NEAR(vertices[0].Y, -middle.Y, 1e-9);
  EXPECT_TRUE(std::isfinite(vertices[1].X));  // far outside: the nearest index point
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
}

}  // namespace

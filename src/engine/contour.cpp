#include "engine/contour.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "foundations/output_file.h"

namespace sq {

namespace {

bool Missing(double Value) { return !std::isfinite(Value) || Value == ContourNoData; }

// CONREC's case table: by the signs (below, on, above) of a triangle's corner, centre and next
// corner, which of its vertices and edges the level's segment joins.
constexpr int CaseTable[3][3][3] = {{{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
                                    {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
                                    {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}}};

}  // namespace

void Conrec(TContourVertices& Output, const TMatrix& D, int ILow, const std::vector<double>& Levels,
            const TVector& X, const TVector& Y, int IHigh, int JLow, int JHigh) {
  if (Levels.empty() || D.empty())
    return;
  IHigh = std::min({IHigh, int(D.size()) - 1, int(X.size()) - 1});
  JHigh = std::min({JHigh, int(D[0].size()) - 1, int(Y.size()) - 1});
  ILow = std::max(ILow, 0);
  JLow = std::max(JLow, 0);
  constexpr int im[4] = {0, 1, 1, 0};
  constexpr int jm[4] = {0, 0, 1, 1};
  double h[5], xh[5], yh[5];
  int sh[5];
  for (int j = JHigh - 1; j >= JLow; --j) {
    for (int i = ILow; i <= IHigh - 1; ++i) {
      if (D[std::size_t(i)].size() <= std::size_t(j + 1) ||
          D[std::size_t(i + 1)].size() <= std::size_t(j + 1))
        continue;
      const double corners[4] = {
          D[std::size_t(i)][std::size_t(j)], D[std::size_t(i + 1)][std::size_t(j)],
          D[std::size_t(i + 1)][std::size_t(j + 1)], D[std::size_t(i)][std::size_t(j + 1)]};
      if (std::any_of(std::begin(corners), std::end(corners), Missing))
        continue;
      const double dmin = *std::min_element(std::begin(corners), std::end(corners));
      const double dmax = *std::max_element(std::begin(corners), std::end(corners));
      if (dmax < Levels.front() || dmin > Levels.back())
        continue;
      for (const double z : Levels) {
        if (!(dmin < z && z <= dmax))
          continue;
        for (int m = 4; m >= 0; --m) {
          if (m > 0) {
            h[m] = corners[m - 1] - z;
            xh[m] = X[std::size_t(i + im[m - 1])];
            yh[m] = Y[std::size_t(j + jm[m - 1])];
          } else {
            h[0] = 0.25 * (h[1] + h[2] + h[3] + h[4]);
            xh[0] = 0.5 * (X[std::size_t(i)] + X[std::size_t(i + 1)]);
            yh[0] = 0.5 * (Y[std::size_t(j)] + Y[std::size_t(j + 1)]);
          }
          sh[m] = h[m] > 0 ? 1 : h[m] < 0 ? -1 : 0;
        }
        auto xsect = [&](int P1, int P2) {
          return (h[P2] * xh[P1] - h[P1] * xh[P2]) / (h[P2] - h[P1]);
        };
        auto ysect = [&](int P1, int P2) {
          return (h[P2] * yh[P1] - h[P1] * yh[P2]) / (h[P2] - h[P1]);
        };
        for (int m = 1; m <= 4; ++m) {
          const int m1 = m, m2 = 0, m3 = m != 4 ? m + 1 : 1;
          const int kind = CaseTable[sh[m1] + 1][sh[m2] + 1][sh[m3] + 1];
          double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
          switch (kind) {
            case 0: continue;
            case 1:
              x1 = xh[m1];
              y1 = yh[m1];
              x2 = xh[m2];
              y2 = yh[m2];
              break;
            case 2:
              x1 = xh[m2];
              y1 = yh[m2];
              x2 = xh[m3];
              y2 = yh[m3];
              break;
            case 3:
              x1 = xh[m3];
              y1 = yh[m3];
              x2 = xh[m1];
              y2 = yh[m1];
              break;
            case 4:
              x1 = xh[m1];
              y1 = yh[m1];
              x2 = xsect(m2, m3);
              y2 = ysect(m2, m3);
              break;
            case 5:
              x1 = xh[m2];
              y1 = yh[m2];
              x2 = xsect(m3, m1);
              y2 = ysect(m3, m1);
              break;
            case 6:
              x1 = xh[m3];
              y1 = yh[m3];
              x2 = xsect(m1, m2);
              y2 = ysect(m1, m2);
              break;
            case 7:
              x1 = xsect(m1, m2);
              y1 = ysect(m1, m2);
              x2 = xsect(m2, m3);
              y2 = ysect(m2, m3);
              break;
            case 8:
              x1 = xsect(m2, m3);
              y1 = ysect(m2, m3);
              x2 = xsect(m3, m1);
              y2 = ysect(m3, m1);
              break;
            case 9:
              x1 = xsect(m3, m1);
              y1 = ysect(m3, m1);
              x2 = xsect(m1, m2);
              y2 = ysect(m1, m2);
              break;
            default: continue;
          }
          Output.push_back({x1, y1, z});
          Output.push_back({x2, y2, z});
        }
      }
    }
  }
}

std::vector<double> ContourLevels(const TFltFile& Grid, int LevelCount) {
  double low = 1e16, high = -1e16;
  for (const auto& row : Grid)
    for (const float value : row)
      if (!Missing(value)) {
        low = std::min(low, double(value));
        high = std::max(high, double(value));
      }
  if (LevelCount < 2 || !(high > low))
    return {};
  std::vector<double> levels(static_cast<std::size_t>(LevelCount));
  for (int l = 0; l < LevelCount; ++l)
    levels[std::size_t(l)] = low + (high - low) * l / (LevelCount - 1);
  return levels;
}

TContourVertices TraceGridContours(const TFltFile& Grid, int LevelCount) {
  TContourVertices vertices;
  const std::vector<double> levels = ContourLevels(Grid, LevelCount);
  if (levels.empty() || Grid[0].empty())
    return vertices;
  const std::size_t rows = Grid.size(), columns = Grid[0].size();
  TMatrix d(columns, TVector(rows, ContourNoData));
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < columns && c < Grid[r].size(); ++c)
      d[columns - 1 - c][r] = Grid[r][c];
  TVector x(columns), y(rows);
  for (std::size_t c = 0; c < columns; ++c)
    x[c] = double(c);
  for (std::size_t r = 0; r < rows; ++r)
    y[r] = double(r);
  Conrec(vertices, d, 0, levels, x, y, int(columns) - 1, 0, int(rows) - 1);
  return vertices;
}

TGridLocations ReadGridLocations(const std::string& FileName, int Columns, int Rows) {
  std::error_code error;
  const auto size = std::filesystem::file_size(FileName, error);
  const std::uint64_t expected =
      std::uint64_t(std::max(Columns, 0)) * std::uint64_t(std::max(Rows, 0)) * 8;
  if (error || expected == 0 || size != expected)
    throw EInOutError("The grid locations " + FileName + " do not fit the grid");
  TGridLocations locations{Columns, Rows, std::vector<float>(std::size_t(expected / 4))};
  std::ifstream file(FileName, std::ios::binary);
  file.read(reinterpret_cast<char*>(locations.LatLon.data()), std::streamsize(expected));
  if (!file)
    throw EInOutError("The grid locations " + FileName + " cannot be read");
  return locations;
}

void ConvertCsvToGridLocations(const std::string& CsvFile, const std::string& IndexFile,
                               int Columns, int Rows) {
  TTextFile csv;
  csv.Open(CsvFile);
  std::string line;
  csv.ReadLine(line);  // header
  const std::size_t points = std::size_t(Columns) * std::size_t(Rows);
  std::string bytes;
  bytes.reserve(points * 8);
  std::size_t count = 0;
  while (count < points && csv.ReadLine(line)) {
    const TExplodeArray fields = Explode(", ", line);
    if (fields.size() < 4)
      continue;
    for (const std::size_t field : {std::size_t(2), std::size_t(3)}) {
      float value = 0;
      const std::string& text = fields[field];
      const auto first = text.find_first_not_of(' ');
      const char* begin = text.data() + (first == std::string::npos ? text.size() : first);
      if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc())
        throw EInOutError("The grid file " + CsvFile + " has a damaged line");
      bytes.append(reinterpret_cast<const char*>(&value), 4);
    }
    ++count;
  }
  if (count != points)
    throw EInOutError("The grid file " + CsvFile + " does not hold the whole grid");
  TOutputFile output(IndexFile);
  output.Write(bytes);
  output.Commit();
}

void PlaceContoursLinear(TContourVertices& Vertices, double Left, double Top, double Right,
                         double Bottom, int Width, int Height) {
  if (Left >= Right)
    std::swap(Left, Right);
  if (Top >= Bottom)
    std::swap(Top, Bottom);
  if (Width <= 0 || Height <= 0)
    return;
  // The rectangle runs from the first grid point to the last.
  const double cellWidth = Width > 1 ? (Right - Left) / (Width - 1) : 0;
  const double cellHeight = Height > 1 ? (Bottom - Top) / (Height - 1) : 0;
  for (TMapPoint& p : Vertices) {
    p.X = Right - cellWidth * p.X;
    p.Y = -Top - cellHeight * p.Y;
  }
}

void PlaceContoursOnGrid(TContourVertices& Vertices, const TGridLocations& Locations, int Width,
                         int Height) {
  if (Locations.Empty())
    return;
  const auto at = [&](int Row, int Column, int Part) {
    Row = std::clamp(Row, 0, Locations.Rows - 1);
    Column = std::clamp(Column, 0, Locations.Columns - 1);
    return double(
        Locations
            .LatLon[(std::size_t(Row) * std::size_t(Locations.Columns) + std::size_t(Column)) * 2 +
                    std::size_t(Part)]);
  };
  for (TMapPoint& p : Vertices) {
    const double q = std::clamp((Width - 1) - p.X, 0.0, double(Locations.Columns - 1));
    const double r = std::clamp((Height - 1) - p.Y, 0.0, double(Locations.Rows - 1));
    const int row = int(r), column = int(q);
    const bool nextRow = row + 1 < Locations.Rows;
    const bool nextColumn = column + 1 < Locations.Columns;
    double lat = at(row, column, 0), lon = at(row, column, 1);
    if (nextRow)
      lat += (r - row) * (at(row + 1, column + 1, 0) - lat);
    if (nextColumn)
      lon += (q - column) * (at(row + 1, column + 1, 1) - lon);
    const TMapPoint map = GeoToMap(lon, lat);
    p.X = map.X;
    p.Y = -map.Y;
  }
}

}  // namespace sq

#include "engine/contour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <utility>

namespace sq {

namespace {

bool Missing(double Value) { return !std::isfinite(Value) || Value == ContourNoData; }

// CONREC's case table: by the signs (below, on, above) of a triangle's corner, centre and next
// corner, which of its vertices and edges the level's segment joins.
constexpr int CaseTable[3][3][3] = {{{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
                                    {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
                                    {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}}};

// The two ends of each case's segment, as pairs of the triangle's points 0 (the corner), 1 (the
// centre) and 2 (the next corner): a point itself when both are the same, else the level's
// crossing of the edge between them.
constexpr int CaseEnds[10][2][2] = {
    {{0, 0}, {0, 0}}, {{0, 0}, {1, 1}}, {{1, 1}, {2, 2}}, {{2, 2}, {0, 0}}, {{0, 0}, {1, 2}},
    {{1, 1}, {2, 0}}, {{2, 2}, {0, 1}}, {{0, 1}, {1, 2}}, {{1, 2}, {2, 0}}, {{2, 0}, {0, 1}}};

// Corner m (1 to 4) of cell (i, j) lies at (i + CornerI[m], j + CornerJ[m]); entry 0 is the centre.
constexpr int CornerI[5] = {0, 0, 1, 1, 0};
constexpr int CornerJ[5] = {0, 0, 0, 1, 1};

// A row of the grid, D[i][j] for one j, with the number of levels at or below each value (-1
// for a missing value).
struct TGridRow {
  std::vector<double> Values;
  std::vector<int> LevelsBelow;
};

// Where a segment's loose end waits for the next segment through the same point: the point's
// number and the end (2 x segment + 0 or 1), -1 when none waits.
struct TOpenEnd {
  std::int64_t Point = -1;
  int End = -1;
};

struct TSegment {
  double X[2], Y[2];
  int Level;
  int Next[2];  // the end joined to each end, -1 at a loose end
};

// Traces the cells between consecutive grid rows and joins each segment to those sharing its end
// points: crossings of a cell edge with the neighbouring cell's, grid points and the cell's
// centre and half-diagonals with any segment of the same level through them.
class TStripTracer {
public:
  TStripTracer(const std::vector<double>& Levels, const double* X, const double* Y, int Columns)
      : levels_(Levels),
        x_(X),
        y_(Y),
        columns_(Columns),
        levelCount_(int(Levels.size())),
        levelsPerUnit_(Levels.back() > Levels.front()
                           ? (levelCount_ - 1) / (Levels.back() - Levels.front())
                           : 0),
        rowEdges_{Table(Columns), Table(Columns)},
        rowPoints_{Table(Columns), Table(Columns)},
        columnEdges_{Table(1), Table(1)} {}

  // Values and level counts of a row, FillValues(Values) giving D[i][j] for i = 0..Columns-1.
  template <class Fill>
  void LoadRow(TGridRow& Row, Fill&& FillValues) const {
    Row.Values.resize(std::size_t(columns_));
    Row.LevelsBelow.resize(std::size_t(columns_));
    FillValues(Row.Values.data());
    for (std::size_t i = 0; i < Row.Values.size(); ++i)
      Row.LevelsBelow[i] = Missing(Row.Values[i]) ? -1 : LevelsAtOrBelow(Row.Values[i]);
  }

  // The cells of row j, between grid rows j and j + 1.
  void TraceRow(int J, const TGridRow& Lower, const TGridRow& Upper) {
    const int* below = Lower.LevelsBelow.data();
    const int* above = Upper.LevelsBelow.data();
    for (int i = 0; i + 1 < columns_; ++i) {
      // The levels z with dmin < z <= dmax are those numbered from the fewest levels at or below
      // a corner up to the most; a missing corner (-1) skips the cell.
      const int first = std::min({below[i], below[i + 1], above[i], above[i + 1]});
      const int last = std::max({below[i], below[i + 1], above[i], above[i + 1]});
      if (first < 0 || first == last)
        continue;
      const double corners[4] = {Lower.Values[std::size_t(i)], Lower.Values[std::size_t(i + 1)],
                                 Upper.Values[std::size_t(i + 1)], Upper.Values[std::size_t(i)]};
      for (int level = first; level < last; ++level)
        TraceCellLevel(i, J, corners, level);
    }
  }

  // Appends every joined line, open lines first from an end, then the closed ones.
  void EmitStrips(TContourVertices& Output) const {
    std::vector<char> emitted(segments_.size());
    Output.Points.reserve(Output.Points.size() + segments_.size() + segments_.size() / 8);
    for (std::size_t s = 0; s < segments_.size(); ++s)
      for (int end = 0; end < 2; ++end)
        if (!emitted[s] && segments_[s].Next[end] < 0)
          EmitStrip(Output, int(2 * s) + end, emitted);
    for (std::size_t s = 0; s < segments_.size(); ++s)
      if (!emitted[s])
        EmitStrip(Output, int(2 * s), emitted);
  }

private:
  std::vector<TOpenEnd> Table(int Points) const {
    return std::vector<TOpenEnd>(std::size_t(Points) * std::size_t(levelCount_));
  }

  // Levels ascend: a guess from an even spread, then stepped to the exact count.
  int LevelsAtOrBelow(double Value) const {
    const double guess = (Value - levels_.front()) * levelsPerUnit_ + 1;
    int count = guess >= 0 && guess <= levelCount_ ? int(guess) : guess > 0 ? levelCount_ : 0;
    while (count > 0 && levels_[std::size_t(count - 1)] > Value)
      --count;
    while (count < levelCount_ && levels_[std::size_t(count)] <= Value)
      ++count;
    return count;
  }

  // CONREC in one cell at one level: the corners' and centre's heights above the level, then
  // the segment each of the four triangles around the centre holds.
  void TraceCellLevel(int I, int J, const double (&Corners)[4], int Level) {
    const double z = levels_[std::size_t(Level)];
    double h[5], xh[5], yh[5];
    int sh[5];
    for (int m = 4; m >= 0; --m) {
      if (m > 0) {
        h[m] = Corners[m - 1] - z;
        xh[m] = x_[I + CornerI[m]];
        yh[m] = y_[J + CornerJ[m]];
      } else {
        h[0] = 0.25 * (h[1] + h[2] + h[3] + h[4]);
        xh[0] = 0.5 * (x_[I] + x_[I + 1]);
        yh[0] = 0.5 * (y_[J] + y_[J + 1]);
      }
      sh[m] = h[m] > 0 ? 1 : h[m] < 0 ? -1 : 0;
    }
    TOpenEnd inside[5];  // the centre and the half-diagonal from it to each corner
    for (int m = 1; m <= 4; ++m) {
      const int triangle[3] = {m, 0, m != 4 ? m + 1 : 1};
      const int kind = CaseTable[sh[triangle[0]] + 1][sh[triangle[1]] + 1][sh[triangle[2]] + 1];
      if (kind == 0)
        continue;
      const int segment = int(segments_.size());
      TSegment& added = segments_.emplace_back();
      added.Level = Level;
      for (int end = 0; end < 2; ++end) {
        const int p = triangle[CaseEnds[kind][end][0]], q = triangle[CaseEnds[kind][end][1]];
        if (p == q) {
          added.X[end] = xh[p];
          added.Y[end] = yh[p];
        } else {
          added.X[end] = (h[q] * xh[p] - h[p] * xh[q]) / (h[q] - h[p]);
          added.Y[end] = (h[q] * yh[p] - h[p] * yh[q]) / (h[q] - h[p]);
        }
        added.Next[end] = -1;
        Join(EndAt(I, J, m, p, q, Level, inside), 2 * segment + end);
      }
    }
  }

  // Where an end at point p (p == q) or on the edge p-q of triangle m of cell (I, J) waits, and
  // the point's number there.
  std::pair<TOpenEnd*, std::int64_t> EndAt(int I, int J, int M, int P, int Q, int Level,
                                           TOpenEnd (&Inside)[5]) {
    const auto level = std::size_t(Level);
    if (P == Q && P != 0) {  // a grid point: shared with the cells around it
      const int i = I + CornerI[P], j = J + CornerJ[P];
      return {&rowPoints_[j & 1][std::size_t(i) * std::size_t(levelCount_) + level],
              std::int64_t(j) * columns_ + i};
    }
    if (P == 0 || Q == 0)  // the centre or a half-diagonal: inside the cell
      return {&Inside[P + Q], 0};
    // The cell's edge from corner M to the next: bottom, right, top or left.
    if (M == 1 || M == 3) {
      const int j = J + (M == 3);
      return {&rowEdges_[j & 1][std::size_t(I) * std::size_t(levelCount_) + level],
              std::int64_t(j) * columns_ + I};
    }
    const int i = I + (M == 2);
    return {&columnEdges_[i & 1][level], std::int64_t(J) * (columns_ + 1) + i};
  }

  // Joins End to the end waiting at the point, or leaves it waiting there.
  void Join(std::pair<TOpenEnd*, std::int64_t> At, int End) {
    TOpenEnd& open = *At.first;
    if (open.Point == At.second && open.End >= 0) {
      segments_[std::size_t(End / 2)].Next[End % 2] = open.End;
      segments_[std::size_t(open.End / 2)].Next[open.End % 2] = End;
      open.End = -1;
    } else {
      open = {At.second, End};
    }
  }

  // The line entered at End: its points from there, segment after segment, until a loose end or
  // the start again.
  void EmitStrip(TContourVertices& Output, int End, std::vector<char>& Emitted) const {
    const double z = levels_[std::size_t(segments_[std::size_t(End / 2)].Level)];
    Output.Points.push_back({segments_[std::size_t(End / 2)].X[End % 2],
                             segments_[std::size_t(End / 2)].Y[End % 2], z});
    while (End >= 0 && !Emitted[std::size_t(End / 2)]) {
      const TSegment& segment = segments_[std::size_t(End / 2)];
      const int exit = 1 - End % 2;
      Emitted[std::size_t(End / 2)] = 1;
      Output.Points.push_back({segment.X[exit], segment.Y[exit], z});
      End = segment.Next[exit];
    }
    Output.StripEnds.push_back(Output.Points.size());
  }

  const std::vector<double>& levels_;
  const double *x_, *y_;
  const int columns_, levelCount_;
  const double levelsPerUnit_;  // of an even spread of the levels
  // Open ends by row parity: at crossings of the horizontal cell edges and at grid points, one
  // per column and level; by column parity: at crossings of the vertical edges, one per level.
  std::vector<TOpenEnd> rowEdges_[2], rowPoints_[2], columnEdges_[2];
  std::vector<TSegment> segments_;
};

// Traces the grid of Columns x Rows points whose row j FillRow(j, Values) gives (Values[i] =
// D[i][j]), over the coordinates X[i] and Y[j].
template <class FillRow>
void TraceStrips(TContourVertices& Output, const std::vector<double>& Levels, const double* X,
                 const double* Y, int Columns, int Rows, FillRow&& Fill) {
  if (Levels.empty() || Columns < 2 || Rows < 2)
    return;
  TStripTracer tracer(Levels, X, Y, Columns);
  TGridRow lower, upper;
  tracer.LoadRow(lower, [&](double* Values) { Fill(0, Values); });
  for (int j = 0; j + 1 < Rows; ++j) {
    tracer.LoadRow(upper, [&](double* Values) { Fill(j + 1, Values); });
    tracer.TraceRow(j, lower, upper);
    std::swap(lower, upper);
  }
  tracer.EmitStrips(Output);
}

}  // namespace

void Conrec(TContourVertices& Output, const TMatrix& D, int ILow, const std::vector<double>& Levels,
            const TVector& X, const TVector& Y, int IHigh, int JLow, int JHigh) {
  if (Levels.empty() || D.empty())
    return;
  IHigh = std::min({IHigh, int(D.size()) - 1, int(X.size()) - 1});
  JHigh = std::min({JHigh, int(D[0].size()) - 1, int(Y.size()) - 1});
  ILow = std::max(ILow, 0);
  JLow = std::max(JLow, 0);
  if (IHigh <= ILow || JHigh <= JLow)
    return;
  // A column shorter than the rows counts its missing values as missing points.
  TraceStrips(Output, Levels, X.data() + ILow, Y.data() + JLow, IHigh - ILow + 1, JHigh - JLow + 1,
              [&](int Row, double* Values) {
                const auto j = std::size_t(JLow + Row);
                for (int i = ILow; i <= IHigh; ++i)
                  Values[i - ILow] =
                      j < D[std::size_t(i)].size() ? D[std::size_t(i)][j] : ContourNoData;
              });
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
  TContourVertices lines;
  const std::vector<double> levels = ContourLevels(Grid, LevelCount);
  if (levels.empty() || Grid[0].empty())
    return lines;
  const std::size_t rows = Grid.size(), columns = Grid[0].size();
  TVector x(columns), y(rows);
  std::iota(x.begin(), x.end(), 0.0);
  std::iota(y.begin(), y.end(), 0.0);
  // The tracer's i counts columns from the right; a short row's missing points are missing.
  TraceStrips(lines, levels, x.data(), y.data(), int(columns), int(rows),
              [&](int Row, double* Values) {
                const std::vector<float>& row = Grid[std::size_t(Row)];
                for (std::size_t c = 0; c < columns; ++c)
                  Values[columns - 1 - c] = c < row.size() ? double(row[c]) : ContourNoData;
              });
  return lines;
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
  // The pairs go to a file beside the index first, so that a damaged or short CSV never leaves
  // a partial index under the real name.
  const std::string partial = IndexFile + ".part";
  auto refuse = [&](const std::string& Why) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw EInOutError("The grid file " + CsvFile + Why);
  };
  try {
    ConvertCsvToFloatPairs(CsvFile, partial);
  } catch (const EConvertError&) {
    refuse(" has a damaged line");
  }
  const std::int64_t expected =
      std::int64_t(std::max(Columns, 0)) * std::int64_t(std::max(Rows, 0)) * 8;
  if (expected == 0 || FileSizeByName(partial) != expected)
    refuse(" does not hold the whole grid");
  std::error_code error;
  std::filesystem::rename(partial, IndexFile, error);
  if (error)
    refuse(" cannot be stored as " + IndexFile + ": " + error.message());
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
  for (TMapPoint& p : Vertices.Points) {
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
  for (TMapPoint& p : Vertices.Points) {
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

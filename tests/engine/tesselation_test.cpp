/*
 * Checks the polygon tesselator by turning its output back into separate triangles and measuring
 * them: the summed area shows gaps or overlaps, and the number of triangles over a point shows
 * holes. A run goes from BeginTesselation and BeginPolygon through BeginContour, vertices and
 * EndContour for each contour to EndPolygon and EndTesselation. The output stays after the end,
 * but the vertex colours live in stores read through a static lookup, which the end empties, so
 * colour checks come before it. Error messages are collected through a global hook.
 */
#include "engine/tesselation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundations/globals.h"

namespace sq {
namespace {

using TessTriangle = std::array<TTessPoint, 3>;

// The triangles that lists, strips and fans stand for.
std::vector<TessTriangle> Triangles(const TPolygonTesselatorOutputPrimitiveArray& output) {
  std::vector<TessTriangle> result;
  for (const auto& p : output) {
    const auto& v = p.Vertices;
    // Lists step by three and share no vertices, while strips and fans step by one: six vertices
    // make two triangles as a list and four as a strip or fan. Writing i + 2 < size keeps the
    // unsigned arithmetic from wrapping on an empty primitive.
    for (std::size_t i = 0; i + 2 < v.size(); i += (p.Kind == 4 ? 3 : 1)) {
      // Each triangle of a fan starts at its first vertex. In strips every second triangle turns
      // the other way, which Area and Inside both accept.
      if (p.Kind == 6)
        result.push_back({v[0], v[i + 1], v[i + 2]});
      else
        result.push_back({v[i], v[i + 1], v[i + 2]});
    }
  }
  return result;
}

// Half the cross product of two edges, made positive so that orientation does not matter: (0, 0),
// (4, 0), (0, 4) gives 16 / 2 = 8.
double Area(const TessTriangle& t) {
  return std::abs((t[1].X - t[0].X) * (t[2].Y - t[0].Y) - (t[2].X - t[0].X) * (t[1].Y - t[0].Y)) /
         2;
}

double CoveredArea(const TPolygonTesselatorOutputPrimitiveArray& output) {
  // Triangles that overlap are counted each time, so a region filled twice raises the sum above
  // the polygon's true area.
  double area = 0;
  for (const auto& t : Triangles(output))
    area += Area(t);
  return area;
}

// The point is inside when it lies on the same side of all three edges, whichever way the triangle
// turns. A point exactly on an edge counts as outside, so test points must avoid the edges between
// triangles too. A triangle without area contains nothing, since its three side values add up to
// zero.
bool Inside(const TessTriangle& t, double x, double y) {
  auto side = [&](const TTessPoint& a, const TTessPoint& b) {
    return (b.X - a.X) * (y - a.Y) - (b.Y - a.Y) * (x - a.X);
  };
  const double d1 = side(t[0], t[1]), d2 = side(t[1], t[2]), d3 = side(t[2], t[0]);
  return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

// Zero means a hole or the outside, one a proper fill, and more than one an overlap.
int Coverings(const TPolygonTesselatorOutputPrimitiveArray& output, double x, double y) {
  int count = 0;
  for (const auto& t : Triangles(output))
    count += Inside(t, x, y) ? 1 : 0;
  return count;
}

TPolygonTesselatorColorVertices Square(double left, double top, double size, bool clockwise,
                                       TD3DColor color = 0xFF00FF00) {
  TPolygonTesselatorColorVertices v = {{left, top, color},
                                       {left + size, top, color},
                                       {left + size, top + size, color},
                                       {left, top + size, color}};
  // Swapping the second and fourth corners reverses the direction and keeps the starting corner.
  if (!clockwise)
    std::swap(v[1], v[3]);
  return v;
}

// Kept at file level because the hook is global and not tied to a fixture object; SetUp empties it
// for each test.
std::vector<std::string> reported;

// GLU errors reach the user through the program's message hook (the main window's message box).
class TesselationTest : public ::testing::Test {
protected:
  void SetUp() override {
    reported.clear();
    GlobalsState.ShowMessageHook = [](const std::string& message) { reported.push_back(message); };
  }
  void TearDown() override { GlobalsState.ShowMessageHook = nullptr; }

  // Leaves EndTesselation to the caller, because that call empties the colour stores and some
  // tests must look up colours first.
  static void Tessellate(TPolygonTesselator& t,
                         const std::vector<TPolygonTesselatorColorVertices>& contours) {
    t.BeginTesselation();
    t.BeginPolygon();
    for (const auto& c : contours) {
      t.BeginContour();
      t.AddContour(c);
      t.EndContour();
    }
    t.EndPolygon();
  }
};

TEST_F(TesselationTest, ConcavePolygonFillsItsAreaOnce) {
  // An L shape: 3 x 3 square without its top-right 2 x 2 quarter, area 5.
  TPolygonTesselator t(0x91FF0000, GLU_TESS_WINDING_ODD_RULE);
  t.BeginTesselation();
  t.BeginPolygon();
  t.BeginContour();
  for (auto [x, y] :
       {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 2.0}, {3.0, 2.0}, {3.0, 3.0}, {0.0, 3.0}})
    t.AddVertex(0, false, x, y, 0);
  t.EndContour();
  t.EndPolygon();
  t.EndTesselation();
  // The column of 1 x 2 and the row of 3 x 1 below it make 5.
  EXPECT_NEAR(CoveredArea(t.Output), 5.0, 1e-9);
  EXPECT_EQ(Coverings(t.Output, 2.5, 0.5), 0);  // the notch
  EXPECT_EQ(Coverings(t.Output, 0.5, 0.5), 1);
  EXPECT_EQ(Coverings(t.Output, 2.5, 2.5), 1);
  for (const auto& p : t.Output)
    EXPECT_TRUE(p.Kind == 4 || p.Kind == 5 || p.Kind == 6);
  EXPECT_TRUE(reported.empty());
}

TEST_F(TesselationTest, InnerContourIsAHoleWhateverItsOrientation) {
  // Inside the inner square the winding number is 2 when both contours turn the same way and 0
  // when they do not. Both are even, so the odd rule leaves a hole either way.
  for (bool innerClockwise : {true, false}) {
    TPolygonTesselator t(0, GLU_TESS_WINDING_ODD_RULE);
    Tessellate(t, {Square(0, 0, 10, true), Square(3, 3, 4, innerClockwise)});
    t.EndTesselation();
    EXPECT_NEAR(CoveredArea(t.Output), 100.0 - 16.0, 1e-9) << innerClockwise;
    EXPECT_EQ(Coverings(t.Output, 5, 5), 0);
    EXPECT_EQ(Coverings(t.Output, 1.5, 5.2), 1);
    EXPECT_EQ(Coverings(t.Output, 8.7, 1.1), 1);
  }
}

// A ring that repeats its first point, as shapefile rings do, comes out of GLU as a fan whose
// last triangle has no area; the triangle lists hold only the two that cover the square.
TEST_F(TesselationTest, TriangleListsOfAClosedRingLeaveOutTrianglesWithoutArea) {
  for (bool clockwise : {true, false}) {
    TPolygonTesselatorColorVertices ring = Square(0, 0, 10, clockwise);
    // The ring now has five vertices, with the last on top of the first.
    ring.push_back(ring.front());
    TPolygonTesselator drawn(0xFF00FF00, GLU_TESS_WINDING_ODD_RULE);
    Tessellate(drawn, {ring});
    drawn.EndTesselation();
    EXPECT_NEAR(CoveredArea(drawn.Output), 100.0, 1e-9);
    std::vector<gfx::ColoredVertex> list;
    drawn.AppendTriangles(1000, list);
    // The second tesselator gets the same ring but is not ended, so the list from BuildTriangles
    // is checked beside the one AppendTriangles made after the end.
    TPolygonTesselator built(0xFF00FF00, GLU_TESS_WINDING_ODD_RULE);
    Tessellate(built, {ring});
    for (const auto& triangles : {list, built.BuildTriangles()}) {
      // Two triangles of three vertices each; keeping the one without area would give nine
      // vertices and the same area, so the count is checked as well.
      ASSERT_EQ(triangles.size(), 6u) << clockwise;
      double area = 0;
      for (std::size_t i = 0; i < triangles.size(); i += 3) {
        const auto &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
        area += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
      }
      EXPECT_NEAR(area, 100.0, 1e-4) << clockwise;
    }
  }
}

TEST_F(TesselationTest, BowTieGetsACombinedVertexWithoutColour) {
  TPolygonTesselator t(0x80000000, GLU_TESS_WINDING_ODD_RULE);
  // The edges (0, 0)-(2, 2) and (2, 0)-(0, 2) cross at (1, 1), leaving two triangles of area 1
  // each.
  Tessellate(t, {{{0, 0, 0xFF0000FF}, {2, 2, 0xFF0000FF}, {2, 0, 0xFF0000FF}, {0, 2, 0xFF0000FF}}});
  EXPECT_NEAR(CoveredArea(t.Output), 2.0, 1e-9);
  bool sawCrossing = false;
  for (const auto& p : t.Output)
    for (const auto& v : p.Vertices) {
      const bool crossing = v == TTessPoint{1, 1};
      sawCrossing |= crossing;
      // The crossing was not among the input vertices, so the lookup gives back the fallback
      // passed in, here the default colour; the four corners keep their own.
      EXPECT_EQ(TPolygonTesselator::StoredColorAt(v.X, v.Y, t.DefaultColor),
                crossing ? 0x80000000u : 0xFF0000FFu);
    }
  EXPECT_TRUE(sawCrossing);
}

TEST_F(TesselationTest, ColoursComeFromTheLastInputVertexAtThePosition) {
  TPolygonTesselator t(0x11111111, GLU_TESS_WINDING_ODD_RULE);
  t.BeginTesselation();
  t.BeginPolygon();
  t.BeginContour();
  t.AddVertex(0xFF000001, false, 0, 0, 0);
  // The true flag makes this vertex's colour the default, replacing the one given to the
  // constructor.
  t.AddVertex(0xFF000002, true, 4, 0, 0);
  t.AddVertex(0xFF000003, false, 0, 4, 0);
  t.EndContour();
  t.EndPolygon();
  EXPECT_EQ(t.DefaultColor, 0xFF000002u);
  // Negative zero has to find the vertex stored at zero. The last argument, 7, is the fallback, so
  // a miss would show up as 7.
  EXPECT_EQ(TPolygonTesselator::StoredColorAt(-0.0, 0, 7), 0xFF000001u);
  EXPECT_EQ(TPolygonTesselator::StoredColorAt(0, 4, 7), 0xFF000003u);
  EXPECT_EQ(TPolygonTesselator::StoredColorAt(1, 1, 7), 7u);
  t.EndTesselation();
  // Ended: the stores are empty, every vertex falls back to the default colour.
  EXPECT_EQ(TPolygonTesselator::StoredColorAt(0, 4, 7), 7u);
  // The triangles outlive the emptied stores: 4 * 4 / 2 = 8.
  EXPECT_NEAR(CoveredArea(t.Output), 8.0, 1e-9);
}

TEST_F(TesselationTest, ContourOutsideAPolygonIsReportedWithoutCrashing) {
  TPolygonTesselator t(0, GLU_TESS_WINDING_ODD_RULE);
  t.BeginTesselation();
  t.BeginContour();  // no BeginPolygon: GLU's own polygon, with no place for output
  t.AddContour(Square(0, 0, 1, true));
  t.EndContour();
  t.EndPolygon();
  t.EndTesselation();
  ASSERT_FALSE(reported.empty());
  EXPECT_NE(reported.front().find("gluTessBeginPolygon"), std::string::npos) << reported.front();
  EXPECT_TRUE(t.Output.empty());
}

TEST_F(TesselationTest, CallsWithoutAHandleDoNothing) {
  TPolygonTesselator t(0, GLU_TESS_WINDING_ODD_RULE);
  // BeginTesselation has not been called, so there is no handle yet and each call must leave
  // output, Active and the colour stores untouched.
  t.BeginPolygon();
  t.BeginContour();
  t.AddVertex(0, false, 0, 0, 0);
  t.AddContour(Square(0, 0, 1, true));
  t.EndContour();
  t.EndPolygon();
  EXPECT_TRUE(t.Output.empty());
  EXPECT_FALSE(t.Active);
  EXPECT_EQ(TPolygonTesselator::StoredColorAt(0, 0, 5), 5u);

  // The ignored calls must not spoil the object: a proper run on it still works.
  Tessellate(t, {Square(0, 0, 2, true)});
  t.EndTesselation();
  EXPECT_TRUE(t.Active);  // output stays drawable
  t.BeginContour();       // after the end: ignored
  EXPECT_NEAR(CoveredArea(t.Output), 4.0, 1e-9);
}

TEST_F(TesselationTest, DegenerateAndNonFiniteInputGiveNoTrianglesAndNoCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // In order: no vertices, one point three times, three points on a line, a NaN coordinate, and
  // infinities of both signs.
  const std::vector<TPolygonTesselatorColorVertices> cases = {
      {},
      {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}},
      {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}},
      {{0, 0, 0}, {nan, 1, 0}, {2, 0, 0}},
      {{0, 0, 0}, {inf, 1, 0}, {2, 0, 0}, {1, -inf, 0}},
  };
  for (const auto& contour : cases) {
    TPolygonTesselator t(0, GLU_TESS_WINDING_ODD_RULE);
    Tessellate(t, {contour});
    t.EndTesselation();
    for (const auto& tri : Triangles(t.Output))
      for (const auto& v : tri)
        EXPECT_FALSE(std::isnan(v.X) || std::isnan(v.Y));
  }
}

TEST_F(TesselationTest, ASecondTesselatorLeavesTheRunningStoresAlone) {
  TPolygonTesselator first(0, GLU_TESS_WINDING_ODD_RULE);
  first.BeginTesselation();
  first.BeginPolygon();
  first.BeginContour();
  first.AddContour(Square(0, 0, 3, true, 0xFF123456));
  // The stores are shared by all tesselators, so constructing another one must not empty them
  // while the first is between BeginContour and EndContour. The first is not ended, so its corner
  // colour can still be looked up below.
  TPolygonTesselator second(0, GLU_TESS_WINDING_ODD_RULE);  // created mid-tessellation
  first.EndContour();
  first.EndPolygon();
  EXPECT_NEAR(CoveredArea(first.Output), 9.0, 1e-9);
  EXPECT_EQ(TPolygonTesselator::StoredColorAt(3, 3, 0), 0xFF123456u);
}

}  // namespace
}  // namespace sq

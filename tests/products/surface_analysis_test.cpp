#include "products/surface_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sq {
namespace {

TMapPoint At(double lon, double lat) { return {lon, lat, 0}; }

void ExpectPoints(const std::vector<TMapPoint>& points, const std::vector<TMapPoint>& expected) {
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].X, expected[i].X, 1e-9) << i;
    EXPECT_NEAR(points[i].Y, expected[i].Y, 1e-9) << i;
  }
}

TEST(SurfaceAnalysis, PositionCodes) {
  struct Case {
    const char* token;
    bool decodes;
    double lon, lat;
  } cases[] = {
      {"4251020", true, -102.0, 42.5},
      {"3900985", true, -98.5, 39.0},
      {"0001800", true, -180, 0},
      {"0000000", false, 0, 0},   // would be 0 N 0 E
      {"425102", false, 0, 0},    // truncated
      {"42510200", false, 0, 0},  // too long
      {"42A1020", false, 0, 0},   // not a number
      {"9991020", false, 0, 0},   // beyond the pole
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    TMapPoint point{7, 7, 0};
    EXPECT_EQ(DecodeAnalysisPoint(c.token, point), c.decodes) << c.token;
    if (c.decodes) {
      EXPECT_DOUBLE_EQ(point.X, c.lon) << c.token;
      EXPECT_DOUBLE_EQ(point.Y, c.lat) << c.token;
    } else {
      EXPECT_EQ(point.X, 7) << c.token;  // untouched
    }
  }
}

TEST(SurfaceAnalysis, KeywordsAreFoundAnywhereInTableOrder) {
  EXPECT_EQ(SurfaceAnalysisKeywordIndex("HIGHS"), 0);
  EXPECT_EQ(SurfaceAnalysisKeywordIndex("LOWS"), 1);
  EXPECT_EQ(SurfaceAnalysisKeywordIndex("OCFNT"), 4);
  EXPECT_EQ(SurfaceAnalysisKeywordIndex("xxTROFxx"), 6);
  EXPECT_EQ(SurfaceAnalysisKeywordIndex("COLD WARM"), 2);
  EXPECT_EQ(SurfaceAnalysisKeywordIndex("cold"), -1);
  EXPECT_TRUE(IsSurfaceAnalysisKeyword("A STNRY FRONT"));
  EXPECT_FALSE(IsSurfaceAnalysisKeyword("$$"));
}

TEST(SurfaceAnalysis, HighsAndLowsComeInPressurePositionPairs) {
  TSurfaceAnalysis analysis;
  ParseAnalysisLine("HIGHS 1030 4251020  1024 3900985", analysis);
  ParseAnalysisLine("LOWS 998 3500900", analysis);
  ASSERT_EQ(analysis.Centres.size(), 3u);
  EXPECT_EQ(analysis.Centres[0].Kind, 0);
  EXPECT_EQ(analysis.Centres[0].Pressure, 1030);
  EXPECT_DOUBLE_EQ(analysis.Centres[0].Position.X, -102.0);
  EXPECT_DOUBLE_EQ(analysis.Centres[0].Position.Y, 42.5);
  EXPECT_EQ(analysis.Centres[1].Pressure, 1024);
  EXPECT_DOUBLE_EQ(analysis.Centres[1].Position.X, -98.5);
  EXPECT_EQ(analysis.Centres[2].Kind, 1);
  EXPECT_EQ(analysis.Centres[2].Pressure, 998);
}

// Nothing is ever placed at 0 N 0 E for lack of a number: a bad position or pressure drops its
// centre, a bad token drops its point, an unpaired pressure is left out.
TEST(SurfaceAnalysis, BadTokensAreLeftOut) {
  TSurfaceAnalysis analysis;
  ParseAnalysisLine("HIGHS 1030 42510 1024 3900985 10x2 4251020 1016", analysis);
  ASSERT_EQ(analysis.Centres.size(), 1u);
  EXPECT_EQ(analysis.Centres[0].Pressure, 1024);
  ParseAnalysisLine("COLD 4251020 X 43A1010 4301010", analysis);
  ParseAnalysisLine("WARM 4251020 BAD", analysis);  // one point left: no line
  ASSERT_EQ(analysis.Fronts.size(), 1u);
  ExpectPoints(analysis.Fronts[0].Points, {At(-102.0, 42.5), At(-101.0, 43.0)});
}

TEST(SurfaceAnalysis, BulletinWithFrontsOverSeveralLines) {
  const std::string bulletin =
      "CODED SURFACE FRONTAL POSITIONS\r\n"
      "NWS WEATHER PREDICTION CENTER\r\n"
      "VALID 121800Z\r\n"
      "HIGHS 1030 4251020 1024 3900985\r\n"
      "LOWS 998 3500900\r\n"
      "COLD 4251020 4301010\r\n"
      "4350995\r\n"
      "OCFNT 4500900 4550880 4600860\r\n"
      "TROF 3000950 3100940\r\n"
      "$$\r\n"
      "WARM 4000900 4100890\r\n";
  const TSurfaceAnalysis analysis = ParseSurfaceAnalysis(bulletin);
  ASSERT_EQ(analysis.Centres.size(), 3u);
  ASSERT_EQ(analysis.Fronts.size(), 3u);  // nothing after "$$"
  EXPECT_EQ(analysis.Fronts[0].FrontType, 0);
  ExpectPoints(analysis.Fronts[0].Points, {At(-102.0, 42.5), At(-101.0, 43.0), At(-99.5, 43.5)});
  EXPECT_EQ(analysis.Fronts[1].FrontType, 2);
  EXPECT_EQ(analysis.Fronts[1].Points.size(), 3u);
  EXPECT_EQ(analysis.Fronts[2].FrontType, 4);
  EXPECT_DOUBLE_EQ(FrontWidth(2), 3.5);
  EXPECT_DOUBLE_EQ(FrontWidth(4), 2.0);
}

TEST(SurfaceAnalysis, OddBulletins) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t centres, fronts;
  } cases[] = {
      {"no VALID line", "HIGHS 1030 4251020\n$$\n", 0, 0},
      {"no $$ at the end", "VALID 121800Z\nHIGHS 1030 4251020\nCOLD 4251020\n4301010", 1, 1},
      {"truncated last line", "VALID 121800Z\nHIGHS 1030 4251020 1024 39009", 1, 0},
      {"LF and CR line ends", "VALID\rLOWS 998 3500900\nWARM 4000900 4100890\r$$", 1, 1},
      {"a continuation with a keyword starts an element",
       "VALID\nCOLD 4251020 4301010\nSTNRY 4000900 4100890\n$$", 0, 2},
      {"text that starts no element ends the parse", "VALID\nNOTHING HERE\nHIGHS 1030 4251020\n", 0,
       0},
      {"filler characters",
       "VALID\nCOLD 4251020\n\x91"
       "4301010\n$$",
       0, 1},
      {"empty", "", 0, 0},
  };
  for (const Case& c : cases) {
    const TSurfaceAnalysis analysis = ParseSurfaceAnalysis(c.text);
    EXPECT_EQ(analysis.Centres.size(), c.centres) << c.name;
    EXPECT_EQ(analysis.Fronts.size(), c.fronts) << c.name;
    for (const auto& centre : analysis.Centres)
      EXPECT_FALSE(centre.Position.X == 0 && centre.Position.Y == 0) << c.name;
  }
}

TEST(SurfaceAnalysis, ShapesOfFrontsAndCentres) {
  TSurfaceAnalysis analysis;
  ParseAnalysisLine("COLD 4251020 4301010", analysis);
  ParseAnalysisLine("TROF 3000950 3100940", analysis);
  ParseAnalysisLine("HIGHS 1030 4251020", analysis);
  ParseAnalysisLine("LOWS 998 3500900", analysis);

  SurfaceAnalysisState.HighPressureSprite = 3;  // as if the main window had loaded its icons
  SurfaceAnalysisState.LowPressureSprite = 4;
  const auto layer = SurfaceAnalysisObjects(analysis, 2, false);
  ASSERT_EQ(layer.size(), 4u);  // two fronts, then one object per centre
  const TShapeItem& cold = layer[0].at(0);
  EXPECT_EQ(cold.Kind, TShapeItem::KindPolyline);
  EXPECT_EQ(cold.Color, MakeColorTriple(0, 0, 255));
  EXPECT_DOUBLE_EQ(cold.Size, 4.0);
  EXPECT_EQ(cold.Points.size(), 2u);
  EXPECT_EQ(layer[1].at(0).Color, MakeColorTriple(204, 102, 0));
  const TShapeItem& high = layer[2].at(0);
  EXPECT_EQ(high.Kind, TShapeItem::KindSprites);
  EXPECT_EQ(high.SpriteIndex, 3);
  EXPECT_TRUE(high.HasLabel);
  EXPECT_EQ(high.Label.Text, "1030");
  EXPECT_EQ(high.Label.FontIndex, 2);
  EXPECT_EQ(layer[3].at(0).SpriteIndex, 4);

  const auto frame = SurfaceAnalysisObjects(analysis, 2, true);
  ASSERT_EQ(frame.size(), 3u);  // the centres share one object in a loop frame
  EXPECT_EQ(frame[2].size(), 2u);
}

// Signed distance of p from the line through a and b, positive on the left of a -> b.
double SideOf(TMapPoint2D a, TMapPoint2D b, TMapPoint2D p) {
  return ((b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X)) / std::hypot(b.X - a.X, b.Y - a.Y);
}

TEST(SurfaceAnalysis, FrontSymbolsAlongTheLine) {
  // A 200-pixel line at one map unit a pixel holds symbols at 22, 66, 110 and 154 pixels.
  const std::vector<TMapPoint2D> line{{0, 0}, {120, 0}, {120, 80}};
  struct Case {
    std::int32_t type;
    double pixelSpan;
    std::size_t triangles;   // triangles of the list
    std::vector<int> sides;  // per symbol: 1 left, -1 right
    std::size_t onFirstLeg;  // symbols on the first segment
  };
  const Case cases[] = {
      {0, 1, 4, {1, 1, 1, 1}, 3},     // cold: four triangles
      {1, 1, 32, {1, 1, 1, 1}, 3},    // warm: four half discs of eight triangles
      {2, 1, 18, {1, 1, 1, 1}, 3},    // occluded: triangle, half disc, triangle, half disc
      {3, 1, 18, {1, -1, 1, -1}, 3},  // stationary: the half discs on the other side
      {4, 1, 0, {}, 0},               // a trough has none
      {0, 2, 2, {1, 1}, 1},           // at half the size on screen, symbols at 22 and 66 pixels
      {0, 0, 0, {}, 0},               // no scale yet
  };
  for (const Case& c : cases) {
    const TShapeItem symbols = FrontSymbols(line, c.type, c.pixelSpan);
    EXPECT_EQ(symbols.Kind, TShapeItem::KindTriangleList);
    EXPECT_EQ(symbols.Color, FrontColor(c.type)) << c.type;
    ASSERT_EQ(symbols.Points.size(), 3 * c.triangles) << c.type << " at " << c.pixelSpan;
    // One winding for every triangle, on either side: the renderer culls the other.
    for (std::size_t t = 0; t + 2 < symbols.Points.size(); t += 3) {
      const TMapPoint2D p = symbols.Points[t], q = symbols.Points[t + 1], r = symbols.Points[t + 2];
      EXPECT_GT((q.X - p.X) * (r.Y - p.Y) - (q.Y - p.Y) * (r.X - p.X), 0) << c.type << " " << t;
    }
    // Each symbol's points lie on its side of its segment, none further than its height.
    std::size_t point = 0;
    for (std::size_t k = 0; k < c.sides.size(); ++k) {
      const bool triangle = c.type == 0 || (c.type >= 2 && k % 2 == 0);
      const std::size_t count = triangle ? 3 : 24;
      double furthest = 0;
      for (std::size_t i = point; i < point + count; ++i) {
        const TMapPoint2D p = symbols.Points[i];
        const double side =
            k < c.onFirstLeg ? SideOf(line[0], line[1], p) : SideOf(line[1], line[2], p);
        EXPECT_GE(side * c.sides[k], -1e-9) << c.type << " symbol " << k;
        furthest = std::max(furthest, std::abs(side));
      }
      EXPECT_NEAR(furthest, (triangle ? 10 : 7) * c.pixelSpan, 1e-9) << c.type << " " << k;
      point += count;
    }
  }
}

// The layer's pre-draw step puts the symbols of each front at the scale drawn.
TEST(SurfaceAnalysis, SymbolsFollowTheScale) {
  const TWorldFile world(-180, 90, 1.0 / 60, -1.0 / 60);  // 60 map units a degree
  SetActiveWorldFile(&world, 21600, 10800);
  TSurfaceAnalysis analysis;
  ParseAnalysisLine("COLD 4001000 4000900", analysis);
  ParseAnalysisLine("HIGHS 1030 4251020", analysis);
  auto objects = SurfaceAnalysisObjects(analysis, 0, false);
  SetActiveWorldFile(nullptr, 0, 0);
  ASSERT_EQ(objects[0].size(), 2u);
  EXPECT_TRUE(objects[0][1].Points.empty());
  PlaceAnalysisSymbols(objects, 4);
  const std::size_t near = objects[0][1].Points.size();
  PlaceAnalysisSymbols(objects, 8);
  EXPECT_GT(near, 0u);
  EXPECT_LT(objects[0][1].Points.size(), near);
  EXPECT_EQ(objects[0][1].Points, FrontSymbols(objects[0][0].Points, 0, 8).Points);
}

}  // namespace
}  // namespace sq

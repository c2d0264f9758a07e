/*
 * Follows a coded frontal bulletin from single token to drawing. DecodeAnalysisPoint reads one
 * position, ParseAnalysisLine adds the centres or the front of one element to an analysis, and
 * ParseSurfaceAnalysis finds the elements in a whole bulletin and joins their continuation lines.
 * SurfaceAnalysisObjects then turns the analysis into shape items, taking the icons of the centres
 * from the shared SurfaceAnalysisState, which must be set before it is called.
 */
#include "products/surface_analysis.h"

#include <gtest/gtest.h>

#include <string>

namespace sq {
namespace {

// Takes longitude first, as X, while the coded tokens put latitude first: 4251020 is At(-102.0,
// 42.5).
TMapPoint At(double lon, double lat) { return {lon, lat, 0}; }

void ExpectPoints(const std::vector<TMapPoint>& points, const std::vector<TMapPoint>& expected) {
  // A failed ASSERT leaves only this helper, which keeps the loop from reading past the shorter
  // list; the calling test carries on.
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].X, expected[i].X, 1e-9) << i;
    EXPECT_NEAR(points[i].Y, expected[i].Y, 1e-9) << i;
  }
}

TEST(SurfaceAnalysis, PositionCodes) {
  // Three digits of latitude and four of west longitude, both in tenths: 4251020 gives 42.5 and
  // -102.0. A zero latitude alone is valid, as 0001800 shows; only both at zero are refused.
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
    // No token in the table decodes to 7, so a failed decode that wrote to the point would be
    // seen.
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
  // With two keywords in the text one index comes back, the lower one in the table. The match is
  // case-sensitive, and -1 means none was found.
  EXPECT_EQ(SurfaceAnalysisKeywordIndex("COLD WARM"), 2);
  EXPECT_EQ(SurfaceAnalysisKeywordIndex("cold"), -1);
  EXPECT_TRUE(IsSurfaceAnalysisKeyword("A STNRY FRONT"));
  EXPECT_FALSE(IsSurfaceAnalysisKeyword("$$"));
}

TEST(SurfaceAnalysis, HighsAndLowsComeInPressurePositionPairs) {
  TSurfaceAnalysis analysis;
  ParseAnalysisLine("HIGHS 1030 4251020  1024 3900985", analysis);
  // Adds to the same analysis: the LOWS centre comes after the two HIGHS, told apart by Kind 1.
  // The double space in the line above yields no empty token that would upset the pairs.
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
  // 1030 goes with its five-digit position, 10x2 takes the good 4251020 with it, and 1016 has no
  // partner. A bad token still uses up its place in the pair, otherwise 1024 would be matched with
  // the wrong neighbour.
  ParseAnalysisLine("HIGHS 1030 42510 1024 3900985 10x2 4251020 1016", analysis);
  ASSERT_EQ(analysis.Centres.size(), 1u);
  EXPECT_EQ(analysis.Centres[0].Pressure, 1024);
  // X and 43A1010 are dropped and the line runs on between the two good points around them.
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
  // FrontType is the keyword index less 2, as HIGHS and LOWS take the first two places: COLD 2
  // gives 0, OCFNT 4 gives 2 and TROF 6 gives 4. FrontWidth below takes this number.
  EXPECT_EQ(analysis.Fronts[0].FrontType, 0);
  ExpectPoints(analysis.Fronts[0].Points, {At(-102.0, 42.5), At(-101.0, 43.0), At(-99.5, 43.5)});
  EXPECT_EQ(analysis.Fronts[1].FrontType, 2);
  EXPECT_EQ(analysis.Fronts[1].Points.size(), 3u);
  EXPECT_EQ(analysis.Fronts[2].FrontType, 4);
  EXPECT_DOUBLE_EQ(FrontWidth(2), 3.5);
  EXPECT_DOUBLE_EQ(FrontWidth(4), 2.0);
}

TEST(SurfaceAnalysis, OddBulletins) {
  // Without VALID nothing is read, but a missing $$ costs nothing. In the filler case the byte
  // before 4301010 must be stripped, or COLD would keep one point and vanish. That literal is
  // split after \x91 because a hex escape would swallow the digits that follow.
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
  // Fronts come first and centres after them, each in the order parsed, which the indexes below
  // rely on.
  const auto layer = SurfaceAnalysisObjects(analysis, false);
  ASSERT_EQ(layer.size(), 4u);  // two fronts, then one object per centre
  ASSERT_EQ(layer[0].size(), 1u) << "a front is its line alone";
  const TShapeItem& cold = layer[0][0];
  EXPECT_EQ(cold.Kind, TShapeItem::KindPolyline);
  EXPECT_EQ(cold.Color, MakeColorTriple(0, 0, 255));
  EXPECT_DOUBLE_EQ(cold.Size, 4.0);
  EXPECT_EQ(cold.Points.size(), 2u);
  // The size of this object is not asserted, so at() is used: an empty one throws instead of being
  // read out of bounds.
  EXPECT_EQ(layer[1].at(0).Color, MakeColorTriple(204, 102, 0));
  ASSERT_EQ(layer[2].size(), 1u);
  const TShapeItem& high = layer[2][0];
  EXPECT_EQ(high.Kind, TShapeItem::KindSprites);
  // The two sprite numbers set above differ, so a high drawn with the icon of a low would fail
  // here.
  EXPECT_EQ(high.SpriteIndex, 3);
  EXPECT_FALSE(high.HasLabel);
  EXPECT_EQ(layer[3].at(0).SpriteIndex, 4);

  const auto frame = SurfaceAnalysisObjects(analysis, true);
  ASSERT_EQ(frame.size(), 3u);  // the centres share one object in a loop frame
  EXPECT_EQ(frame[0].size(), 1u);
  // Both centres, the high and the low, as two items of the one shared object.
  EXPECT_EQ(frame[2].size(), 2u);
  EXPECT_FALSE(frame[2][0].Antialias);
}

}  // namespace
}  // namespace sq

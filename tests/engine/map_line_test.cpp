/*
 * Draws lines through the shared MapLineInterface and reads back which pixels are lit and when,
 * then checks the point-in-polygon test, which needs no engine. Thin hard lines are queued in the
 * vertex processor and the rest are drawn at once, so the tests look both before and after a
 * flush.
 */
#include "engine/map_line.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace sq {
namespace {

class MapLineTest : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    StartPixelEngine();
  }
  // Draws from column 10 to 90 on panel row 20, which is map y -20, so column 50 is well away from
  // both ends.
  void DrawHorizontalLine(double width, bool antialias) {
    RenderState.MapLineInterface->SetColor(kOpaqueRed);
    RenderState.MapLineInterface->SetWidth(width);
    RenderState.MapLineInterface->SetAntialias(antialias);
    RenderState.MapLineInterface->AddPoint(10, -20);
    RenderState.MapLineInterface->AddPoint(90, -20);
    RenderState.MapLineInterface->Draw();
  }
};

struct LineCase {
  double width;
  bool antialias;
  bool immediate;  // drawn before the vertex processor is flushed
};

// Only a line that is at most 1 wide and not antialiased waits. Either way Draw uses up the
// points.
TEST_F(MapLineTest, ThinHardLinesWaitForTheFlushOthersAreDrawnAtOnce) {
  const LineCase cases[] = {{1.0, false, false},
                            {0.5, false, false},
                            {1.5, false, true},
                            {2.0, false, true},
                            {1.0, true, true}};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << (c.antialias ? " antialiased" : ""));
    BeginFrame();
    DrawHorizontalLine(c.width, c.antialias);
    EXPECT_TRUE(RenderState.MapLineInterface->Points.empty());
    EXPECT_EQ(Pixel(50, 20) != kOpaqueBlack, c.immediate);
    RenderState.VertexProcessor->Flush();
    EXPECT_NE(Pixel(50, 20), kOpaqueBlack);
    EXPECT_EQ(Pixel(50, 30), kOpaqueBlack);
  }
}

// Six pixels about row 20 reach roughly from 17 to 23, so 18 and 22 are covered and 25 is not.
TEST_F(MapLineTest, WideLinesCoverTheirWidth) {
  DrawHorizontalLine(6, false);
  EXPECT_EQ(Pixel(50, 18), kOpaqueRed);
  EXPECT_EQ(Pixel(50, 22), kOpaqueRed);
  EXPECT_EQ(Pixel(50, 25), kOpaqueBlack);
}

TEST_F(MapLineTest, ASecondDrawWithoutNewPointsDrawsNothing) {
  DrawHorizontalLine(2, false);
  // A new frame wipes the first line, so a lit pixel could only come from the second Draw.
  BeginFrame();
  RenderState.MapLineInterface->Draw();
  RenderState.VertexProcessor->Flush();
  EXPECT_EQ(Pixel(50, 20), kOpaqueBlack);
}

struct PolygonCase {
  std::vector<double> xs, ys;
  TMapPoint point;
  bool inside;
};

// An even number of edge crossings means outside, as at the star's centre. At (0, 8), inside the
// upper tip, a ray to one side crosses a single edge. An empty ring contains nothing.
TEST(PointInPolygonTest, EvenOddRule) {
  const std::vector<double> squareX{0, 10, 10, 0}, squareY{0, 0, 10, 10};
  // A five-pointed star drawn as one self-crossing ring: its centre is crossed twice.
  const std::vector<double> starX{0, 5.878, -9.511, 9.511, -5.878},
      starY{10, -8.09, 3.09, 3.09, -8.09};
  const PolygonCase cases[] = {
      {{}, {}, {0, 0, 0}, false},
      {squareX, squareY, {5, 5, 0}, true},
      {squareX, squareY, {15, 5, 0}, false},
      {starX, starY, {0, 0, 0}, false},
      {starX, starY, {0, 8, 0}, true},
  };
  for (const PolygonCase& c : cases)
    EXPECT_EQ(PointInPolygon(c.xs, c.ys, c.point), c.inside) << c.point.X << "," << c.point.Y;
}

}  // namespace
}  // namespace sq

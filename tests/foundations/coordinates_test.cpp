/*
 * Checks the conversions between longitude and latitude, map units, screen pixels and normalized
 * coordinates, together with world file reading, distances and segment clipping. The conversions
 * take no context argument: they read the world file set by SetActiveWorldFile and the view set by
 * PublishViewSnapshot, so a test sets these up before it calls them. Reports to the user go
 * through hooks in GlobalsState, which the fixture points at functions that store the last text.
 */
#include "foundations/coordinates.h"
#include "foundations/globals.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace sq {
namespace {

// These outlive a single test, so SetUp clears them; otherwise an old report could satisfy or
// break a later check.
std::string lastError, lastMessage;
void CaptureError(const std::string& message) { lastError = message; }
void CaptureMessage(const std::string& message) { lastMessage = message; }

class CoordinatesTest : public ::testing::Test {
protected:
  void SetUp() override {
    lastError.clear();
    lastMessage.clear();
    // Errors and messages are caught separately, which lets a test tell by which route a report
    // came.
    GlobalsState.ShowErrorHook = CaptureError;
    GlobalsState.ShowMessageHook = CaptureMessage;
  }
  void TearDown() override {
    // The active world file is given by address and may be the fixture's own member, so it is
    // withdrawn before the fixture is destroyed.
    SetActiveWorldFile(nullptr, 0, 0);
    PublishViewSnapshot({});
    GlobalsState.ShowMessageHook = nullptr;
    GlobalsState.ShowErrorHook = nullptr;
  }
  // Called by the tests that need it rather than from SetUp, because one test checks the state
  // with no world file active.
  void UseBuiltIn() {
    SetActiveWorldFile(&builtIn, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  }

  std::string WriteWorldFile(const std::string& text) {
    const auto path = (dir / "test.jgw").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // path is used. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  TWorldFile builtIn = BuiltInWorldFile();
  sqtest::TempDir dir;
};

TEST_F(CoordinatesTest, ConversionsGiveZeroBeforeAWorldFileIsActive) {
  EXPECT_EQ(GeoToMap(-100, 40), TMapPoint{});
  EXPECT_EQ(MapToGeo(100, 100, false), TMapPoint{});
}

TEST_F(CoordinatesTest, BuiltInGeoreferenceRoundTrips) {
  UseBuiltIn();
  EXPECT_EQ(GeoToMap(-180, 90), TMapPoint{});
  const TMapPoint map = GeoToMap(-100, 40);
  // The point lies 80 degrees east and 50 south of the top left corner; at about 60 units a degree
  // that is near 4800 and 3000.
  EXPECT_NEAR(map.X, 4800.1, 0.05);
  EXPECT_NEAR(map.Y, 3000.1, 0.05);
  const TMapPoint geo = MapToGeo(map.X, map.Y, false);
  EXPECT_NEAR(geo.X, -100, 1e-9);
  EXPECT_NEAR(geo.Y, 40, 1e-9);
  // With the flag set, Y is a world coordinate that falls towards the south, so the map row goes
  // in negated.
  const TMapPoint fromWorld = MapToGeo(map.X, -map.Y, true);
  EXPECT_NEAR(fromWorld.Y, 40, 1e-9);
  // Here the flag negates the latitude first, so -40 must land on the same row as 40.
  const TMapPoint negated = GeoPointToMap({-100, -40, 0}, true);
  EXPECT_NEAR(negated.Y, map.Y, 1e-9);
}

// The numbers keep the full precision of their fields, not only a double's.
TEST_F(CoordinatesTest, WorldFileReadsItsFourNumbers) {
  const auto path =
      WriteWorldFile("0.016666251557\r\n0\r\n0\r\n-0.25\r\n-120.5\r\n45\r\nextra line\r\n");
  const TWorldFile w = TWorldFile::CreateFromFile(path);
  EXPECT_FALSE(w.Invalid);
  // The L suffix matters: where long double is wider than double, a plain literal would already
  // have lost digits and would not compare equal.
  EXPECT_EQ(w.PixelWidth, 0.016666251557L);
  EXPECT_EQ(w.PixelHeight, -0.25L);
  EXPECT_EQ(w.OriginX, -120.5L);
  EXPECT_EQ(w.OriginY, 45.0L);
  EXPECT_TRUE(lastError.empty());
}

struct BadWorldFileCase {
  const char* name;
  const char* text;
  // What the fields must hold after the failed read, with 0 for those not reached.
  long double originX, originY, pixelWidth, pixelHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failing case is printed as raw bytes.
void PrintTo(const BadWorldFileCase& c, std::ostream* os) { *os << c.name; }

class BadWorldFileTest : public CoordinatesTest,
                         public ::testing::WithParamInterface<BadWorldFileCase> {};

TEST_P(BadWorldFileTest, SetsInvalidReportsAndKeepsValuesReadBeforeTheBadLine) {
  const auto& c = GetParam();
  const auto path = WriteWorldFile(c.text);
  const TWorldFile w = TWorldFile::CreateFromFile(path);
  EXPECT_TRUE(w.Invalid);
  EXPECT_EQ(lastError, "Invalid Georeference file: " + path);  // an error, not a plain message
  EXPECT_TRUE(lastMessage.empty());
  EXPECT_EQ(w.OriginX, c.originX);
  EXPECT_EQ(w.OriginY, c.originY);
  EXPECT_EQ(w.PixelWidth, c.pixelWidth);
  EXPECT_EQ(w.PixelHeight, c.pixelHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadWorldFileTest,
    ::testing::Values(BadWorldFileCase{"TextOnLineFive", "1\n0\n0\n-1\nabc\n5\n", 0, 0, 0, 0},
                      BadWorldFileCase{"OnlyFourLines", "1\n0\n0\n-1\n", 0, 0, 0, 0},
                      BadWorldFileCase{"TextOnLineOne", "x\n0\n0\n-1\n7\n8\n", 7, 8, 0, 0},
                      BadWorldFileCase{"CommaDecimal", "1\n0\n0\n-1,5\n7\n8\n", 7, 8, 1, 0},
                      BadWorldFileCase{"Empty", "", 0, 0, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CoordinatesTest, MissingWorldFileChangesNothingAndSaysNothing) {
  const TWorldFile w = TWorldFile::CreateFromFile((dir / "absent.jgw").string());
  // Invalid stays false for an absent file, so the flag alone does not tell that a file was read.
  EXPECT_FALSE(w.Invalid);
  EXPECT_EQ(w.OriginX, 0.0L);
  EXPECT_TRUE(lastError.empty());
}

TEST_F(CoordinatesTest, FlatScreenConversionsFollowTheViewExtents) {
  UseBuiltIn();
  TViewSnapshot view;
  view.MapScale = 2;
  view.ViewCenterX = 4000;
  view.ViewCenterY = -2000;
  view.PanelWidth = view.BackBufferWidth = 800;
  view.PanelHeight = view.BackBufferHeight = 600;
  PublishViewSnapshot(view);

  const TMapExtents e = GetViewExtents();
  // 400 pixels at scale 2 reach 800 units to either side of 4000, and 300 pixels reach 600 above
  // and below -2000.
  EXPECT_EQ(e, (TMapExtents{3200, -1400, 4800, -2600}));
  const TMapPoint topLeft = ScreenToMap(0, 0, 0, false);
  EXPECT_EQ(topLeft, (TMapPoint{e.Left, e.Top, 0}));
  EXPECT_NEAR(MapToGeo(0, topLeft.Y, true).Y, 90 - 1400 * 0.016666003976, 1e-9);
  EXPECT_EQ(MapToScreen(4000, -2000), (TPoint{400, 300}));
  // The flag negates Y, so 2000 means the same point as -2000 above.
  EXPECT_EQ(MapPointToScreen({4000, 2000, 0}, true), (TPoint{400, 300}));
  EXPECT_DOUBLE_EQ(MapUnitsPerPixel(), 2);
  EXPECT_EQ(GetViewRect(), (TRect{3200, -1400, 4800, -2600}));
  EXPECT_EQ(NormalizedToScreen(0, 0), (TPoint{400, 300}));
  // Normalized Y grows downwards like the screen's, so the top edge is -1.
  EXPECT_EQ(ScreenToNormalized(800, 0), (TMapPoint{1, -1, 0}));
}

TEST_F(CoordinatesTest, BackBufferLargerThanPanelStretchesRightAndBottom) {
  TViewSnapshot view;
  view.MapScale = 1;
  view.PanelWidth = 100;
  view.PanelHeight = 100;
  view.BackBufferWidth = 200;
  view.BackBufferHeight = 300;
  PublishViewSnapshot(view);
  // The panel fixes the left and top edges at 50 from the centre, and the back buffer sets the
  // size from there: -50 + 200 = 150 and 50 - 300 = -250.
  EXPECT_EQ(GetViewExtents(), (TMapExtents{-50, 50, 150, -250}));
}

TEST_F(CoordinatesTest, ProjectThenUnprojectRoundTrips) {
  TViewSnapshot view;
  view.HasCamera = view.Camera3D = view.HasDevice = true;
  // A perspective projection, so the divide by w matters, and a shifted view.
  view.Projection = PerspectiveOffCenterLH(-1, 1, -0.75f, 0.75f, 1, 100);
  view.View = Matrix::Identity();
  // The translation stands in the fourth row, as for row vectors. The 20 along Z puts the point at
  // depth 20.5, between the planes at 1 and 100.
  view.View.m[3][0] = 5;
  view.View.m[3][1] = -3;
  view.View.m[3][2] = 20;
  view.World = Matrix::Identity();
  view.DeviceViewport = {0, 0, 640, 480, 0, 1};
  const TMapPoint world{12, -7, 0.5};
  const TMapPoint screen = ProjectPoint(world, view);
  const TMapPoint back = UnprojectPoint(screen, view);
  EXPECT_NEAR(back.X, world.X, 1e-3);
  EXPECT_NEAR(back.Y, world.Y, 1e-3);
  EXPECT_NEAR(back.Z, world.Z, 1e-3);
}

TEST_F(CoordinatesTest, GreatCircleAndPlanarDistances) {
  // The arguments are the two X values and then the two Y values, giving legs of 3 and 4. Read as
  // two points, they would be 1 apart.
  EXPECT_DOUBLE_EQ(PlanarDistance(0, 3, 0, 4), 5);
  const double quarter = GreatCircleDistance({0, 0, 0}, {90, 0, 0}, StatuteMilesRadius);
  EXPECT_NEAR(quarter, StatuteMilesRadius * std::numbers::pi / 2, 1e-6);
}

TEST_F(CoordinatesTest, IdenticalAndNearlyIdenticalPointsAreZeroApartNeverNaN) {
  EXPECT_EQ(GreatCircleDistance({-97, 35, 0}, {-97, 35, 0}, NauticalMilesRadius), 0);
  // Points a hair apart, where the law of cosines' cosine rounds to just above 1.
  for (const double step : {1e-12, 1e-10, 1e-9}) {
    const double d =
        GreatCircleDistance({-90, 30, 0}, {-90 + step, 30 + step, 0}, StatuteMilesRadius);
    // An arc cosine of anything above 1 is NaN, so the cosine must be limited before it is used.
    EXPECT_FALSE(std::isnan(d)) << step;
    EXPECT_GE(d, 0) << step;
    EXPECT_LT(d, 1e-3) << step;
  }
}

TEST_F(CoordinatesTest, DestinationPointGoesEastAndWrapsTheDateLine) {
  TWorldFile identity(0, 0, 1, 1);  // map coordinates equal degrees
  SetActiveWorldFile(&identity, 360, 180);
  const double quarterCircle = 2 * std::numbers::pi * StatuteMilesRadius / 4;
  const TMapPoint east = DestinationPoint({10, 0, 0}, quarterCircle, 90);
  EXPECT_NEAR(east.X, 100, 1e-9);
  EXPECT_NEAR(east.Y, 0, 1e-9);
  const double twentyDegrees = 20 * std::numbers::pi / 180 * StatuteMilesRadius;
  // 170 + 20 = 190 degrees, which must come back as -170.
  const TMapPoint wrapped = DestinationPoint({170, 0, 0}, twentyDegrees, 90);
  EXPECT_NEAR(wrapped.X, -170, 1e-9);
}

TEST_F(CoordinatesTest, ClipSegmentToRect) {
  TClippedSegment s;
  // The bounds come as both X limits, then both Y limits, followed by the two end points. This
  // segment lies wholly left of the rectangle.
  EXPECT_FALSE(ClipSegmentToRect(0, 10, 0, 10, -5, 1, -1, 9, s));
  ASSERT_TRUE(ClipSegmentToRect(0, 10, 0, 10, -5, 5, 15, 5, s));
  EXPECT_DOUBLE_EQ(s.CX0, 0);
  EXPECT_DOUBLE_EQ(s.CX1, 10);
  EXPECT_DOUBLE_EQ(s.CY0, 5);
  ASSERT_TRUE(ClipSegmentToRect(0, 10, 0, 10, 2, 3, 4, 5, s));
  EXPECT_EQ((std::array{s.CX0, s.CY0, s.CX1, s.CY1}), (std::array{2.0, 3.0, 4.0, 5.0}));
  EXPECT_FALSE(ClipSegmentToRect(0, 10, 0, 10, -1, 20, 11, 20, s));  // parallel, outside
}

TEST_F(CoordinatesTest, FloatModTruncatesTowardZero) {
  EXPECT_DOUBLE_EQ(FloatMod(7, 3), 1);
  // The remainder takes the sign of the dividend: -7 is -2 * 3 - 1. Rounding the quotient down
  // would give 2.
  EXPECT_DOUBLE_EQ(FloatMod(-7, 3), -1);
  EXPECT_DOUBLE_EQ(FloatAbs(-2.5), 2.5);
}

}  // namespace
}  // namespace sq

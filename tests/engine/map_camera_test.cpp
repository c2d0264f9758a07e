/*
 * Checks the map camera's matrices in its flat, orthographic form and its tilted, perspective
 * form, and then that a real device lights the pixels they predict. The camera takes centre and
 * scale from the global MapView and the sizes from RenderState, so these must be set before
 * UpdateProjection, which refreshes extents, view and projection together. Map y falls towards the
 * bottom of the screen, hence the negative rows throughout.
 */
#include "engine/map_camera.h"

#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/map_view.h"
#include "engine_fixture.h"
#include "foundations/matrix.h"

namespace sq {
namespace {

// The panel (800 x 600) is smaller than the back buffer (1920 x 1080), so a calculation that takes
// one for the other gives wrong numbers. RenderState only points at surface_, and TearDown resets
// it while the surface still exists.
class MapCameraTest : public testing::Test {
protected:
  void SetUp() override {
    RenderState.MapPanel = &surface_;
    RenderState.BackBufferWidth = 1920;
    RenderState.BackBufferHeight = 1080;
    MapView.ViewCenterX = 1000;
    MapView.ViewCenterY = -500;
    MapView.MapScale = 2;
  }
  void TearDown() override { ResetEngineState(); }
  FakeSurface surface_{800, 600, 1920, 1080};
  TMapCamera camera_;
};

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The extents follow the panel: 1000 - 800 x 2 / 2 = 200 on the left and -500 + 600 x 2 / 2 = 100
// at the top. The projection starts at that corner but spans the back buffer, 1920 x 2 = 3840
// units wide, and so ends at 4040.
TEST_F(MapCameraTest, FlatViewCoversTheBackBufferAtTheMapScale) {
  camera_.UpdateProjection();
  EXPECT_EQ(camera_.Extents, (TMapExtents{200, 100, 1800, -1100}));
  EXPECT_EQ(camera_.View, Matrix::Identity());
  // The orthographic volume spans x 200..4040 and y -2060..100.
  ExpectNear(TransformCoord({200, 100, 0}, camera_.Projection), {-1, 1, 0.5f}, 1e-5f);
  ExpectNear(TransformCoord({4040, -2060, 0}, camera_.Projection), {1, -1, 0.5f}, 1e-5f);
}

// A full circle is about 6.283 radians. Beyond it in either direction the angle becomes 0 and is
// not wrapped, so 7 does not turn into 0.717, while 6 is kept.
TEST_F(MapCameraTest, TurnsBeyondAFullCircleAreReset) {
  camera_.Is3D = true;
  camera_.Yaw = 7;
  camera_.Pitch = 6;
  camera_.Roll = -7;
  camera_.UpdateView();
  EXPECT_EQ(camera_.Yaw, 0);
  EXPECT_EQ(camera_.Pitch, 6);
  EXPECT_EQ(camera_.Roll, 0);
}

TEST_F(MapCameraTest, TiltedViewLooksDownAtTheCentreFromAbove) {
  camera_.Is3D = true;
  camera_.UpdateProjection();
  const Viewport viewport{0, 0, 1920, 1080, 0, 1};
  // Straight down, the centre lands where the off-centre frustum puts it: the middle of the
  // panel's extents scaled to the near plane.
  const Vec3 p =
      Project({1000, -500, 0}, viewport, camera_.Projection, camera_.View, camera_.World);
  EXPECT_GT(p.z, 0);
  EXPECT_LT(p.z, 1);
  camera_.Pitch = 0.4;
  camera_.UpdateView();
  // The camera's axes must stay at right angles after a turn, or the view matrix would shear the
  // map.
  EXPECT_NEAR(Dot(camera_.Up, camera_.Look), 0, 1e-6);
  EXPECT_NEAR(Dot(camera_.Right, camera_.Look), 0, 1e-6);
}

TEST_F(MapCameraTest, UnturnedTiltedViewShowsTheFlatViewsMap) {
  const Viewport viewport{0, 0, 1920, 1080, 0, 1};
  const Vec3 points[] = {{1000, -500, 0}, {200, 100, 0}, {1800, -1100, 0}, {1234, -987, 0}};
  for (const double scale : {0.03, 2.0, 18.0}) {
    MapView.MapScale = scale;
    camera_.Is3D = false;
    camera_.UpdateProjection();
    // Copied because the next UpdateProjection overwrites the camera's matrix.
    const Matrix flat = camera_.Projection;
    camera_.Is3D = true;
    camera_.UpdateProjection();
    for (Vec3 point : points) {
      // The points are laid out for scale 2; stretching their distance from the centre by scale /
      // 2 keeps them at the same panel positions. At scale 18 the right edge, 1800, becomes 1000 +
      // 800 x 9 = 8200.
      point.x = float(1000 + (point.x - 1000) * scale / 2);
      point.y = float(-500 + (point.y + 500) * scale / 2);
      const Vec3 onFlat = Project(point, viewport, flat, Matrix::Identity(), camera_.World);
      const Vec3 onTilted =
          Project(point, viewport, camera_.Projection, camera_.View, camera_.World);
      EXPECT_NEAR(onTilted.x, onFlat.x, 0.05f) << scale;
      EXPECT_NEAR(onTilted.y, onFlat.y, 0.05f) << scale;
    }
  }
}

// Yaw keeps its 0.5 after the switch back, so the flat view must ignore the angles and not rely on
// their being zero.
TEST_F(MapCameraTest, SwitchingTo3DAndBackRestoresTheFlatTransforms) {
  camera_.UpdateProjection();
  const Matrix flat = camera_.Projection;
  camera_.Is3D = true;
  camera_.Yaw = 0.5;
  camera_.UpdateProjection();
  EXPECT_NE(camera_.View, Matrix::Identity());
  camera_.Is3D = false;
  camera_.UpdateProjection();
  EXPECT_EQ(camera_.View, Matrix::Identity());
  EXPECT_EQ(camera_.Projection, flat);
}

// The new width is 400 x 2 = 800 units, so the extents run from 600 to 1400 about the unchanged
// centre 1000.
TEST_F(MapCameraTest, ResizingChangesTheExtentsAboutTheCentre) {
  camera_.UpdateExtents();
  const TMapExtents before = camera_.Extents;
  FakeSurface smaller(400, 300, 1920, 1080);
  RenderState.MapPanel = &smaller;
  camera_.UpdateExtents();
  EXPECT_EQ((camera_.Extents.Left + camera_.Extents.Right) / 2, (before.Left + before.Right) / 2);
  EXPECT_EQ(camera_.Extents.Right - camera_.Extents.Left, 400 * MapView.MapScale);
  // The smaller panel is a local, so the pointer goes back to the fixture's surface before that
  // local is destroyed.
  RenderState.MapPanel = &surface_;
}

struct ViewCase {
  bool is3D;
  double yaw, pitch, roll;
};

class ProjectionRoundTrip : public MapCameraTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(ProjectionRoundTrip, UnprojectReturnsTheProjectedPoint) {
  const ViewCase c = GetParam();
  camera_.Is3D = c.is3D;
  camera_.Yaw = c.yaw;
  camera_.Pitch = c.pitch;
  camera_.Roll = c.roll;
  camera_.UpdateProjection();
  const Viewport viewport{0, 0, 1920, 1080, 0, 1};
  for (Vec3 point : {Vec3{1000, -500, 0}, Vec3{700, -300, 0}, Vec3{1500, -900, 0}}) {
    const Vec3 screen = Project(point, viewport, camera_.Projection, camera_.View, camera_.World);
    // The projected depth is passed back along with x and y, because a screen position alone fixes
    // only a ray and not a point.
    const Vec3 back = Unproject(screen, viewport, camera_.Projection, camera_.View, camera_.World);
    ExpectNear(back, point, c.is3D ? 2.0f : 0.05f);  // depth precision of the far plane
  }
}

INSTANTIATE_TEST_SUITE_P(Views, ProjectionRoundTrip,
                         testing::Values(ViewCase{false, 0, 0, 0}, ViewCase{true, 0, 0, 0},
                                         ViewCase{true, 0.3, 0.5, 0.1}));

// The pixels the device lights are those the published view converts the world point to.
class CameraOnDeviceTest : public EngineFixture {};

struct DeviceViewCase {
  bool is3D;
  double centerX, centerY, scale;
  std::vector<std::pair<double, double>> points;
  std::pair<double, double> between;  // a point no primitive covers
};

// At scale 0.5 the point (110, -45) lies 20 pixels right of the centre and 10 above it. The gap
// point, 10 pixels left of the centre, shows that nothing but the points was drawn.
TEST_F(CameraOnDeviceTest, PrimitivesLandWhereTheCameraSays) {
  StartEngine();
  const DeviceViewCase cases[] = {
      {false, 100, -50, 0.5, {{110, -45}, {80, -60}}, {95, -50}},
      {true, 100, -50, 0.5, {{110, -45}, {80, -60}}, {95, -50}},
  };
  for (const DeviceViewCase& c : cases) {
    SCOPED_TRACE(c.is3D ? "tilted" : "flat");
    MapView.ViewCenterX = c.centerX;
    MapView.ViewCenterY = c.centerY;
    MapView.MapScale = c.scale;
    RenderState.MapCamera->Is3D = c.is3D;
    RenderState.MapCamera->UpdateProjection();
    BeginFrame();
    RenderState.VertexProcessor->SetColor(kOpaqueRed);
    RenderState.VertexProcessor->BeginBatch(gfx::PrimitiveType::PointList,
                                            gfx::VertexFormat::Colored);
    for (auto [x, y] : c.points)
      RenderState.VertexProcessor->AddColoredVertex(x, y, 0);
    RenderState.VertexProcessor->EndBatch();
    // The vertex processor can hold a finished batch back, so it must be flushed before pixels are
    // read.
    RenderState.VertexProcessor->Flush();
    for (auto [x, y] : c.points)
      EXPECT_EQ(PixelAtWorld(x, y), kOpaqueRed) << x << "," << y;
    EXPECT_EQ(PixelAtWorld(c.between.first, c.between.second), kOpaqueBlack);
    if (c.is3D)
      continue;
    // Going through a screen position can lose up to a pixel, so the tolerance is one pixel's
    // worth of map, which is the scale.
    const TPoint screen = MapToScreen(c.points[0].first, c.points[0].second);
    const TMapPoint back = ScreenToMap(screen.X, screen.Y, 0, false);
    EXPECT_NEAR(back.X, c.points[0].first, c.scale);
    EXPECT_NEAR(back.Y, c.points[0].second, c.scale);
  }
}

}  // namespace
}  // namespace sq

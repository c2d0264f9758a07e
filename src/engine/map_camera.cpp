#include "engine/map_camera.h"

#include <numbers>

#include "engine/map_view.h"
#include "engine/render.h"

namespace sq {
namespace {

// The look-to matrix of a left-handed view with the given axes and eye.
Matrix LookTo(Vec3 Eye, Vec3 Right, Vec3 Up, Vec3 Look) {
  Matrix m;
  m.m[0][0] = Right.x, m.m[0][1] = Up.x, m.m[0][2] = Look.x;
  m.m[1][0] = Right.y, m.m[1][1] = Up.y, m.m[1][2] = Look.y;
  m.m[2][0] = Right.z, m.m[2][1] = Up.z, m.m[2][2] = Look.z;
  m.m[3][0] = -Dot(Eye, Right), m.m[3][1] = -Dot(Eye, Up);
  m.m[3][2] = -Dot(Eye, Look), m.m[3][3] = 1;
  return m;
}

double MapPanelWidth() { return MapPanel() ? MapPanel()->Width() : 0; }
double MapPanelHeight() { return MapPanel() ? MapPanel()->Height() : 0; }

void ResetBeyondFullTurn(double& Angle) {
  if (Angle > 2 * std::numbers::pi || Angle < -2 * std::numbers::pi)
    Angle = 0;
}

}  // namespace

void TMapCamera::UpdateExtents() {
  const double halfWidth = MapPanelWidth() * MapView.MapScale / 2;
  const double halfHeight = MapPanelHeight() * MapView.MapScale / 2;
  Extents = {MapView.ViewCenterX - halfWidth, MapView.ViewCenterY + halfHeight,
             MapView.ViewCenterX + halfWidth, MapView.ViewCenterY - halfHeight};
}

void TMapCamera::UpdateProjection() {
  UpdateExtents();
  World = Matrix::Identity();
  const double w = MapPanelWidth(), h = MapPanelHeight();
  if (w <= 0 || h <= 0)
    return;  // no panel area yet: the transforms stay as they were
  // The volume covers the whole back buffer at the map scale; the extents fall on its top-left
  // panel-sized part, the presented one.
  const double right = Extents.Left + (Extents.Right - Extents.Left) * MapBackBufferWidth() / w;
  const double bottom = Extents.Top - (Extents.Top - Extents.Bottom) * MapBackBufferHeight() / h;
  if (Is3D) {
    // The same volume seen from the eye, EyeDistance map units in front of the map plane, and
    // scaled to the near plane at distance 1: unturned, the tilted view shows the flat one's
    // map in the same place. (The volume taken unscaled, in map units at the near plane, would
    // shrink the map 1267 × MapScale times and move it off the panel.)
    const double distance = EyeDistance();
    const auto near = [distance](double Offset) { return static_cast<float>(Offset / distance); };
    Projection = PerspectiveOffCenterLH(
        near(Extents.Left - MapView.ViewCenterX), near(right - MapView.ViewCenterX),
        near(bottom - MapView.ViewCenterY), near(Extents.Top - MapView.ViewCenterY), 1, 9999999);
    UpdateView();
    return;
  }
  View = Matrix::Identity();
  Projection = OrthoOffCenterLH(static_cast<float>(Extents.Left), static_cast<float>(right),
                                static_cast<float>(bottom), static_cast<float>(Extents.Top), -1, 1);
}

double TMapCamera::EyeDistance() { return 1267 * MapView.MapScale; }

void TMapCamera::UpdateView() {
  if (!Is3D) {
    UpdateProjection();
    return;
  }
  const Vec3 eye{static_cast<float>(MapView.ViewCenterX), static_cast<float>(MapView.ViewCenterY),
                 static_cast<float>(-EyeDistance())};
  ResetBeyondFullTurn(Yaw);
  ResetBeyondFullTurn(Pitch);
  ResetBeyondFullTurn(Roll);
  Up = {0, 1, 0};
  Look = {0, 0, 1};
  Right = {1, 0, 0};
  Matrix turn = RotationAxis(Up, static_cast<float>(Yaw));
  Look = TransformCoord(Look, turn);
  Right = TransformCoord(Right, turn);
  turn = RotationAxis(Right, static_cast<float>(Pitch));
  Look = TransformCoord(Look, turn);
  Up = TransformCoord(Up, turn);
  turn = RotationAxis(Look, static_cast<float>(Roll));
  Right = TransformCoord(Right, turn);
  Up = TransformCoord(Up, turn);
  View = LookTo(eye, Right, Up, Look);
}

void TMapCamera::ApplyTransforms() {
  if (MapDevice())
    MapDevice()->SetTransforms(World, View, Projection);
  PublishRenderView();
}

}  // namespace sq

#pragma once
// The camera: turns the view state (centre, map scale, panel size) into the frame's world, view
// and projection transforms, flat (orthographic) or tilted (perspective from above the map).

#include "foundations/coordinates.h"
#include "foundations/matrix.h"

namespace sq {

class TMapCamera {
public:
  TMapCamera() = default;  // 2D, angles 0

  void UpdateExtents();
  void UpdateProjection();
  void UpdateView();
  // Sets the three transforms on MapDevice and publishes the view for screen conversions.
  void ApplyTransforms();

  Vec3 Up{0, 1, 0}, Look{0, 0, 1}, Right{1, 0, 0};
  Matrix View = Matrix::Identity();
  Matrix Projection = Matrix::Identity();
  Matrix World = Matrix::Identity();
  double Yaw = 0, Pitch = 0, Roll = 0;  // radians
  TMapExtents Extents;
  bool Is3D = false;

private:
  // How far the tilted view's eye stands in front of the map plane, in map units.
  static double EyeDistance();
};

}  // namespace sq

#pragma once
// Matrix and vector helpers in Direct3D's conventions: row vectors (v' = v * M), left-handed
// spaces, clip depth 0..1. Pure CPU code with no GL state, so a copy of the camera's matrices
// can project and unproject on any thread.

namespace sq {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Matrix {
  float m[4][4] = {};  // m[row][column]
  static Matrix Identity();
  friend Matrix operator*(const Matrix& A, const Matrix& B);
  friend bool operator==(const Matrix& A, const Matrix& B) = default;
};

// The rectangle of the render target that clip space maps onto, in pixels, with its depth range.
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

Matrix OrthoOffCenterLH(float Left, float Right, float Bottom, float Top, float ZNear, float ZFar);
Matrix PerspectiveOffCenterLH(float Left, float Right, float Bottom, float Top, float ZNear,
                              float ZFar);
// Rotation by angle radians about axis (normalised here), clockwise looking along the axis.
Matrix RotationAxis(Vec3 Axis, float Angle);
// Scaling by (sx, sy) about the origin, rotation by angle about centre, then translation.
Matrix Transformation2D(float Sx, float Sy, float CenterX, float CenterY, float Angle,
                        float TranslateX, float TranslateY);
// The inverse, or false when the matrix is singular.
bool Inverse(const Matrix& M, Matrix& Out);

Vec3 TransformCoord(Vec3 V, const Matrix& M);  // with the division by w
float Dot(Vec3 A, Vec3 B);
// Object space to screen pixels (x right, y down, z in the viewport's depth range).
Vec3 Project(Vec3 V, const Viewport& Vp, const Matrix& Projection, const Matrix& View,
             const Matrix& World);
// The inverse of Project; a singular transform gives the origin.
Vec3 Unproject(Vec3 V, const Viewport& Vp, const Matrix& Projection, const Matrix& View,
               const Matrix& World);

}  // namespace sq

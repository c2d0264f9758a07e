/*
 * Builds and combines 4x4 matrices for row vectors, where the left factor of a product acts first,
 * and carries points between object space and screen pixels. Project multiplies world, view and
 * projection, lets TransformCoord divide by w and then maps the result onto the viewport.
 * Unproject undoes the viewport mapping first and then applies the inverse of the same product.
 * The functions share no state; results depend on the arguments alone.
 */
#include "foundations/matrix.h"

#include <cmath>

namespace sq {

Matrix Matrix::Identity() {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    r.m[i][i] = 1;
  return r;
}

Matrix operator*(const Matrix& A, const Matrix& B) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += A.m[i][k] * B.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

Matrix OrthoOffCenterLH(float L, float R, float B, float T, float Zn, float Zf) {
  Matrix m = Matrix::Identity();
  // Maps L..R to -1..1: with L = 0 and R = 800 the scale is 0.0025 and the offset -1, so x = 800
  // gives 1. Opposite bounds must differ, since their difference is the divisor.
  m.m[0][0] = 2 / (R - L);
  m.m[1][1] = 2 / (T - B);
  m.m[2][2] = 1 / (Zf - Zn);
  m.m[3][0] = (L + R) / (L - R);
  m.m[3][1] = (T + B) / (B - T);
  m.m[3][2] = Zn / (Zn - Zf);
  return m;
}

Matrix PerspectiveOffCenterLH(float L, float R, float B, float T, float Zn, float Zf) {
  // Starts from zeros, not from the identity, because m[3][3] must be 0 for w to be the depth
  // alone.
  Matrix m;
  m.m[0][0] = 2 * Zn / (R - L);
  m.m[1][1] = 2 * Zn / (T - B);
  m.m[2][0] = (L + R) / (L - R);
  m.m[2][1] = (T + B) / (B - T);
  m.m[2][2] = Zf / (Zf - Zn);
  // Copies z into w, which makes the later division shrink distant points. With Zn = 1 and Zf =
  // 101, z = 1 ends at depth 0 and z = 101 at depth 1.
  m.m[2][3] = 1;
  m.m[3][2] = Zn * Zf / (Zn - Zf);
  return m;
}

Matrix RotationAxis(Vec3 Axis, float Angle) {
  const float length = std::sqrt(Dot(Axis, Axis));
  Matrix m = Matrix::Identity();
  // An axis without length has no direction to normalise, so the result is no rotation instead of
  // a division by zero.
  if (length == 0)
    return m;
  const float x = Axis.x / length, y = Axis.y / length, z = Axis.z / length;
  // The signs of the s terms below suit row vectors: a quarter turn about (0, 0, 1) takes (1, 0,
  // 0) to (0, 1, 0).
  const float c = std::cos(Angle), s = std::sin(Angle), t = 1 - c;
  m.m[0][0] = t * x * x + c;
  m.m[0][1] = t * x * y + s * z;
  m.m[0][2] = t * x * z - s * y;
  m.m[1][0] = t * x * y - s * z;
  m.m[1][1] = t * y * y + c;
  m.m[1][2] = t * y * z + s * x;
  m.m[2][0] = t * x * z + s * y;
  m.m[2][1] = t * y * z - s * x;
  m.m[2][2] = t * z * z + c;
  return m;
}

Matrix Transformation2D(float Sx, float Sy, float Cx, float Cy, float Angle, float Tx, float Ty) {
  Matrix scale = Matrix::Identity();
  scale.m[0][0] = Sx;
  scale.m[1][1] = Sy;
  Matrix toCentre = Matrix::Identity(), fromCentre = Matrix::Identity();
  toCentre.m[3][0] = -Cx;
  toCentre.m[3][1] = -Cy;
  fromCentre.m[3][0] = Cx;
  fromCentre.m[3][1] = Cy;
  Matrix rotate = RotationAxis({0, 0, 1}, Angle);
  Matrix move = Matrix::Identity();
  move.m[3][0] = Tx;
  move.m[3][1] = Ty;
  // The order matters: scaling comes before the shift to the centre, so the centre is given in
  // scaled coordinates. With Sx = 2 and Cx = 10, a point at x = 5 is turned as if at x = 10.
  return scale * toCentre * rotate * fromCentre * move;
}

bool Inverse(const Matrix& A, Matrix& Out) {
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double w[4][8];
  // The left half holds A and the right half the identity; the row steps that turn the left half
  // into the identity turn the right half into the inverse.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j)
      w[i][j] = j < 4 ? A.m[i][j] : (j - 4 == i ? 1 : 0);
  for (int col = 0; col < 4; ++col) {
    // Taking the largest remaining entry of the column as divisor limits rounding errors. If even
    // that is 0, the matrix has no inverse.
    int pivot = col;
    for (int row = col + 1; row < 4; ++row)
      if (std::fabs(w[row][col]) > std::fabs(w[pivot][col]))
        pivot = row;
    if (w[pivot][col] == 0)
      return false;
    for (int j = 0; j < 8; ++j)
      std::swap(w[col][j], w[pivot][j]);
    // Saved before the loop, which overwrites w[col][col] at j = col; f below is saved for the
    // same reason.
    const double inv = 1 / w[col][col];
    for (int j = 0; j < 8; ++j)
      w[col][j] *= inv;
    for (int row = 0; row < 4; ++row) {
      if (row == col)
        continue;
      const double f = w[row][col];
      for (int j = 0; j < 8; ++j)
        w[row][j] -= f * w[col][j];
    }
  }
  // Out is written after all reading of A, so both may be the same matrix, and a false return
  // leaves Out unchanged.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      Out.m[i][j] = static_cast<float>(w[i][j + 4]);
  return true;
}

Vec3 TransformCoord(Vec3 V, const Matrix& M) {
  const float x = V.x * M.m[0][0] + V.y * M.m[1][0] + V.z * M.m[2][0] + M.m[3][0];
  const float y = V.x * M.m[0][1] + V.y * M.m[1][1] + V.z * M.m[2][1] + M.m[3][1];
  const float z = V.x * M.m[0][2] + V.y * M.m[1][2] + V.z * M.m[2][2] + M.m[3][2];
  const float w = V.x * M.m[0][3] + V.y * M.m[1][3] + V.z * M.m[2][3] + M.m[3][3];
  // A point with w = 0 has no finite position, so its undivided coordinates are returned.
  if (w == 0)
    return {x, y, z};
  return {x / w, y / w, z / w};
}

float Dot(Vec3 A, Vec3 B) { return A.x * B.x + A.y * B.y + A.z * B.z; }

Vec3 Project(Vec3 V, const Viewport& Vp, const Matrix& Projection, const Matrix& View,
             const Matrix& World) {
  const Vec3 c = TransformCoord(V, World * View * Projection);
  // Clip x of -1..1 spans the width: 0.5 in a viewport 800 wide at x = 0 gives pixel 600. The sign
  // of y flips because pixel rows count downwards.
  return {Vp.x + (1 + c.x) * Vp.width / 2, Vp.y + (1 - c.y) * Vp.height / 2,
          Vp.minZ + c.z * (Vp.maxZ - Vp.minZ)};
}

Vec3 Unproject(Vec3 V, const Viewport& Vp, const Matrix& Projection, const Matrix& View,
               const Matrix& World) {
  Matrix inverse;
  if (!Inverse(World * View * Projection, inverse))
    return {};
  const float depthRange = Vp.maxZ - Vp.minZ;
  // Reverses the mapping in Project: pixel 600 of 800 gives 0.5 again. Width and height must not
  // be 0; a flat depth range is taken as clip depth 0.
  const Vec3 clip{2 * (V.x - Vp.x) / Vp.width - 1, 1 - 2 * (V.y - Vp.y) / Vp.height,
                  depthRange == 0 ? 0 : (V.z - Vp.minZ) / depthRange};
  return TransformCoord(clip, inverse);
}

}  // namespace sq

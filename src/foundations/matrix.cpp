#include "foundations/matrix.h"

#include <cmath>

namespace sq {

Matrix Matrix::Identity() {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    r.m[i][i] = 1;
  return r;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

Matrix OrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
  Matrix m = Matrix::Identity();
  m.m[0][0] = 2 / (r - l);
  m.m[1][1] = 2 / (t - b);
  m.m[2][2] = 1 / (zf - zn);
  m.m[3][0] = (l + r) / (l - r);
  m.m[3][1] = (t + b) / (b - t);
  m.m[3][2] = zn / (zn - zf);
  return m;
}

Matrix PerspectiveOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
  Matrix m;
  m.m[0][0] = 2 * zn / (r - l);
  m.m[1][1] = 2 * zn / (t - b);
  m.m[2][0] = (l + r) / (l - r);
  m.m[2][1] = (t + b) / (b - t);
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1;
  m.m[3][2] = zn * zf / (zn - zf);
  return m;
}

Matrix RotationAxis(Vec3 axis, float angle) {
  const float length = std::sqrt(Dot(axis, axis));
  Matrix m = Matrix::Identity();
  if (length == 0)
    return m;
  const float x = axis.x / length, y = axis.y / length, z = axis.z / length;
  const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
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

Matrix Transformation2D(float sx, float sy, float cx, float cy, float angle, float tx, float ty) {
  Matrix scale = Matrix::Identity();
  scale.m[0][0] = sx;
  scale.m[1][1] = sy;
  Matrix toCentre = Matrix::Identity(), fromCentre = Matrix::Identity();
  toCentre.m[3][0] = -cx;
  toCentre.m[3][1] = -cy;
  fromCentre.m[3][0] = cx;
  fromCentre.m[3][1] = cy;
  Matrix rotate = RotationAxis({0, 0, 1}, angle);
  Matrix move = Matrix::Identity();
  move.m[3][0] = tx;
  move.m[3][1] = ty;
  return scale * toCentre * rotate * fromCentre * move;
}

bool Inverse(const Matrix& a, Matrix& out) {
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double w[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j)
      w[i][j] = j < 4 ? a.m[i][j] : (j - 4 == i ? 1 : 0);
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row)
      if (std::fabs(w[row][col]) > std::fabs(w[pivot][col]))
        pivot = row;
    if (w[pivot][col] == 0)
      return false;
    for (int j = 0; j < 8; ++j)
      std::swap(w[col][j], w[pivot][j]);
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
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out.m[i][j] = static_cast<float>(w[i][j + 4]);
  return true;
}

Vec3 TransformCoord(Vec3 v, const Matrix& m) {
  const float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  const float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  const float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  const float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  if (w == 0)
    return {x, y, z};
  return {x / w, y / w, z / w};
}

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Project(Vec3 v, const Viewport& vp, const Matrix& projection, const Matrix& view,
             const Matrix& world) {
  const Vec3 c = TransformCoord(v, world * view * projection);
  return {vp.x + (1 + c.x) * vp.width / 2, vp.y + (1 - c.y) * vp.height / 2,
          vp.minZ + c.z * (vp.maxZ - vp.minZ)};
}

Vec3 Unproject(Vec3 v, const Viewport& vp, const Matrix& projection, const Matrix& view,
               const Matrix& world) {
  Matrix inverse;
  if (!Inverse(world * view * projection, inverse))
    return {};
  const float depthRange = vp.maxZ - vp.minZ;
  const Vec3 clip{2 * (v.x - vp.x) / vp.width - 1, 1 - 2 * (v.y - vp.y) / vp.height,
                  depthRange == 0 ? 0 : (v.z - vp.minZ) / depthRange};
  return TransformCoord(clip, inverse);
}

}  // namespace sq

/*
 * Turns polylines into triangles in screen pixels. Append cuts segments into strips of two
 * triangles and collects them in vertices_; Flush uploads them, draws one triangle list and
 * empties it. Draw does both, so polylines appended earlier go out with it. Width and antialiasing
 * are read in Append, so later changes leave appended lines alone.
 */
#include "gfx/line_drawer.h"

#include <algorithm>
#include <cmath>

namespace sq::gfx {
namespace {

struct Corner {
  float x, y;
  DeviceColor color;
};

// Adds a triangle clockwise on the screen, the winding the device keeps.
void AddTriangle(std::vector<ColoredVertex>& Out, Corner A, Corner B, Corner C) {
  // With y pointing down, a positive cross product is clockwise: (0,0), (1,0), (0,1) gives 1.
  if ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) < 0)
    std::swap(B, C);
  for (const Corner& k : {A, B, C})
    Out.push_back({k.x, k.y, 0, k.color});
}

// The quad along the segment between the signed offsets from and to off its centre line.
void AddStrip(std::vector<ColoredVertex>& Out, ScreenPoint P, ScreenPoint Q, float Nx, float Ny,
              float From, float To, DeviceColor FromColor, DeviceColor ToColor) {
  const Corner a{P.x + Nx * From, P.y + Ny * From, FromColor};
  const Corner b{Q.x + Nx * From, Q.y + Ny * From, FromColor};
  const Corner c{P.x + Nx * To, P.y + Ny * To, ToColor};
  const Corner d{Q.x + Nx * To, Q.y + Ny * To, ToColor};
  AddTriangle(Out, a, b, c);
  AddTriangle(Out, b, d, c);
}

}  // namespace

void LineDrawer::Draw(const std::vector<ScreenPoint>& Points, DeviceColor Color) {
  Append(Points, Color);
  Flush();
}

void LineDrawer::Append(const std::vector<ScreenPoint>& Points, DeviceColor Color) {
  if (Points.size() < 2)
    return;
  const float half = std::max(width_, 0.0f) / 2;
  // Antialiased width 3 gives half 1.5 and core 1: full colour up to 1, faded out at 2. Width 1
  // gives core 0, so two fades meet without a solid strip.
  const float core = antialias_ ? std::max(half - 0.5f, 0.0f) : half;
  // Only alpha drops to zero, so the fade keeps the line's own colour.
  const DeviceColor clear = Color & 0x00FFFFFF;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    const ScreenPoint p = Points[i - 1], q = Points[i];
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A repeated point has no direction; dividing by its length would give NaN normals.
    if (length == 0)
      continue;
    const float nx = -dy / length, ny = dx / length;
    if (core > 0)
      AddStrip(vertices_, p, q, nx, ny, -core, core, Color, Color);
    if (!antialias_)
      continue;
    AddStrip(vertices_, p, q, nx, ny, core, half + 0.5f, Color, clear);
    AddStrip(vertices_, p, q, nx, ny, -core, -half - 0.5f, Color, clear);
  }
}

void LineDrawer::Flush() {
  if (vertices_.empty())
    return;
  // A failed upload drops the batch, so it does not pile up into the next Flush.
  if (!buffer_.Upload(vertices_.data(), vertices_.size())) {
    vertices_.clear();
    return;
  }
  ScopedDeviceState saved(device_);
  for (int stage = 0; stage < kTextureStages; ++stage)
    device_.SetTexture(stage, nullptr);
  device_.SetProgram(nullptr);
  device_.SetTransforms(Matrix::Identity(), Matrix::Identity(),
                        ScreenPixelProjection(device_.GetViewport(), false));
  device_.Draw(buffer_, PrimitiveType::TriangleList, 0, static_cast<int>(vertices_.size() / 3));
  vertices_.clear();
}

}  // namespace sq::gfx

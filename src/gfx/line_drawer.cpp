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
void AddTriangle(std::vector<ColoredVertex>& out, Corner a, Corner b, Corner c) {
  if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0)
    std::swap(b, c);
  for (const Corner& k : {a, b, c})
    out.push_back({k.x, k.y, 0, k.color});
}

// The quad along the segment between the signed offsets from and to off its centre line.
void AddStrip(std::vector<ColoredVertex>& out, ScreenPoint p, ScreenPoint q, float nx, float ny,
              float from, float to, DeviceColor fromColor, DeviceColor toColor) {
  const Corner a{p.x + nx * from, p.y + ny * from, fromColor};
  const Corner b{q.x + nx * from, q.y + ny * from, fromColor};
  const Corner c{p.x + nx * to, p.y + ny * to, toColor};
  const Corner d{q.x + nx * to, q.y + ny * to, toColor};
  AddTriangle(out, a, b, c);
  AddTriangle(out, b, d, c);
}

}  // namespace

void LineDrawer::Draw(const std::vector<ScreenPoint>& points, DeviceColor color) {
  Append(points, color);
  Flush();
}

void LineDrawer::Append(const std::vector<ScreenPoint>& points, DeviceColor color) {
  if (points.size() < 2)
    return;
  const float half = std::max(width_, 0.0f) / 2;
  const float core = antialias_ ? std::max(half - 0.5f, 0.0f) : half;
  const DeviceColor clear = color & 0x00FFFFFF;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const ScreenPoint p = points[i - 1], q = points[i];
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
      continue;
    const float nx = -dy / length, ny = dx / length;
    if (core > 0)
      AddStrip(vertices_, p, q, nx, ny, -core, core, color, color);
    if (!antialias_)
      continue;
    AddStrip(vertices_, p, q, nx, ny, core, half + 0.5f, color, clear);
    AddStrip(vertices_, p, q, nx, ny, -core, -half - 0.5f, color, clear);
  }
}

void LineDrawer::Flush() {
  if (vertices_.empty())
    return;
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

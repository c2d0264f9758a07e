#pragma once
// Wide and antialiased polylines in screen pixels: each segment a quad of the line's width,
// antialiased lines with a one-pixel fade at both sides. Drawn at once.

#include <vector>

#include "gfx/device.h"

namespace sq::gfx {

struct ScreenPoint {
  float x = 0, y = 0;
};

class LineDrawer {
public:
  explicit LineDrawer(Device& Device) : device_(Device), buffer_(VertexFormat::Colored) {}

  void SetWidth(float Width) { width_ = Width; }
  void SetAntialias(bool Antialias) { antialias_ = Antialias; }
  float Width() const { return width_; }
  bool Antialias() const { return antialias_; }
  // Draws the open polyline through the points (pixel centres at whole coordinates).
  void Draw(const std::vector<ScreenPoint>& Points, DeviceColor Color);
  // Adds the polyline with the current width and antialiasing to those the next Flush draws.
  void Append(const std::vector<ScreenPoint>& Points, DeviceColor Color);
  // Draws every appended polyline in one call, in the order they were appended.
  void Flush();

private:
  Device& device_;
  VertexBuffer buffer_;
  std::vector<ColoredVertex> vertices_;
  float width_ = 1;
  bool antialias_ = false;
};

}  // namespace sq::gfx

#pragma once
// A sprite batch: textured rectangles in screen pixels, each placed through a 2D affine
// transform (Transformation2D), queued between Begin and End and drawn at End. Begin and End
// nest: an inner pair adds to the outer batch, which draws everything in one go at its End.

#include <vector>

#include "gfx/device.h"

namespace sq::gfx {

struct ScreenPointF {
  float x = 0, y = 0;
};

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class Sprite {
public:
  explicit Sprite(Device& device) : device_(device), buffer_(VertexFormat::Textured) {}

  void Begin();
  // Transform of the following draws; identity at Begin.
  void SetTransform(const Matrix& transform);
  // The source rectangle of the texture (whole when null) with its point center placed at
  // position, tinted by color.
  void Draw(const Texture& texture, const PixelRect* source, ScreenPointF center,
            ScreenPointF position, DeviceColor color);
  // A quad from (x0, y0) to (x1, y1) in pixels showing texture coordinates (u0, v0)-(u1, v1).
  void DrawQuad(const Texture& texture, float x0, float y0, float x1, float y1, float u0, float v0,
                float u1, float v1, DeviceColor color);
  // Draws everything queued since Begin.
  void End();
  Device& GetDevice() const { return device_; }

private:
  struct Run {
    const Texture* texture;
    TextureFilter filter;
    int first, count;
  };
  Device& device_;
  VertexBuffer buffer_;
  Matrix transform_ = Matrix::Identity();
  bool identity_ = true;
  std::vector<TexturedVertex> vertices_;
  std::vector<Run> runs_;
  int depth_ = 0;
};

}  // namespace sq::gfx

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

class Sprite {
public:
  explicit Sprite(Device& Device) : device_(Device), buffer_(VertexFormat::Textured) {}

  void Begin();
  // Transform of the following draws; identity at Begin.
  void SetTransform(const Matrix& Transform);
  // The source rectangle of the texture (whole when null) with its point center placed at
  // position, tinted by color.
  void Draw(const Texture& Texture, const PixelRect* Source, ScreenPointF Center,
            ScreenPointF Position, DeviceColor Color);
  // A quad from (x0, y0) to (x1, y1) in pixels showing texture coordinates (u0, v0)-(u1, v1).
  void DrawQuad(const Texture& Texture, float X0, float Y0, float X1, float Y1, float U0, float V0,
                float U1, float V1, DeviceColor Color);
  // Draws everything queued since Begin.
  void End();
  Device& GetDevice() const { return device_; }

private:
  struct Run {
    const Texture* texture;
    TextureFilter filter;
    int first, count;
    int height;  // of the texture when the run's coordinates were made
  };
  // A texture that gained rows at its bottom since the run was queued (a glyph atlas taking a
  // font made in the middle of a batch) keeps the run on the rows it showed.
  void KeepRowsOfGrownTexture(const Run& run);

  Device& device_;
  VertexBuffer buffer_;
  Matrix transform_ = Matrix::Identity();
  bool identity_ = true;
  std::vector<TexturedVertex> vertices_;
  std::vector<Run> runs_;
  int depth_ = 0;
};

}  // namespace sq::gfx

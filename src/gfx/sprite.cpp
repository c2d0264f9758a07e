#include "gfx/sprite.h"

#include <cmath>

namespace sq::gfx {

namespace {

bool Whole(float value) { return std::abs(value - std::nearbyint(value)) < 1e-3f; }

// A quad that covers whole pixels with whole texels, one texel per pixel: linear filtering reads
// each texel at its centre there, which gives exactly what point sampling gives, at a quarter
// of the texel reads.
bool TexelExact(const TexturedVertex& a, const TexturedVertex& b, const TexturedVertex& c,
                const TexturedVertex& d, float textureWidth, float textureHeight) {
  return a.y == b.y && c.y == d.y && a.x == c.x && b.x == d.x && b.x > a.x && c.y > a.y &&
         Whole(a.x) && Whole(a.y) && Whole(b.x) && Whole(c.y) && Whole(a.u * textureWidth) &&
         Whole(a.v * textureHeight) && std::abs((b.u - a.u) * textureWidth - (b.x - a.x)) < 1e-3f &&
         std::abs((c.v - a.v) * textureHeight - (c.y - a.y)) < 1e-3f;
}

}  // namespace

void Sprite::SetTransform(const Matrix& transform) {
  transform_ = transform;
  identity_ = transform == Matrix::Identity();
}

void Sprite::Begin() {
  SetTransform(Matrix::Identity());
  if (depth_++ > 0)
    return;
  vertices_.clear();
  runs_.clear();
}

void Sprite::Draw(const Texture& texture, const PixelRect* source, ScreenPointF center,
                  ScreenPointF position, DeviceColor color) {
  if (texture.Empty())
    return;
  const PixelRect r = source ? *source : PixelRect{0, 0, texture.Width(), texture.Height()};
  const float x0 = position.x - center.x, y0 = position.y - center.y;
  const float w = static_cast<float>(texture.Width()), h = static_cast<float>(texture.Height());
  DrawQuad(texture, x0, y0, x0 + static_cast<float>(r.right - r.left),
           y0 + static_cast<float>(r.bottom - r.top), r.left / w, r.top / h, r.right / w,
           r.bottom / h, color);
}

void Sprite::DrawQuad(const Texture& texture, float x0, float y0, float x1, float y1, float u0,
                      float v0, float u1, float v1, DeviceColor color) {
  if (texture.Empty())
    return;
  auto corner = [&](float x, float y, float u, float v) {
    const Vec3 p = identity_ ? Vec3{x, y, 0} : TransformCoord({x, y, 0}, transform_);
    return TexturedVertex{p.x, p.y, 0, color, u, v};
  };
  const TexturedVertex a = corner(x0, y0, u0, v0), b = corner(x1, y0, u1, v0),
                       c = corner(x0, y1, u0, v1), d = corner(x1, y1, u1, v1);
  const TextureFilter filter = TexelExact(a, b, c, d, static_cast<float>(texture.Width()),
                                          static_cast<float>(texture.Height()))
                                   ? TextureFilter::Point
                                   : TextureFilter::Linear;
  if (runs_.empty() || runs_.back().texture != &texture || runs_.back().filter != filter)
    runs_.push_back({&texture, filter, static_cast<int>(vertices_.size()), 0});
  // Clockwise on the screen unless the transform mirrors, then the other way round.
  const bool mirrored = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0;
  const TexturedVertex clockwise[6] = {a, b, c, b, d, c}, mirroredOrder[6] = {a, c, b, b, c, d};
  vertices_.insert(vertices_.end(), mirrored ? mirroredOrder : clockwise,
                   (mirrored ? mirroredOrder : clockwise) + 6);
  runs_.back().count += 6;
}

void Sprite::End() {
  if (depth_ == 0 || --depth_ > 0)
    return;
  if (vertices_.empty() || !buffer_.Upload(vertices_.data(), vertices_.size()))
    return;
  ScopedDeviceState saved(device_);
  device_.SetProgram(nullptr);
  device_.SetTexture(1, nullptr);
  device_.SetTexture(2, nullptr);
  device_.SetTransforms(Matrix::Identity(), Matrix::Identity(),
                        ScreenPixelProjection(device_.GetViewport(), true));
  for (const Run& run : runs_) {
    device_.SetTexture(0, run.texture);
    device_.SetSamplerFilters(0, run.filter, run.filter);
    device_.Draw(buffer_, PrimitiveType::TriangleList, run.first, run.count / 3);
  }
  vertices_.clear();
  runs_.clear();
}

}  // namespace sq::gfx

/*
 * Queues textured quads as triangle lists and draws them at the outermost End from one vertex
 * buffer. Draw turns a source rectangle into pixel and texture coordinates for DrawQuad, which
 * transforms the corners at once, so a later SetTransform leaves queued quads alone. Neighbouring
 * quads with the same texture, filter and texture height share a run, and each run becomes one
 * draw call. Runs hold pointers to their textures, so a texture must outlive the End that draws
 * it.
 */
#include "gfx/sprite.h"

#include <cmath>

namespace sq::gfx {

namespace {

// The tolerance absorbs the rounding of coordinates that were divided by the texture size and are
// multiplied back here.
bool Whole(float Value) { return std::abs(Value - std::nearbyint(Value)) < 1e-3f; }

// A quad that covers whole pixels with whole texels, one texel per pixel: linear filtering reads
// each texel at its centre there, which gives exactly what point sampling gives, at a quarter
// of the texel reads.
bool TexelExact(const TexturedVertex& A, const TexturedVertex& B, const TexturedVertex& C,
                const TexturedVertex& D, float TextureWidth, float TextureHeight) {
  // A, B, C, D are top left, top right, bottom left and bottom right, so a turned or mirrored quad
  // fails the first tests. A quad 32 pixels wide showing u from 0 to 0.5 of a 64-texel texture
  // passes the width test: 0.5 * 64 = 32.
  return A.y == B.y && C.y == D.y && A.x == C.x && B.x == D.x && B.x > A.x && C.y > A.y &&
         Whole(A.x) && Whole(A.y) && Whole(B.x) && Whole(C.y) && Whole(A.u * TextureWidth) &&
         Whole(A.v * TextureHeight) && std::abs((B.u - A.u) * TextureWidth - (B.x - A.x)) < 1e-3f &&
         std::abs((C.v - A.v) * TextureHeight - (C.y - A.y)) < 1e-3f;
}

}  // namespace

void Sprite::SetTransform(const Matrix& Transform) {
  transform_ = Transform;
  identity_ = Transform == Matrix::Identity();
}

void Sprite::Begin() {
  SetTransform(Matrix::Identity());
  // An inner Begin resets the transform too, but keeps what the outer batch has queued.
  if (depth_++ > 0)
    return;
  vertices_.clear();
  runs_.clear();
}

void Sprite::Draw(const Texture& Texture, const PixelRect* Source, ScreenPointF Center,
                  ScreenPointF Position, DeviceColor Color) {
  if (Texture.Empty())
    return;
  const PixelRect r = Source ? *Source : PixelRect{0, 0, Texture.Width(), Texture.Height()};
  const float x0 = Position.x - Center.x, y0 = Position.y - Center.y;
  const float w = static_cast<float>(Texture.Width()), h = static_cast<float>(Texture.Height());
  DrawQuad(Texture, x0, y0, x0 + static_cast<float>(r.right - r.left),
           y0 + static_cast<float>(r.bottom - r.top), r.left / w, r.top / h, r.right / w,
           r.bottom / h, Color);
}

void Sprite::DrawQuad(const Texture& Texture, float X0, float Y0, float X1, float Y1, float U0,
                      float V0, float U1, float V1, DeviceColor Color) {
  if (Texture.Empty())
    return;
  auto corner = [&](float X, float Y, float U, float V) {
    const Vec3 p = identity_ ? Vec3{X, Y, 0} : TransformCoord({X, Y, 0}, transform_);
    return TexturedVertex{p.x, p.y, 0, Color, U, V};
  };
  const TexturedVertex a = corner(X0, Y0, U0, V0), b = corner(X1, Y0, U1, V0),
                       c = corner(X0, Y1, U0, V1), d = corner(X1, Y1, U1, V1);
  const TextureFilter filter = TexelExact(a, b, c, d, static_cast<float>(Texture.Width()),
                                          static_cast<float>(Texture.Height()))
                                   ? TextureFilter::Point
                                   : TextureFilter::Linear;
  // The height is compared as well, because a run keeps a single height from which End rescales
  // all its v coordinates.
  if (runs_.empty() || runs_.back().texture != &Texture || runs_.back().filter != filter ||
      runs_.back().height != Texture.Height())
    runs_.push_back({&Texture, filter, static_cast<int>(vertices_.size()), 0, Texture.Height()});
  // Clockwise on the screen unless the transform mirrors, then the other way round.
  const bool mirrored = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0;
  // The sign of the cross product tells the winding: a (0,0), b (10,0), c (0,10) gives 100,
  // clockwise with y pointing down; with b at (-10,0) it gives -100 and the other order is taken.
  const TexturedVertex clockwise[6] = {a, b, c, b, d, c}, mirroredOrder[6] = {a, c, b, b, c, d};
  vertices_.insert(vertices_.end(), mirrored ? mirroredOrder : clockwise,
                   (mirrored ? mirroredOrder : clockwise) + 6);
  runs_.back().count += 6;
}

void Sprite::KeepRowsOfGrownTexture(const Run& run) {
  const int height = run.texture->Height();
  if (height == run.height || height <= 0)
    return;
  for (int i = run.first; i < run.first + run.count; ++i) {
    float& v = vertices_[static_cast<std::size_t>(i)].v;
    // The same row has a smaller v in a taller texture: v 0.5 at height 256 is row 128, which is v
    // 0.25 at height 512.
    v = static_cast<float>(static_cast<double>(v) * run.height / height);
  }
}

void Sprite::End() {
  if (depth_ == 0 || --depth_ > 0)
    return;
  // Must come before the upload, since it changes the queued vertices.
  for (const Run& run : runs_)
    KeepRowsOfGrownTexture(run);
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

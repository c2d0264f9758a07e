#pragma once
// Plain value types shared by the device layer and its users: colours, vertex layouts,
// primitive types and texture filters, numbered as in Direct3D 9 so stored values keep meaning.

#include <cstddef>
#include <cstdint>

namespace sq::gfx {

// A device colour: alpha, red, green, blue from the high byte down. In memory (little-endian) its
// bytes are blue, green, red, alpha, the order vertices carry it in.
using DeviceColor = std::uint32_t;

constexpr DeviceColor MakeDeviceColor(int Alpha, int Red, int Green, int Blue) {
  return (static_cast<DeviceColor>(Alpha & 0xFF) << 24) |
         (static_cast<DeviceColor>(Red & 0xFF) << 16) |
         (static_cast<DeviceColor>(Green & 0xFF) << 8) | static_cast<DeviceColor>(Blue & 0xFF);
}

enum class PrimitiveType {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  TriangleFan = 6
};

// Vertices a primitive count of this type consumes (point list n, line list 2n, strip n + 1, ...).
int VerticesForPrimitives(PrimitiveType Type, int PrimitiveCount);

enum class VertexFormat { Textured = 0, Colored = 1, DualTextured = 2 };

struct TexturedVertex {
  float x, y, z;
  DeviceColor color;
  float u, v;
};
struct ColoredVertex {
  float x, y, z;
  DeviceColor color;
};
struct DualTexturedVertex {
  float x, y, z;
  DeviceColor color;
  float u1, v1, u2, v2;
};
static_assert(sizeof(TexturedVertex) == 24 && sizeof(ColoredVertex) == 16 &&
              sizeof(DualTexturedVertex) == 32);

std::size_t VertexSize(VertexFormat Format);

// How drawn colours meet the target: blended by their alpha, or turning each target colour into
// its inverse where an opaque white is drawn.
enum class BlendMode { Alpha, Invert };

enum class TextureFilter {
  None = 0,
  Point = 1,
  Linear = 2,
  Anisotropic = 3,
  PyramidalQuad = 6,
  GaussianQuad = 7
};

// The magnification and minification filters of one texture stage.
struct SamplerFilters {
  TextureFilter mag = TextureFilter::Point;
  TextureFilter min = TextureFilter::Point;
  friend bool operator==(const SamplerFilters&, const SamplerFilters&) = default;
};

// A rectangle of pixels, right and bottom edges excluded.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace sq::gfx

/*
 * Ties a GL buffer to a vertex array that describes one of three vertex layouts, and computes
 * vertex sizes and counts for other code. The constructor records the layout once; Upload then
 * replaces the contents as often as needed without touching it. The context must be current for
 * construction, uploads and destruction.
 */
#include "gfx/vertex_buffer.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace sq::gfx {

// Attribute locations of the device's vertex stage: position, colour, first and second uv.
enum : GLuint { kPosition = 0, kColor = 1, kTex0 = 2, kTex1 = 3 };

std::size_t VertexSize(VertexFormat Format) {
  switch (Format) {
    case VertexFormat::Textured: return sizeof(TexturedVertex);
    case VertexFormat::Colored: return sizeof(ColoredVertex);
    case VertexFormat::DualTextured: return sizeof(DualTexturedVertex);
  }
  return sizeof(ColoredVertex);
}

// Four triangles take 12 vertices as a list but 6 as a strip or fan, where each one after the
// first adds a single vertex.
int VerticesForPrimitives(PrimitiveType Type, int Primitives) {
  switch (Type) {
    case PrimitiveType::PointList: return Primitives;
    case PrimitiveType::LineList: return Primitives * 2;
    case PrimitiveType::LineStrip: return Primitives + 1;
    case PrimitiveType::TriangleList: return Primitives * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return Primitives + 2;
  }
  return 0;
}

VertexBuffer::VertexBuffer(VertexFormat Format, Usage BufferUsage)
    : format_(Format), usage_(BufferUsage) {
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &buffer_);
  // The vertex array must be bound first to record the attributes, and the buffer before the
  // pointer calls, as each of them captures the buffer bound at that moment.
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const auto stride = static_cast<GLsizei>(VertexSize(Format));
  auto offset = [](std::size_t Bytes) { return reinterpret_cast<const void*>(Bytes); };
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, offset(0));
  // The colour's bytes are blue, green, red, alpha: GL_BGRA reads them into rgba.
  glEnableVertexAttribArray(kColor);
  // Offset 12 skips three position floats; the four colour bytes put the first uv at 16 and its
  // two floats put the second at 24. GL_TRUE scales 0 to 255 to 0 to 1.
  glVertexAttribPointer(kColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(12));
  if (Format != VertexFormat::Colored) {
    glEnableVertexAttribArray(kTex0);
    glVertexAttribPointer(kTex0, 2, GL_FLOAT, GL_FALSE, stride, offset(16));
  }
  if (Format == VertexFormat::DualTextured) {
    glEnableVertexAttribArray(kTex1);
    glVertexAttribPointer(kTex1, 2, GL_FLOAT, GL_FALSE, stride, offset(24));
  }
  glBindVertexArray(0);
}

VertexBuffer::~VertexBuffer() {
  glDeleteBuffers(1, &buffer_);
  glDeleteVertexArrays(1, &vertexArray_);
}

bool VertexBuffer::Upload(const void* Vertices, std::size_t Count) {
  while (glGetError() != GL_NO_ERROR) {
  }
  const auto bytes = static_cast<GLsizeiptr>(Count * VertexSize(format_));
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  if (usage_ == Usage::Static) {
    glBufferData(GL_ARRAY_BUFFER, bytes, Vertices, GL_STATIC_DRAW);
  } else {
    // Fresh storage is requested before filling, so the driver need not wait for draws still
    // reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, Vertices);
  }
  if (glGetError() != GL_NO_ERROR) {
    // After a failure the buffer counts as holding no vertices, whatever it held before.
    count_ = 0;
    return false;
  }
  count_ = Count;
  return true;
}

}  // namespace sq::gfx

#include "gfx/vertex_buffer.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace sq::gfx {

// Attribute locations of the device's vertex stage: position, colour, first and second uv.
enum : GLuint { kPosition = 0, kColor = 1, kTex0 = 2, kTex1 = 3 };

std::size_t VertexSize(VertexFormat format) {
  switch (format) {
    case VertexFormat::Textured: return sizeof(TexturedVertex);
    case VertexFormat::Colored: return sizeof(ColoredVertex);
    case VertexFormat::DualTextured: return sizeof(DualTexturedVertex);
  }
  return sizeof(ColoredVertex);
}

int VerticesForPrimitives(PrimitiveType type, int primitives) {
  switch (type) {
    case PrimitiveType::PointList: return primitives;
    case PrimitiveType::LineList: return primitives * 2;
    case PrimitiveType::LineStrip: return primitives + 1;
    case PrimitiveType::TriangleList: return primitives * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return primitives + 2;
  }
  return 0;
}

VertexBuffer::VertexBuffer(VertexFormat format, Usage usage) : format_(format), usage_(usage) {
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &buffer_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const auto stride = static_cast<GLsizei>(VertexSize(format));
  auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, offset(0));
  // The colour's bytes are blue, green, red, alpha: GL_BGRA reads them into rgba.
  glEnableVertexAttribArray(kColor);
  glVertexAttribPointer(kColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(12));
  if (format != VertexFormat::Colored) {
    glEnableVertexAttribArray(kTex0);
    glVertexAttribPointer(kTex0, 2, GL_FLOAT, GL_FALSE, stride, offset(16));
  }
  if (format == VertexFormat::DualTextured) {
    glEnableVertexAttribArray(kTex1);
    glVertexAttribPointer(kTex1, 2, GL_FLOAT, GL_FALSE, stride, offset(24));
  }
  glBindVertexArray(0);
}

VertexBuffer::~VertexBuffer() {
  glDeleteBuffers(1, &buffer_);
  glDeleteVertexArrays(1, &vertexArray_);
}

bool VertexBuffer::Upload(const void* vertices, std::size_t count) {
  while (glGetError() != GL_NO_ERROR) {
  }
  const auto bytes = static_cast<GLsizeiptr>(count * VertexSize(format_));
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  if (usage_ == Usage::Static) {
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STATIC_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
  }
  if (glGetError() != GL_NO_ERROR) {
    count_ = 0;
    return false;
  }
  count_ = count;
  return true;
}

}  // namespace sq::gfx

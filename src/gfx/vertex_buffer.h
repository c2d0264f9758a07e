#pragma once
// A vertex buffer of one vertex format. A streamed buffer is refilled every frame: each upload
// orphans the old storage, so it never waits for the draws still reading the previous contents.
// A static buffer is filled once and drawn many times.

#include <cstddef>

#include "gfx/device_types.h"

namespace sq::gfx {

class VertexBuffer {
public:
  enum class Usage { Stream, Static };
  explicit VertexBuffer(VertexFormat Format, Usage BufferUsage = Usage::Stream);
  ~VertexBuffer();
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;

  // Replaces the contents with count vertices of the buffer's format. False when out of memory.
  bool Upload(const void* Vertices, std::size_t Count);

  VertexFormat Format() const { return format_; }
  std::size_t Count() const { return count_; }
  unsigned VertexArray() const { return vertexArray_; }

private:
  VertexFormat format_;
  Usage usage_;
  unsigned vertexArray_ = 0;
  unsigned buffer_ = 0;
  std::size_t count_ = 0;
};

}  // namespace sq::gfx

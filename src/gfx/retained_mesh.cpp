#include "gfx/retained_mesh.h"

#include <algorithm>

namespace sq::gfx {

Bounds Bounds::Everything() {
  Bounds all;
  all.Include(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
  all.Include(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
  return all;
}

void Bounds::Include(float X, float Y) {
  left = std::min(left, X);
  right = std::max(right, X);
  bottom = std::min(bottom, Y);
  top = std::max(top, Y);
}

void Bounds::Include(const Bounds& Other) {
  if (Other.Empty())
    return;
  Include(Other.left, Other.bottom);
  Include(Other.right, Other.top);
}

bool Bounds::Meets(const Bounds& Other) const {
  return left <= Other.right && right >= Other.left && bottom <= Other.top && top >= Other.bottom;
}

void RetainedMesh::Begin(const PartState& State, bool Separate) {
  if (Separate || parts_.empty() || !(parts_.back().state == State))
    parts_.push_back({State, {}, {}});
}

void RetainedMesh::AddBytes(const void* Vertices, std::size_t Count, std::size_t Stride,
                            const Bounds& Box, std::int32_t Tag) {
  if (parts_.empty() || uploaded_)
    return;
  const PartState& state = parts_.back().state;
  if (Stride != VertexSize(state.format) ||
      Count < static_cast<std::size_t>(VerticesForPrimitives(state.type, 1)))
    return;
  std::vector<unsigned char>& bytes = bytes_[static_cast<std::size_t>(state.format)];
  const auto first = static_cast<int>(bytes.size() / Stride);
  const auto* data = static_cast<const unsigned char*>(Vertices);
  bytes.insert(bytes.end(), data, data + Count * Stride);
  parts_.back().ranges.push_back({first, static_cast<int>(Count), Box, Tag});
  parts_.back().box.Include(Box);
  vertexCount_ += Count;
}

bool RetainedMesh::Upload() {
  if (uploaded_)
    return true;
  uploaded_ = true;
  bool filled = true;
  for (std::size_t f = 0; f < bytes_.size(); ++f) {
    const auto format = static_cast<VertexFormat>(f);
    if (!bytes_[f].empty()) {
      buffers_[f] = std::make_unique<VertexBuffer>(format, VertexBuffer::Usage::Static);
      if (!buffers_[f]->Upload(bytes_[f].data(), bytes_[f].size() / VertexSize(format))) {
        buffers_[f].reset();
        filled = false;
      }
    }
    std::vector<unsigned char>().swap(bytes_[f]);
  }
  return filled;
}

void RetainedMesh::DrawPart(Device& Device, const Part& Drawn, const std::vector<int>& Firsts,
                            const std::vector<int>& Counts) const {
  const auto& buffer = buffers_[static_cast<std::size_t>(Drawn.state.format)];
  if (Firsts.empty() || !buffer)
    return;
  Device.SetProgram(nullptr);
  Device.SetTexture(0, Drawn.state.texture);
  Device.SetTexture(1, nullptr);
  Device.SetTexture(2, nullptr);
  Device.SetSamplerFilters(0, Drawn.state.filters.mag, Drawn.state.filters.min);
  Device.DrawRanges(*buffer, Drawn.state.type, Firsts, Counts);
}

}  // namespace sq::gfx

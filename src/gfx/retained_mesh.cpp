#include "gfx/retained_mesh.h"

#include <algorithm>

namespace sq::gfx {

Bounds Bounds::Everything() {
  Bounds all;
  all.Include(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
  all.Include(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
  return all;
}

void Bounds::Include(float x, float y) {
  left = std::min(left, x);
  right = std::max(right, x);
  bottom = std::min(bottom, y);
  top = std::max(top, y);
}

void Bounds::Include(const Bounds& other) {
  if (other.Empty())
    return;
  Include(other.left, other.bottom);
  Include(other.right, other.top);
}

bool Bounds::Meets(const Bounds& other) const {
  return left <= other.right && right >= other.left && bottom <= other.top && top >= other.bottom;
}

void RetainedMesh::Begin(const PartState& state) {
  if (parts_.empty() || !(parts_.back().state == state))
    parts_.push_back({state, {}});
}

void RetainedMesh::AddBytes(const void* vertices, std::size_t count, std::size_t vertexSize,
                            const Bounds& box, std::int32_t tag) {
  if (parts_.empty() || uploaded_)
    return;
  const PartState& state = parts_.back().state;
  if (vertexSize != VertexSize(state.format) ||
      count < static_cast<std::size_t>(VerticesForPrimitives(state.type, 1)))
    return;
  std::vector<unsigned char>& bytes = bytes_[static_cast<std::size_t>(state.format)];
  const auto first = static_cast<int>(bytes.size() / vertexSize);
  const auto* data = static_cast<const unsigned char*>(vertices);
  bytes.insert(bytes.end(), data, data + count * vertexSize);
  parts_.back().ranges.push_back({first, static_cast<int>(count), box, tag});
  parts_.back().box.Include(box);
  vertexCount_ += count;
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

void RetainedMesh::DrawPart(Device& device, const Part& part, const std::vector<int>& firsts,
                            const std::vector<int>& counts) const {
  const auto& buffer = buffers_[static_cast<std::size_t>(part.state.format)];
  if (firsts.empty() || !buffer)
    return;
  device.SetProgram(nullptr);
  device.SetTexture(0, part.state.texture);
  device.SetTexture(1, nullptr);
  device.SetTexture(2, nullptr);
  device.SetSamplerFilters(0, part.state.filters.mag, part.state.filters.min);
  device.DrawRanges(*buffer, part.state.type, firsts, counts);
}

}  // namespace sq::gfx

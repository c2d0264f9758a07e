/*
 * Collects vertices in memory, moves them once into one static buffer per vertex format, and then
 * draws chosen ranges of them. Begin opens or continues a part, AddBytes appends a range to the
 * last part, and Upload ends the building: from then on AddBytes ignores its input. Parts of one
 * format share its byte store, so a range is known by its first vertex in that shared buffer.
 * Drawing gathers firsts and counts through AppendRange and hands them to DrawPart, either part by
 * part or through Batches, which regroups ranges to save calls while keeping the order of those
 * that may overlap.
 */
#include "gfx/retained_mesh.h"

#include <algorithm>
#include <cmath>

namespace sq::gfx {

Bounds Bounds::Everything() {
  Bounds all;
  // Finite extremes: right - left overflows to infinity, which the constructor of Batches turns
  // down, so such an area gets no grid.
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
  // An empty box holds reversed infinities; including its corners would stretch this box over the
  // whole plane.
  if (Other.Empty())
    return;
  Include(Other.left, Other.bottom);
  Include(Other.right, Other.top);
}

bool Bounds::Meets(const Bounds& Other) const {
  // Shared edges count as meeting. An empty box meets nothing finite, since its left is +infinity.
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
  // A wrong stride would shift all later vertex indices of this format, because they are counted
  // as bytes / Stride.
  if (Stride != VertexSize(state.format) ||
      Count < static_cast<std::size_t>(VerticesForPrimitives(state.type, 1)))
    return;
  std::vector<unsigned char>& bytes = bytes_[static_cast<std::size_t>(state.format)];
  // Counted in vertices over all parts of the format: with 240 bytes stored and a stride of 24,
  // the new range starts at vertex 10.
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
  // Set before the loop because the copies are freed below whatever happens, so a second try would
  // have nothing to send.
  uploaded_ = true;
  bool filled = true;
  for (std::size_t f = 0; f < bytes_.size(); ++f) {
    const auto format = static_cast<VertexFormat>(f);
    if (!bytes_[f].empty()) {
      buffers_[f] = std::make_unique<VertexBuffer>(format, VertexBuffer::Usage::Static);
      if (!buffers_[f]->Upload(bytes_[f].data(), bytes_[f].size() / VertexSize(format))) {
        // A null buffer makes DrawPart skip the parts of this format; the other formats still
        // draw.
        buffers_[f].reset();
        filled = false;
      }
    }
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    std::vector<unsigned char>().swap(bytes_[f]);
  }
  return filled;
}

void RetainedMesh::AppendRange(PrimitiveType Type, const Range& Kept, std::vector<int>& Firsts,
                               std::vector<int>& Counts) {
  const bool list = Type == PrimitiveType::PointList || Type == PrimitiveType::LineList ||
                    Type == PrimitiveType::TriangleList;
  // Pieces {0, 6} and {6, 3} of a list become the one piece {0, 9}. Strips and fans stay apart, as
  // joining them would add primitives across the seam.
  if (list && !Firsts.empty() && Firsts.back() + Counts.back() == Kept.first)
    Counts.back() += Kept.count;
  else {
    Firsts.push_back(Kept.first);
    Counts.push_back(Kept.count);
  }
}

void RetainedMesh::DrawPart(Device& Device, const PartState& State, const std::vector<int>& Firsts,
                            const std::vector<int>& Counts) const {
  const auto& buffer = buffers_[static_cast<std::size_t>(State.format)];
  if (Firsts.empty() || !buffer)
    return;
  Device.SetProgram(nullptr);
  Device.SetTexture(0, State.texture);
  Device.SetTexture(1, nullptr);
  Device.SetTexture(2, nullptr);
  Device.SetSamplerFilters(0, State.filters.mag, State.filters.min);
  Device.DrawRanges(*buffer, State.type, Firsts, Counts);
}

namespace {

// Cells a side of the batching grid at most: fine enough that ranges far apart rarely share a
// cell, small enough to clear for every draw.
constexpr float kGridCells = 64;

}  // namespace

RetainedMesh::Batches::Batches(const Bounds& Area, float Margin) : margin_(Margin) {
  const float width = Area.right - Area.left, height = Area.top - Area.bottom;
  constexpr float kLargest = 1e30f;  // beyond it the area is the unbounded one of 3D
  if (Area.Empty() || !(width < kLargest) || !(height < kLargest) || !(Margin >= 0))
    return;
  // The margin and the tiny floor keep the cells from getting too small, or zero for an area that
  // is a single point. An area of 640 x 320 with margin 2 gives cells of 10, 65 columns and 33
  // rows; the + 1 holds the far edge, where 640 / 10 = 64.
  cell_ = std::max({width / kGridCells, height / kGridCells, Margin, 1e-6f});
  columns_ = static_cast<int>(width / cell_) + 1;
  rows_ = static_cast<int>(height / cell_) + 1;
  left_ = Area.left;
  bottom_ = Area.bottom;
  cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), -1);
}

void RetainedMesh::Batches::CellSpan(const Bounds& Box, int& Column0, int& Row0, int& Column1,
                                     int& Row1) const {
  auto cell = [&](float Value, float Origin, int Count) {
    // Clamped while still a float, since converting a value out of int's range is undefined. What
    // lies outside the area falls into the border cells.
    return static_cast<int>(
        std::clamp(std::floor((Value - Origin) / cell_), 0.0f, static_cast<float>(Count - 1)));
  };
  Column0 = cell(Box.left - margin_, left_, columns_);
  Column1 = cell(Box.right + margin_, left_, columns_);
  Row0 = cell(Box.bottom - margin_, bottom_, rows_);
  Row1 = cell(Box.top + margin_, bottom_, rows_);
}

void RetainedMesh::Batches::Add(const PartState& State, const Range& Drawn) {
  int column0 = 0, row0 = 0, column1 = 0, row1 = 0;
  CellSpan(Drawn.box, column0, row0, column1, row1);
  int after = -1;  // the last batch drawn over any of the cells
  for (int row = row0; row <= row1; ++row)
    for (int column = column0; column <= column1; ++column)
      after = std::max(after, cells_[static_cast<std::size_t>(row * columns_ + column)]);
  // The search starts at the last batch under the range, not after it, so a range of the same
  // state can still join that batch. With batches A, B and a new range of state A: over cells
  // marked 1 it opens batch 2, over unmarked cells it joins batch 0.
  int joined = std::max(after, 0);
  while (joined < static_cast<int>(batches_.size()) &&
         !(batches_[static_cast<std::size_t>(joined)].state == State))
    ++joined;
  if (joined == static_cast<int>(batches_.size()))
    batches_.push_back({State, {}, {}});
  Batch& batch = batches_[static_cast<std::size_t>(joined)];
  AppendRange(State.type, Drawn, batch.firsts, batch.counts);
  for (int row = row0; row <= row1; ++row)
    for (int column = column0; column <= column1; ++column) {
      int& cell = cells_[static_cast<std::size_t>(row * columns_ + column)];
      // joined is at least every mark found in the span, so marks rise and a later range here
      // cannot slip beneath this one.
      cell = std::max(cell, joined);
    }
}

void RetainedMesh::Batches::Draw(Device& Device, const RetainedMesh& Mesh) const {
  for (const Batch& batch : batches_)
    Mesh.DrawPart(Device, batch.state, batch.firsts, batch.counts);
}

}  // namespace sq::gfx

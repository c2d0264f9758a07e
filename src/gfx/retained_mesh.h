#pragma once
// Geometry built once and drawn every frame. Vertices of each format are uploaded once into a
// static buffer; they are grouped into parts, each drawn with one primitive type, format,
// stage-0 texture and filter pair, in the order the parts were begun. A part holds ranges (one
// primitive each: a strip, a fan, or a piece of a list) with a box, so a draw leaves out the
// ranges the caller finds off view and sends the rest of a part in one call.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "gfx/device.h"

namespace sq::gfx {

// An axis-aligned box in world units; empty until a point is included.
struct Bounds {
  // The box that meets every other.
  static Bounds Everything();
  float left = std::numeric_limits<float>::infinity();
  float bottom = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  float top = -std::numeric_limits<float>::infinity();

  void Include(float X, float Y);
  void Include(const Bounds& Other);
  bool Empty() const { return left > right || bottom > top; }
  // Overlaps or touches other.
  bool Meets(const Bounds& Other) const;
};

// How one part is drawn.
struct PartState {
  VertexFormat format = VertexFormat::Colored;
  PrimitiveType type = PrimitiveType::TriangleList;
  const Texture* texture = nullptr;  // stage 0; null draws the vertex colours alone
  SamplerFilters filters = {};
  friend bool operator==(const PartState&, const PartState&) = default;
};

// Appends the triangles of a triangle list, strip or fan to a triangle list, in their drawing
// order and with the winding the device sees (a strip's odd triangles run the other way).
template <class Vertex>
void AppendAsTriangleList(PrimitiveType Type, const std::vector<Vertex>& Vertices,
                          std::vector<Vertex>& Triangles) {
  const std::size_t n = Vertices.size();
  if (Type == PrimitiveType::TriangleList) {
    Triangles.insert(Triangles.end(), Vertices.begin(), Vertices.begin() + (n - n % 3));
    return;
  }
  for (std::size_t i = 0; i + 3 <= n; ++i) {
    if (Type == PrimitiveType::TriangleStrip) {
      Triangles.push_back(Vertices[i % 2 ? i + 1 : i]);
      Triangles.push_back(Vertices[i % 2 ? i : i + 1]);
    } else {
      Triangles.push_back(Vertices[0]);
      Triangles.push_back(Vertices[i + 1]);
    }
    Triangles.push_back(Vertices[i + 2]);
  }
}

class RetainedMesh {
public:
  struct Range {
    int first = 0, count = 0;
    Bounds box;
    std::int32_t tag = 0;  // the caller's number, handed back to its visibility test
  };
  struct Part {
    PartState state;
    std::vector<Range> ranges;
    Bounds box;  // of all its ranges
  };

  RetainedMesh() = default;
  RetainedMesh(const RetainedMesh&) = delete;
  RetainedMesh& operator=(const RetainedMesh&) = delete;

  // The following ranges go to a part of that state: the last part when it has the same state
  // and Separate is false, else a new one.
  void Begin(const PartState& State, bool Separate = false);
  // Appends one range of vertices of the current part's format (ignored when the size of Vertex
  // does not match it, or with fewer vertices than one primitive needs).
  template <class Vertex>
  void AddRange(const std::vector<Vertex>& Vertices, const Bounds& Box, std::int32_t Tag);
  // Uploads the vertices into static buffers and frees the copies; call once, after the last
  // range. False when a buffer could not be filled (nothing is drawn then).
  bool Upload();

  // Draws the parts FirstPart up to EndPart (all by default) in order with the built-in program
  // and no textures on stages 1 and 2, leaving out parts and ranges whose box does not meet area
  // and ranges for which visible(range) is false; the kept ranges of a part go out in one call.
  template <class Visible>
  void Draw(Device& Device, const Bounds& Area, Visible IsVisible, std::size_t FirstPart = 0,
            std::size_t EndPart = std::numeric_limits<std::size_t>::max()) const;

  // Draws as Draw does, in fewer calls: each kept range joins the first batch of its part's
  // state that comes no earlier than the batches of the ranges before it whose boxes, widened by
  // Margin (world units), meet its own; the batches are drawn in order. Wherever two ranges can
  // share a pixel they are drawn in their order, so the picture is Draw's when Margin is at
  // least two pixels (a line's pixels lie within a pixel of its box). An area without bounds
  // (3D) is drawn by Draw.
  template <class Visible>
  void DrawBatched(Device& Device, const Bounds& Area, float Margin, Visible IsVisible,
                   std::size_t FirstPart = 0,
                   std::size_t EndPart = std::numeric_limits<std::size_t>::max()) const;

  const std::vector<Part>& Parts() const { return parts_; }
  std::size_t VertexCount() const { return vertexCount_; }
  bool Uploaded() const { return uploaded_; }

private:
  // The batches of DrawBatched: which batch each range joins, found on a grid of cells over the
  // area that holds the last batch drawn over each cell.
  class Batches {
  public:
    Batches(const Bounds& Area, float Margin);
    bool Usable() const { return !cells_.empty(); }
    void Add(const PartState& State, const Range& Drawn);
    void Draw(Device& Device, const RetainedMesh& Mesh) const;

  private:
    struct Batch {
      PartState state;
      std::vector<int> firsts, counts;
    };
    // The cells that the box widened by the margin covers, clamped to the grid.
    void CellSpan(const Bounds& Box, int& Column0, int& Row0, int& Column1, int& Row1) const;
    std::vector<Batch> batches_;
    std::vector<int> cells_;  // columns_ x rows_, -1: no batch yet
    int columns_ = 0, rows_ = 0;
    float left_ = 0, bottom_ = 0, cell_ = 1, margin_ = 0;
  };

  // Calls take(range) for each range of the part whose box meets the area and that is visible.
  template <class Visible, class Take>
  static void KeptRanges(const Part& Drawn, const Bounds& Area, Visible IsVisible, Take TakeRange);
  // Adds the range to the firsts and counts of one call; neighbouring pieces of a list are one.
  static void AppendRange(PrimitiveType Type, const Range& Kept, std::vector<int>& Firsts,
                          std::vector<int>& Counts);
  void AddBytes(const void* Vertices, std::size_t Count, std::size_t Stride, const Bounds& Box,
                std::int32_t Tag);
  void DrawPart(Device& Device, const PartState& State, const std::vector<int>& Firsts,
                const std::vector<int>& Counts) const;

  std::vector<Part> parts_;
  std::array<std::vector<unsigned char>, 3> bytes_;       // per format, until uploaded
  std::array<std::unique_ptr<VertexBuffer>, 3> buffers_;  // per format, after upload
  std::size_t vertexCount_ = 0;
  bool uploaded_ = false;
  mutable std::vector<int> firsts_, counts_;  // scratch of Draw
};

template <class Vertex>
void RetainedMesh::AddRange(const std::vector<Vertex>& Vertices, const Bounds& Box,
                            std::int32_t Tag) {
  AddBytes(Vertices.data(), Vertices.size(), sizeof(Vertex), Box, Tag);
}

template <class Visible, class Take>
void RetainedMesh::KeptRanges(const Part& Drawn, const Bounds& Area, Visible IsVisible,
                              Take TakeRange) {
  for (const Range& range : Drawn.ranges)
    if (range.box.Meets(Area) && IsVisible(range))
      TakeRange(range);
}

template <class Visible>
void RetainedMesh::Draw(Device& Device, const Bounds& Area, Visible IsVisible,
                        std::size_t FirstPart, std::size_t EndPart) const {
  if (!uploaded_)
    return;
  for (std::size_t p = FirstPart; p < std::min(EndPart, parts_.size()); ++p) {
    const Part& part = parts_[p];
    if (!part.box.Meets(Area))
      continue;
    firsts_.clear();
    counts_.clear();
    KeptRanges(part, Area, IsVisible,
               [&](const Range& Kept) { AppendRange(part.state.type, Kept, firsts_, counts_); });
    DrawPart(Device, part.state, firsts_, counts_);
  }
}

template <class Visible>
void RetainedMesh::DrawBatched(Device& Device, const Bounds& Area, float Margin, Visible IsVisible,
                               std::size_t FirstPart, std::size_t EndPart) const {
  Batches batches(Area, Margin);
  if (!batches.Usable()) {
    Draw(Device, Area, IsVisible, FirstPart, EndPart);
    return;
  }
  if (!uploaded_)
    return;
  for (std::size_t p = FirstPart; p < std::min(EndPart, parts_.size()); ++p) {
    const Part& part = parts_[p];
    if (part.box.Meets(Area))
      KeptRanges(part, Area, IsVisible, [&](const Range& Kept) { batches.Add(part.state, Kept); });
  }
  batches.Draw(Device, *this);
}

}  // namespace sq::gfx

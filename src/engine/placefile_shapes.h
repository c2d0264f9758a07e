#pragma once
// The map-fixed shapes of a placefile layer (width-1 lines, coloured triangles, images and
// filled polygons) as vertex buffers built once, in two steps. A TPlacefileShapeList gathers the
// lines' and triangles' vertices in command order with no device and no view, so that it may be
// made on any thread; the polygons' triangles and the images' textures come only when the layer is
// placed, so those keep their places in the list. TPlacefileShapes then makes the vertex buffers
// from it on the main thread, with each display threshold resolved, and Render draws every run
// whose threshold the view allows in a few draw calls.
//
// Each shape is drawn before a given screen-placed item of the layer (its slot): a polygon before
// the item that follows it, as if drawn at once; lines, triangles and images, which wait in the
// batch, before the next text (the batch goes out before a text) or after every item.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/placefile_parser.h"
#include "gfx/draw_throttle.h"
#include "gfx/texture.h"
#include "gfx/vertex_buffer.h"

namespace sq {

namespace gfx {
class Device;
}  // namespace gfx

// The slot of shapes drawn after every item.
inline constexpr std::uint32_t AfterEveryItem = 0xFFFFFFFF;

class TPlacefileShapeList {
public:
  // A command in the colour in force at it and the number of the display threshold in force at
  // it, NextItem being the number of the screen-placed item that follows it; commands that are
  // not map-fixed shapes add nothing.
  void Add(const TMapPlacefileDrawingCommand& Command, TD3DColor Color, std::uint32_t Threshold,
           std::uint32_t NextItem);
  // Text item number Item follows: the batched shapes added since the last text go before it.
  void TextFollows(std::uint32_t Item);

private:
  friend class TPlacefileShapes;
  enum class TPieceKind : std::uint8_t { Lines, Triangles, Polygon, Image };
  // Vertices of the list (lines and triangles) or a polygon or image command, in command order.
  struct TPiece {
    TPieceKind Kind;
    std::uint32_t Threshold;
    TD3DColor Color;                             // an image's
    const TMapPlacefileDrawingCommand* Command;  // a polygon or image
    std::size_t First, Count;                    // vertices of the list
    std::uint32_t Slot;  // the item it is drawn before; AfterEveryItem for the end
  };
  // Vertices just added as a piece waiting for a text, joined to the last piece where they follow
  // on from it.
  void AddVertices(TPieceKind Kind, std::uint32_t Threshold, std::size_t First);
  void AddLine(const TMapPlacefileDrawingCommand_Line& Line, TD3DColor Color,
               std::uint32_t Threshold);
  void AddTriangles(const TMapPlacefileDrawingCommand_Triangle& Triangles, TD3DColor Color,
                    std::uint32_t Threshold);

  std::vector<gfx::ColoredVertex> colored_;
  std::vector<TPiece> pieces_;
  std::size_t batchedFrom_ = 0;  // the first piece that may still wait for a text
};

class TPlacefileShapes {
public:
  TPlacefileShapes();
  ~TPlacefileShapes();
  TPlacefileShapes(const TPlacefileShapes&) = delete;
  TPlacefileShapes& operator=(const TPlacefileShapes&) = delete;

  // Makes the vertex buffers from List, which is used up, with threshold number n standing for
  // Thresholds[n] and image textures taken from Textures by the command's index (main thread).
  void Build(TPlacefileShapeList&& List, std::span<const double> Thresholds,
             const std::vector<std::unique_ptr<gfx::Texture>>& Textures);
  // Draws on Device the runs from NextRun on that go before item Slot, moving NextRun past them,
  // where their threshold is not below Scale (all of them when UseThresholds is off). Throttle, the
  // frame's, is stepped after every ThrottlePrimitives primitives drawn, counted across calls.
  void Render(gfx::Device& Device, bool UseThresholds, double Scale, std::uint32_t Slot,
              std::size_t& NextRun, gfx::DrawThrottle& Throttle) const;
  // True when a run from NextRun on goes before item Slot.
  bool HasRunsBefore(std::uint32_t Slot, std::size_t NextRun) const {
    return NextRun < runs_.size() && runs_[NextRun].Slot <= Slot;
  }

  // Draw calls Render makes with every run shown (for tests and benchmarks).
  std::size_t RunCount() const { return runs_.size(); }

private:
  struct TRun {
    double Threshold = 0;
    gfx::PrimitiveType Type = gfx::PrimitiveType::TriangleList;
    bool Textured = false;                  // an image's run, from the textured buffer
    const gfx::Texture* Texture = nullptr;  // the image's texture; null or empty draws without
    std::size_t First = 0, Count = 0;       // vertices of the run's buffer
    std::uint32_t Slot = AfterEveryItem;    // the item it is drawn before
  };
  // Starts a run for Count vertices unless the last run takes them.
  void Extend(const TRun& Run);
  void AddImage(const TMapPlacefileDrawingCommand_Image& Image, TD3DColor Color, double Threshold,
                std::uint32_t Slot, const gfx::Texture* Texture);
  void AddPolygon(const TMapPlacefileDrawingCommand_Polygon& Polygon, double Threshold,
                  std::uint32_t Slot);

  std::vector<gfx::ColoredVertex> colored_;
  std::vector<gfx::TexturedVertex> textured_;
  gfx::VertexBuffer coloredBuffer_{gfx::VertexFormat::Colored};
  gfx::VertexBuffer texturedBuffer_{gfx::VertexFormat::Textured};
  std::vector<TRun> runs_;
  mutable std::size_t drawnSinceStep_ = 0;  // primitives drawn since Render last stepped
};

}  // namespace sq

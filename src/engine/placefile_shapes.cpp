#include "engine/placefile_shapes.h"

#include <algorithm>
#include <utility>

#include "gfx/device.h"

namespace sq {

namespace {

// Primitives drawn between two steps of the frame's draw throttle: a frame of a large placefile
// draws hundreds of thousands of lines and triangles, often long ones over many of the
// rasteriser's tiles, and without steps the rasteriser keeps them all queued at once.
constexpr std::size_t ThrottlePrimitives = 4096;

gfx::ColoredVertex Colored(const TMapPoint2D& Position, TD3DColor Color) {
  return {static_cast<float>(Position.X), static_cast<float>(-Position.Y), 0, Color};
}

}  // namespace

// ---- The list ---------------------------------------------------------------------------------

void TPlacefileShapeList::Add(const TMapPlacefileDrawingCommand& Command, TD3DColor Color,
                              std::uint32_t Threshold, std::uint32_t NextItem) {
  switch (Command.Kind()) {
    case TPlacefileCommandKind::Line: {
      const auto& line = static_cast<const TMapPlacefileDrawingCommand_Line&>(Command);
      if (line.Width <= 1)
        AddLine(line, Color, Threshold);
      break;
    }
    case TPlacefileCommandKind::Triangle:
      AddTriangles(static_cast<const TMapPlacefileDrawingCommand_Triangle&>(Command), Color,
                   Threshold);
      break;
    case TPlacefileCommandKind::Image:
      pieces_.push_back({TPieceKind::Image, Threshold, Color, &Command, 0, 0, AfterEveryItem});
      break;
    case TPlacefileCommandKind::Polygon:
      pieces_.push_back({TPieceKind::Polygon, Threshold, Color, &Command, 0, 0, NextItem});
      break;
    default: break;
  }
}

void TPlacefileShapeList::AddVertices(TPieceKind Kind, std::uint32_t Threshold, std::size_t First) {
  const std::size_t count = colored_.size() - First;
  if (count == 0)
    return;
  if (!pieces_.empty()) {
    TPiece& last = pieces_.back();
    if (last.Kind == Kind && last.Threshold == Threshold && last.Slot == AfterEveryItem &&
        last.First + last.Count == First) {
      last.Count += count;
      return;
    }
  }
  pieces_.push_back({Kind, Threshold, 0, nullptr, First, count, AfterEveryItem});
}

void TPlacefileShapeList::TextFollows(std::uint32_t Item) {
  for (std::size_t i = batchedFrom_; i < pieces_.size(); ++i)
    if (pieces_[i].Kind != TPieceKind::Polygon && pieces_[i].Slot == AfterEveryItem)
      pieces_[i].Slot = Item;
  batchedFrom_ = pieces_.size();
}

// A line strip as a line list, so that lines of one colour or another share a draw call.
void TPlacefileShapeList::AddLine(const TMapPlacefileDrawingCommand_Line& Line, TD3DColor Color,
                                  std::uint32_t Threshold) {
  const std::size_t first = colored_.size();
  for (std::size_t i = 1; i < Line.Points.size(); ++i) {
    colored_.push_back(Colored(Line.Points[i - 1], Color));
    colored_.push_back(Colored(Line.Points[i], Color));
  }
  AddVertices(TPieceKind::Lines, Threshold, first);
}

// A vertex's colour carries on to the vertices after it that have none; vertices beyond the
// last whole triangle are left out.
void TPlacefileShapeList::AddTriangles(const TMapPlacefileDrawingCommand_Triangle& Triangles,
                                       TD3DColor Color, std::uint32_t Threshold) {
  const std::size_t first = colored_.size();
  const std::size_t used = Triangles.Vertices.size() / 3 * 3;
  for (std::size_t i = 0; i < used; ++i) {
    const TPlacefileTriangleVertex& vertex = Triangles.Vertices[i];
    if (vertex.HasColor)
      Color = vertex.Color;
    colored_.push_back(Colored(vertex.Position, Color));
  }
  AddVertices(TPieceKind::Triangles, Threshold, first);
}

// ---- The vertex buffers -----------------------------------------------------------------------

TPlacefileShapes::TPlacefileShapes() = default;
TPlacefileShapes::~TPlacefileShapes() = default;

void TPlacefileShapes::Extend(const TRun& Run) {
  if (Run.Count == 0)
    return;
  if (!runs_.empty()) {
    TRun& last = runs_.back();
    if (last.Threshold == Run.Threshold && last.Type == Run.Type && last.Textured == Run.Textured &&
        last.Texture == Run.Texture && last.Slot == Run.Slot &&
        last.First + last.Count == Run.First) {
      last.Count += Run.Count;
      return;
    }
  }
  runs_.push_back(Run);
}

// The image's vertices as a triangle strip that starts with its first vertex twice, cut into
// triangles of the same facing.
void TPlacefileShapes::AddImage(const TMapPlacefileDrawingCommand_Image& Image, TD3DColor Color,
                                double Threshold, std::uint32_t Slot, const gfx::Texture* Texture) {
  if (Image.Vertices.size() < 2)
    return;
  std::vector<gfx::TexturedVertex> strip;
  auto add = [&](const TPlacefileImageVertex& V) {
    strip.push_back({static_cast<float>(V.Position.X), static_cast<float>(-V.Position.Y), 0, Color,
                     static_cast<float>(V.U), static_cast<float>(V.V)});
  };
  add(Image.Vertices.front());
  for (const TPlacefileImageVertex& vertex : Image.Vertices)
    add(vertex);
  const std::size_t first = textured_.size();
  for (std::size_t k = 0; k + 2 < strip.size(); ++k) {
    const bool odd = k % 2 == 1;
    textured_.insert(textured_.end(),
                     {strip[odd ? k + 1 : k], strip[odd ? k : k + 1], strip[k + 2]});
  }
  Extend({Threshold, gfx::PrimitiveType::TriangleList, true, Texture, first,
          textured_.size() - first, Slot});
}

void TPlacefileShapes::AddPolygon(const TMapPlacefileDrawingCommand_Polygon& Polygon,
                                  double Threshold, std::uint32_t Slot) {
  const std::size_t first = colored_.size();
  for (const auto& triangles : Polygon.Geometry)
    colored_.insert(colored_.end(), triangles.begin(), triangles.end());
  Extend({Threshold, gfx::PrimitiveType::TriangleList, false, nullptr, first,
          colored_.size() - first, Slot});
}

void TPlacefileShapes::Build(TPlacefileShapeList&& List, std::span<const double> Thresholds,
                             const std::vector<std::unique_ptr<gfx::Texture>>& Textures) {
  using TPieceKind = TPlacefileShapeList::TPieceKind;
  runs_.clear();
  textured_.clear();
  // Without polygons the list's vertices are the buffer as they stand; polygons' triangles go
  // in between them, in command order, so that the runs stay as few as they can be.
  std::size_t polygonVertices = 0;
  bool polygons = false;
  for (const TPlacefileShapeList::TPiece& piece : List.pieces_) {
    if (piece.Kind != TPieceKind::Polygon)
      continue;
    polygons = true;
    for (const auto& triangles :
         static_cast<const TMapPlacefileDrawingCommand_Polygon&>(*piece.Command).Geometry)
      polygonVertices += triangles.size();
  }
  if (polygons) {
    colored_.clear();
    colored_.reserve(List.colored_.size() + polygonVertices);
  } else {
    colored_ = std::move(List.colored_);
  }
  // Drawing order: by slot, and in a slot the polygons (drawn at once, as they come) before the
  // batched shapes (which go out at the slot's item), each in command order.
  std::vector<const TPlacefileShapeList::TPiece*> order;
  order.reserve(List.pieces_.size());
  for (const TPlacefileShapeList::TPiece& piece : List.pieces_)
    order.push_back(&piece);
  std::stable_sort(order.begin(), order.end(), [](const auto* A, const auto* B) {
    const auto key = [](const TPlacefileShapeList::TPiece& P) {
      return std::pair(P.Slot, P.Kind != TPieceKind::Polygon);
    };
    return key(*A) < key(*B);
  });
  for (const TPlacefileShapeList::TPiece* next : order) {
    const TPlacefileShapeList::TPiece& piece = *next;
    const double threshold = Thresholds[piece.Threshold];
    switch (piece.Kind) {
      case TPieceKind::Lines:
      case TPieceKind::Triangles: {
        std::size_t first = piece.First;
        if (polygons) {
          first = colored_.size();
          const auto from = List.colored_.begin() + static_cast<std::ptrdiff_t>(piece.First);
          colored_.insert(colored_.end(), from, from + static_cast<std::ptrdiff_t>(piece.Count));
        }
        Extend({threshold,
                piece.Kind == TPieceKind::Lines ? gfx::PrimitiveType::LineList
                                                : gfx::PrimitiveType::TriangleList,
                false, nullptr, first, piece.Count, piece.Slot});
        break;
      }
      case TPieceKind::Polygon:
        AddPolygon(static_cast<const TMapPlacefileDrawingCommand_Polygon&>(*piece.Command),
                   threshold, piece.Slot);
        break;
      case TPieceKind::Image: {
        const auto& image = static_cast<const TMapPlacefileDrawingCommand_Image&>(*piece.Command);
        if (image.TextureIndex >= 0 &&
            image.TextureIndex < static_cast<std::int32_t>(Textures.size()))
          AddImage(image, piece.Color, threshold, piece.Slot, Textures[image.TextureIndex].get());
        break;
      }
    }
  }
  List = {};
  coloredBuffer_.Upload(colored_.data(), colored_.size());
  texturedBuffer_.Upload(textured_.data(), textured_.size());
  colored_ = {};
  textured_ = {};
}

void TPlacefileShapes::Render(gfx::Device& Device, bool UseThresholds, double Scale,
                              std::uint32_t Slot, std::size_t& NextRun,
                              gfx::DrawThrottle& Throttle) const {
  if (!HasRunsBefore(Slot, NextRun))
    return;
  Device.SetProgram(nullptr);
  for (int stage = 0; stage < gfx::kTextureStages; ++stage)
    Device.SetTexture(stage, nullptr);
  for (; HasRunsBefore(Slot, NextRun); ++NextRun) {
    const TRun& run = runs_[NextRun];
    if (UseThresholds && Scale > run.Threshold)
      continue;
    Device.SetTexture(0, run.Texture);
    Device.SetSamplerFilters(0,
                             run.Textured ? gfx::TextureFilter::Linear : gfx::TextureFilter::Point,
                             run.Textured ? gfx::TextureFilter::Linear : gfx::TextureFilter::Point);
    // A long run goes out in pieces with a throttle step between them: the same primitives in
    // the same order, so the picture is that of one draw.
    const std::size_t perPrimitive = run.Type == gfx::PrimitiveType::LineList ? 2 : 3;
    const std::size_t primitives = run.Count / perPrimitive;
    for (std::size_t done = 0; done < primitives;) {
      const std::size_t piece = std::min(primitives - done, ThrottlePrimitives - drawnSinceStep_);
      Device.Draw(run.Textured ? texturedBuffer_ : coloredBuffer_, run.Type,
                  static_cast<int>(run.First + done * perPrimitive), static_cast<int>(piece));
      done += piece;
      drawnSinceStep_ += piece;
      if (drawnSinceStep_ == ThrottlePrimitives) {
        Throttle.Step();
        drawnSinceStep_ = 0;
      }
    }
  }
  Device.SetTexture(0, nullptr);
  Device.SetSamplerFilters(0, gfx::TextureFilter::Point, gfx::TextureFilter::Point);
}

}  // namespace sq

#include "engine/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/draw_primitives.h"
#include "engine/fingerprint.h"
#include "engine/render.h"
#include "engine/tesselation.h"

namespace sq {

namespace {

using gfx::PrimitiveType;
using gfx::VertexFormat;

// Pixels around the drawn area inside which geometry is still drawn: wide lines and icons
// reach beyond their points.
constexpr double kCullMarginPixels = 64;

bool IsLine(const TShapeItem& item) {
  return item.Kind == TShapeItem::KindPolyline || item.Kind == TShapeItem::KindPolylineWithSprites;
}

bool IsSpriteKind(const TShapeItem& item) {
  return item.Kind == TShapeItem::KindPolylineWithSprites || item.Kind == TShapeItem::KindSprites;
}

// Thin hard lines go as line strips with the rest; the line drawer makes the others.
bool IsThinLine(const TShapeItem& item) { return !item.Antialias && item.Size <= 1.0; }

bool Hidden(const TShapeItem& item, const TFrameContext& context) {
  return item.MaxScale > 0 && context.ScaleAtStart > item.MaxScale;
}

void HashSprite(TFingerprint& hasher, std::int32_t index) {
  hasher.Word(static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
  if (index < 0 || static_cast<std::size_t>(index) >= RenderState.PointSprites.size())
    return;
  const TPointSprite& sprite = RenderState.PointSprites[index];
  hasher.Word((std::uint64_t{sprite.Width} << 32) | sprite.Height);
  hasher.Word((std::uint64_t{sprite.Flag1} << 8) | sprite.Flag2);
  for (const auto& texture : sprite.Textures)
    hasher.Pointer(texture.get());
}

void HashItem(TFingerprint& hasher, const TShapeItem& item, const TFrameContext& context) {
  hasher.Word(item.Kind | (std::uint64_t{item.Visible} << 8) |
              (std::uint64_t{item.Antialias} << 9) | (std::uint64_t{Hidden(item, context)} << 10) |
              (std::uint64_t{item.Color.R} << 16) | (std::uint64_t{item.Color.G} << 24) |
              (std::uint64_t{item.Color.B} << 32));
  hasher.Word(static_cast<std::uint32_t>(item.Opacity) |
              (std::uint64_t{static_cast<std::uint32_t>(item.Rotation)} << 32));
  hasher.Number(item.Size);
  hasher.Word(item.Points.size());
  hasher.Bytes(item.Points.data(), item.Points.size() * sizeof(TMapPoint2D));
  if (IsSpriteKind(item)) {
    HashSprite(hasher, item.Kind == TShapeItem::KindSprites ? item.SpriteIndex
                                                            : DrawPrimitivesState.RadarSiteTexture);
    hasher.Number(MapUnitsPerPixel());
  }
  const TPolygonTesselator* fill = item.Fill.get();
  hasher.Pointer(fill);
  if (!fill)
    return;
  hasher.Word(fill->DefaultColor | (std::uint64_t{fill->Active} << 32));
  for (const auto& primitive : fill->Output) {
    hasher.Word(static_cast<std::uint64_t>(primitive.Kind) << 32 | primitive.Vertices.size());
    hasher.Bytes(primitive.Vertices.data(), primitive.Vertices.size() * sizeof(TTessPoint));
  }
}

template <class Vertex>
gfx::Bounds BoundsOf(const std::vector<Vertex>& vertices) {
  gfx::Bounds box;
  for (const Vertex& v : vertices)
    box.Include(v.x, v.y);
  return box;
}

// The item's points as coloured world vertices.
std::vector<gfx::ColoredVertex> ColoredPoints(const TShapeItem& item, TD3DColor color) {
  std::vector<gfx::ColoredVertex> vertices;
  for (const auto& p : item.Points)
    vertices.push_back({static_cast<float>(p.X), static_cast<float>(-p.Y), 0, color});
  return vertices;
}

PrimitiveType TriangleKind(std::uint8_t kind) {
  if (kind == TShapeItem::KindTriangleStrip)
    return PrimitiveType::TriangleStrip;
  if (kind == TShapeItem::KindTriangleList)
    return PrimitiveType::TriangleList;
  return PrimitiveType::TriangleFan;
}

bool IsTriangleKind(std::uint8_t kind) {
  return kind == TShapeItem::KindTriangleStrip || kind == TShapeItem::KindTriangleList ||
         kind == TShapeItem::KindTriangleFan;
}

// Calls visit(object index, item, object alpha) for every visible item in drawing order.
template <class Visit>
void ForEachItem(const std::vector<TShapeObjectRef>& objects, Visit visit) {
  for (std::size_t o = 0; o < objects.size(); ++o)
    for (const TShapeItem& item : objects[o].Items)
      if (item.Visible)
        visit(o, item, objects[o].Alpha);
}

// The area the frame draws into, widened by the cull margin; everything in 3D.
gfx::Bounds DrawnArea() {
  if (!RenderState.MapCamera || !RenderState.MapPanel || RenderState.MapCamera->Is3D ||
      RenderState.MapPanel->Width() <= 0 || RenderState.MapPanel->Height() <= 0)
    return gfx::Bounds::Everything();
  gfx::Bounds area;
  const TMapExtents& e = RenderState.MapCamera->Extents;
  const double right =
      e.Left + (e.Right - e.Left) * RenderState.BackBufferWidth / RenderState.MapPanel->Width();
  const double bottom =
      e.Top - (e.Top - e.Bottom) * RenderState.BackBufferHeight / RenderState.MapPanel->Height();
  const double margin = kCullMarginPixels * MapUnitsPerPixel();
  area.Include(static_cast<float>(e.Left - margin), static_cast<float>(bottom - margin));
  area.Include(static_cast<float>(right + margin), static_cast<float>(e.Top + margin));
  return area;
}

std::unordered_map<const TMapLayer*, TShapeGeometry> keptShapes;
std::unordered_map<const TMapIndexedShapeLayer*, TIndexedGeometry> keptOutlines;

std::uint64_t IndexedFingerprint(const TMapIndexedShapeLayer& layer) {
  TFingerprint f;
  f.Word(layer.Shapes.size());
  for (const TIndexedShape& shape : layer.Shapes) {
    f.Pointer(shape.Geometry.get());
    f.Word(shape.Color);
    if (!shape.Geometry)
      continue;
    f.Word(shape.Geometry->Blocks.size());
    for (const auto& block : shape.Geometry->Blocks) {
      f.Word(block->Commands().size());
      f.Word(block->ColoredVertices().size());
    }
  }
  return f.Value();
}

}  // namespace

void TIndexedGeometry::Update(const TMapIndexedShapeLayer& Layer) {
  const std::uint64_t fingerprint = IndexedFingerprint(Layer);
  if (mesh_ && fingerprint == fingerprint_)
    return;
  fingerprint_ = fingerprint;
  ++builds_;
  mesh_ = std::make_unique<gfx::RetainedMesh>();
  std::vector<gfx::ColoredVertex> vertices;
  for (std::size_t i = 0; i < Layer.Shapes.size(); ++i) {
    const auto& geometry = Layer.Shapes[i].Geometry;
    if (!geometry)
      continue;
    for (const auto& block : geometry->Blocks) {
      const auto& colored = block->ColoredVertices();
      for (const auto& command : block->Commands()) {
        if (command.VertexFormat != VertexFormat::Colored)
          continue;
        const auto first = static_cast<std::size_t>(command.StartVertex);
        const auto count = static_cast<std::size_t>(
            gfx::VerticesForPrimitives(command.PrimitiveType, command.PrimitiveCount));
        if (first + count > colored.size())
          continue;
        vertices.assign(colored.begin() + static_cast<std::ptrdiff_t>(first),
                        colored.begin() + static_cast<std::ptrdiff_t>(first + count));
        mesh_->Begin({VertexFormat::Colored, command.PrimitiveType});
        mesh_->AddRange(vertices, BoundsOf(vertices), static_cast<std::int32_t>(i));
      }
    }
  }
  mesh_->Upload();
}

void TIndexedGeometry::Draw(const TMapIndexedShapeLayer& Layer,
                            const std::vector<TMapExtents>& Bounds) const {
  if (!mesh_ || !RenderState.MapDevice || !RenderState.MapCamera)
    return;
  const TMapExtents& view = RenderState.MapCamera->Extents;
  mesh_->Draw(*RenderState.MapDevice, gfx::Bounds::Everything(),
              [&](const gfx::RetainedMesh::Range& range) {
                const auto i = static_cast<std::size_t>(range.tag);
                if (i >= Layer.Shapes.size() || i >= Bounds.size() || !Layer.Shapes[i].Visible)
                  return false;
                const TMapExtents& b = Bounds[i];
                return -b.Top >= view.Bottom && -b.Bottom <= view.Top && b.Left <= view.Right &&
                       b.Right >= view.Left;
              });
}

TShapeGeometry& KeptShapeGeometry(const TMapLayer& Layer) { return keptShapes[&Layer]; }

TIndexedGeometry& KeptIndexedGeometry(const TMapIndexedShapeLayer& Layer) {
  return keptOutlines[&Layer];
}

void PruneKeptGeometry() {
  std::erase_if(keptShapes, [](const auto& entry) {
    if (!WeatherMap)
      return true;
    const auto& layers = WeatherMap->Layers;
    return std::find(layers.begin(), layers.end(), entry.first) == layers.end();
  });
}

void ReleaseKeptGeometry() {
  keptShapes.clear();
  keptOutlines.clear();
}

std::uint8_t ItemAlphaByte(const TShapeItem& Item, std::int32_t LayerOpacity) {
  return static_cast<std::uint8_t>(std::clamp(
      std::nearbyint(LayerOpacity * (Item.Opacity / 1000.0) / 1000.0 * 255), 0.0, 255.0));
}

std::uint64_t ShapeObjectsFingerprint(const std::vector<TShapeObjectRef>& Objects,
                                      const TFrameContext& Context) {
  TFingerprint hasher;
  hasher.Word(Objects.size());
  for (const TShapeObjectRef& object : Objects) {
    hasher.Word(static_cast<std::uint32_t>(object.Alpha));
    hasher.Word(object.Items.size());
    for (const TShapeItem& item : object.Items)
      HashItem(hasher, item, Context);
  }
  return hasher.Value();
}

void TShapeGeometry::Update(const std::vector<TShapeObjectRef>& Objects,
                            const TFrameContext& Context) {
  const std::uint64_t fingerprint = ShapeObjectsFingerprint(Objects, Context);
  if (builds_ > 0 && fingerprint == fingerprint_)
    return;
  fingerprint_ = fingerprint;
  Build(Objects, Context);
}

void TShapeGeometry::Build(const std::vector<TShapeObjectRef>& Objects,
                           const TFrameContext& Context) {
  ++builds_;
  objectCount_ = Objects.size();
  under_ = std::make_unique<gfx::RetainedMesh>();
  over_ = std::make_unique<gfx::RetainedMesh>();
  wideLines_.clear();
  icons_.clear();
  auto tag = [](std::size_t object) { return static_cast<std::int32_t>(object * 2); };

  // Fills, each under its item's own triangles.
  under_->Begin({VertexFormat::Colored, PrimitiveType::TriangleList});
  std::vector<gfx::ColoredVertex> triangles;
  ForEachItem(Objects, [&](std::size_t o, const TShapeItem& item, std::int32_t alpha) {
    triangles.clear();
    if (item.Fill)
      item.Fill->AppendTriangles(alpha, triangles);
    if (!Hidden(item, Context) && IsTriangleKind(item.Kind) && item.Points.size() >= 2) {
      const TD3DColor color = TripleWithAlpha(ItemAlphaByte(item, alpha), item.Color);
      gfx::AppendAsTriangleList(TriangleKind(item.Kind), ColoredPoints(item, color), triangles);
    }
    under_->AddRange(triangles, BoundsOf(triangles), tag(o));
  });

  // Icons: the markers of polylines under the lines, sprite items over everything.
  auto addIcon = [&](gfx::RetainedMesh& mesh, const TSpriteQuad& quad, std::int32_t rangeTag) {
    mesh.Begin({VertexFormat::Textured,
                PrimitiveType::TriangleStrip,
                quad.Texture,
                {quad.Filter, quad.Filter}});
    mesh.AddRange(quad.Corners, BoundsOf(quad.Corners), rangeTag);
  };
  TSpriteQuad quad;
  ForEachItem(Objects, [&](std::size_t o, const TShapeItem& item, std::int32_t alpha) {
    if (item.Kind != TShapeItem::KindPolylineWithSprites || Hidden(item, Context))
      return;
    for (const auto& p : item.Points)
      if (SpriteIconQuad(DrawPrimitivesState.RadarSiteTexture, ItemAlphaByte(item, alpha),
                         item.Rotation, item.Color, p.X, p.Y, item.Size, 0, quad))
        addIcon(*under_, quad, tag(o));
  });

  over_->Begin({VertexFormat::Colored, PrimitiveType::LineStrip});
  ForEachItem(Objects, [&](std::size_t o, const TShapeItem& item, std::int32_t alpha) {
    if (!IsLine(item) || Hidden(item, Context) || item.Points.size() < 2)
      return;
    const TD3DColor color = TripleWithAlpha(ItemAlphaByte(item, alpha), item.Color);
    if (IsThinLine(item)) {
      const auto vertices = ColoredPoints(item, color);
      over_->AddRange(vertices, BoundsOf(vertices), tag(o));
      return;
    }
    TWideLine line;
    for (const auto& p : item.Points) {
      line.Points.push_back({static_cast<float>(p.X), static_cast<float>(-p.Y)});
      line.Box.Include(line.Points.back().X, line.Points.back().Y);
    }
    line.Color = color;
    line.Width = static_cast<float>(item.Size);
    line.Antialias = item.Antialias;
    line.Object = static_cast<std::int32_t>(o);
    wideLines_.push_back(std::move(line));
  });

  over_->Begin({VertexFormat::Colored, PrimitiveType::PointList});
  ForEachItem(Objects, [&](std::size_t o, const TShapeItem& item, std::int32_t alpha) {
    if (item.Kind != TShapeItem::KindPoints || Hidden(item, Context) || item.Size <= 0 ||
        item.Points.size() < 2)
      return;
    const auto vertices =
        ColoredPoints(item, TripleWithAlpha(ItemAlphaByte(item, alpha), item.Color));
    over_->AddRange(vertices, BoundsOf(vertices), tag(o));
  });

  ForEachItem(Objects, [&](std::size_t o, const TShapeItem& item, std::int32_t alpha) {
    if (item.Kind != TShapeItem::KindSprites || Hidden(item, Context) || item.SpriteIndex < 0)
      return;
    for (const auto& p : item.Points) {
      if (!SpriteIconQuad(item.SpriteIndex, ItemAlphaByte(item, alpha), item.Rotation, item.Color,
                          p.X, p.Y, item.Size, 0, quad))
        continue;
      addIcon(*over_, quad, static_cast<std::int32_t>(icons_.size() * 2 + 1));
      icons_.push_back({p.X, p.Y, static_cast<std::int32_t>(o)});
    }
  });
  under_->Upload();
  over_->Upload();
}

void TShapeGeometry::DrawMeshes(bool CullPoints, const std::vector<bool>& Shown) const {
  if (!RenderState.MapDevice || !under_)
    return;
  const gfx::Bounds area = DrawnArea();
  auto visible = [&](const gfx::RetainedMesh::Range& range) {
    if (range.tag % 2 == 0)
      return static_cast<bool>(Shown[static_cast<std::size_t>(range.tag / 2)]);
    const TIcon& icon = icons_[static_cast<std::size_t>(range.tag / 2)];
    return Shown[static_cast<std::size_t>(icon.Object)] &&
           (!CullPoints || PointStrictlyInView(icon.X, icon.Row));
  };
  under_->Draw(*RenderState.MapDevice, area, visible);
  if (RenderState.MapLineInterface && RenderState.MapLineInterface->Line && !wideLines_.empty()) {
    gfx::LineDrawer& drawer = *RenderState.MapLineInterface->Line;
    const Viewport viewport = RenderState.MapDevice->GetViewport();
    std::vector<gfx::ScreenPoint> screen;
    for (const TWideLine& line : wideLines_) {
      if (!Shown[static_cast<std::size_t>(line.Object)] || !line.Box.Meets(area))
        continue;
      screen.clear();
      for (const auto& p : line.Points) {
        const Vec3 s =
            Project({p.X, p.Y, 0}, viewport, RenderState.MapLineInterface->Projection,
                    RenderState.MapLineInterface->View, RenderState.MapLineInterface->World);
        screen.push_back({s.x, s.y});
      }
      drawer.SetWidth(line.Width);
      drawer.SetAntialias(line.Antialias);
      drawer.Append(screen, line.Color);
    }
    drawer.Flush();
  }
  over_->Draw(*RenderState.MapDevice, area, visible);
}

}  // namespace sq

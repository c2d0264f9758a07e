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

bool IsLine(const TShapeItem& Item) {
  return Item.Kind == TShapeItem::KindPolyline || Item.Kind == TShapeItem::KindPolylineWithSprites;
}

// Thin hard lines go as line strips with the rest; the line drawer makes the others.
bool IsThinLine(const TShapeItem& Item) { return !Item.Antialias && Item.Size <= 1.0; }

bool Hidden(const TShapeItem& Item, const TFrameContext& Context) {
  return Item.MaxScale > 0 && Context.ScaleAtStart > Item.MaxScale;
}

// The sprites' sizes, flags and textures, as icons are built from them.
std::uint64_t SpritesFingerprint(const std::vector<std::int32_t>& Indexes) {
  TFingerprint hasher;
  for (const std::int32_t index : Indexes) {
    hasher.Word(static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
    if (index < 0 || static_cast<std::size_t>(index) >= RenderState.PointSprites.size())
      continue;
    const TPointSprite& sprite = RenderState.PointSprites[index];
    hasher.Word((std::uint64_t{sprite.Width} << 32) | sprite.Height);
    hasher.Word((std::uint64_t{sprite.Flag1} << 8) | sprite.Flag2);
    for (const auto& texture : sprite.Textures)
      hasher.Pointer(texture.get());
  }
  return hasher.Value();
}

// How many of the ascending maximum scales the scale is above: items hide band by band.
std::size_t ZoomBand(const std::vector<double>& MaxScales, double Scale) {
  return static_cast<std::size_t>(std::lower_bound(MaxScales.begin(), MaxScales.end(), Scale) -
                                  MaxScales.begin());
}

template <class T>
void SortUnique(std::vector<T>& Values) {
  std::sort(Values.begin(), Values.end());
  Values.erase(std::unique(Values.begin(), Values.end()), Values.end());
}

template <class Vertex>
gfx::Bounds BoundsOf(const std::vector<Vertex>& Vertices) {
  gfx::Bounds box;
  for (const Vertex& v : Vertices)
    box.Include(v.x, v.y);
  return box;
}

// The item's points as coloured world vertices.
std::vector<gfx::ColoredVertex> ColoredPoints(const TShapeItem& Item, TD3DColor Color) {
  std::vector<gfx::ColoredVertex> vertices;
  for (const auto& p : Item.Points)
    vertices.push_back({static_cast<float>(p.X), static_cast<float>(-p.Y), 0, Color});
  return vertices;
}

PrimitiveType TriangleKind(std::uint8_t Kind) {
  if (Kind == TShapeItem::KindTriangleStrip)
    return PrimitiveType::TriangleStrip;
  if (Kind == TShapeItem::KindTriangleList)
    return PrimitiveType::TriangleList;
  return PrimitiveType::TriangleFan;
}

bool IsTriangleKind(std::uint8_t Kind) {
  return Kind == TShapeItem::KindTriangleStrip || Kind == TShapeItem::KindTriangleList ||
         Kind == TShapeItem::KindTriangleFan;
}

// Calls visit(object index, item, object alpha) for every visible item in drawing order.
template <class Visit>
void ForEachItem(const std::vector<TShapeObjectRef>& Objects, Visit Visitor) {
  for (std::size_t o = 0; o < Objects.size(); ++o)
    for (const TShapeItem& item : Objects[o].Items)
      if (item.Visible)
        Visitor(o, item, Objects[o].Alpha);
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

std::uint64_t IndexedFingerprint(const TMapIndexedShapeLayer& Layer) {
  TFingerprint f;
  f.Word(Layer.Shapes.size());
  for (const TIndexedShape& shape : Layer.Shapes) {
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
  mesh_->Draw(*RenderState.MapDevice, DrawnArea(), [&](const gfx::RetainedMesh::Range& Range) {
    const auto i = static_cast<std::size_t>(Range.tag);
    if (i >= Layer.Shapes.size() || !Layer.Shapes[i].Visible)
      return false;
    if (i >= Bounds.size())
      return true;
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
  std::erase_if(keptShapes, [](const auto& Entry) {
    if (!WeatherMap)
      return true;
    const auto& layers = WeatherMap->Layers;
    return std::find(layers.begin(), layers.end(), Entry.first) == layers.end();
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

bool TShapeGeometry::LookHolds(const std::vector<TShapeObjectRef>& Objects,
                               const TFrameContext& Context) const {
  if (Objects.size() != look_.Alphas.size())
    return false;
  for (std::size_t o = 0; o < Objects.size(); ++o)
    if (Objects[o].Alpha != look_.Alphas[o])
      return false;
  if (ZoomBand(look_.MaxScales, Context.ScaleAtStart) != look_.ZoomBand)
    return false;
  return look_.SpriteIndexes.empty() || (MapUnitsPerPixel() == look_.PixelSpan &&
                                         SpritesFingerprint(look_.SpriteIndexes) == look_.Sprites);
}

void TShapeGeometry::NoteLook(const std::vector<TShapeObjectRef>& Objects,
                              const TFrameContext& Context) {
  TLook look;
  for (const TShapeObjectRef& object : Objects) {
    look.Alphas.push_back(object.Alpha);
    for (const TShapeItem& item : object.Items) {
      if (item.MaxScale > 0)
        look.MaxScales.push_back(item.MaxScale);
      if (item.Kind == TShapeItem::KindSprites)
        look.SpriteIndexes.push_back(item.SpriteIndex);
      else if (item.Kind == TShapeItem::KindPolylineWithSprites)
        look.SpriteIndexes.push_back(DrawPrimitivesState.RadarSiteTexture);
    }
  }
  SortUnique(look.MaxScales);
  SortUnique(look.SpriteIndexes);
  look.ZoomBand = ZoomBand(look.MaxScales, Context.ScaleAtStart);
  if (!look.SpriteIndexes.empty()) {
    look.PixelSpan = MapUnitsPerPixel();
    look.Sprites = SpritesFingerprint(look.SpriteIndexes);
  }
  look_ = std::move(look);
}

void TShapeGeometry::Update(const std::vector<TShapeObjectRef>& Objects, std::uint64_t Generation,
                            const TFrameContext& Context) {
  if (builds_ > 0 && Generation == generation_ && LookHolds(Objects, Context))
    return;
  generation_ = Generation;
  NoteLook(Objects, Context);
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
  auto tag = [](std::size_t Object) { return static_cast<std::int32_t>(Object * 2); };

  // Fills, each under its item's own triangles.
  under_->Begin({VertexFormat::Colored, PrimitiveType::TriangleList});
  std::vector<gfx::ColoredVertex> triangles;
  ForEachItem(Objects, [&](std::size_t O, const TShapeItem& Item, std::int32_t Alpha) {
    triangles.clear();
    if (Item.Fill)
      Item.Fill->AppendTriangles(Alpha, triangles);
    if (!Hidden(Item, Context) && IsTriangleKind(Item.Kind) && Item.Points.size() >= 2) {
      const TD3DColor color = TripleWithAlpha(ItemAlphaByte(Item, Alpha), Item.Color);
      gfx::AppendAsTriangleList(TriangleKind(Item.Kind), ColoredPoints(Item, color), triangles);
    }
    under_->AddRange(triangles, BoundsOf(triangles), tag(O));
  });

  // Icons: the markers of polylines under the lines, sprite items over everything.
  auto addIcon = [&](gfx::RetainedMesh& Mesh, const TSpriteQuad& Quad, std::int32_t RangeTag) {
    Mesh.Begin({VertexFormat::Textured,
                PrimitiveType::TriangleStrip,
                Quad.Texture,
                {Quad.Filter, Quad.Filter}});
    Mesh.AddRange(Quad.Corners, BoundsOf(Quad.Corners), RangeTag);
  };
  TSpriteQuad quad;
  ForEachItem(Objects, [&](std::size_t O, const TShapeItem& Item, std::int32_t Alpha) {
    if (Item.Kind != TShapeItem::KindPolylineWithSprites || Hidden(Item, Context))
      return;
    for (const auto& p : Item.Points)
      if (SpriteIconQuad(DrawPrimitivesState.RadarSiteTexture, ItemAlphaByte(Item, Alpha),
                         Item.Rotation, Item.Color, p.X, p.Y, Item.Size, 0, quad))
        addIcon(*under_, quad, tag(O));
  });

  over_->Begin({VertexFormat::Colored, PrimitiveType::LineStrip});
  ForEachItem(Objects, [&](std::size_t O, const TShapeItem& Item, std::int32_t Alpha) {
    if (!IsLine(Item) || Hidden(Item, Context) || Item.Points.size() < 2)
      return;
    const TD3DColor color = TripleWithAlpha(ItemAlphaByte(Item, Alpha), Item.Color);
    if (IsThinLine(Item)) {
      const auto vertices = ColoredPoints(Item, color);
      over_->AddRange(vertices, BoundsOf(vertices), tag(O));
      return;
    }
    TWideLine line;
    for (const auto& p : Item.Points) {
      line.Points.push_back({static_cast<float>(p.X), static_cast<float>(-p.Y)});
      line.Box.Include(line.Points.back().X, line.Points.back().Y);
    }
    line.Color = color;
    line.Width = static_cast<float>(Item.Size);
    line.Antialias = Item.Antialias;
    line.Object = static_cast<std::int32_t>(O);
    wideLines_.push_back(std::move(line));
  });

  over_->Begin({VertexFormat::Colored, PrimitiveType::PointList});
  ForEachItem(Objects, [&](std::size_t O, const TShapeItem& Item, std::int32_t Alpha) {
    if (Item.Kind != TShapeItem::KindPoints || Hidden(Item, Context) || Item.Size <= 0 ||
        Item.Points.size() < 2)
      return;
    const auto vertices =
        ColoredPoints(Item, TripleWithAlpha(ItemAlphaByte(Item, Alpha), Item.Color));
    over_->AddRange(vertices, BoundsOf(vertices), tag(O));
  });

  ForEachItem(Objects, [&](std::size_t O, const TShapeItem& Item, std::int32_t Alpha) {
    if (Item.Kind != TShapeItem::KindSprites || Hidden(Item, Context) || Item.SpriteIndex < 0)
      return;
    for (const auto& p : Item.Points) {
      if (!SpriteIconQuad(Item.SpriteIndex, ItemAlphaByte(Item, Alpha), Item.Rotation, Item.Color,
                          p.X, p.Y, Item.Size, 0, quad))
        continue;
      addIcon(*over_, quad, static_cast<std::int32_t>(icons_.size() * 2 + 1));
      icons_.push_back({p.X, p.Y, static_cast<std::int32_t>(O)});
    }
  });
  under_->Upload();
  over_->Upload();
}

void TShapeGeometry::DrawMeshes(bool CullPoints, const std::vector<bool>& Shown) const {
  if (!RenderState.MapDevice || !under_)
    return;
  const gfx::Bounds area = DrawnArea();
  auto visible = [&](const gfx::RetainedMesh::Range& Range) {
    if (Range.tag % 2 == 0)
      return static_cast<bool>(Shown[static_cast<std::size_t>(Range.tag / 2)]);
    const TIcon& icon = icons_[static_cast<std::size_t>(Range.tag / 2)];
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

/*
 * Turns the items of shape layers and the outlines of indexed layers into retained meshes, so that
 * a frame which changes nothing draws them again without laying out vertices. The owner calls
 * Update first, which builds only when its comparison with the last build fails, and then draws.
 * For shape layers, Build lays pieces through a TDrawSequence in drawing order, tagging each with
 * its object or icon, and DrawMeshes replays the mesh parts with the wide lines in between. The
 * tags let visibility change from frame to frame without a rebuild. Two maps keyed by layer
 * address keep the geometry between frames.
 */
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
// Pixels between two pieces beyond which their drawing order cannot show.
constexpr double kBatchMarginPixels = 3;

bool IsLine(const TShapeItem& Item) {
  return Item.Kind == TShapeItem::KindPolyline || Item.Kind == TShapeItem::KindPolylineWithSprites;
}

// Thin hard lines go as line strips with the rest; the line drawer makes the others.
bool IsThinLine(const TShapeItem& Item) { return !Item.Antialias && Item.Size <= 1.0; }

// A MaxScale of 0 or less never hides. The comparison is strict, so an item still shows at exactly
// its limit; ZoomBand must treat equality the same way, or crossing a limit would not cause a
// rebuild.
bool Hidden(const TShapeItem& Item, const TFrameContext& Context) {
  return Item.MaxScale > 0 && Context.ScaleAtStart > Item.MaxScale;
}

// The sprites' sizes, flags and textures, as icons are built from them.
std::uint64_t SpritesFingerprint(const std::vector<std::int32_t>& Indexes,
                                 const TFrameContext& Context) {
  TFingerprint hasher;
  for (const std::int32_t index : Indexes) {
    hasher.Word(static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
    // A sprite that cannot be looked up adds only its index. Once it exists its sizes and textures
    // enter the hash too, which changes the value and gets the icons built.
    if (!Context.PointSprites || index < 0 ||
        static_cast<std::size_t>(index) >= Context.PointSprites->size())
      continue;
    const TPointSprite& sprite = (*Context.PointSprites)[index];
    hasher.Word((std::uint64_t{sprite.Width} << 32) | sprite.Height);
    hasher.Word((std::uint64_t{sprite.Flag1} << 8) | sprite.Flag2);
    // Textures count by address: a replaced texture object changes the value, new pixels inside
    // the same object do not.
    for (const auto& texture : sprite.Textures)
      hasher.Pointer(texture.get());
  }
  return hasher.Value();
}

// How many of the ascending maximum scales the scale is above: items hide band by band.
std::size_t ZoomBand(const std::vector<double>& MaxScales, double Scale) {
  // lower_bound counts the limits strictly below the scale. With limits 10 and 20, scale 20 gives
  // band 1 and scale 20.5 gives band 2, the same point at which Hidden starts to hide the second
  // item. The limits must be sorted.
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
  // Map rows grow southwards while world y grows upwards, so y is negated: row 120 becomes y -120.
  // The boxes made by BoundsOf and the area from DrawnArea are in this negated space too.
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
  // Visible is read only while building and LookHolds does not compare it, so a change to it takes
  // effect only when the caller also passes a new generation.
  for (std::size_t o = 0; o < Objects.size(); ++o)
    for (const TShapeItem& item : Objects[o].Items)
      if (item.Visible)
        Visitor(o, item, Objects[o].Alpha);
}

// The area the frame draws into, widened by the cull margin; everything in 3D.
gfx::Bounds DrawnArea(const TFrameContext& Context) {
  const TMapCamera* camera = Context.Camera;
  const gfx::RenderSurface* panel = Context.Panel;
  if (!camera || !panel || !Context.Device || camera->Is3D || panel->Width() <= 0 ||
      panel->Height() <= 0)
    return gfx::Bounds::Everything();
  gfx::Bounds area;
  const TMapExtents& e = camera->Extents;
  // The extents span the panel, but drawing covers the whole back buffer, so the far edges are
  // scaled by the ratio of the two. With Left 0, Right 1000, a panel 1000 wide and a buffer 1200
  // wide, the area reaches to 1200.
  const double right =
      e.Left + (e.Right - e.Left) * Context.Device->BackBufferWidth() / panel->Width();
  const double bottom =
      e.Top - (e.Top - e.Bottom) * Context.Device->BackBufferHeight() / panel->Height();
  const double margin = kCullMarginPixels * MapUnitsPerPixel();
  area.Include(static_cast<float>(e.Left - margin), static_cast<float>(bottom - margin));
  area.Include(static_cast<float>(right + margin), static_cast<float>(e.Top + margin));
  return area;
}

// The keys are bare addresses and do not keep a layer alive. An entry can therefore outlast its
// layer until it is pruned or released.
std::unordered_map<const TMapLayer*, TShapeGeometry> keptShapes;
std::unordered_map<const TMapIndexedShapeLayer*, TIndexedGeometry> keptOutlines;

// Covers geometry addresses, colours and block sizes, not the vertex values: vertices changed in
// place with equal counts leave the result unchanged. Visible is left out on purpose of cost,
// since Draw reads it every frame.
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
  // Testing mesh_ as well makes the first call build whatever value the fingerprint has.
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
        // A command reaching past the block's vertices is skipped, because the copy below would
        // read beyond the end: start 90 with 20 vertices does not fit into 100.
        if (first + count > colored.size())
          continue;
        vertices.assign(colored.begin() + static_cast<std::ptrdiff_t>(first),
                        colored.begin() + static_cast<std::ptrdiff_t>(first + count));
        mesh_->Begin({VertexFormat::Colored, command.PrimitiveType});
        // The tag is the shape's index in the layer, by which Draw finds its Visible flag and its
        // bounds.
        mesh_->AddRange(vertices, BoundsOf(vertices), static_cast<std::int32_t>(i));
      }
    }
  }
  mesh_->Upload();
}

void TIndexedGeometry::Draw(const TMapIndexedShapeLayer& Layer,
                            const std::vector<TMapExtents>& Bounds,
                            const TFrameContext& Context) const {
  if (!mesh_ || !Context.Device || !Context.Camera)
    return;
  const TMapExtents& view = Context.Camera->Extents;
  mesh_->Draw(*Context.Device, DrawnArea(Context), [&](const gfx::RetainedMesh::Range& Range) {
    const auto i = static_cast<std::size_t>(Range.tag);
    if (i >= Layer.Shapes.size() || !Layer.Shapes[i].Visible)
      return false;
    // Bounds runs parallel to Layer.Shapes. A shape without an entry cannot be tested, so it is
    // drawn.
    if (i >= Bounds.size())
      return true;
    const TMapExtents& b = Bounds[i];
    // The bounds hold rows and the view holds upward y, hence the signs. Bounds with Top 100 and
    // Bottom 200 against a view from -150 down to -400 pass, as -100 >= -400 and -200 <= -150.
    // Touching edges count as visible.
    return -b.Top >= view.Bottom && -b.Bottom <= view.Top && b.Left <= view.Right &&
           b.Right >= view.Left;
  });
}

// Creates an empty geometry on the first request. The reference stays valid while other layers are
// added, but ends when the entry is pruned or released.
TShapeGeometry& KeptShapeGeometry(const TMapLayer& Layer) { return keptShapes[&Layer]; }

TIndexedGeometry& KeptIndexedGeometry(const TMapIndexedShapeLayer& Layer) {
  return keptOutlines[&Layer];
}

void PruneKeptGeometry() {
  // Without a map every shape entry goes. The outline entries are not touched here; they stay
  // until ReleaseKeptGeometry.
  std::erase_if(keptShapes, [](const auto& Entry) {
    return !WeatherMap || WeatherMap->SlotOf(Entry.first) < 0;
  });
}

void ReleaseKeptGeometry() {
  keptShapes.clear();
  keptOutlines.clear();
}

std::uint8_t ItemAlphaByte(const TShapeItem& Item, std::int32_t LayerOpacity) {
  // Both opacities are in thousandths and multiply: layer 500 with item 800 gives 0.4 * 255 = 102.
  // Clamping comes before the cast, since converting a double outside the byte's range is
  // undefined.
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
  // Comparing bands instead of scales keeps the mesh while zooming between two limits, where the
  // set of hidden items stays the same.
  if (ZoomBand(look_.MaxScales, Context.ScaleAtStart) != look_.ZoomBand)
    return false;
  // Icon quads are laid out for one pixel size, so with sprites any change of the map units per
  // pixel forces a rebuild. Without sprites this check is skipped.
  return look_.SpriteIndexes.empty() ||
         (MapUnitsPerPixel() == look_.PixelSpan &&
          SpritesFingerprint(look_.SpriteIndexes, Context) == look_.Sprites);
}

void TShapeGeometry::NoteLook(const std::vector<TShapeObjectRef>& Objects,
                              const TFrameContext& Context) {
  TLook look;
  for (const TShapeObjectRef& object : Objects) {
    look.Alphas.push_back(object.Alpha);
    for (const TShapeItem& item : object.Items) {
      // Items that are not Visible are noted as well; at worst that causes a rebuild which changes
      // nothing.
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
    look.Sprites = SpritesFingerprint(look.SpriteIndexes, Context);
  }
  look_ = std::move(look);
}

void TShapeGeometry::Update(const std::vector<TShapeObjectRef>& Objects, std::uint64_t Generation,
                            const TFrameContext& Context) {
  // The generation stands for the items' content, which is not compared here: the caller must pass
  // a different number whenever points, colours or flags of an item change.
  if (builds_ > 0 && Generation == generation_ && LookHolds(Objects, Context))
    return;
  generation_ = Generation;
  NoteLook(Objects, Context);
  Build(Objects, Context);
}

namespace {

// One piece of an item waiting for the flush: its part state, vertices and range tag.
struct TWaitingPiece {
  gfx::PartState State;
  // Only one of the two vertex lists is filled, the one that State.format names.
  std::vector<gfx::ColoredVertex> Colored;
  std::vector<gfx::TexturedVertex> Textured;
  std::int32_t Tag = 0;
};

// Lays pieces into the mesh in the order immediate drawing shows them: batched pieces wait for
// Flush; a piece drawn at once (a wide line) comes after the parts laid so far and before the
// pieces still waiting, which therefore start a part of their own.
class TDrawSequence {
public:
  // Pieces still waiting when the sequence is destroyed are lost, so its user must finish with
  // Flush.
  explicit TDrawSequence(gfx::RetainedMesh& Mesh) : mesh_(Mesh) {}

  void Batch(TWaitingPiece Piece) { waiting_.push_back(std::move(Piece)); }
  void Flush() {
    for (const TWaitingPiece& piece : waiting_) {
      // Only the first piece after a wide line is forced into a new part; those following it may
      // join that part again.
      mesh_.Begin(piece.State, separate_);
      separate_ = false;
      if (piece.State.format == VertexFormat::Textured)
        mesh_.AddRange(piece.Textured, BoundsOf(piece.Textured), piece.Tag);
      else
        mesh_.AddRange(piece.Colored, BoundsOf(piece.Colored), piece.Tag);
    }
    waiting_.clear();
  }
  // The number of parts that a piece drawn now comes after.
  std::size_t DrawnAtOnce() {
    // Does not flush. With two parts laid and a thin line waiting, a wide line gets 2: it is drawn
    // after parts 0 and 1, and the thin line later opens part 2, above it.
    separate_ = true;
    return mesh_.Parts().size();
  }

private:
  gfx::RetainedMesh& mesh_;
  std::vector<TWaitingPiece> waiting_;
  bool separate_ = false;
};

TWaitingPiece ColoredPiece(PrimitiveType Type, std::vector<gfx::ColoredVertex> Vertices,
                           std::int32_t Tag) {
  return {{VertexFormat::Colored, Type}, std::move(Vertices), {}, Tag};
}

TWaitingPiece IconPiece(const TSpriteQuad& Quad, std::int32_t Tag) {
  return {{VertexFormat::Textured,
           PrimitiveType::TriangleStrip,
           Quad.Texture,
           {Quad.Filter, Quad.Filter}},
          {},
          Quad.Corners,
          Tag};
}

}  // namespace

void TShapeGeometry::Build(const std::vector<TShapeObjectRef>& Objects,
                           const TFrameContext& Context) {
  ++builds_;
  objectCount_ = Objects.size();
  mesh_ = std::make_unique<gfx::RetainedMesh>();
  wideLines_.clear();
  icons_.clear();
  // Even tags name an object, odd ones an icon: object 3 gives 6, icon 3 gives 7. DrawMeshes
  // halves the tag to get the index back.
  auto tag = [](std::size_t Object) { return static_cast<std::int32_t>(Object * 2); };
  TDrawSequence sequence(*mesh_);
  TSpriteQuad quad;
  ForEachItem(Objects, [&](std::size_t O, const TShapeItem& Item, std::int32_t Alpha) {
    std::vector<gfx::ColoredVertex> fill;
    if (Item.Fill)
      Item.Fill->AppendTriangles(Alpha, fill);
    if (!fill.empty()) {  // drawn at once, above what waits
      sequence.Batch(ColoredPiece(PrimitiveType::TriangleList, std::move(fill), tag(O)));
      sequence.Flush();
    }
    // The fill is already laid at this point, so MaxScale hides an item's lines, points and icons
    // but not its fill.
    if (Hidden(Item, Context))
      return;
    const std::uint8_t alpha = ItemAlphaByte(Item, Alpha);
    const TD3DColor color = TripleWithAlpha(alpha, Item.Color);
    if (Item.Kind == TShapeItem::KindPolylineWithSprites) {
      for (const auto& p : Item.Points)
        if (SpriteIconQuad(Context, DrawPrimitivesState.RadarSiteTexture, alpha, Item.Rotation,
                           Item.Color, p.X, p.Y, Item.Size, 0, quad))
          sequence.Batch(IconPiece(quad, tag(O)));
      sequence.Flush();  // the markers lie under the line
    }
    if (IsLine(Item) && Item.Points.size() >= 2) {
      if (IsThinLine(Item)) {
        sequence.Batch(ColoredPiece(PrimitiveType::LineStrip, ColoredPoints(Item, color), tag(O)));
        return;
      }
      // Wide lines stay out of the mesh because the line drawer works on screen points, which
      // DrawWideLines projects anew each frame.
      TWideLine line;
      for (const auto& p : Item.Points) {
        line.Points.push_back({static_cast<float>(p.X), static_cast<float>(-p.Y)});
        line.Box.Include(line.Points.back().X, line.Points.back().Y);
      }
      line.Color = color;
      line.Width = static_cast<float>(Item.Size);
      line.Antialias = Item.Antialias;
      line.Object = static_cast<std::int32_t>(O);
      // Parts are only ever added, so these numbers never decrease along wideLines_; DrawMeshes
      // relies on that to find its runs.
      line.Part = sequence.DrawnAtOnce();
      wideLines_.push_back(std::move(line));
    } else if (Item.Kind == TShapeItem::KindPoints && Item.Size > 0 && Item.Points.size() >= 2) {
      sequence.Batch(ColoredPiece(PrimitiveType::PointList, ColoredPoints(Item, color), tag(O)));
    } else if (Item.Kind == TShapeItem::KindSprites && Item.SpriteIndex >= 0) {
      for (const auto& p : Item.Points) {
        if (!SpriteIconQuad(Context, Item.SpriteIndex, alpha, Item.Rotation, Item.Color, p.X, p.Y,
                            Item.Size, 0, quad))
          continue;
        // The tag takes the index that the next line fills. An icon without a quad was skipped
        // before both, which keeps tags and icons_ in step.
        sequence.Batch(IconPiece(quad, static_cast<std::int32_t>(icons_.size() * 2 + 1)));
        icons_.push_back({p.X, p.Y, static_cast<std::int32_t>(O)});
      }
    } else if (IsTriangleKind(Item.Kind)) {
      std::vector<gfx::ColoredVertex> triangles;
      // Strips and fans become separate triangles, so that neighbouring pieces do not connect when
      // they share a part: a strip of 5 points becomes 3 triangles with 9 vertices.
      gfx::AppendAsTriangleList(TriangleKind(Item.Kind), ColoredPoints(Item, color), triangles);
      sequence.Batch(ColoredPiece(PrimitiveType::TriangleList, std::move(triangles), tag(O)));
    }
  });
  sequence.Flush();
  mesh_->Upload();
}

void TShapeGeometry::DrawWideLines(std::size_t First, std::size_t End, const gfx::Bounds& Area,
                                   const std::vector<bool>& Shown,
                                   const TFrameContext& Context) const {
  // Context.Device is used below without a test; DrawMeshes, the caller, has already checked it.
  if (!Context.MapLineInterface || !Context.MapLineInterface->Line)
    return;
  gfx::LineDrawer& drawer = *Context.MapLineInterface->Line;
  const TMapLineInterface& lines = *Context.MapLineInterface;
  const Viewport viewport = Context.Device->GetViewport();
  std::vector<gfx::ScreenPoint> screen;
  for (std::size_t i = First; i < End; ++i) {
    const TWideLine& line = wideLines_[i];
    if (!Shown[static_cast<std::size_t>(line.Object)] || !line.Box.Meets(Area))
      continue;
    screen.clear();
    for (const auto& p : line.Points) {
      const Vec3 s = Project({p.X, p.Y, 0}, viewport, lines.Projection, lines.View, lines.World);
      screen.push_back({s.x, s.y});
    }
    drawer.SetWidth(line.Width);
    drawer.SetAntialias(line.Antialias);
    drawer.Append(screen, line.Color);
  }
  // The lines must be out before the caller goes on to the next mesh parts, which belong above
  // them.
  drawer.Flush();
}

void TShapeGeometry::DrawMeshes(bool CullPoints, const std::vector<bool>& Shown,
                                const TFrameContext& Context) const {
  if (!Context.Device || !mesh_)
    return;
  const gfx::Bounds area = DrawnArea(Context);
  auto visible = [&](const gfx::RetainedMesh::Range& Range) {
    // Shown needs an entry for every object of the last build, as it is indexed without a range
    // check.
    if (Range.tag % 2 == 0)
      return static_cast<bool>(Shown[static_cast<std::size_t>(Range.tag / 2)]);
    const TIcon& icon = icons_[static_cast<std::size_t>(Range.tag / 2)];
    // CullPoints concerns only these icons. The markers of a polyline carry even tags and follow
    // their object alone.
    return Shown[static_cast<std::size_t>(icon.Object)] &&
           (!CullPoints || PointStrictlyInView(Context, icon.X, icon.Row));
  };
  // Pieces that lie this far apart share no pixel: a thin line's pixels lie within a pixel of
  // its points, a fill's, a point's and an icon's within their boxes.
  const auto margin = static_cast<float>(kBatchMarginPixels * MapUnitsPerPixel());
  // The parts up to each run of wide lines, then the lines of that run.
  std::size_t drawnParts = 0;
  // With wide lines at parts 2, 2 and 5, this draws parts 0 and 1, the first two lines, parts 2 to
  // 4, then the third line. The call after the loop draws part 5 onwards, or everything when there
  // are no wide lines.
  for (std::size_t first = 0; first < wideLines_.size();) {
    const std::size_t part = wideLines_[first].Part;
    std::size_t end = first;
    while (end < wideLines_.size() && wideLines_[end].Part == part)
      ++end;
    mesh_->DrawBatched(*Context.Device, area, margin, visible, drawnParts, part);
    drawnParts = part;
    DrawWideLines(first, end, area, Shown, Context);
    first = end;
  }
  mesh_->DrawBatched(*Context.Device, area, margin, visible, drawnParts);
}

}  // namespace sq

#pragma once
// The geometry of shape items kept from frame to frame: built when the items, their alphas or
// what their look depends on (the zoom band of their maximum scales, the pixel size of icons)
// change, and drawn in a few calls per primitive kind, leaving out items off view.
//
// The pieces are drawn in the order that drawing the items one by one through the shared vertex
// processor gives: batched pieces (thin lines, points, icons, triangle items) wait for the next
// flush, which a fill (drawn at once, above what waits), the markers of a polyline with sprites
// (below its line) or the layer's end brings; wide or antialiased lines are drawn at once, below
// what still waits. Labels are queued every frame.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/frame.h"
#include "engine/map_line.h"
#include "engine/map_types.h"
#include "gfx/retained_mesh.h"

namespace sq {

// One shape object as a layer hands it over: its items and its alpha (0..1000).
struct TShapeObjectRef {
  std::span<const TShapeItem> Items;
  std::int32_t Alpha = 1000;
};

class TShapeGeometry {
public:
  // Builds the geometry again when the objects' content or look differs from the last build:
  // their generation (the owner's stamp of their content, see NextObjectsGeneration), their
  // alphas, the zoom band of their items' maximum scales, and for sprite icons the pixel size
  // and the sprites. Nothing else of the objects is read unless they are built.
  void Update(const std::vector<TShapeObjectRef>& Objects, std::uint64_t Generation,
              const TFrameContext& Context);
  // Draws the geometry of the objects for which ObjectShown(index) holds; with CullPoints the
  // icons whose point is not strictly inside the view are left out.
  template <class ObjectShown>
  void Draw(bool CullPoints, ObjectShown Shown, const TFrameContext& Context) const;

  // Times the geometry was built (for tests and benchmarks).
  std::uint64_t Builds() const { return builds_; }

private:
  // What the built geometry depends on beyond the objects' generation.
  struct TLook {
    std::vector<std::int32_t> Alphas;         // of each object
    std::vector<double> MaxScales;            // the items' distinct maximum scales, ascending
    std::size_t ZoomBand = 0;                 // how many of them the scale is above
    std::vector<std::int32_t> SpriteIndexes;  // the sprites of icons, ascending; none: no icons
    double PixelSpan = 0;                     // with icons: map units per pixel
    std::uint64_t Sprites = 0;                // with icons: fingerprint of their sprites
  };
  bool LookHolds(const std::vector<TShapeObjectRef>& Objects, const TFrameContext& Context) const;
  void NoteLook(const std::vector<TShapeObjectRef>& Objects, const TFrameContext& Context);
  struct TWideLine {
    std::vector<TMapLineInterface::TLinePoint> Points;  // world units
    gfx::Bounds Box;
    gfx::DeviceColor Color = 0;
    float Width = 1;
    bool Antialias = false;
    std::int32_t Object = 0;
    std::size_t Part = 0;  // mesh parts drawn before the line
  };
  // An icon of a sprite item, which the point cull tests by its point.
  struct TIcon {
    double X = 0, Row = 0;
    std::int32_t Object = 0;
  };
  void Build(const std::vector<TShapeObjectRef>& Objects, const TFrameContext& Context);
  void DrawMeshes(bool CullPoints, const std::vector<bool>& Shown,
                  const TFrameContext& Context) const;
  // The wide lines First up to End, through the line drawer in one call.
  void DrawWideLines(std::size_t First, std::size_t End, const gfx::Bounds& Area,
                     const std::vector<bool>& Shown, const TFrameContext& Context) const;

  std::uint64_t generation_ = 0;
  TLook look_;
  std::uint64_t builds_ = 0;
  std::size_t objectCount_ = 0;
  // Range tags: an object's index times two, or an index into icons_ times two plus one.
  std::unique_ptr<gfx::RetainedMesh> mesh_;
  std::vector<TWideLine> wideLines_;  // in drawing order
  std::vector<TIcon> icons_;
  mutable std::vector<bool> shown_;
};

// The pre-built outlines of an indexed shape layer gathered into one retained mesh: built when
// the shapes' geometry or colours change, drawn in one call per primitive kind, each shape
// still culled by its bounds and left out while not Visible.
class TIndexedGeometry {
public:
  void Update(const TMapIndexedShapeLayer& Layer);
  // Bounds: one per shape (map columns and rows); a shape is drawn when they meet or touch the
  // view. A shape past the end of Bounds (the counties' one shape of all their strips) has none;
  // every strip of every shape is also left out when its own box lies off the drawn area.
  void Draw(const TMapIndexedShapeLayer& Layer, const std::vector<TMapExtents>& Bounds,
            const TFrameContext& Context) const;
  std::uint64_t Builds() const { return builds_; }

private:
  std::uint64_t fingerprint_ = 0;
  std::uint64_t builds_ = 0;
  std::unique_ptr<gfx::RetainedMesh> mesh_;
};

// The kept geometry of each layer, made on first use.
TShapeGeometry& KeptShapeGeometry(const TMapLayer& Layer);
TIndexedGeometry& KeptIndexedGeometry(const TMapIndexedShapeLayer& Layer);
// Drops the kept geometry of shape layers no longer in WeatherMap (after each frame).
void PruneKeptGeometry();
// Drops all kept geometry (before the device goes).
void ReleaseKeptGeometry();

// Round(LayerOpacity x Opacity / 1000 / 1000 x 255): the alpha byte of an item.
std::uint8_t ItemAlphaByte(const TShapeItem& Item, std::int32_t LayerOpacity);

template <class ObjectShown>
void TShapeGeometry::Draw(bool CullPoints, ObjectShown Shown, const TFrameContext& Context) const {
  shown_.assign(objectCount_, false);
  for (std::size_t o = 0; o < objectCount_; ++o)
    shown_[o] = Shown(o);
  DrawMeshes(CullPoints, shown_, Context);
}

}  // namespace sq

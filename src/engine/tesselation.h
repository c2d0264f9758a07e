#pragma once
// Filled polygons (concave, self-intersecting, with holes) cut into triangles by the GLU
// tessellator with the odd winding rule. The result is kept as GL output primitives (triangle
// lists, strips and fans in map coordinates) that are replayed every frame or copied once into
// static geometry. Output vertices take the colour of the input vertex at the same position.
//
// One tessellation runs at a time (the vertex stores are shared by every tessellator): from
// BeginTesselation to EndTesselation or BuildStaticGeometry. Calling order: BeginTesselation,
// BeginPolygon, per contour BeginContour / AddVertex or AddContour / EndContour, EndPolygon, then
// EndTesselation (and Draw every frame) or BuildStaticGeometry.

#include <cstdint>
#include <vector>

#include "foundations/colors.h"
#include "gfx/device_types.h"

class GLUtesselator;

namespace sq {

class TStaticVertexProcessor;
class TVertexProcessor;

struct TTessPoint {
  double X = 0, Y = 0;
  friend bool operator==(const TTessPoint&, const TTessPoint&) = default;
};

struct TPolygonTesselatorOutputPrimitive {
  std::vector<TTessPoint> Vertices;  // map column and row
  int Kind = 0;                      // GL primitive: 4 triangles, 5 strip, 6 fan
};
using TPolygonTesselatorOutputPrimitiveArray = std::vector<TPolygonTesselatorOutputPrimitive>;

struct TPolygonTesselatorColorVertex {
  double X = 0, Y = 0;
  TD3DColor Color = 0;
};
using TPolygonTesselatorColorVertices = std::vector<TPolygonTesselatorColorVertex>;

constexpr int GLU_TESS_WINDING_ODD_RULE = 100130;

class TPolygonTesselator {
public:
  TPolygonTesselator(TD3DColor ADefaultColor, int AWindingRule);
  ~TPolygonTesselator();
  TPolygonTesselator(const TPolygonTesselator&) = delete;
  TPolygonTesselator& operator=(const TPolygonTesselator&) = delete;

  void BeginTesselation();
  void BeginPolygon();
  void BeginContour();
  // With MakeDefault the colour also becomes DefaultColor.
  void AddVertex(TD3DColor Color, bool MakeDefault, double X, double Y, double Z);
  void AddContour(const TPolygonTesselatorColorVertices& Vertices);
  void EndContour();
  // GLU runs the callbacks here and fills Output.
  void EndPolygon();
  // The receiver of BuildStaticGeometry.
  void SetVertexProcessor(TStaticVertexProcessor* ATarget) { Target = ATarget; }
  // Copies Output into Target with the stored vertex colours (a vertex without one keeps the
  // colour set last), then ends the tessellation; the object is inactive afterwards.
  void BuildStaticGeometry();
  // Output as one triangle list in world coordinates (row as -Y), each vertex in its stored
  // colour (one without keeps the colour before it, at first DefaultColor), strips and fans cut
  // into triangles of the same facing, triangles without area left out; then ends the
  // tessellation as BuildStaticGeometry does.
  std::vector<gfx::ColoredVertex> BuildTriangles();
  // Replays Output through Processor and flushes it: each vertex in its stored colour, else
  // DefaultColor, with the alpha scaled by Opacity (0..1000).
  void Draw(TVertexProcessor& Processor, std::int32_t Opacity);
  // What Draw draws, as separate triangles in Output's order (strips and fans taken apart with
  // their winding kept, triangles without area left out), appended to Triangles (world units:
  // rows negated).
  void AppendTriangles(std::int32_t Opacity, std::vector<gfx::ColoredVertex>& Triangles) const;
  // Deletes the GLU handle and empties the vertex stores; Output stays drawable.
  void EndTesselation();
  void ReleaseTesselator();

  // The colour an output vertex at (X, Y) takes: the last input vertex at exactly that position,
  // else Fallback.
  static TD3DColor StoredColorAt(double X, double Y, TD3DColor Fallback);
  static bool FindStoredColor(double X, double Y, TD3DColor& Color);

  bool Active = false;
  GLUtesselator* TessHandle = nullptr;
  TStaticVertexProcessor* Target = nullptr;
  TD3DColor DefaultColor = 0;
  int WindingRule = GLU_TESS_WINDING_ODD_RULE;
  TPolygonTesselatorOutputPrimitiveArray Output;
};

}  // namespace sq

#include "engine/tesselation.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "engine/vertex_processor.h"
#include "foundations/globals.h"
#include "gfx/retained_mesh.h"

namespace sq {

namespace {

using TTessCoord = std::array<GLdouble, 3>;

// GLU hands back the vertex data pointers given to gluTessVertex during gluTessEndPolygon, so
// every store keeps its entries in place as it grows (a deque never moves its elements).
std::deque<TTessCoord> TessVertexStore;
std::deque<TTessCoord> TessCombineStore;
std::deque<std::vector<TTessCoord>> TessContourBuffer;

// TessColorStore: the colour of the last input vertex at each exact position. Keys are the bit
// patterns of the coordinates with -0 folded into +0, so equal Doubles share a key.
struct PositionKey {
  std::uint64_t X, Y;
  bool operator==(const PositionKey&) const = default;
};
struct PositionHash {
  std::size_t operator()(const PositionKey& K) const {
    return std::hash<std::uint64_t>()(K.X * 0x9E3779B97F4A7C15ull ^ K.Y);
  }
};
std::unordered_map<PositionKey, TD3DColor, PositionHash> TessColorStore;

PositionKey KeyOf(double X, double Y) {
  return {std::bit_cast<std::uint64_t>(X + 0.0), std::bit_cast<std::uint64_t>(Y + 0.0)};
}

// A vertex with no position (a NaN from a bad download) is left out: GLU would carry the NaN into
// the triangles. Infinite coordinates GLU clamps itself and reports.
bool IsNaNPoint(double X, double Y, double Z) {
  return std::isnan(X) || std::isnan(Y) || std::isnan(Z);
}

void StoreColor(double X, double Y, TD3DColor Color) { TessColorStore[KeyOf(X, Y)] = Color; }

// The tessellator whose GLU handle may still read the stores. Emptying them under it would leave
// GLU with dangling vertex pointers, so a second tessellator never empties them meanwhile.
const TPolygonTesselator* runningTesselation = nullptr;

void EmptyVertexStores(const TPolygonTesselator* Caller) {
  if (runningTesselation && runningTesselation != Caller)
    return;
  TessVertexStore.clear();
  TessColorStore.clear();
  TessContourBuffer.clear();
  TessCombineStore.clear();
}

// GLU starts a polygon of its own, without polygon data, when a contour or vertex arrives
// outside one; its primitives have nowhere to go and are dropped.
void GLAPIENTRY TessBeginData(GLenum Type, void* PolygonData) {
  if (!PolygonData)
    return;
  auto& output = *static_cast<TPolygonTesselatorOutputPrimitiveArray*>(PolygonData);
  output.push_back({{}, static_cast<int>(Type)});
}

void GLAPIENTRY TessVertexData(void* VertexData, void* PolygonData) {
  if (!PolygonData || !VertexData)
    return;
  auto& output = *static_cast<TPolygonTesselatorOutputPrimitiveArray*>(PolygonData);
  if (output.empty())
    return;
  const auto* coord = static_cast<const GLdouble*>(VertexData);
  output.back().Vertices.push_back({coord[0], coord[1]});
}

void GLAPIENTRY TessCombine(GLdouble Coords[3], void* [4], GLfloat[4], void** DataOut) {
  TessCombineStore.push_back({Coords[0], Coords[1], Coords[2]});
  *DataOut = TessCombineStore.back().data();
}

// The user sees GLU's own text in a message box; the tessellation goes on as far as GLU does.
void GLAPIENTRY TessError(GLenum ErrorNumber) {
  const auto* text = reinterpret_cast<const char*>(gluErrorString(ErrorNumber));
  ShowMessage(text ? text : "GLU tessellation error " + std::to_string(ErrorNumber));
}

gfx::PrimitiveType PrimitiveOf(int Kind) {
  if (Kind == 4)
    return gfx::PrimitiveType::TriangleList;
  if (Kind == 5)
    return gfx::PrimitiveType::TriangleStrip;
  return gfx::PrimitiveType::TriangleFan;
}

// Appends the triangles of a GLU primitive to a triangle list, leaving out those without area.
// GLU's fan of a ring that repeats its first point (as every shapefile ring does) ends in such a
// triangle. It draws no pixel, but Mesa's software rasteriser takes a list of exactly three
// triangles whose last has no area for a rectangle it recognises, and draws nothing at all when
// the first two are not that rectangle: a filled square ring of five points vanished with it.
void AppendSolidTriangles(gfx::PrimitiveType Type, const std::vector<gfx::ColoredVertex>& Vertices,
                          std::vector<gfx::ColoredVertex>& Triangles) {
  std::vector<gfx::ColoredVertex> all;
  gfx::AppendAsTriangleList(Type, Vertices, all);
  for (std::size_t t = 0; t + 3 <= all.size(); t += 3) {
    const gfx::ColoredVertex &a = all[t], &b = all[t + 1], &c = all[t + 2];
    const double area =
        (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
    if (area != 0)
      Triangles.insert(Triangles.end(), {a, b, c});
  }
}

// Round(Opacity / 1000 x (a / 255) x 255), halves to even.
TD3DColor ScaleAlpha(TD3DColor Color, std::int32_t Opacity) {
  const double alpha = std::nearbyint(Opacity / 1000.0 * ((Color >> 24) / 255.0) * 255.0);
  const auto byte = static_cast<TD3DColor>(std::clamp(alpha, 0.0, 255.0));
  return (Color & 0x00FFFFFFu) | (byte << 24);
}

template <typename Callback>
void Register(GLUtesselator* Handle, GLenum Which, Callback Function) {
  gluTessCallback(Handle, Which, reinterpret_cast<_GLUfuncptr>(Function));
}

}  // namespace

TPolygonTesselator::TPolygonTesselator(TD3DColor ADefaultColor, int AWindingRule)
    : DefaultColor(ADefaultColor), WindingRule(AWindingRule) {
  EmptyVertexStores(this);
}

TPolygonTesselator::~TPolygonTesselator() { ReleaseTesselator(); }

void TPolygonTesselator::BeginTesselation() {
  ReleaseTesselator();
  Active = true;
  EmptyVertexStores(this);
  TessHandle = gluNewTess();
  if (!TessHandle)
    return;
  runningTesselation = this;
  gluTessNormal(TessHandle, 0, 0, 1);
  gluTessProperty(TessHandle, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  Register(TessHandle, GLU_TESS_BEGIN_DATA, TessBeginData);
  Register(TessHandle, GLU_TESS_VERTEX_DATA, TessVertexData);
  Register(TessHandle, GLU_TESS_ERROR, TessError);
  Register(TessHandle, GLU_TESS_COMBINE, TessCombine);
}

void TPolygonTesselator::BeginPolygon() {
  if (!TessHandle)
    return;
  Output.clear();
  gluTessBeginPolygon(TessHandle, &Output);
}

void TPolygonTesselator::BeginContour() {
  if (TessHandle)
    gluTessBeginContour(TessHandle);
}

void TPolygonTesselator::AddVertex(TD3DColor Color, bool MakeDefault, double X, double Y,
                                   double Z) {
  if (!TessHandle || !Active || IsNaNPoint(X, Y, Z))
    return;
  if (MakeDefault)
    DefaultColor = Color;
  TessVertexStore.push_back({X, Y, Z});
  StoreColor(X, Y, Color);
  gluTessVertex(TessHandle, TessVertexStore.back().data(), TessVertexStore.back().data());
}

void TPolygonTesselator::AddContour(const TPolygonTesselatorColorVertices& Vertices) {
  if (!TessHandle)
    return;
  auto& buffer = TessContourBuffer.emplace_back(Vertices.size());
  for (std::size_t i = 0; i < Vertices.size(); ++i) {
    const auto& v = Vertices[i];
    if (IsNaNPoint(v.X, v.Y, 0))
      continue;
    TessVertexStore.push_back({v.X, v.Y, 1.0});
    buffer[i] = {v.X, v.Y, 1.0};
    StoreColor(v.X, v.Y, v.Color);
    gluTessVertex(TessHandle, buffer[i].data(), buffer[i].data());
  }
}

void TPolygonTesselator::EndContour() {
  if (TessHandle && Active)
    gluTessEndContour(TessHandle);
}

void TPolygonTesselator::EndPolygon() {
  if (TessHandle && Active)
    gluTessEndPolygon(TessHandle);
}

void TPolygonTesselator::BuildStaticGeometry() {
  if (Output.empty() || !Target || !Active)
    return;
  for (const auto& primitive : Output) {
    Target->BeginBatch(PrimitiveOf(primitive.Kind), gfx::VertexFormat::Colored);
    for (const auto& v : primitive.Vertices) {
      if (TD3DColor color; FindStoredColor(v.X, v.Y, color))
        Target->SetColor(color);
      Target->AddVertex(v.X, -v.Y, 0);
    }
    Target->EndBatch();
  }
  Active = false;
  // The parser never ends these tessellations itself: release the GLU handle here so repeated
  // parses do not pile up tessellator objects.
  ReleaseTesselator();
}

std::vector<gfx::ColoredVertex> TPolygonTesselator::BuildTriangles() {
  std::vector<gfx::ColoredVertex> triangles;
  if (!Active)
    return triangles;
  TD3DColor color = DefaultColor;
  std::vector<gfx::ColoredVertex> corners;
  for (const auto& primitive : Output) {
    corners.clear();
    for (const auto& v : primitive.Vertices) {
      FindStoredColor(v.X, v.Y, color);
      corners.push_back({static_cast<float>(v.X), static_cast<float>(-v.Y), 0, color});
    }
    AppendSolidTriangles(PrimitiveOf(primitive.Kind), corners, triangles);
  }
  Active = false;
  ReleaseTesselator();
  return triangles;
}

void TPolygonTesselator::Draw(TVertexProcessor& Processor, std::int32_t Opacity) {
  if (Output.empty() || !Active)
    return;
  for (const auto& primitive : Output) {
    Processor.BeginBatch(PrimitiveOf(primitive.Kind), gfx::VertexFormat::Colored);
    for (const auto& v : primitive.Vertices) {
      Processor.SetColor(ScaleAlpha(StoredColorAt(v.X, v.Y, DefaultColor), Opacity));
      Processor.AddColoredVertex(v.X, -v.Y, 0);
    }
    Processor.EndBatch();
  }
  Processor.Flush();
}

void TPolygonTesselator::AppendTriangles(std::int32_t Opacity,
                                         std::vector<gfx::ColoredVertex>& Triangles) const {
  if (Output.empty() || !Active)
    return;
  std::vector<gfx::ColoredVertex> vertices;
  for (const auto& primitive : Output) {
    vertices.clear();
    for (const auto& v : primitive.Vertices)
      vertices.push_back({static_cast<float>(v.X), static_cast<float>(-v.Y), 0,
                          ScaleAlpha(StoredColorAt(v.X, v.Y, DefaultColor), Opacity)});
    AppendSolidTriangles(PrimitiveOf(primitive.Kind), vertices, Triangles);
  }
}

void TPolygonTesselator::EndTesselation() { ReleaseTesselator(); }

void TPolygonTesselator::ReleaseTesselator() {
  if (!TessHandle)
    return;
  gluDeleteTess(TessHandle);
  TessHandle = nullptr;
  EmptyVertexStores(this);
  if (runningTesselation == this)
    runningTesselation = nullptr;
}

bool TPolygonTesselator::FindStoredColor(double X, double Y, TD3DColor& Color) {
  if (TessColorStore.empty() || std::isnan(X) || std::isnan(Y))
    return false;
  const auto found = TessColorStore.find(KeyOf(X, Y));
  if (found == TessColorStore.end())
    return false;
  Color = found->second;
  return true;
}

TD3DColor TPolygonTesselator::StoredColorAt(double X, double Y, TD3DColor Fallback) {
  TD3DColor color = Fallback;
  FindStoredColor(X, Y, color);
  return color;
}

}  // namespace sq

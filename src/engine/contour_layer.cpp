#include "engine/contour_layer.h"

#include <cmath>

#include "engine/draw_primitives.h"
#include "engine/frame_layers.h"
#include "engine/render.h"
#include "foundations/numbers.h"

namespace sq {

namespace {

// Labels of one frame: at most this many, one per this many segments of a level.
constexpr std::size_t kMaxLabels = 300;
constexpr std::size_t kSegmentsPerLabel = 40;

gfx::DeviceColor ContourColor(const TImageAnimatedRasterLayer& Layer, std::uint8_t Alpha) {
  const TColor color = Layer.Contours.empty() ? 0xFFFFFF : Layer.Contours.front().Color;
  // Settings colours are Windows colours: red in the low byte.
  return gfx::MakeDeviceColor(Alpha, std::uint8_t(color), std::uint8_t(color >> 8),
                              std::uint8_t(color >> 16));
}

}  // namespace

bool ContourLayerShowsRaster(const TImageAnimatedRasterLayer& Layer) {
  return !Layer.DrawContours || Layer.Contours.empty() || Layer.Contours.front().DisplayRaster;
}

void DrawLayerContours(const TImageAnimatedRasterLayer& Layer, TFrameContext& Context) {
  if (!Layer.DrawContours || !RenderState.VertexProcessor || !Layer.Animation)
    return;
  SetCurrentAnimationFrame(*Layer.Animation, Layer.FrameContours.size(), Context);
  const auto frame = std::size_t(Context.CurrentFrameIndex);
  if (frame >= Layer.FrameContours.size() || Layer.FrameContours[frame].size() < 2)
    return;
  const TContourVertices& vertices = Layer.FrameContours[frame];
  const std::uint8_t alpha = AlphaToByte(LayerAlpha(Layer));
  UnbindTextures();
  RenderState.VertexProcessor->BeginBatch(gfx::PrimitiveType::LineList, gfx::VertexFormat::Colored);
  RenderState.VertexProcessor->SetColor(ContourColor(Layer, alpha));
  for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
    RenderState.VertexProcessor->AddColoredVertex(vertices[i].X, vertices[i].Y, 0);
    RenderState.VertexProcessor->AddColoredVertex(vertices[i + 1].X, vertices[i + 1].Y, 0);
  }
  RenderState.VertexProcessor->EndBatch();
  RenderState.VertexProcessor->Flush();
  std::size_t labels = 0;
  for (std::size_t i = 0; i + 1 < vertices.size() && labels < kMaxLabels;
       i += 2 * kSegmentsPerLabel) {
    const double x = (vertices[i].X + vertices[i + 1].X) / 2;
    const double y = (vertices[i].Y + vertices[i + 1].Y) / 2;
    if (!PointStrictlyInView(x, -y))
      continue;
    QueueMapText(FormatFloat("0.#", vertices[i].Z), RGBAToD3DColor(255, 255, 255, alpha),
                 DrawPrimitivesState.BoldFont15, float(x), float(y), true);
    ++labels;
  }
}

}  // namespace sq

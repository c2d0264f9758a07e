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

// One-pixel segments, batched as one line list.
void DrawThinSegments(const TContourVertices& Vertices, gfx::DeviceColor Color) {
  RenderState.VertexProcessor->BeginBatch(gfx::PrimitiveType::LineList, gfx::VertexFormat::Colored);
  RenderState.VertexProcessor->SetColor(Color);
  for (std::size_t i = 0; i + 1 < Vertices.size(); i += 2) {
    RenderState.VertexProcessor->AddColoredVertex(Vertices[i].X, Vertices[i].Y, 0);
    RenderState.VertexProcessor->AddColoredVertex(Vertices[i + 1].X, Vertices[i + 1].Y, 0);
  }
  RenderState.VertexProcessor->EndBatch();
  RenderState.VertexProcessor->Flush();
}

// Segments Width pixels across, drawn by the line drawer in one call.
void DrawWideSegments(const TContourVertices& Vertices, gfx::DeviceColor Color, double Width) {
  TMapLineInterface& line = *RenderState.MapLineInterface;
  line.SetColor(Color);
  line.SetWidth(Width);
  line.SetAntialias(false);
  for (std::size_t i = 0; i + 1 < Vertices.size(); i += 2) {
    line.AddPoint(Vertices[i].X, Vertices[i].Y);
    line.AddPoint(Vertices[i + 1].X, Vertices[i + 1].Y);
    line.Append();
  }
  line.Flush();
}

}  // namespace

bool ContourLayerShowsRaster(const TImageAnimatedRasterLayer& Layer) {
  return !(Layer.DrawContours || Layer.DrawsFluidContours()) || Layer.Contours.empty() ||
         Layer.Contours.front().DisplayRaster;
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
  if (Layer.ContourWidth > 1 && RenderState.MapLineInterface)
    DrawWideSegments(vertices, ContourColor(Layer, alpha), Layer.ContourWidth);
  else
    DrawThinSegments(vertices, ContourColor(Layer, alpha));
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

void TImageAnimatedRasterLayer::Draw(TFrameContext& Context) const {
  if (ContourLayerShowsRaster(*this))
    DrawAnimatedRasterLayer(*this, Context);
  if (DrawsFluidContours())
    DrawFluidContours(*this);
  else
    DrawLayerContours(*this, Context);
}

void TImageAnimatedRasterLayer::DrawOffscreen(TFrameContext& Context) {
  if (!DrawsFluidContours() || !TargetTexture || !Texture || Texture->Tiles.empty() || !Animation ||
      !Animation->FrameInRange())
    return;
  gfx::Device& device = *RenderState.MapDevice;
  SetCurrentAnimationFrame(*Animation, Texture->Tiles.size(), Context);
  TargetExtents = RenderState.MapCamera->Extents;
  const gfx::Texture* saved = device.RenderTarget();
  device.SetRenderTarget(TargetTexture.get());
  device.Clear(0);
  RenderState.VertexProcessor->SetColor(gfx::MakeDeviceColor(255, 255, 255, 255));
  DrawAnimatedRasterFrame(*this, true, Context);
  RenderState.VertexProcessor->Flush();
  ResetDataShader();
  device.SetRenderTarget(saved);
  TargetReady = true;
}

void DrawFluidContours(const TImageAnimatedRasterLayer& Layer) {
  if (!Layer.TargetReady || !Layer.ContourShader || !RenderState.VertexProcessor)
    return;
  const gfx::Texture& target = *Layer.TargetTexture;
  RenderState.VertexProcessor->SetColor(
      gfx::MakeDeviceColor(AlphaToByte(LayerAlpha(Layer)), 255, 255, 255));
  RenderState.VertexProcessor->SetShader(Layer.ContourShader, "texW", float(target.Width()), "texH",
                                         target.Height());
  DrawViewImage(&target, Layer.TargetExtents, gfx::TextureFilter::Linear);
  RenderState.VertexProcessor->Flush();
  ResetDataShader();
}

}  // namespace sq

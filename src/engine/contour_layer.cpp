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

// One-pixel lines, each strip a line strip; the processor draws them all in one call. A strip
// longer than the processor's array goes in pieces that share their joining point.
void DrawThinStrips(const TContourVertices& Lines, gfx::DeviceColor Color) {
  TVertexProcessor& processor = *RenderState.VertexProcessor;
  processor.SetColor(Color);
  for (std::size_t k = 0; k < Lines.StripCount(); ++k) {
    const std::span<const TMapPoint> strip = Lines.Strip(k);
    for (std::size_t first = 0; first + 1 < strip.size();) {
      const std::size_t count =
          std::min(strip.size() - first, std::size_t(TVertexProcessor::MaxVertices));
      processor.BeginBatchReserve(gfx::PrimitiveType::LineStrip, int(count),
                                  gfx::VertexFormat::Colored);
      for (const TMapPoint& p : strip.subspan(first, count))
        processor.AddColoredVertex(p.X, p.Y, 0);
      processor.EndBatch();
      first += count - 1;
    }
  }
  processor.Flush();
}

// Lines Width pixels across, drawn by the line drawer in one call.
void DrawWideStrips(const TContourVertices& Lines, gfx::DeviceColor Color, double Width) {
  TMapLineInterface& line = *RenderState.MapLineInterface;
  line.SetColor(Color);
  line.SetWidth(Width);
  line.SetAntialias(false);
  for (std::size_t k = 0; k < Lines.StripCount(); ++k) {
    for (const TMapPoint& p : Lines.Strip(k))
      line.AddPoint(p.X, p.Y);
    line.Append();
  }
  line.Flush();
}

// The level written at the middle of every kSegmentsPerLabel-th segment along the lines, where
// that lies inside the view, up to kMaxLabels.
void QueueLevelLabels(const TContourVertices& Lines, std::uint8_t Alpha) {
  std::size_t labels = 0, skip = 0;
  for (std::size_t k = 0; k < Lines.StripCount() && labels < kMaxLabels; ++k) {
    const std::span<const TMapPoint> strip = Lines.Strip(k);
    std::size_t s = skip;
    for (; s + 1 < strip.size() && labels < kMaxLabels; s += kSegmentsPerLabel) {
      const double x = (strip[s].X + strip[s + 1].X) / 2;
      const double y = (strip[s].Y + strip[s + 1].Y) / 2;
      if (!PointStrictlyInView(x, -y))
        continue;
      QueueMapText(FormatFloat("0.#", strip[s].Z), RGBAToD3DColor(255, 255, 255, Alpha),
                   DrawPrimitivesState.BoldFont15, float(x), float(y), true);
      ++labels;
    }
    skip = s + 1 - strip.size();  // of the next strip's segments, to keep the spacing
  }
}

}  // namespace

bool ContourLayerShowsRaster(const TImageAnimatedRasterLayer& Layer) {
  return !(Layer.DrawContours || Layer.DrawsFluidContours()) || Layer.Contours.empty() ||
         Layer.Contours.front().DisplayRaster;
}

void DrawLayerContours(const TImageAnimatedRasterLayer& Layer, std::size_t Frame) {
  if (!Layer.DrawContours || !RenderState.VertexProcessor)
    return;
  if (Frame >= Layer.FrameContours.size() || Layer.FrameContours[Frame].SegmentCount() == 0)
    return;
  const TContourVertices& lines = Layer.FrameContours[Frame];
  const std::uint8_t alpha = AlphaToByte(LayerAlpha(Layer));
  UnbindTextures();
  if (Layer.ContourWidth > 1 && RenderState.MapLineInterface)
    DrawWideStrips(lines, ContourColor(Layer, alpha), Layer.ContourWidth);
  else
    DrawThinStrips(lines, ContourColor(Layer, alpha));
  QueueLevelLabels(lines, alpha);
}

bool TImageAnimatedRasterLayer::ShowsFrame() const {
  return Texture && !Texture->Tiles.empty() && Animation && Animation->FrameInRange();
}

void TImageAnimatedRasterLayer::Draw(TFrameContext& Context) const {
  if (ContourLayerShowsRaster(*this))
    DrawAnimatedRasterLayer(*this, Context);
  // Without a frame to show (a linked loop whose frames miss the master's time) the loop keeps
  // only the contours of its first frame.
  if (!ShowsFrame()) {
    DrawLayerContours(*this, 0);
    return;
  }
  if (DrawsFluidContours()) {
    DrawFluidContours(*this);
    return;
  }
  SetCurrentAnimationFrame(*Animation, FrameContours.size(), Context);
  DrawLayerContours(*this, std::size_t(Context.CurrentFrameIndex));
}

void TImageAnimatedRasterLayer::DrawOffscreen(TFrameContext& Context) {
  if (!DrawsFluidContours() || !TargetTexture || !ShowsFrame())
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

#include "engine/contour_layer.h"

#include <algorithm>
#include <cmath>

#include "engine/draw_primitives.h"
#include "engine/frame_layers.h"
#include "engine/render.h"
#include "foundations/numbers.h"

namespace sq {

namespace {

// Traced lines are opaque whatever the layer's fade.
gfx::DeviceColor ContourColor(const TImageAnimatedRasterLayer& Layer) {
  const TColor color = Layer.Contours.empty() ? 0xFFFFFF : Layer.Contours.front().Color;
  // Settings colours are Windows colours: red in the low byte.
  return gfx::MakeDeviceColor(255, std::uint8_t(color), std::uint8_t(color >> 8),
                              std::uint8_t(color >> 16));
}

// One-pixel lines, each strip a line strip; the processor draws them all in one call. A strip
// longer than the processor's array goes in pieces that share their joining point.
void DrawThinStrips(const TContourVertices& Lines, gfx::DeviceColor Color,
                    TVertexProcessor& Processor) {
  Processor.SetColor(Color);
  for (std::size_t k = 0; k < Lines.StripCount(); ++k) {
    const std::span<const TMapPoint> strip = Lines.Strip(k);
    for (std::size_t first = 0; first + 1 < strip.size();) {
      const std::size_t count =
          std::min(strip.size() - first, std::size_t(TVertexProcessor::MaxVertices));
      Processor.BeginBatchReserve(gfx::PrimitiveType::LineStrip, int(count),
                                  gfx::VertexFormat::Colored);
      for (const TMapPoint& p : strip.subspan(first, count))
        Processor.AddColoredVertex(p.X, p.Y, 0);
      Processor.EndBatch();
      first += count - 1;
    }
  }
  Processor.Flush();
}

// Lines Width pixels across, drawn by the line drawer in one call.
void DrawWideStrips(const TContourVertices& Lines, gfx::DeviceColor Color, double Width,
                    TMapLineInterface& Line) {
  Line.SetColor(Color);
  Line.SetWidth(Width);
  Line.SetAntialias(false);
  for (std::size_t k = 0; k < Lines.StripCount(); ++k) {
    for (const TMapPoint& p : Lines.Strip(k))
      Line.AddPoint(p.X, p.Y);
    Line.Append();
  }
  Line.Flush();
}

// A segment (map column and world Y at both ends) is tested for the pointer only when one of its
// ends lies in the view widened sideways by the segment's own width.
bool SegmentNearView(const TMapPoint& A, const TMapPoint& B, const TMapExtents& View) {
  const double w = std::abs(B.X - A.X);
  auto inside = [&](const TMapPoint& P) {
    return View.Left - w < P.X && P.X < View.Right + w && View.Bottom < P.Y && P.Y < View.Top;
  };
  return inside(A) || inside(B);
}

// Squared distance from Cursor (column and row) to the segment, its ends given in world units.
double SquaredDistanceToSegment(const TMapPoint& Cursor, const TMapPoint& A, const TMapPoint& B) {
  const double ax = A.X, ay = -A.Y;
  const double dx = B.X - ax, dy = -B.Y - ay;
  const double length2 = dx * dx + dy * dy;
  const double t =
      length2 > 0 ? std::clamp(((Cursor.X - ax) * dx + (Cursor.Y - ay) * dy) / length2, 0.0, 1.0)
                  : 0.0;
  const double px = ax + t * dx - Cursor.X, py = ay + t * dy - Cursor.Y;
  return px * px + py * py;
}

// With the layer's rollover text on, the level of the first segment within 4 pixels of the
// pointer, in a value box at the pointer (drawn at the end of the frame).
void QueueRolloverBox(const TImageAnimatedRasterLayer& Layer, const TContourVertices& Lines,
                      TFrameContext& Context) {
  if (Layer.Contours.empty() || !Layer.Contours.front().RolloverText || !Context.Camera)
    return;
  const double reach = 4 * MapUnitsPerPixel();
  const TMapPoint& cursor = Context.CursorMapPoint;
  for (std::size_t k = 0; k < Lines.StripCount(); ++k) {
    const std::span<const TMapPoint> strip = Lines.Strip(k);
    for (std::size_t i = 1; i < strip.size(); ++i) {
      if (!SegmentNearView(strip[i - 1], strip[i], Context.Camera->Extents) ||
          SquaredDistanceToSegment(cursor, strip[i - 1], strip[i]) >= reach * reach)
        continue;
      Context.TextBoxCalls.push_back(
          {{cursor.X, -cursor.Y, 0}, FormatFloat("#.#", strip[i].Z) + Layer.Units, 1000});
      return;
    }
  }
}

}  // namespace

bool ContourLayerShowsRaster(const TImageAnimatedRasterLayer& Layer) {
  return !(Layer.DrawContours || Layer.DrawsFluidContours()) || Layer.Contours.empty() ||
         Layer.Contours.front().DisplayRaster;
}

void DrawContourLines(const TImageAnimatedRasterLayer& Layer, std::size_t Frame,
                      TFrameContext& Context) {
  if (!Layer.DrawContours || !Context.VertexProcessor)
    return;
  if (Frame >= Layer.FrameContours.size() || Layer.FrameContours[Frame].SegmentCount() == 0)
    return;
  const TContourVertices& lines = Layer.FrameContours[Frame];
  UnbindTextures(Context);
  if (Layer.ContourWidth > 1 && Context.MapLineInterface)
    DrawWideStrips(lines, ContourColor(Layer), Layer.ContourWidth, *Context.MapLineInterface);
  else
    DrawThinStrips(lines, ContourColor(Layer), *Context.VertexProcessor);
  QueueRolloverBox(Layer, lines, Context);
  // The texts queued so far lie above the lines and below later layers.
  FlushTextQueue(Context);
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
    DrawContourLines(*this, 0, Context);
    return;
  }
  if (DrawsFluidContours()) {
    DrawFluidContours(*this, Context);
    return;
  }
  SetCurrentAnimationFrame(*Animation, FrameContours.size(), Context);
  DrawContourLines(*this, std::size_t(Context.CurrentFrameIndex), Context);
}

void TImageAnimatedRasterLayer::DrawOffscreen(TFrameContext& Context) {
  if (!DrawsFluidContours() || !TargetTexture || !ShowsFrame())
    return;
  gfx::Device& device = *Context.Device;
  SetCurrentAnimationFrame(*Animation, Texture->Tiles.size(), Context);
  TargetExtents = Context.Camera->Extents;
  const gfx::Texture* saved = device.RenderTarget();
  device.SetRenderTarget(TargetTexture.get());
  device.Clear(0);
  Context.VertexProcessor->SetColor(gfx::MakeDeviceColor(255, 255, 255, 255));
  DrawAnimatedRasterFrame(*this, true, Context);
  Context.VertexProcessor->Flush();
  ResetDataShader(Context);
  device.SetRenderTarget(saved);
  TargetReady = true;
}

void DrawFluidContours(const TImageAnimatedRasterLayer& Layer, TFrameContext& Context) {
  if (!Layer.TargetReady || !Layer.ContourShader || !Context.VertexProcessor)
    return;
  const gfx::Texture& target = *Layer.TargetTexture;
  Context.VertexProcessor->SetColor(
      gfx::MakeDeviceColor(AlphaToByte(LayerAlpha(Layer)), 255, 255, 255));
  Context.VertexProcessor->SetShader(Layer.ContourShader, "texW", float(target.Width()), "texH",
                                     target.Height());
  DrawViewImage(Context, &target, Layer.TargetExtents, gfx::TextureFilter::Linear);
  Context.VertexProcessor->Flush();
  ResetDataShader(Context);
}

}  // namespace sq

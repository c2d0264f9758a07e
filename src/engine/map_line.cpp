/*
 * Collects the points of one polyline at a time and sends them to the vertex processor or the line
 * drawer, a choice Emit makes from width and antialiasing. Colour, width and matrices stay set
 * from line to line; the points do not.
 */
#include "engine/map_line.h"

namespace sq {

TMapLineInterface::TMapLineInterface(gfx::Device* Device,
                                     const std::unique_ptr<TVertexProcessor>* Processor)
    : VertexProcessorRef(Processor), device_(Device) {
  if (device_)
    Line = std::make_unique<gfx::LineDrawer>(*device_);
}

void TMapLineInterface::SetMatrices(const Matrix& WorldMatrix, const Matrix& ViewMatrix,
                                    const Matrix& ProjectionMatrix) {
  World = WorldMatrix;
  View = ViewMatrix;
  Projection = ProjectionMatrix;
}

void TMapLineInterface::AddPoint(double X, double Y) {
  Points.push_back({static_cast<float>(X), static_cast<float>(Y)});
}

void TMapLineInterface::Draw() { Emit(false); }

void TMapLineInterface::Append() { Emit(true); }

void TMapLineInterface::Flush() {
  if (Line)
    Line->Flush();
}

void TMapLineInterface::Emit(bool Deferred) {
  // Looked up on every call, because the variable referred to may hold another batcher by now, or
  // none.
  TVertexProcessor* processor = VertexProcessorRef ? VertexProcessorRef->get() : nullptr;
  if (processor && !Antialias && Width <= 1.0) {
    processor->SetColor(Color);
    processor->BeginBatchReserve(gfx::PrimitiveType::LineStrip, static_cast<int>(Points.size()),
                                 gfx::VertexFormat::Colored);
    for (const TLinePoint& p : Points)
      processor->AddColoredVertex(p.X, p.Y, 0);
    processor->EndBatch();
  } else if (Line) {
    Line->SetWidth(static_cast<float>(Width));
    Line->SetAntialias(Antialias);
    const Viewport viewport = device_->GetViewport();
    std::vector<gfx::ScreenPoint> screen;
    screen.reserve(Points.size());
    for (const TLinePoint& p : Points) {
      // The line drawer works in screen coordinates, so SetMatrices must have supplied the current
      // transforms before a wide line is drawn.
      const Vec3 s = Project({p.X, p.Y, 0}, viewport, Projection, View, World);
      screen.push_back({s.x, s.y});
    }
    if (Deferred)
      Line->Append(screen, Color);
    else
      Line->Draw(screen, Color);
  }
  // Emptied even when nothing could be drawn, or the next line would start with these points.
  Points.clear();
}

bool PointInPolygon(const std::vector<double>& Xs, const std::vector<double>& Ys,
                    const TMapPoint& Point) {
  bool inside = false;
  const std::size_t n = std::min(Xs.size(), Ys.size());
  if (n == 0)
    return false;
  // j trails i by one vertex and starts at the last, which makes the closing edge the first one
  // tested.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    // Horizontal edges fail the first test, so the division is never by zero. In the square (0,0),
    // (4,0), (4,4), (0,4), point (1,2) has only the edge at x = 4 to its right: one flip, inside.
    if ((Ys[j] > Point.Y) != (Ys[i] > Point.Y) &&
        Point.X < (Xs[j] - Xs[i]) * (Point.Y - Ys[i]) / (Ys[j] - Ys[i]) + Xs[i])
      inside = !inside;
  }
  return inside;
}

}  // namespace sq

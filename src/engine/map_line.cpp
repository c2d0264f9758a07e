#include "engine/map_line.h"

namespace sq {

TMapLineInterface::TMapLineInterface(gfx::Device* device,
                                     const std::unique_ptr<TVertexProcessor>* vertexProcessorRef)
    : VertexProcessorRef(vertexProcessorRef), device_(device) {
  if (device_)
    Line = std::make_unique<gfx::LineDrawer>(*device_);
}

void TMapLineInterface::SetMatrices(const Matrix& world, const Matrix& view,
                                    const Matrix& projection) {
  World = world;
  View = view;
  Projection = projection;
}

void TMapLineInterface::AddPoint(double x, double y) {
  Points.push_back({static_cast<float>(x), static_cast<float>(y)});
}

void TMapLineInterface::Draw() { Emit(false); }

void TMapLineInterface::Append() { Emit(true); }

void TMapLineInterface::Flush() {
  if (Line)
    Line->Flush();
}

void TMapLineInterface::Emit(bool Deferred) {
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
      const Vec3 s = Project({p.X, p.Y, 0}, viewport, Projection, View, World);
      screen.push_back({s.x, s.y});
    }
    if (Deferred)
      Line->Append(screen, Color);
    else
      Line->Draw(screen, Color);
  }
  Points.clear();
}

bool PointInPolygon(const std::vector<double>& xs, const std::vector<double>& ys,
                    const TMapPoint& point) {
  bool inside = false;
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0)
    return false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    if ((ys[j] > point.Y) != (ys[i] > point.Y) &&
        point.X < (xs[j] - xs[i]) * (point.Y - ys[i]) / (ys[j] - ys[i]) + xs[i])
      inside = !inside;
  }
  return inside;
}

}  // namespace sq

#pragma once
// Polylines in map coordinates. Thin hard lines go as line strips into the vertex processor and
// are drawn with its next flush; wide or antialiased lines are projected to the screen and drawn
// at once by the line drawer.

#include <memory>
#include <vector>

#include "engine/vertex_processor.h"
#include "foundations/coordinates.h"
#include "gfx/line_drawer.h"

namespace sq {

class TMapLineInterface {
public:
  // Processor refers to the variable holding the batcher of thin lines (null: every
  // line goes to the line drawer). Without a device no line drawer exists and wide lines are
  // not drawn.
  TMapLineInterface(gfx::Device* Device, const std::unique_ptr<TVertexProcessor>* Processor);

  void SetColor(gfx::DeviceColor Value) { Color = Value; }
  void SetWidth(double Value) { Width = Value; }
  void SetAntialias(bool Flag) { Antialias = Flag; }
  void SetMatrices(const Matrix& WorldMatrix, const Matrix& ViewMatrix,
                   const Matrix& ProjectionMatrix);
  void AddPoint(double X, double Y);
  // Draws the collected points as one open polyline and empties the list.
  void Draw();
  // As Draw, except that a wide or antialiased line waits for Flush, so that many such lines
  // go out in one draw call.
  void Append();
  void Flush();

  struct TLinePoint {
    float X, Y;
  };
  const std::unique_ptr<TVertexProcessor>* VertexProcessorRef;
  std::unique_ptr<gfx::LineDrawer> Line;
  gfx::DeviceColor Color = 0;
  double Width = 1.0;
  bool Antialias = false;
  Matrix World = Matrix::Identity(), View = Matrix::Identity(), Projection = Matrix::Identity();
  std::vector<TLinePoint> Points;

private:
  void Emit(bool Deferred);

  gfx::Device* device_;
};

// Even-odd test of the point against the ring of vertices (xs[i], ys[i]), closed implicitly.
bool PointInPolygon(const std::vector<double>& Xs, const std::vector<double>& Ys,
                    const TMapPoint& Point);

}  // namespace sq

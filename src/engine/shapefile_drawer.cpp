/*
 * Draws a shapefile layer by narrowing from style groups to shapes to parts, with box tests at the
 * first two levels. The layer function sets the colour of a group before any of its shapes, since
 * the strips carry no colour of their own. Each shape then feeds its points to a strip writer,
 * which passes them to the shared vertex processor or the line interface. Stored points have rows
 * growing downwards, so Y is negated on its way to the writer and in tests against the view.
 */
#include "engine/shapefile_drawer.h"

#include <cmath>

#include "engine/render.h"

namespace sq {

TShapefileDrawerState ShapefileDrawerState;

void ResetShapefileDrawerState() { ShapefileDrawerState = {}; }

namespace {

bool IsPointType(std::int32_t Type) {
  return Type == SHPT_POINT || Type == SHPT_MULTIPOINT || Type == SHPT_POINTZ ||
         Type == SHPT_MULTIPOINTZ || Type == SHPT_POINTM || Type == SHPT_MULTIPOINTM;
}

bool IsPolylineType(std::int32_t Type) {
  return Type == SHPT_ARC || Type == SHPT_ARCZ || Type == SHPT_ARCM;
}

// Strict overlap of a box (map columns and rows) with the view (world units, Top the larger).
bool BoxMeetsView(const TMapPoint& Min, const TMapPoint& Max, const TMapExtents& View) {
  // With Top -100 and Bottom -300 the view covers rows 100 to 300: a box of rows 250 to 400
  // passes, one starting at row 300 only touches and fails.
  return Min.X < View.Right && Max.X > View.Left && Min.Y < -View.Bottom && Max.Y > -View.Top;
}

bool CornerInside(const TMapPoint& P, const TMapExtents& View) {
  // Rows and world Y differ in sign, so their magnitudes are compared. Unlike the overlap test, a
  // corner on the edge counts as inside.
  return View.Left <= P.X && P.X <= View.Right && std::abs(View.Top) <= std::abs(P.Y) &&
         std::abs(P.Y) <= std::abs(View.Bottom);
}

bool BoxInside(const TMapPoint& Min, const TMapPoint& Max, const TMapExtents& View) {
  return CornerInside(Min, View) && CornerInside(Max, View);
}

// Collects line strips, one batch per strip: coloured vertices of the vertex processor, or under
// DebugMode lines of the line interface (line strips only).
class TStripWriter {
public:
  TStripWriter(gfx::PrimitiveType Type, const TFrameContext& Context)
      : type_(Type),
        processor_(*Context.VertexProcessor),
        lineInterface_(Context.MapLineInterface),
        lines_(ShapefileDrawerState.DebugMode && Type == gfx::PrimitiveType::LineStrip &&
               lineInterface_) {}
  // Closes a strip still open, which the point branch of DrawShape relies on.
  ~TStripWriter() { End(); }
  // A copy would end the same open batch a second time.
  TStripWriter(const TStripWriter&) = delete;
  TStripWriter& operator=(const TStripWriter&) = delete;

  void Begin() {
    End();
    if (lines_) {
      // Set for every strip, so that none depends on what was last set on the shared interface.
      lineInterface_->SetWidth(1.0);
      lineInterface_->SetAntialias(false);
    } else {
      processor_.BeginBatch(type_, gfx::VertexFormat::Colored);
    }
    open_ = true;
  }
  void Add(double X, double Y) {
    if (lines_)
      lineInterface_->AddPoint(X, Y);
    else
      processor_.AddColoredVertex(X, Y, 0);
    last_ = {X, Y};
    hasLast_ = true;
  }
  void End() {
    if (open_ && lines_)
      lineInterface_->Draw();
    else if (open_)
      processor_.EndBatch();
    open_ = false;
    hasLast_ = false;
  }
  // Exact comparison without tolerance: the smallest difference makes the caller start a new
  // strip.
  bool Continues(double X, double Y) const {
    return open_ && hasLast_ && last_.X == X && last_.Y == Y;
  }

private:
  gfx::PrimitiveType type_;
  TVertexProcessor& processor_;
  TMapLineInterface* lineInterface_;
  bool lines_;
  bool open_ = false;
  bool hasLast_ = false;
  TMapPoint2D last_;
};

// A part drawn whole: first and last point always, between them a point only after the path
// has moved a pixel on some axis; rings are closed.
void AddSimplifiedPart(const std::vector<TMapPoint>& Points, std::size_t First, std::size_t End,
                       bool CloseRing, double PixelSpan, TStripWriter& Writer) {
  // First must be below End, as the first point is read unchecked; DrawShape skips empty parts.
  Writer.Begin();
  Writer.Add(Points[First].X, -Points[First].Y);
  // Signed movement since the last vertex written, so steps back and forth cancel out. With a
  // PixelSpan of 1, three X steps of 0.4 add up to 0.4, 0.8 and 1.2: two points are skipped and
  // the third is written.
  double accumX = 0, accumY = 0;
  for (std::size_t i = First + 1; i < End; ++i) {
    accumX += Points[i].X - Points[i - 1].X;
    accumY += Points[i].Y - Points[i - 1].Y;
    if (i + 1 < End && std::abs(accumX) < PixelSpan && std::abs(accumY) < PixelSpan)
      continue;
    Writer.Add(Points[i].X, -Points[i].Y);
    accumX = accumY = 0;
  }
  if (CloseRing)
    Writer.Add(Points[First].X, -Points[First].Y);
  Writer.End();
}

// A polyline part clipped to the view. Where the line leaves the view and comes back, a new
// strip starts, so no chord is drawn across the view between the exit and the entry.
void AddClippedPart(const std::vector<TMapPoint>& Points, std::size_t First, std::size_t End,
                    const TMapExtents& View, TStripWriter& Writer) {
  // Works on pairs of points, so a part of a single point draws nothing.
  for (std::size_t i = First; i + 1 < End; ++i) {
    TClippedSegment c;
    if (!ClipSegmentToRect(View.Left, View.Right, View.Bottom, View.Top, Points[i].X, -Points[i].Y,
                           Points[i + 1].X, -Points[i + 1].Y, c))
      continue;
    // In a view of X 0 to 10, the path (5,1), (15,1), (15,3), (5,3) leaves at (10,1) and returns
    // at (10,3); the points differ, so a second strip begins there.
    if (!Writer.Continues(c.CX0, c.CY0)) {
      Writer.Begin();
      Writer.Add(c.CX0, c.CY0);
    }
    Writer.Add(c.CX1, c.CY1);
  }
  Writer.End();
}

void DrawShape(const TMapShapefileShape& Shape, bool AllInside, const TMapExtents& View,
               const TFrameContext& Context) {
  if (IsPointType(Shape.ShapeType)) {
    TStripWriter points(gfx::PrimitiveType::PointList, Context);
    points.Begin();
    for (const TMapPoint& p : Shape.Points)
      points.Add(p.X, -p.Y);
    return;
  }
  // Type 0 is the format's null shape, which has nothing to draw.
  if (Shape.ShapeType < 1)
    return;
  const bool polyline = IsPolylineType(Shape.ShapeType);
  const bool inside = AllInside || BoxInside(Shape.MinPoint, Shape.MaxPoint, View);
  TStripWriter strips(gfx::PrimitiveType::LineStrip, Context);
  for (std::size_t p = 0; p < Shape.Parts.size(); ++p) {
    const auto first = static_cast<std::size_t>(Shape.Parts[p]);
    // A part runs up to the start of the next, the last one to the end of the points: starts 0 and
    // 4 with ten points give 0 to 3 and 4 to 9.
    const std::size_t end = p + 1 < Shape.Parts.size()
                                ? static_cast<std::size_t>(Shape.Parts[p + 1])
                                : Shape.Points.size();
    // Skips empty parts and starts that are out of order or past the points; a negative start
    // becomes a huge index and fails here too.
    if (first >= end || end > Shape.Points.size())
      continue;
    if (inside || !polyline)
      AddSimplifiedPart(Shape.Points, first, end, !polyline, Context.PixelSpan, strips);
    else
      AddClippedPart(Shape.Points, first, end, View, strips);
  }
}

}  // namespace

void TMapStyledShapefileLayer::Draw(TFrameContext& Context) const {
  DrawShapefileLayer(*this, Context);
}

void DrawShapefileLayer(const TMapStyledShapefileLayer& Layer, TFrameContext& Context) {
  if (!Context.VertexProcessor || !Context.Camera)
    return;
  const TMapExtents& view = Context.Camera->Extents;
  Context.VertexProcessor->SetTexture(0, nullptr, gfx::TextureFilter::None,
                                      gfx::TextureFilter::None);
  for (const TMapShapefileShapeObject& group : Layer.Groups) {
    // A maximum of zero or less sets no limit. With 50000 the group still shows at exactly that
    // scale and is skipped above it.
    if (group.MaxScale > 0 && group.MaxScale < Context.ScaleAtStart)
      continue;
    if (!BoxMeetsView(group.MinPoint, group.MaxPoint, view))
      continue;
    // Spares the shapes their own box tests, which relies on the group's box enclosing all of
    // them.
    const bool allInside = BoxInside(group.MinPoint, group.MaxPoint, view);
    const gfx::DeviceColor colour = gfx::MakeDeviceColor(255, group.Red, group.Green, group.Blue);
    // Points stay vertex batches in either mode, so the processor always takes the colour.
    Context.VertexProcessor->SetColor(colour);
    if (ShapefileDrawerState.DebugMode && Context.MapLineInterface)
      Context.MapLineInterface->SetColor(colour);
    for (const TMapShapefileShape& shape : group.Shapes) {
      if (shape.Points.empty())
        continue;
      if (!allInside && !BoxMeetsView(shape.MinPoint, shape.MaxPoint, view))
        continue;
      DrawShape(shape, allInside, view, Context);
    }
  }
}

}  // namespace sq

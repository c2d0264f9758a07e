/*
 * Draws what lies over the map: city names, the GPS track and mark, region picks, the drag box,
 * markers, the radar sweep, rulers and the home icon. DrawMapOverlays runs the stages in a fixed
 * order, which decides what covers what. Wide or antialiased lines are drawn at once, while filled
 * rectangles and thin lines wait in the vertex processor, so the flushes between stages are part
 * of that order. Vertices have Y growing upwards; positions kept as map rows are negated on the
 * way. Two stages also write state: region picks store their moving corner, and label placement
 * moves labels.
 */
#include "engine/map_overlays.h"

#include <cmath>
#include <numbers>

#include "engine/draw_primitives.h"
#include "engine/hit_tests.h"
#include "engine/map_types.h"
#include "engine/render.h"
#include "engine/screen_elements.h"
#include "engine/view_navigation.h"
#include "foundations/map_data.h"

namespace sq {

TMapOverlayState MapOverlayState;

void ResetMapOverlayState() { MapOverlayState = {}; }

namespace {

constexpr TD3DColor kOpaqueWhite = 0xFFFFFFFF;
constexpr TD3DColor kYellow = 0xFFFFFF00;
constexpr TColorTriple kHandleGreen{0, 190, 0};
constexpr TColorTriple kHandleRed{0, 0, 255};
constexpr TColorTriple kWhiteTriple{255, 255, 255};
constexpr double kSweepLength = 250;  // map units

// The origin itself stands for a point not set, so a point placed exactly there is not drawn.
bool IsUnset(const TMapPoint& P) { return P.X == 0 && P.Y == 0; }

// These settings stay in the shared line interface until the next call, so each stage sets its own
// before adding points.
void Line(const TFrameContext& Context, double Width, bool Antialias, TD3DColor Color) {
  Context.MapLineInterface->SetWidth(Width);
  Context.MapLineInterface->SetAntialias(Antialias);
  Context.MapLineInterface->SetColor(Color);
}

// Draw empties the point list, so consecutive segments are not joined to each other.
void Segment(const TFrameContext& Context, double X1, double Y1, double X2, double Y2) {
  Context.MapLineInterface->AddPoint(X1, Y1);
  Context.MapLineInterface->AddPoint(X2, Y2);
  Context.MapLineInterface->Draw();
}

// Two lines through the cursor, from edge to edge of the panel. Without a panel both sizes count
// as 0 and the lines shrink to points.
void CrossHair(const TFrameContext& Context, double Width, bool Antialias, TD3DColor Color) {
  Line(Context, Width, Antialias, Color);
  const double x = ScreenToMap(FrameState.CursorPos.X, 0, 0, false).X;
  const double y = ScreenToMap(0, FrameState.CursorPos.Y, 0, false).Y;
  const double panelWidth = Context.Panel ? Context.Panel->Width() : 0;
  const double panelHeight = Context.Panel ? Context.Panel->Height() : 0;
  Segment(Context, x, ScreenToMap(0, 0, 0, false).Y, x,
          ScreenToMap(0, static_cast<int>(panelHeight), 0, false).Y);
  Segment(Context, ScreenToMap(0, 0, 0, false).X, y,
          ScreenToMap(static_cast<int>(panelWidth), 0, 0, false).X, y);
}

// A filled rectangle in world units, its strip turning clockwise on the screen whichever
// corners it is given, so that culling keeps it.
void FillRectangle(const TFrameContext& Context, double X1, double Y1, double X2, double Y2,
                   TD3DColor Color) {
  // Y grows upwards here, so the larger Y is the top.
  const double left = std::min(X1, X2), right = std::max(X1, X2);
  const double top = std::max(Y1, Y2), bottom = std::min(Y1, Y2);
  Context.VertexProcessor->SetColor(Color);
  Context.VertexProcessor->BeginBatch(gfx::PrimitiveType::TriangleStrip,
                                      gfx::VertexFormat::Colored);
  Context.VertexProcessor->AddColoredVertex(left, top, 0);
  Context.VertexProcessor->AddColoredVertex(right, top, 0);
  Context.VertexProcessor->AddColoredVertex(left, bottom, 0);
  Context.VertexProcessor->AddColoredVertex(right, bottom, 0);
  Context.VertexProcessor->EndBatch();
}

void DrawRegionPick(const TFrameContext& Context, TRegionPick& Pick, TD3DColor CrossColor,
                    TD3DColor FillColor) {
  CrossHair(Context, 1.0, false, CrossColor);
  // Until an anchor is set only the cross hair shows; a 0 in either coordinate counts as not set.
  if (Pick.Anchor.X == 0 || Pick.Anchor.Y == 0)
    return;
  // Written back on every frame, so the pick holds the region as last drawn when its owner reads
  // it.
  Pick.Corner = {ScreenToMap(FrameState.CursorPos.X, 0, 0, false).X,
                 ScreenToMap(0, FrameState.CursorPos.Y, 0, false).Y, 0};
  FillRectangle(Context, Pick.Anchor.X, Pick.Anchor.Y, Pick.Corner.X, Pick.Corner.Y, FillColor);
}

// Point has Y growing upwards, as the ruler lines use it; the icon call takes the opposite sign.
void Handle(const TFrameContext& Context, const TMapPoint& Point, bool Hot) {
  DrawSpriteIcon(Context, DrawPrimitivesState.RadarSiteTexture, 255, 0,
                 Hot ? kHandleGreen : kHandleRed, Point.X, -Point.Y, 7, 0);
}

// The ruler whose tab is open in the visible ruler window is white, the others yellow. Tab 0 is
// the line, 1 the path and 2 the circle.
TD3DColor RulerColor(std::int32_t Tab) {
  const TMapOverlayState& s = MapOverlayState;
  return s.RulerWindowVisible && s.RulerTab == Tab ? kOpaqueWhite : kYellow;
}

void DrawCityLabels(const TFrameContext& Context) {
  const TMapOverlayState& s = MapOverlayState;
  if (s.MapLabels.empty() || !s.ShowCityLabels)
    return;
  Context.VertexProcessor->SetColor(kOpaqueWhite);
  // Style 0 keeps one point batch open across the whole loop, closed after it; style 2 opens two
  // short batches per label; other styles draw the name without a point.
  if (s.CityPointStyle == 0)
    Context.VertexProcessor->BeginBatch(gfx::PrimitiveType::PointList, gfx::VertexFormat::Colored);
  const TRect view = GetViewRect();
  // Names start 1/300 of the view's width to the right of the city: 10 units in a view 3000 wide.
  const double offset = (view.Right - view.Left) / 1500.0 * 5;
  const double span = Context.PixelSpan;
  // The names go out as one sprite batch at the end of the loop.
  if (Context.TextSprite)
    Context.TextSprite->Begin();
  for (const TMapLabel& label : s.MapLabels) {
    if (!label.Visible)
      continue;
    const double x = label.Position.X, y = -label.Position.Y;
    const auto textX = static_cast<float>(x + offset), textY = static_cast<float>(y);
    const std::int32_t font = CityLabelFont(Context, label.Population);
    // 0 is plain text; other values add black behind the white, and 2 also sets the last flag of
    // DrawLabelText.
    if (s.CityLabelShadow == 0)
      DrawMapText(Context, label.Text, kOpaqueWhite, font, textX, textY, false, false);
    else
      DrawLabelText(Context, label.Text, font, kOpaqueWhite, textX, textY, kOpaqueBlack, false,
                    false, s.CityLabelShadow == 2);
    if (s.CityPointStyle == 2) {
      // First the horizontal arm, then the vertical one, each reaching 3 pixels either way.
      // Multiplying by the map units per pixel keeps the cross the same size at every zoom.
      for (const auto& [dx, dy] : {std::pair{3.0, 0.0}, std::pair{0.0, 3.0}}) {
        Context.VertexProcessor->BeginBatch(gfx::PrimitiveType::LineStrip,
                                            gfx::VertexFormat::Colored);
        Context.VertexProcessor->AddColoredVertex(x - dx * span, y - dy * span, 0);
        Context.VertexProcessor->AddColoredVertex(x + dx * span, y + dy * span, 0);
        Context.VertexProcessor->EndBatch();
      }
    } else if (s.CityPointStyle == 0) {
      Context.VertexProcessor->AddColoredVertex(x, y, 0);
    }
  }
  if (Context.TextSprite)
    Context.TextSprite->End();
  if (s.CityPointStyle == 0)
    Context.VertexProcessor->EndBatch();
}

// Must be called between Begin and End of IconSprite. An index outside the sprite list or a
// missing texture draws nothing.
void DrawGpsSprite(const TFrameContext& Context, const TShapeItem& Item, const Vec3& At,
                   float Scale) {
  if (!Context.PointSprites || Item.SpriteIndex < 0 ||
      static_cast<std::size_t>(Item.SpriteIndex) >= Context.PointSprites->size())
    return;
  const gfx::Texture* texture = PointSpriteTexture((*Context.PointSprites)[Item.SpriteIndex], 0);
  if (!texture)
    return;
  Context.IconSprite->SetTransform(Transformation2D(Scale, Scale, 7.5F, 7.5F, 0, At.x, At.y));
  Context.IconSprite->Draw(*texture, nullptr, {7.5F, 7.5F}, {0, 0},
                           TripleWithAlpha(255, Item.Color));
}

void DrawGps(const TFrameContext& Context) {
  const TMapOverlayState& s = MapOverlayState;
  const TMapShapeLayer* layer = s.OverlayLayer;
  // The first object must hold two items, because both are drawn as the mark below. Without them
  // the track is left out too.
  if (!layer || !layer->Visible || layer->Objects().empty() || layer->Objects()[0].size() < 2)
    return;
  // At width 2 the track goes out at once through the line drawer, so the mark drawn afterwards
  // lies over it.
  if (s.ShowGpsTrack && !s.GpsTrack.empty()) {
    Line(Context, 2.0, false, gfx::MakeDeviceColor(150, 255, 0, 0));
    for (const TMapPoint& p : s.GpsTrack)
      Context.MapLineInterface->AddPoint(p.X, -p.Y);
    Context.MapLineInterface->Draw();
  }
  const TShapeObject& mark = layer->Objects()[0];
  if (mark[0].Points.empty() || !Context.IconSprite)
    return;
  const TMapPoint2D& p = mark[0].Points[0];
  // The icon sprite is placed in screen pixels, so the mark is projected here and its size does
  // not follow the zoom.
  const Vec3 at =
      Project({static_cast<float>(p.X), static_cast<float>(-p.Y), 0}, Context.Device->GetViewport(),
              Context.Camera->Projection, Context.Camera->View, Context.Camera->World);
  Context.IconSprite->Begin();
  DrawGpsSprite(Context, mark[0], at, 0.8F);
  // The second item is drawn over the first at the same point, smaller; its own points are not
  // used.
  DrawGpsSprite(Context, mark[1], at, 0.6F);
  Context.IconSprite->End();
}

void DrawLabelPlacement(const TFrameContext& Context) {
  const TMapOverlayState& s = MapOverlayState;
  // The wide coloured cross goes first, so the thin white one on top keeps a coloured edge.
  CrossHair(Context, 3.0, true, gfx::MakeDeviceColor(255, 0, 100, 255));
  CrossHair(Context, 1.0, true, kOpaqueWhite);
  const TMapPoint at = ScreenToNormalized(FrameState.CursorPos.X, FrameState.CursorPos.Y);
  // Every label of the chosen category and item follows the cursor on each frame while placement
  // is active. CustomPos records that the position was set by hand, and the position is
  // normalized, not in map units.
  for (TLayerMapLabel& label : ScreenElementsState.LayerMapLabels)
    if (label.Category == s.LabelPlacementCategory && label.Item == s.LabelPlacementItem) {
      label.CustomPos = true;
      label.PosX = at.X;
      label.PosY = at.Y;
    }
}

void DrawMarkers(const TFrameContext& Context) {
  const TMapOverlayState& s = MapOverlayState;
  if (s.Markers.empty() || !s.MarkersVisible)
    return;
  for (const TOverlayMarker& marker : s.Markers) {
    const TMapPoint& p = marker.Position;
    DrawSpriteIcon(Context, DrawPrimitivesState.RadarSiteTexture, 255, 0, kHandleRed, p.X, -p.Y, 5,
                   0);
    // The name stands 5 pixels right of the marker's centre and 4 pixels up, at every zoom.
    DrawLabelText(Context, marker.Name, Context.CityFontSmall, kYellow,
                  static_cast<float>(p.X + 5 * Context.PixelSpan),
                  static_cast<float>(p.Y + 4 * Context.PixelSpan), 0, false, false, false);
  }
}

// The angle falls from a full turn to 0 over one period, which turns the sweep clockwise since Y
// grows upwards. With a period of 8000 and a tick count of 2000 it is 0.75 of a turn: straight
// down.
double SweepAngle(double Period) {
  const double t = EngineTickCount();
  return (1 - std::fmod(t, Period) / Period) * 2 * std::numbers::pi;
}

void DrawRadarSweep(const TFrameContext& Context) {
  const TMapOverlayState& s = MapOverlayState;
  // The site index is checked against the current list, and a slowness of 0 or less is refused
  // because the period is a divisor.
  if (!s.RadarSweepOn || s.SweepSiteIndex < 0 ||
      static_cast<std::size_t>(s.SweepSiteIndex) >= MapDataState.RadarSites.size() ||
      s.SweepSlowness <= 0)
    return;
  TMapPoint site = GeoPointToMap(MapDataState.RadarSites[s.SweepSiteIndex].Position, false);
  // The sweep is drawn with Y growing upwards, so the site's row is negated.
  site.Y = -site.Y;
  // A slowness of 100 makes one turn last 8000 ticks.
  const double period = s.SweepSlowness * 80.0;
  double angle = SweepAngle(period);
  // Black at width 3 goes first and the coloured line at 1.8 over it, which leaves a dark edge on
  // both sides.
  Line(Context, 3.0, true, kOpaqueBlack);
  Segment(Context, site.X, site.Y, std::abs(site.X) + kSweepLength * std::cos(angle),
          site.Y + kSweepLength * std::sin(angle));
  angle = SweepAngle(period);
  Line(Context, 1.8, true, TripleWithAlpha(255, s.SweepColor));
  Segment(Context, site.X, site.Y, std::abs(site.X) + kSweepLength * std::cos(angle),
          site.Y + kSweepLength * std::sin(angle));
}

void DrawRulerCircle(const TFrameContext& Context) {
  const TMapPoint& c = HitTestsState.RulerCircleCenter;
  if (IsUnset(c))
    return;
  const double r = HitTestsState.RulerCircleRadius;
  Line(Context, 2.0, true, RulerColor(2));
  // The radius line and its handle follow the sign of the radius, so a negative one puts them left
  // of the centre; the circle uses its magnitude.
  Segment(Context, c.X, c.Y, c.X + r, c.Y);
  constexpr auto kFullTurn = static_cast<float>(2 * std::numbers::pi);
  float angle = 0;
  for (; angle < kFullTurn; angle += 0.05F)
    Context.MapLineInterface->AddPoint(std::abs(r) * std::cos(angle) + std::abs(c.X),
                                       std::abs(r) * std::sin(angle) + c.Y);
  // The loop stops at the first step past a full turn, about 6.30 against 6.283. Adding that point
  // overlaps the start slightly and closes the circle.
  Context.MapLineInterface->AddPoint(std::abs(r) * std::cos(angle) + std::abs(c.X),
                                     std::abs(r) * std::sin(angle) + c.Y);
  Context.MapLineInterface->Draw();
  Handle(Context, c, HitTestsState.RulerCenterHot);
  Handle(Context, {c.X + r, c.Y, 0}, HitTestsState.RulerRadiusHot);
}

void DrawRulerPath(const TFrameContext& Context) {
  const auto& points = HitTestsState.RulerPathPoints;
  if (points.empty())
    return;
  Line(Context, 2.0, true, RulerColor(1));
  // Starts at the second point, so a path of a single point shows just its handle.
  for (std::size_t i = 1; i < points.size(); ++i)
    Segment(Context, points[i - 1].Position.X, points[i - 1].Position.Y, points[i].Position.X,
            points[i].Position.Y);
  for (const TRulerPoint& p : points)
    Handle(Context, p.Position, p.Hot);
  // Draws whatever is still batched before the ruler line, whose wide stroke goes out at once and
  // must lie on top.
  Context.VertexProcessor->Flush();
}

void DrawRulerLine(const TFrameContext& Context) {
  const auto& points = HitTestsState.RulerLinePoints;
  // Both ends must be set; with one missing, neither the line nor a handle shows.
  if (IsUnset(points[0].Position) || IsUnset(points[1].Position))
    return;
  Line(Context, 2.0, true, RulerColor(0));
  Segment(Context, points[0].Position.X, points[0].Position.Y, points[1].Position.X,
          points[1].Position.Y);
  for (const TRulerPoint& p : points)
    Handle(Context, p.Position, p.Hot);
}

}  // namespace

// The limits are inclusive: 500000 is large, 499999 and 100000 are medium, 99999 is small.
std::int32_t CityLabelFont(const TFrameContext& Context, std::int32_t Population) {
  if (Population >= 500000)
    return Context.CityFontLarge;
  return Population >= 100000 ? Context.CityFontMedium : Context.CityFontSmall;
}

void DrawMapOverlays(TFrameContext& Context) {
  if (!Context.VertexProcessor || !Context.MapLineInterface || !Context.Camera || !Context.Device)
    return;
  TMapOverlayState& s = MapOverlayState;
  // Vertices and text queued by earlier drawing go out first, so that they end up beneath the
  // overlays.
  Context.VertexProcessor->Flush();
  FlushTextQueue(Context);
  // Must precede the stages below: city crosses and marker names turn pixels into map units with
  // it.
  Context.PixelSpan = MapUnitsPerPixel();
  DrawCityLabels(Context);
  DrawGps(Context);
  if (s.ModelRegion.Active)
    DrawRegionPick(Context, s.ModelRegion, gfx::MakeDeviceColor(255, 255, 0, 0),
                   gfx::MakeDeviceColor(100, 255, 0, 0));
  if (ViewNavigationState.DragBoxActive) {
    const TMapExtents& box = ViewNavigationState.DragBox;
    Line(Context, 2.0, true, kOpaqueWhite);
    // Draw leaves a polyline open, so the top right corner is given again as the fifth point.
    for (const auto& [x, y] : {std::pair{box.Right, box.Top}, std::pair{box.Left, box.Top},
                               std::pair{box.Left, box.Bottom}, std::pair{box.Right, box.Bottom},
                               std::pair{box.Right, box.Top}})
      Context.MapLineInterface->AddPoint(x, y);
    Context.MapLineInterface->Draw();
    FillRectangle(Context, box.Left, box.Top, box.Right, box.Bottom,
                  gfx::MakeDeviceColor(50, 255, 255, 255));
  }
  if (s.SatelliteRange.Active)
    DrawRegionPick(Context, s.SatelliteRange, gfx::MakeDeviceColor(255, 0, 255, 0),
                   gfx::MakeDeviceColor(100, 0, 255, 0));
  if (s.Selection.Active)
    DrawRegionPick(Context, s.Selection, gfx::MakeDeviceColor(255, 255, 255, 0),
                   gfx::MakeDeviceColor(100, 255, 255, 0));
  if (s.LabelPlacementActive)
    DrawLabelPlacement(Context);
  // Region fills and queued text must be out before the markers, or they would cover them.
  Context.VertexProcessor->Flush();
  FlushTextQueue(Context);
  DrawMarkers(Context);
  Context.VertexProcessor->Flush();
  DrawRadarSweep(Context);
  DrawRulerCircle(Context);
  Context.VertexProcessor->Flush();
  // The fade is limited to 0..255 before it is narrowed to a byte, where 260 would wrap to 4.
  if (s.HomeDefined && s.ShowHome)
    DrawSpriteIcon(Context, s.HomeTexture,
                   static_cast<std::uint8_t>(std::clamp(TitleFade(255), 0, 255)), 0, kWhiteTriple,
                   s.HomePosition.X, s.HomePosition.Y, 25, 0);
  DrawRulerPath(Context);
  DrawRulerLine(Context);
  // Leaves nothing of the overlays waiting in the vertex processor for whoever draws next.
  Context.VertexProcessor->Flush();
}

}  // namespace sq

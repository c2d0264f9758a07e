/*
 * Reacts to pointer moves over the map panel. DrawPanelMouseMove stores the cursor place, then
 * runs the drag box, county probe, labels, ruler and view drag before it tests the hover layers
 * and writes the cursor position to the info bar. The hover trackers share one pattern: they walk
 * a layer's objects inside UpdateObjects, set the hovered look on a match and the resting look
 * elsewhere, and return whether something changed. Hit distances are measured in screen pixels, so
 * they don't depend on the zoom.
 */
#include "mainwindow/pointer_tracking.h"

#include <cmath>
#include <memory>
#include <span>

#include "engine/animation.h"
#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "engine/map_line.h"
#include "engine/map_types.h"
#include "engine/render.h"
#include "engine/shape_cache.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"
#include "foundations/colors.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "mainwindow/map.h"
#include "mainwindow/map_clicks.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/navigation.h"
#include "models/pointer_position.h"
#include "models/product_catalogue.h"
#include "models/program_settings.h"

namespace sq {

namespace {

constexpr int CountyOutlineSet = 1;
constexpr std::uint32_t CountyPulsePeriodMs = 750;
constexpr std::uint32_t DragLabelIntervalMs = 300;
constexpr int TrackHoverPixels = 9;
constexpr int BuoyHoverPixels = 6;
constexpr int GpsHoverPixels = 10;
constexpr int ShipPixels = 7;
constexpr TColor HighlightColor = 0xF0CAA6;
constexpr TColor ReconColor = 0xFF00FF;
constexpr TColor GpsColor = 0xFF0000;
constexpr TColor NearestRadarColor = 0xE6D8AD;
constexpr std::uint8_t PanelOpacityOver = 220, PanelOpacityAway = 75;
const TColorTriple White{255, 255, 255};

bool FirstPointWithin(const TShapeItem& Item, int X, int Y, int Pixels) {
  if (Item.Points.empty())
    return false;
  return WithinPixels(X, Y, ScreenOfMapPoint(Item.Points[0].X, Item.Points[0].Y), Pixels);
}

void TrackCountyHover(int X, int Y) {
  TMapShapeLayer* counties = CatalogueShapeLayer(2, 2, false);
  if (!counties)
    return;
  const int county = CountyAtWorldPoint(ScreenToMap(X, Y, 0, false));
  if (county < 0)
    return;
  InteractionHost().EnableCountySelect();
  // The pulse is replaced only when the county changes; otherwise each move would start it over.
  // The index is kept when the pointer leaves the counties, so coming back to the same one doesn't
  // restart it either.
  if (county == PointerTrackingState.HoverCountyIndex)
    return;
  auto pulse = std::make_unique<TMapCountyPulseAnimation>();
  pulse->Period = CountyPulsePeriodMs;
  const std::int32_t code = CountyFipsCodes[std::size_t(county)];
  // Objects are matched by the code in their first item's Tag, not by position, so a county drawn
  // as several objects pulses as a whole.
  for (std::size_t i = 0; i < counties->Objects().size(); ++i)
    if (!counties->Objects()[i].empty() && counties->Objects()[i][0].Tag == code)
      pulse->Counties.push_back(std::uint32_t(i));
  pulse->Start();
  counties->Pulse = std::move(pulse);
  PointerTrackingState.HoverCountyIndex = county;
}

// The ruler window's read-out of a figure the pointer changed, while the window is shown.
void UpdateRulerWindow(int Tool) {
  if (InteractionHost().RulerTool() >= 0)
    InteractionHost().UpdateRulerDistances(Tool);
}

// The first hot point follows the pointer.
void MoveFirstHotPoint(std::span<TRulerPoint> Points, const TMapPoint& Pointer) {
  for (TRulerPoint& point : Points)
    if (point.Hot) {
      // Z is kept, as the pointer gives only a place on the map plane.
      point.Position = {Pointer.X, Pointer.Y, point.Position.Z};
      return;
    }
}

void TrackRuler(int X, int Y) {
  constexpr int Line = 0, Path = 1, Circle = 2;
  const TMapPoint pointer = ScreenToMap(X, Y, 0, false);
  // Path, line and circle each follow the same rule: a shape being dragged is moved by the pointer
  // and its read-out refreshed, and one that is not is hit-tested instead.
  if (HitTestsState.RulerPathDragging) {
    MoveFirstHotPoint(HitTestsState.RulerPathPoints, pointer);
    UpdateRulerWindow(Path);
  } else {
    HitTestRulerPath(X, Y);
  }
  if (HitTestsState.RulerLineDragging) {
    MoveFirstHotPoint(HitTestsState.RulerLinePoints, pointer);
    UpdateRulerWindow(Line);
  } else {
    HitTestRulerLine(X, Y);
  }
  if (HitTestsState.RulerCircleDragging) {
    // The centre takes precedence when both handles are hot; moving it leaves the radius as it
    // was.
    if (HitTestsState.RulerCenterHot)
      HitTestsState.RulerCircleCenter = {pointer.X, pointer.Y, HitTestsState.RulerCircleCenter.Z};
    else if (HitTestsState.RulerRadiusHot)
      HitTestsState.RulerCircleRadius = float(pointer.X - HitTestsState.RulerCircleCenter.X);
    UpdateRulerWindow(Circle);
  } else {
    HitTestRulerCircle(X, Y);
  }
  // A first point at exactly (0, 0) counts as not placed yet. Once it is placed, the second point
  // follows the pointer without a drag until the line is complete; the circle below treats its
  // centre and radius likewise.
  const TMapPoint& first = HitTestsState.RulerLinePoints[0].Position;
  if ((first.X != 0 || first.Y != 0) && !HitTestsState.RulerLineComplete) {
    HitTestsState.RulerLinePoints[1].Position = {pointer.X, pointer.Y, 0};
    UpdateRulerWindow(Line);
  }
  if ((HitTestsState.RulerCircleCenter.X != 0 || HitTestsState.RulerCircleCenter.Y != 0) &&
      !HitTestsState.RulerCircleComplete) {
    HitTestsState.RulerCircleRadius = float(pointer.X - HitTestsState.RulerCircleCenter.X);
    UpdateRulerWindow(Circle);
  }
}

void TrackRadarSites(TMapShapeLayer* RadarSites, int X, int Y) {
  TMapInteractionHost& host = InteractionHost();
  if (!RadarSites || !RadarSites->Visible) {
    host.SetHandCursor(false);
    return;
  }
  host.SetHandCursor(RadarSiteAt(X, Y) >= 0);
  if (PointerTrackingState.ShowNearestRadarLine)
    ShowNearestRadar(*RadarSites, X, Y);
  else if (RadarSites->Objects().size() > 1)
    RadarSites->EditObjects().resize(1);
}

void TrackProductsPanel() {
  TMapInteractionHost& host = InteractionHost();
  TRect panel;
  if (!host.ProductsPanelRect(panel))
    return;
  // The panel's rectangle is compared with the cursor in screen coordinates, not with the map
  // panel's X and Y. All four edges count as inside.
  const TPoint p = host.ScreenCursor();
  const bool over =
      panel.Left <= p.X && p.X <= panel.Right && panel.Top <= p.Y && p.Y <= panel.Bottom;
  host.SetProductsPanelOpacity(over ? PanelOpacityOver : PanelOpacityAway);
}

}  // namespace

bool LabelBoxHit(const TPoint& S, int X, int Y) {
  // The box reaches further right and down than left and up, to cover the label: for S at (100,
  // 100) it spans 96 to 130 across and 96 to 112 down.
  return S.X - 4 <= X && X <= S.X + 30 && S.Y - 4 <= Y && Y <= S.Y + 12;
}

int RadarSiteAt(int X, int Y) { return LabelBoxAt(MapDataState.RadarSites, X, Y); }

int CountyAtWorldPoint(const TMapPoint& World) {
  const auto* outlines = OutlineSetShapes(CountyOutlineSet);
  if (!outlines)
    return -1;
  // The outlines and the FIPS codes run in parallel. Stopping at the shorter list makes each index
  // returned here valid for CountyFipsCodes, which TrackCountyHover reads without a check.
  const std::size_t count = std::min(outlines->size(), CountyFipsCodes.size());
  std::vector<double> xs, ys;
  for (std::size_t i = 0; i < count; ++i) {
    xs.clear();
    ys.clear();
    for (const TMapPoint& p : (*outlines)[i]) {
      xs.push_back(p.X);
      // Outline points carry the opposite Y sign to World, so they are flipped before the polygon
      // test.
      ys.push_back(-p.Y);
    }
    if (PointInPolygon(xs, ys, World))
      return int(i);
  }
  return -1;
}

TNearestRadar NearestRadarSite(const TMapPoint& Geo) {
  TNearestRadar nearest;
  for (std::size_t i = 0; i < MapDataState.RadarSites.size(); ++i) {
    const float miles =
        float(GreatCircleDistance(Geo, MapDataState.RadarSites[i].Position, StatuteMilesRadius));
    // The negative Site lets the first radar in whatever its distance; after that the strict
    // comparison keeps the lower index on a tie.
    if (nearest.Site < 0 || miles < nearest.Miles)
      nearest = {int(i), miles};
  }
  return nearest;
}

void ShowNearestRadar(TMapShapeLayer& Layer, int X, int Y) {
  TMapPoint c = ScreenToMap(X, Y, 0, false);
  // ScreenToMap gives Y with the opposite sign to the one used for the geographic conversion and
  // for the line's points, so it is flipped once here for both.
  c.Y = -c.Y;
  const TNearestRadar nearest = NearestRadarSite(MapPointToGeo(c, false));
  if (nearest.Site < 0)
    return;
  const TMapPoint site =
      GeoPointToMap(MapDataState.RadarSites[std::size_t(nearest.Site)].Position, false);
  TShapeItem line;
  line.Points = {{c.X, c.Y}, {site.X, site.Y}};
  line.Kind = TShapeItem::KindPolyline;
  line.Color = ColorToTriple(NearestRadarColor);
  line.Size = 3.0;
  line.Opacity = 900;
  line.Antialias = true;
  line.Visible = true;
  line.HasLabel = true;
  line.Label.Text = FormatFloat("0.##", nearest.Miles) + " Miles";
  line.Label.Color = gfx::MakeDeviceColor(255, 255, 255, 255);
  line.Label.BoxColor = gfx::MakeDeviceColor(255, 0, 0, 0);
  line.Label.Boxed = true;
  line.Label.FontIndex = MapState.HeavyFont15;
  // The label starts near the middle of the line, moved left by 36 pixels. The factor turns pixels
  // into map units, so the shift looks the same at each zoom.
  line.Label.X = (c.X + site.X) / 2 - 36 * MapUnitsPerPixel();
  line.Label.Y = (c.Y + site.Y) / 2;
  std::vector<TShapeObject>& objects = Layer.EditObjects();
  // Slot 1 is overwritten on each call, so one line at most exists; slot 0 keeps what the layer
  // already shows.
  if (objects.size() < 2)
    objects.resize(2);
  objects[1] = {line};
}

void TrackBuoyHover(TMapShapeLayer& Layer, int X, int Y) {
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool marked = false, changed = false;
    // Object i belongs to Buoys[i], and the shorter list limits the walk.
    const std::size_t count = std::min(Objects.size(), Buoys.size());
    for (std::size_t i = 0; i < count; ++i) {
      TShapeObject& object = Objects[i];
      if (object.size() < 2)
        continue;
      const TMapPoint& p = Buoys[i].Position;
      // Item 0 is the part shown on hover, and it appears only if item 1 is visible. The first
      // match wins, so overlapping buoys never open two at once.
      const bool hover = !marked && object[1].Visible &&
                         WithinPixels(X, Y, ScreenOfGeoPoint(p.X, p.Y), BuoyHoverPixels);
      // Assign has to run for each buoy, also after a change was found, because it hides the
      // previously hovered one; changed || Assign(...) would skip it.
      changed |= Assign(object[0].Visible, hover);
      marked = marked || hover;
    }
    return changed;
  });
}

// Walks every item of every object; Mark learns whether the item is the first one whose first
// point lies within 9 pixels of the pointer, and tells whether it changed the item.
template <typename MarkItem>
void MarkFirstHoveredItem(TMapShapeLayer& Layer, int X, int Y, MarkItem Mark) {
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool found = false, changed = false;
    for (TShapeObject& object : Objects)
      for (TShapeItem& item : object) {
        // found spans the whole layer, so one item at most is marked, even where several objects
        // lie close together.
        const bool hover = !found && FirstPointWithin(item, X, Y, TrackHoverPixels);
        changed |= Assign(item.HasLabel, hover);
        changed |= Mark(item, hover);
        found = found || hover;
      }
    return changed;
  });
}

void TrackReconHover(TMapShapeLayer& Layer, int X, int Y) {
  MarkFirstHoveredItem(Layer, X, Y, [](TShapeItem& Item, bool Hover) {
    return Assign(Item.Color, ColorToTriple(Hover ? HighlightColor : ReconColor));
  });
}

void TrackRiverGaugeHover(TMapShapeLayer& Layer, int X, int Y) {
  MarkFirstHoveredItem(Layer, X, Y, [](TShapeItem& Item, bool Hover) {
    // Both assignments are made before their results are joined; with || between the calls, a
    // changed size would leave the old colour in place. The resting colour comes from the item's
    // Tag.
    const bool resized = Assign(Item.Size, Hover ? 1.0 : 8.0);
    const bool recoloured = Assign(Item.Color, Hover ? White : ColorToTriple(TColor(Item.Tag)));
    return resized || recoloured;
  });
}

void TrackTropicalTrackHover(TMapShapeLayer& Layer, int X, int Y) {
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool changed = false;
    for (TShapeObject& object : Objects) {
      const TShapeItem* track = nullptr;
      for (const TShapeItem& item : object)
        if (item.Tag == -1)
          track = &item;
      // Points are numbered from 1 to match the label Tags: over the third point hovered is 3 and
      // the label with Tag 3 shows. 0 means no point is hit and hides the labels, since only Tags
      // above 0 are considered.
      int hovered = 0;
      if (track)
        for (std::size_t k = 0; k < track->Points.size(); ++k)
          if (WithinPixels(X, Y, ScreenOfMapPoint(track->Points[k].X, track->Points[k].Y),
                           TrackHoverPixels)) {
            hovered = int(k) + 1;
            break;
          }
      // Only the hidden value labels follow the pointer: a track line's Tag is its system's
      // index.
      for (TShapeItem& item : object)
        if (item.Tag > 0 && item.HasLabel)
          changed |= Assign(item.Visible, item.Tag == hovered);
    }
    return changed;
  });
}

void TrackInvestHover(TMapShapeLayer& Layer, int X, int Y, bool ByLabel) {
  // The first three items of each object are left untouched by hovering.
  constexpr std::size_t FirstHoverItem = 3;
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool changed = false;
    for (TShapeObject& object : Objects) {
      // Reset for each object, so every object can show one hovered item of its own, unlike in
      // MarkFirstHoveredItem.
      bool found = false;
      for (std::size_t k = FirstHoverItem; k < object.size(); ++k) {
        const bool hover = !found && FirstPointWithin(object[k], X, Y, TrackHoverPixels);
        // By label, the item stays drawn and only its text comes and goes; otherwise the whole
        // item is hidden until the pointer reaches it.
        changed |= Assign(ByLabel ? object[k].HasLabel : object[k].Visible, hover);
        found = found || hover;
      }
    }
    return changed;
  });
}

bool ShipReportWithin(int Report, int X, int Y) {
  const TMapPoint p = InteractionHost().ShipReportPosition(Report);
  return WithinPixels(X, Y, ScreenOfGeoPoint(p.X, p.Y), ShipPixels);
}

void TrackShipHover(TMapShapeLayer& Layer, int X, int Y) {
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool marked = false, changed = false;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number. Report i belongs to object i.
    const std::size_t count =
        std::min(Objects.size(), std::size_t(std::max(InteractionHost().ShipReportCount(), 0)));
    for (std::size_t i = 0; i < count; ++i) {
      TShapeObject& object = Objects[i];
      // Objects with a negative Tag keep their visibility and can't take the hover from a later
      // ship.
      if (object.empty() || object[0].Tag < 0)
        continue;
      const bool hover = !marked && ShipReportWithin(int(i), X, Y);
      changed |= Assign(object[0].Visible, hover);
      marked = marked || hover;
    }
    return changed;
  });
}

void TrackGpsMarkHover(TMapShapeLayer& Layer, int X, int Y) {
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    // The mark is the second item of the first object; without it, or without a point in it, there
    // is nothing to colour.
    if (Objects.empty() || Objects[0].size() < 2 || Objects[0][1].Points.empty())
      return false;
    TShapeItem& mark = Objects[0][1];
    return Assign(
        mark.Color,
        ColorToTriple(FirstPointWithin(mark, X, Y, GpsHoverPixels) ? HighlightColor : GpsColor));
  });
}

void DrawPanelMouseMove(int X, int Y, bool LeftDown, bool RightDown) {
  if (IsRenderingVideo())
    return;
  // The pointer is here now: what is under it (the storm cells) is asked at this place.
  FrameState.CursorPos = {X, Y};
  TMapInteractionHost& host = InteractionHost();
  if (LeftDown && RightDown)
    UpdateDragBox(X, Y);
  if (ProgramSettings.RedrawPanels)
    host.RepaintProductsPanel();
  // Depends on the cursor place stored above, because the cell is looked up without coordinates
  // being passed.
  host.HoverStormCell(host.StormCellUnderCursor());
  host.UpdateStormAttributeShapes(true);
  host.UpdateStormAttributeShapes(false);
  if (MapClicksState.CountyProbeActive)
    TrackCountyHover(X, Y);
  // PressTick also serves as the time of the last label restart, so with a button held the labels
  // restart at most once per 300 ms: a press at 1000 allows a restart at 1300 and the next at
  // 1600.
  if (EngineTickCount() - ViewNavigationState.PressTick >= DragLabelIntervalMs &&
      MapState.MouseDownButton != MouseNone) {
    ViewNavigationState.PressTick = EngineTickCount();
    host.StartLabeler(false);
  }
  TrackProductsPanel();
  TrackRuler(X, Y);
  // The drag comes before the hover tests below, so that they convert positions with the view as
  // it is after this move.
  if (ViewNavigationState.DragPanning) {
    host.HideRadarSelector();
    ApplyDragUpdate(X, Y);
  }
  TrackRadarSites(host.RadarSitesLayer(), X, Y);
  if (TMapShapeLayer* buoys = host.BuoysLayer(); buoys && buoys->Visible)
    TrackBuoyHover(*buoys, X, Y);
  if (TMapShapeLayer* ships = CatalogueShapeLayer(8, 2, true))
    TrackShipHover(*ships, X, Y);
  if (TMapShapeLayer* recon = CatalogueShapeLayer(6, 0, true))
    TrackReconHover(*recon, X, Y);
  if (TMapShapeLayer* gauges = CatalogueShapeLayer(4, 0, true))
    TrackRiverGaugeHover(*gauges, X, Y);
  for (int item : {1, 2})
    if (TMapShapeLayer* tracks = CatalogueShapeLayer(6, item, true))
      TrackTropicalTrackHover(*tracks, X, Y);
  // This layer's items appear as a whole on hover, while the two layers after it stay drawn and
  // only show their labels.
  if (TMapShapeLayer* invest = CatalogueShapeLayer(6, 7, true))
    TrackInvestHover(*invest, X, Y, false);
  for (int item : {6, 8})
    if (TMapShapeLayer* models = CatalogueShapeLayer(6, item, true))
      TrackInvestHover(*models, X, Y, true);
  if (TMapShapeLayer* overlay = host.OverlayLayer(); overlay && overlay->Visible)
    TrackGpsMarkHover(*overlay, X, Y);
  // Converted after the drag has been applied, so the position shown belongs to the current view.
  const TMapPoint world = ScreenToMap(X, Y, 0, false);
  const TMapPoint geo = MapToGeo(world.X, -world.Y, false);
  ScreenElementsState.InfoBarText = FormatCursorPosition(false, geo.X, geo.Y);
  // Frames during a drag are thinned at random to about one move in four, as drawing on each move
  // would cost far more than the move itself.
  if (ViewNavigationState.DragPanning && RandomBelow(4) == 1)
    host.DrawFrame(true, false);
}

}  // namespace sq

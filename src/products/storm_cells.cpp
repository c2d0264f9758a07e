/*
 * Turns parsed storm cells into map objects and keeps those objects in step with hovering,
 * pinning, motion and the clock. StormCellObjects makes one object per cell with the marker as
 * item 0, and UpdateStormAttributeShapes appends the items of StormConeItems behind it for a
 * pinned cell. Cells and objects are matched by index alone, so StormCellsState.StormAttributes
 * and the layer's objects must keep the same order. HasCone and PointerInCone read the number of
 * items in an object to recognise a cone and its length, so the item layout is a contract between
 * building and animating.
 */
#include "products/storm_cells.h"

#include <algorithm>
#include <cmath>

#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "foundations/colors.h"
#include "foundations/numbers.h"
#include "products/feed_times.h"

namespace sq {

TStormCellsState StormCellsState;

void ResetStormCellsState() { StormCellsState = {}; }

namespace {

constexpr double ConeHalfAngle = 15;
// Narrower than the drawn half angle, so the label at the pointer goes away shortly before the
// pointer reaches a cone's side edge.
constexpr double PointerConeHalfAngle = 11;
constexpr int OverlapTolerance = 10;
constexpr double PointerLabelPixels = 9;
constexpr std::int32_t ConeFillOpacity = 500;

// Cone items take their colours when they are built, so a palette set later shows only in cones
// built after it.
TColorPalette& ConePalette() {
  static TColorPalette palette;
  return palette;
}

// Table text that is no whole number counts as 0 instead of failing, so a missing reflectivity
// ranks as the weakest.
int WholeNumberOr0(const std::string& Text) {
  int value = 0;
  return TryStrToInt(Trim(Text), value) ? value : 0;
}

// A direction text without a number, such as "NEW", gives heading 0. 360 is kept as it is, while
// 450 becomes 90.
int Heading(const std::string& Direction) {
  int h = WholeNumberOr0(Direction);
  if (h > 360)
    h %= 360;
  return std::abs(h);
}

// The cone grows by one segment per 10 dBZ above 25: up to 25 gives 1 segment, 50 gives 4 (the
// first limit it does not exceed is 55), and above 65 gives 6.
int SegmentCount(int Dbz) {
  for (int c = 1; c <= 5; ++c)
    if (Dbz <= 15 + 10 * c)
      return c;
  return 6;
}

TMapPoint2D Flat(const TMapPoint& P) { return {P.X, P.Y}; }

// Positive when a, b, c turn clockwise on the screen (map rows grow downwards), the winding the
// device draws.
double ScreenTurn(const TMapPoint2D& A, const TMapPoint2D& B, const TMapPoint2D& C) {
  return (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
}

// A triangle strip of two rails (a0, a1, b0, b1 or a, b, c) ordered so that the device draws it.
std::vector<TMapPoint2D> DrawableStrip(std::vector<TMapPoint2D> Points) {
  // The first three points decide the winding of the whole strip; points in a straight line give 0
  // and are left in their order.
  if (Points.size() >= 3 && ScreenTurn(Points[0], Points[1], Points[2]) < 0) {
    if (Points.size() == 3)
      std::swap(Points[1], Points[2]);
    else
      for (std::size_t i = 0; i + 2 < Points.size(); i += 4) {
        // Exchanging the two rails turns a0, a1, b0, b1 into b0, b1, a0, a1, which reverses the
        // winding and keeps the strip's shape. Each round touches four points, so the input must
        // be three points or whole groups of four.
        std::swap(Points[i], Points[i + 2]);
        std::swap(Points[i + 1], Points[i + 3]);
      }
  }
  return Points;
}

TShapeItem FilledPart(std::vector<TMapPoint2D> Points, std::uint8_t Kind, int Dbz) {
  TShapeItem item;
  item.Kind = Kind;
  item.Points = std::move(Points);
  item.Color = D3DColorToTriple(PaletteColorAt(ConePalette(), false, Dbz));
  item.Opacity = ConeFillOpacity;
  item.Visible = true;
  item.MaxScale = 1.7;
  return item;
}

TShapeItem Outline(std::vector<TMapPoint2D> Points) {
  TShapeItem item;
  item.Kind = TShapeItem::KindPolyline;
  item.Points = std::move(Points);
  item.Size = 2;
  item.Color = MakeColorTriple(255, 255, 255);
  item.Antialias = item.Visible = true;
  item.Opacity = 1000;
  item.MaxScale = 1.7;
  return item;
}

void StyleConeLabel(TMapLabelEx& Label, int Font) {
  Label.MaxScale = 0.4;
  Label.FontIndex = Font;
  Label.Color = ColorToD3DColor(0xFFFFFF, 255);
  Label.Boxed = true;
  Label.BoxColor = ColorToD3DColor(0, 200);
}

// The label item that follows the pointer inside a cone; hidden until the pointer enters.
TShapeItem PointerLabelItem(int Font) {
  TShapeItem item;
  item.Kind = TShapeItem::KindPoints;
  item.Visible = true;
  item.Opacity = 1000;
  StyleConeLabel(item.Label, Font);
  return item;
}

double MilesBetween(const TMapPoint& MapA, const TMapPoint& MapB) {
  return GreatCircleDistance(MapPointToGeo(MapA, false), MapPointToGeo(MapB, false),
                             StatuteMilesRadius);
}

bool InsideTriangle(const TMapPoint2D& P, const TMapPoint2D& A, const TMapPoint2D& B,
                    const TMapPoint2D& C) {
  // Each value tells on which side of one edge P lies. Mixed signs mean outside; testing both
  // signs makes the result independent of the triangle's winding, and a point on an edge counts as
  // inside.
  const double d1 = ScreenTurn(A, B, P), d2 = ScreenTurn(B, C, P), d3 = ScreenTurn(C, A, P);
  const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

// Step(cell, object) for every cell whose object holds its marker.
template <typename TObjects, typename Step>
void ForEachCellObject(TObjects& Objects, Step Action) {
  // The shorter list ends the loop, so a layer whose objects do not match the cells in number is
  // not read past its end. The action may resize the object it is given, but must not resize
  // either list.
  for (std::size_t i = 0; i < StormCellsState.StormAttributes.size() && i < Objects.size(); ++i)
    if (!Objects[i].empty())
      Action(StormCellsState.StormAttributes[i], Objects[i]);
}

}  // namespace

void SetStormConePalette(const TColorPalette& Palette) { ConePalette() = Palette; }

std::vector<TShapeObject> StormCellObjects(const std::vector<TStormAttribute>& Cells,
                                           const TStormCellStyle& Style) {
  // A cell whose marker is hidden still gets its object, because leaving one out would shift the
  // index match for the cells behind it.
  std::vector<TShapeObject> objects(Cells.size());
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    const TStormAttribute& cell = Cells[i];
    const bool tornado = cell.Tvs != "NONE";
    TShapeItem marker;
    marker.Kind = TShapeItem::KindSprites;
    marker.Points = {Flat(cell.MapPosition)};
    marker.SpriteIndex = tornado ? Style.TornadoSprite : Style.PointSprite;
    marker.Size = tornado ? 30.0 : 5.0;
    marker.Color = ColorToTriple(0x0000FF);
    marker.Opacity = 1000;
    marker.Antialias = true;
    marker.Visible = !(cell.HailSize == "0.00" || cell.Direction == "NEW");
    objects[i].push_back(std::move(marker));
  }
  return objects;
}

std::string ArrivalTimeText(double Miles, double Speed, TDateTime Now) {
  // The quotient is worked out before Speed is checked; a speed of 0 gives infinity or no number,
  // and the next test turns both into an empty text.
  const double seconds = Miles / Speed * 3600;
  if (!(Speed > 0) || !std::isfinite(seconds))
    return {};
  // Only the clock time is shown, so whole days drop out: a crawling cell's arrival stays a
  // date the calendar can hold. fmod is exact, so the rounding is that of the full count.
  const double secondsOfDay = std::fmod(seconds, 86400);
  // The calendar counts in days, hence the division by 86400. A cell 30 miles away at 40 mph needs
  // 2700 seconds, so at 11:30 the text is "12:15 PM".
  const TCivilTime t = DecodeCivilTime(Now + double(Round(secondsOfDay)) / 86400.0);
  // Hours 0 and 12 both leave 0 and are shown as 12.
  const int hour12 = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
  return std::to_string(hour12) + ":" + (t.Minute < 10 ? "0" : "") + std::to_string(t.Minute) +
         (t.Hour < 12 ? " AM" : " PM");
}

// A moving cell gives its filled segments from near to far, then as many outlines, then the
// pointer label: 2n + 2 items with the marker for n segments. A still cell gives a fill and a rim,
// 3 with the marker. HasCone tells the two apart by these counts, so an added item needs a change
// there too.
std::vector<TShapeItem> StormConeItems(const TStormAttribute& Cell, int LabelFont, TDateTime Now) {
  const TMapPoint p = Cell.MapPosition;
  const int h = Heading(Cell.Direction), d = WholeNumberOr0(Cell.MaxDbz);
  std::vector<TShapeItem> items;
  if (!(Cell.Speed > 0)) {
    // A cell without motion: a filled circle (a fan about its centre) and its rim.
    std::vector<TMapPoint2D> rim;
    // Both 0 and 360 are included, so the last rim point meets the first and closes the circle.
    for (int b = 0; b <= 360; ++b)
      rim.push_back(Flat(DestinationPoint(p, StillCellRadiusMiles, b)));
    std::vector<TMapPoint2D> fan{Flat(p)};
    fan.insert(fan.end(), rim.begin(), rim.end());
    // The centre must stay first in a fan, so the winding is turned by reversing the rim points
    // alone.
    if (fan.size() >= 3 && ScreenTurn(fan[0], fan[1], fan[2]) < 0)
      std::reverse(fan.begin() + 1, fan.end());
    items.push_back(FilledPart(std::move(fan), TShapeItem::KindTriangleFan, d));
    items.push_back(Outline(std::move(rim)));
    return items;
  }
  const auto left = [&](double R) { return DestinationPoint(p, R, h - ConeHalfAngle); };
  const auto right = [&](double R) { return DestinationPoint(p, R, h + ConeHalfAngle); };
  const int count = SegmentCount(d);
  std::vector<TShapeItem> outlines;
  for (int k = 0; k < count; ++k) {
    const double nearR = ConeSegmentMiles * k, farR = ConeSegmentMiles * (k + 1);
    const TMapPoint l0 = left(nearR), l1 = left(farR), r0 = right(nearR), r1 = right(farR);
    // The innermost segment has no near edge: both rails start at the cell itself, so it is a
    // triangle.
    if (k == 0) {
      items.push_back(FilledPart(DrawableStrip({Flat(p), Flat(l1), Flat(r1)}),
                                 TShapeItem::KindTriangleStrip, d));
      outlines.push_back(Outline({Flat(p), Flat(l1), Flat(r1), Flat(p)}));
    } else {
      // The colour falls by 5 dBZ per segment outwards: a 50 dBZ cell has fills for 50, 45, 40 and
      // 35.
      items.push_back(FilledPart(DrawableStrip({Flat(l0), Flat(l1), Flat(r0), Flat(r1)}),
                                 TShapeItem::KindTriangleStrip, d - 5 * k));
      // Left open on the near side, where the far edge of the previous segment's outline already
      // runs.
      outlines.push_back(Outline({Flat(r0), Flat(r1), Flat(l1), Flat(l0)}));
    }
    TShapeItem& outline = outlines.back();
    // The time counts to the middle of the straight far edge, which lies a little nearer than the
    // segment's radius: about 14.5 miles for the first one.
    const TMapPoint mid{(l1.X + r1.X) / 2, (l1.Y + r1.Y) / 2, 0};
    outline.HasLabel = true;
    outline.Label.X = mid.X;
    outline.Label.Y = mid.Y;
    outline.Label.Text = ArrivalTimeText(MilesBetween(p, mid), Cell.Speed, Now);
    StyleConeLabel(outline.Label, LabelFont);
  }
  items.insert(items.end(), std::make_move_iterator(outlines.begin()),
               std::make_move_iterator(outlines.end()));
  // Must stay the last item, since AnimateStormCellCones and StormConeLabelStale reach it through
  // back().
  items.push_back(PointerLabelItem(LabelFont));
  return items;
}

void UpdateStormAttributeShapes(TMapShapeLayer& Layer, bool BuildCones, int LabelFont) {
  const TDateTime now = NowLocal();
  LockRendering();
  ForEachCellObject(Layer.EditObjects(), [&](const TStormAttribute& Cell, TShapeObject& Object) {
    Object[0].Color = Cell.Hovered ? ColorToTriple(0x0000FF) : MakeColorTriple(255, 255, 255);
    if (!BuildCones)
      return;
    // Dropping everything behind the marker first removes the cone of an unpinned cell and keeps a
    // pinned one from getting a second cone.
    Object.resize(1);
    if (Cell.ConeShown) {
      std::vector<TShapeItem> cone = StormConeItems(Cell, LabelFont, now);
      Object.insert(Object.end(), std::make_move_iterator(cone.begin()),
                    std::make_move_iterator(cone.end()));
      // Pinning shows the marker even when the hail rule or the overlap pass had hidden it.
      Object[0].Visible = true;
    }
  });
  UnlockRendering();
  // Motion is reckoned in UTC, as MovedAt is, while the cone labels above count from local time.
  // MoveStormCells takes the rendering lock itself, so it runs after this one is released.
  if (!BuildCones)
    MoveStormCells(Layer, NowUTC());
}

void MoveStormCells(TMapShapeLayer& Layer, TDateTime NowUtc) {
  LockRendering();
  std::vector<TShapeObject>& objects = Layer.EditObjects();
  for (std::size_t i = 0; i < StormCellsState.StormAttributes.size(); ++i) {
    TStormAttribute& cell = StormCellsState.StormAttributes[i];
    const double hours = (NowUtc - cell.MovedAt) * 24;
    const bool placed = cell.MovedAt > 0;
    // Set before the checks below, so a first placement or a clock set back starts a new interval
    // from NowUtc without moving the cell.
    cell.MovedAt = NowUtc;
    if (!placed || !(hours > 0) || !(cell.Speed > 0))
      continue;
    // Each call adds the stretch since the last one: 30 mph over 6 minutes moves the cell 3 miles.
    // Cone items are not moved here; they keep their points until they are built again.
    cell.MapPosition =
        DestinationPoint(cell.MapPosition, cell.Speed * hours, Heading(cell.Direction));
    if (i < objects.size() && !objects[i].empty() && !objects[i][0].Points.empty())
      objects[i][0].Points[0] = Flat(cell.MapPosition);
  }
  UnlockRendering();
}

void ResolveStormAttributeOverlaps(TMapShapeLayer& Layer) {
  std::vector<TShapeObject>& objects = Layer.EditObjects();
  const std::size_t count = std::min(StormCellsState.StormAttributes.size(), objects.size());
  std::vector<TPoint> screen(count);
  for (std::size_t i = 0; i < count; ++i)
    screen[i] = ScreenOfMapPoint(StormCellsState.StormAttributes[i].MapPosition.X,
                                 StormCellsState.StormAttributes[i].MapPosition.Y);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      // Cells with a new track neither hide others nor get hidden here.
      if (j == i || StormCellsState.StormAttributes[i].Direction == "NEW" ||
          StormCellsState.StormAttributes[j].Direction == "NEW" || objects[i].empty() ||
          objects[j].empty() || !WithinTolerance(screen[i].X, screen[j].X, OverlapTolerance) ||
          !WithinTolerance(screen[i].Y, screen[j].Y, OverlapTolerance))
        continue;
      // Each pair is met from both sides. With equal reflectivity the cell at i gives way: for
      // cells 0 and 1 the first round hides 0, the second hides 1 and shows 0 again, so the
      // earlier one remains.
      if (WholeNumberOr0(StormCellsState.StormAttributes[i].MaxDbz) >
          WholeNumberOr0(StormCellsState.StormAttributes[j].MaxDbz)) {
        objects[j][0].Visible = false;
        objects[i][0].Visible = true;
      } else {
        objects[i][0].Visible = false;
        objects[j][0].Visible = true;
        break;
      }
    }
  }
  // Runs after the pairs are settled, so that pinned cells and those with a Tvs text other than
  // "NONE" win over the hiding above.
  for (std::size_t i = 0; i < count; ++i)
    if (!objects[i].empty() && (StormCellsState.StormAttributes[i].ConeShown ||
                                StormCellsState.StormAttributes[i].Tvs != "NONE"))
      objects[i][0].Visible = true;
}

void FilterSmallStorms(TMapShapeLayer& Layer, bool On) {
  LockRendering();
  ForEachCellObject(Layer.EditObjects(), [&](const TStormAttribute& Cell, TShapeObject& Object) {
    Object[0].Visible = !On || !(Cell.HailSize == "0.00" || Cell.Direction == "NEW");
    // Cones go for the cells that stay shown as well. ConeShown is not cleared, so the next update
    // with BuildCones brings the cones of pinned cells back.
    if (On)
      Object.resize(1);
  });
  UnlockRendering();
}

namespace {

// The cell's object has a cone: it is neither a bare marker nor the circle of a cell without
// motion.
bool HasCone(const TStormAttribute& Cell, const TShapeObject& Object) {
  // Marker, n fills, n outlines and the pointer label make an even number from 4 up; a bare marker
  // has 1 item and a still cell's circle 3.
  return Object.size() >= 4 && Object.size() % 2 == 0 && Cell.Speed > 0;
}

// Pointer lies in the cone of a cell that has one.
bool PointerInCone(const TStormAttribute& Cell, const TShapeObject& Object,
                   const TMapPoint& Pointer) {
  // The segment count is recovered from the item count: 10 items mean 4 segments and a reach of 60
  // miles.
  const double reach = double(Object.size() - 2) / 2 * ConeSegmentMiles;
  const int h = Heading(Cell.Direction);
  const TMapPoint2D a = Flat(Cell.MapPosition);
  const TMapPoint2D b = Flat(DestinationPoint(Cell.MapPosition, reach, h - PointerConeHalfAngle));
  const TMapPoint2D c = Flat(DestinationPoint(Cell.MapPosition, reach, h + PointerConeHalfAngle));
  return InsideTriangle(Flat(Pointer), a, b, c);
}

std::string PointerArrivalText(const TStormAttribute& Cell, const TMapPoint& Pointer,
                               TDateTime Now) {
  return ArrivalTimeText(MilesBetween(Cell.MapPosition, Pointer), Cell.Speed, Now);
}

}  // namespace

void AnimateStormCellCones(TMapShapeLayer& Layer, const TMapPoint& Pointer, TDateTime Now) {
  // Runs every frame: the objects are stamped only when a label changed.
  Layer.UpdateObjects([&](std::vector<TShapeObject>& Objects) {
    bool changed = false;
    ForEachCellObject(Objects, [&](const TStormAttribute& Cell, TShapeObject& Object) {
      if (!HasCone(Cell, Object))
        return;
      const bool inside = PointerInCone(Cell, Object, Pointer);
      TShapeItem& label = Object.back();
      // Leaving the cone only clears HasLabel; text and position stay behind and are assigned anew
      // on the next entry.
      changed |= Assign(label.HasLabel, inside);
      if (!inside)
        return;
      changed |= Assign(label.Label.Text, PointerArrivalText(Cell, Pointer, Now));
      changed |= Assign(label.Label.X, Pointer.X);
      // Map rows grow downwards, so subtracting lifts the label; the scale factor keeps the
      // distance at 9 pixels on each zoom level.
      changed |= Assign(label.Label.Y, Pointer.Y - PointerLabelPixels * MapUnitsPerPixel());
    });
    return changed;
  });
}

bool StormConeLabelStale(const TMapShapeLayer& Layer, const TMapPoint& Pointer, TDateTime Now) {
  bool stale = false;
  ForEachCellObject(Layer.Objects(), [&](const TStormAttribute& Cell, const TShapeObject& Object) {
    // Compares with the text that AnimateStormCellCones would write, through the same helper, so
    // the two agree. The text holds whole minutes, so it goes stale only when the shown minute
    // changes.
    stale |= HasCone(Cell, Object) && Object.back().HasLabel &&
             PointerInCone(Cell, Object, Pointer) &&
             Object.back().Label.Text != PointerArrivalText(Cell, Pointer, Now);
  });
  return stale;
}

}  // namespace sq

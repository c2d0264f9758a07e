/*
 * Turns mouse releases, clicks and double clicks on the map panel into actions: ruler edits,
 * radar, station, buoy and ship selection, popups, menus and two-click range picks.
 * DrawPanelMouseUp tests the release against one kind of map object after another and opens the
 * general map menu only when no earlier step claimed a right click. DrawPanelClick advances the
 * picks in MapOverlayState and label placement, and writes the results into layer settings. The
 * release handler works with the coordinates passed to it, while the click and double-click
 * handlers read FrameState.CursorPos, which must therefore be current. Windows and menus are
 * reached through InteractionHost(), and clicks are ignored while a video renders.
 */
#include "mainwindow/map_clicks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/frame.h"
#include "engine/hit_tests.h"
#include "engine/map_overlays.h"
#include "engine/map_types.h"
#include "engine/map_view.h"
#include "engine/video_clock.h"
#include "engine/view_navigation.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/numbers.h"
#include "foundations/text_fields.h"
#include "foundations/layer_settings.h"
#include "mainwindow/model_probe.h"
#include "mainwindow/map.h"
#include "mainwindow/map_interaction.h"
#include "mainwindow/navigation.h"
#include "mainwindow/pointer_tracking.h"
#include "models/product_catalogue.h"
#include "models/user_lists.h"
#include "mainwindow/map_labels.h"
#include "net/services.h"
#include "products/download.h"
#include "products/warning_products.h"

namespace sq {

// Carries the result of a release over to the menu it opens: the pixel position in MapMenuPoint
// and the marker index in MarkerUnderCursor. CountyProbeActive decides whether a release may probe
// a county at all.
TMapClicksState MapClicksState;

void ResetMapClicksState() { MapClicksState = {}; }

namespace {

// Pixels that the release may lie from the press, on each axis, and still count as a county click.
// The other steps that care about movement demand the exact press position.
constexpr int CountyClickSlack = 3;
// Stations answer clicks only while MapView.MapScale is at or below this value.
constexpr double StationClickScale = 1.0;
constexpr int BuoyClickPixels = 6;
constexpr int TropicalPixels = 9;
constexpr int GpsClickPixels = 9;
constexpr int MarkerPixels = 7;
constexpr std::uint8_t TextSettingKind = 1;
constexpr std::uint8_t BooleanSettingKind = 4;

// The map point (0, 0) stands for "not picked yet" in the ruler and in the range picks; Z is not
// looked at.
bool IsUnset(const TMapPoint& P) { return P.X == 0 && P.Y == 0; }

// The county advisory layer's switch for opening an advisory's text on a county click; a
// missing or unreadable setting leaves it off.
bool AdvisoryTextOnCountySelect() {
  const TWeatherProductCategoryItem* counties = CatalogueItem(2, 2);
  if (!counties)
    return false;
  try {
    return StrToBool(GetLayerSetting(counties->Settings, "Display advisory on county select"));
  } catch (const EConvertError&) {
    return false;
  }
}

// Finds the county under the pixel and compares its FIPS code with the areas of each county
// advisory. With the text setting on, the text of each matching advisory opens during the search,
// before the advisory list is shown.
void ProbeCounty(int X, int Y) {
  const int county = CountyAtWorldPoint(ScreenToMap(X, Y, 0, false));
  if (county < 0)
    return;
  TMapInteractionHost& host = InteractionHost();
  const std::int32_t code = CountyFipsCodes[std::size_t(county)];
  const bool openTexts = AdvisoryTextOnCountySelect();
  bool covered = false;
  for (const TWeatherAdvisory& advisory : WarningProductsState.CountyAdvisories)
    for (const std::int32_t area : advisory.Areas)
      if (area == code) {
        covered = true;
        if (openTexts)
          host.OpenAdvisoryText(advisory.Id);
      }
  // A county that no advisory covers leaves the advisory list, its selection and the probe as
  // they were.
  if (covered && host.ShowCountyAdvisories(code))
    MapClicksState.CountyProbeActive = false;
}

// The ruler's steps of the release; true when the release was used (a path point deleted).
bool EditRuler(int X, int Y, int Button, bool ExactClick) {
  TMapInteractionHost& host = InteractionHost();
  const int tool = host.RulerTool();
  const TMapPoint pointer = ScreenToMap(X, Y, 0, false);
  const TMapPoint point{pointer.X, pointer.Y, 0};
  bool handled = false;
  // A right-button release on a path point that is being held deletes the point. This relies on
  // RulerPathDragging still being set, so DrawPanelMouseUp clears the flags only after this
  // function.
  if (HitTestsState.RulerPathDragging && HitTestRulerPath(X, Y) && Button == MouseRight) {
    const auto hot =
        std::find_if(HitTestsState.RulerPathPoints.begin(), HitTestsState.RulerPathPoints.end(),
                     [](const TRulerPoint& P) { return P.Hot; });
    // Only the first hot point is deleted. Later points that are hot too lose their mark, and this
    // must happen before the erase, which invalidates the iterator hot.
    for (auto later = hot + 1; later < HitTestsState.RulerPathPoints.end(); ++later)
      later->Hot = false;
    HitTestsState.RulerPathPoints.erase(hot);
    host.UpdateRulerDistances(1);
    handled = true;
  }
  // After a deletion above, RulerPathDragging is still set, so the same release does not append a
  // new point in place of the deleted one.
  if (tool == 1 && ExactClick && !HitTestsState.RulerPathDragging) {
    HitTestsState.RulerPathPoints.push_back({point, false});
    host.UpdateRulerDistances(1);
  }
  // The line goes through three states: the first click sets the start, the second sets the end
  // and completes the line, and the third starts a new line at the clicked point with the end
  // unset again.
  if (tool == 0 && ExactClick) {
    if (IsUnset(HitTestsState.RulerLinePoints[0].Position)) {
      HitTestsState.RulerLinePoints[0].Position = point;
      HitTestsState.RulerLineComplete = false;
    } else if (!HitTestsState.RulerLineComplete) {
      HitTestsState.RulerLinePoints[1].Position = point;
      HitTestsState.RulerLineComplete = true;
    } else if (!IsUnset(HitTestsState.RulerLinePoints[1].Position)) {
      HitTestsState.RulerLinePoints[0].Position = point;
      HitTestsState.RulerLinePoints[1].Position = {};
      HitTestsState.RulerLineComplete = false;
    }
    host.UpdateRulerDistances(0);
  }
  // The circle follows the same cycle: centre, completion, new centre. The completing click only
  // freezes the circle and does not set RulerCircleRadius here; a completed circle that is being
  // dragged is not replaced.
  if (tool == 2 && ExactClick) {
    if (IsUnset(HitTestsState.RulerCircleCenter)) {
      HitTestsState.RulerCircleCenter = point;
      HitTestsState.RulerCircleRadius = 0;
      HitTestsState.RulerCircleComplete = false;
    } else if (!HitTestsState.RulerCircleComplete) {
      HitTestsState.RulerCircleComplete = true;
    } else if (!HitTestsState.RulerCircleDragging) {
      HitTestsState.RulerCircleCenter = point;
      HitTestsState.RulerCircleRadius = 0;
      HitTestsState.RulerCircleComplete = false;
    }
    host.UpdateRulerDistances(2);
  }
  return handled;
}

// Radar sites: the first site whose label holds the release.
bool ClickRadarSite(int X, int Y, int Button) {
  const TMapShapeLayer* layer = InteractionHost().RadarSitesLayer();
  if (!layer || !layer->Visible)
    return false;
  const int site = RadarSiteAt(X, Y);
  if (site < 0)
    return false;
  MapOverlayState.SweepSiteIndex = site;
  if (Button == MouseLeft) {
    InteractionHost().ShowRadarMenu(site, X, Y);
    return false;
  }
  InteractionHost().SelectRadarSiteInHeadBar(site);
  return true;
}

void ClickStation(int X, int Y, int Button) {
  const TMapShapeLayer* layer = InteractionHost().StationsLayer();
  if (!layer || !layer->Visible || MapView.MapScale > StationClickScale)
    return;
  const int station = StationAt(X, Y);
  if (station < 0)
    return;
  if (Button == MouseRight)
    InteractionHost().ShowStationMenu(station, X, Y + 100);
  else
    InteractionHost().OpenLocalStation(
        std::string(OriginalWeatherStations[std::size_t(station)].Id));
}

// Layer objects and Buoys are matched by index, so the loop stops at the shorter of the two. It
// does not end at the first hit: each visible buoy within reach opens its explorer.
void ClickBuoys(int X, int Y) {
  const TMapShapeLayer* layer = InteractionHost().BuoysLayer();
  if (!layer || !layer->Visible)
    return;
  const std::size_t count = std::min(layer->Objects().size(), Buoys.size());
  for (std::size_t i = 0; i < count; ++i) {
    const TMapPoint& p = Buoys[i].Position;
    if (WithinPixels(X, Y, ScreenOfGeoPoint(p.X, p.Y), BuoyClickPixels) &&
        !layer->Objects()[i].empty() && layer->Objects()[i][0].Visible)
      InteractionHost().OpenBuoyExplorer(int(i));
  }
}

// The clickable box is lopsided around the label's anchor: 7 pixels to the left, 50 to the right
// and 10 up and down. An anchor at (200, 100) takes X 193 to 250 and Y 90 to 110, edges included.
// A label whose MaxScale is below the current map scale takes no clicks.
bool TextLabelBoxHit(const TMapLabelEx& Label, int X, int Y) {
  if (Label.MaxScale < MapView.MapScale)
    return false;
  const TPoint s = ScreenOfMapPoint(Label.X, Label.Y);
  return s.X - 7 <= X && X <= s.X + 50 && s.Y - 10 <= Y && Y <= s.Y + 10;
}

// Reports and layer objects share their index, so both counts bound the loop. Objects that are
// empty, hidden or have a negative Tag are passed over.
void ClickShips(int X, int Y) {
  const TMapShapeLayer* layer = CatalogueShapeLayer(8, 2, true);
  if (!layer)
    return;
  const int count = InteractionHost().ShipReportCount();
  for (int i = 0; i < count && std::size_t(i) < layer->Objects().size(); ++i) {
    const TShapeObject& object = layer->Objects()[std::size_t(i)];
    if (!object.empty() && object[0].Tag >= 0 && object[0].Visible && ShipReportWithin(i, X, Y))
      InteractionHost().ShowShipObservation(i);
  }
}

// Discussions keep their labels as items of the layer's first object and carry the text
// themselves. The two advisory lists keep one object per product, with the label on the second
// item, whose Tag tells the host which text to fetch.
void ClickTextLabels(int X, int Y) {
  TMapInteractionHost& host = InteractionHost();
  if (const TMapShapeLayer* discussions = CatalogueShapeLayer(3, 3, true);
      discussions && !discussions->Objects().empty())
    for (const TShapeItem& item : discussions->Objects()[0])
      if (TextLabelBoxHit(item.Label, X, Y))
        host.ShowTextWindow(item.Description, "Mesoscale Discussion");
  const struct {
    int Item;
    const char* Title;
  } lists[] = {{1, "Warning Text"}, {3, "Advisory Text"}};
  for (const auto& list : lists) {
    const TMapShapeLayer* layer = CatalogueShapeLayer(2, list.Item, true);
    if (!layer)
      continue;
    for (const TShapeObject& object : layer->Objects())
      if (object.size() >= 2 && TextLabelBoxHit(object[1].Label, X, Y))
        host.ShowTextWindow(host.ListedProductText(2, list.Item, object[1].Tag), list.Title);
  }
}

// Each point of a system's first item is a target, not just its first point.
bool ClickTropicalSystems(int X, int Y) {
  const TMapShapeLayer* layer = CatalogueShapeLayer(6, 1, true);
  if (!layer)
    return false;
  bool handled = false;
  for (const TShapeObject& object : layer->Objects()) {
    if (object.empty())
      continue;
    for (const TMapPoint2D& p : object[0].Points)
      if (WithinPixels(X, Y, ScreenOfMapPoint(p.X, p.Y), TropicalPixels)) {
        MapClicksState.MapMenuPoint = {X, Y};
        InteractionHost().ShowTropicalMenu(object[0].Tag, X, Y);
        handled = true;
        // Leaves only the loop over this system's points, so close points of one system open one
        // menu, while the next system is still tested.
        break;
      }
  }
  return handled;
}

// The position is the first point of the first item in the overlay's first object, and that object
// must hold at least two items. A position on or beyond the panel's edge gives no readout, even
// when the pixel is near enough.
void ClickGpsPosition(int X, int Y) {
  const TMapShapeLayer* layer = InteractionHost().OverlayLayer();
  if (!layer || !layer->Visible || layer->Objects().empty() || layer->Objects()[0].size() < 2 ||
      layer->Objects()[0][0].Points.empty())
    return;
  const TMapPoint2D& p = layer->Objects()[0][0].Points[0];
  const TPoint s = ScreenOfMapPoint(p.X, p.Y);
  const TViewSnapshot view = CurrentViewSnapshot();
  if (WithinPixels(X, Y, s, GpsClickPixels) && 0 < s.X && s.X < view.PanelWidth && 0 < s.Y &&
      s.Y < view.PanelHeight)
    InteractionHost().ShowGpsReadout(s);
}

// The first marker in list order within reach wins. The index is reset to -1 first, since
// otherwise a marker from an earlier menu would still count as the one under the cursor.
void OpenMapMenu(int X, int Y) {
  MapClicksState.MarkerUnderCursor = -1;
  for (std::size_t i = 0; i < UserListsState.Markers.size(); ++i)
    if (WithinPixels(X, Y, WorldPointToScreen(UserListsState.Markers[i].Position), MarkerPixels)) {
      MapClicksState.MarkerUnderCursor = int(i);
      break;
    }
  MapClicksState.MapMenuPoint = {X, Y};
  InteractionHost().PopupMapMenu(X, Y, MapClicksState.MarkerUnderCursor >= 0);
}

// The second click of a range pick stores the geographic range on the given items.
void StoreRange(TMapPoint First, TMapPoint Second, int Category, std::initializer_list<int> Items) {
  // Ordering comes before storing, so ca1 is the corner with the smaller X and the larger Y, and
  // ca2 the opposite one, whichever way the user clicked.
  OrderRangeCorners(First, Second);
  for (int item : Items) {
    TWeatherProductCategoryItem* entry = CatalogueItem(Category, item);
    if (!entry)
      continue;
    SetLayerSetting(entry->Settings, "ca1X", FloatToStr(First.X), false, TextSettingKind);
    SetLayerSetting(entry->Settings, "ca1Y", FloatToStr(First.Y), false, TextSettingKind);
    SetLayerSetting(entry->Settings, "ca2X", FloatToStr(Second.X), false, TextSettingKind);
    SetLayerSetting(entry->Settings, "ca2Y", FloatToStr(Second.Y), false, TextSettingKind);
  }
}

// One click of a running two-click pick; true when it was the second, which ends the pick.
bool PickCorner(TRegionPick& Pick) {
  // The first click fills Anchor and returns false; the second fills Corner, clears Active and
  // returns true. With Active cleared, later clicks leave the finished corners alone.
  if (!Pick.Active)
    return false;
  const TMapPoint c = ScreenToMap(FrameState.CursorPos.X, FrameState.CursorPos.Y, 0, false);
  if (IsUnset(Pick.Anchor)) {
    Pick.Anchor = c;
    return false;
  }
  Pick.Corner = c;
  Pick.Active = false;
  return true;
}

// The second click of a range pick stores the geographic range on the given items.
void StoreRange(const TRegionPick& Pick, int Category, std::initializer_list<int> Items) {
  // Converts copies of the corners, so the pick itself stays in map coordinates.
  StoreRange(MapPointToGeo(Pick.Anchor, true), MapPointToGeo(Pick.Corner, true), Category, Items);
}

// The picks that share the hint and the cancelling. A further pick must be added here, or the hint
// would not show for it and CancelRangePicks would pass it by.
std::array<TRegionPick*, 3> RangePicks() {
  TMapOverlayState& overlays = MapOverlayState;
  return {&overlays.ModelRegion, &overlays.SatelliteRange, &overlays.Selection};
}

void ShowRangePickHint() {
  const auto picks = RangePicks();
  InteractionHost().ShowRangePickHint(
      std::ranges::any_of(picks, [](const TRegionPick* Pick) { return Pick->Active; }));
}

}  // namespace

void StartRangePick(TRegionPick& Pick) {
  // Both corners must go back to zero, because PickCorner takes a non-zero Anchor as a first click
  // already made. Other running picks are not stopped.
  Pick = {true, {}, {}};
  ShowRangePickHint();
  InteractionHost().FocusMap();  // so that Escape reaches the map
}

// Resets finished picks as well as running ones, so the stored corners of ModelRegion go too. The
// result is true only when at least one pick was still running.
bool CancelRangePicks() {
  bool cancelled = false;
  for (TRegionPick* pick : RangePicks()) {
    cancelled = cancelled || pick->Active;
    *pick = {};
  }
  ShowRangePickHint();
  return cancelled;
}

// Runs the steps of a button release in a fixed order. A step that claims the release sets
// handled, which stops only the map menu at the end; the steps in between run regardless.
void DrawPanelMouseUp(int X, int Y, int Button) {
  if (IsRenderingVideo())
    return;
  TMapInteractionHost& host = InteractionHost();
  bool handled = false;
  const bool exactClick = X == ViewNavigationState.PressX && Y == ViewNavigationState.PressY;
  if (ViewNavigationState.DragBoxActive)
    FinishDragBox(X, Y);
  if (const int cell = host.StormCellUnderCursor(); cell >= 0)
    host.ToggleStormCellPin(cell);
  // Comes after the pin toggle, so that the shapes are updated with the cell's new pin state.
  host.UpdateStormAttributeShapes(true);
  if (CatalogueShapeLayer(2, 2, false) && !ScreenElementsState.PointerOverLabelButton &&
      MapClicksState.CountyProbeActive &&
      std::abs(X - ViewNavigationState.PressX) <= CountyClickSlack &&
      std::abs(Y - ViewNavigationState.PressY) <= CountyClickSlack)
    ProbeCounty(X, Y);
  NavigationReleaseSteps();
  // The call stands to the left of || so that it runs even when handled is already true; the other
  // way round, short-circuiting would skip it. The same holds for the radar site and tropical
  // steps.
  handled = EditRuler(X, Y, Button, exactClick) || handled;
  RestoreWorkingFolder();
  if (Button == MouseLeft)
    ProbeModelGrid(X, Y);
  if (exactClick)
    if (const int report = host.StormReportUnderCursor(); report >= 0)
      host.ShowStormReportPopup(report);
  handled = ClickRadarSite(X, Y, Button) || handled;
  ClickStation(X, Y, Button);
  ClickBuoys(X, Y);
  if (Button == MouseLeft) {
    ClickShips(X, Y);
    ClickTextLabels(X, Y);
  }
  handled = ClickTropicalSystems(X, Y) || handled;
  ClickGpsPosition(X, Y);
  // Needs a right click without movement that did not delete a ruler point, select a radar site or
  // open a tropical menu.
  if (Button == MouseRight && exactClick && !handled)
    OpenMapMenu(X, Y);
  // Ends the ruler drags only now, because EditRuler reads these flags to tell a drag or a
  // deletion from a plain click.
  HitTestsState.RulerPathDragging = HitTestsState.RulerLineDragging =
      HitTestsState.RulerCircleDragging = false;
  host.DrawFrame(true, true);
  host.FinishLabelButton();
  host.RecordCameraEvent();
}

// Offers the click to each pick in turn; PickCorner ignores those that are not active. A range is
// stored or converted only on the click that completes it.
void DrawPanelClick() {
  if (IsRenderingVideo())
    return;
  TMapOverlayState& overlays = MapOverlayState;
  if (PickCorner(overlays.ModelRegion)) {
    // The head bar's model region command reads the corners as geographic points.
    overlays.ModelRegion.Anchor = MapPointToGeo(overlays.ModelRegion.Anchor, true);
    overlays.ModelRegion.Corner = MapPointToGeo(overlays.ModelRegion.Corner, true);
  }
  if (PickCorner(overlays.SatelliteRange))
    StoreRange(overlays.SatelliteRange, 7, {0, 1, 2, 3, 4, 5});
  if (PickCorner(overlays.Selection))
    StoreRange(overlays.Selection, 8, {1});
  if (overlays.LabelPlacementActive) {
    overlays.LabelPlacementActive = false;
    const TMapPoint p = ScreenToNormalized(FrameState.CursorPos.X, FrameState.CursorPos.Y);
    // Placement mode ends with this one click even when the catalogue has no such item. The
    // position is stored as normalized X and Y joined by a comma, together with the switch that
    // turns the custom position on.
    if (TWeatherProductCategoryItem* item =
            CatalogueItem(overlays.LabelPlacementCategory, overlays.LabelPlacementItem)) {
      SetLayerSetting(item->Settings, "mapLabelCustomPos", "-1", true, BooleanSettingKind);
      SetLayerSetting(item->Settings, "mapLabelCustomPosStr",
                      FloatToStr(p.X) + "," + FloatToStr(p.Y), true, TextSettingKind);
      // The label moves there at once, not only when its product is built again.
      ApplyMapLabelSettings(overlays.LabelPlacementCategory, overlays.LabelPlacementItem);
    }
  }
  // Removes the hint when this click ended the last running pick, and keeps it after a first
  // corner.
  ShowRangePickHint();
  InteractionHost().FocusMap();
}

// Tests the first point of each item, and the first hit ends the search, so one double click opens
// at most one advisory. The object's index in the layer, not its Tag, names the storm here.
void DrawPanelDblClick() {
  if (IsRenderingVideo())
    return;
  const TMapShapeLayer* layer = CatalogueShapeLayer(6, 1, true);
  if (!layer)
    return;
  for (std::size_t i = 0; i < layer->Objects().size(); ++i)
    for (const TShapeItem& item : layer->Objects()[i]) {
      if (item.Points.empty())
        continue;
      if (WithinPixels(FrameState.CursorPos.X, FrameState.CursorPos.Y,
                       ScreenOfMapPoint(item.Points[0].X, item.Points[0].Y), TropicalPixels)) {
        InteractionHost().ShowTropicalAdvisory(int(i));
        return;
      }
    }
}

// Clamps both corners to valid longitudes and latitudes, then swaps X and Y independently so that
// First is the north-west corner. For example, (-80, 30) and (-100, 45) become (-100, 45) and
// (-80, 30).
void OrderRangeCorners(TMapPoint& First, TMapPoint& Second) {
  for (TMapPoint* p : {&First, &Second}) {
    p->X = std::clamp(p->X, -180.0, 180.0);
    p->Y = std::clamp(p->Y, -90.0, 90.0);
  }
  if (First.X > Second.X)
    std::swap(First.X, Second.X);
  if (First.Y < Second.Y)
    std::swap(First.Y, Second.Y);
}

int StationAt(int X, int Y) { return LabelBoxAt(OriginalWeatherStations, X, Y); }

TStormReportTexts StormReportPopupTexts(int Kind, const std::string& Value,
                                        const std::string& Latitude, const std::string& Longitude,
                                        const std::string& Comments) {
  TStormReportTexts texts;
  switch (Kind) {
    case 2: texts = {"Wind Report", "Speed (MPH): " + Value, {}, {}}; break;
    case 0: texts = {"Hail Report", "Size (centi-inches): " + Value, {}, {}}; break;
    case 1: texts = {"Tornado Report", "F-Scale: " + Value, {}, {}}; break;
    default: texts = {"Storm Report", "Value: " + Value, {}, {}}; break;
  }
  texts.Position = "Position: " + Latitude + "\xB0, " + Longitude + "\xB0";
  texts.Comments = Comments.empty() ? "(none)" : Comments;
  return texts;
}

// A site outside the table gives all false, so callers may pass the -1 of a failed lookup.
std::array<bool, LocalRadarProductRows> LocalRadarLayersAt(int Site) {
  std::array<bool, LocalRadarProductRows> layers{};
  if (Site < 0 || Site >= RadarSiteCount)
    return layers;
  for (std::size_t product = 0; product < layers.size(); ++product)
    layers[product] = LocalRadarItems[product][std::size_t(Site)].Layer != nullptr;
  return layers;
}

// Puts the popup's top left corner at S and flips it to the other side of S on each axis where it
// would overrun the panel. In an 800 by 600 panel, a 200 by 150 popup at (700, 100) overruns only
// to the right (900 > 800) and lands at (500, 100). When S is not strictly inside the panel, the
// result is false and TopLeft stays unchanged.
bool PlacePopup(const TPoint& S, int Width, int Height, int PanelWidth, int PanelHeight,
                TPoint& TopLeft) {
  if (!(0 < S.X && S.X < PanelWidth && 0 < S.Y && S.Y < PanelHeight))
    return false;
  TopLeft = S;
  if (S.X + Width > PanelWidth)
    TopLeft.X -= Width;
  if (S.Y + Height > PanelHeight)
    TopLeft.Y -= Height;
  return true;
}

std::string TropicalAdvisoryUrl(bool Atlantic, int StormNumber) {
  return ServiceBase("ftp-nhc") + "/data/hurricane_products/" +
         (Atlantic ? "atlantic/" : "eastern_pacific/") + "storm_" + std::to_string(StormNumber) +
         "/advisory.txt";
}

// All storms share one cache file, which is read straight after the download call, so DownloadFile
// must have finished writing when it returns.
void OpenTropicalAdvisory(bool Atlantic, int StormNumber) {
  const std::string file = MapState.CacheFolder + "stormAdvisory";
  DownloadFile(TropicalAdvisoryUrl(Atlantic, StormNumber), file, false, -1, -1, true, nullptr,
               false);
  std::string text;
  try {
    text = ReadTextFile(file);
  } catch (const EInOutError&) {
    // An unreadable file shows as an empty message, as a missing one does.
  }
  InteractionHost().ShowMessage(text);
}

}  // namespace sq

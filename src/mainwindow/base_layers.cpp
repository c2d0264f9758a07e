/*
 * Builds and updates the map's fixed layers: labelled points for radar sites, stations and buoys,
 * and line outlines for counties, states, roads and countries. BaseLayersState holds them all,
 * together with the map size of one pixel that keeps labels at a constant distance on screen. The
 * point layers are filled at creation, and their PreDraw functions move the labels as the scale
 * changes. The outline layers start empty: BuildOutlinesWhenShown marks them, UpdateShapeLayers
 * decides which are visible, and DrawBorderLayers builds the marked visible ones before drawing.
 * The outline data must be loaded before that.
 */
#include "mainwindow/base_layers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/draw_primitives.h"
#include "engine/map_types.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "engine/shape_cache.h"
#include "engine/vertex_processor.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "models/program_settings.h"
#include "products/buoy_records.h"

namespace sq {

TBaseLayersState BaseLayersState;

// Also returns the label pixel size and the build marks to their defaults, which ReleaseBaseLayers
// leaves alone.
void ResetBaseLayersState() { BaseLayersState = {}; }

namespace {

// Colours as the three bytes of shape items (blue, green, red).
constexpr TColorTriple kLime{0x00, 0xFF, 0x00};
constexpr TColorTriple kRed{0x00, 0x00, 0xFF};
constexpr TColorTriple kSkyBlue{0xF0, 0xCA, 0xA6};
constexpr TColorTriple kWhite{0xFF, 0xFF, 0xFF};
constexpr TColorTriple kTeal{0x80, 0x80, 0x00};
// A packed colour with alpha in the high byte, then red, green and blue: the reverse of the byte
// order in the triples above.
constexpr TD3DColor kOpaqueRed = 0xFFFF0000;

constexpr std::int32_t kPointLayerZ = 24;
constexpr std::int32_t kRadarLayerZ = 25;
constexpr std::int32_t kOutlineLayerZ = 6;
constexpr double kStationLabelMaxScale = 1.0;

TD3DColor OpaqueOf(TColorTriple Color) { return TripleWithAlpha(255, Color); }

// A zero, negative, infinite or NaN size is ignored and the last good one stays, so the labels are
// never placed at unusable coordinates.
void RefreshLabelPixelSize() {
  const double size = MapUnitsPerPixel();
  if (std::isfinite(size) && size > 0)
    BaseLayersState.LabelPixelSize = size;
}

// A labelled point item of kind 3: the round point sprite at a geographic position.
TShapeItem& AddPoint(TMapShapeLayer& Layer, std::int32_t Object, const TMapPoint& Geo,
                     TColorTriple Color, double Size, std::int32_t Sprite) {
  // Object must already exist in the layer, which is why the callers resize the object list first.
  // The returned reference should be used before the next point is added to the same object, since
  // a growing list may move its items.
  const std::int32_t index = Layer.AddShapeItem(
      Object, 1000, Color, Size, GeoPointToMap(Geo, false), true, 0, Sprite, true, false);
  return Layer.EditObjects()[static_cast<std::size_t>(Object)][static_cast<std::size_t>(index)];
}

// Needs an item with at least one point, as the label is placed relative to the first. The offsets
// are in pixels: with 0.5 map units per pixel an OffsetX of 5 moves the label 2.5 units. A
// positive OffsetY raises Y, the opposite sense to PixelsUp in PlaceLabel.
void SetLabel(TShapeItem& Item, const std::string& Text, TD3DColor Color, std::int32_t Font,
              double OffsetX, double OffsetY) {
  Item.HasLabel = true;
  Item.Label.Text = Text;
  Item.Label.Color = Color;
  Item.Label.BoxColor = kOpaqueBlack;
  Item.Label.Boxed = true;
  Item.Label.FontIndex = Font;
  Item.Label.X = Item.Points.front().X + OffsetX * BaseLayersState.LabelPixelSize;
  Item.Label.Y = Item.Points.front().Y + OffsetY * BaseLayersState.LabelPixelSize;
}

// Places item labels at their points' map positions, moved by the offsets in pixels; true when
// that moved the label.
bool PlaceLabel(TShapeItem& Item, const TMapPoint& Geo, double PixelsRight, double PixelsUp) {
  const TMapPoint p = GeoPointToMap(Geo, false);
  // Both coordinates are assigned before the results are joined: a single || expression would
  // leave Y unchanged whenever X had moved.
  const bool movedX = Assign(Item.Label.X, p.X + PixelsRight * BaseLayersState.LabelPixelSize);
  const bool movedY = Assign(Item.Label.Y, p.Y - PixelsUp * BaseLayersState.LabelPixelSize);
  return movedX || movedY;
}

// Without a map the layer is still kept by BaseLayersState, but this function does not add it
// later.
void AddToMap(const std::shared_ptr<TMapLayer>& Layer) {
  if (WeatherMap)
    WeatherMap->AddLayer(Layer);
}

std::shared_ptr<TMapIndexedShapeLayer> MakeOutlineLayer() {
  auto layer = std::make_shared<TMapIndexedShapeLayer>();
  layer->ZIndex = kOutlineLayerZ;
  layer->Fade = 1000;
  layer->Visible = true;
  AddToMap(layer);
  return layer;
}

// Each record gets a geometry of its own, so filling one never changes another.
TIndexedShape NewOutlineRecord(TD3DColor Color) {
  TIndexedShape record;
  record.LineWidth = 1.0;
  record.Visible = true;
  record.Color = Color;
  record.Geometry = MakeStaticGeometry();
  return record;
}

// One batch per shape keeps the end of a shape from being joined to the start of the next. A strip
// of n points draws n - 1 segments and closes only if the last point repeats the first. Y changes
// sign here, from the stored points to the vertices.
void AddOutlineStrip(TStaticVertexProcessor& Geometry, const std::vector<TMapPoint>& Shape,
                     TD3DColor Color) {
  Geometry.BeginBatch(gfx::PrimitiveType::LineStrip, gfx::VertexFormat::Colored);
  Geometry.SetColor(Color);
  for (const TMapPoint& p : Shape)
    Geometry.AddVertex(static_cast<float>(p.X), static_cast<float>(-p.Y), 0);
  Geometry.EndBatch();
}

// One record per shape of the set, each its own geometry.
void BuildPerShape(TMapIndexedShapeLayer* Layer, TOutlineSet Set, std::uint32_t Color,
                   std::uint8_t Alpha) {
  if (!Layer)
    return;
  // Cleared before the set is looked up, so a set without data leaves an empty layer, not the old
  // outlines. The colour is written into the vertices, so a new colour or alpha needs a rebuild.
  Layer->Shapes.clear();
  const auto* shapes = OutlineSetShapes(Set);
  if (!shapes)
    return;
  const TD3DColor color = ColorToD3DColor(Color, Alpha);
  Layer->Shapes.reserve(shapes->size());
  for (const auto& shape : *shapes) {
    Layer->Shapes.push_back(NewOutlineRecord(color));
    AddOutlineStrip(*Layer->Shapes.back().Geometry, shape, color);
  }
}

// The bounds belong to the same set as the records, which BuildPerShape adds in the order of the
// set's shapes. A set beyond the loaded bounds is not drawn.
void DrawOutlineLayer(const TMapIndexedShapeLayer* Layer, TOutlineSet Set, TFrameContext& Context) {
  if (Layer && static_cast<std::size_t>(Set) < MapDataState.CachedShapeBounds.size())
    DrawIndexedShapeLayer(*Layer, MapDataState.CachedShapeBounds[Set], Context);
}

}  // namespace

// A file's position in the list becomes its kind, so roads.wshp is kind 3. The order has to stay
// that of kOutlineBuilds. The folder is joined to the name as it is and must end with a separator.
std::vector<TShapeCacheThreadRequestResults> OutlineCacheRequests(
    const std::string& InstalledDataFolder) {
  const char* files[] = {"counties.wshp", "dcounties.wshp", "fdstates.wshp", "roads.wshp",
                         "world.wshp"};
  std::vector<TShapeCacheThreadRequestResults> requests;
  for (std::int32_t kind = 0; kind < 5; ++kind)
    requests.push_back({InstalledDataFolder + files[kind], kind, -1});
  return requests;
}

// Run is called directly, so the caller waits until it returns.
void LoadOutlineCaches(const std::vector<TShapeCacheThreadRequestResults>& Requests) {
  TShapeCache cache;
  cache.Requests = Requests;
  cache.Run();
}

// The pixel size is refreshed first because SetLabel multiplies its offsets by it. Sites and
// stations are items of one object, while each buoy has an object of its own with two points.
// RadarSitesPreDraw relies on item i belonging to site i, so the sites must be added in list order
// and none left out.
void CreatePointLayers(std::int32_t PointSprite, std::int32_t LabelFont) {
  RefreshLabelPixelSize();
  BaseLayersState.RadarSitesLayer = std::make_shared<TMapShapeLayer>();
  BaseLayersState.RadarSitesLayer->EditObjects().resize(1);
  for (const TWSR88DRadar& site : MapDataState.RadarSites) {
    const TColorTriple color = site.Flag ? kLime : kRed;
    TShapeItem& item =
        AddPoint(*BaseLayersState.RadarSitesLayer, 0, site.Position, color, 4.0, PointSprite);
    SetLabel(item, site.SiteId, OpaqueOf(color), LabelFont, 5, 0);
  }
  BaseLayersState.RadarSitesLayer->PreDraw = RadarSitesPreDraw;
  BaseLayersState.RadarSitesLayer->ZIndex = kRadarLayerZ;

  BaseLayersState.StationsLayer = std::make_shared<TMapShapeLayer>();
  BaseLayersState.StationsLayer->CullPoints = true;
  BaseLayersState.StationsLayer->EditObjects().resize(1);
  for (std::size_t i = 0; i < OriginalWeatherStations.size(); ++i) {
    const TOriginalWeatherStation& station = OriginalWeatherStations[i];
    TShapeItem& item =
        AddPoint(*BaseLayersState.StationsLayer, 0, station.Position, kSkyBlue, 4.0, PointSprite);
    SetLabel(item, std::string(station.Id), OpaqueOf(kSkyBlue), LabelFont, 5, 0);
    item.Label.MaxScale = kStationLabelMaxScale;
    // Ties the item to its station, so StationsPreDraw does not depend on the order of the items.
    item.Tag = static_cast<std::int32_t>(i);
  }
  BaseLayersState.StationsLayer->PreDraw = StationsPreDraw;
  BaseLayersState.StationsLayer->ZIndex = kPointLayerZ;

  BaseLayersState.BuoysLayer = std::make_shared<TMapShapeLayer>();
  BaseLayersState.BuoysLayer->EditObjects().resize(Buoys.size());
  for (std::size_t j = 0; j < Buoys.size(); ++j) {
    const auto object = static_cast<std::int32_t>(j);
    TShapeItem& marker =
        AddPoint(*BaseLayersState.BuoysLayer, object, Buoys[j].Position, kWhite, 13.0, PointSprite);
    SetLabel(marker, UpperCase(std::string(Buoys[j].Id)), kOpaqueRed, LabelFont, 5, -3);
    // Item 0 is the larger white point that carries the label, item 1 the teal one added next.
    // ShowAllBuoys turns on item 1 only, so the order of these two calls matters.
    marker.Visible = false;
    AddPoint(*BaseLayersState.BuoysLayer, object, Buoys[j].Position, kTeal, 8.0, PointSprite);
  }
  BaseLayersState.BuoysLayer->PreDraw = BuoysPreDraw;
  BaseLayersState.BuoysLayer->ZIndex = kPointLayerZ;

  for (const std::shared_ptr<TMapShapeLayer>& layer :
       {BaseLayersState.RadarSitesLayer, BaseLayersState.StationsLayer,
        BaseLayersState.BuoysLayer}) {
    // All three start hidden, and UpdateShapeLayers does not change that: it handles the outline
    // layers only.
    layer->Fade = 1000;
    layer->Visible = false;
    AddToMap(layer);
  }
}

// These layers have no records yet; a build function has to fill each one before it has anything
// to draw.
void CreateOutlineLayers() {
  BaseLayersState.StatesLayer = MakeOutlineLayer();
  BaseLayersState.DetailedCountiesLayer = MakeOutlineLayer();
  BaseLayersState.CountiesLayer = MakeOutlineLayer();
  BaseLayersState.RoadsLayer = MakeOutlineLayer();
  BaseLayersState.CountriesLayer = MakeOutlineLayer();
}

// A freed layer's map slot reads as empty.
void ReleaseBaseLayers() {
  // The build, update and draw functions here test their layers for null, so they can still be
  // called after the release and then do nothing to the missing layers.
  ShapeCacheState.OutlinesAwaitingParse.clear();
  BaseLayersState.RadarSitesLayer.reset();
  BaseLayersState.StationsLayer.reset();
  BaseLayersState.BuoysLayer.reset();
  BaseLayersState.StatesLayer.reset();
  BaseLayersState.DetailedCountiesLayer.reset();
  BaseLayersState.CountiesLayer.reset();
  BaseLayersState.RoadsLayer.reset();
  BaseLayersState.CountriesLayer.reset();
}

// Sites and items are paired by index, so a layer with fewer items than RadarSiteCount is left
// alone until it is complete.
void RadarSitesPreDraw() {
  if (!BaseLayersState.RadarSitesLayer || BaseLayersState.RadarSitesLayer->Objects().empty() ||
      BaseLayersState.RadarSitesLayer->Objects()[0].size() <
          static_cast<std::size_t>(RadarSiteCount))
    return;
  RefreshLabelPixelSize();
  BaseLayersState.RadarSitesLayer->UpdateObjects([](std::vector<TShapeObject>& Objects) {
    bool moved = false;
    TShapeObject& items = Objects[0];
    for (std::size_t i = 0; i < items.size() && i < MapDataState.RadarSites.size(); ++i)
      moved |= PlaceLabel(items[i], MapDataState.RadarSites[i].Position, 5, 0);
    return moved;
  });
}

// Finds each station through the item's tag; an item whose tag is outside the station table keeps
// its label where it is.
void StationsPreDraw() {
  if (!BaseLayersState.StationsLayer || BaseLayersState.StationsLayer->Objects().empty())
    return;
  RefreshLabelPixelSize();
  BaseLayersState.StationsLayer->UpdateObjects([](std::vector<TShapeObject>& Objects) {
    bool moved = false;
    for (TShapeItem& item : Objects[0])
      if (item.Tag >= 0 && static_cast<std::size_t>(item.Tag) < OriginalWeatherStations.size())
        moved |= PlaceLabel(
            item, OriginalWeatherStations[static_cast<std::size_t>(item.Tag)].Position, 5, 0);
    return moved;
  });
}

void BuoysPreDraw() {
  if (!BaseLayersState.BuoysLayer)
    return;
  RefreshLabelPixelSize();
  BaseLayersState.BuoysLayer->UpdateObjects([](std::vector<TShapeObject>& Objects) {
    bool moved = false;
    // Only item 0 of a buoy has a label. It goes 7 pixels right and 15 up, replacing the offset
    // given at creation: at 0.5 map units per pixel that is 3.5 added to X and 7.5 taken from Y.
    for (std::size_t i = 0; i < Objects.size() && i < Buoys.size(); ++i)
      if (!Objects[i].empty())
        moved |= PlaceLabel(Objects[i][0], Buoys[i].Position, 7, 15);
    return moved;
  });
}

void BuildStatesGeometry() {
  BuildPerShape(BaseLayersState.StatesLayer.get(), StatesSet, ProgramSettings.StatesColor,
                ProgramSettings.StatesAlpha);
}

// Puts all counties into a single record, one strip each, where BuildPerShape would make a record
// per county. The record is therefore added before the loop, and every strip goes to its geometry.
void BuildCountiesGeometry() {
  if (!BaseLayersState.CountiesLayer)
    return;
  BaseLayersState.CountiesLayer->Shapes.clear();
  const auto* shapes = OutlineSetShapes(CountiesSet);
  if (!shapes)
    return;
  const TD3DColor color =
      ColorToD3DColor(ProgramSettings.CountiesColor, ProgramSettings.CountiesAlpha);
  BaseLayersState.CountiesLayer->Shapes.push_back(NewOutlineRecord(color));
  for (const auto& shape : *shapes)
    AddOutlineStrip(*BaseLayersState.CountiesLayer->Shapes.back().Geometry, shape, color);
}

void BuildDetailedCountiesGeometry() {
  BuildPerShape(BaseLayersState.DetailedCountiesLayer.get(), DetailedCountiesSet,
                ProgramSettings.CountiesColor, ProgramSettings.CountiesAlpha);
}

void BuildRoadsGeometry() {
  BuildPerShape(BaseLayersState.RoadsLayer.get(), RoadsSet, ProgramSettings.RoadsColor,
                ProgramSettings.RoadsAlpha);
}

void BuildCountriesGeometry() {
  BuildPerShape(BaseLayersState.CountriesLayer.get(), CountriesSet, ProgramSettings.CountriesColor,
                ProgramSettings.CountriesAlpha);
}

namespace {

// Each outline layer, by its set, with the function that builds its geometry.
struct TOutlineBuild {
  // A pointer to the member, not to a layer: the layer is looked up in BaseLayersState at each
  // use, so one created again later is found as well.
  std::shared_ptr<TMapIndexedShapeLayer> TBaseLayersState::*Layer;
  void (*Build)();
};
// The position in this table is the set's number and also the index into OutlinesAwaitingBuild, so
// a new set needs the same place here and in OutlineCacheRequests.
constexpr TOutlineBuild kOutlineBuilds[] = {
    {&TBaseLayersState::CountiesLayer, BuildCountiesGeometry},
    {&TBaseLayersState::DetailedCountiesLayer, BuildDetailedCountiesGeometry},
    {&TBaseLayersState::StatesLayer, BuildStatesGeometry},
    {&TBaseLayersState::RoadsLayer, BuildRoadsGeometry},
    {&TBaseLayersState::CountriesLayer, BuildCountriesGeometry}};

void BuildAwaitedVisibleOutlines() {
  for (std::size_t set = 0; set < std::size(kOutlineBuilds); ++set) {
    const auto& layer = BaseLayersState.*kOutlineBuilds[set].Layer;
    // A hidden layer keeps its mark and is built at the first draw that finds it visible. The mark
    // is cleared after the build even if the set had no shapes, so data loaded later needs a new
    // mark.
    if (BaseLayersState.OutlinesAwaitingBuild[set] && layer && layer->Visible) {
      kOutlineBuilds[set].Build();
      BaseLayersState.OutlinesAwaitingBuild[set] = false;
    }
  }
}

}  // namespace

// Cheap to call, as nothing is built here. Needed after a change of outline colour or alpha,
// unless the layer's build function is called directly.
void BuildOutlinesWhenShown() { BaseLayersState.OutlinesAwaitingBuild.fill(true); }

void UpdateShapeLayers() {
  const TProgramSettings& settings = ProgramSettings;
  const double scale = MapView.MapScale;
  if (BaseLayersState.CountriesLayer)
    BaseLayersState.CountriesLayer->Visible = settings.ShowCountries;
  if (BaseLayersState.StatesLayer)
    BaseLayersState.StatesLayer->Visible = settings.ShowStates;
  if (BaseLayersState.CountiesLayer)
    BaseLayersState.CountiesLayer->Visible = settings.ShowCounties && scale > 0.55 && scale < 2.3;
  if (BaseLayersState.DetailedCountiesLayer)
    BaseLayersState.DetailedCountiesLayer->Visible = settings.ShowCounties && scale <= 0.55;
  if (BaseLayersState.RoadsLayer)
    BaseLayersState.RoadsLayer->Visible = settings.ShowRoads && scale < 1.0;
}

void DrawBorderLayers(TFrameContext& Context) {
  // Returning before the builds keeps the marks set, so the layers are still built once enough
  // outline data is there.
  if (MapDataState.CachedShapePoints.size() < 4)
    return;
  BuildAwaitedVisibleOutlines();
  DrawOutlineLayer(BaseLayersState.DetailedCountiesLayer.get(), DetailedCountiesSet, Context);
  // The counties' one record holds every county: each strip is culled by its own box.
  if (BaseLayersState.CountiesLayer)
    DrawIndexedShapeLayer(*BaseLayersState.CountiesLayer, {}, Context);
  DrawOutlineLayer(BaseLayersState.RoadsLayer.get(), RoadsSet, Context);
  DrawOutlineLayer(BaseLayersState.StatesLayer.get(), StatesSet, Context);
  DrawOutlineLayer(BaseLayersState.CountriesLayer.get(), CountriesSet, Context);
}

// Only hides: a buoy with data keeps whatever visibility it had. To show just the buoys with data,
// ShowAllBuoys has to come first, since calling it afterwards would turn the hidden teal points on
// again.
void MarkBuoysWithData(const std::string& StatusFile) {
  if (!BaseLayersState.BuoysLayer)
    return;
  std::string listing;
  try {
    listing = ReadTextFile(StatusFile);
  } catch (const EInOutError&) {
    // An unreadable listing counts as empty, like a missing one.
  }
  std::vector<TShapeObject>& objects = BaseLayersState.BuoysLayer->EditObjects();
  for (std::size_t i = 0; i < objects.size() && i < Buoys.size(); ++i) {
    // One listed file with any of the extensions is enough for the buoy to stay.
    const bool hasData = std::any_of(
        BuoyFileExtensions.begin(), BuoyFileExtensions.end(),
        [&](const char* Extension) { return BuoyFileListed(listing, Buoys[i].Id, Extension); });
    if (!hasData)
      for (TShapeItem& item : objects[i])
        item.Visible = false;
  }
}

void ShowAllBuoys() {
  if (!BaseLayersState.BuoysLayer)
    return;
  for (TShapeObject& object : BaseLayersState.BuoysLayer->EditObjects())
    if (object.size() > 1)
      object[1].Visible = true;
}

}  // namespace sq

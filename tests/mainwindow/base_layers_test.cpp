// The base layers: point layers with their labels, outline layers from the installed outline
// caches drawn in a headless frame and switched by settings and zoom, buoys without data.

#include "engine/map_view.h"
#include "mainwindow/base_layers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/map_frame_fixture.h"
#include "engine/shape_cache.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "models/program_settings.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

// Checks the map's base layers in two ways. Point layers are created from the site, station and
// buoy tables, and their objects, label positions and visibility are read back; outline layers are
// loaded from cache files, drawn in a headless frame and judged by the pixels on a state border.
// The code under test works on globals such as ProgramSettings, MapView, MapDataState and
// BaseLayersState, so scope objects and fixtures save what a test changes and put it back.
// Settings and scale must be set before UpdateShapeLayers or a frame, since both decide which
// outlines show.
const TWorldFile kWorld = BuiltInWorldFile();
// Red sits in the low byte, the Windows colour order, while drawn pixels are compared with kRed.
constexpr std::uint32_t kWindowsRed = 0x0000FF;

class WorldAndViewScope {
public:
  // The initialisers read the active world file and view before the body replaces the world file.
  WorldAndViewScope() : world_(ActiveWorldFile()), view_(CurrentViewSnapshot()) {
    SetActiveWorldFile(&kWorld, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
  }
  ~WorldAndViewScope() {
    SetActiveWorldFile(world_, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    PublishViewSnapshot(view_);
  }

private:
  const TWorldFile* world_;
  TViewSnapshot view_;
};

// The back buffer and the panel get the same 800 by 600 size. All other snapshot fields keep their
// defaults, so the scale is the only thing that differs between calls.
void PublishScale(double scale) {
  TViewSnapshot view;
  view.MapScale = scale;
  view.BackBufferWidth = view.PanelWidth = 800;
  view.BackBufferHeight = view.PanelHeight = 600;
  PublishViewSnapshot(view);
}

// Keeps the settings record and the map scale of the test to the test.
class SettingsScope {
public:
  // The copies are taken before the body switches all four outline kinds on. A test therefore
  // starts with everything shown and turns off what it doesn't want.
  SettingsScope() : settings_(ProgramSettings), scale_(MapView.MapScale) {
    ProgramSettings.ShowStates = ProgramSettings.ShowCounties = ProgramSettings.ShowRoads =
        ProgramSettings.ShowCountries = true;
  }
  ~SettingsScope() {
    ProgramSettings = settings_;
    MapView.MapScale = scale_;
  }

private:
  TProgramSettings settings_;
  double scale_;
};

// Moves the scale across the zoom limits with all outlines on, then repeats the same scales with
// counties, states and countries off, where no scale may bring them back.
TEST(UpdateShapeLayers, VisibilityBySettingsAndScale) {
  SettingsScope scope;
  CreateOutlineLayers();
  struct Case {
    double scale;
    bool counties, detailed, roads;
  };
  // The pairs pin the limits: detailed counties give way to counties between 0.55 and 0.56, and
  // counties vanish between 2.29 and 2.3. Roads still show at 0.56 but not at 1.0.
  const Case cases[] = {{0.3, false, true, true},   {0.55, false, true, true},
                        {0.56, true, false, true},  {1.0, true, false, false},
                        {2.29, true, false, false}, {2.3, false, false, false}};
  for (const Case& c : cases) {
    MapView.MapScale = c.scale;
    UpdateShapeLayers();
    EXPECT_EQ(BaseLayersState.CountiesLayer->Visible, c.counties) << c.scale;
    EXPECT_EQ(BaseLayersState.DetailedCountiesLayer->Visible, c.detailed) << c.scale;
    EXPECT_EQ(BaseLayersState.RoadsLayer->Visible, c.roads) << c.scale;
    // States and countries follow their settings alone, so they stay visible at every scale in the
    // table.
    EXPECT_TRUE(BaseLayersState.StatesLayer->Visible);
    EXPECT_TRUE(BaseLayersState.CountriesLayer->Visible);
  }
  ProgramSettings.ShowCounties = ProgramSettings.ShowStates = ProgramSettings.ShowCountries = false;
  for (const Case& c : cases) {
    MapView.MapScale = c.scale;
    UpdateShapeLayers();
    EXPECT_FALSE(BaseLayersState.CountiesLayer->Visible ||
                 BaseLayersState.DetailedCountiesLayer->Visible);
    EXPECT_FALSE(BaseLayersState.StatesLayer->Visible || BaseLayersState.CountriesLayer->Visible);
  }
  ReleaseBaseLayers();
}

class PointLayersTest : public testing::Test {
protected:
  // Site 1's flag is cleared before the layers are created, so that the two flag colours can be
  // compared: site 0 comes out as {0, 255, 0} and site 1 as {0, 0, 255}. The arguments 7 and 3
  // come back as the sprite index and the font index of the points.
  void SetUp() override {
    InitRadarSites();
    MapDataState.RadarSites[1].Flag = false;
    PublishScale(2);
    CreatePointLayers(7, 3);
  }
  // The site table is initialised again because SetUp changed a flag in it.
  void TearDown() override {
    ReleaseBaseLayers();
    InitRadarSites();
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so the built-in world
  // file is active while the layers are created and released.
  WorldAndViewScope scope_;
};

TEST_F(PointLayersTest, ItemsColoursAndLabels) {
  // All radar sites share one object, with a point for each site. The sizes are asserted because
  // the lines below index into them.
  ASSERT_EQ(BaseLayersState.RadarSitesLayer->Objects().size(), 1u);
  const TShapeObject& sites = BaseLayersState.RadarSitesLayer->Objects()[0];
  ASSERT_EQ(sites.size(), static_cast<std::size_t>(RadarSiteCount));
  EXPECT_EQ(sites[0].Color, (TColorTriple{0, 255, 0}));
  EXPECT_EQ(sites[1].Color, (TColorTriple{0, 0, 255}));
  // This is site 1's triple {0, 0, 255} in packed form, with the third component in bits 16 to 23
  // and 0xFF in the top byte.
  EXPECT_EQ(sites[1].Label.Color, 0xFFFF0000u);
  EXPECT_EQ(sites[0].Label.Text, MapDataState.RadarSites[0].SiteId);
  EXPECT_EQ(sites[0].SpriteIndex, 7);
  EXPECT_EQ(sites[0].Label.FontIndex, 3);
  EXPECT_TRUE(sites[0].Label.Boxed);
  EXPECT_EQ(BaseLayersState.RadarSitesLayer->ZIndex, 25);
  EXPECT_FALSE(BaseLayersState.RadarSitesLayer->Visible);

  const TShapeObject& stations = BaseLayersState.StationsLayer->Objects()[0];
  ASSERT_EQ(stations.size(), OriginalWeatherStations.size());
  // The tag holds the station's index in the table, which links a point back to its record.
  EXPECT_EQ(stations[5].Tag, 5);
  EXPECT_EQ(stations[5].Label.MaxScale, 1.0);
  EXPECT_TRUE(BaseLayersState.StationsLayer->CullPoints);

  ASSERT_EQ(BaseLayersState.BuoysLayer->Objects().size(), Buoys.size());
  // Unlike the radar sites, each buoy has an object of its own with two points: point 0 is hidden
  // and carries the label, point 1 is the visible marker without a label.
  const TShapeObject& buoy = BaseLayersState.BuoysLayer->Objects()[0];
  ASSERT_EQ(buoy.size(), 2u);
  EXPECT_FALSE(buoy[0].Visible);
  EXPECT_TRUE(buoy[1].Visible);
  EXPECT_EQ(buoy[0].Label.Text, "0Y2W3");
  EXPECT_EQ(buoy[0].Label.Color, 0xFFFF0000u);
  EXPECT_EQ(buoy[1].Size, 8.0);
  EXPECT_FALSE(buoy[1].HasLabel);
}

// Label positions are in map units, so a fixed pixel offset has to be multiplied by the scale. An
// offset of 5 pixels is 1.25 units at scale 0.25 and 20 units at scale 4. The PreDraw calls do
// this from the published view, so the scale must be published first.
TEST_F(PointLayersTest, LabelsKeepTheirPixelOffsetsAtEveryScale) {
  for (double scale : {0.25, 4.0}) {
    PublishScale(scale);
    RadarSitesPreDraw();
    StationsPreDraw();
    BuoysPreDraw();
    const TMapPoint site = GeoPointToMap(MapDataState.RadarSites[3].Position, false);
    EXPECT_DOUBLE_EQ(BaseLayersState.RadarSitesLayer->Objects()[0][3].Label.X, site.X + 5 * scale);
    EXPECT_DOUBLE_EQ(BaseLayersState.RadarSitesLayer->Objects()[0][3].Label.Y, site.Y);
    const TMapPoint station = GeoPointToMap(OriginalWeatherStations[9].Position, false);
    EXPECT_DOUBLE_EQ(BaseLayersState.StationsLayer->Objects()[0][9].Label.X, station.X + 5 * scale);
    const TMapPoint buoy = GeoPointToMap(Buoys[2].Position, false);
    // A buoy label is offset on both axes: at scale 4 it lies 28 units along X and 60 units back
    // along Y.
    EXPECT_DOUBLE_EQ(BaseLayersState.BuoysLayer->Objects()[2][0].Label.X, buoy.X + 7 * scale);
    EXPECT_DOUBLE_EQ(BaseLayersState.BuoysLayer->Objects()[2][0].Label.Y, buoy.Y - 15 * scale);
  }
}

TEST_F(PointLayersTest, BuoysWithoutDataFilesAreHidden) {
  sqtest::TempDir dir;
  const auto listing = dir / "Buoys.status";
  // Buoy 0 has a data file; buoy 1 only a file of another kind; buoy 2 only in lower case.
  std::ofstream(listing) << "0Y2W3.txt 13001.png 13002.foo\r\n13002.html 13002.SPEC\r\n"
                         << "13008.drift " << UpperCase(std::string(Buoys[4].Id)) << ".dart\r\n";
  // Names are separated by spaces as well as line ends. Buoy 4 is listed under its upper-cased Id
  // and still counts as having data.
  MarkBuoysWithData(listing.string());
  // Looks at the marker, point 1, since the label point stays hidden whether or not there is data.
  const auto visible = [](std::size_t i) {
    return BaseLayersState.BuoysLayer->Objects()[i][1].Visible;
  };
  EXPECT_TRUE(visible(0));
  EXPECT_FALSE(visible(1));
  EXPECT_FALSE(visible(2));
  EXPECT_TRUE(visible(3));
  EXPECT_TRUE(visible(4));

  // A listing that can't be found hides even buoy 0, which was visible a moment ago, and raises no
  // error.
  MarkBuoysWithData((dir / "missing.status").string());
  EXPECT_FALSE(visible(0));
  ShowAllBuoys();
  EXPECT_TRUE(visible(0));
  // Showing all buoys brings back the markers only; the label point remains hidden.
  EXPECT_FALSE(BaseLayersState.BuoysLayer->Objects()[0][0].Visible);
}

// Outlines from the installed caches at a view over the Colorado-Wyoming line (41 N).
class OutlineFrameTest : public MapFrameFixture {
protected:
  // The caches are moved aside and then cleared, because a moved-from vector has no guaranteed
  // content. They must be empty before loading, as the tests use a set's position in the vector as
  // its TOutlineSet index.
  void SetUp() override {
    MapFrameFixture::SetUp();
    savedPoints_ = std::move(MapDataState.CachedShapePoints);
    savedBounds_ = std::move(MapDataState.CachedShapeBounds);
    MapDataState.CachedShapePoints.clear();
    MapDataState.CachedShapeBounds.clear();
    LoadOutlineCaches(OutlineCacheRequests(std::string(SQ_PROGRAM_DIR) + "/data/map_cache/"));
    CreateOutlineLayers();
    border_->Visible = true;
    border_->Fade = 1000;
    FrameState.BordersSlotIndex = map_.AddLayer(border_);
    FrameState.FrameStages.BorderLayers = DrawBorderLayers;
  }
  // Undoes SetUp in reverse: the layers go first, then the saved caches return, and the base
  // fixture is torn down last.
  void TearDown() override {
    ReleaseBaseLayers();
    MapDataState.CachedShapePoints = std::move(savedPoints_);
    MapDataState.CachedShapeBounds = std::move(savedBounds_);
    MapFrameFixture::TearDown();
  }

  // The settings changed, as ApplySettings tells the outlines, then a frame is drawn centred on
  // the border at that scale; true when the border's row, within two pixels, is red at the
  // panel's centre column.
  bool BorderDrawn(double scale) {
    BuildOutlinesWhenShown();
    return FrameShowsBorder(scale);
  }

  // Draws without calling BuildOutlinesWhenShown, so outlines that appear here for the first time
  // were built by the frame's own path. The order matters: the camera takes the new scale and
  // centre, the view is published from it, and layer visibility is updated before rendering.
  bool FrameShowsBorder(double scale) {
    const TMapPoint centre = GeoToMap(-106, 41);
    MapView.MapScale = scale;
    MapView.ViewCenterX = centre.X;
    MapView.ViewCenterY = -centre.Y;
    RenderState.MapCamera->UpdateExtents();
    RenderState.MapCamera->UpdateView();
    RenderState.MapCamera->ApplyTransforms();
    PublishRenderView();
    UpdateShapeLayers();
    RenderMapFrame(true, false, false);
    const TPoint p = MapToScreen(centre.X, -centre.Y);
    // Thirty pixels below the border must be black, which rules out a red match caused by a filled
    // area. A failure is recorded here but does not change the returned value.
    EXPECT_EQ(Pixel(p.X, p.Y + 30), kOpaqueBlack) << "inside Colorado no outline runs";
    for (int dy = -2; dy <= 2; ++dy)
      if (Pixel(p.X, p.Y + dy) == kRed)
        return true;
    return false;
  }

  // Both scopes are built before SetUp and destroyed after TearDown, so loading and releasing the
  // layers happen under the test's world file and settings.
  WorldAndViewScope scope_;
  SettingsScope settings_;
  // The "Political Borders" layer whose slot draws the outlines.
  const std::shared_ptr<TMapIndexedShapeLayer> border_ = std::make_shared<TMapIndexedShapeLayer>();
  std::vector<std::vector<std::vector<TMapPoint>>> savedPoints_;
  std::vector<std::vector<TMapExtents>> savedBounds_;
};

TEST_F(OutlineFrameTest, StateOutlineCrossesItsBorder) {
  ASSERT_EQ(MapDataState.CachedShapePoints.size(), 5u);
  // With the other kinds off, a red pixel can only come from the states. Full alpha keeps the
  // colour exact for the comparison with kRed.
  ProgramSettings.ShowCounties = ProgramSettings.ShowRoads = ProgramSettings.ShowCountries = false;
  ProgramSettings.StatesColor = kWindowsRed;
  ProgramSettings.StatesAlpha = 255;
  EXPECT_TRUE(BorderDrawn(1.0));
  EXPECT_TRUE(BorderDrawn(3.0));
  ProgramSettings.ShowStates = false;
  EXPECT_FALSE(BorderDrawn(1.0));
}

TEST_F(OutlineFrameTest, CountyOutlinesGiveWayByZoom) {
  ProgramSettings.ShowStates = ProgramSettings.ShowRoads = ProgramSettings.ShowCountries = false;
  ProgramSettings.CountiesColor = kWindowsRed;
  ProgramSettings.CountiesAlpha = 255;
  EXPECT_TRUE(BorderDrawn(1.0));   // counties
  EXPECT_TRUE(BorderDrawn(0.5));   // detailed counties, in the counties colour
  EXPECT_FALSE(BorderDrawn(2.3));  // neither at the national scale
}

// Every outline set is read at the start but parsed only when a frame first shows its layer,
// into the same set as a direct load gives, and never again: the national view costs the states
// alone. (The installed roads file holds no shapes, so it cannot show when it is parsed.)
TEST_F(OutlineFrameTest, EachOutlineSetIsParsedOnceWhenAFrameFirstShowsIt) {
  ASSERT_EQ(MapDataState.CachedShapePoints.size(), 5u);
  // Gives one letter per set, P for parsed and - for still empty, in the order counties, detailed
  // counties, states, countries.
  const auto parsed = [] {
    std::string sets;
    for (TOutlineSet set : {CountiesSet, DetailedCountiesSet, StatesSet, CountriesSet})
      sets += MapDataState.CachedShapePoints[set].empty() ? '-' : 'P';
    return sets;
  };
  EXPECT_EQ(parsed(), "----") << "at the start";
  ProgramSettings.ShowStates = ProgramSettings.ShowCounties = ProgramSettings.ShowRoads = true;
  // Scale never hides countries, so leaving them on would have them parsed in the very first step.
  ProgramSettings.ShowCountries = false;
  const struct {
    double Scale;
    bool Countries;
    const char* Parsed;  // counties, detailed counties, states, countries
  } steps[] = {
      {3.0, false, "--P-"}, {1.0, false, "P-P-"}, {0.5, false, "PPP-"}, {3.0, true, "PPPP"}};
  for (const auto& step : steps) {
    ProgramSettings.ShowCountries = step.Countries;
    // The result is ignored, as the frame is drawn only for its effect on the caches.
    BorderDrawn(step.Scale);
    EXPECT_EQ(parsed(), step.Parsed) << step.Scale;
  }
  // The order must match the set indices, because each name is compared with the cache entry at
  // the same position.
  const char* files[] = {"counties.wshp", "dcounties.wshp", "fdstates.wshp", "roads.wshp",
                         "world.wshp"};
  for (std::size_t set = 0; set < 5; ++set) {
    const std::int32_t direct =
        LoadOutlineCache(std::string(SQ_PROGRAM_DIR) + "/data/map_cache/" + files[set]);
    // The direct load adds an entry of its own and returns its index. Comparing inside EXPECT_TRUE
    // keeps a failure from printing whole point lists.
    EXPECT_TRUE(MapDataState.CachedShapePoints[direct] == MapDataState.CachedShapePoints[set])
        << files[set];
    EXPECT_TRUE(MapDataState.CachedShapeBounds[direct] == MapDataState.CachedShapeBounds[set]);
  }
  EXPECT_EQ(BaseLayersState.CountriesLayer->Shapes.size(),
            MapDataState.CachedShapePoints[CountriesSet].size());
  // Empties the parsed sets but keeps their entries. If any later frame parsed a set again, a P
  // would reappear.
  for (std::size_t set = 0; set < 5; ++set)
    MapDataState.CachedShapePoints[set].clear();
  for (const auto& step : steps)
    BorderDrawn(step.Scale);
  EXPECT_EQ(parsed(), "----") << "parsed again";
}

// A broken world file is still reported when the outline caches load, as the other files are.
TEST_F(OutlineFrameTest, BrokenWorldOutlinesAreReportedAtTheStart) {
  sqtest::TempDir folder;
  // These four files are well formed with a count of zero, so only the world file can cause the
  // error.
  for (const char* name : {"counties.wshp", "dcounties.wshp", "fdstates.wshp", "roads.wshp"})
    std::ofstream(folder / name) << "0\n";
  std::ofstream(folder / "world.wshp") << "no count\n";
  // Drops the sets loaded by SetUp, so that the final count covers this load alone: four good
  // files, and no entry for the broken one.
  MapDataState.CachedShapePoints.clear();
  MapDataState.CachedShapeBounds.clear();
  try {
    LoadOutlineCaches(OutlineCacheRequests(folder.path().string() + "/"));
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_NE(std::string(error.what()).find("Invalid outline cache file"), std::string::npos);
  }
  EXPECT_EQ(MapDataState.CachedShapePoints.size(), 4u);
}

// The scale hides both county layers at the national view: their outlines are built only when
// a frame first shows them, each once, and then drawn as if built with the settings.
TEST_F(OutlineFrameTest, HiddenCountyOutlinesAreBuiltWhenAFrameFirstShowsThem) {
  ProgramSettings.ShowStates = ProgramSettings.ShowRoads = ProgramSettings.ShowCountries = false;
  ProgramSettings.CountiesColor = kWindowsRed;
  ProgramSettings.CountiesAlpha = 255;
  // BorderDrawn announces the settings at a scale that hides both county layers, so nothing may be
  // built yet.
  EXPECT_FALSE(BorderDrawn(2.3));
  EXPECT_TRUE(BaseLayersState.CountiesLayer->Shapes.empty());
  EXPECT_TRUE(BaseLayersState.DetailedCountiesLayer->Shapes.empty());
  // From here on FrameShowsBorder is used, leaving the frame as the only thing that can trigger a
  // build. Scale 1.0 must build the counties and leave the detailed ones empty.
  EXPECT_TRUE(FrameShowsBorder(1.0));
  ASSERT_FALSE(BaseLayersState.CountiesLayer->Shapes.empty());
  EXPECT_TRUE(BaseLayersState.DetailedCountiesLayer->Shapes.empty());
  // Kept for comparison after zooming to 0.5 and back; a rebuild would give the first shape
  // different geometry.
  const auto built = BaseLayersState.CountiesLayer->Shapes.front().Geometry;
  EXPECT_TRUE(FrameShowsBorder(0.5));
  EXPECT_FALSE(BaseLayersState.DetailedCountiesLayer->Shapes.empty());
  EXPECT_TRUE(FrameShowsBorder(1.0));
  EXPECT_EQ(BaseLayersState.CountiesLayer->Shapes.front().Geometry, built) << "built once";
}

}  // namespace
}  // namespace sq

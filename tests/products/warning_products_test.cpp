// The severe-weather products of category 2 on the whole road: downloaded from a local server,
// parsed, built into their layers and drawn by the map engine, checked by their pixels.

#include "products/warning_products.h"

#include "engine/frame_demand.h"
#include "engine/map_frame_fixture.h"
#include "models/advisory_filters.h"
#include "mainwindow/county_selection.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "models/product_catalogue.h"
#include "foundations/program_files.h"
#include "models/program_settings.h"
#include "mainwindow/warning_product_links.h"
#include "products/served_catalogue_fixture.h"
#include "products/test_application.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

const std::filesystem::path WarningProductFixtures =
    std::filesystem::path(SQ_FIXTURES_DIR) / "products/warnings";

// Gives the six digits day, hour, minute, each padded to two: the 5th at 07:03 becomes "050703".
// The fixed width lets the result take the place of a six-character time stamp in a served page.
std::string DayHourMinute(TDateTime Time) {
  const TCivilTime t = DecodeCivilTime(Time);
  const auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return two(t.Day) + two(t.Hour) + two(t.Minute);
}

// Each test runs with its own temporary folder of county outlines and a server whose pages it sets
// itself. The usual order is to serve the text, change settings, call Load, then FitView, and only
// then read pixels, since Pixel shows the last frame rendered.
class WarningProductsTest : public ServedCatalogueFixture {
protected:
  void SetUp() override {
    ServedCatalogueFixture::SetUp();
    MapState.InstalledDataFolder = outlines.path().string() + "/";
    std::filesystem::create_directories(outlines / "counties");
    // Only two counties get an outline file. 20003, which the alerts feed also names, is left
    // without one, so tests see how a county with no file is passed over; tests that need it write
    // their own.
    for (const char* county : {"20001.wcounty", "06001.wcounty"})
      std::filesystem::copy_file(WarningProductFixtures / county, outlines / "counties" / county);
    ProgramSettings = DefaultProgramSettings();
    StartCatalogue(QDate(2026, 12, 16));
    // The callback is told of the loader's start as well as its end, and only the end sets the
    // flag. It captures this fixture, so the loader must not outlive it.
    InstallWarningProducts(MainWindowWarningProductLinks([this](bool started) {
      if (!started)
        loaderEnded = true;
    }));
  }
  void TearDown() override {
    // Comes before the base class's teardown because the loader's callback writes into this
    // fixture and its outline files lie in a folder that goes away with it.
    StopCountiesLoader();
    ServedCatalogueFixture::TearDown();
  }

  // The current hour's archive file (and the next, should the hour turn meanwhile) holds Text;
  // the older hours hold the server's "not found" page.
  void ServeWarnings(const std::string& Text) {
    // The time is read once so that all nine paths follow from the same moment: k = -1 is the next
    // hour, 0 the current one, and 1 to 7 the older ones.
    const TDateTime now = NowUTC();
    for (int k = -1; k <= 7; ++k)
      Serve("warnings" + WarningsArchivePath(AddHours(now, -k)),
            k <= 0 ? Text : "<html>The requested URL was not found on this server.</html>");
  }
  static std::string Fixture(const std::string& name) {
    return sqtest::ReadFile(WarningProductFixtures / name);
  }

  // Every item of these tests is one of category 2.
  TWeatherProductCategoryItem& Item(int item) { return ServedCatalogueFixture::Item(2, item); }
  // Valid only once the item has a layer, so call it after a Load. A layer of another type makes
  // the cast throw std::bad_cast, which fails the test.
  TMapShapeLayer& Layer(int item) { return dynamic_cast<TMapShapeLayer&>(*Item(item).Layer); }
  void Load(int item) { ServedCatalogueFixture::Load(2, item); }
  void SetSetting(int item, const std::string& name, const std::string& value) {
    ServedCatalogueFixture::SetSetting(2, item, name, value);
  }

  sqtest::TempDir outlines;
  // Set by the loader's callback and never cleared within a test, so it can be waited on for the
  // first asynchronous load only.
  bool loaderEnded = false;
};

TEST_F(WarningProductsTest, WarningPolygonIsDrawnInItsKindsColourUntilAStatementCancelsIt) {
  ServeWarnings(Fixture("tor_svr.txt"));
  Load(1);
  ASSERT_EQ(WarningProductsState.PolygonWarnings.size(), 2u);
  EXPECT_EQ(Item(1).Status.rfind("Last Updated ", 0), 0u) << Item(1).Status;
  // The tornado warning spans 99..97 W and 37..39 N: its west edge is the panel column 60.
  FitView(-99, 37);
  // Two degrees fill columns 60 to 140, which is 40 pixels a degree. Column 60 is the west edge at
  // mid-height, row 10 the north edge, and 100, 50 the middle of the polygon.
  EXPECT_TRUE(NearColour(Pixel(60, 50), 255, 0, 0));
  EXPECT_TRUE(NearColour(Pixel(100, 10), 255, 0, 0));
  EXPECT_TRUE(NearColour(Pixel(100, 50), 0, 0, 0)) << "only the outline is drawn";
  // The severe thunderstorm warning spans 96..94 W.
  FitView(-96, 37);
  EXPECT_TRUE(NearColour(Pixel(140, 50), 255, 255, 0));

  // The cancelling statement is served together with the warning it cancels, so one load has to
  // read both and match them.
  ServeWarnings(Fixture("svs_cancel.txt") + Fixture("tor_svr.txt"));
  Load(1);
  // A cancelled warning keeps its place in the list and is only marked as not shown, so the
  // indexes of the warnings after it do not move.
  EXPECT_FALSE(WarningProductsState.PolygonWarnings[0].Shown);
  FitView(-99, 37);
  EXPECT_TRUE(NearColour(Pixel(60, 50), 0, 0, 0));
  FitView(-96, 37);
  EXPECT_TRUE(NearColour(Pixel(140, 50), 255, 255, 0));
}

TEST_F(WarningProductsTest, ATornadoEmergencyIsFilledAndAReportedTornadoDrawnWithWideOutlines) {
  struct Case {
    std::string words;
    bool filled;
    int insideRed;  // the kind colour's red over black inside the polygon
  } cases[] = {{"TORNADO EMERGENCY", true, 145}, {"A SPOTTER REPORTED A TORNADO", false, 0}};
  for (const Case& c : cases) {
    std::string text = Fixture("tor_svr.txt");
    // 15 is the length of "TORNADO WARNING". Only its first occurrence is replaced, and the new
    // words may be longer or shorter. If the fixture lost the phrase, find would give npos and
    // replace would throw.
    text.replace(text.find("TORNADO WARNING"), 15, c.words);
    ServeWarnings(text);
    Load(1);
    const TShapeObject& tornado = Layer(1).Objects()[0];
    // Both wordings give the tornado two outlines, one 7 wide and one 2 wide. The fill is what
    // tells them apart: only the emergency has one.
    ASSERT_EQ(tornado.size(), 2u) << c.words;
    EXPECT_EQ(tornado[0].Fill != nullptr, c.filled) << c.words;
    EXPECT_DOUBLE_EQ(tornado[0].Size, 7.0) << c.words;
    EXPECT_DOUBLE_EQ(tornado[1].Size, 2.0) << c.words;
    EXPECT_DOUBLE_EQ(Layer(1).Objects()[1][0].Size, 6.0) << "the other warning keeps its outline";
    FitView(-99, 37);
    EXPECT_TRUE(NearColour(Pixel(100, 50), c.insideRed, 0, 0, 12)) << c.words;
    EXPECT_TRUE(NearColour(Pixel(60, 50), 255, 0, 0)) << c.words;
  }
}

TEST_F(WarningProductsTest, ShowSettingsAndColoursApplyByKind) {
  ServeWarnings(Fixture("tor_svr.txt"));
  // 16711680 is 0xFF0000. Colour settings keep red in the lowest byte and blue in the highest, so
  // the edge is expected at 0, 0, 255.
  SetSetting(1, "Tornado Warning Color", "16711680");  // blue
  Load(1);
  FitView(-99, 37);
  EXPECT_TRUE(NearColour(Pixel(60, 50), 0, 0, 255));
  SetSetting(1, "Show Tornado Warnings", "0");
  // The changed setting reaches the layer through the settings procedure, without another load. A
  // new frame must be rendered before the pixel can show it.
  Item(1).SettingsProc();
  RenderMapFrame(true, false, false);
  EXPECT_TRUE(NearColour(Pixel(60, 50), 0, 0, 0));
}

TEST_F(WarningProductsTest, AnEndedWarningAsksForFramesUntilItIsHiddenWithinThirtyChecks) {
  ServeWarnings(Fixture("tor_svr.txt"));
  Load(1);
  FitView(-99, 37);
  ASSERT_TRUE(NearColour(Pixel(60, 50), 255, 0, 0));
  EXPECT_FALSE(FrameAnimating()) << "no warning has ended";
  // Times count in days, so 1.0 / 1440 is one minute. The warning is ended by hand after the load,
  // which leaves it drawn until the check made while drawing finds it.
  WarningProductsState.PolygonWarnings[0].Expires = NowUTC() - 1.0 / 1440;
  // The statements' check runs in each frame too: it must not keep the warnings' from its turn.
  TMapShapeLayer statements;
  // This gives the bare layer a PreDraw that counts on the statements' own counter. Were the
  // counter shared with the warnings, the two checks would advance it for each other.
  ExpireAsDrawn(statements, WarningProductsState.SignificantWeatherAdvisories, 300,
                WarningProductsState.StatementsExpiryCounter);
  int frames = 0;
  // The bound keeps a warning that is never hidden from looping for ever: the loop then stops with
  // frames at 31 and the check for at most 30 fails.
  for (; FrameAnimating() && frames <= 30; ++frames) {
    RenderMapFrame(true, false, false);
    // This layer belongs to no catalogue item, so the frame does not draw it and its PreDraw has
    // to be called by hand.
    statements.PreDraw();
  }
  EXPECT_GE(frames, 1);
  EXPECT_LE(frames, 30);
  EXPECT_FALSE(FrameAnimating()) << "hidden: nothing changes with time any more";
  EXPECT_TRUE(NearColour(Pixel(60, 50), 0, 0, 0));
  EXPECT_FALSE(Layer(1).Objects()[0][1].Visible);
  EXPECT_TRUE(Layer(1).Objects()[1][1].Visible);
}

TEST_F(WarningProductsTest, EveryHourFetchesTheWholeArchiveOnceThenOnlyTheNewest) {
  ServeWarnings(Fixture("tor_svr.txt"));
  Load(1);
  // All seven files w0 to w6 are there after the first load, although the server gave its "not
  // found" page for the older hours. Those pages add no warnings.
  for (int k = 0; k < 7; ++k)
    EXPECT_TRUE(std::filesystem::exists(cache / "advisories/warnings" /
                                        ("w" + std::to_string(k) + ".txt")));
  // The removed file serves as a marker: a second load that fetched the whole archive again would
  // bring w6.txt back.
  std::filesystem::remove(cache / "advisories/warnings/w6.txt");
  Load(1);
  EXPECT_FALSE(std::filesystem::exists(cache / "advisories/warnings/w6.txt"));
  EXPECT_EQ(WarningProductsState.PolygonWarnings.size(), 2u);
}

TEST_F(WarningProductsTest, WatchOutlineAndPdsShading) {
  Serve("spc/watches.xml", Fixture("watches.xml"));
  Load(0);
  ASSERT_EQ(WarningProductsState.PolygonWatches.size(), 2u);
  ASSERT_EQ(Layer(0).Objects().size(), 2u);
  EXPECT_EQ(Layer(0).Objects()[0][0].Label.Text, "PDS Tornado Watch #42");
  EXPECT_NE(Layer(0).Objects()[0][0].Fill, nullptr) << "the PDS watch is shaded";
  EXPECT_EQ(Layer(0).Objects()[1][0].Fill, nullptr);
  const TShapeObject& watch = Layer(0).Objects()[0];
  EXPECT_EQ(watch[1].Points, watch[0].Points) << "the corner points end on the first corner too";
  EXPECT_EQ(watch[0].Points.front(), watch[0].Points.back());
  FitView(-99, 37);
  EXPECT_TRUE(NearColour(Pixel(60, 50), 255, 0, 0));
  // Shading: the watch colour at alpha 60 over black.
  EXPECT_TRUE(NearColour(Pixel(80, 70), 60, 0, 0, 12));
  // Label positions are in map units, so a distance of 14 pixels depends on the scale of the view.
  // Both labels are therefore read after FitView has set that scale.
  const double title = Layer(0).Objects()[0][0].Label.Y;
  EXPECT_DOUBLE_EQ(Layer(0).Objects()[0][1].Label.Y, title + 14 * MapUnitsPerPixel());

  // The settings procedure rebuilds the shading from the settings: switched off, it goes.
  SetSetting(0, "Shade PDS Watches", "0");
  Item(0).SettingsProc();
  EXPECT_EQ(Layer(0).Objects()[0][0].Fill, nullptr);
  RenderMapFrame(true, false, false);
  EXPECT_TRUE(NearColour(Pixel(80, 70), 0, 0, 0));
  EXPECT_TRUE(NearColour(Pixel(60, 50), 255, 0, 0)) << "the outline stays";
}

TEST_F(WarningProductsTest, MalformedWatchFeedKeepsThePreviousWatches) {
  Serve("spc/watches.xml", Fixture("watches.xml"));
  Load(0);
  // The elements are left open, so the feed is not well-formed XML. Only the item's status may
  // change; the list and the layer must stay as the good feed left them.
  Serve("spc/watches.xml", "<rss><watches>");
  Load(0);
  EXPECT_EQ(Item(0).Status, ProductUnreadableStatus);
  EXPECT_EQ(WarningProductsState.PolygonWatches.size(), 2u);
  EXPECT_EQ(Layer(0).Objects().size(), 2u);
}

TEST_F(WarningProductsTest, StatementsAreDrawnInTheirColourUntilTheirZoneLineTime) {
  std::string page = Fixture("sps.html");
  // The first zone line's stamp is moved one day ahead, since adding 1 to a time adds a day. Left
  // as written in the fixture, it would decide by today's date whether the statement is still
  // shown.
  page.replace(page.find("161830"), 6, DayHourMinute(NowUTC() + 1));
  Serve("forecast/view/national.php", page);
  Load(3);
  ASSERT_EQ(WarningProductsState.SignificantWeatherAdvisories.size(), 3u);
  EXPECT_TRUE(WarningProductsState.SignificantWeatherAdvisories[0].Shown);
  EXPECT_TRUE(Item(3).Layer->Visible);
  // The first statement spans 98..96 W and 36..38 N; "Color" 33023 is orange.
  FitView(-98, 36);
  // 33023 is 0x0080FF with red in the lowest byte: red 255, green 128, blue 0.
  EXPECT_TRUE(NearColour(Pixel(60, 50), 255, 128, 0));
}

TEST_F(WarningProductsTest, CountyAdvisoriesFillTheirCountiesFollowTheFilterAndEachRefresh) {
  Serve("alerts/cap/us.php", Fixture("alerts.xml"));
  Load(2);
  // No setting turns asynchronous loading off here, so the first load returns before the counties
  // are read. Events are pumped until the loader reports its end, and the layer's objects are
  // checked only after the second load.
  ASSERT_TRUE(sqtest::PumpUntil([&] { return loaderEnded; }));
  host.LoadProduct(2, 2, true, true);  // what the main window's Thread1 does
  ASSERT_EQ(WarningProductsState.CountyAdvisories.size(), 2u);
  ASSERT_EQ(Layer(2).Objects().size(), 2u) << "20001 and 06001 exist; 20003 does not";
  EXPECT_EQ(Layer(2).Objects()[1].size(), 2u);
  EXPECT_EQ(Layer(2).Objects()[1][0].Kind, TShapeItem::KindTriangleList);
  EXPECT_EQ(Layer(2).Objects()[1][1].Kind, TShapeItem::KindTriangleFan);
  EXPECT_EQ(Layer(2).Objects()[1][0].Group, UnknownAdvisoryCode);
  EXPECT_EQ(Layer(2).Objects()[1][0].Color, ColorToTriple(UnknownAdvisoryColor));
  const TColorTriple tornado = ColorToTriple(AdvisoryColor(AdvisoryCodeOf("Tornado Warning")));
  // Guards the pixel checks: a tornado colour close to black could not be told from the empty map,
  // and the check after filtering would prove nothing.
  ASSERT_GT(tornado.R + tornado.G + tornado.B, 100);
  FitView(-99, 37);
  // County 20001 fills 99..97 W, 37..39 N at opacity 650.
  EXPECT_TRUE(NearColour(Pixel(100, 50), tornado.R * 65 / 100, tornado.G * 65 / 100,
                         tornado.B * 65 / 100, 12));

  // The user filter is a copy of the default one with tornado warnings switched off. It is
  // appended and then chosen by its index, 1.
  TAdvisoryFilter noTornadoes = DefaultAdvisoryFilter();
  noTornadoes.ReadOnly = false;
  noTornadoes.Shown[AdvisoryCodeOf("Tornado Warning")] = false;
  AdvisoryFiltersState.AdvisoryFilters.push_back(noTornadoes);
  AdvisoryFiltersState.AdvisoryFilterInUse = 1;
  ApplyAdvisoryFilter(Layer(2));
  RenderMapFrame(true, false, false);
  EXPECT_TRUE(NearColour(Pixel(100, 50), 0, 0, 0));
  EXPECT_FALSE(Layer(2).Objects()[1][0].Visible) << "an unlisted event is hidden by user filters";

  // A refresh reads the new feed: the advisories do not go stale for the run.
  std::string feed = Fixture("alerts.xml");
  // 20 is the length of "Volcanic Haze Notice", the event that has no code of its own. Its
  // replacement has one, so a stale advisory would show by its code.
  feed.replace(feed.find("Volcanic Haze Notice"), 20, "Dense Fog Advisory");
  Serve("alerts/cap/us.php", feed);
  // The flag loaderEnded is still true from the first load, so waiting on it again would return at
  // once. Loading synchronously makes the result complete when Load returns.
  SetSetting(2, "Load asynchronously", "0");
  Load(2);
  EXPECT_EQ(WarningProductsState.CountyAdvisories[1].Event, AdvisoryCodeOf("Dense Fog Advisory"));
  EXPECT_EQ(Layer(2).Objects()[1][0].Group, AdvisoryCodeOf("Dense Fog Advisory"));
}

// A county outline file of Parts, each its corners (longitude, latitude) and primitive type.
void WriteCountyFile(const std::filesystem::path& File,
                     const std::vector<std::pair<std::vector<TMapPoint2D>, int>>& Parts) {
  std::ofstream out(File, std::ios::binary);
  // A record is two doubles in the machine's own byte order, 16 bytes with no header or separator.
  const auto record = [&out](double X, double Y) {
    out.write(reinterpret_cast<const char*>(&X), sizeof X);
    out.write(reinterpret_cast<const char*>(&Y), sizeof Y);
  };
  for (const auto& [corners, type] : Parts) {
    for (const TMapPoint2D& corner : corners)
      record(corner.X, corner.Y);
    // A record with 0 in place of the longitude closes the part and carries its primitive type. A
    // strip of four corners thus takes five records, 80 bytes.
    record(0, type);
  }
}

// Outline files wind their triangles either way: a strip wound against the winding the map
// draws, and a fan whose first triangle lies on one line, are filled all the same.
TEST_F(WarningProductsTest, CountyTrianglesOfEitherWindingAreFilled) {
  // With 20001 gone, only 20003 covers the columns checked below, so no other county's fill can
  // stand in for a missing triangle.
  std::filesystem::remove(outlines / "counties" / "20001.wcounty");
  // Type 5 is the strip and 6 the fan. The fan turns about 97 W 37 N, and its first three corners
  // all lie on 97 W. That triangle has no area, so the fan's winding cannot be taken from it.
  WriteCountyFile(outlines / "counties" / "20003.wcounty",
                  {{{{-99, 37}, {-97, 37}, {-99, 39}, {-97, 39}}, 5},
                   {{{-97, 37}, {-97, 38}, {-97, 39}, {-95, 39}, {-95, 37}}, 6}});
  Serve("alerts/cap/us.php", Fixture("alerts.xml"));
  SetSetting(2, "Load asynchronously", "0");
  Load(2);
  const TColorTriple tornado = ColorToTriple(AdvisoryColor(AdvisoryCodeOf("Tornado Warning")));
  // Column 60 is now 98 W, so the columns 30, 90, 110 and 170 are 98.75, 97.25, 96.75 and 95.25 W.
  // At mid-height the strip's diagonal crosses near 98 W and the fan's near 96 W, which puts one
  // column on each side of both.
  FitView(-98, 37);
  // One pixel in each triangle: the strip's two over 99..97 W, the fan's two over 97..95 W.
  for (const int x : {30, 90, 110, 170})
    EXPECT_TRUE(NearColour(Pixel(x, 50), tornado.R * 65 / 100, tornado.G * 65 / 100,
                           tornado.B * 65 / 100, 12))
        << "pixel column " << x;
}

// Loaded at once, the counties report their progress after each advisory and are complete when
// the load returns.
TEST_F(WarningProductsTest, CountiesLoadedAtOnceReportProgressPerAdvisory) {
  Serve("alerts/cap/us.php", Fixture("alerts.xml"));
  SetSetting(2, "Load asynchronously", "0");
  // Texts reported before this load are dropped, because the list below is compared whole and in
  // order.
  host.StatusTexts.clear();
  Load(2);
  std::vector<std::string> processing;
  std::copy_if(host.StatusTexts.begin(), host.StatusTexts.end(), std::back_inserter(processing),
               [](const std::string& Text) { return Text.starts_with("Processing"); });
  // The total counts advisories, not counties: the feed has two advisories, and the county without
  // an outline file changes nothing in the numbers.
  EXPECT_EQ(processing, (std::vector<std::string>{"Processing...", "Processing 1 out of 2",
                                                  "Processing 2 out of 2"}));
  EXPECT_EQ(Layer(2).Objects().size(), 2u);
  EXPECT_TRUE(Item(2).Status.starts_with("Last Updated ")) << Item(2).Status;
}

// A county file that exists but holds no part still takes its place among the objects, so the
// counties after it keep the indexes that the pulse of a selected advisory finds.
TEST_F(WarningProductsTest, CountyFileWithoutPartsStillMakesItsObject) {
  // Opening the stream is enough to create the file; nothing is written, so its length is zero.
  std::ofstream(outlines / "counties" / "20003.wcounty", std::ios::binary).flush();
  Serve("alerts/cap/us.php", Fixture("alerts.xml"));
  SetSetting(2, "Load asynchronously", "0");
  Load(2);
  ASSERT_EQ(Layer(2).Objects().size(), 3u);
  ASSERT_EQ(Layer(2).Objects()[1].size(), 1u);
  EXPECT_TRUE(Layer(2).Objects()[1][0].Points.empty());
  EXPECT_EQ(Layer(2).Objects()[2][1].Kind, TShapeItem::KindTriangleFan) << "06001 follows";
  // The tick before any selection gives the layer its pulse. The one after the selection fills in
  // the counties.
  CountySelectTick(&Layer(2));
  CountySelectionState.SelectedAdvisories = {WarningProductsState.CountyAdvisories[1].Id};
  CountySelectionState.CountySelectionChanged = true;
  CountySelectTick(&Layer(2));
  ASSERT_TRUE(Layer(2).Pulse);
  // 06001 is object 2 here, where it is object 1 when 20003 has no file at all. Skipping the empty
  // county would make the pulse point at the wrong object.
  EXPECT_EQ(Layer(2).Pulse->Counties, std::vector<std::uint32_t>({2, 2}));
  CountySelectionState.SelectedAdvisories.clear();
}

TEST_F(WarningProductsTest, SelectedAdvisoriesPulseTheirCountiesByTheirIds) {
  Serve("alerts/cap/us.php", Fixture("alerts.xml"));
  SetSetting(2, "Load asynchronously", "0");
  Load(2);
  CountySelectTick(&Layer(2));
  ASSERT_TRUE(Layer(2).Pulse);
  ASSERT_TRUE(Layer(2).Animating);
  EXPECT_FALSE(Layer(2).Animating()) << "the pulse lists no county yet";
  // Advisories are selected by their id and not by their place in the list. The change flag has to
  // be set along with them for the next tick to take up the selection.
  CountySelectionState.SelectedAdvisories = {WarningProductsState.CountyAdvisories[1].Id};
  CountySelectionState.CountySelectionChanged = true;
  CountySelectTick(&Layer(2));
  EXPECT_EQ(Layer(2).Pulse->Counties, std::vector<std::uint32_t>({1, 1}));
  // The tick clears the flag once it has acted, so each later change of the selection must set it
  // again.
  EXPECT_FALSE(CountySelectionState.CountySelectionChanged);
  EXPECT_TRUE(Layer(2).Animating()) << "the selected counties pulse";
  // An id that no advisory carries selects nothing: the pulse's list is emptied, not left as it
  // was, and the layer stops asking for frames.
  CountySelectionState.SelectedAdvisories = {"gone"};
  CountySelectionState.CountySelectionChanged = true;
  CountySelectTick(&Layer(2));
  EXPECT_TRUE(Layer(2).Pulse->Counties.empty());
  EXPECT_FALSE(Layer(2).Animating());
  // The selection lives in state shared beyond this layer, so the test empties it itself.
  CountySelectionState.SelectedAdvisories.clear();
}

}  // namespace
}  // namespace sq

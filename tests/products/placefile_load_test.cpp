// Placefile loading: request addresses, slots, duplicates, unloading, threaded loads, and icon
// and image files fetched from the fixture server with the parse resumed on arrival.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/engine_fixture.h"
#include "engine/map_view.h"
#include "engine/placefile_draw.h"
#include "engine/frame.h"
#include "foundations/map_data.h"
#include "products/download.h"
#include "products/placefile_load.h"
#include "products/products_state.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"
#include "test_application.h"

namespace sq {
namespace {

// Map column = longitude + 180, map row = 90 - latitude.
const TWorldFile kWorld(-180, 90, 1, -1);

std::string FixturePlacefile(const std::string& name) {
  return std::string(SQ_FIXTURES_DIR) + "/placefiles/" + name;
}

// The loader's globals around one test: a cache folder, the map, the downloads.
class PlacefileLoading {
public:
  // The members are ready before this body runs, so dir_ already exists when the cache folder is
  // taken from it. WeatherMap is a plain global pointer to map_, which the destructor has to clear
  // again.
  PlacefileLoading() {
    sqtest::TestApplication();
    SetActiveWorldFile(&kWorld, 360, 180);
    // The closing slash matters because file names are appended directly, as in
    // PlacefileCacheFolder + "6.tplacefile".
    PlacefileState.PlacefileCacheFolder = (dir_ / "placefile").string() + "/";
    InstallPlacefileDownloads();
    // A null layer takes the first place in the map, so the placefiles loaded later are added
    // behind it.
    map_.AddLayer(nullptr);
    WeatherMap = &map_;
    // Messages are collected rather than shown, so a test can compare the exact texts and their
    // number.
    GlobalsState.ShowMessageHook = [this](const std::string& message) {
      messages_.push_back(message);
    };
  }
  // The loader threads stop first, so none can still be filling a slot while the loop empties
  // them. Unloading sets a slot to null without shrinking the list, which keeps the index loop
  // valid. The global map pointer is cleared last but one, after the layers have left the map and
  // before map_ itself is destroyed.
  ~PlacefileLoading() {
    ShutdownPlacefileLoaders();
    for (std::size_t slot = 0; slot < PlacefileLoadState.Placefiles.size(); ++slot)
      UnloadPlacefile(static_cast<std::int32_t>(slot), false);
    WeatherMap = nullptr;
    ResetProductsState();
  }

  // Waits for the file downloads of the loaded layers, then parses them again as the placefile
  // timer does, until no layer waits any more.
  bool FinishDownloads() {
    // One pass parses as far as the next file that has to be fetched, so a placefile may need
    // several passes; ten is the upper limit. A layer waits while its ResumeFile is set. A
    // discarded placefile leaves a null slot, which doesn't count as waiting, so a failed fetch
    // also ends with true. False means that a download didn't arrive in time or that layers still
    // waited after ten passes.
    for (int pass = 0; pass < 10; ++pass) {
      const bool waiting =
          std::any_of(PlacefileLoadState.Placefiles.begin(), PlacefileLoadState.Placefiles.end(),
                      [](const auto& l) { return l && !l->ResumeFile.empty(); });
      if (!waiting)
        return true;
      // One arrival is enough to go on; layers still waiting are picked up by the next pass.
      if (!sqtest::PumpUntil([] {
            return std::any_of(PlacefileLoadState.Placefiles.begin(),
                               PlacefileLoadState.Placefiles.end(),
                               [](const auto& l) { return l && l->DownloadArrived->load(); });
          }))
        return false;
      ReparseArrivedPlacefiles();
    }
    return false;
  }

  sqtest::TempDir dir_;
  TWeatherMap map_;
  std::vector<std::string> messages_;
};

// GoogleTest builds a new fixture for each test, so the PlacefileLoading constructor and
// destructor run around every one.
class PlacefileLoadTest : public testing::Test, public PlacefileLoading {};

TEST_F(PlacefileLoadTest, TheRequestAddressCarriesTheSelectedRadarSite) {
  // The site list is global and is put back on the last line. The checks in between are EXPECTs,
  // which don't stop the test, so that line is reached.
  const std::vector<TWSR88DRadar> saved = MapDataState.RadarSites;
  MapDataState.RadarSites = {
      MakeRadarSite("Norman, OK", "KTLX", LatLonToMapPoint(35.3331, -97.2778), true)};
  std::string site = "KTLX";
  // The hook holds site by reference, so assigning to the variable later changes the selected
  // radar without a new hook.
  PlacefileLoadState.PlacefileLoadHooks.SelectedRadarSite = [&] { return site; };
  // Whole degrees are padded to three digits and the fraction is rounded to three: 35.3331 becomes
  // 035.333 and -97.2778 becomes -097.278. The first parameter is joined with "?", or with "&"
  // when the address already has a query.
  EXPECT_EQ(PlacefileRequestUrl("http://h/p.txt"),
            "http://h/p.txt?lat=035.333&lon=-097.278&version=1.2");
  EXPECT_EQ(PlacefileRequestUrl("http://h/p.php?k=1"),
            "http://h/p.php?k=1&lat=035.333&lon=-097.278&version=1.2");
  // No entry of RadarSites is called KXXX, so there is no position to send and the address comes
  // back unchanged.
  site = "KXXX";
  EXPECT_EQ(PlacefileRequestUrl("http://h/p.txt"), "http://h/p.txt");
  MapDataState.RadarSites = saved;
}

TEST_F(PlacefileLoadTest, ALocalPlacefileLoadsIntoANewSlotAndTheMap) {
  // Slot -1 asks for a new slot. The load runs inline, so its result can be checked as soon as the
  // call returns.
  LoadPlacefile(FixturePlacefile("basic.txt"), -1, false, true, false, false);
  ASSERT_EQ(PlacefileLoadState.Placefiles.size(), 1u);
  const TMapPlacefileLayer& layer = *PlacefileLoadState.Placefiles[0];
  EXPECT_EQ(layer.Title, "Basic");
  EXPECT_EQ(layer.RefreshMinutes, 1);
  EXPECT_FALSE(layer.Pending);
  EXPECT_TRUE(layer.Visible);
  EXPECT_EQ(map_.Layer(layer.LayerIndex).get(), &layer);
  EXPECT_EQ(layer.ErrorLog, "");
}

TEST_F(PlacefileLoadTest, TheSameSourceLoadsOnceAndComplainsOnlyWhenAsked) {
  const std::string source = FixturePlacefile("basic.txt");
  LoadPlacefile(source, -1, false, true, false, false);
  std::string upper = source;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  // The comparison ignores letter case and surrounding spaces, so this counts as the source
  // already loaded and is dropped silently. The third argument decides whether a message is shown,
  // as the next load proves.
  LoadPlacefile("  " + upper + " ", -1, false, true, false, false);
  EXPECT_TRUE(messages_.empty());
  LoadPlacefile(source, -1, true, true, false, false);
  EXPECT_EQ(messages_,
            std::vector<std::string>{"A placefile with the same source already exists!"});
  EXPECT_EQ(PlacefileLoadState.Placefiles.size(), 1u);
  LoadPlacefile(source, -1, false, true, true, false);  // IgnoreDuplicate
  EXPECT_EQ(PlacefileLoadState.Placefiles.size(), 2u);
}

TEST_F(PlacefileLoadTest, SlotsOutOfRangeAppendAndUrlsDownloadIntoTheirSlotsFile) {
  sqtest::FixtureServer server;
  // The same source fills slots 0 to 4, which works because the fifth argument lets duplicates
  // through.
  for (int i = 0; i < 5; ++i)
    LoadPlacefile(FixturePlacefile("basic.txt"), -1, false, true, true, false);
  // Slot 99 doesn't exist, so the placefile is appended as slot 5. Cache files are numbered from
  // one, which makes its file "6.tplacefile".
  LoadPlacefile(server.url("/placefiles/basic.txt"), 99, false, true, false, false);
  ASSERT_EQ(PlacefileLoadState.Placefiles.size(), 6u);
  EXPECT_EQ(PlacefileLoadState.Placefiles[5]->Title, "Basic");
  EXPECT_TRUE(std::filesystem::exists(PlacefileState.PlacefileCacheFolder + "6.tplacefile"));
  // Slot 2 exists, so its placefile is replaced and the count stays at six.
  LoadPlacefile(FixturePlacefile("icons.txt"), 2, false, true, false, false);
  EXPECT_EQ(PlacefileLoadState.Placefiles.size(), 6u);
  EXPECT_EQ(PlacefileLoadState.Placefiles[2]->Title, "Remote icons");
}

TEST_F(PlacefileLoadTest, AFailedDownloadIsReportedInTheStatusTheErrorsAndTheDialog) {
  sqtest::FixtureServer server;
  const std::string source = server.url("/placefiles/no_such_placefile.txt");
  std::vector<std::string> dialog;
  int ended = 0;
  PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus = [&](const std::string& Text) {
    dialog.push_back(Text);
  };
  PlacefileLoadState.PlacefileLoadHooks.LoadEnded = [&] { ++ended; };
  // Both ways of loading must report the failure alike. The source is the same in both passes, so
  // duplicates are allowed.
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "on a loader thread" : "inline");
    PlacefileLoadState.PlacefilesAsync = threaded;
    dialog.clear();
    ended = 0;
    // The slot number isn't known in advance, so the checks below take the last slot, where -1 has
    // appended the layer.
    LoadPlacefile(source, -1, true, true, true, false);
    ASSERT_TRUE(sqtest::PumpUntil([&] { return ended == 1; }));
    const TMapPlacefileLayer& layer = *PlacefileLoadState.Placefiles.back();
    EXPECT_EQ(layer.StatusText, "Download failed.");
    EXPECT_NE(PlacefileErrorText(layer).find("could not be downloaded from " + source),
              std::string::npos)
        << PlacefileErrorText(layer);
    ASSERT_FALSE(dialog.empty());
    EXPECT_EQ(dialog.back(), "Status: Download failed.");
  }
  // A download that arrives leaves no failure behind.
  dialog.clear();
  // PlacefilesAsync is still true from the second pass, so this load is threaded too. That pass
  // left ended at 1, and this load brings it to 2.
  LoadPlacefile(server.url("/placefiles/basic.txt"), -1, true, true, true, false);
  ASSERT_TRUE(sqtest::PumpUntil([&] { return ended == 2; }));
  EXPECT_EQ(PlacefileLoadState.Placefiles.back()->StatusText, "");
  EXPECT_EQ(PlacefileLoadState.Placefiles.back()->ErrorLog, "");
  EXPECT_EQ(dialog, std::vector<std::string>{"Status: Downloading..."});
}

TEST_F(PlacefileLoadTest, UnloadingKeepsOrEmptiesTheSlot) {
  LoadPlacefile(FixturePlacefile("basic.txt"), -1, false, true, false, false);
  TMapPlacefileLayer* layer = PlacefileLoadState.Placefiles[0].get();
  // The index is copied first, so the check of the map place doesn't depend on what unloading does
  // to the layer's own field.
  const std::int32_t index = layer->LayerIndex;
  // With true the layer object stays in its slot, but its place in the map is emptied and its font
  // handles go back to -1. With false the slot itself becomes null and later slots keep their
  // numbers.
  UnloadPlacefile(0, true);
  EXPECT_EQ(PlacefileLoadState.Placefiles[0].get(), layer);
  EXPECT_EQ(map_.Layer(index).get(), nullptr);
  EXPECT_EQ(layer->Fonts[0], -1);
  UnloadPlacefile(0, false);
  EXPECT_EQ(PlacefileLoadState.Placefiles[0], nullptr);
  UnloadPlacefile(0, false);  // an empty slot
  UnloadPlacefile(7, false);  // no such slot
  EXPECT_EQ(PlacefileLoadState.Placefiles.size(), 1u);
}

TEST_F(PlacefileLoadTest, TheNthLoadedPlacefileSkipsEmptySlots) {
  PlacefileLoadState.Placefiles = {std::make_shared<TMapPlacefileLayer>("a"), nullptr,
                                   std::make_shared<TMapPlacefileLayer>("b"),
                                   std::make_shared<TMapPlacefileLayer>("c")};
  // Null slots are skipped in the count: "b" is number 1 but sits in slot 2. A number past the
  // end, such as 5, still gives slot 3, so PlacefileSlotOf can't tell whether that placefile
  // exists; PlacefileAt answers null for it.
  EXPECT_EQ(PlacefileSlotOf(0), 0);
  EXPECT_EQ(PlacefileSlotOf(1), 2);
  EXPECT_EQ(PlacefileSlotOf(5), 3);
  EXPECT_EQ(PlacefileAt(2)->Source, "c");
  EXPECT_EQ(PlacefileAt(3), nullptr);
}

TEST_F(PlacefileLoadTest, AThreadedLoadHandsItsDeviceWorkToTheMainThread) {
  PlacefileLoadState.PlacefilesAsync = true;
  LoadPlacefile(FixturePlacefile("basic.txt"), -1, false, true, false, false);
  // The slot may not exist yet, or may still be empty, while the thread works, so both are checked
  // before Pending is read.
  ASSERT_TRUE(sqtest::PumpUntil([] {
    return !PlacefileLoadState.Placefiles.empty() && PlacefileLoadState.Placefiles[0] &&
           !PlacefileLoadState.Placefiles[0]->Pending;
  }));
  const TMapPlacefileLayer& layer = *PlacefileLoadState.Placefiles[0];
  EXPECT_EQ(map_.Layer(layer.LayerIndex).get(), &layer);
  // A valid font and the polygon's geometry show that the work left for the main thread was done
  // before Pending was cleared.
  EXPECT_GE(layer.Fonts[0], 0);
  const auto* polygon = dynamic_cast<const TMapPlacefileDrawingCommand_Polygon*>(layer.Commands[1]);
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->Geometry.size(), 1u);
}

TEST_F(PlacefileLoadTest, AnIconSheetByUrlIsFetchedAndTheParseResumes) {
  sqtest::FixtureServer server;
  LoadPlacefile(server.url("/placefiles/icons.txt"), -1, false, true, false, false);
  ASSERT_EQ(PlacefileLoadState.Placefiles.size(), 1u);
  EXPECT_TRUE(PlacefileLoadState.Placefiles[0]->Pending);  // first pass stopped at the icon file
  EXPECT_FALSE(PlacefileLoadState.Placefiles[0]->ResumeFile.empty());
  ASSERT_TRUE(FinishDownloads());
  // The slot is read after FinishDownloads because a failed fetch would have emptied it.
  const TMapPlacefileLayer& layer = *PlacefileLoadState.Placefiles[0];
  EXPECT_FALSE(layer.Pending);
  EXPECT_EQ(layer.ErrorLog, "");
  EXPECT_TRUE(layer.IconFiles[0].Loaded);
  EXPECT_EQ(layer.IconFiles[0].Width, 30);
  ASSERT_EQ(layer.Commands.size(), 1u);
}

TEST_F(PlacefileLoadTest, AnIconFileThatCannotBeFetchedDiscardsThePlacefile) {
  sqtest::FixtureServer server;
  LoadPlacefile(server.url("/placefiles/missing_icon.txt"), -1, false, true, false, false);
  ASSERT_EQ(PlacefileLoadState.Placefiles.size(), 1u);
  ASSERT_TRUE(FinishDownloads());
  // The slot stays in the list as null, so the numbers of other placefiles wouldn't shift.
  EXPECT_EQ(PlacefileLoadState.Placefiles[0], nullptr);
}

TEST_F(PlacefileLoadTest, AParseNeverTouchesAnotherSlotsCacheFiles) {
  std::filesystem::create_directories(PlacefileSlotFolder(1));
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // load. The placefile goes into slot 0, whose parse must leave the folder of slot 1 alone.
  std::ofstream(PlacefileSlotFolder(1) + "pending.png") << "x";
  LoadPlacefile(FixturePlacefile("basic.txt"), -1, false, true, false, false);
  EXPECT_TRUE(std::filesystem::exists(PlacefileSlotFolder(1) + "pending.png"));
}

TEST_F(PlacefileLoadTest, ATiffIconSheetIsReadThroughItsBitmap) {
  LoadPlacefile(FixturePlacefile("tiff_icons.txt"), -1, false, true, false, false);
  ASSERT_EQ(PlacefileLoadState.Placefiles.size(), 1u);
  EXPECT_EQ(PlacefileLoadState.Placefiles[0]->ErrorLog, "");
  EXPECT_TRUE(PlacefileLoadState.Placefiles[0]->IconFiles[0].Loaded);
  EXPECT_EQ(PlacefileLoadState.Placefiles[0]->IconFiles[0].Width, 10);
}

// The sheet's bitmap comes from the program's own TIFF reader, which does not look at the
// version number that makes libtiff refuse the file.
TEST_F(PlacefileLoadTest, ATiffIconSheetLibTiffRefusesIsStillRead) {
  std::ifstream in(FixturePlacefile("icons.tif"), std::ios::binary);
  std::string sheet((std::istreambuf_iterator<char>(in)), {});
  // Bytes 2 and 3 of a TIFF header hold the version number 42. In a little-endian file the 42
  // itself is in byte 2, so clearing it makes the number 0.
  sheet[2] = '\0';
  std::ofstream(dir_.path() / "icons.tif", std::ios::binary) << sheet;
  // The placefile is copied beside the altered sheet, so the fixture folder stays untouched.
  std::filesystem::copy_file(FixturePlacefile("tiff_icons.txt"), dir_.path() / "tiff_icons.txt");
  LoadPlacefile((dir_.path() / "tiff_icons.txt").string(), -1, false, true, false, false);
  ASSERT_EQ(PlacefileLoadState.Placefiles.size(), 1u);
  ASSERT_NE(PlacefileLoadState.Placefiles[0], nullptr);  // an unreadable sheet discards it
  EXPECT_EQ(PlacefileLoadState.Placefiles[0]->ErrorLog, "");
  EXPECT_TRUE(PlacefileLoadState.Placefiles[0]->IconFiles[0].Loaded);
}

TEST_F(PlacefileLoadTest, AHiddenListedPlacefileTakesASlotWithoutLoading) {
  LoadPlacefile(FixturePlacefile("basic.txt"), -1, false, true, false, false);
  AddListedPlacefile(FixturePlacefile("icons.txt"), "Remote icons");
  ASSERT_EQ(PlacefileLoadState.Placefiles.size(), 2u);
  const TMapPlacefileLayer& listed = *PlacefileLoadState.Placefiles[1];
  EXPECT_EQ(listed.Slot, 1);
  EXPECT_EQ(listed.Title, "Remote icons");
  EXPECT_TRUE(listed.Disabled);
  EXPECT_FALSE(listed.Drawable);
  EXPECT_FALSE(listed.Visible);
  EXPECT_TRUE(listed.Commands.empty());
  // Loading into the slot may replace the layer object, so the checks below go through the slot
  // again and not through listed. The source is already in the list, hence the allowed duplicate.
  LoadPlacefile(FixturePlacefile("icons.txt"), 1, false, true, true, false);  // shown again
  EXPECT_FALSE(PlacefileLoadState.Placefiles[1]->Disabled);
  EXPECT_TRUE(PlacefileLoadState.Placefiles[1]->Visible);
}

TEST_F(PlacefileLoadTest, TheServedExtensionIsKeptOnlyWhenItIsAnImageOne) {
  PlacefileLoadState.Placefiles = {std::make_shared<TMapPlacefileLayer>("a")};
  // Text that isn't a known image extension leaves ServerExt empty, while ".PNG" is accepted and
  // stored in lower case.
  RecordPlacefileServerExt(0, "../../x");
  EXPECT_EQ(PlacefileLoadState.Placefiles[0]->ServerExt, "");
  RecordPlacefileServerExt(0, ".PNG");
  EXPECT_EQ(PlacefileLoadState.Placefiles[0]->ServerExt, ".png");
  RecordPlacefileServerExt(3, ".png");  // no such slot
}

// ---- With a device ----

class PlacefileImageTest : public EngineFixture, public PlacefileLoading {};

TEST_F(PlacefileImageTest, AnImageByUrlIsFetchedAndDrawn) {
  // EngineFixture is the first base, so PlacefileLoading is destroyed before it and unloads the
  // layer, with its texture, before the engine base's destructor runs.
  StartEngine();
  sqtest::FixtureServer server;
  LoadPlacefile(server.url("/placefiles/image.txt"), -1, false, true, false, false);
  ASSERT_TRUE(FinishDownloads());
  ASSERT_EQ(PlacefileLoadState.Placefiles.size(), 1u);
  const TMapPlacefileLayer& layer = *PlacefileLoadState.Placefiles[0];
  ASSERT_EQ(layer.ErrorLog, "");
  ASSERT_EQ(layer.Textures.size(), 1u);
  EXPECT_FALSE(layer.Textures[0]->Empty());

  // Map columns and rows as panel pixels; the image covers columns 100..190, rows 10..90.
  MapView.MapScale = 1;
  // With one map unit to a pixel and the centre at half the panel size, the panel's left edge is
  // map column 0 and its top edge map row 0. ViewCenterY is the negative of the centre row.
  MapView.ViewCenterX = kPanelWidth / 2.0;
  MapView.ViewCenterY = -kPanelHeight / 2.0;
  UpdateMapViewport();
  PublishRenderView();
  BeginFrame();
  TFrameContext context = EngineFrameContext();
  context.PixelSpan = 1;
  DrawPlacefileLayer(layer, 1000, context);
  // Column 150, row 50 lies inside the image and is red; column 50 lies left of its first column,
  // 100, and keeps the background.
  EXPECT_EQ(Pixel(150, 50), gfx::MakeDeviceColor(255, 0, 0, 255));
  EXPECT_EQ(Pixel(50, 50), kOpaqueBlack);
}

}  // namespace
}  // namespace sq

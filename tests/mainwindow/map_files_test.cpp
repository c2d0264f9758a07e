/*
 * Writes small map files into a temporary directory, opens them against a fake host and compares
 * what the host recorded with what the text asked for. The host keeps the view, the map clears,
 * the camera flights and the layer loads, while the settings of a layer are looked up by category
 * and item. MapFilesState and LocalRadarRequests are program-wide: opening fills them before a
 * local-radar load, and the load reads and uses them up. The tests therefore check both what the
 * host saw at the moment of loading and what is left in the shared state afterwards.
 */
#include "mainwindow/map_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <utility>

#include "support/catalogue_fake.h"
#include "foundations/layer_settings.h"
#include "foundations/program_files.h"
#include "models/program_settings.h"
#include "foundations/record_files.h"
#include "mainwindow/program_state.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

namespace fs = std::filesystem;

// Stands in for the main window. Its counters and lists only grow, so a test that opens several
// files on one host compares running totals.
class FakeMapHost final : public sqtest::FakeCatalogueOf<TMapFileHost> {
public:
  void ClearMap() override { ++clears; }
  double ViewCenterX() const override { return centerX; }
  double ViewCenterY() const override { return centerY; }
  double MapScale() const override { return scale; }
  void QueueCameraFlight(const TMapPoint& Target, int DurationMs, bool ZoomOutIn,
                         double TargetScale) override {
    flights.push_back({Target, DurationMs, ZoomOutIn, TargetScale});
  }
  void SetView(double CenterX, double CenterY, double Scale) override {
    centerX = CenterX;
    centerY = CenterY;
    scale = Scale;
    ++viewSets;
  }
  void ViewChanged() override { ++viewChanges; }
  bool ItemSaved(int Category, int Item) const override {
    return saved.count({Category, Item}) > 0;
  }
  bool LocalRadarLayerVisible(int Product, int Site) const override {
    return radarShown.count({Product, Site}) > 0;
  }

  struct Flight {
    TMapPoint Target;
    int Duration;
    bool ZoomOutIn;
    double Scale;
  };
  // The view's Y runs opposite to the map point's Y: a centre of (100, -200) is the map point
  // (100, 200).
  double centerX = 100, centerY = -200, scale = 2.53;
  int clears = 0, viewSets = 0, viewChanges = 0;
  std::vector<Flight> flights;
  std::set<std::pair<int, int>> saved, radarShown;
  std::vector<std::vector<int>> radarSitesAtLoad;  // requested sites of the product, per load
  // Whether the batch flag was set when each load began, in step with radarSitesAtLoad.
  std::vector<bool> batchAtLoad;

protected:
  // Copies the flag and the requests before the code at the end uses them up. A load outside the
  // local-radar category still adds an entry, an empty site list, so both lists keep the same
  // positions as the sequence of loads.
  void OnLoad(int Category, int Item) override {
    batchAtLoad.push_back(MapFilesState.LocalRadarBatchLoad);
    std::vector<int> sites;
    if (Category == LocalRadarCategory)
      for (int s = 0; s < RadarSiteCount; ++s)
        if (LocalRadarRequests[std::size_t(Item)][std::size_t(s)])
          sites.push_back(s);
    radarSitesAtLoad.push_back(sites);
    // As the request phase of a local-radar load does: it takes the batch flag, and a load
    // without it is a single-site load that clears every request afterwards.
    if (Category == LocalRadarCategory && !std::exchange(MapFilesState.LocalRadarBatchLoad, false))
      ClearLocalRadarRequests();
  }
};

class MapFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // Static because SetActiveWorldFile is given its address, which has to stay valid from one
    // test to the next.
    static const TWorldFile world = BuiltInWorldFile();
    SetActiveWorldFile(&world, BuiltInWorldImageWidth, BuiltInWorldImageHeight);
    ProgramSettings = DefaultProgramSettings();
    // With smooth movement off, opening a file goes through SetView at once. Tests that want a
    // flight turn it on themselves.
    ProgramSettings.SmoothCamera = false;
    ProgramFolders = {temp_ / "program", temp_ / "machine"};
  }
  void TearDown() override { ResetProgramState(); }

  // Binary mode keeps the line ends just as the test spells them. The unnamed stream is destroyed
  // at the end of its statement, so the text is on disk before OpenMapFile reads it.
  TMapFileResult Open(const std::string& Text) {
    std::ofstream(temp_ / "m.qzmap", std::ios::binary) << Text;
    return OpenMapFile(temp_ / "m.qzmap", host_);
  }

  sqtest::TempDir temp_;
  FakeMapHost host_;
};

// A weather block is headed by category and item, a local-radar block by product and site. The
// radar block for product 0 takes its settings from {1, 0}, category 1 with the product as item.
// Lines within a block are joined by CR LF, and "$" closes the block with no line end after it.
TEST_F(MapFiles, SavedViewAndBlocks) {
  TMapPoint center = GeoToMap(-95, 37);
  host_.centerX = double(center.X);
  // Negated because the saved C line is computed from the view centre: without the sign, latitude
  // 37 would not come back.
  host_.centerY = -double(center.Y);
  host_.scale = 2.5;
  host_.saved = {{3, 0}};
  host_.settings[{3, 0}] = {{0, "zIndex", "25"}, {4, "autoUpdate", "-1"}};
  host_.radarShown = {{0, 12}};
  host_.settings[{1, 0}] = {{0, "tagIdx", "12"}};
  SaveMapFile(temp_ / "s.qzmap", true, host_);
  EXPECT_EQ(ReadWholeFile(temp_ / "s.qzmap").value(),
            "C-95,37\r\nZ2.5\r\n-W-3-0\r\n0|zIndex|25\r\n4|autoUpdate|-1$-R-0-12\r\n0|tagIdx|12$");
  EXPECT_EQ(MapFileText(host_, false),
            "-W-3-0\r\n0|zIndex|25\r\n4|autoUpdate|-1$-R-0-12\r\n0|tagIdx|12$");
}

TEST_F(MapFiles, OpeningASavedMapRebuildsIt) {
  ASSERT_EQ(
      Open(
          "C-95,37\r\nZ2.5\r\n-W-3-0\r\n0|zIndex|25\r\n4|autoUpdate|-1$-W-0-4\r\n1|colorPal|Radar$")
          .Outcome,
      TMapFileOpen::Opened);
  EXPECT_EQ(host_.clears, 1);
  TMapPoint center = GeoToMap(-95, 37);
  EXPECT_DOUBLE_EQ(host_.centerX, double(center.X));
  EXPECT_DOUBLE_EQ(host_.centerY, -double(center.Y));
  EXPECT_EQ(host_.scale, 2.5);
  EXPECT_EQ(host_.viewChanges, 1);
  EXPECT_EQ((host_.settings[{3, 0}]),
            (TLayerSettings{{0, "zIndex", "25"}, {4, "autoUpdate", "-1"}}));
  EXPECT_EQ((host_.settings[{0, 4}]), (TLayerSettings{{1, "colorPal", "Radar"}}));
  EXPECT_EQ(host_.loads, (std::vector<std::pair<int, int>>{{3, 0}, {0, 4}}));
  // One for each layer asked for, which here equals the number of loads.
  EXPECT_EQ(MapFilesState.JobLayersRequested, 2);
}

// Without view lines the view is set where it is (a flight there with SmoothCamera, which then
// restarts the labels); a file of one line does not set it at all.
TEST_F(MapFiles, WithoutViewLinesTheViewStays) {
  ASSERT_EQ(Open("-W-3-0\r\n0|zIndex|25$").Outcome, TMapFileOpen::Opened);
  EXPECT_EQ(host_.viewSets, 1);
  EXPECT_EQ(host_.centerX, 100);
  EXPECT_EQ(host_.centerY, -200);
  EXPECT_EQ(host_.scale, 2.53);
  EXPECT_EQ(host_.viewChanges, 0);
  EXPECT_EQ(host_.loads, (std::vector<std::pair<int, int>>{{3, 0}}));
  EXPECT_EQ(MapFilesState.JobLayersRequested, 1);

  ProgramSettings.SmoothCamera = true;
  ASSERT_EQ(Open("-W-3-0\r\n0|zIndex|25$").Outcome, TMapFileOpen::Opened);
  ASSERT_EQ(host_.flights.size(), 1u);
  // The flight takes a map point, so the view's Y of -200 turns into 200.
  EXPECT_EQ(host_.flights[0].Target, (TMapPoint{100, 200, 0}));
  EXPECT_EQ(host_.flights[0].Duration, 800);
  EXPECT_FALSE(host_.flights[0].ZoomOutIn);
  EXPECT_EQ(host_.flights[0].Scale, 2.53);

  // This text has a single line. Both totals below are still those of the two earlier openings,
  // which shows that neither a flight nor a SetView was added.
  ASSERT_EQ(Open("-W-3-0$").Outcome, TMapFileOpen::Opened);
  EXPECT_EQ(host_.flights.size(), 1u);
  EXPECT_EQ(host_.viewSets, 1);
}

TEST_F(MapFiles, LocalRadarSitesLoadInOneBatchPerProduct) {
  ASSERT_EQ(Open("-R-0-12\r\n0|tagIdx|12$-R-0-40\r\n0|tagIdx|40$").Outcome, TMapFileOpen::Opened);
  EXPECT_EQ(host_.loads, (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_EQ(host_.radarSitesAtLoad, (std::vector<std::vector<int>>{{12, 40}}));
  EXPECT_EQ(host_.batchAtLoad, std::vector<bool>{true});
  EXPECT_EQ(MapFilesState.JobLayersRequested, 1);
  EXPECT_FALSE(MapFilesState.LocalRadarBatchLoad);
  // The flag was set during the load, so OnLoad did not clear the requests. They are cleared by
  // the opening itself.
  EXPECT_FALSE(LocalRadarRequests[0][12]);
  // Both blocks write to the same item settings, so the second block's tagIdx of 40 replaces 12.
  EXPECT_EQ((host_.settings[{1, 0}]), (TLayerSettings{{0, "tagIdx", "40"}}));
}

// Every product of a batch loads with all its sites, however many products the file names.
TEST_F(MapFiles, EveryLocalRadarProductOfTheFileLoadsWithItsSites) {
  ASSERT_EQ(Open("-R-0-12\r\n0|tagIdx|12$-R-3-40\r\n0|tagIdx|40$-R-5-7\r\n0|tagIdx|7$"
                 "-R-5-90\r\n0|tagIdx|90$")
                .Outcome,
            TMapFileOpen::Opened);
  EXPECT_EQ(host_.loads, (std::vector<std::pair<int, int>>{{1, 0}, {1, 3}, {1, 5}}));
  EXPECT_EQ(host_.radarSitesAtLoad, (std::vector<std::vector<int>>{{12}, {40}, {7, 90}}));
  // Each load takes the flag, so it has to be set again before the next product. Set just once,
  // product 3 would load without it and clear all requests, and product 5 would then find an empty
  // list instead of 7 and 90.
  EXPECT_EQ(host_.batchAtLoad, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(MapFilesState.JobLayersRequested, 3);
  EXPECT_FALSE(MapFilesState.LocalRadarBatchLoad);
}

// A sequence's map state asks for its local radars the same way.
TEST_F(MapFiles, RestoringAMapStateLoadsEveryLocalRadarProduct) {
  ASSERT_EQ(RestoreMapState("-R-0-12\r\n0|tagIdx|12$-R-3-40\r\n0|tagIdx|40$"
                            "-R-5-7\r\n0|tagIdx|7$",
                            host_)
                .Outcome,
            TMapFileOpen::Opened);
  EXPECT_EQ(host_.loads, (std::vector<std::pair<int, int>>{{1, 0}, {1, 3}, {1, 5}}));
  EXPECT_EQ(host_.radarSitesAtLoad, (std::vector<std::vector<int>>{{12}, {40}, {7}}));
  EXPECT_EQ(MapFilesState.JobLayersRequested, 3);
  EXPECT_FALSE(MapFilesState.LocalRadarBatchLoad);
}

// A layer named again loads at its first block with its last block's settings: a file naming
// one layer a thousand times loads it once and waits for it once.
TEST_F(MapFiles, ALayerNamedAgainLoadsOnceWithItsLastBlocksSettings) {
  std::string text;
  for (int copy = 0; copy < 1000; ++copy)
    text += "-W-3-0\r\n0|zIndex|" + std::to_string(copy) + "$-R-0-12\r\n0|tagIdx|12$";
  ASSERT_EQ(Open(text + "-W-0-4\r\n1|colorPal|Radar$").Outcome, TMapFileOpen::Opened);
  // Weather layers load first, in the order of their first blocks, and local radar follows them,
  // although the radar block stands before "-W-0-4" in the text.
  EXPECT_EQ(host_.loads, (std::vector<std::pair<int, int>>{{3, 0}, {0, 4}, {1, 0}}));
  EXPECT_EQ((host_.settings[{3, 0}]), (TLayerSettings{{0, "zIndex", "999"}}));
  EXPECT_EQ(host_.radarSitesAtLoad.back(), std::vector<int>{12});
  EXPECT_EQ(MapFilesState.JobLayersRequested, 3);
}

// Blocks written by hand or by an older version take the default layer file's values for the
// keys they lack, in the default file's order after their own.
TEST_F(MapFiles, MissingKeysTakeTheItemsDefaults) {
  // The block has its own zIndex and autoUpdate, so 55 is not used and the "-autoUpdate" line adds
  // nothing. Only updateMins is appended.
  ReplaceFile(InstalledFile(DefaultLayerFileName({3, 0})),
              "0|zIndex|55\r\n0|updateMins|2\r\n4|-autoUpdate|-1\r\n");
  ReplaceFile(InstalledFile(DefaultLayerFileName({1, 0})), "0|zIndex|15\r\n0|tagIdx|-1\r\n");
  ASSERT_EQ(Open("-W-3-0\r\n0|zIndex|25\r\n4|autoUpdate|0$-R-0-12\r\n0|tagIdx|12$").Outcome,
            TMapFileOpen::Opened);
  EXPECT_EQ((host_.settings[{3, 0}]),
            (TLayerSettings{{0, "zIndex", "25"}, {4, "autoUpdate", "0"}, {0, "updateMins", "2"}}));
  // The default file lists zIndex first, yet it comes after tagIdx here, because the block's own
  // keys keep their place and missing ones are added behind them. The block's tagIdx of 12 also
  // wins over the default -1.
  EXPECT_EQ((host_.settings[{1, 0}]), (TLayerSettings{{0, "tagIdx", "12"}, {0, "zIndex", "15"}}));
}

// The first two texts begin with a valid block, so they show that the whole file is checked before
// anything is cleared or loaded. A radar header with a bad number, such as "-R-x-1", refuses the
// file, whereas a weather header without numbers is merely skipped.
TEST_F(MapFiles, ABlockNamingWhatDoesNotExistRefusesTheWholeFile) {
  const char* texts[] = {
      "-W-3-0\r\n0|a|1$-W-12-0\r\n0|a|1$",
      "-W-3-0\r\n0|a|1$-W-3-5\r\n0|a|1$",
      "-R-7-0\r\n0|a|1$",
      "-R-0-156\r\n0|a|1$",
      "-R-0--3\r\n0|a|1$",
      "-R-x-1\r\n0|a|1$",
      "-W-3-0\r\nbad|a|1$",
  };
  // Settings the refused files would overwrite if a valid first block were applied early.
  host_.settings[{3, 0}] = {{0, "keep", "1"}};
  for (const char* text : texts) {
    TMapFileResult result = Open(text);
    EXPECT_EQ(result.Outcome, TMapFileOpen::Refused) << text;
    EXPECT_FALSE(result.Error.empty()) << text;
  }
  // Checked after all the texts, so a single clear or load by one of them would show.
  EXPECT_EQ(host_.clears, 0);
  EXPECT_TRUE(host_.loads.empty());
  EXPECT_EQ((host_.settings[{3, 0}]), (TLayerSettings{{0, "keep", "1"}}));
}

TEST_F(MapFiles, TheReasonForARefusalShowsTheFilesControlBytesEscaped) {
  const TMapFileResult result = Open("-W-3-0\r\n\x1b[2J\x7f\tbad|a|1$");
  ASSERT_EQ(result.Outcome, TMapFileOpen::Refused);
  // Control bytes appear as a backslash, x and two upper-case hex digits, so tab becomes \x09,
  // while the printable "[2J" stays as it is.
  EXPECT_NE(result.Error.find("'\\x1B[2J\\x7F\\x09bad'"), std::string::npos) << result.Error;
  // The parameter is unsigned because a signed char would make bytes from 128 up negative, and
  // they would wrongly count as below 32.
  EXPECT_TRUE(std::none_of(result.Error.begin(), result.Error.end(), [](unsigned char C) {
    return C < 32 || C == 127;
  })) << result.Error;
}

// Skipping is per block: the unreadable headers and the trailing junk do not stop "-W-3-0" from
// loading. 99999999999 does not fit a 32-bit int, so it counts as no number.
TEST_F(MapFiles, HeadersThatAreNoNumbersArePassedOver) {
  // "-W--1-0" splits at "-" into an empty third piece, so it names no number either.
  ASSERT_EQ(Open("-W-a-b\r\n0|x|1$-W-3-0\r\n0|y|2$-W-99999999999-0\r\n0|z|3$"
                 "-W--1-0\r\n0|z|3$junk$")
                .Outcome,
            TMapFileOpen::Opened);
  EXPECT_EQ(host_.loads, (std::vector<std::pair<int, int>>{{3, 0}}));
}

// Missing is an outcome of its own, apart from Refused, and the current map is not cleared for it.
TEST_F(MapFiles, AMissingFileChangesNothing) {
  EXPECT_EQ(OpenMapFile(temp_ / "none.qzmap", host_).Outcome, TMapFileOpen::Missing);
  EXPECT_EQ(host_.clears, 0);
}

TEST_F(MapFiles, ViewLinesThatDoNotReadKeepTheView) {
  ASSERT_EQ(Open("Cwest,north\r\nZbig\r\n-W-3-0\r\n0|a|1$").Outcome, TMapFileOpen::Opened);
  EXPECT_EQ(host_.centerX, 100);
  EXPECT_EQ(host_.centerY, -200);
  EXPECT_EQ(host_.scale, 2.53);
  // View lines were present, though unreadable, so ViewChanged is still called once. A file
  // without such lines leaves this count at 0.
  EXPECT_EQ(host_.viewChanges, 1);
  ASSERT_EQ(Open("Z1e300\r\n-W-3-0\r\n0|a|1$").Outcome, TMapFileOpen::Opened);
  EXPECT_EQ(host_.scale, 18);  // kept within the map scale's range
}

TEST_F(MapFiles, SmoothCameraFliesToTheCentre) {
  ProgramSettings.SmoothCamera = true;
  ASSERT_EQ(Open("C-95,37\nZ1.5\n-W-3-0\n0|a|1$\n-W-3-1\n0|b|2$\n").Outcome, TMapFileOpen::Opened);
  ASSERT_EQ(host_.flights.size(), 1u);
  EXPECT_EQ(host_.flights[0].Target, GeoToMap(-95, 37));
  EXPECT_EQ(host_.flights[0].Duration, 800);
  // True here, where the file gives a centre to fly to. The flight that stays at the current
  // centre has it false.
  EXPECT_TRUE(host_.flights[0].ZoomOutIn);
  EXPECT_EQ(host_.flights[0].Scale, 1.5);
  EXPECT_EQ(host_.viewSets, 0);
  // LF line ends and a line break after "$" are read as well.
  EXPECT_EQ(host_.loads, (std::vector<std::pair<int, int>>{{3, 0}, {3, 1}}));
}

TEST_F(MapFiles, RandomTextNeverBreaksOpening) {
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // Made of the characters that headers, view lines and settings use, so the random texts come
  // near to real blocks more often than arbitrary bytes would.
  const std::string alphabet = "-WRCZ$|\r\n0123456789,.e ";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int n = int(random() % 120); n > 0; --n)
      text += alphabet[random() % alphabet.size()];
    EXPECT_NO_THROW(Open(text)) << text;
  }
  // All rounds share one host and one program state. A flag left set would make a later
  // single-site load pass for a batch and keep its requests.
  EXPECT_FALSE(MapFilesState.LocalRadarBatchLoad);
}

}  // namespace
}  // namespace sq

/*
 * Checks how a weather product gets from a request to a layer on the map. CatalogueHost plays the
 * main window: its LoadProduct copies its arguments into ProductAssemblyState and calls
 * AssembleProduct, which runs the branch registered for that product. A branch is a pair of
 * functions, one that starts the downloads and one that builds from the files; a call with
 * downloaded false makes the request, one with true goes to the build. The tests register small
 * branches, fetch from a local server, wait until the item is no longer busy, and then read the
 * statuses, counts and fade frames the host has recorded. Host and branches are global, so the
 * fixture removes them after each test.
 */
#include "engine/frame.h"
#include "products/product_assembly.h"
#include "products/download_cache.h"

#include "engine/render.h"
#include "products/test_application.h"
#include "support/files.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>

namespace sq {
namespace {

using sqtest::PumpUntil;
using sqtest::ReadFile;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A main window with the whole catalogue and nothing else.
class CatalogueHost : public TProductHost {
public:
  // Each category gets as many default items as ProductCategoryItemCounts says. The vectors aren't
  // resized afterwards, so pointers and references to items, such as LayerBuildTest::item, stay
  // valid for the host's lifetime.
  CatalogueHost() {
    for (const int count : ProductCategoryItemCounts)
      Catalogue.push_back({std::vector<TWeatherProductCategoryItem>(std::size_t(count))});
  }

  // A pair outside the catalogue gives null, so the vectors are indexed only after
  // IsCatalogueProduct has accepted both numbers.
  TWeatherProductCategoryItem* CatalogueItem(int category, int item) override {
    return IsCatalogueProduct(category, item) ? &Catalogue[std::size_t(category)][std::size_t(item)]
                                              : nullptr;
  }
  // AssembleProduct takes no arguments and works from this global state, so all four fields are
  // set before the call. A load started inside another one overwrites them.
  void LoadProduct(int category, int item, bool downloaded, bool visible) override {
    ProductAssemblyState.ProductCategory = category;
    ProductAssemblyState.ProductItem = item;
    ProductAssemblyState.ProductDownloaded = downloaded;
    ProductAssemblyState.ProductVisible = visible;
    AssembleProduct();
  }
  void SetItemStatus(int category, int item, const std::string& text) override {
    if (auto* entry = CatalogueItem(category, item)) {
      // The item keeps the latest text, while Statuses keeps every text in order, so a test can
      // check the whole sequence.
      entry->Status = text;
      Statuses[{category, item}].push_back(text);
    }
  }
  void SetItemProgress(bool busy, int position, int max, int category, int item) override {}
  // An item without the setting gives an empty string.
  std::string GetLayerSetting(int category, int item, const std::string& name) override {
    for (const auto& setting : CatalogueItem(category, item)->Settings)
      if (setting.Name == name)
        return setting.Value;
    return {};
  }
  // Only an existing setting is changed and none is added, so a test that expects a change must
  // list the setting first, as the local radar test does with "tagIdx".
  void SetLayerSetting(int category, int item, const std::string& name,
                       const std::string& value) override {
    for (auto& setting : CatalogueItem(category, item)->Settings)
      if (setting.Name == name)
        setting.Value = value;
  }
  void ProductLoaded(int, int) override { ++LayersLoaded; }
  // The count after adding is the slot number, so the first layer gets 1 and 0 is left to mean no
  // slot. The list holds plain pointers; the item's Layer keeps the object alive.
  int AddLayerToMap(const std::shared_ptr<TMapLayer>& layer) override {
    MapLayers.push_back(layer.get());
    return int(MapLayers.size());
  }
  // Stands in for drawing by noting the current product's fade, or -1 when it has no layer. Frames
  // that refresh the cache are left out, so FadeFrames holds just the steps of a fade.
  void RenderMapFrame(bool drawNavigator, bool refreshCache, bool duringVideo) override {
    const TMapLayer* layer =
        Item(ProductAssemblyState.ProductCategory, ProductAssemblyState.ProductItem).Layer.get();
    if (!refreshCache)
      FadeFrames.push_back(layer ? layer->Fade : -1);
  }

  // The pointer is used without a check, so the pair must lie in the catalogue.
  TWeatherProductCategoryItem& Item(int category, int item) {
    return *CatalogueItem(category, item);
  }
  // Reading creates the entry when it is absent, so an item that got no status gives an empty
  // list.
  std::vector<std::string>& StatusesOf(int category, int item) {
    return Statuses[{category, item}];
  }

  std::vector<std::vector<TWeatherProductCategoryItem>> Catalogue;
  std::map<std::pair<int, int>, std::vector<std::string>> Statuses;
  int LayersLoaded = 0;
  std::vector<TMapLayer*> MapLayers;
  std::vector<int> FadeFrames;  // the layer's fade in each frame drawn without a cache refresh
};

class ProductAssemblyTest : public ::testing::Test {
protected:
  ProductAssemblyTest() {
    sqtest::TestApplication();
    InstallProductHost(&host);
    // Each successful answer is the next number as text, "1", then "2", so the content tells which
    // download a file came from. A 404 doesn't advance the number.
    server.server().Get("/products/switchable",
                        [this](const httplib::Request&, httplib::Response& res) {
                          if (serverDown)
                            res.status = 404;
                          else
                            res.set_content(std::to_string(++served), "image/gif");
                        });
    // A request sent before the server listens would fail, so the constructor waits here.
    sqtest::WaitUntilListening(server.server());
  }

  // Downloads stop first, because the branches and the host they report to refer to this object.
  // They are started again for the next test before the branches and the host are taken away.
  ~ProductAssemblyTest() override {
    ShutdownDownloads();
    RestartDownloads();
    ClearProductBranches();
    InstallProductHost(nullptr);
  }

  // Loads (category, item) and waits until it is no longer busy.
  void Load(int category, int item) {
    // A failed wait leaves only this helper, as ASSERT returns from the function it stands in; the
    // test itself goes on.
    host.LoadProduct(category, item, false, true);
    ASSERT_TRUE(PumpUntil([&] { return !host.Item(category, item).Busy; }));
  }

  // Serves at "/products/lsr.zip" an archive of the two files lsr.shp and lsr.dbf.
  void ServeLsrArchive() {
    // The temporary folder goes away when the function ends, so the archive is read into memory
    // and its bytes are kept inside the handler. The zip program must be installed.
    sqtest::TempDir zipFolder;
    for (const char* name : {"lsr.shp", "lsr.dbf"})
      std::ofstream(zipFolder / name) << name;
    const std::string archive = (zipFolder / "lsr.zip").string();
    // The option j stores the files without their folder names, so they unpack straight into the
    // target folder, as lsr/lsr.shp and not under the temporary path.
    ASSERT_EQ(QProcess::execute("zip", {"-qj", QString::fromStdString(archive),
                                        QString::fromStdString((zipFolder / "lsr.shp").string()),
                                        QString::fromStdString((zipFolder / "lsr.dbf").string())}),
              0);
    server.server().Get("/products/lsr.zip", [zipBytes = sqtest::ReadWhole(archive)](
                                                 const httplib::Request&, httplib::Response& res) {
      res.set_content(zipBytes, "application/zip");
    });
  }

  // The product (0, 0) as the archive at "/products/lsr.zip", whose build unpacks it into the
  // folder "lsr" unless Unpacks is false, and raises when Builds is false.
  void RegisterLsrProduct(const bool& Unpacks, const bool& Builds) {
    // The build function holds both flags by reference. The caller's variables must therefore
    // outlive the loads, and a later change to them takes effect without registering again.
    host.Item(0, 0).CacheFile = cacheFile();
    RegisterProductBranch(0, 0,
                          {[this](TWeatherProductCategoryItem&, TProductCall&) {
                             DownloadFile(server.url("/products/lsr.zip"), cacheFile(), true, 0, 0,
                                          true, nullptr, false);
                           },
                           [this, &Unpacks, &Builds](TWeatherProductCategoryItem&, TProductCall&) {
                             if (Unpacks)
                               UnpackDownload(cacheFile(), (dir / "lsr").string(), "*", true);
                             if (!Builds)
                               throw std::runtime_error("not a product");
                           }});
  }

  // The product (0, 0) as a one-file product whose "layer" is the text of its last build.
  void RegisterSingleFileProduct() {
    // The build notes the text it found and counts itself, so a test can tell a rebuilt product
    // from one left as it was.
    RegisterProductBranch(0, 0,
                          {[this](TWeatherProductCategoryItem&, TProductCall&) {
                             DownloadFile(server.url("/products/switchable"), cacheFile(), true, 0,
                                          0, ProductAssemblyState.ProductVisible, nullptr, false);
                           },
                           [this](TWeatherProductCategoryItem&, TProductCall&) {
                             layer = ReadFile(cacheFile());
                             ++builds;
                           }});
  }

  std::string cacheFile() const { return (dir / "conus_n0r").string(); }

  // Handlers run on the server's thread while the test changes these values, so they are atomic.
  // They are declared before server and so are destroyed after it.
  std::atomic<bool> serverDown{false};
  std::atomic<int> served{0};
  CatalogueHost host;
  sqtest::TempDir dir;
  sqtest::FixtureServer server;
  std::string layer;
  int builds = 0;
};

TEST_F(ProductAssemblyTest, FiveFileLoopCountsFramesAndBuildsOnceAfterTheLast) {
  std::vector<std::string> presentAtBuild;
  RegisterProductBranch(9, 4,
                        {[this](TWeatherProductCategoryItem&, TProductCall&) {
                           TFileDownloadRequestArray frames(5);
                           for (std::size_t i = 0; i < frames.size(); ++i) {
                             const std::string name = "frame" + std::to_string(i + 1) + ".gif";
                             frames[i].URL = server.url("/products/" + name);
                             frames[i].LocalFile = (dir / name).string();
                           }
                           // Only the last request carries the category and item, which is why the
                           // build follows that file alone and runs once, not five times.
                           frames.back().Category = 9;
                           frames.back().Item = 4;
                           frames.back().Visible = ProductAssemblyState.ProductVisible;
                           DownloadFiles(frames, true);
                         },
                         [&](TWeatherProductCategoryItem&, TProductCall&) {
                           ++builds;
                           // The folder is listed during the build, which shows that all five
                           // frames were already saved at that point.
                           presentAtBuild = sqtest::FileNames(dir.path());
                         }});
  Load(9, 4);

  const auto& statuses = host.StatusesOf(9, 4);
  // Eight texts are one for the request, five for the frames, "Processing..." and the final one.
  // The last ends in a changing text, so only its beginning is compared.
  ASSERT_EQ(statuses.size(), 8u);
  EXPECT_THAT(std::vector(statuses.begin(), statuses.end() - 1),
              ElementsAre("Downloading...", "Downloading Frame 1 of 5", "Downloading Frame 2 of 5",
                          "Downloading Frame 3 of 5", "Downloading Frame 4 of 5",
                          "Downloading Frame 5 of 5", "Processing..."));
  EXPECT_THAT(statuses.back(), StartsWith("Last Updated "));
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(host.LayersLoaded, 1);
  EXPECT_THAT(presentAtBuild,
              ElementsAre("frame1.gif", "frame2.gif", "frame3.gif", "frame4.gif", "frame5.gif"));
  EXPECT_GT(host.Item(9, 4).LastTick, 0);
}

TEST_F(ProductAssemblyTest, FailedDownloadKeepsTheLayerFreesTheItemAndTheNextTryLoads) {
  RegisterSingleFileProduct();
  Load(0, 0);
  ASSERT_EQ(layer, "1");
  const std::int64_t firstTick = host.Item(0, 0).LastTick;

  serverDown = true;
  Load(0, 0);
  // The 404 must not reach the build: the count stays at 1, and both the layer and the saved file
  // still hold "1". The folder listing shows that no partial file was left beside it.
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(layer, "1");
  EXPECT_EQ(ReadFile(cacheFile()), "1");
  EXPECT_THAT(sqtest::FileNames(dir.path()), ElementsAre("conus_n0r"));
  EXPECT_FALSE(host.Item(0, 0).Busy);
  EXPECT_EQ(host.Item(0, 0).Status, ProductFailedStatus);
  // Both loads may fall into the same tick, so equal values are allowed.
  EXPECT_GE(host.Item(0, 0).LastTick, firstTick);  // the next try waits a refresh interval
  EXPECT_EQ(host.LayersLoaded, 1);

  serverDown = false;
  Load(0, 0);
  EXPECT_EQ(builds, 2);
  // The failed request didn't advance the server's number, so the second successful download reads
  // "2".
  EXPECT_EQ(layer, "2");
  EXPECT_THAT(host.Item(0, 0).Status, StartsWith("Last Updated "));
}

TEST_F(ProductAssemblyTest, RequestOfAnItemWithoutLayerForgetsItsMapSlot) {
  RegisterSingleFileProduct();
  // The item has a slot number but no layer, so the number can't belong to a layer of its own. The
  // branch used here adds none to the map either, so the 0 set by the request is still there
  // afterwards.
  host.Item(0, 0).MapSlot = 7;
  Load(0, 0);
  EXPECT_EQ(host.Item(0, 0).MapSlot, 0);
}

TEST_F(ProductAssemblyTest, RequestThatStartsNoDownloadDoesNotLeaveTheItemBusy) {
  // The download function does nothing, so no arrival would ever free the item. AssembleProduct
  // has to notice this itself, and the checks follow at once without waiting.
  RegisterProductBranch(4, 6, {[](TWeatherProductCategoryItem&, TProductCall&) {}, {}});
  host.LoadProduct(4, 6, false, true);
  EXPECT_FALSE(host.Item(4, 6).Busy);
  EXPECT_THAT(host.StatusesOf(4, 6), ElementsAre("Downloading...", ProductFailedStatus));
}

TEST_F(ProductAssemblyTest, BuildThatRaisesDoesNotLeaveTheItemBusy) {
  // The download function is left empty because the load below starts with downloaded true and
  // goes straight to the build.
  RegisterProductBranch(3, 1, {{}, [](TWeatherProductCategoryItem&, TProductCall&) {
                                 throw std::runtime_error("truncated report file");
                               }});
  // Busy is set by hand, as an earlier request would have left it. The exception must not escape
  // LoadProduct, and the failed build must not count as a loaded layer.
  host.Item(3, 1).Busy = true;
  host.LoadProduct(3, 1, true, true);
  EXPECT_FALSE(host.Item(3, 1).Busy);
  EXPECT_THAT(host.StatusesOf(3, 1), ElementsAre("Processing...", ProductUnreadableStatus));
  EXPECT_EQ(host.LayersLoaded, 0);
}

// The download of a product whose build raises leaves the cache folder; a file the program made
// there itself stays.
TEST_F(ProductAssemblyTest, DownloadThatDoesNotBuildIsRemoved) {
  // The cache folder is given with its closing slash, and it is the test's own temporary folder,
  // so what is listed and removed stays inside it.
  SetDownloadCache({dir.path().string() + "/", {}});
  // Written directly and not through a download, so the cache has no record of it and must not
  // remove it.
  std::ofstream(dir / "derived.dat") << "made here";
  host.Item(0, 0).CacheFile = cacheFile();
  RegisterProductBranch(0, 0,
                        {[this](TWeatherProductCategoryItem&, TProductCall&) {
                           DownloadFile(server.url("/products/switchable"), cacheFile(), true, 0, 0,
                                        true, nullptr, false);
                         },
                         [](TWeatherProductCategoryItem&, TProductCall&) {
                           throw std::runtime_error("not a product");
                         }});
  Load(0, 0);
  EXPECT_EQ(host.Item(0, 0).Status, ProductUnreadableStatus);
  EXPECT_FALSE(std::filesystem::exists(cacheFile()));
  EXPECT_TRUE(std::filesystem::exists(dir / "derived.dat"));
  // The cache setting is global and the folder disappears with the fixture, so the setting is
  // cleared here.
  SetDownloadCache({});
}

// The files a build unpacks from its downloaded archive are listed with the downloads, so the
// total covers them; when the build then raises they leave with the archive.
TEST_F(ProductAssemblyTest, FilesUnpackedFromADownloadAreListedAndLeaveWithIt) {
  ServeLsrArchive();
  const bool unpacks = true;
  // The successful pass comes first and leaves the archive and both files behind, so the failing
  // pass must remove files that were there before it as well as its own.
  for (const bool buildSucceeds : {true, false}) {
    SCOPED_TRACE(buildSucceeds);
    SetDownloadCache({dir.path().string() + "/", {}});
    RegisterLsrProduct(unpacks, buildSucceeds);
    Load(0, 0);
    // The list is read back from disk after the load, so it shows what a later run would find. One
    // flag serves for all checks: on success the files exist and are listed, on failure neither
    // holds.
    const std::string listed = ReadFile((dir / DownloadListName).string());
    for (const char* name : {"lsr/lsr.shp", "lsr/lsr.dbf"}) {
      EXPECT_EQ(std::filesystem::exists(dir / name), buildSucceeds) << name;
      EXPECT_EQ(listed.find(name) != std::string::npos, buildSucceeds) << listed;
    }
    EXPECT_EQ(std::filesystem::exists(cacheFile()), buildSucceeds);
  }
  SetDownloadCache({});
}

// Files unpacked in one run leave with their archive in the next, when a new download of it
// does not build even before it is unpacked.
TEST_F(ProductAssemblyTest, FilesUnpackedInAnEarlierRunLeaveWithTheirArchive) {
  ServeLsrArchive();
  // These aren't const because the branch reads them by reference, and changing them below alters
  // the build without a new registration.
  bool unpacks = true, buildSucceeds = true;
  SetDownloadCache({dir.path().string() + "/", {}});
  RegisterLsrProduct(unpacks, buildSucceeds);
  Load(0, 0);
  ASSERT_TRUE(std::filesystem::exists(dir / "lsr/lsr.shp"));

  // Clearing the setting and giving it again makes the cache start from what is stored in the
  // folder, not from what it held in memory.
  SetDownloadCache({});
  SetDownloadCache({dir.path().string() + "/", {}});  // the next run
  // This build raises before unpacking anything, so the names of the two files can come only from
  // the list saved by the first run.
  unpacks = buildSucceeds = false;
  Load(0, 0);
  EXPECT_EQ(host.Item(0, 0).Status, ProductUnreadableStatus);
  EXPECT_FALSE(std::filesystem::exists(cacheFile()));
  for (const char* name : {"lsr/lsr.shp", "lsr/lsr.dbf"})
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  SetDownloadCache({});
}

TEST_F(ProductAssemblyTest, BuildThatRaisesWhileRenderingIsLockedLeavesTheLockAsItFoundIt) {
  RegisterProductBranch(3, 1, {{}, [](TWeatherProductCategoryItem&, TProductCall&) {
                                 // The lock is taken and the exception skips any release, so
                                 // AssembleProduct has to put the old state back.
                                 LockRendering();
                                 throw std::runtime_error("bad outline");
                               }});
  // Unlocking after every failure would pass for false and break the case where a caller already
  // held the lock, so both starting states are tried.
  for (const bool lockedBefore : {false, true}) {
    FrameState.RenderLock = lockedBefore;
    host.LoadProduct(3, 1, true, true);
    EXPECT_EQ(FrameState.RenderLock, lockedBefore);
    EXPECT_EQ(host.Item(3, 1).Status, ProductUnreadableStatus);
  }
  // The last pass leaves rendering locked, and the lock is global, so it is released for the tests
  // that follow.
  UnlockRendering();
}

TEST_F(ProductAssemblyTest, SynchronousDownloadOfTheOwnItemFinishesTheCallAsABuild) {
  int settingsApplied = 0;
  // SettingsProc counts the finishing steps, so a second run of them would show as 2.
  host.Item(6, 0).SettingsProc = [&settingsApplied] { ++settingsApplied; };
  RegisterProductBranch(6, 0,
                        {[this](TWeatherProductCategoryItem&, TProductCall&) {
                           // The third argument is false, so the file is fetched before
                           // DownloadFile returns and the build runs nested inside the request.
                           // When the download function ends, the product is already finished, and
                           // the outer call must neither build again nor report a failure.
                           DownloadFile(server.url("/products/radar.gif"),
                                        (dir / "URNT15.HDOB").string(), false, 6, 0, true, nullptr,
                                        false);
                         },
                         [this](TWeatherProductCategoryItem&, TProductCall&) { ++builds; }});
  host.LoadProduct(6, 0, false, true);
  EXPECT_EQ(builds, 1);
  EXPECT_FALSE(host.Item(6, 0).Busy);
  EXPECT_THAT(host.Item(6, 0).Status, StartsWith("Last Updated "));
  // The nested build finishes once; the outer call ends as the request it was.
  EXPECT_EQ(settingsApplied, 1);
  EXPECT_EQ(host.LayersLoaded, 1);
}

TEST_F(ProductAssemblyTest, LoadStartedInsideABuildDoesNotTakeOverTheBuildsFinishingSteps) {
  RegisterProductBranch(6, 1,
                        {[this](TWeatherProductCategoryItem&, TProductCall& call) {
                           DownloadFile(server.url("/products/radar.gif"), (dir / "first").string(),
                                        true, 6, 1, call.Visible, nullptr, false);
                         },
                         [this](TWeatherProductCategoryItem&, TProductCall&) {
                           // This replaces the category and item in ProductAssemblyState with (6,
                           // 2) while the build of (6, 1) is still running. The steps after the
                           // build must therefore use the numbers the call began with, or the
                           // first item would stay busy and the second would be finished too
                           // early.
                           host.LoadProduct(6, 2, false, true);
                         }});
  RegisterProductBranch(6, 2,
                        {[this](TWeatherProductCategoryItem&, TProductCall& call) {
                           DownloadFile(server.url("/products/radar.gif"),
                                        (dir / "second").string(), true, 6, 2, call.Visible,
                                        nullptr, false);
                         },
                         {}});
  // Load waits for (6, 1) alone; the download of (6, 2) started within it may still be under way,
  // so it is waited for separately. The second branch has no build function and still counts as
  // loaded, which gives 2.
  Load(6, 1);
  EXPECT_THAT(host.Item(6, 1).Status, StartsWith("Last Updated "));
  ASSERT_TRUE(PumpUntil([&] { return !host.Item(6, 2).Busy; }));
  EXPECT_EQ(host.LayersLoaded, 2);
}

TEST_F(ProductAssemblyTest, BranchServesEveryItemOfItsCategoryUnlessAnItemHasItsOwn) {
  std::vector<int> built;
  // Item -1 stands for every item of the category. Items 0 and 5 reach this branch, while item 8
  // has its own and gives 100 without this one running as well.
  RegisterProductBranch(7, -1, {{}, [&](TWeatherProductCategoryItem&, TProductCall&) {
                                  built.push_back(ProductAssemblyState.ProductItem);
                                }});
  RegisterProductBranch(
      7, 8, {{}, [&](TWeatherProductCategoryItem&, TProductCall&) { built.push_back(100); }});
  for (const int item : {0, 5, 8})
    host.LoadProduct(7, item, true, true);
  EXPECT_THAT(built, ElementsAre(0, 5, 100));
}

TEST_F(ProductAssemblyTest, LocalRadarWithoutASiteTakesTheFirstAndTellsTheBranch) {
  // A "tagIdx" of -1 means that no site is chosen. The loader writes "0" in its place, the first
  // site, and sets NoSiteChosen so that the branch can still tell the default from a choice of 0.
  host.Item(1, 2).Settings = {{0, "tagIdx", "-1"}};
  bool noSiteChosen = false;
  RegisterProductBranch(1, -1, {{}, [&](TWeatherProductCategoryItem&, TProductCall& call) {
                                  noSiteChosen = call.NoSiteChosen;
                                }});
  host.LoadProduct(1, 2, true, true);
  EXPECT_TRUE(noSiteChosen);
  EXPECT_EQ(host.GetLayerSetting(1, 2, "tagIdx"), "0");
  EXPECT_EQ(host.Item(1, 2).LastTick, 0);  // local radars keep their ticks per site
}

TEST_F(ProductAssemblyTest, BuildKeepsTheBranchStatusWhenAskedAndWarningsWriteTheirOwnTexts) {
  RegisterProductBranch(2, 1, {{}, [&](TWeatherProductCategoryItem&, TProductCall& call) {
                                 // KeepStatus stops the closing "Last Updated" text from replacing
                                 // the branch's message. It is set during the build, so it can't
                                 // be the reason why "Processing..." is absent as well: for this
                                 // category that text isn't written at all. The product still
                                 // counts as loaded.
                                 host.SetItemStatus(2, 1, "Error: Data Source is Down");
                                 call.KeepStatus = true;
                               }});
  host.LoadProduct(2, 1, true, true);
  EXPECT_THAT(host.StatusesOf(2, 1), ElementsAre("Error: Data Source is Down"));
  EXPECT_EQ(host.LayersLoaded, 1);
}

// A shape product whose build follows the common skeleton.
class LayerBuildTest : public ProductAssemblyTest {
protected:
  LayerBuildTest() {
    // ProductLayer supplies the item's layer, making one when there is none, and
    // PresentProductLayer shows it with the fade. The tests below differ in the state of the item
    // before the load and in the visible argument.
    RegisterProductBranch(3, 3, {{}, [](TWeatherProductCategoryItem& entry, TProductCall& call) {
                                   ProductLayer<TMapShapeLayer>(entry, call);
                                   PresentProductLayer(entry, call);
                                 }});
  }
  // Refers to the item inside the host's catalogue, so it shows each change a load makes.
  TWeatherProductCategoryItem& item = host.Item(3, 3);
  // A fade runs in ten steps of 100 up to 1000, which is a layer at full strength.
  const std::vector<int> fadeIn{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
};

TEST_F(LayerBuildTest, NewLayerIsRegisteredShownAndFadedInEvenWhenNotAskedToShow) {
  // The last argument asks for a hidden layer, but that applies to refreshes: a layer made by this
  // load is shown all the same.
  host.LoadProduct(3, 3, true, false);
  ASSERT_NE(item.Layer, nullptr);
  EXPECT_NE(dynamic_cast<TMapShapeLayer*>(item.Layer.get()), nullptr);
  // The value returned by AddLayerToMap, which is 1 for the first layer.
  EXPECT_EQ(item.MapSlot, 1);
  EXPECT_THAT(host.MapLayers, ElementsAre(item.Layer.get()));
  EXPECT_TRUE(item.Layer->Visible);
  EXPECT_EQ(host.FadeFrames, fadeIn);
}

TEST_F(LayerBuildTest, HiddenRefreshFadesThroughTenFramesAndEndsAtZero) {
  host.LoadProduct(3, 3, true, true);
  TMapLayer* first = item.Layer.get();
  // The first load has already drawn its own ten frames, so they are dropped before the refresh is
  // measured.
  host.FadeFrames.clear();
  host.LoadProduct(3, 3, true, false);
  EXPECT_EQ(item.Layer.get(), first);    // refreshed in place
  EXPECT_EQ(host.MapLayers.size(), 1u);  // registered once
  // The refresh still draws the steps from 100 to 1000 and hides the layer afterwards, so the fade
  // ends at 0 rather than at the last step.
  EXPECT_EQ(host.FadeFrames, fadeIn);
  EXPECT_FALSE(item.Layer->Visible);
  EXPECT_EQ(item.Layer->Fade, 0);
}

TEST_F(LayerBuildTest, SilentRefreshDrawsNoFadeFrames) {
  host.LoadProduct(3, 3, true, true);
  host.FadeFrames.clear();
  // A silent update skips the frames, not the result: the layer must still stand at 1000.
  item.SilentUpdate = true;
  host.LoadProduct(3, 3, true, true);
  EXPECT_THAT(host.FadeFrames, IsEmpty());
  EXPECT_EQ(item.Layer->Fade, 1000);
}

TEST_F(LayerBuildTest, LayerOfAnotherClassFailsTheBuildWithoutLeavingTheItemBusy) {
  // The branch asks for a TMapShapeLayer but finds a layer of another class in the item. The build
  // has to fail as an unreadable product and not use the object under the wrong type.
  item.Layer = std::make_shared<TMapAnimatedShapeLayer>();
  item.Busy = true;
  host.LoadProduct(3, 3, true, true);
  EXPECT_FALSE(item.Busy);
  EXPECT_EQ(item.Status, ProductUnreadableStatus);
}

TEST_F(ProductAssemblyTest, CallOutsideTheCatalogueDoesNothing) {
  // The first call is a request for a category outside the catalogue, the second a build for an
  // item outside category 0. Both must end before a status is written or a layer counted.
  host.LoadProduct(12, 0, false, true);
  host.LoadProduct(0, 5, true, true);
  EXPECT_THAT(host.Statuses, IsEmpty());
  EXPECT_EQ(host.LayersLoaded, 0);
}

}  // namespace
}  // namespace sq

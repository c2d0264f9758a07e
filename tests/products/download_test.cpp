/*
 * Drives the download service against a local HTTP server and checks two results: the files left
 * in a temporary folder and the reports made to a recording host. A typical case builds requests,
 * starts them inline or on a thread, waits, then reads what the host stored. Reports from a
 * download thread are handed to the main thread, so a threaded case has to pump events before it
 * looks at the host. The host pointer, download state, cache settings, read limit and user agent
 * outlive a single test, so the fixture or the test that changes them puts them back.
 */
#include "products/download.h"
#include "products/download_cache.h"
#include "products/main_thread_call.h"

#include "products/test_application.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace sq {
namespace {

using sqtest::FixtureText;
using sqtest::PumpUntil;
using sqtest::ReadFile;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A snapshot of one build report. FilesPresent is filled while the report runs, so a test can tell
// that the files were on disk before the build and not merely by the end of the test.
struct TLoadCall {
  int Category, Item;
  bool Downloaded, Visible;
  std::vector<std::string> FilesPresent;  // the batch's files that existed when the build ran
  bool OnMainThread;
};

// Records what the download service reports, checking that every report arrives on the main
// thread.
class RecordingHost : public TDownloadHost {
public:
  // Looks up the watched files in the order they were requested, so FilesPresent follows the batch
  // order and leaves gaps for files that failed. The thread is stored in the entry for a test to
  // check.
  void LoadProduct(int category, int item, bool downloaded, bool visible) override {
    std::vector<std::string> present;
    for (const auto& file : WatchedFiles)
      if (std::filesystem::exists(file))
        present.push_back(std::filesystem::path(file).filename().string());
    Loads.push_back({category, item, downloaded, visible, present, IsMainThread()});
  }
  // Texts are appended, not replaced, so a test can check their number and order.
  void SetItemStatus(int category, int item, const std::string& text) override {
    EXPECT_TRUE(IsMainThread());
    Statuses[{category, item}].push_back(text);
  }
  // Keeps only the latest position and maximum per product; a finished transfer of n bytes is
  // expected to leave {n, n}.
  void SetItemProgress(bool busy, int position, int max, int category, int item) override {
    EXPECT_TRUE(IsMainThread());
    LastProgress[{category, item}] = {position, max};
  }
  // The reason must not be empty, but its wording is not kept, so tests depend only on which
  // product failed.
  void ProductDownloadFailed(int category, int item, const std::string& reason) override {
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(IsMainThread());
    Failures.push_back({category, item});
  }
  void BuoyFileDownloaded(int kind) override { BuoyKinds.push_back(kind); }
  void RecordPlacefileExtension(int slot, const std::string& extension) override {
    EXPECT_TRUE(IsMainThread());
    Extensions[slot] = extension;
  }

  // Filled by DownloadTest::Request. Files started through DownloadFile or HttpDownload are not
  // listed here, so FilesPresent says nothing about them.
  std::vector<std::string> WatchedFiles;
  // These containers have no lock. That works only while reports arrive on the main thread, where
  // the tests read them.
  std::vector<TLoadCall> Loads;
  std::map<std::pair<int, int>, std::vector<std::string>> Statuses;
  std::map<std::pair<int, int>, std::pair<int, int>> LastProgress;
  std::vector<std::pair<int, int>> Failures;
  std::vector<int> BuoyKinds;
  std::map<int, std::string> Extensions;
};

class DownloadTest : public ::testing::Test {
protected:
  // Installs the host before a download can start, then adds the answers that a stored fixture
  // file cannot give: redirects, an empty body, echoed request data and a transfer that stays
  // open.
  DownloadTest() {
    sqtest::TestApplication();
    SetDownloadHost(&host);
    server.server().Get("/products/moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/products/frame1.gif");
    });
    // A successful status with no bytes, which the service has to treat as a failed download.
    server.server().Get("/products/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("", "image/gif");
    });
    server.server().Get("/products/to-image", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/products/image.png");
    });
    server.server().Get("/products/to-exe", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/products/evil.exe");
    });
    server.server().Get("/products/evil.exe", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("not an image", "application/octet-stream");
    });
    // Returns the Accept value in brackets, or "none" if the server sees no such header, so the
    // saved file shows what was received.
    server.server().Get(
        "/products/accept", [](const httplib::Request& req, httplib::Response& res) {
          res.set_content(
              req.has_header("Accept") ? "[" + req.get_header_value("Accept") + "]" : "none",
              "text/plain");
        });
    // Puts the posted body and the user agent into one answer, separated by a bar, so a single
    // saved file shows both.
    server.server().Post("/products/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body + "|" + req.get_header_value("User-Agent"), "text/plain");
    });
    // Sends one byte, signals that the transfer is under way, then holds the response open. The
    // loop also ends once the client has dropped the connection, so a cancelled download does not
    // leave the handler waiting for releaseSlow.
    server.server().Get("/products/slow", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/gif", [this](std::size_t, httplib::DataSink& sink) {
        sink.write("x", 1);
        slowStarted = true;
        while (!releaseSlow && sink.is_writable())
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sink.done();
        return true;
      });
    });
    sqtest::WaitUntilListening(server.server());
  }

  // The order matters: the slow handler is released first, then the threads are ended while the
  // host still exists. Downloads are enabled again for the next test, since a shutdown makes later
  // starts return -1. Events still queued run last, while the members they may refer to are alive.
  ~DownloadTest() override {
    releaseSlow = true;
    ShutdownDownloads();
    RestartDownloads();
    SetDownloadHost(nullptr);
    QCoreApplication::processEvents();
  }

  // The default -1 is for files that do not name the batch's product; tests put the product on the
  // last request. Each call also adds the file to the watched list, so the call order sets the
  // order expected in FilesPresent.
  TFileDownloadRequest Request(const std::string& path, const std::string& file, int category = -1,
                               int item = -1) {
    TFileDownloadRequest request;
    request.URL = server.url(path);
    request.LocalFile = (dir / file).string();
    request.Category = category;
    request.Item = item;
    request.Visible = true;
    host.WatchedFiles.push_back(request.LocalFile);
    return request;
  }

  // Waits until the batch started as index has ended (it then clears its own entry) and its
  // hand-overs have run.
  void WaitFor(int index) {
    // An index of -1 means that no thread was started; converted to an unsigned position it would
    // lie far outside the list. A failed ASSERT leaves only this function, not the calling test.
    ASSERT_GE(index, 0);
    // Pumping is needed and not just waiting: the thread itself waits for the main thread to take
    // its reports, so a plain block here would hold up both.
    ASSERT_TRUE(PumpUntil([&] { return Cleared(DownloadState.AsyncDownloads, index); }));
  }

  // Whether the thread started as index has cleared its entry; the lists belong to the lock.
  template <typename Thread>
  static bool Cleared(const std::vector<std::shared_ptr<Thread>>& list, int index) {
    std::lock_guard lock(DownloadLock);
    return list.at(std::size_t(index)) == nullptr;
  }

  // Port 1 takes no connections without root rights: the connection is refused at once.
  static std::string RefusedUrl() { return "http://127.0.0.1:1/products/radar.gif"; }

  // Both flags are shared between the test thread and the server's handler, hence atomic. Members
  // are destroyed in reverse order, so the server, declared last, goes before the flags its
  // handler reads.
  std::atomic<bool> slowStarted{false};
  std::atomic<bool> releaseSlow{false};
  RecordingHost host;
  sqtest::TempDir dir;
  sqtest::FixtureServer server;
};

// The value -1 says that no thread was started. A synchronous batch returns it too, so it is not a
// sign of failure.
TEST_F(DownloadTest, EmptyListStartsNothing) {
  EXPECT_EQ(DownloadFiles({}, true), -1);
  EXPECT_EQ(DownloadFiles({}, false), -1);
}

// ShowsFrames is the expected result: whether a batch for this product reports its frame counts as
// status texts.
struct FrameCase {
  int Category, Item;
  bool ShowsFrames;
};

class FrameStatusTest : public DownloadTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameStatusTest, BatchCountsFramesAndBuildsOnceAfterTheLastFile) {
  const auto [category, item, showsFrames] = GetParam();
  TFileDownloadRequestArray batch;
  for (int frame = 1; frame <= 5; ++frame) {
    const std::string name = "frame" + std::to_string(frame) + ".gif";
    // Only the fifth request names the product, yet the statuses of frames 1 to 4 are expected
    // under it as well, so the service must use the batch's product for them and not each file's
    // own -1.
    batch.push_back(frame == 5 ? Request("/products/" + name, name, category, item)
                               : Request("/products/" + name, name));
  }
  WaitFor(DownloadFiles(batch, true));

  if (showsFrames)
    EXPECT_THAT(host.Statuses[std::pair(category, item)],
                ElementsAre("Downloading Frame 1 of 5", "Downloading Frame 2 of 5",
                            "Downloading Frame 3 of 5", "Downloading Frame 4 of 5",
                            "Downloading Frame 5 of 5"));
  else
    EXPECT_THAT(host.Statuses[std::pair(category, item)], IsEmpty());
  // One build with all five files present shows that it ran after the last file, not once per
  // file.
  ASSERT_EQ(host.Loads.size(), 1u);
  EXPECT_EQ(host.Loads[0].Category, category);
  EXPECT_EQ(host.Loads[0].Item, item);
  EXPECT_TRUE(host.Loads[0].Downloaded);
  EXPECT_TRUE(host.Loads[0].OnMainThread);
  EXPECT_EQ(host.Loads[0].FilesPresent.size(), 5u);
  EXPECT_EQ(ReadFile(dir / "frame3.gif"), FixtureText("products/frame3.gif"));
}

// Categories 9 and 11 show frames while 10, between them, does not, so a simple range check in the
// service would fail here.
INSTANTIATE_TEST_SUITE_P(Batches, FrameStatusTest,
                         ::testing::Values(FrameCase{9, 4, true}, FrameCase{10, 0, false},
                                           FrameCase{11, 2, true}, FrameCase{3, 1, false}));

// The missing second file carries no product, so it neither stops the batch nor counts as a
// failure of product (3, 1). The folder listing also shows that no partial b.gif is left behind.
TEST_F(DownloadTest, FailedFileOfABatchStillDeliversTheOthers) {
  WaitFor(DownloadFiles(
      {Request("/products/frame1.gif", "a.gif"), Request("/products/missing.gif", "b.gif"),
       Request("/products/frame3.gif", "c.gif", 3, 1)},
      true));
  ASSERT_EQ(host.Loads.size(), 1u);
  EXPECT_THAT(host.Loads[0].FilesPresent, ElementsAre("a.gif", "c.gif"));
  EXPECT_THAT(host.Failures, IsEmpty());
  EXPECT_THAT(sqtest::FileNames(dir.path()), ElementsAre("a.gif", "c.gif"));
}

// Name becomes the suffix of the generated test name, so it has to be unique and made of letters,
// digits or underscores.
struct FailureCase {
  const char* Name;
  const char* Path;  // nullptr: a refused connection
};

class FailedProductTest : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

// The target holds older content beforehand. A failed fetch must leave that content as it was and
// no temporary file beside it, so new data may replace the target only after it has arrived.
TEST_P(FailedProductTest, NoBuildNoFileChangeAndTheFailureIsReported) {
  const auto target = dir / "conus_n0r";
  std::ofstream(target, std::ios::binary) << "previous image";
  TFileDownloadRequest request = Request(GetParam().Path ? GetParam().Path : "", "conus_n0r", 0, 0);
  if (!GetParam().Path)
    request.URL = RefusedUrl();
  bool called = false;
  request.Callback = [&called] { called = true; };
  WaitFor(DownloadFiles({request}, true));

  EXPECT_THAT(host.Loads, IsEmpty());
  EXPECT_FALSE(called);
  EXPECT_THAT(host.Failures, ElementsAre(std::pair(0, 0)));
  EXPECT_EQ(ReadFile(target), "previous image");
  EXPECT_THAT(sqtest::FileNames(dir.path()), ElementsAre("conus_n0r"));
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedProductTest,
                         ::testing::Values(FailureCase{"NotFound", "/products/missing.gif"},
                                           FailureCase{"EmptyBody", "/products/empty"},
                                           FailureCase{"Refused", nullptr}),
                         [](const auto& param) { return std::string(param.param.Name); });

// The final progress must match the size of the file redirected to, both as position and as
// maximum; the redirect answer itself must not count.
TEST_F(DownloadTest, RedirectIsFollowed) {
  WaitFor(DownloadFile(server.url("/products/moved"), (dir / "moved.gif").string(), true, 0, 0,
                       true, nullptr, false));
  EXPECT_EQ(ReadFile(dir / "moved.gif"), FixtureText("products/frame1.gif"));
  ASSERT_EQ(host.Loads.size(), 1u);
  const int size = int(FixtureText("products/frame1.gif").size());
  EXPECT_EQ(host.LastProgress[std::pair(0, 0)], std::pair(size, size));
}

// The last argument asks for the old file to be deleted before the fetch. Unlike in
// FailedProductTest, the previous content is therefore gone even though nothing replaces it.
TEST_F(DownloadTest, DeleteFirstRemovesTheOldFileEvenWhenTheFetchFails) {
  const auto target = dir / "stale.gif";
  std::ofstream(target) << "stale";
  WaitFor(DownloadFile(server.url("/products/missing.gif"), target.string(), true, -1, -1, false,
                       nullptr, true));
  EXPECT_FALSE(std::filesystem::exists(target));
}

// A default thread id belongs to no thread, so the first comparison proves that the callback ran
// and the second that it did not run on the main thread. In a threaded batch the callback takes
// the place of the build.
TEST_F(DownloadTest, CallbackRunsOnTheDownloadThreadAndNoBuildFollows) {
  std::thread::id callbackThread;
  TFileDownloadRequest request = Request("/products/radar.gif", "radar.gif");
  request.Callback = [&callbackThread] { callbackThread = std::this_thread::get_id(); };
  WaitFor(DownloadFiles({request}, true));
  EXPECT_NE(callbackThread, std::thread::id());
  EXPECT_NE(callbackThread, std::this_thread::get_id());
  EXPECT_THAT(host.Loads, IsEmpty());
}

// With category -2 the item holds the negated kind: item -3 is reported as kind 3, and no product
// build follows.
TEST_F(DownloadTest, BuoyFileTellsTheBuoyWindowItsKind) {
  WaitFor(DownloadFiles({Request("/products/radar.gif", "buoy.txt", -2, -3)}, true));
  EXPECT_THAT(host.BuoyKinds, ElementsAre(3));
  EXPECT_THAT(host.Loads, IsEmpty());
}

// All three batches are started before the first wait. Waiting for one pumps the reports of the
// others too, so they can end in whatever order they like.
TEST_F(DownloadTest, OverlappingBatchesAllReportProgress) {
  std::vector<int> started;
  for (int item = 0; item < 3; ++item)
    started.push_back(DownloadFiles(
        {Request("/products/radar.gif", "radar" + std::to_string(item) + ".gif", 0, item)}, true));
  for (const int index : started)
    WaitFor(index);
  const int size = int(FixtureText("products/radar.gif").size());
  for (int item = 0; item < 3; ++item)
    EXPECT_EQ(host.LastProgress[std::pair(0, item)], std::pair(size, size)) << item;
  EXPECT_EQ(host.Loads.size(), 3u);
}

// The build runs inside DownloadFiles, so the host can be read at once without pumping. A callback
// on the request is ignored here and does not suppress the build, as it would on a thread.
TEST_F(DownloadTest, SynchronousBatchBuildsInlineAndCallsNoCallback) {
  bool called = false;
  TFileDownloadRequest request = Request("/products/radar.gif", "radar.gif", 0, 1);
  request.Callback = [&called] { called = true; };
  EXPECT_EQ(DownloadFiles({request}, false), -1);
  ASSERT_EQ(host.Loads.size(), 1u);
  EXPECT_THAT(host.Loads[0].FilesPresent, ElementsAre("radar.gif"));
  EXPECT_FALSE(called);
}

// The files of one batch together may hold only so much: once the next file would pass that,
// the batch ends, its product is not built and its failure is reported; the files that arrived
// before stay, the rest is not asked for. Waited for or on a thread alike.
TEST_F(DownloadTest, ABatchOverItsReadLimitFailsItsProductUnbuilt) {
  const auto size = [](int frame) {
    return std::int64_t(FixtureText("products/frame" + std::to_string(frame) + ".gif").size());
  };
  for (const bool async : {true, false}) {
    // One byte less than the first three frames need. With sizes of 100 each the limit would be
    // 299: two frames make 200 and fit, the third would make 300 and ends the batch.
    SetBatchReadLimit(size(1) + size(2) + size(3) - 1);
    TFileDownloadRequestArray batch;
    // The prefix is 1 for the threaded pass and 0 for the inline one, so the second pass cannot be
    // satisfied by files of the first.
    for (int frame = 1; frame <= 5; ++frame)
      batch.push_back(Request("/products/frame" + std::to_string(frame) + ".gif",
                              std::to_string(async) + "-" + std::to_string(frame) + ".gif",
                              frame == 5 ? 9 : -1, frame == 5 ? 4 : -1));
    const int started = DownloadFiles(batch, async);
    if (async)
      WaitFor(started);
    const std::string first = std::to_string(async) + "-1.gif";
    const std::string second = std::to_string(async) + "-2.gif";
    EXPECT_THAT(host.Loads, IsEmpty()) << async;
    EXPECT_THAT(host.Failures, ElementsAre(std::pair(9, 4))) << async;
    EXPECT_TRUE(std::filesystem::exists(dir / first));
    EXPECT_TRUE(std::filesystem::exists(dir / second));
    // The host lives through both passes; without this the second pass would still see the first
    // one's failure.
    host.Failures.clear();
  }
  EXPECT_THAT(sqtest::FileNames(dir.path()),
              ElementsAre("0-1.gif", "0-2.gif", "1-1.gif", "1-2.gif"));
  const std::vector<std::string> asked = server.requests();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/products/frame4.gif"), 0);
  // The limit is not part of the fixture, so it has to be restored here for later tests.
  SetBatchReadLimit(DefaultBatchReadLimit);
}

// Each batch ends with the downloaded cache within its total, the oldest files out first.
TEST_F(DownloadTest, ABatchLeavesTheCacheWithinItsTotal) {
  const auto frameBytes = std::int64_t(FixtureText("products/frame1.gif").size());
  // Room for two files the size of frame1, so of five downloads only the newest two stay. The list
  // file remains in the folder beside them.
  SetDownloadCache({dir.path().string() + "/", {}, 2 * frameBytes});
  TFileDownloadRequestArray batch;
  for (int frame = 1; frame <= 5; ++frame)
    batch.push_back(Request("/products/frame" + std::to_string(frame) + ".gif",
                            "frame" + std::to_string(frame) + ".gif", frame == 5 ? 9 : -1,
                            frame == 5 ? 4 : -1));
  WaitFor(DownloadFiles(batch, true));
  EXPECT_EQ(host.Loads.size(), 1u);
  EXPECT_THAT(sqtest::FileNames(dir.path()),
              ElementsAre(DownloadListName, "frame4.gif", "frame5.gif"));
  SetDownloadCache({});
}

TEST_F(DownloadTest, SynchronousFailureIsReported) {
  DownloadFiles({Request("/products/missing.gif", "radar.gif", 0, 1)}, false);
  EXPECT_THAT(host.Loads, IsEmpty());
  EXPECT_THAT(host.Failures, ElementsAre(std::pair(0, 1)));
}

// The cases fix these rules: query and fragment are cut off first, so pic.jpeg?x=1.exe gives
// .jpeg; case is folded; a dot in a folder name does not count; a name that is only an extension
// gives nothing; and an encoded separator after the dot is refused.
TEST(ServerDocumentExtensionTest, OnlyImageExtensionsAreAccepted) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"http://h/a/image.png", ".png"},
      {"http://h/a/IMAGE.PNG", ".png"},
      {"http://h/a/pic.jpeg?x=1.exe", ".jpeg"},
      {"http://h/a/evil.exe", ""},
      {"http://h/a/pic.%2E%2E%2Fx", ""},
      {"http://h/a/pic..%2Fx", ""},
      {"http://h/a/..", ""},
      {"http://h/a/noext", ""},
      {"http://h/a/.png", ""},
      {"http://h", ""},
      {"http://h/a.gif/noext", ""},
      {"ftp://h/x/sat.tif#top", ".tif"},
  };
  for (const auto& [url, extension] : cases)
    EXPECT_EQ(ServerDocumentExtension(url), extension) << url;
}

// The request asks for a .gif, but the redirect ends at a .png, so the file is saved under the
// served extension and slot 3 is told of it. The given name must not exist as well. The result -1
// means the call ran inline.
TEST_F(DownloadTest, HttpDownloadTakesTheServedImageExtension) {
  const auto given = dir / "tempimage3.gif";
  EXPECT_EQ(HttpDownload(server.url("/products/to-image"), given.string(), "", false, nullptr, 3,
                         true, nullptr),
            -1);
  EXPECT_EQ(ReadFile(dir / "tempimage3.png"), FixtureText("products/image.png"));
  EXPECT_FALSE(std::filesystem::exists(given));
  EXPECT_EQ(host.Extensions[3], ".png");
}

// Waiting for the callback alone is enough to check the order: the extension must already be
// recorded when the callback runs. The flag is atomic because the callback may run on another
// thread than the polling one.
TEST_F(DownloadTest, ThreadedHttpDownloadRecordsTheExtensionThenCallsBack) {
  std::atomic<bool> calledBack{false};
  const int index = HttpDownload(
      server.url("/products/to-image"), (dir / "tempimage1.gif").string(), "", true,
      [&calledBack] { calledBack = true; }, 1, true, nullptr);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(PumpUntil([&] { return calledBack.load(); }));
  EXPECT_EQ(host.Extensions[1], ".png");
  EXPECT_THAT(sqtest::FileNames(dir.path()), ElementsAre("tempimage1.png"));
}

// The content is still saved, but under the name that was given, and no extension is reported for
// the slot.
TEST_F(DownloadTest, ServerChosenForeignExtensionIsRefused) {
  const auto given = dir / "tempimage2.gif";
  HttpDownload(server.url("/products/to-exe"), given.string(), "", false, nullptr, 2, true,
               nullptr);
  EXPECT_THAT(sqtest::FileNames(dir.path()), ElementsAre("tempimage2.gif"));
  EXPECT_THAT(host.Extensions, IsEmpty());
}

TEST_F(DownloadTest, FailedHttpDownloadSavesNothingAndDoesNotCallBack) {
  std::atomic<bool> calledBack{false};
  const int index = HttpDownload(
      server.url("/products/missing.png"), (dir / "icons.png").string(), "", true,
      [&calledBack] { calledBack = true; }, 0, true, nullptr);
  ASSERT_GE(index, 0);
  // The callback must not come, so its flag cannot be waited for; the cleared entry marks the end
  // instead. HttpDownload has its own list, and its index is valid only there.
  ASSERT_TRUE(PumpUntil([&] { return Cleared(DownloadState.AsyncHttpDownloads, index); }));
  EXPECT_FALSE(calledBack);
  EXPECT_THAT(sqtest::FileNames(dir.path()), IsEmpty());
}

TEST_F(DownloadTest, HttpDownloadPostsFormFieldsWithTheUserAgent) {
  SetPlacefileUserAgent("Stormquill/2.0 " + std::string(80, 'x'));
  // Values are percent-encoded and the fields joined with &, while the first = of each stays, so
  // "name=a b&c" becomes name=a%20b%26c. Passing fields turns the request into a POST, the only
  // method this route answers.
  const std::vector<std::string> fields{"site=KBOX", "name=a b&c"};
  HttpDownload(server.url("/products/echo"), (dir / "answer.txt").string(), "", false, nullptr, -1,
               false, &fields);
  // The user agent is cut to 64 characters: "Stormquill/2.0 " takes 15, so 49 of the 80 x
  // characters remain.
  EXPECT_EQ(ReadFile(dir / "answer.txt"),
            "site=KBOX&name=a%20b%26c|Stormquill/2.0 " + std::string(64 - 15, 'x'));
  SetPlacefileUserAgent("");
}

// Placefile servers get the header with no value, as the placefile clients have always sent it.
// The test server reads a header without a value as no header; the client's own default would
// arrive as "[*/*]".
TEST_F(DownloadTest, HttpDownloadSendsAnEmptyAcceptHeader) {
  HttpDownload(server.url("/products/accept"), (dir / "inline.txt").string(), "", false, nullptr,
               -1, false, nullptr);
  EXPECT_EQ(ReadFile(dir / "inline.txt"), "none");
  // The same check for the threaded path, so that the inline and threaded requests cannot come to
  // differ in their headers.
  std::atomic<bool> done{false};
  HttpDownload(
      server.url("/products/accept"), (dir / "thread.txt").string(), "", true,
      [&done] { done = true; }, -1, false, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  EXPECT_EQ(ReadFile(dir / "thread.txt"), "none");
}

// Code that keeps an index finds nullptr once the thread has ended, with no later start needed.
TEST_F(DownloadTest, FinishedThreadsClearTheirOwnEntries) {
  // The two indexes belong to separate lists and may be equal, so each is looked up in its own
  // list.
  const int batch = DownloadFile(server.url("/products/radar.gif"), (dir / "r.gif").string(), true,
                                 -1, -1, true, nullptr, false);
  const int http = HttpDownload(server.url("/products/radar.gif"), (dir / "h.gif").string(), "",
                                true, nullptr, -1, false, nullptr);
  ASSERT_GE(batch, 0);
  ASSERT_GE(http, 0);
  EXPECT_TRUE(PumpUntil([&] {
    return Cleared(DownloadState.AsyncDownloads, batch) &&
           Cleared(DownloadState.AsyncHttpDownloads, http);
  }));
  EXPECT_TRUE(std::filesystem::exists(dir / "r.gif"));
  EXPECT_TRUE(std::filesystem::exists(dir / "h.gif"));
}

TEST_F(DownloadTest, ShutdownDuringATransferEndsTheThreadWithoutReports) {
  const int index = DownloadFile(server.url("/products/slow"), (dir / "slow.gif").string(), true, 0,
                                 0, true, nullptr, false);
  // Once the first byte has been sent, the shutdown is certain to meet a transfer in progress and
  // not one that has yet to start.
  ASSERT_TRUE(PumpUntil([&] { return slowStarted.load(); }));
  ShutdownDownloads();
  EXPECT_TRUE(Cleared(DownloadState.AsyncDownloads, index));
  // Gives a report that was still queued the chance to run, so the empty lists below mean it was
  // dropped and not merely pending.
  QCoreApplication::processEvents();
  EXPECT_THAT(host.Loads, IsEmpty());
  EXPECT_THAT(host.Failures, IsEmpty());
  EXPECT_THAT(sqtest::FileNames(dir.path()), IsEmpty());
  // After a shutdown new downloads are refused until RestartDownloads, which the fixture's
  // destructor calls.
  EXPECT_EQ(DownloadFile(server.url("/products/radar.gif"), (dir / "r.gif").string(), true, 0, 0,
                         true, nullptr, false),
            -1);
}

TEST_F(DownloadTest, ShutdownWhileAThreadWaitsForTheMainThreadDropsTheHandOver) {
  // Nothing pumps the main thread here: the thread waits for its first frame status.
  DownloadFiles(
      {Request("/products/frame1.gif", "f1.gif"), Request("/products/frame2.gif", "f2.gif", 9, 0)},
      true);
  // The main thread waits here for the download thread, which in turn waits for the main thread.
  // The shutdown has to cancel the hand-over, or neither would go on.
  ShutdownDownloads();
  QCoreApplication::processEvents();
  EXPECT_THAT(host.Statuses, IsEmpty());
  EXPECT_THAT(host.Loads, IsEmpty());
}

TEST_F(DownloadTest, ShutdownWhileACallbackWaitsForTheMainThreadDropsItsHandOver) {
  // The failure handler hands its work to the main thread with the download's cancel flag, as a
  // window's handler does; nothing pumps the main thread, so the shutdown must free the thread.
  std::atomic<bool> waiting{false};
  bool ran = false;
  TFileDownloadRequest request = Request("/products/missing.gif", "m.gif");
  request.Failed = [&] {
    waiting = true;
    RunOnMainThread([&] { ran = true; }, RunningDownloadCancel());
  };
  DownloadFiles({request}, true);
  // Sleeps instead of using PumpUntil: pumping would run the handed-over work and leave nothing
  // for the shutdown to drop.
  while (!waiting)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ShutdownDownloads();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  // The cancel flag belongs to the thread running a download; the test's own thread has none.
  EXPECT_EQ(RunningDownloadCancel(), nullptr);
}

}  // namespace
}  // namespace sq

// Command-line jobs against servers that never answer, trickle, or are asked for one layer a
// thousand times, and jobs given names longer than the file system takes: each job ends at its
// time-out (or sooner) with a clear result instead of hanging or aborting.

#include "job_run.h"
#include "support/files.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using sqtest::ReadWhole;

using sqtest::WriteFile;

// A map file of the given blocks ("-W-6-7"), each with its layer's default settings.
std::string MapFile(const std::vector<std::string>& blocks) {
  std::string text = "C-80,25\r\nZ3.5\r\n";
  for (const std::string& block : blocks)
    text += block + "\r\n" +
            ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W" + block.substr(2) + ".wlayer") +
            "$";
  return text;
}

const std::string ProductFixtures = std::string(SQ_FIXTURES_DIR) + "/products";

// The local server of a job: the product fixtures, the invest listings answered as Listing says
// (as binary, which the server sends uncompressed, byte by byte), and every request's path
// written down.
class JobServer {
public:
  enum class Listing { Silent, Trickle };

  explicit JobServer(Listing listing) {
    // The logger sees the answers that completed; a listing's request is noted as it arrives.
    server_.server().set_logger(
        [this](const httplib::Request& request, const httplib::Response&) { Note(request.path); });
    for (const char* path : {"/ftp-nhc/atcf/btk/", "/ftp-nhc/atcf/aid_public/"})
      server_.server().Get(
          path, [this, listing](const httplib::Request& request, httplib::Response& response) {
            Note(request.path);
            response.set_chunked_content_provider(
                "application/octet-stream", [listing](std::size_t, httplib::DataSink& sink) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(
                      listing == Listing::Trickle ? 1000 : 50));  // a byte a second, or nothing
                  return listing == Listing::Silent || sink.write(" ", 1);
                });
          });
  }

  std::string BaseUrl() const { return server_.baseUrl(); }
  long Count(const std::string& path) {
    const std::lock_guard lock(mutex_);
    return std::count(requests_.begin(), requests_.end(), path);
  }

private:
  void Note(const std::string& path) {
    const std::lock_guard lock(mutex_);
    requests_.push_back(path);
  }

  std::mutex mutex_;
  std::vector<std::string> requests_;
  sqtest::FixtureServer server_{ProductFixtures};  // stopped first: its handlers note requests
};

std::string GraphicJob(const std::string& mapFile, const std::string& output, int timeout) {
  return "-makegraphic;" + mapFile + ";" + output + ";3;" + std::to_string(timeout) + ";1;320;240";
}

bool Says(const sqtest::JobRun& run, const std::string& line) {
  return run.console.find(line) != std::string::npos;
}

// The invest listings are fetched while the main thread waits: a server that never answers or
// trickles a byte a second cannot hold the job past its time-out (the 35-second stall rule alone
// would hold it longer than that): the listing is cut at the time-out and the job exports.
TEST(DownloadLimitsJobTest, AServerThatNeverAnswersCannotHoldAJobPastItsTimeOut) {
  for (const JobServer::Listing listing :
       {JobServer::Listing::Silent, JobServer::Listing::Trickle}) {
    SCOPED_TRACE(int(listing));
    sqtest::TempDir dir;
    JobServer server(listing);
    WriteFile(dir / "invest.qzmap", MapFile({"-W-6-7"}));
    const std::string output = (dir / "invest.png").string();
    const auto start = std::chrono::steady_clock::now();
    const sqtest::JobRun run = sqtest::RunJob(
        dir, GraphicJob((dir / "invest.qzmap").string(), output, 3), server.BaseUrl());
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(run.exitCode, 0) << run.console;
    EXPECT_TRUE(Says(run, "Graphic has been sucessfully rendered to:")) << run.console;
    EXPECT_TRUE(fs::exists(output));
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_GE(server.Count("/ftp-nhc/atcf/btk/"), 1);
  }
}

// Below the floor rate a listing fails on its own (here after one second, as the environment
// sets it): the job does not wait for its time-out but goes on as soon as its layer is done.
TEST(DownloadLimitsJobTest, AListingBelowTheFloorRateFailsWithoutWaitingForTheTimeOut) {
  sqtest::TempDir dir;
  JobServer server(JobServer::Listing::Trickle);
  WriteFile(dir / "invest.qzmap", MapFile({"-W-6-7"}));
  const std::string output = (dir / "invest.png").string();
  const sqtest::JobRun run =
      sqtest::RunJob(dir, GraphicJob((dir / "invest.qzmap").string(), output, 50), server.BaseUrl(),
                     "", {{"STORMQUILL_TRANSFER_LIMITS", "1,600000,1024,600000"}});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(Says(run, "All layers have finished downloading. Proceeding...")) << run.console;
  EXPECT_FALSE(Says(run, "Timeout of")) << run.console;
}

// A map file naming one layer a thousand times loads it once.
TEST(DownloadLimitsJobTest, ALayerNamedAThousandTimesLoadsOnce) {
  sqtest::TempDir dir;
  JobServer server(JobServer::Listing::Silent);
  WriteFile(dir / "radar.qzmap", MapFile(std::vector<std::string>(1000, "-W-0-0")));
  const std::string output = (dir / "radar.png").string();
  const sqtest::JobRun run =
      sqtest::RunJob(dir, GraphicJob((dir / "radar.qzmap").string(), output, 30), server.BaseUrl());
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(Says(run, "\n1 layers loaded")) << run.console;
  // The served stub is no image: its one layer fails, and the wait ends with it.
  EXPECT_TRUE(Says(run, "1 of 1 layers failed to load. Proceeding...")) << run.console;
  EXPECT_EQ(server.Count("/radar/Conus/RadarImg/latest_radaronly.gif"), 1);
}

// A small archive that would expand beyond the extraction limits (a 65 MB entry of zeros) is
// refused before it is written: the job still ends, and nothing of the archive stays in the cache.
TEST(DownloadLimitsJobTest, AnArchiveBeyondTheLimitsLeavesNothingInTheCache) {
  sqtest::TempDir dir, served;
  const fs::path archive = served / "gis/data/gis/shape/4326/us/lsr_24hour.zip";
  fs::create_directories(archive.parent_path());
  QProcess python;
  python.start("/usr/bin/python3",
               {"-c",
                "import sys, zipfile\n"
                "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                "    z.writestr('lsr_24hour.dbf', bytes(65 << 20))\n",
                QString::fromStdString(archive.string())});
  ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0);
  ASSERT_LT(fs::file_size(archive), 1u << 20);
  sqtest::FixtureServer server(served.path().string());
  WriteFile(dir / "lsr.qzmap", MapFile({"-W-3-4"}));
  const std::string output = (dir / "lsr.png").string();
  const sqtest::JobRun run =
      sqtest::RunJob(dir, GraphicJob((dir / "lsr.qzmap").string(), output, 20), server.baseUrl());
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(Says(run, "Error: Layer Local Storm Reports failed to load: Archive entry too large"))
      << run.console;
  EXPECT_TRUE(fs::exists(output));
  for (const auto& entry : fs::recursive_directory_iterator(dir / "data")) {
    const std::string path = entry.path().string();
    EXPECT_FALSE(path.find("/lsr/") != std::string::npos && entry.is_regular_file()) << path;
    EXPECT_EQ(path.find(".unzip-"), std::string::npos) << path;
  }
}

// A name with a step longer than the file system allows is a missing or unwritable file, never an
// abort: the map file and the output fail the job with their error, and a placefile or settings
// argument of that kind is passed over.
TEST(DownloadLimitsJobTest, NamesLongerThanTheFileSystemTakesAreMissingFiles) {
  sqtest::TempDir dir;
  const std::string longStep(300, 'n');
  WriteFile(dir / "radar.qzmap", MapFile({"-W-0-0"}));
  const std::string map = (dir / "radar.qzmap").string();
  const std::string output = (dir / "radar.png").string();
  const struct {
    std::string job;
    std::vector<std::string> more;
    int exitCode;
    std::string line;
  } cases[] = {
      {GraphicJob((dir / longStep / "radar.qzmap").string(), output, 5),
       {},
       1,
       "Error: Map file does not exist"},
      {GraphicJob(map, (dir / longStep / "radar.png").string(), 5), {}, 1, "Error: "},
      {GraphicJob(map, output, 5),
       {"-placefile|" + (dir / longStep).string(), (dir / (longStep + ".qzsettings")).string()},
       0,
       "Graphic has been sucessfully rendered to:"},
  };
  sqtest::FixtureServer server(ProductFixtures);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.line);
    const sqtest::JobRun run = sqtest::RunJob(dir, test.job, server.baseUrl(), "", {}, test.more);
    EXPECT_EQ(run.exitCode, test.exitCode) << run.console;
    EXPECT_TRUE(Says(run, test.line)) << run.console;
  }
}

}  // namespace

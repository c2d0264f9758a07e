// A command-line image job runs the status cycle and the home weather once, as the program's
// start does: the job's requests reach the local server while its map layer downloads, the
// maker's message endpoint among them, once.

#include "job_run.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using sqtest::ReadWhole;

// Serves a folder and writes down every request's path and query; the radar mosaic answers only
// once the requests answered so far are all that mosaicAfter awaits (or after a guard of twenty
// seconds), so that the job is still running when the status cycle's answers arrive, however
// slowly its threads run.
class RecordingServer {
public:
  using Awaited = std::function<bool(const std::vector<std::string>&)>;

  RecordingServer(const std::string& root, Awaited mosaicAfter) {
    server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
      std::string line = request.path;
      if (!request.params.empty())
        line += "?" + httplib::detail::params_to_query_str(request.params);
      {
        const std::lock_guard lock(mutex_);
        requests_.push_back(line);
      }
      answered_.notify_all();
    });
    const std::string mosaic = ReadWhole(std::string(SQ_FIXTURES_DIR) + "/raster/mosaic.gif");
    server_.Get("/radar/Conus/RadarImg/latest_radaronly.gif",
                [this, mosaic, mosaicAfter](const httplib::Request&, httplib::Response& response) {
                  std::unique_lock lock(mutex_);
                  answered_.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return mosaicAfter(requests_); });
                  response.set_content(mosaic, "image/gif");
                });
    server_.set_mount_point("/", root);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RecordingServer() {
    server_.stop();
    thread_.join();
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Requests() {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::vector<std::string> requests_;
};

using sqtest::WriteFile;

TEST(StatusJobTest, ImageJobRunsTheStatusCycleAndTheHomeWeatherOnce) {
  sqtest::TempDir dir, served;
  WriteFile(served / "radar-status/monitor/radar/index.html", "<td bgcolor=black>KFSD</td>");
  WriteFile(served / "alerts/alerts-beta/wwaatmget.php", "<feed></feed>");
  WriteFile(dir / "data/home.dat", "-96.73\r\n43.54\r\nSD062\r\n");  // Sioux Falls
  // The requests of the status cycle and of the home weather, each to be made once.
  const std::vector<std::string> statusLines{"/nhc/index-at.xml",
                                             "/nhc/index-ep.xml",
                                             "/ftpprd/pub/data/nccf/com/gfs/prod/",
                                             "/radar-status/monitor/radar/",
                                             "/warnings/",
                                             "/alerts/alerts-beta/wwaatmget.php?x=SDZ062"};
  const auto isReport = [](const std::string& line) {
    return line.starts_with("/tgftp/data/observations/metar/decoded/") && line.ends_with(".TXT");
  };
  const auto isMakerMessage = [](const std::string& line) {
    return line.find("load.php") != line.npos;
  };
  // The job's layer arrives once all of them have been answered: the home zone's alerts come only
  // after the radar status page, on the download thread.
  RecordingServer server(served.path().string(), [&](const std::vector<std::string>& answered) {
    return std::ranges::all_of(statusLines,
                               [&](const std::string& line) {
                                 return std::ranges::find(answered, line) != answered.end();
                               }) &&
           std::ranges::any_of(answered, isReport) && std::ranges::any_of(answered, isMakerMessage);
  });

  const std::string mapFile = (dir / "radar.qzmap").string();
  const std::string settings = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-0-0.wlayer");
  std::ofstream(mapFile, std::ios::binary) << "C-97,38\r\nZ3.5\r\n-W-0-0\r\n" << settings << "$";
  const std::string output = (dir / "radar.png").string();
  const sqtest::JobRun run = sqtest::RunJob(
      dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;320;240", server.BaseUrl());
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(std::filesystem::exists(output));

  const std::vector<std::string> requests = server.Requests();
  const auto count = [&requests](const std::string& line) {
    return std::count(requests.begin(), requests.end(), line);
  };
  for (const std::string& line : statusLines)
    EXPECT_EQ(count(line), 1) << line;
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), isReport), 1);
  // The query as the server reads it, keys in order; this job's data folder is a fresh machine's.
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), isMakerMessage), 1);
  EXPECT_EQ(count("/product-web/QZData/load.php?code=418207735160294&firstrun=True&version=2.0"),
            1);
}

}  // namespace

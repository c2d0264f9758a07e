// Command-line image jobs run the real program with no display at all, as a script or a
// scheduled task would, and check its console lines, exit status and output file.

#include "foundations/coordinates.h"
#include "models/program_settings.h"
#include "models/user_lists.h"
#include "products/feed_times.h"
#include "products/warning_products.h"
#include "tools/upload.h"
#include "tools/video_configuration.h"
#include "job_run.h"
#include "support/files.h"
#include "support/fire_archives.h"
#include "support/fixture_server.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"
#include "support/video_picture.h"

#include <QDate>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using sqtest::ColourFraction;
using sqtest::JobRun;
using sqtest::RunJob;

// The pixels of an image file as ImageMagick reads it: rows of red, green and blue bytes.
std::vector<unsigned char> RgbPixels(const std::string& file) {
  QProcess convert;
  convert.start("convert", {QString::fromStdString(file), "-depth", "8", "rgb:-"});
  convert.waitForFinished(60000);
  const QByteArray bytes = convert.readAllStandardOutput();
  return {bytes.begin(), bytes.end()};
}

// Red, green and blue of one pixel of a 24-bit bottom-up Windows bitmap, row counted from the top.
std::array<int, 3> BitmapPixel(std::ifstream& bitmap, int width, int height, int column, int row) {
  const std::streamoff stride = (width * 3 + 3) / 4 * 4;
  bitmap.seekg(54 + (height - 1 - row) * stride + column * 3);
  unsigned char bgr[3] = {};
  bitmap.read(reinterpret_cast<char*>(bgr), 3);
  return {bgr[2], bgr[1], bgr[0]};
}

using sqtest::ReadWhole;

std::string Identify(const std::string& format, const std::string& file) {
  QProcess identify;
  identify.start("identify", {QString::fromStdString(format + ":" + file)});
  identify.waitForFinished(20000);
  return identify.readAllStandardOutput().toStdString();
}

class ImageJobTest : public ::testing::Test {
protected:
  void SetUp() override { std::ofstream(mapFile) << ""; }
  std::string Job(const std::string& output, int format, int mode) const {
    return "-makegraphic;" + mapFile + ";" + output + ";" + std::to_string(format) + ";30;" +
           std::to_string(mode) + ";64;48";
  }
  // The job exporting the map file's view as a PNG of 640 x 480 pixels.
  std::string PictureJob(const std::string& output) const {
    return "-makegraphic;" + mapFile + ";" + output + ";3;30;0;640;480";
  }
  // Writes the job's upload settings file for Server's folder Folder (made on the server) and
  // the remote name RemoteName, its password protected with the key the job will read.
  std::string UploadSettings(const sqtest::TempDir& Served, const sqtest::FtpServer& Server,
                             const std::string& Folder, const std::string& RemoteName) const {
    std::filesystem::create_directories(Served / Folder);
    const std::string upload = (dir / "site.qzupload").string();
    setenv("STORMQUILL_DATA", (dir / "data").c_str(), 1);
    sq::SaveUploadSettings(upload, {Server.host(), Folder, "mapper", "s3cret", RemoteName});
    unsetenv("STORMQUILL_DATA");
    return upload;
  }

  // Runs a job of the view centred on 97 W, 38 N at scale 3.5 with the placefile "pf/" + Name +
  // ".txt" of Served over a local server, checks that the job asked for Fetched, and gives the
  // image's file.
  std::string RunServedPlacefileJob(const sqtest::TempDir& Served, const std::string& Name,
                                    const std::string& Fetched) const {
    sqtest::FixtureServer server(Served.path().string());
    std::ofstream(mapFile, std::ios::binary) << "C-97,38\r\nZ3.5\r\n";
    const std::string output = (dir / (Name + ".png")).string();
    const JobRun run = RunJob(dir, PictureJob(output), server.baseUrl(), "", {},
                              {"-placefile|" + server.url("/pf/" + Name + ".txt")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> requests = server.requests();
    EXPECT_TRUE(std::ranges::any_of(
        requests, [&](const std::string& Target) { return Target.starts_with(Fetched); }));
    return output;
  }

  sqtest::TempDir dir;
  std::string mapFile = (dir / "empty.qzmap").string();
};

struct FormatCase {
  int index;
  const char* extension;
  const char* coder;  // ImageMagick's name for the format
};

class ImageJobFormatTest : public ImageJobTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ImageJobFormatTest, WritesAnImageOfTheRequestedSizeReadableByAnOutsideReader) {
  const FormatCase& c = GetParam();
  const std::string output = (dir / (std::string("map") + c.extension)).string();
  const JobRun run = RunJob(dir, Job(output, c.index, 0));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console, "");  // silent mode writes nothing
  EXPECT_NE(Identify(c.coder, output).find(" 64x48 "), std::string::npos)
      << Identify(c.coder, output);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImageJobFormatTest,
    ::testing::Values(FormatCase{0, ".bmp", "bmp"}, FormatCase{1, ".jpg", "jpeg"},
                      FormatCase{2, ".tga", "tga"}, FormatCase{3, ".png", "png"},
                      FormatCase{4, ".dds", "dds"}, FormatCase{5, ".ppm", "ppm"},
                      FormatCase{6, ".dib", "bmp"}, FormatCase{7, ".hdr", "hdr"},
                      FormatCase{8, ".pfm", "pfm"},
                      // Only the exact lower-case extension names upload settings.
                      FormatCase{3, ".QZUPLOAD", "png"}),
    [](const auto& test) { return std::string(test.param.extension + 1); });

// A later job makes its drawing programs from the binaries the first one kept in the data
// folder, rewriting none of them, and draws the same map (the info bar's clock aside).
TEST_F(ImageJobTest, LaterJobMakesItsProgramsFromTheKeptBinariesAndDrawsTheSameMap) {
  const auto job = [&](const std::string& name) {
    const std::string output = (dir / name).string();
    EXPECT_EQ(RunJob(dir, PictureJob(output)).exitCode, 0);
    return RgbPixels(output);
  };
  const auto keptFiles = [&] {
    std::map<std::filesystem::path, std::filesystem::file_time_type> files;
    std::error_code none;
    for (const auto& entry :
         std::filesystem::directory_iterator(dir / "data" / "shader_cache" / "programs", none))
      files[entry.path()] = entry.last_write_time();
    return files;
  };
  std::vector<unsigned char> first = job("first.png");
  const auto kept = keptFiles();
  EXPECT_GE(kept.size(), 2u);  // the plain-colour and the textured stage at least
  std::vector<unsigned char> second = job("second.png");
  EXPECT_EQ(keptFiles(), kept);
  const std::size_t aboveInfoBar = std::size_t(640) * 3 * 400;
  ASSERT_GE(first.size(), aboveInfoBar);
  ASSERT_GE(second.size(), aboveInfoBar);
  first.resize(aboveInfoBar);
  second.resize(aboveInfoBar);
  EXPECT_TRUE(first == second);
}

TEST_F(ImageJobTest, ConsoleModeReportsEachStep) {
  const std::string output = (dir / "map.png").string();
  const JobRun run = RunJob(dir, Job(output, 3, 1));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console,
            "Loading layers...\n0 layers loaded\nWaiting for all layers to download...\n"
            "All layers have finished downloading. Proceeding...\n"
            "Exporting graphic to image...\nGraphic has been sucessfully rendered to:\n" +
                output + "\nClosing...\n");
}

// A hidden job has no one to answer a message box: a message of its start-up (a user palette
// that does not read) goes to standard error, and the job runs on to its image.
TEST_F(ImageJobTest, MessagesOfAHiddenJobGoToStandardErrorAndNeverStopIt) {
  std::filesystem::create_directories(dir / "data" / "user_palettes");
  std::ofstream(dir / "data" / "user_palettes" / "broken.qzpal") << "Broken\r\nno colour\r\n";
  const std::string output = (dir / "map.png").string();
  const JobRun run = RunJob(dir, Job(output, 3, 0));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.errors.find("Error reading color palette at "), std::string::npos) << run.errors;
  EXPECT_TRUE(std::filesystem::exists(output));
}

// The whole road: the map file asks for the national radar mosaic, the program downloads it from
// the local server, builds the layer, waits for it and exports the map with the mosaic on it.
TEST_F(ImageJobTest, MapFileLayersFromTheServerAppearInTheImage) {
  sqtest::TempDir served;
  const auto mosaic = served / "radar/Conus/RadarImg/latest_radaronly.gif";
  std::filesystem::create_directories(mosaic.parent_path());
  std::filesystem::copy_file(std::string(SQ_FIXTURES_DIR) + "/raster/mosaic.gif", mosaic);
  sqtest::FixtureServer server(served.path().string());

  const std::string settings = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-0-0.wlayer");
  std::ofstream(mapFile, std::ios::binary) << "C-97,38\r\nZ3.5\r\n-W-0-0\r\n" << settings << "$";
  const std::string output = (dir / "radar.png").string();
  const JobRun run =
      RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480", server.baseUrl());
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("1 layers loaded"), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("All layers have finished downloading."), std::string::npos);
  // The mosaic's lime covers most of a view centred on Kansas (outlines and labels lie on top).
  EXPECT_GT(ColourFraction(output, "rgb(0,255,0)"), 0.5);
}

class ServedMosaicJobTest : public ImageJobTest {
protected:
  void SetUp() override {
    const auto mosaic = served / "radar/Conus/RadarImg/latest_radaronly.gif";
    std::filesystem::create_directories(mosaic.parent_path());
    std::filesystem::copy_file(std::string(SQ_FIXTURES_DIR) + "/raster/mosaic.gif", mosaic);
  }
  JobRun RunMap(const std::string& text, const std::string& output) {
    std::ofstream(mapFile, std::ios::binary) << text;
    return RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480",
                  server.baseUrl());
  }

  sqtest::TempDir served;
  sqtest::FixtureServer server{served.path().string()};
};

// The mosaic arrives long before the camera's flight to the file's view over the Atlantic ends;
// the image still shows that view, where the mosaic does not reach.
TEST_F(ServedMosaicJobTest, ImageShowsTheMapFilesViewWhateverTheTiming) {
  const std::string settings = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-0-0.wlayer");
  const std::string output = (dir / "atlantic.png").string();
  const JobRun run = RunMap("C-40,30\r\nZ1\r\n-W-0-0\r\n" + settings + "$", output);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("All layers have finished downloading."), std::string::npos);
  EXPECT_EQ(ColourFraction(output, "rgb(0,255,0)"), 0.0);
}

// A hand-written block with one setting of its item still builds the product, with the item's
// defaults for the rest, without waiting for the time-out.
TEST_F(ServedMosaicJobTest, BlockWithSomeSettingsMissingStillLoads) {
  const std::string output = (dir / "partial.png").string();
  const JobRun run = RunMap("C-97,38\r\nZ3.5\r\n-W-0-0\r\n0|zIndex|10$", output);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("All layers have finished downloading."), std::string::npos)
      << run.console;
  EXPECT_EQ(run.console.find("Timeout"), std::string::npos) << run.console;
  EXPECT_GT(ColourFraction(output, "rgb(0,255,0)"), 0.5);
}

// The opacity a map file keeps for an item is the opacity of the layer its load makes: the lime
// mosaic at half opacity is a mix of lime and the map beneath, nowhere pure lime.
TEST_F(ServedMosaicJobTest, MapFilesOpacityHoldsForTheLayerItsLoadMakes) {
  const std::string output = (dir / "half.png").string();
  const JobRun run =
      RunMap("C-97,38\r\nZ3.5\r\n-W-0-0\r\n0|zIndex|10\r\n0|targetAlpha|500$", output);
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(ColourFraction(output, "rgb(0,255,0)"), 0.0);
  QProcess greenShare;
  greenShare.start("convert", {QString::fromStdString(output), "-fx",
                               "(g - r > 0.3 && g - b > 0.3 && g < 0.9) ? 1 : 0", "-format",
                               "%[fx:mean]", "info:"});
  ASSERT_TRUE(greenShare.waitForFinished(60000));
  EXPECT_GT(greenShare.readAllStandardOutput().toDouble(), 0.3) << "the mosaic shows half blended";
}

// A map file with the warnings item: the tornado warning's red outline is in the exported image
// until a severe weather statement in a newer archive text cancels it.
TEST_F(ImageJobTest, WarningPolygonsAppearUntilAStatementCancelsThem) {
  sqtest::TempDir served;
  sqtest::FixtureServer server(served.path().string());
  const std::string fixtures = std::string(SQ_FIXTURES_DIR) + "/products/warnings/";
  const auto serveWarnings = [&](const std::string& text) {
    const sq::TDateTime now = sq::NowUTC();
    for (int k = -1; k <= 7; ++k) {
      const auto file = served / ("warnings" + sq::WarningsArchivePath(sq::AddHours(now, -k)));
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary)
          << (k <= 0 ? text : "<html>The requested URL was not found on this server.</html>");
    }
  };
  const std::string settings = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-2-1.wlayer");
  std::ofstream(mapFile, std::ios::binary) << "C-98,38\r\nZ3.5\r\n-W-2-1\r\n" << settings << "$";
  const auto redShare = [&](const std::string& name) {
    const std::string output = (dir / name).string();
    const JobRun run =
        RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480", server.baseUrl());
    EXPECT_EQ(run.exitCode, 0) << run.console;
    EXPECT_NE(run.console.find("1 layers loaded"), std::string::npos) << run.console;
    return ColourFraction(output, "rgb(255,0,0)");
  };

  serveWarnings(ReadWhole(fixtures + "tor_svr.txt"));
  const double warned = redShare("warned.png");
  EXPECT_GT(warned, 0.001);
  serveWarnings(ReadWhole(fixtures + "svs_cancel.txt") + ReadWhole(fixtures + "tor_svr.txt"));
  EXPECT_LT(redShare("cancelled.png"), warned / 10);
}

// A map file with the storm reports and the convective outlook: the report's triangle and the
// outlook's outline are in the exported image at the pixels their coordinates give.
TEST_F(ImageJobTest, StormReportAndOutlookAppearAtTheirPlaces) {
  sqtest::TempDir served;
  sqtest::FixtureServer server(served.path().string());
  const auto serve = [&](const std::string& path, const std::string& text) {
    const auto file = served / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  };
  serve("spc/climo/reports/last3hours.csv",
        "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n1830,EF1,Here,A,OK,36.00,-97.00,"
        "x\r\n");
  serve("spc/products/outlook/KWNSPTSDY1.txt",
        "... CATEGORICAL ...\n\nSLGT   35009800 37009800 37009600 35009600\n       35009800\n&&\n");
  const std::string layers = std::string(SQ_PROGRAM_DIR) + "/layers/";
  std::ofstream(mapFile, std::ios::binary) << "C-97,36\r\nZ0.5\r\n-W-3-1\r\n"
                                           << ReadWhole(layers + "W-3-1.wlayer") << "$-W-3-2\r\n"
                                           << ReadWhole(layers + "W-3-2.wlayer") << "$";
  const std::string output = (dir / "severe.png").string();
  const JobRun run =
      RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480", server.baseUrl());
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("2 layers loaded"), std::string::npos) << run.console;
  const std::vector<unsigned char> rgb = RgbPixels(output);
  ASSERT_EQ(rgb.size(), 640u * 480 * 3);
  const auto pixel = [&](int x, int y) {
    const std::size_t at = (std::size_t(y) * 640 + std::size_t(x)) * 3;
    return std::array<int, 3>{rgb[at], rgb[at + 1], rgb[at + 2]};
  };
  // 0.5 map units per pixel: a degree of longitude is its map units over 0.5 pixels.
  const sq::TWorldFile world = sq::BuiltInWorldFile();
  sq::SetActiveWorldFile(&world, sq::BuiltInWorldImageWidth, sq::BuiltInWorldImageHeight);
  const int degree = int(std::lround((sq::GeoToMap(-97, 36).X - sq::GeoToMap(-98, 36).X) / 0.5));
  sq::SetActiveWorldFile(nullptr, 0, 0);
  EXPECT_EQ(pixel(320, 227), (std::array<int, 3>{255, 0, 0}))
      << "the tornado report's triangle, above the city label";
  const auto west = pixel(320 - degree, 300);
  EXPECT_LT(std::abs(west[0] - 0) + std::abs(west[1] - 139) + std::abs(west[2] - 0), 60)
      << "the SLGT outline's west side: " << west[0] << "," << west[1] << "," << west[2];
}

struct BadAnswerCase {
  const char* name;
  std::string body;  // served as the mosaic; empty: the mosaic redirects to a local file
};

class BadProductJobTest : public ImageJobTest,
                          public ::testing::WithParamInterface<BadAnswerCase> {};

// A product whose download cannot be used fails at once: the job names it in its transcript,
// stops waiting for it instead of sitting out its time-out, and exports what it has.
TEST_P(BadProductJobTest, FailedLayerIsNamedAndNotWaitedFor) {
  sqtest::TempDir served;
  const std::string path = "/radar/Conus/RadarImg/latest_radaronly.gif";
  sqtest::FixtureServer server(served.path().string());
  if (GetParam().body.empty()) {
    server.server().Get(path, [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file://" SQ_FIXTURES_DIR "/raster/mosaic.gif");
    });
  } else {
    std::filesystem::create_directories((served / path.substr(1)).parent_path());
    std::ofstream(served / path.substr(1), std::ios::binary) << GetParam().body;
  }
  const std::string settings = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-0-0.wlayer");
  std::ofstream(mapFile, std::ios::binary) << "-W-0-0\r\n" << settings << "$";
  const std::string output = (dir / "radar.png").string();
  const JobRun run = RunJob(dir, Job(output, 3, 1), server.baseUrl());
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("1 layers loaded\nWaiting for all layers to download...\n"
                             "Error: Layer National Radar failed to load: "),
            std::string::npos)
      << run.console;
  EXPECT_NE(run.console.find("\n1 of 1 layers failed to load. Proceeding...\n"), std::string::npos)
      << run.console;
  EXPECT_EQ(run.console.find("All layers have finished downloading."), std::string::npos);
  EXPECT_EQ(run.console.find("Timeout of"), std::string::npos) << run.console;
  EXPECT_TRUE(std::filesystem::exists(output));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BadProductJobTest,
    ::testing::Values(BadAnswerCase{"ErrorPage", "<html><body>Service Unavailable</body></html>"},
                      BadAnswerCase{"TruncatedGif",
                                    [] {
                                      const std::string gif =
                                          ReadWhole(SQ_FIXTURES_DIR "/raster/mosaic.gif");
                                      return gif.substr(0, gif.size() / 2);
                                    }()},
                      BadAnswerCase{"HugeGif",
                                    std::string("GIF89a\x60\xEA\x60\xEA\x00\x00\x00;", 14)},
                      BadAnswerCase{"RedirectToLocalFile", ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Files of the data folder that are an output's temporary twin ("<name>.XXXXXX").
std::vector<std::string> TemporaryOutputs(const std::filesystem::path& Folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder, error)) {
    const std::string name = entry.path().filename().string();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && name.size() - dot == 7 && name.find('.') < dot)
      found.push_back(entry.path().string());
  }
  return found;
}

// When the orderly close outlasts the grace period after SIGTERM, the grace alarm ends the
// program at once, saying so: a download it was writing leaves no temporary file behind.
TEST_F(ImageJobTest, TheGraceExitLeavesNoTemporaryFiles) {
  sqtest::TempDir served;
  sqtest::FixtureServer server(served.path().string());
  std::atomic<bool> started{false}, released{false};
  server.server().Get("/radar/Conus/RadarImg/latest_radaronly.gif", [&](const httplib::Request&,
                                                                        httplib::Response& res) {
    res.set_chunked_content_provider("image/gif", [&](std::size_t, httplib::DataSink& sink) {
      sink.write("GIF89a", 6);
      started = true;
      while (!released && sink.is_writable())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      sink.done();
      return true;
    });
  });
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }
  } release{released};
  const std::string settings = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-0-0.wlayer");
  std::ofstream(mapFile, std::ios::binary) << "-W-0-0\r\n" << settings << "$";
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STORMQUILL_SERVICE_BASE", QString::fromStdString(server.baseUrl()));
  env.remove("DISPLAY");
  env.insert("STORMQUILL_DATA", QString::fromStdString((dir / "data").string() + "/"));
  program.setProcessEnvironment(env);
  program.start(SQ_PROGRAM_DIR "/Stormquill",
                {QString::fromStdString(Job((dir / "radar.png").string(), 3, 1))});
  ASSERT_TRUE(program.waitForStarted(10000));
  for (int wait = 0; wait < 300 && (!started || TemporaryOutputs(dir / "data").empty()); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(TemporaryOutputs(dir / "data").empty()) << "the download is under way";
  kill(static_cast<pid_t>(program.processId()), SIGALRM);  // the grace period's end
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
  EXPECT_TRUE(program.readAllStandardError().contains(
      "Error: The program did not close in time after its termination request and was ended"))
      << "the caller learns why";
  EXPECT_EQ(TemporaryOutputs(dir / "data"), std::vector<std::string>{});
}

// A settings file argument that is empty, cut short or a folder is no settings record: the job
// fails with the reason before it loads anything, and writes no image.
TEST_F(ImageJobTest, UnusableSettingsFileFailsTheJob) {
  const std::filesystem::path empty = dir / "empty.qzsettings", cut = dir / "cut.qzsettings",
                              folder = dir / "folder.qzsettings";
  std::ofstream(empty, std::ios::binary) << "";
  std::ofstream(cut, std::ios::binary) << std::string(100, '\x01');
  std::filesystem::create_directory(folder);
  const std::string output = (dir / "map.png").string();
  for (const std::filesystem::path& settings : {empty, cut, folder}) {
    const JobRun run =
        RunJob(dir, Job(output, 3, 1), "http://127.0.0.1:1", "", {}, {settings.string()});
    EXPECT_EQ(run.exitCode, 1) << settings;
    EXPECT_EQ(run.console,
              "Error: Settings file " + settings.string() + " is not a whole settings record\n");
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// An output that is the map file, under any name, is refused before the map is read: the job
// fails and the map file stays as it was.
TEST_F(ImageJobTest, AnOutputThatIsTheMapFileFailsTheJob) {
  std::filesystem::create_directory(dir / "other");
  std::filesystem::create_hard_link(mapFile, dir / "other" / "hard.png");
  std::filesystem::create_symlink(mapFile, dir / "other" / "link.bmp");
  const std::string outputs[] = {mapFile, (dir / "other" / ".." / "empty.qzmap").string(),
                                 (dir / "other" / "hard.png").string(),
                                 (dir / "other" / "link.bmp").string()};
  for (const std::string& output : outputs) {
    const JobRun run = RunJob(dir, Job(output, 3, 1));
    EXPECT_EQ(run.exitCode, 1) << output;
    EXPECT_EQ(run.console, "Loading layers...\nError: Output file is the map file\n") << output;
    EXPECT_EQ(ReadWhole(mapFile), "") << output;
  }
}

TEST_F(ImageJobTest, MissingMapFileFailsWithoutAnImage) {
  const std::string output = (dir / "map.png").string();
  const JobRun run =
      RunJob(dir, "-makegraphic;" + (dir / "absent.qzmap").string() + ";" + output + ";3;30;1");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.console, "Loading layers...\nError: Map file does not exist\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

// Video jobs ("-makevideo"): the configuration's map or sequence played into a video file.
class VideoJobTest : public ImageJobTest {
protected:
  JobRun RunVideo(sq::TVideoFormat format, const std::string& output, int width = 160,
                  int height = 120, const std::string& source = "", int seconds = 1,
                  const std::vector<std::string>& moreArguments = {}) {
    sq::TVideoConfiguration config;
    config.Format = format;
    config.Width = static_cast<std::uint16_t>(width);
    config.Height = static_cast<std::uint16_t>(height);
    config.MapLengthSeconds = seconds;  // 30 frames a second
    config.SourcePath = source.empty() ? mapFile : source;
    config.OutputPath = output;
    config.SmoothCamera = smoothCamera;
    config.SmoothingMs = 50;
    sq::SaveVideoConfiguration(configFile, config);
    return RunJob(dir, "-makevideo;" + configFile + ";1", serviceBase, "", {}, moreArguments);
  }

  std::string configFile = (dir / "storm.qzvideoconfig").string();
  std::string serviceBase = "http://127.0.0.1:1";
  bool smoothCamera = false;
};

std::string Probe(const std::vector<QString>& arguments) {
  QProcess probe;
  probe.start("ffprobe", QStringList(arguments.begin(), arguments.end()));
  probe.waitForFinished(60000);
  return probe.readAllStandardOutput().simplified().replace(" ", "").toStdString();
}

// One letter per decoded picture (ffprobe ends each line with a comma).
std::string PictureTypes(const std::string& file) {
  std::string types = Probe({"-v", "error", "-select_streams", "v:0", "-show_entries",
                             "frame=pict_type", "-of", "csv=p=0", QString::fromStdString(file)});
  std::erase(types, ',');
  return types;
}

TEST_F(VideoJobTest, MissingConfigurationFails) {
  const JobRun missing =
      RunJob(dir, "-makevideo;" + (dir / "absent.qzvideoconfig").string() + ";1");
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_EQ(missing.console, "Checking Input File...\nError: Input File does not exist\n");
}

// Names with a step longer than the file system allows fail the job with its message instead of
// ending the program: the configuration, the map it plays and the video it writes.
TEST_F(VideoJobTest, NamesLongerThanTheFileSystemTakesFailTheJob) {
  const std::filesystem::path longStep = dir / std::string(300, 'n');
  const JobRun configuration =
      RunJob(dir, "-makevideo;" + (longStep / "a.qzvideoconfig").string() + ";1");
  EXPECT_EQ(configuration.exitCode, 1);
  EXPECT_EQ(configuration.console, "Checking Input File...\nError: Input File does not exist\n");
  const JobRun source = RunVideo(sq::TVideoFormat::Mpeg, (dir / "map.mpeg").string(), 160, 120,
                                 (longStep / "map.qzmap").string());
  EXPECT_EQ(source.exitCode, 1);
  EXPECT_TRUE(source.console.ends_with("Error: Invalid or non-existent file path\n"))
      << source.console;
  const JobRun output = RunVideo(sq::TVideoFormat::Mpeg, (longStep / "map.mpeg").string());
  EXPECT_EQ(output.exitCode, 1);
  EXPECT_NE(output.console.find("Error"), std::string::npos) << output.console;
}

// The video lasts as long as the configuration's length: a map file of 3 s plays 90 frames, each
// one I or P picture at 30 pictures a second.
TEST_F(VideoJobTest, MpegJobLastsTheVideosLengthAndDecodes) {
  const std::string output = (dir / "map.mpeg").string();
  const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output, 160, 120, "", 3);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(run.console.starts_with(
      "Checking Input File...\nInput File existent. Initializing...\n"
      "Video Dimensions set. W: 160 H: 120\nBegin Rendering...\nRendering frame 0 out of 90\n"))
      << run.console;
  EXPECT_TRUE(
      run.console.ends_with("Rendering frame 89 out of 90\nRendering complete.\nClosing...\n"))
      << run.console;
  std::string expected;
  for (int frame = 0; frame < 90; ++frame)
    expected += frame % 10 == 0 && frame > 1 ? "P" : "I";
  EXPECT_EQ(PictureTypes(output), expected);
  EXPECT_EQ(Probe({"-v", "error", "-show_entries", "stream=codec_name,width,height,r_frame_rate",
                   "-of", "csv=p=0", QString::fromStdString(output)}),
            "mpeg1video,160,120,30/1");
  // Players take an elementary stream's duration from its size and the header's bit rate.
  const std::string duration = Probe({"-v", "error", "-show_entries", "format=duration", "-of",
                                      "csv=p=0", QString::fromStdString(output)});
  EXPECT_NEAR(std::atof(duration.c_str()), 3.0, 1 / 30.0) << duration;
  QProcess decode;
  decode.start("ffmpeg",
               {"-v", "error", "-xerror", "-i", QString::fromStdString(output), "-f", "null", "-"});
  decode.waitForFinished(60000);
  EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
}

TEST_F(VideoJobTest, LengthZeroGivesTheMapsOneFrame) {
  const std::string output = (dir / "still.mpeg").string();
  const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output, 160, 120, "", 0);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(PictureTypes(output), "I");
}

// The GIF's delays of 3 and 4 hundredths add up to the video's length.
TEST_F(VideoJobTest, GifJobHasEveryFrameAndLastsTheVideosLength) {
  const std::string output = (dir / "map.gif").string();
  const JobRun run = RunVideo(sq::TVideoFormat::Gif, output);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(Probe({"-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames", "-of",
                   "csv=p=0", QString::fromStdString(output)}),
            "30");
  EXPECT_EQ(Probe({"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                   QString::fromStdString(output)}),
            "1.000000");
}

// The whole road: the national mosaic downloaded from the local server is in the video's frames.
TEST_F(VideoJobTest, LayersOfTheMapFileAppearInTheVideo) {
  sqtest::TempDir served;
  const auto mosaic = served / "radar/Conus/RadarImg/latest_radaronly.gif";
  std::filesystem::create_directories(mosaic.parent_path());
  std::filesystem::copy_file(std::string(SQ_FIXTURES_DIR) + "/raster/mosaic.gif", mosaic);
  sqtest::FixtureServer server(served.path().string());
  serviceBase = server.baseUrl();
  const std::string settings = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-0-0.wlayer");
  std::ofstream(mapFile, std::ios::binary) << "C-97,38\r\nZ3.5\r\n-W-0-0\r\n" << settings << "$";
  const std::string output = (dir / "radar.mpeg").string();
  const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output, 320, 240);
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const QImage image =
      sqtest::DecodedPicture(output, (dir / "last.png").string(), {"-sseof", "-0.1"});
  ASSERT_FALSE(image.isNull());
  const int lime = sqtest::PixelsWhere(image, [](QRgb pixel) {
    return qGreen(pixel) > 200 && qRed(pixel) < 90 && qBlue(pixel) < 90;
  });
  EXPECT_GT(lime, image.width() * image.height() / 2);
}

// A sequence: each step shows for its recorded 50 ms (two frames of 33 ms); a step naming no
// catalogue item is passed over with one message, and the end step ends the run.
TEST_F(VideoJobTest, SequenceStepsPlayForTheirRecordedTimes) {
  const std::string sequence = (dir / "show.qzsequence").string();
  std::ofstream(sequence, std::ios::binary) << "M,1000,1,0,0\x1e"
                                               "C,1050,99,0\x1e"
                                               "E,1100\x1e";
  const std::string output = (dir / "show.mpeg").string();
  const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output, 160, 120, sequence);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("Current Step Interval: 50ms"), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("Error: Sequence step names no catalogue item 99-0"),
            std::string::npos)
      << run.console;
  EXPECT_EQ(PictureTypes(output), "IIIII");
}

// A click step on the layer selector's placefile group (row 12, the placefile's ordinal), as the
// recorder writes one, plays in the video: the command line's placefile shows until the step and
// is hidden after it.
TEST_F(VideoJobTest, SequenceClickOnAPlacefileHidesIt) {
  const auto placefile = dir / "square.txt";
  std::ofstream(placefile) << "Title: square\nColor: 255 0 255\n"
                              "Polygon:\n60, -140\n60, -50\n15, -50\n15, -140\n60, -140\nEnd:\n";
  const std::string sequence = (dir / "placefile.qzsequence").string();
  std::ofstream(sequence, std::ios::binary) << "X,1000\x1e"
                                               "C,1100,12,0\x1e"
                                               "E,1200\x1e";
  const std::string output = (dir / "placefile.mpeg").string();
  const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output, 160, 120, sequence, 1,
                              {"-placefile|" + placefile.string()});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(run.console.find("Error"), std::string::npos) << run.console;
  const auto magenta = [](QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) > 200;
  };
  const QImage first = sqtest::DecodedPicture(output, (dir / "first.png").string());
  const QImage last =
      sqtest::DecodedPicture(output, (dir / "last.png").string(), {"-sseof", "-0.04"});
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(last.isNull());
  EXPECT_GT(sqtest::PixelsWhere(first, magenta), first.width() * first.height() / 10);
  EXPECT_EQ(sqtest::PixelsWhere(last, magenta), 0);
}

// The radar pop-up's last entry, "Nothing" (product 9), is recorded like the others and is played
// as a choice, not refused as a product the menu lacks.
TEST_F(VideoJobTest, SequencePlaysTheRadarMenusNothingEntry) {
  const std::string sequence = (dir / "nothing.qzsequence").string();
  std::ofstream(sequence, std::ios::binary) << "R,1000,9,155\x1e"
                                               "E,1100\x1e";
  const std::string output = (dir / "nothing.mpeg").string();
  const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output, 160, 120, sequence);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(run.console.find("Error"), std::string::npos) << run.console;
  EXPECT_EQ(PictureTypes(output), "IIII");
}

// A camera step holds for its recorded 100 ms, flown or set at once; one that names the view
// already shown plays the following step at once. Of the three timed steps the first shows for
// four frames and each later one for five (a step changes on the tick after its time is up).
TEST_F(VideoJobTest, CameraStepsHoldTheirTimeUnlessTheyKeepTheView) {
  const std::string sequence = (dir / "camera.qzsequence").string();
  std::ofstream(sequence, std::ios::binary) << "M,1000,1.5,10,10\x1e"
                                               "C,1100,99,0\x1e"
                                               "M,1200,1.5,10,10\x1e"
                                               "C,1300,99,0\x1e"
                                               "E,1400\x1e";
  std::string expected;
  for (int frame = 0; frame < 4 + 5 + 5; ++frame)
    expected += frame == 10 ? "P" : "I";
  for (const bool smooth : {false, true}) {
    smoothCamera = smooth;
    const std::string output = (dir / "camera.mpeg").string();
    const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output, 160, 120, sequence);
    EXPECT_EQ(run.exitCode, 0) << run.console;
    EXPECT_EQ(PictureTypes(output), expected) << "smooth camera " << smooth;
  }
}

// A map file the program refuses ends the run before its first frame: the job fails with the
// reason and leaves no video behind.
TEST_F(VideoJobTest, RefusedMapFileFailsTheJobWithoutAVideo) {
  std::ofstream(mapFile, std::ios::binary) << "-W-99-0\r\n$";
  const std::string output = (dir / "refused.mpeg").string();
  const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.console.find("Error: Block -W-99-0 names no catalogue item\n"), std::string::npos)
      << run.console;
  EXPECT_FALSE(std::filesystem::exists(output));
}

// A layer file argument that does not read, or names no catalogue item, fails the job with the
// reason instead of being passed over.
TEST_F(VideoJobTest, UnusableLayerFileFailsTheJob) {
  const std::string layer = (dir / "storm.wlayer").string();
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\x8F\x1B[31m\0\xFF random", 13), " has no layer header\n"},
      {"-W-99-0\r\n0|zIndex|1\r\n", " names no catalogue item\n"},
  };
  for (const auto& [bytes, reason] : cases) {
    std::ofstream(layer, std::ios::binary) << bytes;
    const std::string output = (dir / "layer.mpeg").string();
    const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output, 160, 120, "", 1, {layer});
    EXPECT_EQ(run.exitCode, 1) << bytes;
    EXPECT_NE(run.console.find("Error: Layer file " + layer + reason), std::string::npos)
        << run.console;
  }
}

TEST_F(VideoJobTest, SizeBeyondTheEncoderIsRefusedBeforeTheRun) {
  const std::string output = (dir / "wide.mpeg").string();
  const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, output, 5000, 64);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.console.find("Error: MPEG videos can be at most 4095 pixels wide and high"),
            std::string::npos)
      << run.console;
  EXPECT_FALSE(std::filesystem::exists(output));
}

// A video whose output is an upload target is written beside the settings file (its path +
// "temp") and uploaded under the settings' remote name, with the run's statuses in order.
TEST_F(VideoJobTest, UploadTargetSendsTheVideoToTheFtpServer) {
  sqtest::TempDir served;
  sqtest::FtpServer server(served.path(), "mapper", "s3cret");
  ASSERT_FALSE(server.host().empty()) << "python3-pyftpdlib is needed";
  const std::string upload = UploadSettings(served, server, "videos", "latest.mpeg");
  const JobRun run = RunVideo(sq::TVideoFormat::Mpeg, upload);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("Rendering complete.\n"
                             "*.qzupload file detected in output path. Reading FTP settings...\n"
                             "Testing FTP Connection...\nFTP connection sucessful\n"
                             "Uploading graphic to web server by means of FTP...\n"),
            std::string::npos)
      << run.console;
  const std::string uploaded = (served / "videos/latest.mpeg").string();
  EXPECT_EQ(Probe({"-v", "error", "-count_frames", "-show_entries",
                   "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0",
                   QString::fromStdString(uploaded)}),
            "mpeg1video,160,120,30");
  EXPECT_FALSE(std::filesystem::exists(upload + "temp"));
}

// An upload target: the image goes to the FTP server under the settings' remote name, through
// a temporary file beside the settings file that is gone afterwards.
TEST_F(ImageJobTest, UploadTargetSendsTheImageToTheFtpServer) {
  sqtest::TempDir served;
  sqtest::FtpServer server(served.path(), "mapper", "s3cret");
  ASSERT_FALSE(server.host().empty()) << "python3-pyftpdlib is needed";
  const std::string upload = UploadSettings(served, server, "maps", "latest.png");
  const JobRun run = RunJob(dir, Job(upload, 3, 1));
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(
      run.console.find("FTP connection sucessful\nExporting graphic to temporary location...\n"
                       "Uploading graphic to web server by means of FTP...\nProgress: "),
      std::string::npos)
      << run.console;
  EXPECT_TRUE(run.console.ends_with("Graphic successfully rendered and uploaded. Closing...\n"));
  EXPECT_NE(Identify("png", (served / "maps/latest.png").string()).find(" 64x48 "),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(upload + "temp"));
}

TEST_F(ImageJobTest, UnreachableFtpServerEndsTheJobWithoutAnImage) {
  const std::string upload = (dir / "site.qzupload").string();
  std::ofstream(upload, std::ios::binary) << "127.0.0.1:1|maps|u|p|latest.png\r\n";
  const JobRun run = RunJob(dir, Job(upload, 3, 1));
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(
      run.console.ends_with("Testing FTP Connection...\nFTP connection failed. Closing...\n"))
      << run.console;
  EXPECT_FALSE(std::filesystem::exists(upload + "temp"));
}

// A job leaves the user's folders as they were: it writes its output and the program's data
// folder, nothing else (no dialog state, no file listings of the working folder).
TEST_F(ImageJobTest, JobWritesNothingIntoTheHomeFolder) {
  sqtest::TempDir home;
  const std::string output = (dir / "map.png").string();
  const JobRun run = RunJob(dir, Job(output, 3, 0), "http://127.0.0.1:1", home.path().string());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(output));
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
    written.push_back(entry.path().string());
  EXPECT_EQ(written, std::vector<std::string>{});
}

// A hidden job started on a desktop puts no window on it, not even an invisible one that would
// catch the user's clicks, and still writes its image.
TEST_F(ImageJobTest, HiddenJobOnADisplayMapsNoWindow) {
  if (qEnvironmentVariableIsEmpty("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const std::string output = (dir / "map.png").string();
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STORMQUILL_SERVICE_BASE", "http://127.0.0.1:1");
  env.insert("STORMQUILL_DATA", QString::fromStdString((dir / "data").string() + "/"));
  program.setProcessEnvironment(env);
  program.start(SQ_PROGRAM_DIR "/Stormquill", {QString::fromStdString(Job(output, 3, 0))});
  ASSERT_TRUE(program.waitForStarted(10000));
  int windowsSeen = 0;
  while (!program.waitForFinished(20)) {
    QProcess search;
    search.start("xdotool",
                 {"search", "--onlyvisible", "--pid", QString::number(program.processId())});
    search.waitForFinished(5000);
    windowsSeen += !search.readAllStandardOutput().trimmed().isEmpty();
  }
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(windowsSeen, 0);
  EXPECT_EQ(QImage(QString::fromStdString(output)).size(), QSize(64, 48));
}

// The standard background of a job's map at the default view, compared point by point with the
// generator's reference bitmap of the detail image, whose pixels are map pixels. The compressed
// form the program draws keeps colours within a few levels; labels and outlines cover the rest.
TEST_F(ImageJobTest, StandardBackgroundShowsTheReferenceImageAtItsMapPoints) {
  constexpr int kWidth = 640, kHeight = 480, kTolerance = 8;
  const std::string output = (dir / "view.png").string();
  ASSERT_EQ(RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;0;" +
                            std::to_string(kWidth) + ";" + std::to_string(kHeight))
                .exitCode,
            0);
  const std::vector<unsigned char> drawn = RgbPixels(output);
  ASSERT_EQ(drawn.size(), std::size_t{kWidth * kHeight * 3});

  std::ifstream reference(std::string(SQ_PROGRAM_DIR) + "/data/map_cache/background/BlueMarble.bmp",
                          std::ios::binary);
  const sq::TWorldFile world = sq::BuiltInWorldFile();
  const sq::TProgramSettings settings = sq::DefaultProgramSettings();
  const auto centreX =
      static_cast<double>((settings.DefaultView.X - world.OriginX) / world.PixelWidth);
  const auto centreY =
      static_cast<double>((settings.DefaultView.Y - world.OriginY) / world.PixelHeight);
  int points = 0, matching = 0;
  for (int y = 10; y < kHeight; y += 20) {
    for (int x = 10; x < kWidth; x += 20) {
      const int column = static_cast<int>(centreX + (x + 0.5 - kWidth / 2) * settings.DefaultZoom);
      const int row = static_cast<int>(centreY + (y + 0.5 - kHeight / 2) * settings.DefaultZoom);
      const std::array<int, 3> expected = BitmapPixel(reference, 8192, 4096, column, row);
      const unsigned char* pixel = &drawn[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      bool near = true;
      for (int channel = 0; channel < 3; ++channel)
        near = near && std::abs(pixel[channel] - expected[channel]) <= kTolerance;
      ++points;
      matching += near;
    }
  }
  // A background that is missing, or moved by three screen pixels, matches at about three points
  // in four or fewer.
  EXPECT_GT(matching, points * 85 / 100) << matching << " of " << points;
}

TEST_F(ImageJobTest, UnwritableOutputFails) {
  const JobRun run = RunJob(dir, Job((dir / "no/such/folder/map.png").string(), 3, 1));
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.console.find("Error: "), std::string::npos);
}

// A job's map with the forecast path and the tropical watches and warnings of the active system
// of the served advisory index: the cone, the yellow track, a category symbol and the hurricane
// warning line appear where the fixture archive puts them.
TEST_F(ImageJobTest, ForecastConeTrackSymbolAndWarningsOfTheActiveSystem) {
  sqtest::TempDir served;
  const std::string tropical = std::string(SQ_FIXTURES_DIR) + "/products/tropical/";
  std::filesystem::create_directories(served / "nhc/gis/forecast/archive");
  std::filesystem::copy_file(tropical + "al012013_5day_latest.zip",
                             served / "nhc/gis/forecast/archive/al012013_5day_latest.zip");
  std::ofstream(served / "nhc/index-at.xml")
      << "<rss "
         "xmlns:nhc=\"https://www.nhc.noaa.gov\"><channel><item><title>Summary</title><nhc:Cyclone>"
         "<nhc:type>Tropical "
         "Storm</nhc:type><nhc:name>Andrea</nhc:name><nhc:wallet>AT1</nhc:wallet>"
         "<nhc:atcf>AL012013</nhc:atcf></nhc:Cyclone></item></channel></rss>";
  sqtest::FixtureServer server(served.path().string());
  std::string text = "C-87,27\r\nZ1\r\n";
  for (const char* item : {"2", "5"})
    text += std::string("-W-6-") + item + "\r\n" +
            ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-6-" + item + ".wlayer") + "$";
  std::ofstream(mapFile, std::ios::binary) << text;
  const std::string output = (dir / "tropical.png").string();
  const JobRun run =
      RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480", server.baseUrl());
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("2 layers loaded"), std::string::npos) << run.console;
  const std::vector<unsigned char> pixels = RgbPixels(output);
  ASSERT_EQ(pixels.size(), std::size_t{640 * 480 * 3});
  const sq::TWorldFile world = sq::BuiltInWorldFile();
  // Whether a pixel within Reach pixels of the place is within Slack of the colour.
  const auto near = [&](double lon, double lat, std::array<int, 3> colour, int reach, int slack) {
    const auto column = [&](double x) {
      return (x - double(world.OriginX)) / double(world.PixelWidth);
    };
    const auto row = [&](double y) {
      return (y - double(world.OriginY)) / double(world.PixelHeight);
    };
    const int cx = int(std::lround(320 + column(lon) - column(-87))),
              cy = int(std::lround(240 + row(lat) - row(27)));
    for (int y = std::max(cy - reach, 0); y <= std::min(cy + reach, 479); ++y)
      for (int x = std::max(cx - reach, 0); x <= std::min(cx + reach, 639); ++x) {
        const unsigned char* p = &pixels[(std::size_t(y) * 640 + std::size_t(x)) * 3];
        if (std::abs(p[0] - colour[0]) <= slack && std::abs(p[1] - colour[1]) <= slack &&
            std::abs(p[2] - colour[2]) <= slack)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(near(-88.75, 24.25, {166, 202, 240}, 2, 60)) << "the cone's south-west edge";
  EXPECT_FALSE(near(-90.5, 23.0, {166, 202, 240}, 2, 60)) << "outside the cone";
  EXPECT_TRUE(near(-87.15, 26.6, {255, 255, 0}, 2, 40)) << "the track between 12 and 24 hours";
  EXPECT_TRUE(near(-86.8, 27.2, {255, 200, 60}, 10, 25)) << "the category-1 symbol at 24 hours";
  EXPECT_TRUE(near(-86.0, 30.15, {255, 0, 0}, 3, 40)) << "the hurricane warning line";
}

}  // namespace

// The surface analysis from its coded bulletin: the high's symbol lies where its position code
// says and the low's where its own says, the cold front is its line alone; nothing is drawn at a
// spot no element names.
TEST_F(ImageJobTest, SurfaceAnalysisCentresAndFrontsAppearWhereTheirCodesSay) {
  sqtest::TempDir served;
  const auto bulletin = served / "wpc/discussions/codsus_hr";
  std::filesystem::create_directories(bulletin.parent_path());
  std::ofstream(bulletin, std::ios::binary)
      << "CODED SURFACE FRONTAL POSITIONS\r\nVALID 121800Z\r\nHIGHS 1030 3800970\r\n"
         "LOWS 998 3600900\r\nCOLD 4601050 4600950\r\n$$\r\n";
  sqtest::FixtureServer server(served.path().string());
  const std::string settings = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-0-4.wlayer");
  std::ofstream(mapFile, std::ios::binary) << "C-97,38\r\nZ3.5\r\n-W-0-4\r\n" << settings << "$";
  const std::string output = (dir / "analysis.png").string();
  const JobRun run =
      RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480", server.baseUrl());
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("1 layers loaded"), std::string::npos) << run.console;

  const std::vector<unsigned char> rgb = RgbPixels(output);
  ASSERT_EQ(rgb.size(), std::size_t(640 * 480 * 3));
  // Pixels near (x, y) whose colour is close to the given one.
  const auto near = [&](int x0, int y0, int r, int g, int b) {
    int count = 0;
    for (int y = y0 - 20; y <= y0 + 40; ++y)
      for (int x = x0 - 20; x <= x0 + 20; ++x) {
        const unsigned char* p = &rgb[(std::size_t(y) * 640 + std::size_t(x)) * 3];
        count += std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
      }
    return count;
  };
  // 60 map columns and rows a degree at 3.5 map units a pixel: 7 degrees east is 120 pixels,
  // 2 degrees south 34 pixels.
  EXPECT_GT(near(320, 240, 40, 90, 230), 20);  // the high, in blue
  EXPECT_GT(near(440, 274, 220, 30, 30), 20);  // the low, in red
  EXPECT_EQ(near(200, 150, 40, 90, 230), 0);

  // The front runs along 46 N (y 103) from 105 W to 95 W (x 183 to 354), a line with nothing
  // beside it.
  const auto blueInRows = [&](int top, int bottom) {
    int count = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = 190; x <= 350; ++x) {
        const unsigned char* p = &rgb[(std::size_t(y) * 640 + std::size_t(x)) * 3];
        count += p[0] < 60 && p[1] < 60 && p[2] > 200;
      }
    return count;
  };
  EXPECT_GT(blueInRows(102, 104), 400);  // the line itself
  EXPECT_EQ(blueInRows(94, 98), 0);
  EXPECT_EQ(blueInRows(108, 112), 0);
}

// The station plots and the earthquakes through a map file: the program downloads both from the
// local server and the exported image shows the station's temperature in its palette colour
// beside the station and the quake's rings at the quake, both in a view centred on the station.
TEST_F(ImageJobTest, StationPlotAndEarthquakeAppearAtTheirPlaces) {
  sqtest::TempDir served;
  const std::filesystem::path fixtures = std::string(SQ_FIXTURES_DIR) + "/products/observations";
  std::filesystem::create_directories(served / "madis/cgi-bin");
  std::filesystem::copy_file(fixtures / "METAR.txt", served / "madis/cgi-bin/textXmlRqt");
  std::filesystem::create_directories(served / "usgs/earthquakes/catalogs");
  // 0.5 degrees east and south of the station: 60 pixels at 120 pixels a degree.
  std::ofstream(served / "usgs/earthquakes/catalogs/eqs1day-M0.txt", std::ios::binary)
      << "Src,Eqid,Version,Datetime,Lat,Lon,Magnitude,Depth,NST,Region\r\n"
         "ci,1,1,\"Wednesday, December 16, 2026 11:30:00 "
         "UTC\",37.15,-96.93,4.0,7.1,25,\"Kansas\"\r\n";
  sqtest::FixtureServer server(served.path().string());
  const std::string layers = std::string(SQ_PROGRAM_DIR) + "/layers/";
  std::ofstream(mapFile, std::ios::binary) << "C-97.43,37.65\r\nZ0.5\r\n-W-8-0\r\n"
                                           << ReadWhole(layers + "W-8-0.wlayer") << "$-W-4-6\r\n"
                                           << ReadWhole(layers + "W-4-6.wlayer") << "$";
  const std::string output = (dir / "observations.png").string();
  const JobRun run =
      RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480", server.baseUrl());
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("2 layers loaded"), std::string::npos) << run.console;
  const std::vector<unsigned char> rgb = RgbPixels(output);
  ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
  const auto anyPixel = [&](int left, int top, int right, int bottom, auto&& test) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const unsigned char* p = &rgb[(std::size_t(y) * 640 + std::size_t(x)) * 3];
        if (test(p[0], p[1], p[2]))
          return true;
      }
    return false;
  };
  // "70" in the air temperature palette's orange for 70 F, right of and below the centre.
  const auto orange = [](int r, int g, int b) { return r > 200 && g > 100 && g < 200 && b < 60; };
  EXPECT_TRUE(anyPixel(320, 240, 350, 260, orange));
  EXPECT_FALSE(anyPixel(250, 170, 300, 230, orange)) << "nothing of that colour elsewhere";
  // The quake's grey-tinted red rings around (380, 300).
  const auto ring = [](int r, int g, int b) { return r > 150 && g < 60 && b < 60; };
  EXPECT_TRUE(anyPixel(374, 294, 386, 306, ring));
}

// The station plots sign in with the account of the program's settings: the service's public
// account by default, or the one a user wrote into the account file. The file then holds the
// password encrypted only, and neither console shows it.
struct StationAccountCase {
  const char* name;
  const char* stored;    // the account file's text before the job; none when null
  const char* signIn;    // what the request's encoded directory address holds
  const char* password;  // never in clear in the file or the consoles
};

class StationAccountJobTest : public ImageJobTest,
                              public ::testing::WithParamInterface<StationAccountCase> {};

TEST_P(StationAccountJobTest, StationPlotsSignInWithTheStoredAccount) {
  const StationAccountCase& c = GetParam();
  const std::filesystem::path accountFile = dir / "data/station_account.dat";
  if (c.stored) {
    std::filesystem::create_directories(accountFile.parent_path());
    std::ofstream(accountFile, std::ios::binary) << c.stored;
  }
  sqtest::TempDir served;
  std::filesystem::create_directories(served / "madis/cgi-bin");
  std::filesystem::copy_file(
      std::filesystem::path(SQ_FIXTURES_DIR) / "products/observations/METAR.txt",
      served / "madis/cgi-bin/textXmlRqt");
  sqtest::FixtureServer server(served.path().string());
  std::ofstream(mapFile, std::ios::binary)
      << "C-97.43,37.65\r\nZ0.5\r\n-W-8-0\r\n"
      << ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-8-0.wlayer") << "$";
  const JobRun run =
      RunJob(dir, "-makegraphic;" + mapFile + ";" + (dir / "plots.png").string() + ";3;30;1;64;48",
             server.baseUrl());
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const std::vector<std::string> requests = server.requests();
  const auto station = std::find_if(requests.begin(), requests.end(), [](const std::string& r) {
    return r.find("textXmlRqt") != std::string::npos;
  });
  ASSERT_NE(station, requests.end());
  EXPECT_NE(station->find(std::string("rdr=http%3A%2F%2F") + c.signIn + "%40127.0.0.1"),
            std::string::npos)
      << *station;
  const std::string stored = ReadWhole(accountFile);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '|'), 1) << stored;
  EXPECT_EQ(stored.find(c.password), std::string::npos) << stored;
  EXPECT_EQ(run.console.find(c.password), std::string::npos);
  EXPECT_EQ(run.errors.find(c.password), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, StationAccountJobTest,
    ::testing::Values(StationAccountCase{"Default", nullptr, "public_madis_public%3Akwdnrt",
                                         "kwdnrt"},
                      StationAccountCase{"WrittenByTheUser", "observer|s3cret pass\r\n",
                                         "observer%3As3cret%2520pass", "s3cret"}),
    [](const auto& test) { return std::string(test.param.name); });

// The point observation layers through a map file, each in a view centred on its first point:
// the exported image differs from the same view without the layer at the point and nowhere in
// a band left of it, where the fixtures have nothing.
struct PointLayerCase {
  const char* name;
  const char* served;   // path under the local server
  const char* fixture;  // file of tests/fixtures/products/observations
  int category, item;
  double longitude, latitude;
  const char* setting;  // a layer setting line of the default layer file, or ""
  const char* value;    // what the map file sets it to instead
  bool orange;          // drawn in orange at the point (a gauge of minor flooding, a fire)
};

void PrintTo(const PointLayerCase& Case, std::ostream* Out) { *Out << Case.name; }

class PointObservationJobTest : public ImageJobTest,
                                public ::testing::WithParamInterface<PointLayerCase> {
protected:
  // The image of a job that centres the view on the case's point and loads Layers.
  std::vector<unsigned char> Frame(const PointLayerCase& Case, const std::string& Layers,
                                   const std::string& ServiceBase, const std::string& Name) {
    std::ostringstream map;
    map << "C" << Case.longitude << "," << Case.latitude << "\r\nZ0.5\r\n" << Layers;
    std::ofstream(mapFile, std::ios::binary) << map.str();
    const std::string output = (dir / (Name + ".png")).string();
    const JobRun run =
        RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480", ServiceBase);
    EXPECT_EQ(run.exitCode, 0) << run.console;
    return RgbPixels(output);
  }
};

TEST_P(PointObservationJobTest, LayerDrawsAtItsPointAndNowhereLeftOfIt) {
  const PointLayerCase& c = GetParam();
  sqtest::TempDir served;
  const std::filesystem::path fixtures = std::string(SQ_FIXTURES_DIR) + "/products/observations";
  // The fire archive is asked for by the day's date: a job that starts after midnight asks for
  // the next day's, which is served as well.
  const QDate today = QDate::currentDate();
  const std::array<std::string, 2> fire = sqtest::FireArchives(today);
  const std::vector<std::string> paths = *c.served
                                             ? std::vector<std::string>{c.served}
                                             : std::vector<std::string>(fire.begin(), fire.end());
  for (const std::string& path : paths) {
    std::filesystem::create_directories((served / path).parent_path());
    std::filesystem::copy_file(fixtures / c.fixture, served / path);
  }
  sqtest::FixtureServer server(served.path().string());
  const std::string layerName = "W-" + std::to_string(c.category) + "-" + std::to_string(c.item);
  std::string settings =
      ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/" + layerName + ".wlayer");
  if (*c.setting) {
    const std::size_t at = settings.find(c.setting);
    ASSERT_NE(at, std::string::npos) << c.setting;
    settings.replace(at, std::string(c.setting).size(), c.value);
  }
  const std::string layer = "-" + layerName + "\r\n" + settings + "$";
  const std::vector<unsigned char> without = Frame(c, "", server.baseUrl(), "without");
  const std::vector<unsigned char> with = Frame(c, layer, server.baseUrl(), "with");
  if (!*c.served) {
    EXPECT_TRUE(sqtest::AskedForTheDaysFireArchive(server.requests(), today))
        << "the archive of another day was asked for";
  }
  ASSERT_EQ(with.size(), 640u * 480u * 3u);
  ASSERT_EQ(without.size(), with.size());
  const auto changed = [&](int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        for (int channel = 0; channel < 3; ++channel) {
          const std::size_t at = (std::size_t(y) * 640 + std::size_t(x)) * 3 + std::size_t(channel);
          if (std::abs(int(with[at]) - int(without[at])) > 40) {
            ++count;
            break;
          }
        }
    return count;
  };
  EXPECT_GT(changed(310, 230, 330, 250), 0) << c.name << " is not drawn at its point";
  if (c.orange) {
    bool found = false;
    for (int y = 225; y < 255 && !found; ++y)
      for (int x = 305; x < 335 && !found; ++x) {
        const unsigned char* p = &with[(std::size_t(y) * 640 + std::size_t(x)) * 3];
        found = p[0] > 200 && p[1] > 100 && p[1] < 190 && p[2] < 60;
      }
    EXPECT_TRUE(found) << c.name << " is not orange";
  }
  EXPECT_EQ(changed(20, 225, 240, 255), 0) << c.name << " draws left of its point";
}

INSTANTIATE_TEST_SUITE_P(
    Layers, PointObservationJobTest,
    ::testing::Values(
        PointLayerCase{"ShipDots", "ndbc/data/realtime2/ship_obs.txt", "ship_obs.txt", 8, 2, -97.5,
                       37.5, "", "", false},
        PointLayerCase{"RiverGauges", "water/ahps/shapefiles/national_shapefile_obs.zip",
                       "river_obs.zip", 4, 0, -97.43, 37.65, "", "", true},
        PointLayerCase{"CloudDriftWinds", "satellite-ftp/winds/GECurrent.txt", "GECurrent.txt", 4,
                       1, -97.5, 37.5, "", "", false},
        // The fixture's detections carry a fixed date: the past-day filter is switched off.
        PointLayerCase{"FireDetections", "", "fire_obs.zip", 4, 5, -97.5, 37.5,
                       "4|Only show past 24hr detections|-1", "4|Only show past 24hr detections|0",
                       true}),
    [](const ::testing::TestParamInfo<PointLayerCase>& param) { return param.param.name; });

// The ship reports download into the cache under the name the catalogue stores for them.
TEST_F(ImageJobTest, ShipReportsLandUnderTheirStoredCacheName) {
  sqtest::TempDir served;
  const std::filesystem::path report = served / "ndbc/data/realtime2/ship_obs.txt";
  std::filesystem::create_directories(report.parent_path());
  std::filesystem::copy_file(std::string(SQ_FIXTURES_DIR) + "/products/observations/ship_obs.txt",
                             report);
  sqtest::FixtureServer server(served.path().string());
  std::ofstream(mapFile, std::ios::binary)
      << "C-97.5,37.5\r\nZ0.5\r\n-W-8-2\r\n"
      << ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-8-2.wlayer") << "$";
  const std::string output = (dir / "ships.png").string();
  const JobRun run =
      RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;64;48", server.baseUrl());
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const std::filesystem::path cache = dir / "data" / "map_cache";
  EXPECT_EQ(ReadWhole((cache / "GoesEast_IR.tif").string()), ReadWhole(report.string()));
  EXPECT_FALSE(std::filesystem::exists(cache / "ship_obs.txt"));
}

// A hidden job draws no frame while it waits, nor one when its labels are placed: the frame it
// captures carries the city labels.
TEST_F(ImageJobTest, HiddenJobImageShowsTheCityLabels) {
  std::ofstream(mapFile, std::ios::binary) << "C-97,36\r\nZ0.5\r\n";
  const std::string output = (dir / "labels.png").string();
  const JobRun run = RunJob(dir, PictureJob(output));
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const std::vector<unsigned char> rgb = RgbPixels(output);
  ASSERT_EQ(rgb.size(), 640u * 480 * 3);
  // The white letters of "Oklahoma City" right of its point; the land around has no white.
  int white = 0;
  for (int y = 300; y < 330; ++y)
    for (int x = 255; x < 385; ++x) {
      const unsigned char* p = &rgb[(std::size_t(y) * 640 + std::size_t(x)) * 3];
      white += p[0] > 230 && p[1] > 230 && p[2] > 230;
    }
  EXPECT_GT(white, 100);
}

// A job's map file clears the map before the stored placefile list is read; the list must come
// through the job whole, and its placefile is drawn.
TEST_F(ImageJobTest, StoredPlacefileListSurvivesTheJobAndItsPlacefileIsDrawn) {
  const auto placefile = dir / "square.txt";
  std::ofstream(placefile) << "Title: square\nColor: 255 0 255\n"
                              "Polygon:\n60, -140\n60, -50\n15, -50\n15, -140\n60, -140\nEnd:\n";
  std::filesystem::create_directories(dir / "data");
  const auto list = dir / "data" / std::string(sq::PlacefileListFileName);
  sq::SavePlacefileList(list, {sq::MakePlacefileListEntry(placefile.string(), "square", true)});
  const std::string stored = ReadWhole(list);
  const std::string output = (dir / "map.png").string();
  const JobRun run = RunJob(dir, Job(output, 3, 0));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadWhole(list), stored);
  EXPECT_GT(ColourFraction(output, "rgb(255,0,255)"), 0.1);
}

// A placefile named on the command line is in the job's image: the job's map file, which clears
// the map, does not take it away.
TEST_F(ImageJobTest, CommandLinePlacefileIsDrawnInTheJobsImage) {
  const auto placefile = dir / "square.txt";
  std::ofstream(placefile) << "Title: square\nColor: 255 0 255\n"
                              "Polygon:\n60, -140\n60, -50\n15, -50\n15, -140\n60, -140\nEnd:\n";
  const std::string output = (dir / "map.png").string();
  const JobRun run = RunJob(dir, Job(output, 3, 0), "http://127.0.0.1:1", "", {},
                            {"-placefile|" + placefile.string()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_GT(ColourFraction(output, "rgb(255,0,255)"), 0.1);
}

// A placefile's icon sheet that is a palette TIFF with a short colour map (ImageMagick writes 4
// bits for a few colours, 1 bit for two) is drawn in its palette's colours.
TEST_F(ImageJobTest, PaletteTiffIconSheetIsDrawnInItsColours) {
  const std::pair<const char*, const char*> sheets[] = {
      {"four_bit",
       "-fill red -draw 'point 0,0' -fill lime -draw 'point 39,0' -fill blue "
       "-draw 'point 0,39' -fill yellow -draw 'point 39,39'"},
      {"one_bit", "-fill white -draw 'point 0,0'"},
  };
  for (const auto& [name, corners] : sheets) {
    SCOPED_TRACE(name);
    const std::string sheet = std::string(name) + ".tif";
    const std::string command = "convert -size 40x40 xc:'rgb(200,100,50)' " + std::string(corners) +
                                " -type Palette -compress None '" + (dir / sheet).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto placefile = dir / (std::string(name) + ".txt");
    std::ofstream(placefile) << "Title: sheet\nIconFile: 1, 40, 40, 20, 20, \"" << sheet
                             << "\"\nIcon: 38, -97, 0, 1, 1\n";
    std::ofstream(mapFile, std::ios::binary) << "C-97,38\r\nZ3.5\r\n";
    const std::string output = (dir / (std::string(name) + ".png")).string();
    const JobRun run = RunJob(dir, Job(output, 3, 0), "http://127.0.0.1:1", "", {},
                              {"-placefile|" + placefile.string()});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The head bar and the labels dim parts of the icon; its clear band keeps the colour.
    EXPECT_GT(ColourFraction(output, "rgb(200,100,50)"), 0.05);
  }
}

// The colour at a place of a 640 x 480 image of the view centred on 97 W, 38 N at scale 3.5.
class ImageAtScale {
public:
  explicit ImageAtScale(const std::string& File) : rgb_(RgbPixels(File)) {}
  bool Complete() const { return rgb_.size() == 640u * 480 * 3; }
  std::array<int, 3> At(double Longitude, double Latitude) const {
    const sq::TWorldFile world = sq::BuiltInWorldFile();
    sq::SetActiveWorldFile(&world, sq::BuiltInWorldImageWidth, sq::BuiltInWorldImageHeight);
    const sq::TMapPoint centre = sq::GeoToMap(-97, 38);
    const sq::TMapPoint at = sq::GeoToMap(Longitude, Latitude);
    sq::SetActiveWorldFile(nullptr, 0, 0);
    const auto x = std::size_t(std::lround(320 + (at.X - centre.X) / 3.5));
    const auto y = std::size_t(std::lround(240 + (at.Y - centre.Y) / 3.5));
    const std::size_t i = (y * 640 + x) * 3;
    return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
  }

private:
  std::vector<unsigned char> rgb_;
};

constexpr const char* ViewAtScale = "C-97,38\r\nZ3.5\r\n";
// A red box north-east of the view's centre and a blue one south-west of it.
constexpr const char* NorthBox =
    "Title: north\nColor: 255 0 0\n"
    "Polygon:\n44, -96\n44, -90\n40, -90\n40, -96\n44, -96\nEnd:\n";
constexpr const char* SouthBox =
    "Title: south\nColor: 0 0 255\n"
    "Polygon:\n36, -104\n36, -98\n32, -98\n32, -104\n36, -104\nEnd:\n";

// The image of Output shows Colour inside the north box (at 93 W, 42 N) and not where a map
// flipped north to south would put it (93 W, 34 N).
void ExpectOnlyAtTheNorthBox(const std::string& Output, const std::array<int, 3>& Colour) {
  const ImageAtScale image(Output);
  ASSERT_TRUE(image.Complete());
  EXPECT_EQ(image.At(-93, 42), Colour);
  EXPECT_NE(image.At(-93, 34), Colour);
}

// A greyscale PNG icon sheet is opaque: the grey that its transparency chunk names is drawn as
// it is, not left out, beside the sheet's lighter half, each half on its own side of the icon.
TEST_F(ImageJobTest, GreyscalePngIconSheetIsOpaqueDespiteItsTransparencyChunk) {
  const std::string sheet = (dir / "grey.png").string();
  const std::string command =
      "convert -size 40x40 xc:'rgb(128,128,128)' -fill 'rgb(200,200,200)' "
      "-draw 'rectangle 0,0 19,39' -transparent 'rgb(128,128,128)' -define png:color-type=0 "
      "-define png:bit-depth=8 '" +
      sheet + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_NE(Identify("png", sheet).find("Gray"), std::string::npos) << Identify("png", sheet);
  const auto placefile = dir / "grey.txt";
  std::ofstream(placefile) << "Title: grey\nIconFile: 1, 40, 40, 20, 20, \"grey.png\"\n"
                              "Icon: 38, -97, 0, 1, 1\n";
  std::ofstream(mapFile, std::ios::binary) << ViewAtScale;
  const std::string output = (dir / "grey_icon.png").string();
  const JobRun run = RunJob(dir, PictureJob(output), "http://127.0.0.1:1", "", {},
                            {"-placefile|" + placefile.string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const ImageAtScale image(output);
  ASSERT_TRUE(image.Complete());
  // Ten pixels left and right of the hot spot, which lies on the icon's position.
  const double tenPixels = 10 * 3.5 / 60;
  EXPECT_EQ(image.At(-97 - tenPixels, 38), (std::array<int, 3>{200, 200, 200}));
  EXPECT_EQ(image.At(-97 + tenPixels, 38), (std::array<int, 3>{128, 128, 128}));
}

// A placefile's source counts trimmed: a URL and a file name with blanks around them on the
// command line are both loaded, each box drawn at its own place and not where a grid flipped
// north to south would put it.
TEST_F(ImageJobTest, PlacefileSourcesWithBlanksAroundThemAreLoaded) {
  sqtest::TempDir served;
  sqtest::WriteFile(served / "pf" / "north.txt", NorthBox);
  sqtest::FixtureServer server(served.path().string());
  const auto south = dir / "south.txt";
  std::ofstream(south) << SouthBox;
  std::ofstream(mapFile, std::ios::binary) << ViewAtScale;
  const std::string output = (dir / "boxes.png").string();
  const JobRun run =
      RunJob(dir, PictureJob(output), server.baseUrl(), "", {},
             {"-placefile| " + server.url("/pf/north.txt") + " ", "-placefile| " + south.string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::vector<std::string> requests = server.requests();
  EXPECT_TRUE(std::ranges::any_of(
      requests, [](const std::string& Target) { return Target.starts_with("/pf/north.txt"); }));
  const ImageAtScale image(output);
  ASSERT_TRUE(image.Complete());
  const std::array<int, 3> red{255, 0, 0}, blue{0, 0, 255};
  EXPECT_EQ(image.At(-93, 42), red) << "the URL's box";
  EXPECT_NE(image.At(-93, 34), red);
  EXPECT_EQ(image.At(-101, 34), blue) << "the file's box";
  EXPECT_NE(image.At(-101, 42), blue);
}

// A placefile image named by a script's address (no image file ending) is read by its content:
// the placefile is drawn, its image in the corners its vertices give and not flipped north to
// south, after the parse waited for the image's download.
TEST_F(ImageJobTest, PlacefileImageFromAScriptAddressIsDrawn) {
  sqtest::TempDir served;
  std::filesystem::create_directories(served / "pf");
  const std::string command = "convert -size 40x40 xc:'rgb(255,255,0)' png:'" +
                              (served / "pf" / "radar.php").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  sqtest::WriteFile(served / "pf" / "image.txt",
                    "Title: image\nImage: \"radar.php\"\n44, -96, 0, 0\n40, -96, 0, 1\n"
                    "44, -90, 1, 0\n40, -90, 1, 1\nEnd:\n");
  ExpectOnlyAtTheNorthBox(RunServedPlacefileJob(served, "image", "/pf/radar.php"), {255, 255, 0});
}

// A placefile image whose download is no image (a server's error page) leaves only that image
// out: the placefile is still placed and its box drawn where its vertices put it.
TEST_F(ImageJobTest, PlacefileWithAnImageThatIsNoImageIsStillDrawn) {
  sqtest::TempDir served;
  sqtest::WriteFile(served / "pf" / "broken.png", "<html><body>Not here</body></html>\n");
  sqtest::WriteFile(served / "pf" / "broken.txt",
                    std::string("Title: broken\nImage: \"broken.png\"\n36, -104, 0, 0\n"
                                "32, -104, 0, 1\n36, -98, 1, 0\n32, -98, 1, 1\nEnd:\n") +
                        (NorthBox + std::string_view(NorthBox).find("Color")));
  ExpectOnlyAtTheNorthBox(RunServedPlacefileJob(served, "broken", "/pf/broken.png"), {255, 0, 0});
}

// The settings record the independent fixture script wrote, with the background colour set to
// red 200, green 0, blue 100 (stored blue, green, red).
std::string PurpleSettings() {
  std::string record = ReadWhole(std::string(SQ_FIXTURES_DIR) + "/settings/default_settings.dat");
  record.replace(0, 3, std::string{char(100), char(0), char(200)});
  return record;
}

// A settings file argument is copied to "settings_temp.dat" and applied before the job draws:
// without the standard background ("-nobg", which also inverts the colours) the map shows its
// background colour inverted. The first pass over the arguments ends at it, so a placefile
// named before it is drawn and one named after it is not; the stored settings stay unwritten.
TEST_F(ImageJobTest, SettingsArgumentIsAppliedAndEndsThePlacefilePass) {
  const auto settings = dir / "purple.qzsettings", north = dir / "north.txt",
             south = dir / "south.txt";
  sqtest::WriteFile(settings, PurpleSettings());
  std::ofstream(north) << NorthBox;
  std::ofstream(south) << SouthBox;
  std::ofstream(mapFile, std::ios::binary) << ViewAtScale;
  const std::string output = (dir / "purple.png").string();
  const JobRun run = RunJob(
      dir, PictureJob(output), "http://127.0.0.1:1", "", {},
      {"-nobg", "-placefile|" + north.string(), settings.string(), "-placefile|" + south.string()});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_GT(ColourFraction(output, "rgb(55,255,155)"), 0.5);
  const ImageAtScale image(output);
  ASSERT_TRUE(image.Complete());
  EXPECT_EQ(image.At(-93, 42), (std::array<int, 3>{0, 255, 255})) << "the first box, inverted";
  EXPECT_EQ(image.At(-101, 34), (std::array<int, 3>{55, 255, 155})) << "no second box";
  EXPECT_EQ(ReadWhole(dir / "data" / "settings_temp.dat"), PurpleSettings());
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "settings.dat"));
}

// "-restoredefaults" writes the built-in defaults over a valid settings file, byte for byte the
// record the fixture script builds from the field table, and the job draws with them.
TEST_F(ImageJobTest, RestoreDefaultsWritesTheDefaultRecordOverAValidOne) {
  sqtest::WriteFile(dir / "data" / "settings.dat", PurpleSettings());
  std::ofstream(mapFile, std::ios::binary) << ViewAtScale;
  const std::string output = (dir / "defaults.png").string();
  const JobRun run =
      RunJob(dir, PictureJob(output), "http://127.0.0.1:1", "", {}, {"-restoredefaults", "-nobg"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadWhole(dir / "data" / "settings.dat"),
            ReadWhole(std::string(SQ_FIXTURES_DIR) + "/settings/default_settings.dat"));
  EXPECT_GT(ColourFraction(output, "rgb(255,255,225)"), 0.5) << "red 0, green 0, blue 30 inverted";
}

// "-restoredefaults" where the settings file cannot be written (a folder stands in its place):
// the job runs on with the defaults, says why the file was not written and exports its image.
TEST_F(ImageJobTest, RestoreDefaultsThatCannotBeWrittenLeavesTheJobRunning) {
  std::filesystem::create_directories(dir / "data" / "settings.dat");
  std::ofstream(mapFile, std::ios::binary) << ViewAtScale;
  const std::string output = (dir / "defaults.png").string();
  const JobRun run =
      RunJob(dir, PictureJob(output), "http://127.0.0.1:1", "", {}, {"-restoredefaults", "-nobg"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("Error: the settings could not be written: "), std::string::npos)
      << run.errors;
  EXPECT_GT(ColourFraction(output, "rgb(255,255,225)"), 0.5) << "the defaults are in use";
}

// A placefile's lines land where their latitudes and longitudes put them, north up: a thin line
// along 37 N is one pixel high, a line of width 5 along 96 W five pixels wide. The same holds
// without the background images, whose georeference then comes from the installed world file
// (which inverts the colours).
class PlacefileLinesJobTest : public ImageJobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlacefileLinesJobTest, LinesLandAtTheirPositionsInTheirWidths) {
  const bool background = GetParam();
  const auto placefile = dir / "lines.txt";
  std::ofstream(placefile)
      << "Title: lines\nColor: 255 0 0\nLine: 1, 0, thin\n37, -99\n37, -97\nEnd:\n"
         "Color: 0 0 255\nLine: 5, 0, wide\n35, -96\n36, -96\nEnd:\n";
  // The view's centre 97 W 36 N at half a map pixel per screen pixel: 120 screen pixels a
  // degree, the centre at (320, 240).
  std::ofstream(mapFile, std::ios::binary) << "C-97,36\r\nZ0.5\r\n";
  const std::string output = (dir / "lines.png").string();
  std::vector<std::string> arguments{"-placefile|" + placefile.string()};
  if (!background)
    arguments.push_back("-nobg");
  const JobRun run = RunJob(dir, PictureJob(output), "http://127.0.0.1:1", "", {}, arguments);
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const std::vector<unsigned char> rgb = RgbPixels(output);
  ASSERT_EQ(rgb.size(), 640u * 480 * 3);
  // Inverted colours turn red into cyan and blue into yellow.
  const auto isThin = [&](const unsigned char* p) {
    return background ? p[0] > 200 && p[1] < 50 && p[2] < 50
                      : p[0] < 50 && p[1] > 200 && p[2] > 200;
  };
  const auto isWide = [&](const unsigned char* p) {
    return background ? p[0] < 50 && p[1] < 50 && p[2] > 200
                      : p[0] > 200 && p[1] > 200 && p[2] < 50;
  };
  std::map<int, int> thinRows, thinColumns, wideRows, wideColumns;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const unsigned char* p = &rgb[(std::size_t(y) * 640 + std::size_t(x)) * 3];
      if (isThin(p))
        ++thinRows[y], ++thinColumns[x];
      if (isWide(p))
        ++wideRows[y], ++wideColumns[x];
    }
  // 37 N: 120 pixels above the centre, from 99 W (x 80) to 97 W (x 320); a flipped map would
  // put it at row 360.
  ASSERT_EQ(thinRows.size(), 1u);
  EXPECT_EQ(thinRows.begin()->first, 120);
  ASSERT_FALSE(thinColumns.empty());
  EXPECT_NEAR(thinColumns.begin()->first, 80, 1);
  EXPECT_NEAR(thinColumns.rbegin()->first, 319, 1);
  EXPECT_GT(thinColumns.size(), 235u);
  // 96 W: 120 pixels right of the centre, five columns about x 440 (a mirrored map would put it
  // at x 200), from 36 N (row 240) down to 35 N (row 360).
  ASSERT_EQ(wideColumns.size(), 5u);
  EXPECT_EQ(wideColumns.begin()->first, 438);
  EXPECT_EQ(wideColumns.rbegin()->first, 442);
  ASSERT_FALSE(wideRows.empty());
  EXPECT_NEAR(wideRows.begin()->first, 240, 1);
  EXPECT_NEAR(wideRows.rbegin()->first, 360, 1);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, PlacefileLinesJobTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "StandardBackground" : "NoBackground";
                         });

// A custom background (made by ImageMagick) takes its own world file: map pixels are its image
// pixels, one degree each here. Its green block (120 W to 90 W, 50 N to 30 N) and a placefile line
// along 37 N both land where their longitudes and latitudes put them, north up.
class CustomBackgroundJobTest : public ImageJobTest {
protected:
  // Writes the settings record naming the background image and world file.
  void UseBackground(const std::string& Image, const std::string& WorldFile) const {
    sq::TProgramSettings settings = sq::DefaultProgramSettings();
    settings.DefaultBackground = false;
    settings.BackgroundImage = Image;
    settings.BackgroundImageLength = std::uint8_t(Image.size());
    settings.GeoreferenceFile = WorldFile;
    settings.GeoreferenceFileLength = std::uint8_t(WorldFile.size());
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data" / "settings.dat", std::ios::binary)
        << sq::EncodeProgramSettings(settings);
  }
  // A 360 x 180 blue world with the green block, as a PNG.
  std::string MakeImage() const {
    const std::string image = (dir / "world.png").string();
    QProcess convert;
    convert.start("convert", {"-size", "360x180", "xc:rgb(0,0,255)", "-fill", "rgb(0,255,0)",
                              "-draw", "rectangle 60,40 89,59", QString::fromStdString(image)});
    convert.waitForFinished(20000);
    return image;
  }
};

TEST_F(CustomBackgroundJobTest, BackgroundAndPlacefileLandWhereTheirWorldFilePutsThem) {
  const std::string world = (dir / "world.pgw").string();
  std::ofstream(world, std::ios::binary) << "1\r\n0\r\n0\r\n-1\r\n-180\r\n90\r\n";
  UseBackground(MakeImage(), world);
  const auto placefile = dir / "line.txt";
  std::ofstream(placefile) << "Color: 255 0 255\nLine: 1, 0\n37, -99\n37, -97\nEnd:\n";
  // 97 W 36 N in the middle, twenty screen pixels a degree.
  std::ofstream(mapFile, std::ios::binary) << "C-97,36\r\nZ0.05\r\n";
  const std::string output = (dir / "custom.png").string();
  const JobRun run = RunJob(dir, PictureJob(output), "http://127.0.0.1:1", "", {},
                            {"-placefile|" + placefile.string()});
  ASSERT_EQ(run.exitCode, 0) << run.console << run.errors;
  EXPECT_EQ(run.errors.find("Invalid Georeference file"), std::string::npos) << run.errors;
  const QImage image(QString::fromStdString(output));
  ASSERT_EQ(image.size(), QSize(640, 480));
  const auto colour = [&](int X, int Y) { return image.pixel(X, Y) & 0xFFFFFF; };
  // The ground of the 21 x 21 pixels about (X, Y), past outlines and labels.
  const auto ground = [&](int X, int Y) {
    return sqtest::MostFrequentColour(image, QRect(X - 10, Y - 10, 21, 21));
  };
  // Green west of 90 W (x 460) and north of 30 N (y 360); blue east and south of it, and where a
  // flipped image would put the block.
  EXPECT_EQ(ground(300, 300), 0x00FF00u);
  EXPECT_EQ(ground(100, 100), 0x00FF00u);
  EXPECT_EQ(ground(550, 300), 0x0000FFu);
  EXPECT_EQ(ground(300, 420), 0x0000FFu);
  // 37 N from 99 W to 97 W: row 220, columns 280 to 319.
  for (int x = 280; x < 320; ++x)
    EXPECT_EQ(colour(x, 220), 0xFF00FFu) << x;
  EXPECT_NE(colour(300, 219), 0xFF00FFu);
  EXPECT_NE(colour(300, 221), 0xFF00FFu);
  EXPECT_NE(colour(300, 260), 0xFF00FFu);
}

// A world file of four lines lacks its origin: the job reports it and keeps the standard
// background and its georeference.
TEST_F(CustomBackgroundJobTest, WorldFileWithoutItsOriginIsReportedAndTheStandardMapKept) {
  const std::string world = (dir / "short.pgw").string();
  std::ofstream(world, std::ios::binary) << "1\r\n0\r\n0\r\n-1\r\n";
  UseBackground(MakeImage(), world);
  std::ofstream(mapFile, std::ios::binary) << "C-97,36\r\nZ0.05\r\n";
  const std::string output = (dir / "standard.png").string();
  const JobRun run = RunJob(dir, PictureJob(output));
  ASSERT_EQ(run.exitCode, 0) << run.console << run.errors;
  EXPECT_NE(run.errors.find("Invalid Georeference file: " + world), std::string::npos)
      << run.errors;
  const QImage image(QString::fromStdString(output));
  ASSERT_EQ(image.size(), QSize(640, 480));
  EXPECT_NE(image.pixel(300, 300) & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(image.pixel(550, 300) & 0xFFFFFF, 0x0000FFu);
}

// A termination signal while the job waits for a download ends the program within seconds, and
// the job, which wrote no image, reports a failure.
TEST_F(ImageJobTest, TerminatedJobEndsPromptlyAndReportsFailure) {
  sqtest::TempDir served;
  sqtest::FixtureServer server(served.path().string());
  std::atomic<bool> release = false;
  server.server().Get("/radar/Conus/RadarImg/latest_radaronly.gif",
                      [&](const httplib::Request&, httplib::Response&) {
                        while (!release)
                          std::this_thread::sleep_for(std::chrono::milliseconds(50));
                      });
  const std::string settings = ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-0-0.wlayer");
  std::ofstream(mapFile, std::ios::binary) << "-W-0-0\r\n" << settings << "$";
  const std::string output = (dir / "radar.png").string();

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STORMQUILL_SERVICE_BASE", QString::fromStdString(server.baseUrl()));
  env.insert("STORMQUILL_DATA", QString::fromStdString((dir / "data").string() + "/"));
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  program.setProcessEnvironment(env);
  program.start(SQ_PROGRAM_DIR "/Stormquill", {QString::fromStdString(Job(output, 3, 1))});
  ASSERT_TRUE(program.waitForStarted(10000));
  // Terminate once the job is waiting for its layer.
  std::string console;
  for (int wait = 0; wait < 200 && console.find("Waiting for all layers") == std::string::npos;
       ++wait) {
    program.waitForReadyRead(100);
    console += program.readAllStandardOutput().toStdString();
  }
  ASSERT_NE(console.find("Waiting for all layers"), std::string::npos) << console;
  program.terminate();
  const bool ended = program.waitForFinished(10000);
  release = true;
  ASSERT_TRUE(ended);
  EXPECT_EQ(program.exitCode(), 1);
  console += program.readAllStandardOutput().toStdString();
  EXPECT_NE(console.find("Error: The job was ended before it finished"), std::string::npos)
      << console;
  EXPECT_FALSE(std::filesystem::exists(output));
}

// Command-line image jobs run the real program with no display at all, as a script or a
// scheduled task would, and check its console lines, exit status and output file.

#include "foundations/coordinates.h"
#include "mainwindow/program_settings.h"
#include "products/feed_times.h"
#include "products/warning_products.h"
#include "job_run.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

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
                      FormatCase{8, ".pfm", "pfm"}),
    [](const auto& test) { return std::string(test.param.coder) + std::to_string(test.param.index); });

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
  const JobRun run = RunJob(
      dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480", server.baseUrl());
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
    const JobRun run = RunJob(
        dir, "-makegraphic;" + mapFile + ";" + output + ";3;30;1;640;480", server.baseUrl());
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
        "Time,F_Scale,Location,County,State,Lat,Lon,Comments\r\n1830,EF1,Here,A,OK,36.00,-97.00,x\r\n");
  serve("spc/products/outlook/KWNSPTSDY1.txt",
        "... CATEGORICAL ...\n\nSLGT   35009800 37009800 37009600 35009600\n       35009800\n&&\n");
  const std::string layers = std::string(SQ_PROGRAM_DIR) + "/layers/";
  std::ofstream(mapFile, std::ios::binary)
      << "C-97,36\r\nZ0.5\r\n-W-3-1\r\n" << ReadWhole(layers + "W-3-1.wlayer") << "$-W-3-2\r\n"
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
  EXPECT_EQ(pixel(320, 227), (std::array<int, 3>{255, 0, 0})) << "the tornado report's triangle, above the city label";
  const auto west = pixel(320 - degree, 300);
  EXPECT_LT(std::abs(west[0] - 0) + std::abs(west[1] - 139) + std::abs(west[2] - 0), 60)
      << "the SLGT outline's west side: " << west[0] << "," << west[1] << "," << west[2];
}

struct BadAnswerCase {
  const char* name;
  std::string body;  // served as the mosaic; empty: the mosaic redirects to a local file
};

class BadProductJobTest : public ImageJobTest, public ::testing::WithParamInterface<BadAnswerCase> {};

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
  EXPECT_NE(run.console.find("All layers have finished downloading. Proceeding..."),
            std::string::npos);
  EXPECT_EQ(run.console.find("Timeout of"), std::string::npos) << run.console;
  EXPECT_TRUE(std::filesystem::exists(output));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BadProductJobTest,
    ::testing::Values(
        BadAnswerCase{"ErrorPage", "<html><body>Service Unavailable</body></html>"},
        BadAnswerCase{"TruncatedGif",
                      [] {
                        const std::string gif = ReadWhole(SQ_FIXTURES_DIR "/raster/mosaic.gif");
                        return gif.substr(0, gif.size() / 2);
                      }()},
        BadAnswerCase{"HugeGif", std::string("GIF89a\x60\xEA\x60\xEA\x00\x00\x00;", 14)},
        BadAnswerCase{"RedirectToLocalFile", ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ImageJobTest, MissingMapFileFailsWithoutAnImage) {
  const std::string output = (dir / "map.png").string();
  const JobRun run =
      RunJob(dir, "-makegraphic;" + (dir / "absent.qzmap").string() + ";" + output + ";3;30;1");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.console, "Loading layers...\nError: Map file does not exist\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(ImageJobTest, VideoJobEndsWithAnErrorInsteadOfWaiting) {
  const std::string config = (dir / "storm.qzvideoconfig").string();
  std::ofstream(config) << "";
  const JobRun missing = RunJob(dir, "-makevideo;" + (dir / "absent.qzvideoconfig").string() + ";1");
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_EQ(missing.console, "Checking Input File...\nError: Input File does not exist\n");
  const JobRun present = RunJob(dir, "-makevideo;" + config + ";1");
  EXPECT_NE(present.exitCode, 0);
  EXPECT_EQ(present.console, "Checking Input File...\nInput File existent. Initializing...\n"
                             "Error: Video rendering is not available\n");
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

}  // namespace

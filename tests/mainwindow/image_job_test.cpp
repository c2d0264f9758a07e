// Command-line image jobs run the real program with no display at all, as a script or a
// scheduled task would, and check its console lines, exit status and output file.

#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <fstream>

namespace {

struct JobRun {
  int exitCode = -1;
  std::string console;
};

JobRun RunJob(const sqtest::TempDir& dir, const std::string& jobArgument,
             const std::string& serviceBase = "http://127.0.0.1:1") {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STORMQUILL_SERVICE_BASE", QString::fromStdString(serviceBase));
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.insert("STORMQUILL_DATA", QString::fromStdString((dir / "data").string() + "/"));
  program.setProcessEnvironment(env);
  program.start(SQ_PROGRAM_DIR "/Stormquill", {QString::fromStdString(jobArgument)});
  if (!program.waitForFinished(60000))
    return {};
  return {program.exitCode(), program.readAllStandardOutput().toStdString()};
}

// The share of the image's pixels that are exactly the given colour.
double ColourFraction(const std::string& file, const QString& colour) {
  QProcess convert;
  convert.start("convert", {QString::fromStdString(file), "-fill", "black", "+opaque", colour,
                            "-fill", "white", "-opaque", colour, "-format", "%[fx:mean]",
                            "info:"});
  convert.waitForFinished(20000);
  return convert.readAllStandardOutput().toDouble();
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

TEST_F(ImageJobTest, UnwritableOutputFails) {
  const JobRun run = RunJob(dir, Job((dir / "no/such/folder/map.png").string(), 3, 1));
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.console.find("Error: "), std::string::npos);
}

}  // namespace

// Forecast grids end to end in a command-line job: the map file asks for a model item, the
// program waits for the GFS run list, fetches the field from the local model service, decodes it
// with degrib, rasterises it and draws it with its palette.

#include "job_run.h"
#include "model_grid_samples.h"
#include "support/files.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono;

using sqtest::BowlField;
using sqtest::UnitedStatesGrid;

using sqtest::ReadWhole;

std::string Stamp(sys_seconds time) {
  const auto day = floor<days>(time);
  const year_month_day date{day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02ld", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), long(floor<hours>(time - day).count()));
  return text;
}

// The western half at the field's minimum, the eastern half at its maximum, one point missing.
std::string UnitedStatesField() {
  return UnitedStatesGrid([](long row, long column) {
    return row == 3 && column == 3 ? 9999 : column < 18 ? 250 : 300;
  });
}

class ModelJobTest : public testing::Test {
protected:
  void SetUp() override {
    // The production folder lists the last days' runs and each run folder its forecast files.
    const auto now = floor<seconds>(system_clock::now());
    for (int back = -12; back <= 96; back += 6)
      runs += "gfs." + Stamp(floor<hours>(now) - hours(back)) + "/\n";
    server.server().Get("/ftpprd/pub/data/nccf/com/gfs/prod/",
                        [this](const httplib::Request&, httplib::Response& res) {
                          res.set_content(runs, "text/html");
                        });
    server.server().Get(R"(/nomads/pub/data/nccf/com/gfs/prod/gfs\.(\d+)/master/)",
                        [this](const httplib::Request& req, httplib::Response& res) {
                          const bool held = req.matches[1] != runWithoutHourZero;
                          std::string files;
                          for (const char* hour : {"00", "06", "12", "18"})
                            files += std::string("gfs.t") + hour + "z.mastergrb2f" +
                                     (held ? "00" : "03") + "\n";
                          res.set_content(files, "text/html");
                        });
    server.server().Get("/nomads/cgi-bin/filter_gfs_hd.pl",
                        [this](const httplib::Request& req, httplib::Response& res) {
                          std::lock_guard lock(mutex);
                          queries.push_back(req.target);
                          res.set_content(field, "application/octet-stream");
                        });
  }

  // Draws the item of block with its default layer settings, each text of changes replaced by
  // its second.
  sqtest::JobRun RunMap(const std::string& block, const std::string& output,
                        const std::string& view = "C-97,38\r\nZ3.5\r\n",
                        const std::vector<std::pair<std::string, std::string>>& changes = {}) {
    std::string settings =
        ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-" + block + ".wlayer");
    for (const auto& [from, to] : changes) {
      const auto at = settings.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos)
        settings.replace(at, from.size(), to);
    }
    std::ofstream(mapFile, std::ios::binary) << view << "-W-" << block << "\r\n" << settings << "$";
    return sqtest::RunJob(dir, "-makegraphic;" + mapFile + ";" + output + ";3;40;1;640;480",
                          server.baseUrl());
  }

  sqtest::TempDir dir;
  sqtest::TempDir served;
  sqtest::FixtureServer server{served.path().string()};
  std::string mapFile = (dir / "model.qzmap").string();
  std::string field = UnitedStatesField();
  std::string runs;                // the production folder listing
  std::string runWithoutHourZero;  // the stamp of a run whose folder lacks hour 0 so far
  std::mutex mutex;
  std::vector<std::string> queries;
};

// The "Air Temperature" palette spread over the field's range: its first colour (black) at the
// minimum, its last at the maximum.
TEST_F(ModelJobTest, GfsFieldIsDrawnInItsPaletteColours) {
  const std::string output = (dir / "gfs.png").string();
  const sqtest::JobRun run = RunMap("10-1", output);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("1 layers loaded"), std::string::npos) << run.console;
  EXPECT_EQ(run.console.find("Timeout"), std::string::npos) << run.console;
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_NE(queries[0].find("file=gfs.t"), std::string::npos) << queries[0];
  EXPECT_NE(queries[0].find("&lev_2_m_above_ground=on&var_TMP=on&subregion=&leftlon=-121.554"),
            std::string::npos)
      << queries[0];
  EXPECT_GT(sqtest::ColourFraction(output, "rgb(90,13,104)"), 0.2);
  EXPECT_GT(sqtest::ColourFraction(output, "rgb(0,0,0)"), 0.2);
}

// The lookup between the palette's stops blends: a field whose middle third lies halfway between
// its extremes draws that third in a blend of the "Air Temperature" stops at 51 and 53 (the
// middle of the palette's range, 52.5), not in the colour of either stop.
TEST_F(ModelJobTest, FieldBetweenItsExtremesTakesTheBlendedPaletteColour) {
  field = UnitedStatesGrid([](long, long column) {
    return column < 12 ? 250 : column < 24 ? 275 : 300;
  });
  const std::string output = (dir / "thirds.png").string();
  const sqtest::JobRun run = RunMap("10-1", output);
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const QImage image(QString::fromStdString(output));
  ASSERT_EQ(image.size(), QSize(640, 480));
  // The middle third spans about 106 W to 84 W; the most frequent colour around 95 W, 38 N.
  const QRgb seen = sqtest::MostFrequentColour(image, QRect(344, 200, 20, 80));
  // Stop 51 is (8, 170, 26), stop 53 (70, 197, 11): each channel part of the way between them,
  // the same part for red and green.
  const double red = (qRed(seen) - 8) / 62.0, green = (qGreen(seen) - 170) / 27.0;
  const double blue = (26 - qBlue(seen)) / 15.0;
  EXPECT_GT(red, 0.5) << qRed(seen) << "," << qGreen(seen) << "," << qBlue(seen);
  EXPECT_LT(red, 1.0);
  EXPECT_NEAR(green, red, 0.1);
  EXPECT_NEAR(blue, red, 0.15);
}

// A loop of three forecast hours with fluid contours draws the contour shader's lines in the
// contour colour (pure green) where the field steps from its minimum to its maximum, and no fill.
TEST_F(ModelJobTest, FluidContoursOfAModelLoopAreDrawnInAHiddenJob) {
  const std::string output = (dir / "contours.png").string();
  const sqtest::JobRun run = RunMap("11-1", output, "C-97,38\r\nZ3.5\r\n",
                                    {{"0|timeIdx|0", "0|timeIdx|2"},
                                     {"4|singleframe|-1", "4|singleframe|0"},
                                     {"4|contourFluidAnimation|0", "4|contourFluidAnimation|-1"},
                                     {"3|contourColor|16777215", "3|contourColor|65280"}});
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("1 layers loaded"), std::string::npos) << run.console;
  EXPECT_GE(queries.size(), 2u);
  EXPECT_GT(sqtest::ColourFraction(output, "rgb(0,255,0)"), 0.002);
  EXPECT_EQ(sqtest::ColourFraction(output, "rgb(90,13,104)"), 0.0);
}

// A loop reads each decoded frame once: the cache keeps the downloaded grids and the first
// file's metadata, not the decoded data nor the later frames' metadata.
TEST_F(ModelJobTest, ModelLoopLeavesOnlyItsGridsAndFirstMetadataInTheCache) {
  const std::string output = (dir / "loop.png").string();
  const sqtest::JobRun run =
      RunMap("10-1", output, "C-97,38\r\nZ3.5\r\n",
             {{"0|timeIdx|0", "0|timeIdx|2"}, {"4|singleframe|-1", "4|singleframe|0"}});
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("1 layers loaded"), std::string::npos) << run.console;
  const std::filesystem::path cache = dir / "data" / "map_cache";
  for (const char* kept :
       {"model/gfs/grid0.bin", "model/gfs/grid1.bin", "model/gfs/grid2.bin", "gribmeta.txt"})
    EXPECT_TRUE(std::filesystem::exists(cache / kept)) << kept;
  for (const char* removed : {"gribdata.dat", "gribmeta1.txt", "gribmeta2.txt"})
    EXPECT_FALSE(std::filesystem::exists(cache / removed)) << removed;
}

// A single forecast hour draws the traced contour lines, rings around the bowl's middle, in the
// contour colour, and no fill.
TEST_F(ModelJobTest, TracedContoursOfAModelFieldAreDrawnInAHiddenJob) {
  field = BowlField();
  const std::string output = (dir / "traced.png").string();
  const sqtest::JobRun run = RunMap("11-1", output, "C-97,38\r\nZ3.5\r\n",
                                    {{"3|contourColor|16777215", "3|contourColor|65280"}});
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("1 layers loaded"), std::string::npos) << run.console;
  EXPECT_GT(sqtest::ColourFraction(output, "rgb(0,255,0)"), 0.002);
  EXPECT_EQ(sqtest::ColourFraction(output, "rgb(90,13,104)"), 0.0);
}

// The share of the colour's pixels of the image that lie left of its middle column and above
// its middle row.
double ColourInUpperLeft(const std::string& File, QRgb Colour) {
  const QImage image(QString::fromStdString(File));
  long inside = 0, all = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) {
        ++all;
        inside += x < image.width() / 2 && y < image.height() / 2;
      }
  return all ? double(inside) / double(all) : 0;
}

// A field that is low only in its north-western block (north of about 46 degrees, west of about
// 113 degrees west) is ringed by its traced line there: in the upper left of a view centred on
// 97 degrees west, not mirrored east or south.
TEST_F(ModelJobTest, TracedContoursLieWhereTheFieldChanges) {
  field = UnitedStatesGrid([](long row, long column) { return row < 5 && column < 9 ? 250 : 300; });
  const std::string output = (dir / "corner.png").string();
  const sqtest::JobRun run = RunMap("11-1", output, "C-97,38\r\nZ3.5\r\n",
                                    {{"3|contourColor|16777215", "3|contourColor|65280"}});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_GT(sqtest::ColourFraction(output, "rgb(0,255,0)"), 0.0005);
  EXPECT_GT(ColourInUpperLeft(output, qRgb(0, 255, 0)), 0.95);
}

// "Latest" is the newest listed run when its folder holds the file of the forecast hour the
// request uses (hour 0 here), else the run before it; the hours the model bar shows for another
// model play no part.
TEST_F(ModelJobTest, LatestRunIsTheNewestRunHoldingTheRequestedHour) {
  const auto now = floor<seconds>(system_clock::now());
  const auto newest =
      floor<days>(now) + hours(floor<hours>(now - floor<days>(now)).count() / 6 * 6);
  runs.clear();
  for (int back = 0; back <= 96; back += 6)
    runs += "gfs." + Stamp(newest - hours(back)) + "/\n";
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held);
    runWithoutHourZero = held ? "" : Stamp(newest);
    queries.clear();
    const sqtest::JobRun run = RunMap("10-1", (dir / "latest.png").string());
    EXPECT_EQ(run.exitCode, 0) << run.console;
    ASSERT_EQ(queries.size(), 1u) << run.console;
    const std::string wanted = "&dir=%2Fgfs." + Stamp(held ? newest : newest - hours(6));
    EXPECT_NE(queries[0].find(wanted), std::string::npos) << queries[0];
  }
}

// A decoder that cannot read the download fails the layer: the job names it and draws nothing
// in its place.
TEST_F(ModelJobTest, TruncatedDownloadFailsTheLayer) {
  field.resize(field.size() / 2);
  const std::string output = (dir / "bad.png").string();
  const sqtest::JobRun run = RunMap("10-1", output);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("Error: Layer GFS Model Data failed to load: Decoder failed"),
            std::string::npos)
      << run.console;
  EXPECT_EQ(sqtest::ColourFraction(output, "rgb(90,13,104)"), 0.0);
}

// A global wave height file of 5 m everywhere on 5-degree rows from FirstLatitude down to
// LastLatitude (one point missing), served where the item fetches it.
void ServeWaveHeights(const std::filesystem::path& Served, double FirstLatitude,
                      double LastLatitude) {
  sqtest::GribSample sample;
  sample.Nx = 72;
  sample.Ny = long(std::lround((FirstLatitude - LastLatitude) / 5)) + 1;
  sample.FirstLatitude = FirstLatitude;
  sample.LastLatitude = LastLatitude;
  sample.FirstLongitude = 0;
  sample.LastLongitude = 355;
  sample.Values.assign(std::size_t(sample.Nx * sample.Ny), 5.0);
  sample.Values[100] = 9999;
  const auto wave =
      Served / "polar/pub/waves/develop/multi_1.latest_run/multi_1.glo_30mext.HTSGW.grb2";
  std::filesystem::create_directories(wave.parent_path());
  std::ofstream(wave, std::ios::binary) << sqtest::EncodeGribMessage(sample);
}

// The share of the image rows From..To (a fraction of the height each) that is the colour.
double RowsColourFraction(const std::string& File, double From, double To, QRgb Colour) {
  const QImage image(QString::fromStdString(File));
  const int first = int(From * image.height()), last = int(To * image.height());
  long matching = 0, all = 0;
  for (int y = first; y < last; ++y)
    for (int x = 0; x < image.width(); ++x, ++all)
      matching += (image.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF);
  return all ? double(matching) / double(all) : 0;
}

// A wave height grid of 5 m is drawn over the ocean in the "Wave Height" palette's colour of
// level 50.
TEST_F(ModelJobTest, WaveHeightGridIsDrawnInItsPalette) {
  ServeWaveHeights(served.path(), 75, -75);
  const std::string output = (dir / "waves.png").string();
  const sqtest::JobRun run = RunMap("5-1", output, "C-40,30\r\nZ3.5\r\n");
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("1 layers loaded"), std::string::npos) << run.console;
  EXPECT_GT(sqtest::ColourFraction(output, "rgb(255,255,0)"), 0.5);
}

// A wave grid that stops short of the South Pole ends half a row beyond its last row, at 77.5
// degrees south: in a view from 56 to 84 degrees south the map below that stays uncovered
// instead of the rows being stretched down to the pole.
TEST_F(ModelJobTest, WaveGridRowsKeepTheirLatitudes) {
  ServeWaveHeights(served.path(), 90, -75);
  const std::string output = (dir / "south.png").string();
  const sqtest::JobRun run = RunMap("5-1", output, "C-40,-70\r\nZ3.5\r\n");
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_GT(RowsColourFraction(output, 0, 0.3, qRgb(255, 255, 0)), 0.5);
  EXPECT_LT(RowsColourFraction(output, 0.8, 1, qRgb(255, 255, 0)), 0.02);
}

}  // namespace

// The marine grids end to end in a command-line job: each item's GRIB2 file, written by ecCodes
// in the order the service stores it (and in the other scan orders a file may use), holds a
// patch of high values on a low field; the job draws it and the picture shows the patch at its
// latitude and longitude, not where turned-over rows, mirrored columns or a half-turned globe
// would put it.

#include "degrib/grib_samples.h"
#include "job_run.h"
#include "support/files.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The job's view: centred on 0°N 0°E, zoomed out as far as a map file allows, 240° wide and
// 180° high: it shows every patch, and every wrong place of it, when the patch's middle lies
// 60° or more from the prime meridian.
constexpr int kWidth = 800, kHeight = 600;
constexpr double kScale = 18;  // map units (1/60 degree) per pixel
constexpr double kPixelsPerDegree = 60 / kScale;

// The pixel of the job's picture at a latitude and longitude.
QPoint PixelAt(double Latitude, double Longitude) {
  return {int(std::lround(kWidth / 2.0 + Longitude * kPixelsPerDegree)),
          int(std::lround(kHeight / 2.0 - Latitude * kPixelsPerDegree))};
}

// A patch: the rectangle of points that hold the high value.
struct Patch {
  double South, North, West, East;
  double MiddleLatitude() const { return (South + North) / 2; }
  double MiddleLongitude() const { return (West + East) / 2; }
};

// The warm water off the coast of the south-eastern United States.
constexpr Patch kPatch{25, 35, -80, -60};

struct MarineCase {
  const char* Name;
  int Item;
  std::string Path;  // where the service keeps the file, under its service's name
  double Low, High;  // the field's value, and the patch's
  double FirstLatitude, LastLatitude;
  double FirstLongitude;  // 0 or 180 (-180)
};

constexpr double kSpacing = 2.5;
// How the services store their grids: rows from the north, longitudes from 0° eastwards. The
// sea-surface analysis covers the globe, the wave model stops at 77.5° south.
constexpr double kSstNorth = 88.75, kSstSouth = -88.75, kWaveNorth = 90, kWaveSouth = -77.5;
const char* const kSstPath = "ftpprd/pub/data/nccf/com/gfs/prod/sst.any/rtgssthr_grb_0.5.grib2";
const char* const kWavePath = "polar/pub/waves/develop/multi_1.latest_run/multi_1.glo_30mext.";

void PrintTo(const MarineCase& Case, std::ostream* Out) { *Out << Case.Name; }

std::string WavePath(const char* Element) { return std::string(kWavePath) + Element + ".grb2"; }

// A global field of Low with High inside the patch, on a grid of kSpacing degrees.
std::string MarineGrid(const MarineCase& Case) {
  sqtest::GribSample sample;
  sample.Nx = long(std::lround(360 / kSpacing));
  sample.Ny = long(std::lround(std::abs(Case.FirstLatitude - Case.LastLatitude) / kSpacing)) + 1;
  sample.FirstLatitude = Case.FirstLatitude;
  sample.LastLatitude = Case.LastLatitude;
  sample.FirstLongitude = Case.FirstLongitude;
  sample.LastLongitude = std::fmod(Case.FirstLongitude + 360 - kSpacing, 360);
  const double rowStep = Case.FirstLatitude > Case.LastLatitude ? -kSpacing : kSpacing;
  for (long row = 0; row < sample.Ny; ++row) {
    const double latitude = Case.FirstLatitude + rowStep * double(row);
    for (long column = 0; column < sample.Nx; ++column) {
      double longitude = std::fmod(Case.FirstLongitude + kSpacing * double(column), 360);
      if (longitude >= 180)
        longitude -= 360;
      const bool inside = latitude >= kPatch.South && latitude <= kPatch.North &&
                          longitude >= kPatch.West && longitude <= kPatch.East;
      sample.Values.push_back(inside ? Case.High : Case.Low);
    }
  }
  return sqtest::EncodeGribMessage(sample);
}

class MarinePlacesJobTest : public testing::Test {
protected:
  void SetUp() override {
    // The sea-surface analysis is asked for in yesterday's folder: any day's folder serves it.
    server.server().Get(R"(/ftpprd/pub/data/nccf/com/gfs/prod/sst\.\d{8}/rtgssthr_grb_0\.5\.grib2)",
                        [this](const httplib::Request&, httplib::Response& res) {
                          res.set_content(sqtest::ReadWhole((served / kSstPath).string()),
                                          "application/octet-stream");
                        });
  }

  // Draws the item with its default layer settings into Output.
  sqtest::JobRun Run(int Item, const std::string& Output) {
    const std::string block = "5-" + std::to_string(Item);
    const std::string settings =
        sqtest::ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-" + block + ".wlayer");
    const std::string mapFile = (dir / "marine.qzmap").string();
    std::ofstream(mapFile, std::ios::binary)
        << "C0,0\r\nZ" << kScale << "\r\n-W-" << block << "\r\n"
        << settings << "$";
    return sqtest::RunJob(dir,
                          "-makegraphic;" + mapFile + ";" + Output + ";3;40;1;" +
                              std::to_string(kWidth) + ";" + std::to_string(kHeight),
                          server.baseUrl());
  }

  sqtest::TempDir dir;
  sqtest::TempDir served;
  sqtest::FixtureServer server{served.path().string()};
};

// The job's picture shows the patch in its own colour at its middle, unlike the field around
// it, and not where turned-over rows, mirrored columns or a shifted globe would put it.
void ExpectPatchInPlace(const sqtest::JobRun& Run, const std::string& Output, const Patch& Where) {
  ASSERT_EQ(Run.exitCode, 0) << Run.console;
  ASSERT_NE(Run.console.find("1 layers loaded"), std::string::npos) << Run.console;
  const QImage picture(QString::fromStdString(Output));
  ASSERT_EQ(picture.size(), QSize(kWidth, kHeight));
  const double latitude = Where.MiddleLatitude(), longitude = Where.MiddleLongitude();
  const QRgb patch = picture.pixel(PixelAt(latitude, longitude));
  // The open ocean far from the patch and from its wrong places shows the field's low value.
  const QRgb field = picture.pixel(PixelAt(-5, -25));
  ASSERT_NE(patch, field) << "the patch is not drawn at its place";
  struct Wrong {
    const char* Why;
    double Latitude, Longitude;
  };
  for (const Wrong& wrong : {Wrong{"rows turned over", -latitude, longitude},
                             Wrong{"columns mirrored", latitude, -longitude},
                             Wrong{"turned half round", -latitude, -longitude},
                             Wrong{"shifted half a globe", latitude, longitude + 180}}) {
    const QPoint pixel = PixelAt(wrong.Latitude, std::remainder(wrong.Longitude, 360));
    ASSERT_TRUE(picture.rect().contains(pixel)) << wrong.Why;
    EXPECT_NE(picture.pixel(pixel), patch) << wrong.Why;
  }
}

class MarineGridPlacesJobTest : public MarinePlacesJobTest,
                                public testing::WithParamInterface<MarineCase> {};

TEST_P(MarineGridPlacesJobTest, PatchIsDrawnAtItsLatitudeAndLongitude) {
  const MarineCase& marine = GetParam();
  const std::filesystem::path file = served / marine.Path;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << MarineGrid(marine);
  const std::string output = (dir / "marine.png").string();
  ExpectPatchInPlace(Run(marine.Item, output), output, kPatch);
}

INSTANTIATE_TEST_SUITE_P(
    MarineItems, MarineGridPlacesJobTest,
    testing::Values(
        MarineCase{"SeaSurfaceTemperature", 0, kSstPath, 275, 300, kSstNorth, kSstSouth, 0},
        MarineCase{"SeaSurfaceTemperatureRowsFromSouth", 0, kSstPath, 275, 300, kSstSouth,
                   kSstNorth, 0},
        MarineCase{"SeaSurfaceTemperatureFromMinus180", 0, kSstPath, 275, 300, kSstNorth, kSstSouth,
                   180},
        MarineCase{"WaveHeight", 1, WavePath("HTSGW"), 1, 8, kWaveNorth, kWaveSouth, 0},
        MarineCase{"WaveHeightRowsFromSouth", 1, WavePath("HTSGW"), 1, 8, kWaveSouth, kWaveNorth,
                   0},
        MarineCase{"MeanWavePeriod", 2, WavePath("WVPER"), 2, 9, kWaveNorth, kWaveSouth, 0},
        MarineCase{"PeakWavePeriod", 3, WavePath("PERPW"), 2, 9, kWaveNorth, kWaveSouth, 0},
        MarineCase{"OceanWinds", 4, WavePath("WIND"), 2, 30, kWaveNorth, kWaveSouth, 0}),
    [](const testing::TestParamInfo<MarineCase>& Info) { return std::string(Info.param.Name); });

}  // namespace

// The sea-ice picture: 5-minute pixels from 0° eastwards and from the North Pole down, made by
// ImageMagick, with an ice patch over Labrador.
TEST_F(MarinePlacesJobTest, SeaIcePatchIsDrawnAtItsLatitudeAndLongitude) {
  constexpr Patch ice{45, 60, -80, -60};
  constexpr double kPixels = 12;  // per degree
  const auto column = [&](double Longitude) {
    return std::to_string(int((Longitude + 360) * kPixels));
  };
  const auto row = [&](double Latitude) { return std::to_string(int((90 - Latitude) * kPixels)); };
  const std::filesystem::path gif = served / "polar/seaice/hires/global5min.gif";
  std::filesystem::create_directories(gif.parent_path());
  QProcess convert;
  convert.start("convert",
                {"-size", "4320x2160", "xc:rgb(0,0,0)", "-fill", "rgb(60,60,60)", "-draw",
                 QString::fromStdString("rectangle " + column(ice.West) + "," + row(ice.North) +
                                        " " + column(ice.East) + "," + row(ice.South)),
                 QString::fromStdString(gif.string())});
  ASSERT_TRUE(convert.waitForFinished(60000));
  ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
  const std::string output = (dir / "seaice.png").string();
  ExpectPatchInPlace(Run(5, output), output, ice);
}

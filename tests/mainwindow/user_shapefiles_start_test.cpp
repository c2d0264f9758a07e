// The user's shapefiles named in shapefiles.dat load with the program, in its window and in a
// command-line job, and draw on its map, coloured per dBase attribute by their style file and
// left out above its view height limits. The shapefile is made by GDAL's ogr2ogr from
// GeoJSON, and the list file is written here from its record layout, not by the program.

#include "engine/map_overlays.h"
#include "engine/map_view.h"
#include "engine/render.h"
#include "foundations/coordinates.h"
#include "mainwindow/map.h"

#include "job_run.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace sq {
namespace {

namespace fs = std::filesystem;

// A square outline of 4 degrees with its west edge at West and its south edge at South.
std::string SquareFeature(const std::string& State, int West, int South) {
  const auto corner = [](int X, int Y) {
    return "[" + std::to_string(X) + "," + std::to_string(Y) + "]";
  };
  return R"({"type":"Feature","properties":{"STATE_NAME":")" + State +
         R"("},"geometry":{"type":"Polygon","coordinates":[[)" + corner(West, South) + "," +
         corner(West, South + 4) + "," + corner(West + 4, South + 4) + "," +
         corner(West + 4, South) + "," + corner(West, South) + "]]}}";
}

// One record of shapefiles.dat: the path and the style file as zero-filled 1,024-character
// arrays, their lengths (32-bit, little-endian), the visibility byte and three filler bytes.
std::string ShapefileRecord(const std::string& Path, const std::string& Style) {
  std::string record(2060, '\0');
  record.replace(0, Path.size(), Path);
  record.replace(1024, Style.size(), Style);
  for (int i = 0; i < 4; ++i) {
    record[std::size_t(2048 + i)] = char((Path.size() >> (8 * i)) & 0xFF);
    record[std::size_t(2052 + i)] = char((Style.size() >> (8 * i)) & 0xFF);
  }
  record[2056] = 1;
  return record;
}

// Texas (red while the view is at most TexasViewHeight nautical miles high) and Ohio (blue at
// every height) as squares in one shapefile in Folder, and the list file there naming it with
// its style file.
void WriteListedShapefile(const fs::path& Folder, int TexasViewHeight) {
  const fs::path source = Folder / "states.geojson", shapefile = Folder / "states.shp",
                 style = Folder / "states.style";
  std::ofstream(source, std::ios::binary)
      << R"({"type":"FeatureCollection","features":[)" << SquareFeature("Texas", -100, 30) << ","
      << SquareFeature("Ohio", -84, 38) << "]}";
  const std::string command = "ogr2ogr -f \"ESRI Shapefile\" \"" + shapefile.string() + "\" \"" +
                              source.string() + "\" 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ofstream(style, std::ios::binary) << "; states by name\r\n"
                                            "STATUS: on\r\n"
                                            "COLOR: \"STATE_NAME\" \"Texas\" "
                                         << TexasViewHeight
                                         << " 255 0 0\r\n"
                                            "COLOR: \"STATE_NAME\" \"Ohio\" 0 0 0 255\r\n";
  std::ofstream(Folder / "shapefiles.dat", std::ios::binary)
      << ShapefileRecord(shapefile.string(), style.string());
}

// Before start-up, in the program's per-machine data folder, with a limit of 500.
void WriteListedShapefile() { WriteListedShapefile(std::getenv("STORMQUILL_DATA"), 500); }

class UserShapefilesStartTest : public ::testing::Test {
protected:
  void SetUp() override {
    run = sqtest::ProgramRun::Get({}, WriteListedShapefile);
    if (!run)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    MapOverlayState.ShowCityLabels = false;  // names would lie over the pixels read
  }

  // Pixels of exactly Colour within 6 pixels of the panel point where (Longitude, Latitude)
  // lies, in a frame centred on that point with a view ViewHeight nautical miles high.
  static int PixelsNear(double Longitude, double Latitude, double ViewHeight, QRgb Colour) {
    const TMapPoint centre = GeoToMap(Longitude, Latitude);
    MapView.MapScale = ScaleByViewHeight(ViewHeight);
    MapView.ViewCenterX = centre.X;
    MapView.ViewCenterY = -centre.Y;
    const QImage frame = sqtest::ProgramRun::Frame();
    int count = 0;
    for (int y = frame.height() / 2 - 6; y <= frame.height() / 2 + 6; ++y)
      for (int x = frame.width() / 2 - 6; x <= frame.width() / 2 + 6; ++x)
        count += (frame.pixel(x, y) & 0xFFFFFFu) == (Colour & 0xFFFFFFu);
    return count;
  }

  sqtest::ProgramRun* run = nullptr;
};

TEST_F(UserShapefilesStartTest, ListedShapefileDrawsInItsStyleColoursWithItsViewHeightLimit) {
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
  // The west edges of the two squares, close up: Texas red, Ohio blue.
  EXPECT_GT(PixelsNear(-100, 32, 300, red), 0);
  EXPECT_GT(PixelsNear(-84, 40, 300, blue), 0);
  // Where a map upside down would put them: nothing of either.
  EXPECT_EQ(PixelsNear(-100, -32, 300, red), 0);
  EXPECT_EQ(PixelsNear(-84, -40, 300, blue), 0);
  // Higher than 500 nautical miles Texas is left out; Ohio has no limit.
  EXPECT_EQ(PixelsNear(-100, 32, 1500, red), 0);
  EXPECT_GT(PixelsNear(-84, 40, 1500, blue), 0);
}

}  // namespace
}  // namespace sq

namespace sq {
namespace {

// A command-line job with no display reads the list as the window does: with the default view
// about 1,500 nautical miles high, Texas is drawn under a limit of 2,000 and left out under one
// of 1,000; Ohio is drawn in both.
TEST(UserShapefilesJob, AJobDrawsAListedShapefileWithinItsViewHeightLimit) {
  for (const int limit : {2000, 1000}) {
    const sqtest::TempDir dir;
    fs::create_directories(dir / "data");
    WriteListedShapefile(dir / "data", limit);
    const std::string map = (dir / "empty.qzmap").string(), output = (dir / "map.png").string();
    std::ofstream(map) << "";
    ASSERT_EQ(
        sqtest::RunJob(dir, "-makegraphic;" + map + ";" + output + ";3;30;0;800;600").exitCode, 0);
    if (limit == 2000)
      EXPECT_GT(sqtest::ColourFraction(output, "red"), 0) << "limit " << limit;
    else
      EXPECT_EQ(sqtest::ColourFraction(output, "red"), 0) << "limit " << limit;
    EXPECT_GT(sqtest::ColourFraction(output, "blue"), 0) << "limit " << limit;
  }
}

}  // namespace
}  // namespace sq

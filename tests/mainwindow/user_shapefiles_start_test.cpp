// The user's shapefiles named in shapefiles.dat load with the program and draw on its map,
// coloured per dBase attribute by their style file. The shapefile is made by GDAL's ogr2ogr from
// GeoJSON, and the list file is written here from its record layout, not by the program.

#include "engine/map_overlays.h"
#include "engine/render.h"
#include "foundations/coordinates.h"
#include "mainwindow/map.h"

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

// Before start-up: Texas (red while the view is at most 500 nautical miles high) and Ohio (blue
// at every height) as squares in one shapefile, and the list naming it with its style file.
void WriteListedShapefile() {
  const fs::path data = std::getenv("STORMQUILL_DATA");
  const fs::path source = data / "states.geojson", shapefile = data / "states.shp",
                 style = data / "states.style";
  std::ofstream(source, std::ios::binary)
      << R"({"type":"FeatureCollection","features":[)" << SquareFeature("Texas", -100, 30) << ","
      << SquareFeature("Ohio", -84, 38) << "]}";
  const std::string command = "ogr2ogr -f \"ESRI Shapefile\" \"" + shapefile.string() + "\" \"" +
                              source.string() + "\" 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ofstream(style, std::ios::binary) << "; states by name\r\n"
                                            "STATUS: on\r\n"
                                            "COLOR: \"STATE_NAME\" \"Texas\" 500 255 0 0\r\n"
                                            "COLOR: \"STATE_NAME\" \"Ohio\" 0 0 0 255\r\n";
  std::ofstream(data / "shapefiles.dat", std::ios::binary)
      << ShapefileRecord(shapefile.string(), style.string());
}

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
    RenderState.MapScale = ScaleByViewHeight(ViewHeight);
    RenderState.ViewCenterX = centre.X;
    RenderState.ViewCenterY = -centre.Y;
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

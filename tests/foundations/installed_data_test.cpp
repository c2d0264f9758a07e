// Checks the installed data that the generator writes into the program folder.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/map_data.h"

namespace sq {
namespace {

// SQ_PROGRAM_DIR is a macro that the build has to supply. kBackground is built from this path at
// start-up, and constants of one source are initialised from top to bottom, so this one must stay
// above it.
const std::filesystem::path kMapCache =
    std::filesystem::path(SQ_PROGRAM_DIR) / "data" / "map_cache";

using Ring = std::vector<TMapPoint2D>;

// A strict reader of the outline cache format: the shape count, then per shape its index, its
// point count and longitude/latitude lines. Returns nothing when the file breaks the format.
std::optional<std::vector<Ring>> ReadOutlineCache(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // Takes one number per line and insists on CRLF: getline removes the line feed, and the carriage
  // return must then be the last character. Gives false at the end of the input as well as for a
  // bad line.
  auto next = [&](double& value) {
    if (!std::getline(in, line) || line.empty() || line.back() != '\r')
      return false;
    line.pop_back();
    std::size_t used = 0;
    // stod throws when no number begins the text or when it is out of range, but it accepts
    // trailing junk. For "12x" it uses 2 of 3 characters, so the comparison of used with the
    // length is what rejects it.
    try {
      value = std::stod(line, &used);
    } catch (const std::exception&) {
      return false;
    }
    return used == line.size();
  };
  double count = 0;
  if (!next(count) || count < 0)
    return std::nullopt;
  // The shapes exist from the start and are empty, so records may come in any order. A shape
  // without a record stays empty, which the test of the installed caches looks for; a repeated
  // index overwrites the earlier ring.
  std::vector<Ring> shapes(static_cast<std::size_t>(count));
  double index = 0;
  while (next(index)) {
    double points = 0;
    // The order counts: the index is checked before it is used as a subscript, and next(points)
    // moves on to the line with the point count.
    if (index < 0 || index >= count || !next(points) || points < 1)
      return std::nullopt;
    Ring& ring = shapes[static_cast<std::size_t>(index)];
    ring.resize(static_cast<std::size_t>(points));
    for (TMapPoint2D& p : ring) {
      // Longitude comes first in the file, and || evaluates from left to right, so X is read
      // before Y and the ranges are tested only after both were read.
      if (!next(p.X) || !next(p.Y) || std::abs(p.X) > 180 || std::abs(p.Y) > 90) {
        return std::nullopt;
      }
    }
  }
  // After the last record getline runs into the end and sets eof. A malformed line that ends in a
  // line feed also stops the loop but leaves eof unset, which tells the two apart.
  if (!in.eof())
    return std::nullopt;
  return shapes;
}

// Even-odd rule: a ray from the point towards larger x turns inside over at each edge it crosses.
// In the square (0,0), (2,0), (2,2), (0,2) the point (1,1) crosses just the edge at x = 2 and is
// inside. j trails i and begins at the last point, so the closing edge counts without a repeated
// first point. An empty ring never enters the loop and gives false.
bool Contains(const Ring& ring, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    // The strict comparison on both ends lets a vertex shared by two edges count correctly and
    // leaves out horizontal edges, so the division below never has a zero divisor.
    if ((ring[i].Y > y) != (ring[j].Y > y) &&
        x < (ring[j].X - ring[i].X) * (y - ring[i].Y) / (ring[j].Y - ring[i].Y) + ring[i].X) {
      inside = !inside;
    }
  }
  return inside;
}

struct CountyPart {
  // Decides how Vertices form triangles: 4 takes them in separate threes, 5 makes one of each
  // three neighbours, and 6 shares the first vertex among them all.
  int Kind = 0;
  std::vector<TMapPoint2D> Vertices;
};

// The parts of a county file: (x, y) double records, a record with x = 0 ends a part and
// names its primitive type.
std::vector<CountyPart> ReadCountyFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // One part is always open. An end record closes it and opens the next, so an open part without a
  // type remains after the last record and is removed at the end. A file that can't be opened
  // therefore gives an empty list, and vertices behind the final end record are dropped.
  std::vector<CountyPart> parts(1);
  double record[2];
  while (in.read(reinterpret_cast<char*>(record), sizeof record)) {
    // Any x that rounds to 0 ends the part. The x values are longitudes of counties, far from 0,
    // so no vertex is taken for an end record.
    if (std::lround(record[0]) == 0) {
      parts.back().Kind = static_cast<int>(std::lround(record[1]));
      parts.emplace_back();
    } else {
      parts.back().Vertices.push_back({record[0], record[1]});
    }
  }
  parts.pop_back();
  return parts;
}

// The centre of every triangle of a county file, whatever the primitive type.
std::vector<TMapPoint2D> TriangleCentres(const std::vector<CountyPart>& parts) {
  std::vector<TMapPoint2D> centres;
  for (const CountyPart& part : parts) {
    const auto& v = part.Vertices;
    // Written as k + 2 < size because size() - 2 would wrap around for fewer than two vertices.
    // Six vertices of type 4 give k = 0 and 3, two triangles; as a strip or fan they give k = 0 to
    // 3, four triangles.
    for (std::size_t k = 0; k + 2 < v.size(); k += part.Kind == 4 ? 3 : 1) {
      // In a fan the triangle at k = 1 has the corners 0, 2 and 3. The alternating direction of a
      // strip needs no care here, since the mean is the same in whatever order the corners come.
      const TMapPoint2D& a = part.Kind == 6 ? v[0] : v[k];
      centres.push_back({(a.X + v[k + 1].X + v[k + 2].X) / 3, (a.Y + v[k + 1].Y + v[k + 2].Y) / 3});
    }
  }
  return centres;
}

std::filesystem::path CountyFile(int code) {
  char name[16];
  // Pads with leading zeros: code 6001 gives "06001.wcounty", 13 characters that fit the buffer
  // with their terminator.
  std::snprintf(name, sizeof name, "%05d.wcounty", code);
  return kMapCache / "counties" / name;
}

TEST(OutlineCacheTest, EveryInstalledCacheReadsAndFillsEveryShape) {
  for (const char* name :
       {"counties.wshp", "dcounties.wshp", "fdstates.wshp", "roads.wshp", "world.wshp"}) {
    const auto shapes = ReadOutlineCache(kMapCache / name);
    // A fatal check, since the loop below dereferences the optional.
    ASSERT_TRUE(shapes) << name;
    for (const Ring& ring : *shapes)
      EXPECT_FALSE(ring.empty()) << name;
    // The roads may have no shape at all, but a shape that is announced there still needs its
    // points.
    if (std::strcmp(name, "roads.wshp") != 0) {
      EXPECT_FALSE(shapes->empty()) << name;
    }
  }
}

TEST(OutlineCacheTest, ReaderRejectsBrokenFiles) {
  const auto dir = std::filesystem::temp_directory_path() / "sq_outline_reader_test";
  std::filesystem::create_directories(dir);
  // The first row is the valid form: one shape, index 0, one point at -100, 40. The others each
  // break one rule of it.
  const std::pair<const char*, bool> cases[] = {
      {"1\r\n0\r\n1\r\n-100\r\n40\r\n", true},
      {"1\r\n1\r\n1\r\n-100\r\n40\r\n", false},  // index outside the shape count
      {"1\r\n0\r\n2\r\n-100\r\n40\r\n", false},  // points missing at the end
      {"1\r\n0\r\n1\r\n-100\r\nabc\r\n", false},
  };
  for (const auto& [text, valid] : cases) {
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement, before the reader opens it.
    std::ofstream(dir / "case.wshp", std::ios::binary) << text;
    EXPECT_EQ(ReadOutlineCache(dir / "case.wshp").has_value(), valid) << text;
  }
  std::filesystem::remove_all(dir);
}

// Shape i and entry i of CountyFipsCodes must mean the same county, which is checked by geometry:
// at least one triangle centre from the county's own file has to lie in the shape. One is enough
// because a county can have several shapes, and the triangles of its other parts lie outside this
// one. Centres are used since vertices may lie on the outline itself, where Contains could go
// either way.
TEST(CountyOutlineTest, DetailedShapeIHoldsAPartOfCountyCodeI) {
  const auto shapes = ReadOutlineCache(kMapCache / "dcounties.wshp");
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->size(), CountyFipsCodes.size());
  // Keyed by county code, so a county with several shapes has its file read and its centres worked
  // out once.
  std::map<int, std::vector<TMapPoint2D>> centres;
  for (std::size_t i = 0; i < shapes->size(); ++i) {
    const int code = CountyFipsCodes[i];
    auto found = centres.find(code);
    if (found == centres.end()) {
      found = centres.emplace(code, TriangleCentres(ReadCountyFile(CountyFile(code)))).first;
    }
    const Ring& ring = (*shapes)[i];
    const bool holds = std::any_of(found->second.begin(), found->second.end(),
                                   [&](const TMapPoint2D& c) { return Contains(ring, c.X, c.Y); });
    EXPECT_TRUE(holds) << "shape " << i << " county " << code;
  }
}

TEST(CountyOutlineTest, CountyFilesHoldOnlyTriangles) {
  const auto parts = ReadCountyFile(CountyFile(6001));  // Alameda, CA
  ASSERT_FALSE(parts.empty());
  for (const CountyPart& part : parts) {
    EXPECT_TRUE(part.Kind == 4 || part.Kind == 5 || part.Kind == 6);
    EXPECT_GE(part.Vertices.size(), 3u);
    // TriangleCentres passes over one or two vertices left at the end without a sign, so a broken
    // list has to be caught here.
    if (part.Kind == 4) {
      EXPECT_EQ(part.Vertices.size() % 3, 0u);
    }
    // The box reaches from -122.6 to -121.4 in longitude and from 37.35 to 37.95 in latitude, so
    // swapped coordinates or a lost minus sign fail.
    for (const TMapPoint2D& v : part.Vertices) {
      EXPECT_NEAR(v.X, -122.0, 0.6);
      EXPECT_NEAR(v.Y, 37.65, 0.3);
    }
  }
}

// A 24-bit bottom-up bitmap as the generator writes it.
struct Bitmap {
  // Width and Height are both 0 when Read fails. Test them before calling At, which doesn't check
  // its arguments.
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Pixels;  // rows bottom-up, blue, green, red

  // Reads the 14 bytes of the file header and the 40 of the info header at once. A wrong
  // signature, another colour depth or missing pixel data gives a bitmap of size 0 by 0 and no
  // exception.
  static Bitmap Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[54] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // BMP numbers have their lowest byte first: the bytes 00 20 00 00 make 32 * 256 = 8192.
    // Putting them together by shifts gives the same result on a host of either byte order.
    auto u32 = [&](int at) {
      return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24;
    };
    Bitmap bmp;
    // Byte 28 holds the bits per pixel. Below, offsets 18 and 22 give the size, and offset 10
    // tells where the pixel data begin.
    if (!in || header[0] != 'B' || header[1] != 'M' || header[28] != 24)
      return bmp;
    bmp.Width = u32(18);
    bmp.Height = u32(22);
    // Rows are taken as lying without gaps. BMP pads each row to a multiple of 4 bytes, so Width
    // has to be a multiple of 4, as 8192 is.
    bmp.Pixels.resize(static_cast<std::size_t>(bmp.Width) * 3 *
                      static_cast<std::size_t>(bmp.Height));
    in.seekg(u32(10));
    in.read(reinterpret_cast<char*>(bmp.Pixels.data()),
            static_cast<std::streamsize>(bmp.Pixels.size()));
    // Pixel data shorter than the header promises fail the read, and the zero size passes that on
    // to the caller.
    if (!in)
      bmp.Width = bmp.Height = 0;
    return bmp;
  }
  // Red, green and blue of the pixel at a column and a row counted from the top.
  std::array<int, 3> At(int column, int row) const {
    // The top row is stored last. In an image of 8192 by 4096, At(0, 4095) reads stored row 0 and
    // so begins at byte 0, while row 0 is stored row 4095.
    const auto at = (static_cast<std::size_t>(Height - 1 - row) * static_cast<std::size_t>(Width) +
                     static_cast<std::size_t>(column)) *
                    3;
    return {Pixels[at + 2], Pixels[at + 1], Pixels[at]};
  }
  bool HasColour(const std::array<int, 3>& rgb) const {
    // Moves on by whole pixels, so a match can't be put together from the bytes of two neighbours.
    for (std::size_t at = 0; at + 2 < Pixels.size(); at += 3) {
      if (Pixels[at + 2] == rgb[0] && Pixels[at + 1] == rgb[1] && Pixels[at] == rgb[2])
        return true;
    }
    return false;
  }
};

// Red, green and blue, in the order At returns them. The tests below demand that no pixel of
// either background bitmap has exactly this colour.
const std::array<int, 3> kColourKey = {2, 5, 20};
const std::filesystem::path kBackground = kMapCache / "background";

struct Place {
  const char* name;
  double lat, lon;
  // True if the pixel at this place must differ from the ocean colour, false if it must equal it.
  bool land;
};

TEST(BackgroundTest, DetailImageCoversItsExtentsAtTheBuiltInPixelSize) {
  // The position and the pixel size exist twice, in the world file and built into the program, and
  // must agree. The pixel sizes get the tighter tolerance because an error in them grows with the
  // column or row, up to 8192 times.
  const TWorldFile world = TWorldFile::CreateFromFile((kBackground / "BlueMarble.jgw").string());
  const TWorldFile builtIn = BuiltInWorldFile();
  EXPECT_FALSE(world.Invalid);
  EXPECT_NEAR(static_cast<double>(world.OriginX), static_cast<double>(builtIn.OriginX), 1e-9);
  EXPECT_NEAR(static_cast<double>(world.OriginY), static_cast<double>(builtIn.OriginY), 1e-9);
  EXPECT_NEAR(static_cast<double>(world.PixelWidth), static_cast<double>(builtIn.PixelWidth),
              1e-12);
  EXPECT_NEAR(static_cast<double>(world.PixelHeight), static_cast<double>(builtIn.PixelHeight),
              1e-12);

  const Bitmap detail = Bitmap::Read(kBackground / "BlueMarble.bmp");
  // Fatal, since a failed read leaves 0 by 0 and At would then reach into an empty vector.
  ASSERT_EQ(detail.Width, 8192);
  ASSERT_EQ(detail.Height, 4096);
  EXPECT_FALSE(detail.HasColour(kColourKey));
  // The comparison with this corner pixel is exact, so water must have one uniform colour
  // throughout, the Great Lakes included.
  const std::array<int, 3> ocean = detail.At(0, 4095);  // the Pacific south-west of Hawaii
  const Place places[] = {
      {"Kansas", 38.5, -98, true},           {"Lake Michigan", 43.8, -87.0, false},
      {"Lake Superior", 47.6, -87.5, false}, {"Pacific", 30, -140, false},
      {"Atlantic", 35, -60, false},          {"Greenland", 72, -50.0, true}};
  for (const Place& p : places) {
    // The origin is the upper left, and PixelHeight is negative because rows run south. A latitude
    // below the origin divided by it gives a positive row counted from the top, which is what At
    // expects.
    const int column = static_cast<int>((p.lon - builtIn.OriginX) / builtIn.PixelWidth);
    const int row = static_cast<int>((p.lat - builtIn.OriginY) / builtIn.PixelHeight);
    EXPECT_EQ(detail.At(column, row) != ocean, p.land) << p.name;
  }
}

TEST(BackgroundTest, WorldImageCoversTheGlobe) {
  const Bitmap world = Bitmap::Read(kBackground / "BlueMarble_world.bmp");
  ASSERT_GT(world.Width, 0);
  // 360 degrees of longitude against 180 of latitude: twice as wide as high makes a pixel span the
  // same angle both ways. The position formulas below rest on this full cover.
  ASSERT_EQ(world.Width, 2 * world.Height);
  EXPECT_FALSE(world.HasColour(kColourKey));
  // The left edge at half height is longitude -180 on the equator, open water in the Pacific.
  const std::array<int, 3> ocean = world.At(0, world.Height / 2);
  const Place places[] = {{"Sahara", 23, 10, true},
                          {"Australia", -25, 135, true},
                          {"Indian Ocean", -20, 80, false},
                          {"Kansas", 38.5, -98, true}};
  for (const Place& p : places) {
    // Kansas at -98 lies at 82 / 360 = 0.228 of the width from the left, and 38.5 north at 51.5 /
    // 180 = 0.286 of the height from the top.
    const int column = static_cast<int>((p.lon + 180) / 360 * world.Width);
    const int row = static_cast<int>((90 - p.lat) / 180 * world.Height);
    EXPECT_EQ(world.At(column, row) != ocean, p.land) << p.name;
  }
}

// The prepared forms the program loads: DDS files of one level of DXT1 blocks, as large as the
// bitmaps, and whole.
TEST(BackgroundTest, PreparedImagesAreDxt1OfTheBitmapsSizes) {
  for (const char* name : {"BlueMarble", "BlueMarble_world"}) {
    const Bitmap bitmap = Bitmap::Read(kBackground / (std::string(name) + ".bmp"));
    const auto dds = kBackground / (std::string(name) + ".dds");
    std::ifstream in(dds, std::ios::binary);
    // Four bytes of magic and a header of 124. The height at offset 12 comes before the width at
    // 16, and the code of the pixel format stands at 84.
    unsigned char header[128] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    auto u32 = [&](int at) {
      return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24;
    };
    ASSERT_TRUE(in) << name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "DDS ") << name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 84, 4), "DXT1") << name;
    EXPECT_EQ(u32(16), bitmap.Width) << name;
    EXPECT_EQ(u32(12), bitmap.Height) << name;
    // DXT1 packs 4 by 4 pixels into 8 bytes, half a byte for each: 8192 * 4096 / 2 = 16,777,216
    // bytes behind the header. The exact size rules out both a cut file and further mip levels.
    EXPECT_EQ(std::filesystem::file_size(dds),
              128u + static_cast<std::uintmax_t>(bitmap.Width) * bitmap.Height / 2)
        << name;
  }
}

// The standard output of a command (ecCodes tools), or nothing when it fails.
std::optional<std::string> CommandOutput(const std::string& command) {
  // The pointer closes the pipe if an exception leaves the function early. popen hands the command
  // to a shell, so the paths put into it must be such that they need no quoting.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe)
    return std::nullopt;
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
    text.append(buffer, n);
  // release gives up ownership first, so the pipe is closed once and its status can be read here.
  // A tool that isn't installed shows up here too, as popen itself succeeds and the shell ends
  // with 127.
  if (pclose(pipe.release()) != 0)
    return std::nullopt;
  return text;
}

// Two grids share the counts nx and ny: the model's own Lambert grid, and the index table, which
// spreads as many pixels evenly in degrees over the rectangle.
struct ModelGrid {
  const char* name;
  int nx, ny;
  double west, south, east, north;  // the model layer's rectangle
};
const ModelGrid kModelGrids[] = {{"nam", 614, 428, -133.459, 12.19, -49.415987, 57.328},
                                 {"rap", 301, 225, -126.138, 16.281, -57.378719, 55.481819}};

const std::filesystem::path kModelIndices =
    std::filesystem::path(SQ_PROGRAM_DIR) / "data" / "model_indices";

TEST(ModelGridTest, GridFilesHaveTheModelSizes) {
  for (const ModelGrid& grid : kModelGrids) {
    // grib_get prints a line for each message, so equality with "614 428" and one line feed also
    // demands that the nam file has a single message.
    const auto sizes =
        CommandOutput("grib_get -p Ni,Nj " + (kModelIndices / grid.name / "grid.bin").string());
    ASSERT_TRUE(sizes) << grid.name;
    EXPECT_EQ(*sizes, std::to_string(grid.nx) + " " + std::to_string(grid.ny) + "\n");
  }
}

// For each pixel of the rectangle the table stores the column and row of a model cell as two
// 32-bit integers. Three pixels inside each grid are compared with the nearest point that ecCodes
// finds, give or take one cell in each direction, since a pixel near the middle between two cells
// may fall to either.
TEST(ModelGridTest, IndexTablePointsAtTheNearestGridCell) {
  for (const ModelGrid& grid : kModelGrids) {
    std::ifstream in(kModelIndices / grid.name / "index.dat", std::ios::binary);
    std::vector<std::int32_t> pairs(static_cast<std::size_t>(grid.nx * grid.ny * 2));
    in.read(reinterpret_cast<char*>(pairs.data()), static_cast<std::streamsize>(pairs.size() * 4));
    ASSERT_TRUE(in) << grid.name;
    // The read took exactly the expected bytes, so the end of the file right here proves that the
    // table isn't longer either.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    // Table row t holds the pixels of latitude band t from the south.
    const std::pair<int, int> pixels[] = {
        {grid.nx / 2, grid.ny / 2}, {grid.nx / 5, grid.ny / 3}, {grid.nx * 3 / 4, grid.ny * 4 / 5}};
    for (const auto& [column, row] : pixels) {
      // Adding 0.5 takes the middle of the pixel. For nam, column 307 gives -133.459 + 307.5 *
      // 84.043 / 614, about -91.37.
      const double lon = grid.west + (column + 0.5) * (grid.east - grid.west) / grid.nx;
      const double lat = grid.south + (row + 0.5) * (grid.north - grid.south) / grid.ny;
      const auto at = static_cast<std::size_t>((row * grid.nx + column) * 2);
      // The 1 after the coordinates asks for the single nearest point. Latitude comes first here,
      // unlike in the x, y order used elsewhere.
      const auto nearest =
          CommandOutput("grib_ls -l " + std::to_string(lat) + "," + std::to_string(lon) + ",1 " +
                        (kModelIndices / grid.name / "grid.bin").string());
      ASSERT_TRUE(nearest);
      const auto found = nearest->find("chosen #1 index=");
      ASSERT_NE(found, std::string::npos);
      // 16 is the length of the text searched for, and stoi stops behind the digits. The index
      // counts cells along rows of nx: in nam, index 1000 is column 386 of row 1.
      const int index = std::stoi(nearest->substr(found + 16));
      EXPECT_LE(std::abs(pairs[at] - index % grid.nx), 1)
          << grid.name << " " << column << "," << row;
      EXPECT_LE(std::abs(pairs[at + 1] - index / grid.nx), 1)
          << grid.name << " " << column << "," << row;
    }
    // The rectangle's south-east corner lies outside the Lambert grid: marked (0, 0).
    const auto southEast = static_cast<std::size_t>((grid.nx - 1) * 2);
    EXPECT_EQ(pairs[southEast], 0);
    EXPECT_EQ(pairs[southEast + 1], 0);
  }
}

// Every sector the model bar offers has an index of its grid's size whose cells move east along
// a table row and north along a table column, and most of whose box lies on the grid.
TEST(ModelGridTest, NdfdSectorIndexesCoverTheirGrids) {
  struct Sector {
    const char* code;
    int columns, rows;
  };
  const Sector sectors[] = {{"conus", 2145, 1377},  {"neast", 373, 457},    {"pacnwest", 625, 423},
                            {"pacswest", 623, 503}, {"nrockies", 611, 455}, {"crrocks", 507, 369},
                            {"srockies", 533, 379}, {"nplains", 503, 477},  {"crplains", 445, 373},
                            {"splains", 627, 549},  {"umissvly", 489, 539}, {"crmissvy", 393, 373},
                            {"smissvly", 397, 367}, {"crgrlake", 316, 434}, {"ergrlake", 373, 383},
                            {"seast", 485, 401},    {"midatlan", 387, 399}, {"puertori", 354, 258},
                            {"hawaii", 321, 225}};
  for (const Sector& sector : sectors) {
    SCOPED_TRACE(sector.code);
    const int kColumns = sector.columns, kRows = sector.rows;
    std::ifstream in(kModelIndices / "ndfd" / (std::string(sector.code) + ".dat"),
                     std::ios::binary);
    std::vector<std::int32_t> pairs(static_cast<std::size_t>(kColumns * kRows * 2));
    in.read(reinterpret_cast<char*>(pairs.data()), static_cast<std::streamsize>(pairs.size() * 4));
    ASSERT_TRUE(in);
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    // Each pair must name a cell of the grid, the (0, 0) marks included. Fatal, as one bad table
    // would otherwise report a failure for pair after pair.
    for (std::size_t k = 0; k < pairs.size(); k += 2) {
      ASSERT_TRUE(pairs[k] >= 0 && pairs[k] < kColumns && pairs[k + 1] >= 0 &&
                  pairs[k + 1] < kRows);
    }
    // Rows lie one behind the other. In conus, column 1072 of row 688 is cell 688 * 2145 + 1072 =
    // 1,476,832, and its pair begins at twice that.
    auto pair = [&](int column, int row) {
      const auto at = static_cast<std::size_t>((row * kColumns + column) * 2);
      return std::pair<int, int>(pairs[at], pairs[at + 1]);
    };
    for (int column = 1; column < kColumns; ++column) {
      const auto [west, east] = std::pair(pair(column - 1, kRows / 2), pair(column, kRows / 2));
      // A (0, 0) mark next to a real cell would look like a step back, so steps that touch a 0 are
      // left out. Equal neighbours are allowed, because two pixels may share a grid cell.
      if (west.first > 0 && east.first > 0) {
        EXPECT_LE(west.first, east.first) << column;
      }
    }
    for (int row = 1; row < kRows; ++row) {
      // Rows begin in the south, so the second number must not fall from one row to the next in
      // the middle column.
      const auto [south, north] = std::pair(pair(kColumns / 2, row - 1), pair(kColumns / 2, row));
      if (south.second > 0 && north.second > 0) {
        EXPECT_LE(south.second, north.second) << row;
      }
    }
    std::size_t outside = 0;
    // The comparison adds 0 or 1. A pixel that truly belongs to cell (0, 0) counts as outside as
    // well, since it looks the same.
    for (std::size_t k = 0; k < pairs.size(); k += 2)
      outside += pairs[k] == 0 && pairs[k + 1] == 0;
    // Half the vector's size is the number of cells, and fewer than a quarter may be marked: of
    // the 2,953,665 in conus, at most 738,415.
    EXPECT_LT(outside, pairs.size() / 2 / 4);
  }
}

// The lists run in parallel, one line for each product, so a list with a line too many or too few
// would pair products with the wrong entries.
TEST(ModelGridTest, ProductListsHaveOneLinePerProduct) {
  // A missing file gives an empty list, which then fails the check on its size instead of raising
  // here.
  auto lines = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
      result.push_back(line);
    return result;
  };
  // These are prefixes rather than folders: "gfs/0hr_" leads to gfs/0hr_captions.dat, while "nam/"
  // needs its slash to lead to nam/captions.dat.
  for (const char* set : {"nam/", "rap/", "gfs/0hr_", "gfs/6hr_"}) {
    const std::string base = (kModelIndices / set).string();
    const auto captions = lines(base + "captions.dat");
    ASSERT_FALSE(captions.empty()) << set;
    for (const char* list : {"levels.dat", "indices.dat", "palettes.dat"}) {
      EXPECT_EQ(lines(base + list).size(), captions.size()) << set << list;
    }
    for (const std::string& palette : lines(base + "palettes.dat")) {
      EXPECT_NE(palette.find('|'), std::string::npos) << palette;
    }
  }
  for (const char* model : {"gfs", "nam", "rap"}) {
    EXPECT_FALSE(lines(kModelIndices / model / "hours.dat").empty()) << model;
  }
  EXPECT_EQ(lines(kModelIndices / "regions.dat").size(), 19u);
}

// Compares the leading bytes alone. A missing file, or one shorter than the magic, leaves the
// stream failed and gives false.
bool StartsWith(const std::filesystem::path& path, std::string_view magic) {
  std::ifstream in(path, std::ios::binary);
  std::string head(magic.size(), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  return in && head == magic;
}

TEST(ArtTest, StartUpSpritesAndConditionIconsAreImages) {
  const std::filesystem::path data = std::filesystem::path(SQ_PROGRAM_DIR) / "data";
  std::vector<std::string> pngs = {"rpoint.png",
                                   "sa/tornado/tornado.png",
                                   "csa/highpressure.png",
                                   "csa/lowpressure.png",
                                   "home.png",
                                   "riverpt.png",
                                   "FireIcon.png",
                                   "earthquake.png",
                                   "tropical/td.png",
                                   "tropical/ts.png",
                                   "tropical/h.png",
                                   "logo.png",
                                   "gradient.png"};
  // Adds 37 names in steps of five, from 0.png to 180.png.
  for (int k = 0; k <= 36; ++k)
    pngs.push_back("wind_barbs/" + std::to_string(5 * k) + ".png");
  for (const char* name :
       {"Blizzard", "Flood", "FreezingRain", "FunnelCloud", "Hail", "HeavyRain", "HeavySnow",
        "Lightning", "Sleet", "Snow", "Tornado", "TstormWind", "Wind", "WindDamage", "WindS"}) {
    pngs.push_back(std::string("lsr/") + name + ".png");
  }
  // Four of the eight signature bytes of PNG are enough to tell the format; the image data are not
  // decoded.
  for (const std::string& name : pngs) {
    EXPECT_TRUE(StartsWith(data / "map_art" / name, "\x89PNG")) << name;
  }
  for (const char* name : {"point.bmp", "navigator/pan.bmp", "player/play_over.bmp",
                           "product_selector/visible/invisible_down.bmp"}) {
    EXPECT_TRUE(StartsWith(data / "map_art" / name, "BM")) << name;
  }
  // These must be JPEG, which begins with the bytes FF D8.
  for (const char* name : {"na.jpg", "skc.jpg", "nskc.jpg", "ra1.jpg", "nra.jpg", "hi_shwrs.jpg",
                           "nsvrtsra.jpg", "hi_ntsra.jpg"}) {
    EXPECT_TRUE(StartsWith(data / "icons" / name, "\xFF\xD8")) << name;
  }
}

}  // namespace
}  // namespace sq

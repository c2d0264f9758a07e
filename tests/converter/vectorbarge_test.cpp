// Vectorbarge against GDAL: shapefiles written by ogr2ogr from WKT must come out with the same
// vertices, in the same order, that ogrinfo reads from them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <regex>
#include <sstream>

#include <shapefil.h>

#include "converter/program_run.h"
#include "converter/shape_converter.h"

namespace {

using sqtest::ProgramOutput;
using sqtest::RunProgram;
using Vertices = std::vector<std::pair<double, double>>;

// Writes the WKT geometries (an empty text is a null geometry) as a shapefile of Type.
std::string MakeShapefile(const sqtest::TempDir& Folder, const std::string& Type,
                          const std::vector<std::string>& Geometries) {
  std::ofstream csv(Folder / "input.csv");
  csv << "id,WKT\n";
  for (std::size_t index = 0; index < Geometries.size(); ++index) {
    // The quotes keep the commas inside a WKT text from splitting it into several CSV columns. The
    // text is not escaped, so a geometry must not contain a double quote itself.
    csv << index << ",\"" << Geometries[index] << "\"\n";
  }
  // ogr2ogr is another process and sees only what has reached the file, so the stream is closed
  // before it starts.
  csv.close();
  const std::string shapefile = (Folder / "shapes.shp").string();
  // The open options name the column that holds the geometry and keep its text out of the
  // attribute table; -nlt fixes the layer's geometry type, which also settles it when there are no
  // rows to infer it from.
  const ProgramOutput made =
      RunProgram({"ogr2ogr", "-f", "ESRI Shapefile", shapefile, (Folder / "input.csv").string(),
                  "-nlt", Type, "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"});
  // A failed conversion is recorded but does not end the function, which has to return a path; the
  // caller goes on with a file that may be absent.
  EXPECT_EQ(made.ExitCode, 0) << made.Err;
  return shapefile;
}

// Picks out every decimal number and ignores the words, commas and brackets around them, so "POINT
// (-97.5 35.25)" gives -97.5 and 35.25. Exponents are accepted because the peer may print a tiny
// coordinate that way.
std::vector<double> NumbersIn(const std::string& Text) {
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  std::vector<double> numbers;
  for (auto match = std::sregex_iterator(Text.begin(), Text.end(), number);
       match != std::sregex_iterator(); ++match) {
    numbers.push_back(std::stod(match->str()));
  }
  return numbers;
}

Vertices Pairs(const std::vector<double>& Numbers) {
  Vertices vertices;
  // Stops before an unpaired last number, so an odd count loses that number instead of reading
  // past the end.
  for (std::size_t index = 0; index + 1 < Numbers.size(); index += 2) {
    vertices.emplace_back(Numbers[index], Numbers[index + 1]);
  }
  return vertices;
}

// The vertices of every feature as ogrinfo prints them.
std::vector<Vertices> PeerShapes(const std::string& Shapefile) {
  const ProgramOutput info = RunProgram({"ogrinfo", "-al", "-q", Shapefile});
  EXPECT_EQ(info.ExitCode, 0) << info.Err;
  // Matches a geometry line by its two leading blanks and its type word, so that an attribute line
  // such as the one for id is not taken for coordinates.
  static const std::regex geometry(R"(^  (MULTI)?(POINT|LINESTRING|POLYGON)\b.*)");
  std::vector<Vertices> shapes;
  std::istringstream lines(info.Out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("OGRFeature(")) {
      // The shape is added when the feature starts, not when its geometry is found, so a feature
      // with a null geometry still counts as a shape, an empty one.
      shapes.emplace_back();
    } else if (std::regex_match(line, geometry) && !shapes.empty()) {
      // All numbers of the line go into one list, so rings and parts run on without a boundary
      // between them. The comparison therefore covers the order of the vertices but not where a
      // part begins.
      shapes.back() = Pairs(NumbersIn(line));
    }
  }
  return shapes;
}

// The shapes of our vertex text, checking each line's form on the way.
std::vector<Vertices> OurShapes(const std::string& Text) {
  std::vector<Vertices> shapes;
  std::size_t start = 0;
  while (start < Text.size()) {
    const std::size_t end = Text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    const std::string line = Text.substr(start, end - start);
    // Skips the two bytes of CR LF.
    start = end + 2;
    if (line == "Shape") {
      shapes.emplace_back();
      continue;
    }
    // Both numbers carry six decimals and each is followed by a blank, the last one too; a line
    // without the trailing blank fails here.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(-?\d+\.\d{6} -?\d+\.\d{6} )"))) << line;
    EXPECT_FALSE(shapes.empty());
    const std::vector<double> numbers = NumbersIn(line);
    // The expectations above do not stop the function, so this guards back() on an empty vector
    // and the two reads when the text is malformed.
    if (!shapes.empty() && numbers.size() == 2) {
      shapes.back().emplace_back(numbers[0], numbers[1]);
    }
  }
  return shapes;
}

// One shapefile to convert: Type goes to ogr2ogr's -nlt, and each entry of Geometries becomes one
// record, so their count is also the number of shapes expected.
struct ShapeCase {
  const char* Name;
  const char* Type;
  std::vector<std::string> Geometries;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in messages instead
// of a dump of the struct's bytes; it has to stay in the struct's namespace.
void PrintTo(const ShapeCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

class VectorbargeAgainstOgr : public testing::TestWithParam<ShapeCase> {};

// Converts one shapefile with our program and reads the same file with ogrinfo, then compares the
// two shape by shape and vertex by vertex.
TEST_P(VectorbargeAgainstOgr, WritesTheVerticesOgrinfoReads) {
  sqtest::TempDir folder;
  const std::string shapefile = MakeShapefile(folder, GetParam().Type, GetParam().Geometries);
  const std::string output = (folder / "out.bshp").string();

  const ProgramOutput run = RunProgram({sqtest::OurProgram("Vectorbarge"), shapefile, output});
  EXPECT_EQ(run.Out, "Done");
  EXPECT_EQ(run.ExitCode, 0);

  const std::vector<Vertices> ours = OurShapes(sqtest::ReadWholeFile(output));
  const std::vector<Vertices> peer = PeerShapes(shapefile);
  // The count is checked against the case itself before the peer's, since two readers that both
  // dropped the null geometries would agree with each other.
  ASSERT_EQ(ours.size(), GetParam().Geometries.size());
  ASSERT_EQ(ours.size(), peer.size());
  for (std::size_t shape = 0; shape < ours.size(); ++shape) {
    ASSERT_EQ(ours[shape].size(), peer[shape].size()) << "shape " << shape;
    for (std::size_t vertex = 0; vertex < ours[shape].size(); ++vertex) {
      // Half a unit of the sixth decimal is the most that rounding may add: -0.0000001 is written
      // as -0.000000, which is off by 1e-7 and passes.
      EXPECT_NEAR(ours[shape][vertex].first, peer[shape][vertex].first, 5e-7);
      EXPECT_NEAR(ours[shape][vertex].second, peer[shape][vertex].second, 5e-7);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, VectorbargeAgainstOgr,
    testing::Values(
        ShapeCase{"Points", "POINT", {"POINT (-97.5 35.25)", "POINT (0.5 -0.0000001)", ""}},
        ShapeCase{"Multipoints",
                  "MULTIPOINT",
                  {"MULTIPOINT ((1 2),(3.25 -4),(179.999999 -89.5))", "MULTIPOINT ((-80 25))"}},
        ShapeCase{"Lines",
                  "MULTILINESTRING",
                  {"LINESTRING (-97.5 35.25,-97.4 35.3)",
                   "MULTILINESTRING ((0 0,1 1,2 0),(10 10,11 12))", ""}},
        ShapeCase{
            "PolygonsWithHolesAndParts",
            "MULTIPOLYGON",
            {"POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2))",
             "MULTIPOLYGON (((20 20,30 20,30 30,20 20)),((-40.125 40,-50 40,-50 50,-40.125 40)))",
             ""}},
        ShapeCase{"EmptyFile", "POINT", {}}),
    [](const testing::TestParamInfo<ShapeCase>& Info) { return std::string(Info.param.Name); });

void ExpectFixedAsPrintf(double Value) {
  std::string line;
  sq::AppendVertexLine(line, Value, -Value);
  char expected[1024];
  std::snprintf(expected, sizeof expected, "%f %f \r\n", Value, -Value);
  EXPECT_EQ(line, expected) << std::hexfloat << Value;
}

// Among them exact halves of a millionth (7812.5 millionths, 0.5 millionths), values a hair
// either side of a half, of 2^40 millionths and of a whole number, and huge ones.
TEST(Vectorbarge, WritesNumbersAsPrintfFixedDoes) {
  for (const double value : {0.5,
                             -0.0000001,
                             -0.0,
                             123456789.1234565,
                             -97.4,
                             1e20,
                             1e-7,
                             0.0078125,
                             -0.0078125,
                             0.0000005,
                             2.5e-7,
                             1.0000005,
                             std::nextafter(1.0000005, 2.0),
                             std::nextafter(1.0000005, 0.0),
                             1099511.627776,
                             std::nextafter(1099511.627776, 0.0),
                             -179.9999995,
                             0.9999999,
                             9.9999995,
                             1e300,
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min()})
    ExpectFixedAsPrintf(value);
}

// A vertex whose coordinates are not finite numbers is left out; its shape keeps its "Shape"
// line, so shapes stay aligned with the records of the table.
TEST(Vectorbarge, LeavesOutVerticesThatAreNotFiniteNumbers) {
  sqtest::TempDir folder;
  const std::string shapefile = (folder / "damaged.shp").string();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The first shape has bad vertices between good ones and keeps two of five; the second has no
  // good vertex at all; the third shows that the shapes after an emptied one still come out.
  const std::vector<std::vector<std::pair<double, double>>> shapes{
      {{1, 2}, {nan, 3}, {4, inf}, {-inf, 5}, {5, 6}}, {{nan, nan}}, {{7, 8}}};
  // Written through shapelib directly, which takes the coordinates as arrays of doubles and so
  // lets NaN and infinity be stored.
  SHPHandle handle = SHPCreate(shapefile.c_str(), SHPT_ARC);
  ASSERT_NE(handle, nullptr);
  for (const auto& vertices : shapes) {
    std::vector<double> x, y;
    for (const auto& [vx, vy] : vertices) {
      x.push_back(vx);
      y.push_back(vy);
    }
    SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, int(x.size()), x.data(), y.data(), nullptr);
    // Entity number -1 appends a new record, so the records follow the order of the list.
    SHPWriteObject(handle, -1, object);
    SHPDestroyObject(object);
  }
  // Closing completes the files on disk, which has to happen before the converter, another
  // process, opens them.
  SHPClose(handle);

  const std::string output = (folder / "out.bshp").string();
  const ProgramOutput run = RunProgram({sqtest::OurProgram("Vectorbarge"), shapefile, output});
  EXPECT_EQ(run.Out, "Done");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(sqtest::ReadWholeFile(output),
            "Shape\r\n1.000000 2.000000 \r\n5.000000 6.000000 \r\n"
            "Shape\r\n"
            "Shape\r\n7.000000 8.000000 \r\n");
}

// A command line that must fail; Console is the entire standard output expected, compared exactly.
struct FailureCase {
  const char* Name;
  std::vector<std::string> Arguments;  // "{dir}" stands for the test folder
  const char* Console;
};

void PrintTo(const FailureCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

class VectorbargeFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(VectorbargeFailure, PrintsItsTextExitsWithOneAndWritesNothing) {
  sqtest::TempDir folder;
  const std::string shapefile =
      MakeShapefile(folder, "POLYGON", {"POLYGON ((0 0,10 0,10 10,0 10,0 0))"});
  // A copy cut off in the middle of its one record, like an interrupted download.
  std::filesystem::copy_file(folder / "shapes.shx", folder / "cut.shx");
  // The index is copied whole while the .shp loses its last 40 bytes. The polygon's five points
  // take 16 bytes each, 80 in all, so the cut falls in the middle of the third point and the index
  // promises more than the file holds.
  std::filesystem::copy_file(folder / "shapes.shp", folder / "cut.shp");
  std::filesystem::resize_file(folder / "cut.shp", std::filesystem::file_size(shapefile) - 40);

  std::vector<std::string> arguments{sqtest::OurProgram("Vectorbarge")};
  for (std::string argument : GetParam().Arguments) {
    if (const auto at = argument.find("{dir}"); at != std::string::npos) {
      // Five is the length of "{dir}"; one placeholder per argument is replaced.
      argument.replace(at, 5, folder.path().string());
    }
    arguments.push_back(argument);
  }
  const ProgramOutput run = RunProgram(arguments);
  EXPECT_EQ(run.Out, GetParam().Console);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(folder / "out.bshp"));
  // Looks for the output's name anywhere in the paths, so a temporary file named after it with
  // something added would be caught as well.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().string().find("out.bshp"), std::string::npos) << entry.path();
  }
}

// The first two cases lack an output name, "-validate" not counting as one, and expect the usage
// text; the others have both names and fail on the files.
INSTANTIATE_TEST_SUITE_P(
    Cases, VectorbargeFailure,
    testing::Values(FailureCase{"NoArguments", {}, "shpdump [-validate] shp_file\n"},
                    FailureCase{"ValidateWithOneFile",
                                {"-validate", "{dir}/shapes.shp"},
                                "shpdump [-validate] shp_file\n"},
                    FailureCase{"MissingShapefile", {"{dir}/none.shp", "{dir}/out.bshp"}, "Error"},
                    FailureCase{"CutShapefile", {"{dir}/cut.shp", "{dir}/out.bshp"}, "Error"},
                    FailureCase{
                        "OutputFolderMissing", {"{dir}/shapes.shp", "{dir}/no/out.bshp"}, "Error"}),
    [](const testing::TestParamInfo<FailureCase>& Info) { return std::string(Info.param.Name); });

// An output that is one of the files the conversion reads, under any name, is refused before
// anything is written: the shapefile's .shp, .shx and .dbf stay as they were.
TEST(Vectorbarge, RefusesAnOutputThatIsOneOfItsInputs) {
  sqtest::TempDir folder;
  const std::string shapefile = MakeShapefile(folder, "POINT", {"POINT (1 2)"});
  std::filesystem::create_directory(folder / "other");
  // A hard link has a path of its own but shares the file, so comparing path texts could not
  // reveal it; the symbolic link does the same for the .dbf through a link to follow.
  std::filesystem::create_hard_link(folder / "shapes.shp", folder / "other" / "hard.shp");
  std::filesystem::create_symlink(folder / "shapes.dbf", folder / "other" / "link.bshp");
  std::map<std::string, std::string> before;
  for (const char* name : {"shapes.shp", "shapes.shx", "shapes.dbf"}) {
    before[name] = sqtest::ReadWholeFile((folder / name).string());
  }
  // The three inputs by their plain names, then one by a path through "..", one by the hard link
  // and one by the symbolic link.
  const std::vector<std::filesystem::path> outputs = {
      folder / "shapes.shp",         folder / "shapes.shx",
      folder / "shapes.dbf",         folder / "other" / ".." / "shapes.shp",
      folder / "other" / "hard.shp", folder / "other" / "link.bshp"};
  for (const std::filesystem::path& output : outputs) {
    const ProgramOutput run =
        RunProgram({sqtest::OurProgram("Vectorbarge"), shapefile, output.string()});
    EXPECT_EQ(run.Out, "Error") << output;
    EXPECT_EQ(run.ExitCode, 1) << output;
    // The reason is checked too, as a failure from some other cause would also print "Error" and
    // exit with 1.
    EXPECT_NE(run.Err.find("is the input file"), std::string::npos) << run.Err;
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(sqtest::ReadWholeFile((folder / name).string()), bytes) << name << " " << output;
    }
  }
}

// The shapefile is named without its extension here. The old output is longer than the new text,
// so an overwrite that left the old tail in place would fail the exact comparison.
TEST(Vectorbarge, SkipsValidateAndReplacesAnOldOutputGivenByBaseName) {
  sqtest::TempDir folder;
  MakeShapefile(folder, "POINT", {"POINT (1 2)"});
  const std::string output = (folder / "out.bshp").string();
  std::ofstream(output) << "old text that is longer than the new one\r\n";

  const ProgramOutput run = RunProgram(
      {sqtest::OurProgram("Vectorbarge"), "-validate", (folder / "shapes").string(), output});
  EXPECT_EQ(run.Out, "Done");
  EXPECT_EQ(sqtest::ReadWholeFile(output), "Shape\r\n1.000000 2.000000 \r\n");
}

}  // namespace

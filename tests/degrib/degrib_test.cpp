// degrib against ecCodes' own tools: its metadata must agree with grib_get, its grids with
// grib_get_data and its inventory with grib_count, on latitude/longitude and Lambert grids.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <map>
#include <sstream>

#include "converter/program_run.h"
#include "degrib/grib_samples.h"

namespace {

using sqtest::GribSample;
using sqtest::ProgramOutput;
using sqtest::RunProgram;

// Puts our program's path in front of the arguments, which the cases then write as a user would
// type them.
ProgramOutput Degrib(std::vector<std::string> Arguments) {
  Arguments.insert(Arguments.begin(), sqtest::OurProgram("degrib"));
  return RunProgram(Arguments);
}

// The CR LF-ended lines of Text.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines = sqtest::SplitText(Text, "\r\n");
  // Splitting leaves an empty part after the final CR LF: "a", CR LF, "b", CR LF gives "a", "b"
  // and "". Only that one part is dropped, so blank lines elsewhere still count, and an empty text
  // gives no lines.
  if (lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

// Strips blanks only, not tabs or line ends; a text of nothing but blanks gives an empty one. Once
// a first non-blank is found, the search for the last one cannot fail.
std::string Trimmed(const std::string& Text) {
  const auto first = Text.find_first_not_of(' ');
  return first == std::string::npos ? ""
                                    : Text.substr(first, Text.find_last_not_of(' ') - first + 1);
}

// Metadata lines by their first two fields, "GDS | Nx" and so on, to the trimmed third field.
std::map<std::string, std::string> Metadata(const std::string& Text) {
  std::map<std::string, std::string> values;
  for (const std::string& line : Lines(Text)) {
    const std::vector<std::string> fields = sqtest::SplitText(line, "|");
    if (fields.size() >= 3) {
      // A key that occurs twice keeps its last value, so the text of a single message should be
      // passed in. Lines with fewer than three fields are passed over.
      values[Trimmed(fields[0]) + " | " + Trimmed(fields[1])] = Trimmed(fields[2]);
    }
  }
  return values;
}

struct PeerPoint {
  double Latitude, Longitude, Value;
};

// grib_get_data's points in the message's order, missing points as 9999.
std::vector<PeerPoint> PeerPoints(const std::string& File) {
  // Ten significant digits keep the peer's values precise enough for the comparisons as floats,
  // and 9999 is the marker our program writes for missing points, so missing points compare like
  // any others.
  const ProgramOutput data = RunProgram({"grib_get_data", "-m", "9999", "-F", "%.10g", File});
  EXPECT_EQ(data.ExitCode, 0) << data.Err;
  std::vector<PeerPoint> points;
  std::istringstream lines(data.Out);
  std::string header;
  // The heading is taken off first, because reading its words as numbers would fail and end the
  // loop before the first point.
  std::getline(lines, header);
  for (PeerPoint point; lines >> point.Latitude >> point.Longitude >> point.Value;) {
    points.push_back(point);
  }
  return points;
}

// Reads the file as 4-byte floats in this machine's byte order. Bytes left over after the last
// whole float are dropped, so the tests compare the count as well.
std::vector<float> ReadFloats(const std::filesystem::path& File) {
  const std::string bytes = sqtest::ReadWholeFile(File);
  std::vector<float> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

// grib_get_data prints coordinates with three decimals.
constexpr double kCoordinateTolerance = 1e-3;

// Brings a longitude counted eastward from 0 to 360 into the range the CSV uses: 262.5 becomes
// -97.5, while 180 itself stays 180.
double West180(double Longitude) { return Longitude > 180 ? Longitude - 360 : Longitude; }

// Runs each test on a latitude/longitude grid (false) and on a Lambert grid (true).
class DegribGrid : public testing::TestWithParam<bool> {
protected:
  // Writes the one-message file both tools read. The grid's width differs between the two kinds,
  // so the tests take Nx from sample_ rather than assume it; the six forecast hours come back in
  // the metadata test.
  void SetUp() override {
    sample_.Lambert = GetParam();
    sample_.Nx = sample_.Lambert ? 5 : 6;
    sample_.ForecastHours = 6;
    sqtest::WriteGribFile(grib_, {sample_});
  }
  // Stays ahead of grib_, whose initialiser uses the folder: members are initialised in the order
  // they are declared.
  sqtest::TempDir folder_;
  std::string grib_ = (folder_ / "grid.grib2").string();
  GribSample sample_;
};

TEST_P(DegribGrid, MetadataAgreesWithGribGet) {
  const std::string meta = (folder_ / "gribmeta.txt").string();
  const ProgramOutput run =
      Degrib({grib_, "-C", "-Met", "-msg", "1", "-Interp", "1", "-out", meta});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const auto values = Metadata(sqtest::ReadWholeFile(meta));

  // The fields come back on one line in the order of the keys after -p, which is the order they
  // are read in below.
  const ProgramOutput peer =
      RunProgram({"grib_get", "-F", "%.10g", "-p", "Nx,Ny,min,max,dataDate,dataTime,units", grib_});
  std::istringstream peerFields(peer.Out);
  std::string nx, ny, date, time, units;
  double minimum = 0, maximum = 0;
  peerFields >> nx >> ny >> minimum >> maximum >> date >> time >> units;
  EXPECT_EQ(values.at("GDS | Nx"), nx);
  EXPECT_EQ(values.at("GDS | Ny"), ny);
  // A lookup with at() throws when the line is absent, which fails the test instead of comparing
  // with an empty text.
  EXPECT_NEAR(std::stod(values.at("Info | Field minimum value")), minimum, 1e-6);
  EXPECT_NEAR(std::stod(values.at("Info | Field maximum value")), maximum, 1e-6);

  const std::vector<PeerPoint> points = PeerPoints(grib_);
  ASSERT_FALSE(points.empty());
  // Lat1 and Lon1 belong to the first point in the message's order and Lat2 and Lon2 to the last,
  // so they are compared with the two ends of the peer's list.
  EXPECT_NEAR(std::stod(values.at("GDS | Lat1")), points.front().Latitude, kCoordinateTolerance);
  EXPECT_NEAR(std::stod(values.at("GDS | Lon1")), points.front().Longitude, kCoordinateTolerance);
  EXPECT_NEAR(std::stod(values.at("GDS | Lat2")), points.back().Latitude, kCoordinateTolerance);
  EXPECT_NEAR(std::stod(values.at("GDS | Lon2")), points.back().Longitude, kCoordinateTolerance);

  // Rebuilds our date form from the peer's digits: 20240305 and 0600 give "3/5/2024 06:00". The
  // round trip through stoi drops the leading zero of month and day, while the hour keeps its own.
  const std::string reference = std::to_string(std::stoi(date.substr(4, 2))) + "/" +
                                std::to_string(std::stoi(date.substr(6, 2))) + "/" +
                                date.substr(0, 4) + " " + time.substr(0, 2) + ":" + time.substr(2);
  EXPECT_EQ(values.at("PDS-S1 | Reference Time"), reference);
  EXPECT_EQ(values.at("PDS-S4 | Forecast time in hours"), "6");
  // The unit stands in square brackets inside a longer text, so it is searched for and not
  // compared whole.
  EXPECT_NE(values.at("PDS-S4 | Output grid").find("[" + units + "]"), std::string::npos);
}

// Every point of the binary grid and of the CSV must carry grib_get_data's value at the CSV's
// latitude and longitude, with rows running south to north and points west to east.
TEST_P(DegribGrid, GridAndCsvAgreeWithGribGetData) {
  const std::string data = (folder_ / "gribdata.dat").string();
  const std::string csv = (folder_ / "grid.csv").string();
  ASSERT_EQ(Degrib({grib_, "-Data", "-out", data, "-Index", (folder_ / "gribdata.ind").string(),
                    "-msg", "1"})
                .ExitCode,
            0);
  // Here the input is named with -in, and without -nMet the run also writes the metadata file
  // looked for at the end.
  ASSERT_EQ(Degrib({"-in", grib_, "-out", csv, "-C", "-Csv"}).ExitCode, 0);

  const std::vector<PeerPoint> peer = PeerPoints(grib_);
  const std::vector<float> grid = ReadFloats(data);
  const std::vector<std::string> lines = Lines(sqtest::ReadWholeFile(csv));
  ASSERT_EQ(grid.size(), std::size_t(sample_.Nx * sample_.Ny));
  // The CSV has a heading and then one line per point, so point number n is on line n + 1.
  ASSERT_EQ(lines.size(), grid.size() + 1);
  int missing = 0;
  for (std::size_t point = 0; point < grid.size(); ++point) {
    const std::vector<std::string> fields = sqtest::SplitText(lines[point + 1], ", ");
    ASSERT_EQ(fields.size(), 5u) << lines[point + 1];
    const double latitude = std::stod(fields[2]);
    const double longitude = std::stod(fields[3]);
    // Points are paired by position and not by index, as the peer lists them in the message's
    // order and our rows start in the south. Only the peer's longitude is converted; the CSV's has
    // to be in the western form already.
    const auto found = std::find_if(peer.begin(), peer.end(), [&](const PeerPoint& Peer) {
      return std::abs(Peer.Latitude - latitude) < kCoordinateTolerance &&
             std::abs(West180(Peer.Longitude) - longitude) < kCoordinateTolerance;
    });
    ASSERT_NE(found, peer.end()) << lines[point + 1];
    EXPECT_FLOAT_EQ(grid[point], float(found->Value));
    // The CSV prints values with two decimals, so it may differ by half a hundredth; the binary
    // grid is held to float precision.
    EXPECT_NEAR(std::stod(fields[4]), found->Value, 0.005);
    missing += grid[point] == 9999.0f;
    // The line one row back, Nx lines earlier, is the point to the south. The first row has none,
    // hence the condition.
    if (point >= std::size_t(sample_.Nx)) {
      const std::vector<std::string> below = sqtest::SplitText(lines[point + 1 - sample_.Nx], ", ");
      EXPECT_GT(latitude, std::stod(below[2]));
    }
    if (point % std::size_t(sample_.Nx) > 0) {
      // Because of the heading, lines[point] is the previous point; the first point of each row
      // has no neighbour to the west and is skipped.
      EXPECT_GT(longitude, std::stod(sqtest::SplitText(lines[point], ", ")[3]));
    }
  }
  // Makes sure the sample really had missing points, without which the loop would say nothing
  // about them.
  EXPECT_GT(missing, 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "grid.txt")) << "metadata beside the CSV";
}

INSTANTIATE_TEST_SUITE_P(Grids, DegribGrid, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& Info) {
                           return Info.param ? "Lambert" : "LatitudeLongitude";
                         });

// Three messages are told apart by their contents: the second has other values and the third
// another forecast hour.
TEST(Degrib, CountsAndSelectsMessagesLikeGribCount) {
  sqtest::TempDir folder;
  const std::string grib = (folder / "three.grib2").string();
  GribSample first, second, third;
  second.Values = sqtest::PatternValues(24, 100);
  third.ForecastHours = 12;
  sqtest::WriteGribFile(grib, {first, second, third});

  const ProgramOutput inventory = Degrib({grib, "-I"});
  ASSERT_EQ(inventory.ExitCode, 0) << inventory.Err;
  const ProgramOutput count = RunProgram({"grib_count", grib});
  // Two parts are not messages: the heading and the empty part after the last CR LF. Five parts
  // therefore mean three messages.
  EXPECT_EQ(sqtest::SplitText(inventory.Out, "\r\n").size() - 2, std::size_t(std::stoi(count.Out)));

  // Message number 0 selects every message; their grids are written one after another into the
  // same file.
  ASSERT_EQ(Degrib({grib, "-Data", "-out", (folder / "all.dat").string(), "-Index",
                    (folder / "all.ind").string(), "-msg", "0"})
                .ExitCode,
            0);
  ASSERT_EQ(Degrib({grib, "-Data", "-out", (folder / "two.dat").string(), "-Index",
                    (folder / "two.ind").string(), "-msg", "2"})
                .ExitCode,
            0);
  const std::vector<float> all = ReadFloats(folder / "all.dat");
  const std::vector<float> two = ReadFloats(folder / "two.dat");
  ASSERT_EQ(all.size(), 3 * two.size());
  // The second message's grid starts where the first one's ends. The next check shows that the
  // first grid is different, so picking the wrong message could not pass.
  EXPECT_TRUE(std::equal(two.begin(), two.end(), all.begin() + std::ptrdiff_t(two.size())));
  EXPECT_FALSE(std::equal(two.begin(), two.end(), all.begin()));
}

// Pins the layout for readers that cut a value off the end of a line by character count instead of
// splitting at the commas.
TEST(Degrib, CsvValuesCanBeReadFromTheLineTail) {
  sqtest::TempDir folder;
  const std::string grib = (folder / "waves.grib2").string();
  GribSample sample;
  // Of 24 points 22 keep 3.46, one holds a value of six characters and one the missing marker;
  // these are the counts expected below.
  sample.Values.assign(24, 3.46);
  sample.Values[5] = 271.35;
  sample.Values[7] = 9999;
  sqtest::WriteGribFile(grib, {sample});
  const std::string csv = (folder / "waves.csv").string();
  ASSERT_EQ(Degrib({"-in", grib, "-out", csv, "-C", "-Csv", "-nMet"}).ExitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "waves.txt"));

  std::map<std::string, int> tails8, tails6;
  const std::vector<std::string> lines = Lines(sqtest::ReadWholeFile(csv));
  for (std::size_t line = 1; line < lines.size(); ++line) {
    // Trimming the last eight characters gives the bare value only if the column is padded with
    // blanks to that width. With "3.46" unpadded, the tail would take in the separator and the end
    // of the longitude.
    ++tails8[Trimmed(lines[line].substr(lines[line].size() - 8))];
    ++tails6[Trimmed(lines[line].substr(lines[line].size() - 6))];
  }
  EXPECT_EQ(tails8, (std::map<std::string, int>{{"3.46", 22}, {"271.35", 1}, {"9999.00", 1}}));
  // 271.35 fills a six-character tail exactly, so a narrower cut finds it whole too.
  EXPECT_EQ(tails6["271.35"], 1);
}

TEST(Degrib, ProbesTheNearestPointAndAnswers9999OffTheGrid) {
  sqtest::TempDir folder;
  const std::string grib = (folder / "grid.grib2").string();
  sqtest::WriteGribFile(grib, {GribSample{}});
  const PeerPoint inside = PeerPoints(grib)[8];

  // The first point lies a full turn and a tenth of a degree west of a grid point, so the answer
  // needs both the longitude brought back into range and a search for the nearest point. The
  // second is far from the grid and gets the missing marker.
  for (const auto& [point, expected] : std::vector<std::pair<std::string, double>>{
           {std::to_string(inside.Latitude) + "," + std::to_string(inside.Longitude - 360.1),
            inside.Value},
           {"-40,100", 9999}}) {
    const ProgramOutput probe = Degrib({grib, "-P", "-pnt", point});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
    const std::vector<std::string> lines = Lines(probe.Out);
    // The probe prints a heading and one line for the message.
    ASSERT_EQ(lines.size(), 2u) << probe.Out;
    const std::vector<std::string> fields = sqtest::SplitText(lines[1], ", ");
    ASSERT_GE(fields.size(), 5u);
    EXPECT_NEAR(std::stod(fields[4]), expected, 1e-3) << point;
  }
}

struct BadCase {
  const char* Name;
  // "{grib}" stands for the test's folder, "{fixture}" for the damaged messages found by
  // fuzzing (ecCodes crashed or aborted on them), "{out}" for the output file.
  std::vector<std::string> Arguments;
};

// Shows the case's name in GoogleTest's messages in place of the struct's bytes.
void PrintTo(const BadCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

class DegribBadInput : public testing::TestWithParam<BadCase> {};

// Makes a set of good and damaged files in a fresh folder, runs one command on them and expects a
// reason on standard error, nothing on standard output and no file left behind.
TEST_P(DegribBadInput, FailsWithAMessageAndLeavesNoOutput) {
  sqtest::TempDir folder;
  const std::string whole = sqtest::EncodeGribMessage(GribSample{});
  // Two whole messages, so that number 3 is the first past the end. The cut file has one whole
  // message and half of another, so a run over all messages meets the damage after a good one.
  std::ofstream(folder / "good.grib2", std::ios::binary) << whole << whole;
  std::ofstream(folder / "cut.grib2", std::ios::binary)
      << whole << whole.substr(0, whole.size() / 2);
  std::ofstream(folder / "text.grib2") << "not a GRIB file\n";
  std::ofstream(folder / "empty.grib2");
  // A GRIB2 indicator section stating a total length of 3 bytes.
  std::ofstream(folder / "tiny.grib2", std::ios::binary)
      << std::string("GRIB\xff\xff\x00\x02\0\0\0\0\0\0\0\x03", 16) << std::string(24, '\xff')
      << "7777";

  std::vector<std::string> arguments;
  for (std::string argument : GetParam().Arguments) {
    // The numbers 9 and 6 are the lengths of the placeholders. "{grib}" with nothing after it
    // leaves the folder itself, which is how a directory is given as the input.
    if (argument.starts_with("{fixture}")) {
      argument = std::string(SQ_FIXTURES_DIR) + "/degrib/" + argument.substr(9);
    } else if (argument.starts_with("{grib}")) {
      argument = (folder / argument.substr(6)).string();
    } else if (argument == "{out}") {
      argument = (folder / "out.dat").string();
    }
    arguments.push_back(argument);
  }
  const ProgramOutput run = Degrib(arguments);
  // A program killed by a signal shows up as 128 plus the signal's number when the shell reports
  // it, or as -1 from RunProgram, so exactly 1 means that it ended by itself.
  EXPECT_EQ(run.ExitCode, 1) << "a clean failure, not a crash";
  EXPECT_NE(run.Err.find("degrib: "), std::string::npos) << run.Err;
  EXPECT_EQ(run.Out, "");
  // Looks for "out." anywhere in a name, which also catches metadata written as out.txt and
  // temporary names built around the output's.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find("out."), std::string::npos) << entry.path();
  }
}

// The cases run from damaged files through requests the file cannot meet, such as message 3 of 2,
// to wrong command lines; 95 in the bad point is a latitude above 90.
INSTANTIATE_TEST_SUITE_P(
    Cases, DegribBadInput,
    testing::Values(
        BadCase{"CutInTheMiddle", {"{grib}cut.grib2", "-Data", "-out", "{out}", "-msg", "0"}},
        BadCase{"CutInventory", {"{grib}cut.grib2", "-I"}},
        BadCase{"MessagePastTheEnd", {"{grib}good.grib2", "-Data", "-out", "{out}", "-msg", "3"}},
        BadCase{"MetadataPastTheEnd",
                {"{grib}good.grib2", "-C", "-Met", "-msg", "9", "-out", "{out}"}},
        BadCase{"NotGrib", {"{grib}text.grib2", "-C", "-Csv", "-out", "{out}"}},
        BadCase{"EmptyFile", {"{grib}empty.grib2", "-I"}},
        BadCase{"ImpossibleLength", {"{grib}tiny.grib2", "-I"}},
        BadCase{"ContradictingSizesProbe",
                {"{fixture}contradicting_sizes.grib2", "-P", "-pnt", "35.5,-97.25"}},
        BadCase{"ContradictingSizesData",
                {"{fixture}contradicting_sizes.grib2", "-Data", "-out", "{out}"}},
        BadCase{"EccodesAssertionData",
                {"{fixture}ecCodes_assertion.grib2", "-Data", "-out", "{out}", "-msg", "0"}},
        BadCase{"EccodesAssertionCsv",
                {"{fixture}ecCodes_assertion.grib2", "-C", "-Csv", "-out", "{out}"}},
        BadCase{"ShortDataSection",
                {"{fixture}short_data_section.grib2", "-Data", "-out", "{out}"}},
        BadCase{"MissingFile", {"{grib}none.grib2", "-I"}}, BadCase{"Folder", {"{grib}", "-I"}},
        BadCase{"NoOutputName", {"{grib}good.grib2", "-Data"}},
        BadCase{"BadMessageNumber", {"{grib}good.grib2", "-Data", "-out", "{out}", "-msg", "x"}},
        BadCase{"BadPoint", {"{grib}good.grib2", "-P", "-pnt", "95,10"}},
        BadCase{"UnknownOption", {"{grib}good.grib2", "-I", "-frobnicate"}},
        BadCase{"NoCommand", {"{grib}good.grib2"}}),
    [](const testing::TestParamInfo<BadCase>& Info) { return std::string(Info.param.Name); });

// Every file a run would write is compared with the GRIB2 file it reads, under any name: a run
// that would write over it fails with a reason and leaves it as it was.
TEST(Degrib, RefusesAnOutputThatIsTheInput) {
  sqtest::TempDir folder;
  const std::string whole = sqtest::EncodeGribMessage(GribSample{});
  // The input is called grid.txt on purpose: a CSV written as grid.csv puts its metadata beside it
  // under that very name.
  const std::string input = (folder / "grid.txt").string();
  std::ofstream(input, std::ios::binary) << whole;
  std::filesystem::create_directory(folder / "other");
  // The hard link is a second name for the same file and the symbolic link leads to it, so neither
  // could be recognised by comparing names.
  std::filesystem::create_hard_link(input, folder / "other" / "hard.dat");
  std::filesystem::create_symlink(input, folder / "other" / "link.csv");
  const std::string other = (folder / "other").string();
  const std::vector<std::vector<std::string>> cases = {
      {input, "-Data", "-out", input},
      {"-in", input, "-C", "-Met", "-out", other + "/../grid.txt"},
      {input, "-Data", "-out", other + "/hard.dat"},
      {input, "-C", "-Csv", "-out", other + "/link.csv"},
      {input, "-C", "-Csv", "-out", (folder / "grid.csv").string()},  // metadata as grid.txt
      {input, "-Data", "-out", (folder / "out.dat").string(), "-Index", input},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const ProgramOutput run = Degrib(arguments);
    EXPECT_EQ(run.ExitCode, 1) << arguments[3];
    EXPECT_NE(run.Err.find("is the input file"), std::string::npos) << run.Err;
    EXPECT_EQ(sqtest::ReadWholeFile(input), whole) << arguments[3];
    // In the last two cases the main output is harmless and only the metadata or the index would
    // hit the input, yet the main output must not appear either: all names have to be checked
    // before the first write.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder / "grid.csv"));
  }
}

// Mercator grids ecCodes' point iterator cannot project, on which it freed its arrays twice
// (latitudes beyond the poles were a fuzzing find; the earths were made with grib_set). They are
// refused with a reason before it runs.
TEST(Degrib, RefusesAMercatorGridTheIteratorCannotProject) {
  // Each fixture with a part of the reason expected for it, so that a refusal on other grounds
  // does not pass.
  const std::pair<const char*, const char*> cases[] = {
      {"mercator_beyond_poles.grib2", "latitudes reach beyond the poles"},
      {"mercator_zero_radius.grib2", "earth has no radius"},
      {"mercator_minor_axis_longer.grib2", "earth's axes make no spheroid"}};
  sqtest::TempDir folder;
  const std::string out = (folder / "out.dat").string();
  for (const auto& [name, reason] : cases) {
    const std::string file = std::string(SQ_FIXTURES_DIR) + "/degrib/" + name;
    // Both the metadata and the point probe are tried, as each has to refuse the grid by itself.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{file, "-C", "-Met", "-msg", "1", "-out", out},
          std::vector<std::string>{file, "-P", "-pnt", "25,-95"}}) {
      const ProgramOutput run = Degrib(arguments);
      EXPECT_EQ(run.ExitCode, 1) << name;
      EXPECT_NE(run.Err.find(reason), std::string::npos) << name << ": " << run.Err;
      // An error text that speaks of a crash could come with exit status 1 as well, so it is ruled
      // out separately.
      EXPECT_EQ(run.Err.find("crashed"), std::string::npos) << name << ": " << run.Err;
      EXPECT_FALSE(std::filesystem::exists(out)) << name;
    }
  }
}

// ---- packed data that disagrees with its grid -------------------------------------------------

// A 40 × 30 grid with a bitmap (1,029 values, 171 missing points) repacked by grib_set.
std::string Repacked(const sqtest::TempDir& Folder, const std::string& PackingType) {
  GribSample sample;
  sample.Nx = 40;
  sample.Ny = 30;
  const std::string plain = (Folder / "plain.grib2").string();
  const std::string packed = (Folder / (PackingType + ".grib2")).string();
  sqtest::WriteGribFile(plain, {sample});
  // The -r option makes grib_set pack the data section anew, so the values are really coded in the
  // requested packing.
  const ProgramOutput repack =
      RunProgram({"grib_set", "-r", "-s", "packingType=" + PackingType, plain, packed});
  EXPECT_EQ(repack.ExitCode, 0) << repack.Err;
  return packed;
}

// The offset of the first byte of a GRIB2 message's section Number.
std::size_t SectionOffset(const std::string& Message, int Number) {
  // The sections begin after the 16-byte indicator section. Each starts with its length in four
  // bytes, highest first, and its number in the fifth, so adding the length leads to the next one.
  // If the section is absent, at() throws once the walk reaches the end. The casts to unsigned
  // keep bytes above 127 from turning negative.
  std::size_t position = 16;
  while (std::uint8_t(Message.at(position + 4)) != Number) {
    position += std::size_t(
        std::uint8_t(Message[position]) << 24 | std::uint8_t(Message[position + 1]) << 16 |
        std::uint8_t(Message[position + 2]) << 8 | std::uint8_t(Message[position + 3]));
  }
  return position;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table, which is fast enough
// for the 17 bytes it is used on.
std::uint32_t Crc32(std::string_view Bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char byte : Bytes) {
    crc ^= std::uint8_t(byte);
    for (int bit = 0; bit < 8; ++bit) {
      // The bracket is all ones when the lowest bit is set and zero otherwise, so the polynomial
      // is applied only for a set bit, without a branch.
      crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
    }
  }
  return ~crc;
}

// One damaged byte (and, for PNG, the checksum that keeps libpng from noticing it).
struct PackingCase {
  const char* Name;
  const char* PackingType;
  // Changes bytes of the message in place and keeps its length, so the lengths stated by the
  // sections stay true and only the sizes disagree.
  std::function<void(std::string&)> Damage;
  // The reason expected, without the program's name and message number that the test puts in
  // front.
  const char* Error;
};

void PrintTo(const PackingCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

// The JPEG 2000 codestream starts with its SIZ marker: width at byte 8, height at 12.
void AddToCodestreamSize(std::string& Message, std::size_t Field, int Amount) {
  const std::size_t siz = Message.find("\xff\x4f\xff\x51");
  // A failed assertion leaves only this function; the test goes on with an undamaged message and
  // then fails on the exit status.
  ASSERT_NE(siz, std::string::npos);
  // Field is where a four-byte number starts, highest byte first, so its lowest byte is three
  // further on. Only that byte changes, without a carry: the width 1029 is 0x0405, which becomes
  // 0x0406 or 0x0404.
  Message[siz + Field + 3] = char(Message[siz + Field + 3] + Amount);
}

// The PNG header chunk: width at byte 8 after its length, height at 12, checksum after both.
void AddToPngWidth(std::string& Message, int Amount) {
  const std::size_t chunk = Message.find("IHDR");
  ASSERT_NE(chunk, std::string::npos);
  // The offset found is that of the chunk's type name, so the width takes bytes 4 to 7 after it
  // and the lowest is byte 7.
  Message[chunk + 7] = char(Message[chunk + 7] + Amount);
  // The checksum covers the type name's 4 bytes and the 13 of data, 17 together, and is stored
  // right behind them with its highest byte first. It has to be computed after the width has
  // changed.
  const std::uint32_t crc = Crc32(std::string_view(Message).substr(chunk, 17));
  for (int index = 0; index < 4; ++index) {
    Message[chunk + 17 + std::size_t(index)] = char(crc >> (24 - 8 * index));
  }
}

// The data representation section's number of values, bytes 5 to 8.
void AddToCodedValues(std::string& Message, int Amount) {
  const std::size_t section = SectionOffset(Message, 5);
  // The lowest byte of the count. As 1029 ends in the byte 5, adding or taking away one needs no
  // carry.
  Message[section + 8] = char(Message[section + 8] + Amount);
}

class DegribPackedSize : public testing::TestWithParam<PackingCase> {};

// ecCodes decodes the image's size into a buffer of the grid's size: more values write past
// it (under AddressSanitizer a heap overflow, in a normal build a crash or an output from a
// corrupted heap), fewer leave values unset; a grid point without a coded value stops the
// process in the point probe. The message is refused before decoding, with the decoder's
// error, and nothing is written; the undamaged file decodes.
TEST_P(DegribPackedSize, RefusesPackedDataOfAnotherSizeThanTheGrid) {
  sqtest::TempDir folder;
  const std::string packed = Repacked(folder, GetParam().PackingType);
  const std::string data = (folder / "good.dat").string();
  const ProgramOutput good = Degrib({packed, "-Data", "-out", data});
  // The repacked file has to decode first, so that the failures below can only come from the
  // damage.
  ASSERT_EQ(good.ExitCode, 0) << good.Err;
  // The output has all 40 × 30 points, with the missing ones filled in, and not just the 1029
  // coded values.
  EXPECT_EQ(ReadFloats(data).size(), 1200u);

  std::string message = sqtest::ReadWholeFile(packed);
  GetParam().Damage(message);
  const std::string damaged = (folder / "damaged.grib2").string();
  // The unnamed stream is destroyed at the end of the statement, which closes the file before
  // degrib opens it.
  std::ofstream(damaged, std::ios::binary) << message;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{damaged, "-Data", "-out", (folder / "out.dat").string()},
        std::vector<std::string>{damaged, "-C", "-Csv", "-out", (folder / "out.csv").string()},
        std::vector<std::string>{damaged, "-P", "-pnt", "35,255"}}) {
    const ProgramOutput run = Degrib(arguments);
    EXPECT_EQ(run.ExitCode, 1) << arguments[1];
    // The whole of standard error is compared, so a second message or a warning from the decoder
    // would fail as well.
    EXPECT_EQ(run.Err, std::string("degrib: message 1: ") + GetParam().Error + "\n")
        << arguments[1];
    EXPECT_EQ(run.Out, "");
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    // The outputs are the names that begin with "out."; good.dat from the first run may stay.
    EXPECT_FALSE(entry.path().filename().string().starts_with("out.")) << entry.path();
  }
}

// The images are one row of 1029 values, so a column more or less gives 1030 or 1028, while one
// more row doubles them to 2058. The last three change the count in the message itself, which then
// disagrees with the grid's 1029 points that have a value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DegribPackedSize,
    testing::Values(
        PackingCase{"JpegWider", "grid_jpeg", [](std::string& M) { AddToCodestreamSize(M, 8, 1); },
                    "the JPEG 2000 codestream holds 1030 values where the message has 1029"},
        PackingCase{"JpegTaller", "grid_jpeg",
                    [](std::string& M) { AddToCodestreamSize(M, 12, 1); },
                    "the JPEG 2000 codestream holds 2058 values where the message has 1029"},
        PackingCase{"JpegNarrower", "grid_jpeg",
                    [](std::string& M) { AddToCodestreamSize(M, 8, -1); },
                    "the JPEG 2000 codestream holds 1028 values where the message has 1029"},
        PackingCase{"PngNarrower", "grid_png", [](std::string& M) { AddToPngWidth(M, -1); },
                    "the PNG image holds 1028 values where the message has 1029"},
        PackingCase{"PngWider", "grid_png", [](std::string& M) { AddToPngWidth(M, 1); },
                    "the PNG image holds 1030 values where the message has 1029"},
        PackingCase{"CcsdsMoreValues", "grid_ccsds", [](std::string& M) { AddToCodedValues(M, 1); },
                    "the packed data codes 1030 values for a grid of 1029"},
        PackingCase{"CcsdsFewerValues", "grid_ccsds",
                    [](std::string& M) { AddToCodedValues(M, -1); },
                    "the packed data codes 1028 values for a grid of 1029"},
        PackingCase{"SimpleFewerValues", "grid_simple",
                    [](std::string& M) { AddToCodedValues(M, -1); },
                    "the packed data codes 1028 values for a grid of 1029"}),
    [](const testing::TestParamInfo<PackingCase>& Info) { return std::string(Info.param.Name); });

// The binary grid applies the message's bitmap, or has a value at every point without one or
// with one that marks every point, for simply packed and JPEG 2000 packed data alike: each value
// is grib_get_data's at that point.
struct BitmapCase {
  const char* Name;
  const char* PackingType;
  bool Bitmap;
  bool Missing;  // some points have no value
};

void PrintTo(const BitmapCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

// Crosses the two packings with the three states of the bitmap: with gaps, absent, and present but
// marking every point.
class DegribBitmap : public testing::TestWithParam<BitmapCase> {};

TEST_P(DegribBitmap, GridHasGribGetDataValues) {
  sqtest::TempDir folder;
  GribSample sample;
  sample.PackingType = GetParam().PackingType;
  sample.Values = sqtest::PatternValues(sample.Nx * sample.Ny);
  if (!GetParam().Missing) {
    // Gives the missing points an ordinary value, so that the field is complete and a bitmap added
    // later marks every point.
    std::replace(sample.Values.begin(), sample.Values.end(), 9999.0, 1.5);
  }
  const std::string written = (folder / "written.grib2").string();
  const std::string grib = (folder / "field.grib2").string();
  sqtest::WriteGribFile(written, {sample});
  const std::string bitmap = GetParam().Bitmap ? "1" : "0";
  // The bitmap is switched on or off in a second step by grib_set, which makes it possible to have
  // one on a field without gaps.
  ASSERT_EQ(RunProgram({"grib_set", "-s", "bitmapPresent=" + bitmap, written, grib}).ExitCode, 0);

  const std::string data = (folder / "field.dat").string();
  const ProgramOutput run = Degrib({grib, "-Data", "-out", data});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<float> grid = ReadFloats(data);
  const std::vector<PeerPoint> peer = PeerPoints(grib);
  ASSERT_EQ(grid.size(), peer.size());
  int missing = 0;
  // The message stores the northern row first; the grid starts with the southern one.
  for (std::size_t point = 0; point < peer.size(); ++point) {
    const std::size_t row = point / std::size_t(sample.Nx), column = point % std::size_t(sample.Nx);
    // Turns the rows over and keeps the column: with 4 rows of 6, the message's point 8 is row 1,
    // column 2, and goes to place (4 - 1 - 1) × 6 + 2 = 14.
    const std::size_t place = (std::size_t(sample.Ny) - 1 - row) * std::size_t(sample.Nx) + column;
    EXPECT_FLOAT_EQ(grid[place], float(peer[point].Value)) << point;
    missing += grid[place] == 9999.0f;
  }
  // Checked in both directions: a case with gaps must show some, and a complete field must not
  // gain any.
  EXPECT_EQ(missing > 0, GetParam().Missing);
}

INSTANTIATE_TEST_SUITE_P(
    Packings, DegribBitmap,
    testing::Values(BitmapCase{"SimpleWithBitmap", "", true, true},
                    BitmapCase{"SimpleWithoutBitmap", "", false, false},
                    BitmapCase{"SimpleWithFullBitmap", "", true, false},
                    BitmapCase{"JpegWithBitmap", "grid_jpeg", true, true},
                    BitmapCase{"JpegWithoutBitmap", "grid_jpeg", false, false},
                    BitmapCase{"JpegWithFullBitmap", "grid_jpeg", true, false}),
    [](const testing::TestParamInfo<BitmapCase>& Info) { return std::string(Info.param.Name); });

// A JPEG 2000 packed grid comes out in the same order, with the same values, as the same grid
// simply packed, whatever order its points are stored in: each of the scanning mode's flags.
class DegribJpegScanning : public testing::TestWithParam<const char*> {};

// Writes the same field twice, simply packed and as JPEG 2000, sets the same scanning flag in both
// and compares the two outputs point by point. The simply packed one serves as the reference, so
// no expected order is spelled out here.
TEST_P(DegribJpegScanning, GridEqualsTheSimplyPackedOne) {
  sqtest::TempDir folder;
  GribSample sample;
  // Sides of different, odd lengths make a mix-up of rows and columns, or a wrong turn of a row,
  // visible in the values.
  sample.Nx = 7;
  sample.Ny = 5;
  std::vector<float> grids[2];
  for (const bool jpeg : {false, true}) {
    sample.PackingType = jpeg ? "grid_jpeg" : "";
    const std::string name = jpeg ? "jpeg" : "simple";
    const std::string written = (folder / (name + "_written.grib2")).string();
    const std::string grib = (folder / (name + ".grib2")).string();
    sqtest::WriteGribFile(written, {sample});
    ASSERT_EQ(RunProgram({"grib_set", "-s", GetParam(), written, grib}).ExitCode, 0);
    const std::string data = (folder / (name + ".dat")).string();
    const ProgramOutput run = Degrib({grib, "-Data", "-out", data});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The flag doubles as the index: 0 is the simply packed grid and 1 the JPEG 2000 one.
    grids[jpeg] = ReadFloats(data);
  }
  ASSERT_EQ(grids[0].size(), std::size_t(sample.Nx * sample.Ny));
  // The sizes are asserted before the loop, which indexes both grids with the same number.
  ASSERT_EQ(grids[1].size(), grids[0].size());
  for (std::size_t point = 0; point < grids[0].size(); ++point) {
    EXPECT_FLOAT_EQ(grids[1][point], grids[0][point]) << point;
  }
}

// Each text is handed to grib_set as it stands, as a key and its value.
INSTANTIATE_TEST_SUITE_P(
    Scanning, DegribJpegScanning,
    testing::Values("iScansNegatively=0", "iScansNegatively=1", "jScansPositively=1",
                    "jPointsAreConsecutive=1", "alternativeRowScanning=1"),
    [](const testing::TestParamInfo<const char*>& Info) {
      // GoogleTest does not take "=" in a test's name, so everything but letters and digits is
      // removed: "iScansNegatively=0" becomes "iScansNegatively0". The cast is needed because
      // isalnum is undefined for negative values.
      std::string name = Info.param;
      name.erase(
          std::remove_if(name.begin(), name.end(),
                         [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
          name.end());
      return name;
    });

// A request for the first message reads that message only: behind it lies a sparse gap of
// 64 GiB that reading the whole file would have to allocate.
TEST(Degrib, ReadsOnlyTheMessageAskedFor) {
  sqtest::TempDir folder;
  const std::string grib = (folder / "huge.grib2").string();
  sqtest::WriteGribFile(grib, {GribSample{}});
  // Only the stated size grows, and no data is written, so the gap takes hardly any disk space
  // where the file system supports sparse files. The 64 is widened before the shift because the
  // result, 2 to the power 36, does not fit an int.
  std::filesystem::resize_file(grib, std::filesystem::file_size(grib) + (std::uintmax_t(64) << 30));
  const std::string data = (folder / "first.dat").string();
  const ProgramOutput run = Degrib({grib, "-Data", "-out", data, "-msg", "1"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // The 24 points of the one message written above, with nothing from the gap behind it.
  EXPECT_EQ(ReadFloats(data).size(), 24u);
}

}  // namespace

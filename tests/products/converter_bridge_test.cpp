// The converter bridge with the real converters from the build, and with stand-in programs
// that fail, hang or print, to see how each outcome reaches the product builders.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "converter/program_run.h"
#include "products/converter_bridge.h"

namespace {

class ConverterBridge : public testing::Test {
protected:
  void SetUp() override { sq::ConverterBridgeState.ConverterFolder = SQ_PROGRAM_DIR; }
  void TearDown() override { sq::ConverterBridgeState.ConverterFolder.clear(); }

  // Puts a shell script named Program in a folder of stand-ins and starts converters from it.
  void StandIn(const char* Program, const std::string& Body) {
    const std::filesystem::path script = standIns_ / Program;
    std::filesystem::create_directories(standIns_);
    // The stream is a temporary, closed at the end of this statement. The script is therefore
    // complete, and no longer open for writing, when it is started.
    std::ofstream(script) << "#!/bin/sh\n" << Body << "\n";
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    chmod(script.c_str(), 0755);
    sq::ConverterBridgeState.ConverterFolder = standIns_;
  }

  // Must stay the first member: the two paths below are built from it, and members are initialised
  // in order of declaration.
  sqtest::TempDir folder_;
  std::filesystem::path standIns_ = folder_ / "stand-ins";
  std::string output_ = (folder_ / "sa.bshp").string();
};

TEST_F(ConverterBridge, ReturnsTheConvertedTextAndRemovesTheOutputFile) {
  // The shapefile sits in a folder with a blank: its path must reach the program as one argument.
  const std::filesystem::path shapes = folder_ / "my shapes";
  std::filesystem::create_directories(shapes);
  std::ofstream(shapes / "in.csv") << "id,WKT,kind\n1,\"POINT (-97.5 35.25)\",moderate\n";
  // ogr2ogr takes the geometry from the WKT column and writes sa.shp and sa.dbf side by side. The
  // first converter run below reads one and the second reads the other.
  ASSERT_EQ(sqtest::RunProgram({"ogr2ogr", "-f", "ESRI Shapefile", (shapes / "sa.shp").string(),
                                (shapes / "in.csv").string(), "-oo", "GEOM_POSSIBLE_NAMES=WKT"})
                .ExitCode,
            0);

  EXPECT_EQ(sq::RunShapeConverter((shapes / "sa.shp").string(), output_),
            "Shape\r\n-97.500000 35.250000 \r\n");
  EXPECT_FALSE(std::filesystem::exists(output_));

  const std::string tableOutput = (folder_ / "sa.bdbf").string();
  // The WKT column is also kept as an ordinary attribute, so the point's text shows up among the
  // table's fields.
  EXPECT_EQ(sq::RunTableConverter((shapes / "sa.dbf").string(), tableOutput),
            "1|POINT (-97.5 35.25)|moderate\r\n");
  EXPECT_FALSE(std::filesystem::exists(tableOutput));
}

TEST_F(ConverterBridge, AConverterThatPrintsErrorGivesError) {
  EXPECT_EQ(sq::RunTableConverter((folder_ / "none.dbf").string(), output_), "Error");
  EXPECT_EQ(sq::RunShapeConverter((folder_ / "none.shp").string(), output_), "Error");
  EXPECT_FALSE(std::filesystem::exists(output_));
}

TEST_F(ConverterBridge, PassesArgumentsAsTheyAreAndReadsAnyLineEnds) {
  // The script writes its argument count, its first argument and "last" to the output file, parted
  // by LF and then CR, with no end on the last line. All three lines must come back ending in CR
  // LF, and the count of 2 shows that blanks and quotes did not split the path.
  StandIn("Tableferry", R"(printf '%s\n%s\r%s' "$#" "$1" last > "$2")");
  EXPECT_EQ(sq::RunTableConverter("a \"quoted\" $(name); with blanks.dbf", output_),
            "2\r\na \"quoted\" $(name); with blanks.dbf\r\nlast\r\n");
}

TEST_F(ConverterBridge, ReturnsTheConsoleTextWhenNoOutputFileAppears) {
  // The script prints to the console and ignores its output argument. The console text comes back
  // with its plain LF, unlike text read from an output file.
  StandIn("Vectorbarge", "printf 'shpdump [-validate] shp_file\\n'");
  EXPECT_EQ(sq::RunShapeConverter("in.shp", output_), "shpdump [-validate] shp_file\n");
}

// One way for a converter to fail. A null Body means that no program exists at all.
struct FailingStandIn {
  const char* Name;
  const char* Body;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const FailingStandIn& Case, std::ostream* Stream) { *Stream << Case.Name; }

class ConverterBridgeFailure : public ConverterBridge,
                               public testing::WithParamInterface<FailingStandIn> {};

TEST_P(ConverterBridgeFailure, GivesErrorAndLeavesNoOutputFile) {
  if (GetParam().Body != nullptr) {
    StandIn("Vectorbarge", GetParam().Body);
  } else {
    // This folder is not created, so there is no program to start.
    sq::ConverterBridgeState.ConverterFolder = folder_ / "no programs here";
  }
  EXPECT_EQ(sq::RunShapeConverter("in.shp", output_), "Error");
  EXPECT_FALSE(std::filesystem::exists(output_));
}

// The first three scripts write plausible output before they fail, so the test shows that such
// output is neither returned nor left behind. The sleep must outlast the bridge's time limit; exec
// puts it in place of the shell, so stopping the process leaves no child running.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterBridgeFailure,
    testing::Values(FailingStandIn{"NonZeroExit", "printf 'Shape\\r\\n' > \"$2\"; exit 3"},
                    FailingStandIn{"KilledBySignal", "printf 'Shape\\r\\n' > \"$2\"; kill -9 $$"},
                    FailingStandIn{"PastTheTimeLimit",
                                   "printf 'Shape\\r\\n' > \"$2\"; exec sleep 10"},
                    FailingStandIn{"Missing", nullptr}),
    [](const testing::TestParamInfo<FailingStandIn>& Info) {
      // The name becomes part of the test's name, where GoogleTest accepts only letters, digits
      // and underscores.
      return std::string(Info.param.Name);
    });

}  // namespace

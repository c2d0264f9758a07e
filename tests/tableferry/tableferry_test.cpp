// Tableferry against GDAL: tables written by ogr2ogr must come out with the values ogrinfo
// reads from them, one "|"-joined line per record.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "converter/program_run.h"
#include "tableferry/table_converter.h"

namespace {

using sqtest::ProgramOutput;
using sqtest::RunProgram;

// A table of text, two-decimal number, integer, date and four-character time columns.
std::string MakeTable(const sqtest::TempDir& Folder) {
  // The rows hold a negative number, padded text, more decimals than the column keeps, leading
  // zeros and a "|" inside a text. Each stream is a temporary that closes at the end of its
  // statement, so the files are complete before ogr2ogr reads them.
  std::ofstream(Folder / "input.csv") << "name,depth,count,day,hhmm\n"
                                         "moderate,-999,3,2012-02-29,0345\n"
                                         "\"  Lake Erie at Buffalo  \",12.5,-17,1999-12-31,2359\n"
                                         "a|b,0.125,0,2024-01-05,0000\n";
  // GDAL takes the column types from the .csvt file beside the CSV; without it the columns would
  // be plain text. The time is a string so that 0345 keeps its zero.
  std::ofstream(Folder / "input.csvt") << "String(30),Real(10.2),Integer(6),Date,String(4)\n";
  const std::string table = (Folder / "table.dbf").string();
  const ProgramOutput made =
      RunProgram({"ogr2ogr", "-f", "ESRI Shapefile", table, (Folder / "input.csv").string()});
  EXPECT_EQ(made.ExitCode, 0) << made.Err;
  return table;
}

// One field as ogrinfo reports it; the type decides how the test compares the value.
struct PeerField {
  std::string Type;
  std::string Value;
};

// The fields of every record as ogrinfo prints them.
std::vector<std::vector<PeerField>> PeerRecords(const std::string& Table) {
  const ProgramOutput info = RunProgram({"ogrinfo", "-al", "-q", Table});
  EXPECT_EQ(info.ExitCode, 0) << info.Err;
  // Matches a line such as "  depth (Real) = -999.00" and captures the type and the value.
  static const std::regex field(R"(^  \w+ \((\w+)\) = (.*)$)");
  std::vector<std::vector<PeerField>> records;
  std::istringstream lines(info.Out);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    // Each such line starts a new record. Lines before the first one belong to no record, and the
    // check for an empty list keeps back() from being called on it.
    if (line.starts_with("OGRFeature(")) {
      records.emplace_back();
    } else if (std::regex_match(line, match, field) && !records.empty()) {
      records.back().push_back({match[1], match[2]});
    }
  }
  return records;
}

TEST(Tableferry, WritesTheValuesOgrinfoReads) {
  sqtest::TempDir folder;
  const std::string table = MakeTable(folder);
  const std::string output = (folder / "table.bdbf").string();
  const ProgramOutput run = RunProgram({sqtest::OurProgram("Tableferry"), table, output});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "");

  const std::string text = sqtest::ReadWholeFile(output);
  ASSERT_TRUE(text.ends_with("\r\n"));
  // The last line end is cut off first, so the split sees just the ends between records.
  const std::vector<std::string> lines = sqtest::SplitText(text.substr(0, text.size() - 2), "\r\n");
  const auto peer = PeerRecords(table);
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(peer.size(), lines.size());
  // The first record is also compared with a fixed text, which pins the two decimals, the date
  // without slashes and the time's leading zero without relying on ogrinfo.
  EXPECT_EQ(lines[0], "moderate|-999.00|3|20120229|0345");
  for (std::size_t record = 0; record < lines.size(); ++record) {
    const std::vector<std::string> fields = sqtest::SplitText(lines[record], "|");
    ASSERT_EQ(fields.size(), peer[record].size()) << lines[record];
    for (std::size_t index = 0; index < fields.size(); ++index) {
      const PeerField& expected = peer[record][index];
      const std::string& ours = fields[index];
      if (expected.Type == "Real") {
        EXPECT_TRUE(std::regex_match(ours, std::regex(R"(-?\d+\.\d\d)"))) << ours;
        // Half a unit of the second decimal, so a different rounding of the same number still
        // passes.
        EXPECT_NEAR(std::stod(ours), std::stod(expected.Value), 0.005) << ours;
      } else if (expected.Type == "Date") {
        EXPECT_EQ(ours, std::regex_replace(expected.Value, std::regex("/"), ""));
      } else {
        // Text is expected without its outer spaces and with "/" for "|": "a|b" becomes "a/b", so
        // that its line still splits into five fields.
        const std::string trimmed = std::regex_replace(expected.Value, std::regex("^ +| +$"), "");
        EXPECT_EQ(ours, std::regex_replace(trimmed, std::regex("\\|"), "/"));
      }
    }
  }
}

TEST(Tableferry, FieldTextIsTrimmedAndKeepsItsLineAndFieldCount) {
  EXPECT_EQ(sq::TableFieldText("   -999.00"), "-999.00");
  EXPECT_EQ(sq::TableFieldText("  two words  "), "two words");
  // The carriage return and the line feed each become a space, hence two spaces before the c.
  EXPECT_EQ(sq::TableFieldText("a|b\r\nc"), "a/b  c");
  EXPECT_EQ(sq::TableFieldText("    "), "");
}

// One way to damage a good table: Bytes are written over it at Offset, or, when Bytes is empty,
// the file is cut to Offset bytes.
struct DamageCase {
  const char* Name;
  std::size_t Offset;  // bytes written over the table's header, or the length to cut it to
  std::vector<unsigned char> Bytes;
};

// Googletest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const DamageCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

class TableferryDamagedTable : public testing::TestWithParam<DamageCase> {};

TEST_P(TableferryDamagedTable, PrintsErrorAndWritesNoFile) {
  sqtest::TempDir folder;
  const std::string table = MakeTable(folder);
  if (GetParam().Bytes.empty()) {
    std::filesystem::resize_file(table, GetParam().Offset);
  } else {
    std::fstream file(table, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(GetParam().Offset));
    file.write(reinterpret_cast<const char*>(GetParam().Bytes.data()),
               std::streamsize(GetParam().Bytes.size()));
  }
  const ProgramOutput run =
      RunProgram({sqtest::OurProgram("Tableferry"), table, (folder / "out.bdbf").string()});
  EXPECT_EQ(run.Out, "Error");
  EXPECT_NE(run.ExitCode, 0);
  // Looks for the name anywhere in each path, so a leftover such as "out.bdbf.tmp" would fail the
  // test too.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().string().find("out.bdbf"), std::string::npos) << entry.path();
  }
}

// A dBASE header holds the record count in bytes 4 to 7 and the record length in bytes 10 and 11,
// low byte first. The first two cases thus claim 65,535 bytes a record and 2,147,483,647 records.
// Five columns make a header of 32 + 5 * 32 + 1 = 193 bytes, so a cut at 220 falls in the first
// record.
INSTANTIATE_TEST_SUITE_P(Cases, TableferryDamagedTable,
                         testing::Values(DamageCase{"HugeRecordLength", 10, {0xff, 0xff}},
                                         DamageCase{"HugeRecordCount", 4, {0xff, 0xff, 0xff, 0x7f}},
                                         DamageCase{"CutInARecord", 220, {}},
                                         DamageCase{"CutInTheHeader", 20, {}}),
                         [](const testing::TestParamInfo<DamageCase>& Info) {
                           return std::string(Info.param.Name);
                         });

TEST(Tableferry, PrintsErrorForAMissingTableOrWrongArguments) {
  sqtest::TempDir folder;
  const std::string output = (folder / "out.bdbf").string();
  // A missing table, one argument alone and no arguments must all end in the same way.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{(folder / "none.dbf").string(), output},
        std::vector<std::string>{output}, std::vector<std::string>{}}) {
    std::vector<std::string> command{sqtest::OurProgram("Tableferry")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProgramOutput run = RunProgram(command);
    EXPECT_EQ(run.Out, "Error");
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace

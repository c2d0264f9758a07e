// The model grid probe: which decoder output line and file it reads for single grids and loops,
// the interpolation of blending loops, the no-data value, and a real probe of a GRIB2 file
// compared with ecCodes' grib_get_data.

#include "degrib/grib_samples.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "mainwindow/model_probe.h"
#include "products/degrib_bridge.h"
#include "products/feed_times.h"

namespace {

// The frames lie three hours apart. These times can be averaged like numbers: halfway between kT1
// and kT2 is 10:30.
const sq::TDateTime kT0 = sq::EncodeCivilTime(2026, 3, 1, 6, 0);
const sq::TDateTime kT1 = sq::EncodeCivilTime(2026, 3, 1, 9, 0);
const sq::TDateTime kT2 = sq::EncodeCivilTime(2026, 3, 1, 12, 0);
// The probe copies this text into its message unchanged.
constexpr const char* kWhere = "35.000°N 97.000°W";

// One output line for one GRIB message, with the value in the last field. Both times are fixed at
// 06:00, so a message that shows another time must have taken it from the subject and not from
// this line.
std::string Line(const std::string& Value) {
  return "Temperature, K, 3/1/2026 06:00, 3/1/2026 06:00, " + Value + "\r\n";
}

std::string Output(const std::string& Value) {
  return "Element, Unit, Reference, Valid, Value at 35;-97\r\n" + Line(Value);
}

// Serves the files of a fake cache and records which were probed.
struct FakeCache {
  // Maps a file name to the text the probe would print for it, not to grid data.
  std::map<std::string, std::string> files;
  std::vector<std::string> probed;
  // The runner captures this object, so the cache must outlive it. Each request is recorded, even
  // one for an absent file, which returns nullopt as a failed probe.
  sq::TProbeRunner Runner() {
    return [this](const std::string& file) -> std::optional<std::string> {
      probed.push_back(file);
      const auto found = files.find(file);
      return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
  }
};

// A loop of three frames. Item selects the model folder: in these cases 0 reads ndfd, 2 nam and 3
// rap. Position may lie between two frames, and Continuous decides whether that fraction blends
// them.
sq::TProbeSubject Loop(int Item, double Position, bool Continuous) {
  sq::TProbeSubject subject;
  subject.Item = Item;
  subject.Animated = true;
  subject.Continuous = Continuous;
  subject.FramePosition = Position;
  subject.ProbeBase = 3;
  subject.FrameTimes = {kT0, kT1, kT2};
  return subject;
}

std::string Message(const std::string& Value, sq::TDateTime Time) {
  return std::string("Temperature at ") + kWhere + " valid " + sq::FormatShortDate(Time) + " " +
         sq::FormatLongTime(Time) + " UTC\r\n\r\n" + Value + " K";
}

// The time shown is DataTime. The value 9999 means no data and gives no message, as does a failed
// probe, but a blank value still gives one.
TEST(ModelProbeTest, SingleGridReadsTheFirstMessageLine) {
  FakeCache cache;
  cache.files["model/gfs/grid.bin"] = Output("287.5");
  sq::TProbeSubject subject;
  subject.Item = 1;
  subject.SingleGrid = true;
  subject.DataTime = kT1;
  EXPECT_EQ(sq::ModelProbeMessage(subject, kWhere, cache.Runner()), Message("287.5", kT1));
  cache.files["model/gfs/grid.bin"] = Output("9999");
  EXPECT_EQ(sq::ModelProbeMessage(subject, kWhere, cache.Runner()), std::nullopt);
  cache.files["model/gfs/grid.bin"] = Output("");  // a blank value is shown as it is
  EXPECT_EQ(sq::ModelProbeMessage(subject, kWhere, cache.Runner()), Message("", kT1));
  cache.files.clear();
  EXPECT_EQ(sq::ModelProbeMessage(subject, kWhere, cache.Runner()), std::nullopt);
}

// With ProbeBase 3, position 1.2 counts as frame 1, whose file number is 3 - 1 - 1 = 1. The loop
// does not blend, so only that one file is probed.
TEST(ModelProbeTest, LoopFrameIIsFileBaseMinusIMinusOne) {
  FakeCache cache;
  cache.files["model/nam/grid1.bin"] = Output("280");
  EXPECT_EQ(sq::ModelProbeMessage(Loop(2, 1.2, false), kWhere, cache.Runner()),
            Message("280", kT1));
  EXPECT_EQ(cache.probed, std::vector<std::string>{"model/nam/grid1.bin"});
}

// Position 1.5 lies halfway between frame 1 (grid1.bin, 280) and frame 2 (grid0.bin, 290), giving
// 280 + 0.5 * 10 = 285, written with three decimals. The time is blended in the same way.
TEST(ModelProbeTest, ContinuousLoopInterpolatesValueAndTime) {
  FakeCache cache;
  cache.files["model/rap/grid1.bin"] = Output("280");
  cache.files["model/rap/grid0.bin"] = Output("290");
  EXPECT_EQ(sq::ModelProbeMessage(Loop(3, 1.5, true), kWhere, cache.Runner()),
            Message("285.000", (kT1 + kT2) / 2));
  // At the last frame no second probe is run and the value is shown as written.
  cache.probed.clear();
  cache.files["model/rap/grid0.bin"] = Output("290.25");
  EXPECT_EQ(sq::ModelProbeMessage(Loop(3, 2, true), kWhere, cache.Runner()),
            Message("290.25", kT2));
  EXPECT_EQ(cache.probed.size(), 1u);
}

TEST(ModelProbeTest, NdfdReadsLineBaseMinusFrameAndNeedsAValue) {
  FakeCache cache;
  const std::string header = "Element, Unit, Reference, Valid, Value at 35;-97\r\n";
  cache.files["model/ndfd/grid.bin"] = header + Line("50") + Line("60") + Line("70");
  EXPECT_EQ(sq::ModelProbeMessage(Loop(0, 0, false), kWhere, cache.Runner()), Message("70", kT0));
  EXPECT_EQ(sq::ModelProbeMessage(Loop(0, 0.5, true), kWhere, cache.Runner()),
            Message("65.000", (kT0 + kT1) / 2));
  cache.files["model/ndfd/grid.bin"] = header + Line("50") + Line("60") + Line(" ");
  EXPECT_EQ(sq::ModelProbeMessage(Loop(0, 0, false), kWhere, cache.Runner()), std::nullopt);
}

// RawText skips the parsing, so even the header line is part of the message.
TEST(ModelProbeTest, RawTextShowsTheWholeOutput) {
  FakeCache cache;
  cache.files["model/gfs/grid.bin"] = Output("1");
  sq::TProbeSubject subject;
  subject.Item = 1;
  subject.SingleGrid = true;
  subject.RawText = true;
  EXPECT_EQ(sq::ModelProbeMessage(subject, kWhere, cache.Runner()), Output("1"));
}

// grib_get_data's value of the grid point at Latitude, Longitude (longitudes 0..360).
std::string GribGetDataValue(const std::string& File, double Latitude, double Longitude) {
  // The result is empty when the tool cannot be run or lists no such point; the caller checks for
  // that.
  QProcess tool;
  tool.start("grib_get_data", {QString::fromStdString(File)});
  tool.waitForFinished(20000);
  std::istringstream lines(tool.readAllStandardOutput().toStdString());
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    double lat = 0, lon = 0;
    std::string value;
    fields >> lat >> lon >> value;
    // Coordinates are read back from decimal text, so they are compared with a small tolerance.
    if (std::abs(lat - Latitude) < 1e-6 && std::abs(lon - Longitude) < 1e-6)
      return value;
  }
  return "";
}

// Rows are 10 degrees apart and columns 2, so 40 N, 254 E falls exactly on a grid point and both
// tools can be compared without interpolation.
TEST(ModelProbeTest, ProbeOfARealGridShowsGribGetDataValue) {
  sqtest::TempDir dir;
  std::filesystem::create_directories(dir / "model/gfs");
  const std::string file = (dir / "model/gfs/grid.bin").string();
  sqtest::WriteGribFile(file, {sqtest::GribSample{}});  // 6 x 4, 50..20 N, 250..260 E
  const double latitude = 40, longitude = 254;          // the grid point at row 1, column 2
  const std::string expected = GribGetDataValue(file, latitude, longitude);
  ASSERT_FALSE(expected.empty());
  sq::TProbeSubject subject;
  subject.Item = 1;
  subject.SingleGrid = true;
  // The probe takes western longitudes as negative: 254 - 360 = -106.
  const std::string point = sq::FloatToStr(latitude) + "," + sq::FloatToStr(longitude - 360);
  const auto message = sq::ModelProbeMessage(subject, kWhere, [&](const std::string& name) {
    const sq::TRunResult run =
        sq::RunAndCapture({SQ_PROGRAM_DIR "/degrib", (dir / name).string(), "-P", "-pnt", point},
                          std::chrono::seconds(30));
    return std::optional<std::string>(run.Output);
  });
  ASSERT_TRUE(message.has_value());
  // The value stands between the blank line, four characters long, and the space before the unit.
  const std::string value = message->substr(message->find("\r\n\r\n") + 4);
  // The probe writes the value as a 32-bit float.
  EXPECT_EQ(float(sq::StrToFloat(value.substr(0, value.find(' ')))),
            float(sq::StrToFloat(expected)))
      << *message << " / " << expected;
}

}  // namespace

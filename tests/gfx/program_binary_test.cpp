#include "gfx/program.h"

#include <gtest/gtest.h>

#include "headless_device.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace sq::gfx {
namespace {

constexpr DeviceColor kDrawnRed = MakeDeviceColor(255, 255, 0, 0);
constexpr DeviceColor kDrawnGreen = MakeDeviceColor(255, 0, 255, 0);

std::string SolidColourSource(const char* Colour) {
  return std::string("#version 330 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(") +
         Colour + "); }\n";
}

std::string KeptBytes(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A headless device whose programs keep their linked binaries in a folder of their own.
class ProgramBinaryTest : public HeadlessDeviceTest {
protected:
  void SetUp() override {
    StartDevice(32, 32);
    device_->SetTransforms(Matrix::Identity(), Matrix::Identity(),
                           OrthoOffCenterLH(0, 32, -32, 0, -1, 1));
    KeepProgramBinariesIn(kept_.path().string());
  }
  void TearDown() override { KeepProgramBinariesIn(""); }

  std::vector<std::filesystem::path> KeptFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kept_.path()))
      files.push_back(entry.path());
    return files;
  }
  // The colour a triangle drawn with the program leaves at a pixel it covers.
  DeviceColor DrawnColour(const Program& Program) {
    device_->Clear(kOpaqueBlack);
    device_->SetProgram(&Program);
    const std::vector<ColoredVertex> triangle = {
        {2, -2, 0, kOpaqueBlack}, {30, -2, 0, kOpaqueBlack}, {2, -30, 0, kOpaqueBlack}};
    VertexBuffer buffer(VertexFormat::Colored);
    EXPECT_TRUE(buffer.Upload(triangle.data(), triangle.size()));
    device_->Draw(buffer, PrimitiveType::TriangleList, 0, 1);
    device_->SetProgram(nullptr);
    return Pixel(6, 6);
  }

  sqtest::TempDir kept_;
};

// A program made again comes from its kept binary, not from its source: the red program's file
// given the green program's binary draws green.
TEST_F(ProgramBinaryTest, ProgramMadeAgainComesFromItsKeptBinary) {
  std::string log;
  auto red = Program::Compile(SolidColourSource("1.0, 0.0, 0.0, 1.0"), log);
  ASSERT_TRUE(red) << log;
  ASSERT_EQ(KeptFiles().size(), 1u);
  const std::filesystem::path redFile = KeptFiles()[0];
  EXPECT_EQ(DrawnColour(*red), kDrawnRed);
  auto green = Program::Compile(SolidColourSource("0.0, 1.0, 0.0, 1.0"), log);
  ASSERT_TRUE(green) << log;
  ASSERT_EQ(KeptFiles().size(), 2u);
  for (const auto& file : KeptFiles())
    if (file != redFile)
      std::filesystem::copy_file(file, redFile, std::filesystem::copy_options::overwrite_existing);
  auto again = Program::Compile(SolidColourSource("1.0, 0.0, 0.0, 1.0"), log);
  ASSERT_TRUE(again) << log;
  EXPECT_EQ(DrawnColour(*again), kDrawnGreen);
  EXPECT_EQ(KeptFiles().size(), 2u);
}

// A kept file the driver refuses (damaged, cut short, another driver's) is built from source
// again and replaced by a good one.
TEST_F(ProgramBinaryTest, RefusedBinaryIsBuiltFromSourceAndReplaced) {
  const std::string source = SolidColourSource("1.0, 0.0, 0.0, 1.0");
  std::string log;
  ASSERT_TRUE(Program::Compile(source, log)) << log;
  ASSERT_EQ(KeptFiles().size(), 1u);
  const std::filesystem::path file = KeptFiles()[0];
  const std::string good = KeptBytes(file);
  for (const std::string& bad : {std::string(), good.substr(0, 3), good.substr(0, good.size() / 2),
                                 std::string(good.size(), 'x')}) {
    SCOPED_TRACE(testing::Message() << bad.size() << " bytes");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
    auto program = Program::Compile(source, log);
    ASSERT_TRUE(program) << log;
    EXPECT_EQ(DrawnColour(*program), kDrawnRed);
    EXPECT_EQ(KeptBytes(file), good);
  }
}

// Sources that carry settings come in many versions: the folder keeps at most 64 files, and a
// program past them is still made from its source.
TEST_F(ProgramBinaryTest, FolderKeepsAtMostSixtyFourPrograms) {
  std::string log;
  for (int k = 0; k < 70; ++k) {
    const std::string level = std::to_string(k) + ".0 / 255.0";
    auto program =
        Program::Compile(SolidColourSource(("0.0, " + level + ", 0.0, 1.0").c_str()), log);
    ASSERT_TRUE(program) << log;
    EXPECT_EQ(DrawnColour(*program), MakeDeviceColor(255, 0, k, 0));
  }
  EXPECT_EQ(KeptFiles().size(), 64u);
  // A kept file the driver refuses is still replaced in a full folder.
  const std::filesystem::path first = KeptFiles()[0];
  const std::string good = KeptBytes(first);
  std::ofstream(first, std::ios::binary | std::ios::trunc) << "refused";
  for (int k = 0; k < 70; ++k) {
    const std::string level = std::to_string(k) + ".0 / 255.0";
    ASSERT_TRUE(Program::Compile(SolidColourSource(("0.0, " + level + ", 0.0, 1.0").c_str()), log));
  }
  EXPECT_EQ(KeptBytes(first), good);
}

// A source that does not build keeps no file and still gives the compiler's messages.
TEST_F(ProgramBinaryTest, BrokenSourceKeepsNothingAndGivesTheCompilerLog) {
  std::string log;
  EXPECT_FALSE(Program::Compile("#version 330 core\nvoid main() { undefined_call(); }", log));
  EXPECT_NE(log.find("undefined_call"), std::string::npos) << log;
  EXPECT_TRUE(KeptFiles().empty());
}

}  // namespace
}  // namespace sq::gfx

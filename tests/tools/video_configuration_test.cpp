// The ".qzvideoconfig" record: 4,136 little-endian bytes at fixed offsets, read back whole.

#include "tools/video_configuration.h"

#include "foundations/globals.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using sq::TVideoConfiguration;

TVideoConfiguration Sample() {
  TVideoConfiguration config;
  config.CustomInterval = true;
  // Eight different bytes, so a swapped, lost or repeated one shows in the file.
  config.CustomIntervalMs = 0x0102030405060708;
  config.SmoothCamera = true;
  config.SmoothingMs = 300;
  config.RecordWhileLoading = false;
  config.MapLengthSeconds = 15;
  config.Width = 1280;
  config.Height = 720;
  config.Format = sq::TVideoFormat::Mpeg;
  config.SourcePath = "/home/u/storm.qzsequence";
  config.OutputPath = "/home/u/storm.mpeg";
  return config;
}

// Binary mode keeps the bytes as they are stored. A file that cannot be opened gives an empty
// string, which then fails the comparison.
std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes written by hand from the record layout, independently of the encoder.
TEST(VideoConfigurationTest, FileHoldsEveryFieldAtItsOffset) {
  sqtest::TempDir dir;
  const auto file = dir / "v.qzvideoconfig";
  sq::SaveVideoConfiguration(file, Sample());
  // Starting from zeros also pins what is not set below: the gaps between fields, the false flag
  // and the unused tail of each path must be written as zero.
  std::string golden(4136, '\0');
  golden[0] = 1;
  const std::string interval = "\x08\x07\x06\x05\x04\x03\x02\x01";
  golden.replace(8, 8, interval);
  golden[16] = 1;
  // 300 is 0x012C, so the low byte 2C comes first. The explicit length of 4 is needed because the
  // string would otherwise end at its first zero byte.
  golden.replace(20, 4, std::string("\x2c\x01\0\0", 4));      // 300
  golden.replace(28, 4, std::string("\x0f\0\0\0", 4));        // 15
  // Two 16-bit values side by side: 1280 is 0x0500, stored as 00 05, and 720 is 0x02D0, stored as
  // D0 02.
  golden.replace(32, 4, std::string("\x00\x05\xd0\x02", 4));  // 1280, 720
  golden[36] = 1;
  const std::string source = "/home/u/storm.qzsequence", output = "/home/u/storm.mpeg";
  golden.replace(37, source.size(), source);
  // Each path has 2048 bytes: 37 + 2048 = 2085, and 2085 + 2048 = 4133, where the length bytes
  // begin. They hold 24 and 18 here.
  golden.replace(2085, output.size(), output);
  golden[4133] = static_cast<char>(source.size());
  golden[4134] = static_cast<char>(output.size());
  EXPECT_EQ(FileBytes(file), golden);
}

TEST(VideoConfigurationTest, SavedFileLoadsBackUnchanged) {
  sqtest::TempDir dir;
  const auto file = dir / "v.qzvideoconfig";
  TVideoConfiguration config = Sample();
  config.Format = sq::TVideoFormat::Gif;
  // 306 characters, of which a single byte could only keep 306 - 256 = 50. The whole path must
  // still come back, so the reader cannot rely on the length byte alone.
  config.SourcePath = std::string(300, 'a') + ".qzmap";  // longer than a length byte holds
  sq::SaveVideoConfiguration(file, config);
  EXPECT_EQ(std::filesystem::file_size(file), sq::VideoConfigurationSize);
  TVideoConfiguration loaded;
  sq::LoadVideoConfiguration(file, loaded);
  EXPECT_EQ(loaded, config);
}

TEST(VideoConfigurationTest, PathsLongerThanTheFieldAreCut) {
  TVideoConfiguration config = Sample();
  config.OutputPath = std::string(3000, 'x');
  const auto decoded = sq::DecodeVideoConfiguration(sq::EncodeVideoConfiguration(config));
  // One of the field's 2048 bytes is not available for text, which leaves 2047. The excess is
  // dropped without an error and does not run into the other path.
  EXPECT_EQ(decoded.OutputPath, std::string(2047, 'x'));
  EXPECT_EQ(decoded.SourcePath, config.SourcePath);
}

TEST(VideoConfigurationTest, MissingFileLeavesTheRecordAndShortFileIsAnError) {
  sqtest::TempDir dir;
  TVideoConfiguration config = Sample();
  // A missing file is no error, so a caller can fill the record with defaults first and then load
  // over it.
  sq::LoadVideoConfiguration(dir / "none.qzvideoconfig", config);
  EXPECT_EQ(config, Sample());
  std::ofstream(dir / "short.qzvideoconfig", std::ios::binary) << std::string(100, '\1');
  EXPECT_THROW(sq::LoadVideoConfiguration(dir / "short.qzvideoconfig", config), sq::EInOutError);
  // The 100 bytes were all 1 and would have changed the record. It must stay whole when loading
  // throws, with no fields taken from the incomplete file.
  EXPECT_EQ(config, Sample());
}

}  // namespace

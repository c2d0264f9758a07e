/*
 * Converts the video settings to and from a fixed-size binary record and moves that record between
 * memory and disk. Encoding and decoding share one table of byte offsets, so a field moved there
 * moves for both, and files already saved would then read wrongly. Saving encodes the whole record
 * before replacing the file. Loading checks the length first and assigns the result last, so a
 * file that is too short leaves the caller's settings as they were.
 */
#include "tools/video_configuration.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "foundations/record_files.h"

namespace sq {

namespace {

// Offsets of the fields in the stored record.
enum : std::size_t {
  CustomIntervalAt = 0,
  CustomIntervalMsAt = 8,
  SmoothCameraAt = 16,
  SmoothingMsAt = 20,
  RecordWhileLoadingAt = 24,
  MapLengthSecondsAt = 28,
  WidthAt = 32,
  HeightAt = 34,
  FormatAt = 36,
  // The two path areas lie back to back: 37 + 2048 = 2085 and 2085 + 2048 = 4133, where the length
  // bytes begin. Changing PathCapacity alone would make the areas overlap or leave a gap.
  SourcePathAt = 37,
  OutputPathAt = 2085,
  PathCapacity = 2048,
  SourcePathLengthAt = 4133,
  OutputPathLengthAt = 4134,
};

void WriteU16(TRecordWriter& Writer, std::size_t Offset, std::uint16_t Value) {
  // Low byte first: 1024 is 0x0400 and is stored as 0x00, 0x04. ReadU16 puts it together again as
  // 0x00 | 0x04 << 8.
  Writer.U8(Offset, static_cast<std::uint8_t>(Value & 0xFF));
  Writer.U8(Offset + 1, static_cast<std::uint8_t>(Value >> 8));
}

std::uint16_t ReadU16(const TRecordReader& Reader, std::size_t Offset) {
  return static_cast<std::uint16_t>(Reader.U8(Offset) | (Reader.U8(Offset + 1) << 8));
}

void WritePath(TRecordWriter& Writer, std::size_t Offset, std::size_t LengthOffset,
               const std::string& Path) {
  // The limit is one below the capacity, which leaves room for the zero byte that ends a path when
  // it is read back.
  const std::string_view kept = std::string_view(Path).substr(0, MaxVideoPathLength);
  Writer.Chars(Offset, PathCapacity, kept);
  // One byte cannot hold every length, so only the low eight bits are kept: a path of 300
  // characters stores 44. Decoding does not read this byte and finds the end of the path by its
  // zero byte.
  Writer.U8(LengthOffset, static_cast<std::uint8_t>(kept.size() & 0xFF));
}

}  // namespace

std::array<std::uint8_t, VideoConfigurationSize> EncodeVideoConfiguration(
    const TVideoConfiguration& Config) {
  TRecordWriter writer(VideoConfigurationSize);
  writer.Boolean(CustomIntervalAt, Config.CustomInterval);
  // Split as an unsigned number, so a negative interval keeps its bit pattern: -1 becomes two
  // halves of 0xFFFFFFFF, and decoding joins them to -1 again.
  const auto interval = static_cast<std::uint64_t>(Config.CustomIntervalMs);
  writer.U32(CustomIntervalMsAt, static_cast<std::uint32_t>(interval));
  writer.U32(CustomIntervalMsAt + 4, static_cast<std::uint32_t>(interval >> 32));
  writer.Boolean(SmoothCameraAt, Config.SmoothCamera);
  writer.I32(SmoothingMsAt, Config.SmoothingMs);
  writer.Boolean(RecordWhileLoadingAt, Config.RecordWhileLoading);
  writer.I32(MapLengthSecondsAt, Config.MapLengthSeconds);
  WriteU16(writer, WidthAt, Config.Width);
  WriteU16(writer, HeightAt, Config.Height);
  writer.U8(FormatAt, static_cast<std::uint8_t>(Config.Format));
  WritePath(writer, SourcePathAt, SourcePathLengthAt, Config.SourcePath);
  WritePath(writer, OutputPathAt, OutputPathLengthAt, Config.OutputPath);
  std::array<std::uint8_t, VideoConfigurationSize> bytes{};
  std::memcpy(bytes.data(), writer.Bytes().data(), VideoConfigurationSize);
  return bytes;
}

TVideoConfiguration DecodeVideoConfiguration(
    const std::array<std::uint8_t, VideoConfigurationSize>& Bytes) {
  const TRecordReader reader(
      std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
  TVideoConfiguration config;
  config.CustomInterval = reader.Boolean(CustomIntervalAt);
  config.CustomIntervalMs = static_cast<std::int64_t>(
      reader.U32(CustomIntervalMsAt) |
      (static_cast<std::uint64_t>(reader.U32(CustomIntervalMsAt + 4)) << 32));
  config.SmoothCamera = reader.Boolean(SmoothCameraAt);
  // Numbers are taken as stored, without a range check; the dialog limits them when it fills its
  // boxes.
  config.SmoothingMs = reader.I32(SmoothingMsAt);
  config.RecordWhileLoading = reader.Boolean(RecordWhileLoadingAt);
  config.MapLengthSeconds = reader.I32(MapLengthSecondsAt);
  config.Width = ReadU16(reader, WidthAt);
  config.Height = ReadU16(reader, HeightAt);
  // Any format byte other than GIF's plays as MPEG, the dialog's default.
  config.Format = reader.U8(FormatAt) == 0 ? TVideoFormat::Gif : TVideoFormat::Mpeg;
  config.SourcePath = reader.Chars(SourcePathAt, PathCapacity);
  config.OutputPath = reader.Chars(OutputPathAt, PathCapacity);
  return config;
}

void LoadVideoConfiguration(const std::filesystem::path& FileName, TVideoConfiguration& Config) {
  // Only the record's length is asked for, so bytes after it in a longer file have no effect.
  const std::optional<std::string> head = ReadFileHead(FileName, VideoConfigurationSize);
  if (!head)
    return;
  // Must come before the copy below, which takes the full record size whatever was read.
  if (head->size() < VideoConfigurationSize)
    throw EInOutError("Read beyond end of file");
  std::array<std::uint8_t, VideoConfigurationSize> bytes{};
  std::memcpy(bytes.data(), head->data(), VideoConfigurationSize);
  Config = DecodeVideoConfiguration(bytes);
}

void SaveVideoConfiguration(const std::filesystem::path& FileName,
                            const TVideoConfiguration& Config) {
  const auto bytes = EncodeVideoConfiguration(Config);
  ReplaceFile(FileName,
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace sq

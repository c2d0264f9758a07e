#pragma once
// The video configuration: what a video rendering run plays (a map or sequence file), where the
// result goes (a video file or an FTP upload settings file), its size and format, how a sequence
// is stepped and how long a map file plays. A ".qzvideoconfig" file is the record's 4,136 bytes,
// little-endian, read and written field by field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sq {

enum class TVideoFormat : std::uint8_t { Gif = 0, Mpeg = 1 };

struct TVideoConfiguration {
  bool CustomInterval = false;  // step a sequence at CustomIntervalMs
  std::int64_t CustomIntervalMs = 1500;
  bool SmoothCamera = false;  // camera steps of a sequence fly instead of jumping
  std::int32_t SmoothingMs = 300;
  bool RecordWhileLoading = false;  // a map-file video records while layers still load
  std::int32_t MapLengthSeconds = 15;
  std::uint16_t Width = 1024;
  std::uint16_t Height = 768;
  TVideoFormat Format = TVideoFormat::Mpeg;
  std::string SourcePath;  // ".qzmap" or ".qzsequence"; at most MaxVideoPathLength characters
  std::string OutputPath;  // the video file, or a ".qzupload" settings file

  bool operator==(const TVideoConfiguration&) const = default;
};

constexpr std::size_t VideoConfigurationSize = 4136;
constexpr std::size_t MaxVideoPathLength = 2047;

// The file's bytes; paths longer than MaxVideoPathLength are cut to that length.
std::array<std::uint8_t, VideoConfigurationSize> EncodeVideoConfiguration(
    const TVideoConfiguration& Config);
// The record from a file's bytes: each path up to its first zero byte.
TVideoConfiguration DecodeVideoConfiguration(
    const std::array<std::uint8_t, VideoConfigurationSize>& Bytes);

// Reads the file into Config when it exists; a missing file leaves Config unchanged. Raises
// EInOutError when the file cannot be read or is shorter than the record.
void LoadVideoConfiguration(const std::filesystem::path& FileName, TVideoConfiguration& Config);
// Creates or replaces the file with the record's bytes. Raises EInOutError.
void SaveVideoConfiguration(const std::filesystem::path& FileName,
                            const TVideoConfiguration& Config);

}  // namespace sq

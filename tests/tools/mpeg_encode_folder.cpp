// mpeg_encode_folder: encodes the BMP files of a folder, in file-name order, into an MPEG-1 video
// at 30 pictures per second: an I picture every <interval> frames and P pictures between them.
//
//   mpeg_encode_folder FOLDER OUTPUT.mpg [QUANTIZER=9] [MOTION_TOLERANCE=2500] [INTERVAL=16]

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_file.h"
#include "tools/mpeg/mpeg.h"

namespace fs = std::filesystem;

namespace {

// The sequence header stores this index plus one, 5 here.
constexpr int ThirtyPicturesPerSecond = 4;  // rate index

// Accepts only text that is a number from end to end: "16x" stops before the end, and empty or
// overflowing text sets error.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::vector<fs::path> BitmapFiles(const fs::path& folder) {
  if (!fs::is_directory(folder))
    throw std::runtime_error(folder.string() + " is not a folder");
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    // Setting bit 0x20 lowers ASCII capitals, 'B' 0x42 to 'b' 0x62, and leaves the dot 0x2E as it
    // is, so .BMP files match too.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c | 0x20); });
    if (entry.is_regular_file() && extension == ".bmp")
      files.push_back(entry.path());
  }
  if (files.empty())
    throw std::runtime_error("no .bmp files in " + folder.string());
  // Directory iteration has no set order. Names sort as text, so frame10.bmp comes before
  // frame2.bmp unless numbers are zero-padded.
  std::sort(files.begin(), files.end());
  return files;
}

void Encode(const std::vector<fs::path>& files, std::ostream& output, int quantizer, int tolerance,
            int interval) {
  sq::TMpeg mpeg;
  sqtest::Bitmap bitmap;  // one frame buffer for the whole video
  for (std::size_t n = 0; n < files.size(); ++n) {
    try {
      sqtest::ReadBmp(files[n], bitmap);
      // The first bitmap fixes the video's size; a later one of another size makes the encoder
      // throw.
      if (n == 0)
        mpeg.Init(bitmap.Width, bitmap.Height, quantizer, tolerance, ThirtyPicturesPerSecond,
                  output);
      if (n % static_cast<std::size_t>(interval) == 0)
        mpeg.AddIPicture(bitmap.View());
      else
        mpeg.AddPPicture(bitmap.View());
    } catch (const sq::EMpegError& error) {
      // Encoder errors don't say which frame failed, while ReadBmp's already name their file and
      // pass through unchanged.
      throw std::runtime_error(files[n].filename().string() + ": " + error.what());
    }
  }
  // Hands over the last partly filled buffer and throws if writing failed, so it must run before
  // the stream is closed.
  mpeg.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::vector<int> numbers{9, 2500, 16};  // quantizer, motion tolerance, I-picture interval
  bool usable = args.size() >= 2 && args.size() <= 5;
  // Argument i replaces default i - 2; the first one that is no number ends the loop.
  for (std::size_t i = 2; usable && i < args.size(); ++i) {
    const std::optional<int> value = ParseInt(args[i]);
    usable = value.has_value();
    if (usable)
      numbers[i - 2] = *value;
  }
  if (!usable || numbers[2] < 1) {
    std::fprintf(stderr,
                 "Usage: mpeg_encode_folder FOLDER OUTPUT.mpg [QUANTIZER] [MOTION_TOLERANCE] "
                 "[INTERVAL>=1]\n");
    return 2;
  }

  const fs::path output(args[1]);
  // Encoding goes to OUTPUT.mpg.part, so a failed run leaves an existing OUTPUT.mpg untouched.
  fs::path partial = output;
  partial += ".part";
  try {
    const std::vector<fs::path> files = BitmapFiles(fs::path(args[0]));
    {
      std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
      if (!stream)
        throw std::runtime_error("cannot create " + partial.string());
      Encode(files, stream, numbers[0], numbers[1], numbers[2]);
      // Closing here flushes the file while a failure, such as a full disk, can still be seen; the
      // destructor would hide it.
      stream.close();
      if (!stream)
        throw std::runtime_error("cannot write " + partial.string());
    }
    fs::rename(partial, output);
    std::printf("%zu frames written to %s\n", files.size(), output.string().c_str());
    return 0;
  } catch (const std::exception& error) {
    std::error_code ignored;
    // The error_code overload doesn't throw, so a failed removal can't mask the error reported
    // next.
    fs::remove(partial, ignored);
    std::fprintf(stderr, "Error: %s\n", error.what());
    return 1;
  }
}

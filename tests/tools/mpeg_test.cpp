// Tests of the MPEG-1 encoder TMpeg: parameter and bitmap checks, the bit-level syntax of its
// pictures, and, through ffprobe and ffmpeg, that its streams decode with the right types and
// quality; then the folder-encoding tool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "bmp_file.h"
#include "support/temp_dir.h"
#include "tools/mpeg/mpeg.h"
#include "tools/mpeg/mpegimg.h"

namespace {

namespace fs = std::filesystem;
using sqtest::Bitmap;

constexpr int DefaultQuantizer = 9;  // the settings' defaults
constexpr int DefaultTolerance = 2500;
constexpr int ThirtyPerSecond = 4;  // rate index of 30 pictures per second
const std::string InitFailed = "Reelwright initialization failed.\rCheck the input parameters.";

std::uint8_t Clamp8(double value) {
  return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

// A smooth colour gradient with a red 12 × 12 square that moves 3 right and 2 down per frame.
Bitmap MovingSquare(int width, int height, int t, int bitsPerPixel = 24) {
  Bitmap bitmap(width, height, bitsPerPixel);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool square = x >= 4 + 3 * t && x < 16 + 3 * t && y >= 4 + 2 * t && y < 16 + 2 * t;
      if (square)
        bitmap.SetPixel(x, y, 220, 40, 40);
      else
        bitmap.SetPixel(x, y, Clamp8(40.0 + 170.0 * x / width), Clamp8(60.0 + 150.0 * y / height),
                        140);
    }
  return bitmap;
}

// A smooth textured scene moved 3 right and 2 down per frame, as a panning camera moves a map.
Bitmap Panned(int width, int height, int t) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = x - 3 * t, v = y - 2 * t;
      bitmap.SetPixel(x, y, Clamp8(128 + 60 * std::sin(u / 7.0) * std::cos(v / 9.0)),
                      Clamp8(120 + 50 * std::cos((u + v) / 11.0)),
                      Clamp8(100 + 40 * std::sin(v / 6.0)));
    }
  return bitmap;
}

Bitmap Uniform(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, r, g, b);
  return bitmap;
}

enum class Pic { I, P, Skip };

// A stream and, per picture in it, the bitmap the picture shows.
struct Encoded {
  std::string Bytes;
  std::vector<Bitmap> Shown;
};

// Codes the pictures in order: I and P take the next frame, Skip repeats the last one.
Encoded Encode(const std::vector<Bitmap>& frames, const std::vector<Pic>& pictures,
               int quantizer = DefaultQuantizer, int tolerance = DefaultTolerance) {
  std::ostringstream out;
  sq::TMpeg mpeg;
  mpeg.Init(frames.front().Width, frames.front().Height, quantizer, tolerance, ThirtyPerSecond,
            out);
  Encoded encoded;
  std::size_t next = 0;
  for (Pic picture : pictures) {
    if (picture == Pic::Skip) {
      mpeg.AddSkippedPictures(1);
      encoded.Shown.push_back(encoded.Shown.back());
      continue;
    }
    const Bitmap& frame = frames.at(next++);
    if (picture == Pic::I)
      mpeg.AddIPicture(frame.View());
    else
      mpeg.AddPPicture(frame.View());
    encoded.Shown.push_back(frame);
  }
  mpeg.Finish();
  encoded.Bytes = out.str();
  return encoded;
}

// The exception text of Action, empty when it throws none.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const sq::EMpegError& error) {
    return error.what();
  }
  return {};
}

// ---- outside tools -----------------------------------------------------------------------------

struct RunResult {
  int Exit = -1;
  std::string Output;
};

// Runs a shell command of fixed text and temporary paths only; standard error joins the output.
RunResult RunCommand(const std::string& command) {
  RunResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    return result;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    result.Output.append(buffer, n);
  const int status = pclose(pipe);
  result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Probe {
  std::string Codec;
  int Width = 0;
  int Height = 0;
  std::string Rate;
  std::vector<std::string> Types;
  std::vector<int> Sizes;
};

Probe ProbeVideo(const fs::path& video) {
  Probe probe;
  const RunResult stream = RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,r_frame_rate -of default=nw=1 " +
      Quoted(video));
  const RunResult frames = RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries frame=pict_type,pkt_size "
      "-of default=nw=1 " +
      Quoted(video));
  std::istringstream lines(stream.Output + frames.Output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "codec_name")
      probe.Codec = value;
    if (key == "width")
      probe.Width = std::atoi(value.c_str());
    if (key == "height")
      probe.Height = std::atoi(value.c_str());
    if (key == "r_frame_rate")
      probe.Rate = value;
    if (key == "pict_type")
      probe.Types.push_back(value);
    if (key == "pkt_size")
      probe.Sizes.push_back(std::atoi(value.c_str()));
  }
  return probe;
}

// ffmpeg decodes the whole stream, stopping at the first error, and reports nothing.
void ExpectDecodesCleanly(const fs::path& video) {
  const RunResult decode =
      RunCommand("ffmpeg -nostdin -v error -xerror -i " + Quoted(video) + " -f null -");
  EXPECT_EQ(decode.Exit, 0) << decode.Output;
  EXPECT_EQ(decode.Output, "");
}

struct PicturePsnr {
  double Y = 0, U = 0, V = 0;
};

void WriteBitmaps(const fs::path& folder, const std::string& prefix,
                  const std::vector<Bitmap>& bitmaps) {
  fs::create_directories(folder);
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%04zu.bmp", prefix.c_str(), i);
    sqtest::WriteBmp(folder / name, bitmaps[i]);
  }
}

// PSNR of each plane of each decoded picture against the bitmap it shows, by ffmpeg's psnr
// filter, which converts the bitmaps as ffmpeg's own encoder does. Both inputs are paired by
// picture number: an elementary stream carries no time stamps, and the ones ffmpeg guesses for
// it have gaps.
std::vector<PicturePsnr> Psnr(const fs::path& folder, const fs::path& video,
                              const std::vector<Bitmap>& shown) {
  WriteBitmaps(folder, "ref_", shown);
  const fs::path log = folder / "psnr.log";
  const RunResult run = RunCommand("ffmpeg -nostdin -v error -i " + Quoted(video) +
                                   " -framerate 30 -i " + Quoted(folder / "ref_%04d.bmp") +
                                   " -lavfi "
                                   "'[0:v]setpts=N/TB,format=yuv420p[a];[1:v]setpts=N/"
                                   "TB,format=yuv420p[b];[a][b]psnr=stats_file=" +
                                   log.string() + "' -f null -");
  EXPECT_EQ(run.Exit, 0) << run.Output;
  std::vector<PicturePsnr> values;
  std::ifstream stats(log);
  const auto field = [](const std::string& line, const std::string& key) {
    const std::size_t at = line.find(key);
    return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + key.size(), nullptr);
  };
  for (std::string line; std::getline(stats, line);)
    if (line.find("psnr_y:") != std::string::npos)
      values.push_back({field(line, "psnr_y:"), field(line, "psnr_u:"), field(line, "psnr_v:")});
  return values;
}

// The mean chroma PSNR of a video's pictures.
double MeanChromaPsnr(const std::vector<PicturePsnr>& pictures) {
  double sum = 0;
  for (const PicturePsnr& picture : pictures)
    sum += (picture.U + picture.V) / 2;
  return pictures.empty() ? 0 : sum / static_cast<double>(pictures.size());
}

// The luma PSNR floor at quantiser scale Q. An AC level stands for a step of Q × W / 8 in its
// coefficient (W the intra matrix weight); the detail of our smooth test scenes lies in the low
// frequencies, weighted 16, and with their errors spread evenly over a step (MSE = step² / 12)
// that leaves 255² / ((2 Q)² / 12): 33.8 dB at Q = 9. Predicted macroblocks of smooth scenes stay
// well inside the motion tolerance (2,500 over 256 samples: 38 dB). The colour matrices of the
// encoder and of ffmpeg's reference conversion differ by under one level, far below either.
double PsnrFloor(int quantizer) {
  const double step = quantizer * 16 / 8.0;
  return 10 * std::log10(255.0 * 255.0 / (step * step / 12));
}

// ---- bit-level reading -------------------------------------------------------------------------

class BitReader {
public:
  BitReader(const std::string& bytes, std::size_t byteOffset)
      : Bytes_(bytes), Bit_(byteOffset * 8) {}
  std::uint32_t Read(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++Bit_) {
      if (Bit_ / 8 >= Bytes_.size())
        throw std::out_of_range("read past the end of the stream");
      value = value << 1 | ((static_cast<unsigned char>(Bytes_[Bit_ / 8]) >> (7 - Bit_ % 8)) & 1);
    }
    return value;
  }
  std::size_t BitPosition() const { return Bit_; }

private:
  const std::string& Bytes_;
  std::size_t Bit_;
};

// Byte offsets of every start code 00 00 01 Code.
std::vector<std::size_t> StartCodes(const std::string& bytes, unsigned char code) {
  std::vector<std::size_t> found;
  const std::string pattern{'\0', '\0', '\1', static_cast<char>(code)};
  for (std::size_t at = bytes.find(pattern); at != std::string::npos;
       at = bytes.find(pattern, at + 1))
    found.push_back(at);
  return found;
}

constexpr unsigned char PictureCode = 0x00, SliceCode = 0x01, SequenceCode = 0xB3, GroupCode = 0xB8,
                        EndCode = 0xB7;

// ---- parameters and bitmaps --------------------------------------------------------------------

struct InitCase {
  int Width, Height, Quantizer, RateIndex;
};

TEST(MpegInit, RejectsParametersOutsideTheirRanges) {
  const InitCase cases[] = {{4096, 48, 9, 4}, {0, 48, 9, 4},  {-1, 48, 9, 4}, {64, 4096, 9, 4},
                            {64, 0, 9, 4},    {64, -7, 9, 4}, {64, 48, 0, 4}, {64, 48, 32, 4},
                            {64, 48, 9, 8},   {64, 48, 9, -1}};
  for (const InitCase& c : cases) {
    std::ostringstream out;
    sq::TMpeg mpeg;
    EXPECT_EQ(ErrorOf([&] {
                mpeg.Init(c.Width, c.Height, c.Quantizer, DefaultTolerance, c.RateIndex, out);
              }),
              InitFailed)
        << c.Width << "x" << c.Height << " q" << c.Quantizer << " rate " << c.RateIndex;
    EXPECT_FALSE(mpeg.Initialized());
    EXPECT_EQ(out.str(), "");
  }
}

TEST(MpegInit, RefusesASecondInitUntilFinished) {
  std::ostringstream first, second;
  sq::TMpeg mpeg;
  mpeg.Init(4095, 4095, 31, 0, 7, first);
  EXPECT_EQ(ErrorOf([&] { mpeg.Init(64, 48, 9, DefaultTolerance, ThirtyPerSecond, second); }),
            InitFailed);
  mpeg.Finish();
  EXPECT_EQ(ErrorOf([&] { mpeg.Init(64, 48, 9, DefaultTolerance, ThirtyPerSecond, second); }), "");
}

TEST(MpegPictures, RejectsBitmapsWithTheirMessages) {
  const Bitmap good = MovingSquare(64, 48, 0);
  struct Case {
    Bitmap Frame;
    bool Initialise;
    std::string Message;
  } cases[] = {
      {good, false, "Reelwright not initialized"},
      {MovingSquare(63, 48, 0), true, "Reelwright: Bitmap has different size"},
      {MovingSquare(64, 49, 0), true, "Reelwright: Bitmap has different size"},
      {Bitmap(64, 48, 16), true, "Reelwright: Bitmap must be 24 or 32 bit"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    sq::TMpeg mpeg;
    if (c.Initialise)
      mpeg.Init(64, 48, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
    EXPECT_EQ(ErrorOf([&] { mpeg.AddIPicture(c.Frame.View()); }), c.Message);
    if (c.Initialise)
      mpeg.AddIPicture(good.View());
    EXPECT_EQ(ErrorOf([&] { mpeg.AddPPicture(c.Frame.View()); }), c.Message);
  }
  sq::TMpeg idle;
  EXPECT_EQ(ErrorOf([&] { idle.AddSkippedPictures(1); }), "Reelwright not initialized");
}

// A predicted or repeated picture with nothing before it would leave the decoder without a
// reference, so it is refused.
TEST(MpegPictures, RefusesPredictedAndRepeatedPicturesBeforeTheFirstIPicture) {
  const std::string firstI = "Reelwright: the first picture must be an I picture";
  std::ostringstream out;
  sq::TMpeg mpeg;
  mpeg.Init(64, 48, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
  EXPECT_EQ(ErrorOf([&] { mpeg.AddPPicture(MovingSquare(64, 48, 0).View()); }), firstI);
  EXPECT_EQ(ErrorOf([&] { mpeg.AddSkippedPictures(2); }), firstI);
  mpeg.Finish();
  mpeg.Init(64, 48, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
  mpeg.AddIPicture(MovingSquare(64, 48, 0).View());
  mpeg.Finish();
  mpeg.Init(64, 48, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
  EXPECT_EQ(ErrorOf([&] { mpeg.AddPPicture(MovingSquare(64, 48, 1).View()); }), firstI)
      << "a new sequence needs its own I picture";
}

TEST(MpegPictures, RejectedPictureWritesNothing) {
  const std::vector<Bitmap> frames{MovingSquare(64, 48, 0), MovingSquare(64, 48, 1)};
  const std::string expected = Encode(frames, {Pic::I, Pic::P}).Bytes;
  std::ostringstream out;
  sq::TMpeg mpeg;
  mpeg.Init(64, 48, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
  mpeg.AddIPicture(frames[0].View());
  EXPECT_NE(ErrorOf([&] { mpeg.AddPPicture(MovingSquare(48, 48, 1).View()); }), "");
  mpeg.AddPPicture(frames[1].View());
  mpeg.Finish();
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(mpeg.PictureCount(), 2);
}

// ---- repeatable output -------------------------------------------------------------------------

// The same pictures give the same bytes, also from an encoder whose planes held other pictures of
// the same or another size before (padding is never left from earlier content).
TEST(MpegOutput, SameInputGivesSameBytesWhateverCameBefore) {
  const std::vector<Bitmap> frames{MovingSquare(65, 49, 0), MovingSquare(65, 49, 1)};
  const std::vector<Pic> pictures{Pic::I, Pic::P, Pic::Skip};
  const std::string fresh = Encode(frames, pictures).Bytes;
  EXPECT_EQ(Encode(frames, pictures).Bytes, fresh);

  for (const Bitmap& earlier : {Panned(65, 49, 5), Panned(80, 64, 5)}) {
    sq::TMpeg mpeg;
    std::ostringstream discard, out;
    mpeg.Init(earlier.Width, earlier.Height, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond,
              discard);
    mpeg.AddIPicture(earlier.View());
    mpeg.Finish();
    mpeg.Init(65, 49, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
    mpeg.AddIPicture(frames[0].View());
    mpeg.AddPPicture(frames[1].View());
    mpeg.AddSkippedPictures(1);
    mpeg.Finish();
    EXPECT_EQ(out.str(), fresh) << "after a " << earlier.Width << "x" << earlier.Height
                                << " picture";
  }
}

TEST(MpegOutput, ThirtyTwoBitBitmapsCodeLikeTwentyFourBit) {
  const std::vector<Bitmap> rgb{MovingSquare(64, 48, 0), MovingSquare(64, 48, 1)};
  std::vector<Bitmap> rgbx{MovingSquare(64, 48, 0, 32), MovingSquare(64, 48, 1, 32)};
  for (Bitmap& frame : rgbx)
    for (int y = 0; y < frame.Height; ++y)
      for (int x = 0; x < frame.Width; ++x)
        frame.Pixel(x, y)[3] = static_cast<std::uint8_t>(x * 7 + y);  // the fourth byte is ignored
  EXPECT_EQ(Encode(rgbx, {Pic::I, Pic::P}).Bytes, Encode(rgb, {Pic::I, Pic::P}).Bytes);
}

TEST(MpegLuminance, RoundsHalvesToEven) {
  struct Case {
    int R, G, B, Y;
  } cases[] = {
      {0, 0, 0, 16},        {255, 255, 255, 235}, {0, 6, 26, 22},  // 5.5 + 16, up to the even 6
      {0, 7, 137, 32},                                             // 16.5 + 16, down to the even 16
      {130, 131, 130, 128},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sq::MpegLuminance(c.R, c.G, c.B), c.Y) << c.R << "," << c.G << "," << c.B;
}

// Studio range, as MPEG-1 decoders read chroma: the primaries reach 16 … 240, grey stays 128.
TEST(MpegChrominance, UsesTheStudioRangeWithGreyAt128) {
  struct Case {
    int R, G, B, Cb, Cr;
  } cases[] = {
      {0, 0, 0, 128, 128},    {255, 255, 255, 128, 128}, {130, 131, 130, 128, 128},
      {255, 0, 0, 90, 240},   {0, 255, 0, 54, 34},       {0, 0, 255, 240, 110},
      {255, 255, 0, 16, 146}, {0, 255, 255, 166, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sq::MpegCb(c.R, c.G, c.B), c.Cb) << c.R << "," << c.G << "," << c.B;
    EXPECT_EQ(sq::MpegCr(c.R, c.G, c.B), c.Cr) << c.R << "," << c.G << "," << c.B;
  }
}

// ---- stream syntax -----------------------------------------------------------------------------

// The sequence header's bit rate for Bytes holding Pictures at 30 per second: 400 bits per second
// a unit, rounded.
std::uint32_t MeanBitRate(const std::string& bytes, int pictures) {
  return static_cast<std::uint32_t>((bytes.size() * 8 * 30 + 200 * pictures) / (400 * pictures));
}

// A 16 × 16 picture whose three planes are all 128 (RGB 130, 131, 130): DC levels 128,
// differences 0 from the reset predictors, no AC codes; every header field as written, the bit
// rate the sequence's mean and the buffer one unit (16,384 bits), which holds the picture.
TEST(MpegSyntax, UniformGreyIPictureFieldByField) {
  const std::string bytes = Encode({Uniform(16, 16, 130, 131, 130)}, {Pic::I}).Bytes;
  BitReader bits(bytes, 0);
  const std::vector<std::pair<int, std::uint32_t>> fields{
      // sequence header
      {32, 0x1B3},
      {12, 16},
      {12, 16},
      {4, 1},
      {4, ThirtyPerSecond + 1},
      {18, MeanBitRate(bytes, 1)},
      {1, 1},
      {10, 1},
      {1, 0},
      {1, 0},
      {1, 0},
      // group of pictures: time code 0, closed
      {32, 0x1B8},
      {1, 0},
      {5, 0},
      {6, 0},
      {1, 1},
      {6, 0},
      {6, 0},
      {1, 1},
      {1, 0},
      {5, 0},
      // I picture header
      {32, 0x100},
      {10, 0},
      {3, 1},
      {16, 0xFFFF},
      {3, 0},
      // slice
      {32, 0x101},
      {5, DefaultQuantizer},
      {1, 0},
      // macroblock: address increment, intra, four luminance blocks (DC size 0 "100", end "10"),
      // Cb and Cr (DC size 0 "00", end "10")
      {1, 1},
      {1, 1},
      {3, 4},
      {2, 2},
      {3, 4},
      {2, 2},
      {3, 4},
      {2, 2},
      {3, 4},
      {2, 2},
      {2, 0},
      {2, 2},
      {2, 0},
      {2, 2}};
  for (std::size_t i = 0; i < fields.size(); ++i)
    ASSERT_EQ(bits.Read(fields[i].first), fields[i].second) << "field " << i;
  // Then 32 zero bits, zeros to the byte boundary and the sequence end code, nothing after it.
  const std::size_t endAt = (bits.BitPosition() + 32 + 7) / 8;
  ASSERT_EQ(bytes.size(), endAt + 4);
  while (bits.BitPosition() < endAt * 8)
    ASSERT_EQ(bits.Read(1), 0u);
  EXPECT_EQ(bits.Read(32), 0x1B7u);
}

// A skipped picture of 20 × 15 = 300 macroblocks codes macroblocks 1, 35, … 273 with escapes of
// 33 between them, then every macroblock from 274 to 300, each with the zero vector.
TEST(MpegSyntax, SkippedPictureCodesEvery34thThenTheLastMacroblocks) {
  const std::string bytes = Encode({Uniform(320, 240, 90, 90, 90)}, {Pic::I, Pic::Skip}).Bytes;
  const std::vector<std::size_t> pictures = StartCodes(bytes, PictureCode);
  ASSERT_EQ(pictures.size(), 2u);
  BitReader bits(bytes, pictures[1] + 4);
  EXPECT_EQ(bits.Read(10), 1u);       // temporal reference
  EXPECT_EQ(bits.Read(3), 2u);        // P picture
  EXPECT_EQ(bits.Read(16), 0xFFFFu);  // VBV delay
  EXPECT_EQ(bits.Read(1), 1u);        // full-pel vectors
  EXPECT_EQ(bits.Read(3), 1u);        // f code
  EXPECT_EQ(bits.Read(7), 0u);
  EXPECT_EQ(bits.Read(32), 0x101u);
  EXPECT_EQ(bits.Read(5), 1u);  // quantiser scale 1
  EXPECT_EQ(bits.Read(1), 0u);

  std::vector<int> coded;
  for (int address = 0; address < 300;) {
    if (bits.Read(1) == 0) {
      ASSERT_EQ(bits.Read(10), 0x8u) << "macroblock escape after " << address;
      address += 33;
      continue;
    }
    coded.push_back(++address);
    ASSERT_EQ(bits.Read(3), 1u);  // motion compensated, not coded
    ASSERT_EQ(bits.Read(2), 3u);  // zero vector "1", "1"
  }
  std::vector<int> expected;
  for (int address = 1; address <= 273; address += 34)
    expected.push_back(address);
  for (int address = 274; address <= 300; ++address)
    expected.push_back(address);
  EXPECT_EQ(coded, expected);
}

// A still scene coded as a P picture repeats the reference (a uniform colour, which the I picture
// reconstructs exactly): the first and the last macroblock of
// the slice are motion compensated with the zero vector and not coded, those between skipped
// (the last one's address increment 5 counts them).
TEST(MpegSyntax, StillSceneAsPPictureSkipsAllButTheFirstAndLastMacroblock) {
  const Bitmap still = Uniform(48, 32, 90, 140, 200);
  const std::string bytes = Encode({still, still}, {Pic::I, Pic::P}).Bytes;
  const std::vector<std::size_t> slices = StartCodes(bytes, SliceCode);
  ASSERT_EQ(slices.size(), 2u);
  BitReader bits(bytes, slices[1] + 4);
  EXPECT_EQ(bits.Read(5), static_cast<std::uint32_t>(DefaultQuantizer));
  EXPECT_EQ(bits.Read(1), 0u);
  EXPECT_EQ(bits.Read(6), 0b1'001'1'1u) << "first macroblock";
  EXPECT_EQ(bits.Read(9), 0b0010'001'1'1u) << "last macroblock";
  EXPECT_EQ(StartCodes(bytes, EndCode).size(), 1u);
}

struct TimeCode {
  std::uint32_t Hours, Minutes, Seconds, Pictures;
  bool operator==(const TimeCode&) const = default;
};

TimeCode ReadTimeCode(const std::string& bytes, std::size_t groupAt) {
  BitReader bits(bytes, groupAt + 4);
  bits.Read(1);
  TimeCode code{};
  code.Hours = bits.Read(5);
  code.Minutes = bits.Read(6);
  EXPECT_EQ(bits.Read(1), 1u);
  code.Seconds = bits.Read(6);
  code.Pictures = bits.Read(6);
  return code;
}

// At 30 pictures per second a group of pictures starts before an I picture from picture 31 on,
// with the time code of the pictures written before it.
TEST(MpegSyntax, GroupsOfPicturesStartFromPicture31) {
  const Bitmap grey = Uniform(16, 16, 100, 100, 100);
  std::ostringstream out;
  sq::TMpeg mpeg;
  mpeg.Init(16, 16, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
  mpeg.AddIPicture(grey.View());
  mpeg.AddSkippedPictures(29);
  mpeg.AddIPicture(grey.View());  // picture 30: no new group
  mpeg.AddIPicture(grey.View());  // picture 31: a new group
  mpeg.AddSkippedPictures(63);
  mpeg.AddIPicture(grey.View());  // picture 95
  mpeg.Finish();
  const std::string bytes = out.str();
  const std::vector<std::size_t> groups = StartCodes(bytes, GroupCode);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(ReadTimeCode(bytes, groups[0]), (TimeCode{0, 0, 0, 0}));
  EXPECT_EQ(ReadTimeCode(bytes, groups[1]), (TimeCode{0, 0, 1, 1}));
  EXPECT_EQ(ReadTimeCode(bytes, groups[2]), (TimeCode{0, 0, 3, 5}));
  EXPECT_EQ(StartCodes(bytes, PictureCode).size(), 96u);
}

// ---- decoding with ffmpeg ----------------------------------------------------------------------

// The video renderer's pattern: frames 0 … 12, an I picture for each but frame 10 (a P picture),
// each followed by one skipped picture.
TEST(MpegDecode, RendererPatternHasItsTypesSizeRateAndQuality) {
  std::vector<Bitmap> frames;
  std::vector<Pic> pictures;
  std::vector<std::string> types;
  for (int f = 0; f <= 12; ++f) {
    frames.push_back(MovingSquare(64, 48, f));
    const bool predicted = f > 1 && f % 10 == 0;
    pictures.insert(pictures.end(), {predicted ? Pic::P : Pic::I, Pic::Skip});
    types.insert(types.end(), {predicted ? "P" : "I", "P"});
  }
  const Encoded encoded = Encode(frames, pictures);
  sqtest::TempDir folder;
  const fs::path video = folder / "out.mpg";
  WriteFile(video, encoded.Bytes);

  const Probe probe = ProbeVideo(video);
  EXPECT_EQ(probe.Codec, "mpeg1video");
  EXPECT_EQ(probe.Width, 64);
  EXPECT_EQ(probe.Height, 48);
  EXPECT_EQ(probe.Rate, "30/1");
  EXPECT_EQ(probe.Types, types);
  ExpectDecodesCleanly(video);

  const std::vector<PicturePsnr> psnr = Psnr(folder.path(), video, encoded.Shown);
  ASSERT_EQ(psnr.size(), encoded.Shown.size());
  for (std::size_t i = 0; i < psnr.size(); ++i)
    EXPECT_GT(psnr[i].Y, PsnrFloor(DefaultQuantizer)) << "picture " << i << " " << psnr[i].Y;
}

// A panned scene: inside macroblocks find the motion (-3, -2) and are copied, so P pictures are a
// fraction of the I picture's size and still match their frames.
TEST(MpegDecode, PannedSceneIsMotionCompensated) {
  const std::vector<Bitmap> frames{Panned(128, 96, 0), Panned(128, 96, 1), Panned(128, 96, 2)};
  const Encoded encoded = Encode(frames, {Pic::I, Pic::P, Pic::P});
  sqtest::TempDir folder;
  const fs::path video = folder / "out.mpg";
  WriteFile(video, encoded.Bytes);

  const Probe probe = ProbeVideo(video);
  ASSERT_EQ(probe.Types, (std::vector<std::string>{"I", "P", "P"}));
  ASSERT_EQ(probe.Sizes.size(), 3u);
  EXPECT_LT(probe.Sizes[1], probe.Sizes[0] / 2);
  EXPECT_LT(probe.Sizes[2], probe.Sizes[0] / 2);
  ExpectDecodesCleanly(video);
  const std::vector<PicturePsnr> psnr = Psnr(folder.path(), video, encoded.Shown);
  ASSERT_EQ(psnr.size(), 3u);
  for (std::size_t i = 0; i < psnr.size(); ++i)
    EXPECT_GT(psnr[i].Y, PsnrFloor(DefaultQuantizer)) << "picture " << i << " " << psnr[i].Y;
}

// Sizes that are no multiple of 16, odd, or a single pixel: the padding is coded and cropped. A
// width or height of 1 or 33 halves to fewer chroma samples than the macroblocks' chroma blocks
// cover; the planes are sized to cover them.
TEST(MpegDecode, OddSizesDecodeToTheirSize) {
  const std::pair<int, int> sizes[] = {{65, 49}, {33, 33}, {100, 100}, {1, 1}, {17, 1}, {1, 17}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::vector<Bitmap> frames{MovingSquare(width, height, 0),
                                     MovingSquare(width, height, 1)};
    const Encoded encoded = Encode(frames, {Pic::I, Pic::Skip, Pic::P});
    sqtest::TempDir folder;
    const fs::path video = folder / "out.mpg";
    WriteFile(video, encoded.Bytes);
    const Probe probe = ProbeVideo(video);
    EXPECT_EQ(probe.Width, width);
    EXPECT_EQ(probe.Height, height);
    EXPECT_EQ(probe.Types, (std::vector<std::string>{"I", "P", "P"}));
    ExpectDecodesCleanly(video);
    const std::vector<PicturePsnr> psnr = Psnr(folder.path(), video, encoded.Shown);
    ASSERT_EQ(psnr.size(), 3u);
    for (const PicturePsnr& value : psnr)
      EXPECT_GT(value.Y, PsnrFloor(DefaultQuantizer)) << value.Y;
  }
}

// Saturated hues swept across the picture and moved 3 right and 2 down per frame: colour
// strength shows fully in the chroma planes.
Bitmap Hues(int width, int height, int t) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double angle = 2 * M_PI * (x - 3 * t + 0.6 * (y - 2 * t)) / width;
      bitmap.SetPixel(x, y, Clamp8(128 + 120 * std::cos(angle)),
                      Clamp8(128 + 120 * std::cos(angle - 2.1)),
                      Clamp8(128 + 120 * std::cos(angle + 2.1)));
    }
  return bitmap;
}

// At the same quantiser, intra pictures only, our chroma is within 1 dB of the chroma of
// ffmpeg's own MPEG-1 encoder on the same frames. Chroma scaled over the full range instead
// of the studio range that decoders assume would come out about 12 % too strong, and lose
// about 10 dB.
TEST(MpegDecode, ChromaIsAsFaithfulAsFfmpegsAtTheSameQuantiser) {
  std::vector<Bitmap> frames;
  for (int t = 0; t < 3; ++t) {
    frames.push_back(Hues(128, 96, t));
    frames.push_back(Panned(128, 96, t));
  }
  sqtest::TempDir folder;
  const fs::path ours = folder / "ours.mpg", theirs = folder / "ffmpeg.mpg";
  WriteFile(ours, Encode(frames, std::vector<Pic>(frames.size(), Pic::I)).Bytes);
  WriteBitmaps(folder / "frames", "f", frames);
  const RunResult encode = RunCommand(
      "ffmpeg -nostdin -v error -framerate 30 -i " + Quoted(folder / "frames" / "f%04d.bmp") +
      " -c:v mpeg1video -qscale:v " + std::to_string(DefaultQuantizer) +
      " -g 1 -threads 1 -f mpeg1video " + Quoted(theirs));
  ASSERT_EQ(encode.Exit, 0) << encode.Output;

  const std::vector<PicturePsnr> ourPsnr = Psnr(folder.path(), ours, frames);
  const std::vector<PicturePsnr> theirPsnr = Psnr(folder.path(), theirs, frames);
  ASSERT_EQ(ourPsnr.size(), frames.size());
  ASSERT_EQ(theirPsnr.size(), frames.size());
  EXPECT_GE(MeanChromaPsnr(ourPsnr), MeanChromaPsnr(theirPsnr) - 1.0)
      << "ours " << MeanChromaPsnr(ourPsnr) << " dB, ffmpeg's " << MeanChromaPsnr(theirPsnr)
      << " dB";
}

// Saturated hues moving 3 right and 2 down per frame, an I picture and then seven P pictures:
// P pictures predict from the picture the decoder holds and code what the prediction misses, so
// every decoded picture's chroma stays within 1 dB of every other's instead of drifting from the
// source through the group. The odd vector puts chroma predictions between samples, where the
// decoder averages them.
TEST(MpegDecode, ChromaStaysFlatThroughAGroupOfPredictedPictures) {
  std::vector<Bitmap> frames;
  for (int t = 0; t < 8; ++t)
    frames.push_back(Hues(96, 64, t));
  std::vector<Pic> pictures(frames.size(), Pic::P);
  pictures.front() = Pic::I;
  const Encoded encoded = Encode(frames, pictures);
  sqtest::TempDir folder;
  const fs::path video = folder / "out.mpg";
  WriteFile(video, encoded.Bytes);
  ExpectDecodesCleanly(video);

  const std::vector<PicturePsnr> psnr = Psnr(folder.path(), video, encoded.Shown);
  ASSERT_EQ(psnr.size(), frames.size());
  const auto spread = [&](double PicturePsnr::*plane) {
    const auto [low, high] = std::minmax_element(
        psnr.begin(), psnr.end(),
        [plane](const PicturePsnr& a, const PicturePsnr& b) { return a.*plane < b.*plane; });
    return (*high).*plane - (*low).*plane;
  };
  EXPECT_LE(spread(&PicturePsnr::U), 1.0);
  EXPECT_LE(spread(&PicturePsnr::V), 1.0);
  for (std::size_t i = 0; i < psnr.size(); ++i)
    EXPECT_GT(psnr[i].Y, PsnrFloor(DefaultQuantizer)) << "picture " << i << " " << psnr[i].Y;
}

// ---- the output stream -------------------------------------------------------------------------

// Records the size of every write; can be told to fail them all.
class RecordingBuffer : public std::streambuf {
public:
  explicit RecordingBuffer(bool fail = false) : Fail_(fail) {}
  std::vector<std::streamsize> Writes;
  std::string Bytes;

protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    if (Fail_)
      return 0;
    Writes.push_back(count);
    Bytes.append(bytes, static_cast<std::size_t>(count));
    return count;
  }

private:
  bool Fail_;
};

// The encoder hands its output over in 4,096-byte pieces and the rest at the end.
TEST(MpegOutput, WritesWholeBuffersThenTheRest) {
  RecordingBuffer buffer;
  std::ostream out(&buffer);
  sq::TMpeg mpeg;
  mpeg.Init(320, 240, 2, DefaultTolerance, ThirtyPerSecond, out);
  mpeg.AddIPicture(Panned(320, 240, 0).View());
  mpeg.AddIPicture(Panned(320, 240, 1).View());
  mpeg.Finish();
  ASSERT_GE(buffer.Writes.size(), 3u);
  for (std::size_t i = 0; i + 1 < buffer.Writes.size(); ++i)
    EXPECT_EQ(buffer.Writes[i], 4096) << "write " << i;
  EXPECT_LE(buffer.Writes.back(), 4096);
}

// An output that cannot seek (a pipe) keeps the header's "variable" bit rate and buffer size.
TEST(MpegOutput, AnOutputThatCannotSeekKeepsTheVariableBitRate) {
  RecordingBuffer buffer;
  std::ostream out(&buffer);
  sq::TMpeg mpeg;
  mpeg.Init(64, 48, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
  mpeg.AddIPicture(MovingSquare(64, 48, 0).View());
  mpeg.Finish();
  BitReader bits(buffer.Bytes, 8);
  EXPECT_EQ(bits.Read(18), 0x3FFFFu);
  EXPECT_EQ(bits.Read(1), 1u);
  EXPECT_EQ(bits.Read(10), 32u);
}

TEST(MpegOutput, AFailingStreamIsReported) {
  RecordingBuffer failing(true);
  std::ostream out(&failing);
  sq::TMpeg mpeg;
  mpeg.Init(64, 48, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
  mpeg.AddIPicture(MovingSquare(64, 48, 0).View());
  EXPECT_EQ(ErrorOf([&] { mpeg.Finish(); }), "Reelwright: writing the video stream failed");
}

// No decoder accepts a sequence without pictures, so none is written.
TEST(MpegOutput, EmptySequenceWritesNothing) {
  std::ostringstream out;
  sq::TMpeg mpeg;
  mpeg.Init(64, 48, DefaultQuantizer, DefaultTolerance, ThirtyPerSecond, out);
  mpeg.Finish();
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(mpeg.Initialized());
}

// ---- the folder-encoding tool ------------------------------------------------------------------

const std::string EncodeFolder = MPEG_ENCODE_FOLDER;

void WriteFrames(const fs::path& folder, const std::vector<Bitmap>& frames) {
  WriteBitmaps(folder, "frame", frames);
}

TEST(MpegEncodeFolder, EncodesTheFramesInNameOrder) {
  sqtest::TempDir temp;
  std::vector<Bitmap> frames;
  std::vector<std::string> types;
  for (int f = 0; f < 20; ++f) {
    frames.push_back(MovingSquare(64, 48, f % 10));
    types.push_back(f % 16 == 0 ? "I" : "P");
  }
  WriteFrames(temp / "frames", frames);
  const fs::path video = temp / "out.mpg";
  const RunResult run =
      RunCommand(EncodeFolder + " " + Quoted(temp / "frames") + " " + Quoted(video));
  ASSERT_EQ(run.Exit, 0) << run.Output;
  const Probe probe = ProbeVideo(video);
  EXPECT_EQ(probe.Codec, "mpeg1video");
  EXPECT_EQ(probe.Width, 64);
  EXPECT_EQ(probe.Height, 48);
  EXPECT_EQ(probe.Types, types);
  ExpectDecodesCleanly(video);
}

TEST(MpegEncodeFolder, BadFoldersGiveAnErrorAndNoVideo) {
  struct Case {
    std::string Name;
    std::function<void(const fs::path&)> Fill;
    std::string Message;
  } cases[] = {
      {"empty", [](const fs::path& folder) { fs::create_directories(folder); }, "no .bmp files"},
      {"sizes",
       [](const fs::path& folder) {
         WriteFrames(folder,
                     {MovingSquare(64, 48, 0), MovingSquare(64, 48, 1), MovingSquare(48, 48, 2)});
       },
       "frame0002.bmp: Reelwright: Bitmap has different size"},
      {"truncated",
       [](const fs::path& folder) {
         WriteFrames(folder, {MovingSquare(64, 48, 0), MovingSquare(64, 48, 1)});
         fs::resize_file(folder / "frame0001.bmp", 500);
       },
       "truncated"},
      {"16-bit", [](const fs::path& folder) { WriteFrames(folder, {Bitmap(64, 48, 16)}); },
       "not a 24- or 32-bit bitmap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    sqtest::TempDir temp;
    c.Fill(temp / "frames");
    const fs::path video = temp / "out.mpg";
    const RunResult run =
        RunCommand(EncodeFolder + " " + Quoted(temp / "frames") + " " + Quoted(video));
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Output.find("Error: "), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find(c.Message), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(temp / "out.mpg.part"));
  }
}

}  // namespace

// The video files of a rendering run, read by outside decoders: ffprobe's picture types and frame
// counts, and ffmpeg decoding the MPEG stream with errors fatal.

#include "tools/video_writers.h"

#include "foundations/globals.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

QString RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  if (exitCode)
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The picture types of every decoded picture, one letter each (ffprobe ends each with a comma).
std::string WrittenPictureTypes(const std::filesystem::path& file) {
  const QString out = RunTool(
      "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pict_type",
                  "-of", "csv=p=0", QString::fromStdString(file.string())});
  return out.simplified().remove(' ').remove(',').toStdString();
}

QImage Frame(int width, int height, int shift) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb((x + shift) * 4 % 256, y * 4 % 256, 128));
  return image;
}

sq::TVideoWriterOptions Options(sq::TVideoFormat format) { return {format, 64, 48, 9, 2500}; }

TEST(VideoWritersTest, FrameTypesFollowTheFrameNumber) {
  const std::string expected[] = {"I", "I", "I", "I", "I", "I", "I", "I", "I", "I", "P", "I", "I"};
  for (std::uint32_t frame = 0; frame < 13; ++frame)
    EXPECT_EQ(sq::MpegFrameIsIntra(frame) ? "I" : "P", expected[frame]) << frame;
  EXPECT_FALSE(sq::MpegFrameIsIntra(20));
}

TEST(VideoWritersTest, MpegHoldsOnePicturePerFrameAndDecodesWithoutError) {
  sqtest::TempDir dir;
  const auto file = dir / "video.mpeg";
  auto writer = sq::CreateVideoWriter(Options(sq::TVideoFormat::Mpeg), file);
  for (std::uint32_t frame = 0; frame < 12; ++frame)
    writer->AddFrame(Frame(64, 48, static_cast<int>(frame)), frame);
  writer->Finish();
  std::string expected;
  for (std::uint32_t frame = 0; frame < 12; ++frame)
    expected += sq::MpegFrameIsIntra(frame) ? "I" : "P";
  EXPECT_EQ(WrittenPictureTypes(file), expected);
  int exitCode = -1;
  RunTool(
      "ffmpeg",
      {"-v", "error", "-xerror", "-i", QString::fromStdString(file.string()), "-f", "null", "-"},
      &exitCode);
  EXPECT_EQ(exitCode, 0);
}

// Players estimate an elementary stream's duration from its size and the header's bit rate, so
// 90 frames at 30 per second must show as 3 s, not as the fraction of a second a "variable" bit
// rate gives.
TEST(VideoWritersTest, MpegDurationIsItsFramesAtThirtyPerSecond) {
  sqtest::TempDir dir;
  const auto file = dir / "video.mpeg";
  constexpr int Frames = 90;
  auto writer = sq::CreateVideoWriter(Options(sq::TVideoFormat::Mpeg), file);
  for (std::uint32_t frame = 0; frame < Frames; ++frame)
    writer->AddFrame(Frame(64, 48, static_cast<int>(frame)), frame);
  writer->Finish();
  const QString duration =
      RunTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                          QString::fromStdString(file.string())});
  bool number = false;
  const double seconds = duration.trimmed().toDouble(&number);
  ASSERT_TRUE(number) << duration.toStdString();
  EXPECT_NEAR(seconds, Frames / 30.0, 1 / 30.0);
}

TEST(VideoWritersTest, GifHasEveryFrameWithADelayAndItsOwnPalette) {
  sqtest::TempDir dir;
  const auto file = dir / "video.gif";
  auto writer = sq::CreateVideoWriter(Options(sq::TVideoFormat::Gif), file);
  for (std::uint32_t frame = 0; frame < 5; ++frame)
    writer->AddFrame(Frame(64, 48, static_cast<int>(frame) * 8), frame);
  writer->Finish();
  const QString frames =
      RunTool("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames",
                          "-of", "csv=p=0", QString::fromStdString(file.string())});
  EXPECT_EQ(frames.trimmed().toStdString(), "5");
  // ImageMagick: each frame's delay (centiseconds) and a local colour table.
  const QString delays =
      RunTool("identify", {"-format", "%T,", QString::fromStdString(file.string())});
  // Three frames last a tenth of a second: 30 frames a second, like the MPEG.
  EXPECT_EQ(delays.toStdString(), "3,3,4,3,3,");
  const QString verbose = RunTool("identify", {"-verbose", QString::fromStdString(file.string())});
  EXPECT_EQ(verbose.count("Colormap entries:"), 5);
}

TEST(VideoWritersTest, FramesOfAnotherSizeAreFittedToTheVideo) {
  sqtest::TempDir dir;
  const auto file = dir / "scaled.mpeg";
  auto writer = sq::CreateVideoWriter(Options(sq::TVideoFormat::Mpeg), file);
  writer->AddFrame(Frame(200, 10, 0), 0);
  writer->AddFrame(Frame(16, 300, 0), 1);
  writer->Finish();
  EXPECT_EQ(WrittenPictureTypes(file), "II");
  const QString size =
      RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0",
                          QString::fromStdString(file.string())});
  EXPECT_EQ(size.trimmed().toStdString(), "64,48");
}

// A frame of other proportions is never stretched: it keeps them, centred between black bars.
TEST(VideoWritersTest, FramesOfOtherProportionsKeepThemBetweenBlackBars) {
  const struct {
    int Width, Height;
    QPoint Bar, Picture;
  } cases[] = {{128, 48, {32, 2}, {32, 24}},  // twice as wide: bars above and below
               {32, 48, {2, 24}, {32, 24}}};  // narrower: bars left and right
  for (const auto& c : cases) {
    sqtest::TempDir dir;
    const auto file = dir / "boxed.gif";
    auto writer = sq::CreateVideoWriter(Options(sq::TVideoFormat::Gif), file);
    QImage frame(c.Width, c.Height, QImage::Format_RGB32);
    frame.fill(qRgb(240, 240, 240));
    writer->AddFrame(frame, 0);
    writer->Finish();
    const QImage written(QString::fromStdString(file.string()));
    ASSERT_EQ(written.size(), QSize(64, 48));
    EXPECT_EQ(qGray(written.pixel(c.Bar)), 0) << c.Width;
    EXPECT_GT(qGray(written.pixel(c.Picture)), 200) << c.Width;
  }
}

TEST(VideoWritersTest, SizeBeyondTheEncoderIsRefusedAndLeavesNoFile) {
  sqtest::TempDir dir;
  const auto file = dir / "huge.mpeg";
  sq::TVideoWriterOptions options = Options(sq::TVideoFormat::Mpeg);
  options.Width = sq::MaxMpegPictureSize + 1;
  EXPECT_ANY_THROW(sq::CreateVideoWriter(options, file));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(VideoWritersTest, UnfinishedVideoLeavesNoFile) {
  sqtest::TempDir dir;
  const auto file = dir / "dropped.gif";
  {
    auto writer = sq::CreateVideoWriter(Options(sq::TVideoFormat::Gif), file);
    writer->AddFrame(Frame(64, 48, 0), 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace

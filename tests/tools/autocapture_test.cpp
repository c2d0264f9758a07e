// The AutoCapture folder's video: frames listed by the count file, duplicates dropped, intra
// pictures for the 1st and 17th frame written, each followed by its repeats.

#include "tools/autocapture.h"

#include "support/temp_dir.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Green falls as red rises, so frames of different shades differ in two channels; shade must stay
// within 0 to 255. The function returns void because ASSERT_TRUE leaves it with a plain return.
void WriteFrame(const fs::path& folder, int n, int shade) {
  QImage frame(48, 32, QImage::Format_RGB32);
  frame.fill(qRgb(shade, 255 - shade, 90));
  ASSERT_TRUE(
      frame.save(QString::fromStdString((folder / sq::AutoCaptureFrameFile(n)).string()), "BMP"));
}

// The letters of the video's picture types in order, such as "IPP". ffprobe prints one a line;
// removing the line ends, spaces and commas leaves one letter a picture, so the length is also the
// picture count.
std::string PictureTypes(const fs::path& file) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "frame=pict_type", "-of", "csv=p=0",
                          QString::fromStdString(file.string())});
  probe.waitForFinished(60000);
  return probe.readAllStandardOutput().simplified().replace(" ", "").replace(",", "").toStdString();
}

// The case of the letters does not matter, and an unknown or empty extension gives 0, the same as
// ".bmp".
TEST(AutoCaptureTest, FormatNumberFollowsTheExtension) {
  const std::pair<const char*, int> cases[] = {{".bmp", 0}, {".JPG", 1}, {".tga", 2}, {".png", 3},
                                               {".dds", 4}, {".ppm", 5}, {".dib", 6}, {".hdr", 7},
                                               {".pfm", 8}, {".gif", 0}, {"", 0}};
  for (const auto& [extension, format] : cases)
    EXPECT_EQ(sq::ImageFormatFromExtension(extension), format) << extension;
}

TEST(AutoCaptureTest, TwentyChangedFramesGiveIntraPicturesAtTheFirstAndSeventeenth) {
  sqtest::TempDir dir;
  for (int n = 0; n < 20; ++n)
    WriteFrame(dir.path(), n, n * 10);
  std::ofstream(dir / sq::AutoCaptureCountFile) << "20";
  EXPECT_EQ(sq::MpegFromAutoCaptureFolder(dir.path(), 9, 2500, 10), 20);
  // At 10 images a second each image fills 30 / 10 = 3 pictures: its own and two repeats, which
  // are "P". n % 16 is 0 for n = 0 and n = 16, the 1st and 17th frames.
  std::string expected;
  for (int n = 0; n < 20; ++n)
    expected += std::string(n % 16 == 0 ? "I" : "P") + "PP";
  EXPECT_EQ(PictureTypes(dir / sq::AutoCaptureVideoFile), expected);
}

// The video plays the images at the rate the "Images per Second" box names: at 30 pictures a
// second, each image fills 30 / rate pictures on average (7 a second: 4, 4, 4, 5, 4, 4, 5, ...).
TEST(AutoCaptureTest, VideoShowsTheImagesAtTheirRate) {
  // For example, 14 images at 7 a second last two seconds, which is 60 pictures. Rates of 60 and 0
  // both give one picture an image, so no image is lost.
  const struct {
    int Images, ImagesPerSecond, Pictures;
  } cases[] = {{3, 1, 90}, {14, 7, 60}, {20, 10, 60}, {6, 30, 6}, {6, 60, 6}, {6, 0, 6}};
  for (const auto& c : cases) {
    sqtest::TempDir dir;
    for (int n = 0; n < c.Images; ++n)
      WriteFrame(dir.path(), n, n * 10);
    std::ofstream(dir / sq::AutoCaptureCountFile) << c.Images;
    EXPECT_EQ(sq::MpegFromAutoCaptureFolder(dir.path(), 9, 2500, c.ImagesPerSecond), c.Images);
    EXPECT_EQ(PictureTypes(dir / sq::AutoCaptureVideoFile).size(), std::size_t(c.Pictures))
        << c.ImagesPerSecond << " images a second";
  }
}

TEST(AutoCaptureTest, IdenticalAndMissingFramesAreDropped) {
  sqtest::TempDir dir;
  WriteFrame(dir.path(), 0, 10);
  WriteFrame(dir.path(), 1, 10);  // the same pixels
  WriteFrame(dir.path(), 3, 50);  // frame 2 is missing
  // The space and the line end around the count must not stop it from being read; 4 covers frames
  // 0 to 3.
  std::ofstream(dir / sq::AutoCaptureCountFile) << " 4\r\n";
  // Frames 0 and 3 are left, and the result counts these and not the 4 listed. At 30 images a
  // second neither is repeated, hence "IP".
  EXPECT_EQ(sq::MpegFromAutoCaptureFolder(dir.path(), 9, 2500, 30), 2);
  EXPECT_EQ(PictureTypes(dir / sq::AutoCaptureVideoFile), "IP");
}

TEST(AutoCaptureTest, FolderWithoutCountFileOrFramesGetsNoVideo) {
  // First there is a frame but no count file, then a count file but no frame; either way the
  // result is 0 and no video file is left behind.
  sqtest::TempDir dir;
  WriteFrame(dir.path(), 0, 10);
  EXPECT_EQ(sq::MpegFromAutoCaptureFolder(dir.path(), 9, 2500, 0), 0);
  EXPECT_FALSE(fs::exists(dir / sq::AutoCaptureVideoFile));
  std::ofstream(dir / sq::AutoCaptureCountFile) << "3\r\n";
  fs::remove(dir / sq::AutoCaptureFrameFile(0));
  EXPECT_EQ(sq::MpegFromAutoCaptureFolder(dir.path(), 9, 2500, 0), 0);
  EXPECT_FALSE(fs::exists(dir / sq::AutoCaptureVideoFile));
}

}  // namespace

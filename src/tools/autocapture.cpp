/*
 * Builds a video from a folder of numbered captures and maps file extensions to image format
 * numbers. MpegFromAutoCaptureFolder reads the count file, loads the frames in order and passes
 * each one that differs from the last coded frame to a TMpegFileWriter. The writer is made at the
 * first usable frame, whose size it takes, and finished after the loop.
 */
#include "tools/autocapture.h"

#include <QImage>

#include <array>
#include <memory>
#include <optional>

#include "foundations/globals.h"
#include "foundations/numbers.h"
#include "foundations/path_checks.h"
#include "foundations/record_files.h"
#include "tools/video_writers.h"

namespace sq {

namespace {

constexpr int IntraPictureInterval = 16;

// Frames compare by their 24-bit colours.
bool SamePixels(const QImage& A, const QImage& B) {
  if (A.size() != B.size())
    return false;
  for (int y = 0; y < A.height(); ++y) {
    // Reading the lines as QRgb needs 32 bits per pixel, which the conversion to Format_RGB32 in
    // the caller provides. The mask below leaves out the top byte, which holds no colour.
    const auto* a = reinterpret_cast<const QRgb*>(A.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(B.constScanLine(y));
    for (int x = 0; x < A.width(); ++x)
      if ((a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF))
        return false;
  }
  return true;
}

}  // namespace

std::string AutoCaptureFrameFile(int Frame) {
  return std::string(AutoCaptureCountFile) + std::to_string(Frame) + ".bmp";
}

int ImageFormatFromExtension(const std::string& Extension) {
  // The position in this list is the format number, so the order must stay as it is; the format
  // box of the graphics command builder lists the same formats in the same order.
  static const std::array<const char*, 9> extensions = {".bmp", ".jpg", ".tga", ".png", ".dds",
                                                        ".ppm", ".dib", ".hdr", ".pfm"};
  const std::string lower = LowerCase(Extension);
  for (std::size_t format = 0; format < extensions.size(); ++format)
    if (lower == extensions[format])
      return static_cast<int>(format);
  return 0;
}

int MpegFromAutoCaptureFolder(const std::filesystem::path& Folder, int Quantizer,
                              int MotionTolerance, int ImagesPerSecond) {
  const std::filesystem::path video = Folder / AutoCaptureVideoFile;
  const std::optional<std::string> countText = ReadWholeFile(Folder / AutoCaptureCountFile);
  int count = 0;
  if (!countText || !TryStrToInt(Trim(*countText), count) || count <= 0)
    return 0;
  std::unique_ptr<TMpegFileWriter> writer;
  QImage previous;
  int written = 0;
  for (int n = 0; n < count; ++n) {
    const std::filesystem::path frameFile = Folder / AutoCaptureFrameFile(n);
    if (!FileExists(frameFile))
      continue;
    const QImage frame =
        QImage(QString::fromStdString(frameFile.string())).convertToFormat(QImage::Format_RGB32);
    if (frame.isNull() || (written > 0 && SamePixels(frame, previous)))
      continue;
    if (!writer)
      writer = std::make_unique<TMpegFileWriter>(video, frame.width(), frame.height(), Quantizer,
                                                 MotionTolerance);
    // The interval counts frames written and not file numbers, so missing or dropped frames do not
    // shift it: written = 0, 16 and 32 are intra-coded.
    writer->AddPicture(frame, written % IntraPictureInterval == 0,
                       PicturesForImage(written, ImagesPerSecond) - 1);
    // Only coded frames are remembered, so a run of identical captures shrinks to its first: A, A,
    // B gives two frames.
    previous = frame;
    ++written;
  }
  if (writer)
    writer->Finish();
  return written;
}

}  // namespace sq

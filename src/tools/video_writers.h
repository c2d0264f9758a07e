#pragma once
// The two kinds of video a rendering run writes: an MPEG-1 stream through our encoder and an
// animated GIF through giflib. Frames arrive one by one and go to the file at once, so a long
// video never sits in memory; the file appears whole at its name only when Finish succeeds.

#include <cstdint>
#include <filesystem>
#include <memory>

#include <QImage>

#include "tools/video_configuration.h"

namespace sq {

// The largest width or height the MPEG-1 encoder codes.
constexpr int MaxMpegPictureSize = 4095;
// Pictures a second of every video we write, and milliseconds of a video run's virtual clock per
// rendered frame (one picture each).
constexpr int FramesPerSecond = 30;
constexpr int VideoFrameMs = 33;

// The GIF delay of frame number Frame in centiseconds: 3 or 4, so that every three frames last
// exactly 1/10 s and the GIF plays at 30 frames a second like the MPEG.
int GifFrameDelayCentiseconds(std::uint32_t Frame);

// How many pictures at 30 a second image number Image of a sequence shown at ImagesPerSecond
// fills, so that the images keep that rate on average over any stretch; 1 (one picture each)
// for rates of 30 and more, which the stream cannot show faster, and for rates below 1.
int PicturesForImage(std::int64_t Image, int ImagesPerSecond);

// Whether rendered frame number Frame becomes an intra picture: frames 0 and 1 and every frame
// that is not a multiple of 10; frames 10, 20, ... are predicted.
bool MpegFrameIsIntra(std::uint32_t Frame);

// An MPEG-1 file written picture by picture through our encoder, for callers that choose the
// picture types themselves.
class TMpegFileWriter {
public:
  // Opens the file and starts a Width × Height sequence at 30 pictures a second. Raises
  // EInOutError or EMpegError (a size or quantiser the encoder does not take).
  TMpegFileWriter(const std::filesystem::path& FileName, int Width, int Height, int Quantizer,
                  int MotionTolerance);
  ~TMpegFileWriter();
  // Codes Frame (fitted into the video's size, keeping its proportions, when it differs) as an
  // intra or predicted picture, then Repeats pictures that repeat it.
  void AddPicture(const QImage& Frame, bool Intra, int Repeats);
  // Ends the stream and puts the file in place.
  void Finish();

private:
  struct TState;
  std::unique_ptr<TState> state_;
};

class TVideoWriter {
public:
  virtual ~TVideoWriter() = default;
  // Appends frame number FrameNumber. A frame of another size than the video's is fitted into it
  // with its proportions kept, on black bars.
  // Raises EInOutError or EMpegError when the frame cannot be written.
  virtual void AddFrame(const QImage& Frame, std::uint32_t FrameNumber) = 0;
  // Ends the file and puts it in place. Raises EInOutError when that fails.
  virtual void Finish() = 0;
};

struct TVideoWriterOptions {
  TVideoFormat Format = TVideoFormat::Mpeg;
  int Width = 0;
  int Height = 0;
  int Quantizer = 9;        // MPEG only
  int MotionTolerance = 0;  // MPEG only
};

// Opens the writer for FileName. Raises EInOutError or EMpegError (a size beyond the encoder's).
std::unique_ptr<TVideoWriter> CreateVideoWriter(const TVideoWriterOptions& Options,
                                                const std::filesystem::path& FileName);

}  // namespace sq

/*
 * Turns a run's frames into a video file, either an MPEG stream or an animated GIF.
 * CreateVideoWriter picks the writer, AddFrame then takes the frames in playing order, and Finish
 * ends the encoding and commits the output file. Both writers first bring a frame to the video's
 * size. MPEG data reaches the file through a std::ostream and its buffer, GIF data through a
 * giflib callback, and write errors surface as exceptions on either path. The timing helpers at
 * the end subtract rounded running totals, so rounding errors do not add up over a long video.
 */
#include "tools/video_writers.h"

#include <gif_lib.h>

#include <QPainter>

#include <array>
#include <cstdio>
#include <streambuf>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/globals.h"
#include "foundations/output_file.h"
#include "tools/mpeg/mpeg.h"

namespace sq {

namespace {

constexpr int ThirtyPicturesPerSecond = 4;  // picture-rate code of the MPEG sequence header

// A frame at the video's size in 32-bit blue, green, red, unused byte order. A frame of another
// size keeps its proportions: it is scaled to fit and centred on black bars.
QImage FrameAtVideoSize(const QImage& Frame, int Width, int Height) {
  const QImage frame =
      Frame.format() == QImage::Format_RGB32 ? Frame : Frame.convertToFormat(QImage::Format_RGB32);
  // A frame that already fits is returned as it is, sharing its pixels instead of copying them.
  if (frame.size() == QSize(Width, Height))
    return frame;
  const QImage fitted = frame.scaled(Width, Height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage boxed(Width, Height, QImage::Format_RGB32);
  boxed.fill(Qt::black);
  QPainter painter(&boxed);
  // An 800 x 600 frame in a 1280 x 720 video is scaled to 960 x 720 and drawn at x = (1280 - 960)
  // / 2 = 160, which leaves a 160 pixel bar on each side.
  painter.drawImage((Width - fitted.width()) / 2, (Height - fitted.height()) / 2, fitted);
  return boxed;
}

// An ostream buffer that hands its bytes to an output file. It seeks where the file can (the
// encoder goes back to its header once the video is written); a pipe or device cannot.
class TOutputFileBuffer final : public std::streambuf {
public:
  explicit TOutputFileBuffer(TOutputFile& File) : file_(File) {}

protected:
  // The open mode is ignored, as the file is only written. A failed seek returns -1, which the
  // stream records as failbit; TState turns only badbit into an exception, so a seek that fails
  // does not throw by itself.
  pos_type seekoff(off_type Offset, std::ios_base::seekdir Direction,
                   std::ios_base::openmode) override {
    const int whence = Direction == std::ios_base::beg   ? SEEK_SET
                       : Direction == std::ios_base::cur ? SEEK_CUR
                                                         : SEEK_END;
    if (fseeko(file_.Stream(), static_cast<off_t>(Offset), whence) != 0)
      return pos_type(off_type(-1));
    return pos_type(static_cast<off_type>(ftello(file_.Stream())));
  }
  pos_type seekpos(pos_type Position, std::ios_base::openmode Mode) override {
    return seekoff(off_type(Position), std::ios_base::beg, Mode);
  }
  // The whole count is reported as written because a failed write leaves by exception, not by a
  // short count.
  std::streamsize xsputn(const char* Bytes, std::streamsize Count) override {
    file_.Write(std::string_view(Bytes, static_cast<std::size_t>(Count)));
    return Count;
  }
  // No put area is ever set, so single characters arrive here one by one and nothing waits in this
  // buffer. An end-of-file argument carries no character and is answered with success.
  int_type overflow(int_type Byte) override {
    if (traits_type::eq_int_type(Byte, traits_type::eof()))
      return traits_type::not_eof(Byte);
    const char c = traits_type::to_char_type(Byte);
    file_.Write(std::string_view(&c, 1));
    return Byte;
  }

private:
  TOutputFile& file_;
};

class TMpegVideoWriter final : public TVideoWriter {
public:
  TMpegVideoWriter(const TVideoWriterOptions& Options, const std::filesystem::path& FileName)
      : file_(FileName, Options.Width, Options.Height, Options.Quantizer, Options.MotionTolerance) {
  }

  // Every frame is one picture: 1/30 s, as long as a frame of the run's virtual clock, so the
  // video plays for as long as the run's clock ran.
  void AddFrame(const QImage& Frame, std::uint32_t FrameNumber) override {
    // The frame number only chooses the picture type; playing time comes from the number of
    // pictures, with none repeated here.
    file_.AddPicture(Frame, MpegFrameIsIntra(FrameNumber), 0);
  }

  void Finish() override { file_.Finish(); }

private:
  TMpegFileWriter file_;
};

// An animated GIF that loops for ever, each frame with its own colour table.
class TGifVideoWriter final : public TVideoWriter {
public:
  TGifVideoWriter(const TVideoWriterOptions& Options, const std::filesystem::path& FileName)
      : options_(Options), file_(FileName) {
    int error = 0;
    // giflib keeps this pointer as its user data and Output writes through it, so the writer must
    // stay at one address while gif_ is open.
    gif_ = EGifOpen(this, &TGifVideoWriter::Output, &error);
    if (!gif_)
      throw EInOutError(std::string("GIF: ") + GifErrorString(error));
    // Extension blocks belong to the 89a version of the format, and the version is written with
    // the screen descriptor, so it has to be set before that call.
    EGifSetGifVersion(gif_, true);
    Check(EGifPutScreenDesc(gif_, Options.Width, Options.Height, 8, 0, nullptr));
    static const std::string netscape = "NETSCAPE2.0";
    // Sub-block number 1 followed by a 16-bit repeat count, low byte first; a count of 0 means
    // endless.
    static const std::array<GifByteType, 3> loopForever = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    Check(EGifPutExtensionBlock(gif_, static_cast<int>(netscape.size()), netscape.data()));
    Check(EGifPutExtensionBlock(gif_, 3, loopForever.data()));
    Check(EGifPutExtensionTrailer(gif_));
  }

  ~TGifVideoWriter() override {
    // Still open only when Finish was not reached. Closing writes the trailer through Output,
    // which works here because file_ is destroyed after this body; without a Commit the file is
    // not kept.
    if (gif_)
      EGifCloseFile(gif_, nullptr);
  }

  void AddFrame(const QImage& Frame, std::uint32_t FrameNumber) override {
    const QImage frame = FrameAtVideoSize(Frame, options_.Width, options_.Height);
    const std::size_t count = static_cast<std::size_t>(frame.width()) * frame.height();
    // giflib's quantizer wants the three colours in separate planes, packed without gaps between
    // rows.
    std::vector<GifByteType> red(count), green(count), blue(count), indexes(count);
    for (int y = 0; y < frame.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
      for (int x = 0; x < frame.width(); ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * frame.width() + x;
        red[at] = static_cast<GifByteType>(qRed(row[x]));
        green[at] = static_cast<GifByteType>(qGreen(row[x]));
        blue[at] = static_cast<GifByteType>(qBlue(row[x]));
      }
    }
    std::array<GifColorType, 256> colours{};
    int colourCount = 256;
    Check(GifQuantizeBuffer(static_cast<unsigned>(frame.width()),
                            static_cast<unsigned>(frame.height()), &colourCount, red.data(),
                            green.data(), blue.data(), indexes.data(), colours.data()));
    // The table keeps all 256 entries even if the quantizer lowered colourCount, since giflib
    // accepts only powers of two as a table size.
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = GifFrameDelayCentiseconds(FrameNumber);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    // A graphics control block applies to the image that follows it, so it must be written before
    // the image descriptor.
    int status = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension.data());
    if (status == GIF_OK)
      status = EGifPutImageDesc(gif_, 0, 0, frame.width(), frame.height(), false, map);
    // giflib has copied the table by now. It is freed before Check because Check may throw.
    GifFreeMapObject(map);
    Check(status);
    for (int y = 0; y < frame.height(); ++y)
      Check(EGifPutLine(gif_, indexes.data() + static_cast<std::size_t>(y) * frame.width(),
                        frame.width()));
  }

  void Finish() override {
    int error = 0;
    const int status = EGifCloseFile(gif_, &error);
    // The handle is gone after the close whatever its status, and null keeps the destructor from
    // closing it again. AddFrame must not be called from here on.
    gif_ = nullptr;
    if (!writeError_.empty())
      throw EInOutError(writeError_);
    if (status != GIF_OK)
      throw EInOutError(std::string("GIF: ") + GifErrorString(error));
    // Reached only when every write and the close succeeded, so a broken GIF is never committed.
    file_.Commit();
  }

private:
  static int Output(GifFileType* Gif, const GifByteType* Bytes, int Count) {
    // No exception may cross giflib's C frames: a failed write is kept and reported by Check.
    auto* writer = static_cast<TGifVideoWriter*>(Gif->UserData);
    try {
      writer->file_.Write(
          std::string_view(reinterpret_cast<const char*>(Bytes), static_cast<std::size_t>(Count)));
      return Count;
    } catch (const EInOutError& error) {
      writer->writeError_ = error.what();
      // A count short of the request makes giflib fail its call. The message stays set, so each
      // later Check throws it too.
      return 0;
    }
  }

  void Check(int Status) const {
    // The kept message comes first: it holds the file's own reason, where giflib knows only that a
    // write failed.
    if (!writeError_.empty())
      throw EInOutError(writeError_);
    if (Status != GIF_OK)
      throw EInOutError(std::string("GIF: ") + GifErrorString(gif_->Error));
  }

  TVideoWriterOptions options_;
  TOutputFile file_;
  GifFileType* gif_ = nullptr;
  std::string writeError_;
};

}  // namespace

struct TMpegFileWriter::TState {
  TState(const std::filesystem::path& FileName) : File(FileName), Buffer(File), Stream(&Buffer) {
    // Errors of the output file propagate out of the encoder's writes.
    Stream.exceptions(std::ios::badbit);
  }
  // The order of these three matters: Buffer refers to File and Stream to Buffer, so they are
  // built in this order and destroyed in reverse.
  TOutputFile File;
  TOutputFileBuffer Buffer;
  std::ostream Stream;
  TMpeg Mpeg;
  int Width = 0;
  int Height = 0;
};

TMpegFileWriter::TMpegFileWriter(const std::filesystem::path& FileName, int Width, int Height,
                                 int Quantizer, int MotionTolerance)
    : state_(std::make_unique<TState>(FileName)) {
  state_->Width = Width;
  state_->Height = Height;
  state_->Mpeg.Init(Width, Height, Quantizer, MotionTolerance, ThirtyPicturesPerSecond,
                    state_->Stream);
}

// Defined here because unique_ptr needs the complete TState to delete it.
TMpegFileWriter::~TMpegFileWriter() = default;

void TMpegFileWriter::AddPicture(const QImage& Frame, bool Intra, int Repeats) {
  const QImage frame = FrameAtVideoSize(Frame, state_->Width, state_->Height);
  // The bitmap only points into frame's pixels, so frame has to outlive the encoder call below.
  const TMpegBitmap bitmap{frame.width(), frame.height(), 32, frame.constBits(),
                           static_cast<std::ptrdiff_t>(frame.bytesPerLine())};
  if (Intra)
    state_->Mpeg.AddIPicture(bitmap);
  else
    state_->Mpeg.AddPPicture(bitmap);
  if (Repeats > 0)
    state_->Mpeg.AddSkippedPictures(Repeats);
}

void TMpegFileWriter::Finish() {
  state_->Mpeg.Finish();
  state_->Stream.flush();
  state_->File.Commit();
}

// Frames 0 to 9 are intra pictures, 10 is a predicted one, 11 to 19 are intra again, and so on.
bool MpegFrameIsIntra(std::uint32_t Frame) { return Frame <= 1 || Frame % 10 != 0; }

// A GIF delay is in whole hundredths, which 1/30 s is not. Frames 0, 1 and 2 get 3, 3 and 4
// (totals 3, 6, 10), so 30 frames last exactly 100. The 64-bit product keeps large frame numbers
// from overflowing.
int GifFrameDelayCentiseconds(std::uint32_t Frame) {
  const std::uint64_t frame = Frame;
  return static_cast<int>((frame + 1) * 100 / FramesPerSecond - frame * 100 / FramesPerSecond);
}

// At 12 images a second, image 0 gets 30 / 12 = 2 pictures and image 1 gets 5 - 2 = 3, so 12
// images fill 30 pictures. A rate of zero or less, or of 30 and more, gives one picture per image;
// none is dropped.
int PicturesForImage(std::int64_t Image, int ImagesPerSecond) {
  if (ImagesPerSecond <= 0 || ImagesPerSecond >= FramesPerSecond)
    return 1;
  return static_cast<int>((Image + 1) * FramesPerSecond / ImagesPerSecond -
                          Image * FramesPerSecond / ImagesPerSecond);
}

std::unique_ptr<TVideoWriter> CreateVideoWriter(const TVideoWriterOptions& Options,
                                                const std::filesystem::path& FileName) {
  // Checked before a writer is built, so an empty size never gets as far as the output file.
  if (Options.Width < 1 || Options.Height < 1)
    throw EInOutError("The video size is empty");
  if (Options.Format == TVideoFormat::Gif)
    return std::make_unique<TGifVideoWriter>(Options, FileName);
  return std::make_unique<TMpegVideoWriter>(Options, FileName);
}

}  // namespace sq

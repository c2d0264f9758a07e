#pragma once
// Rendering the map to files: single images for captures, AutoCapture and command-line jobs, and
// videos. A video run plays a map file or a presentation sequence on a virtual clock of 33 ms per
// frame and appends every frame it draws to an MPEG-1 stream or an animated GIF, however slowly
// the frames are actually produced.

#include <QImage>

#include <string>

#include "tools/presentation_sequence.h"
#include "tools/video_configuration.h"

namespace sq {

// Draws one frame (Flag set: without the navigator, refreshing the cached frame) and saves the
// presented part of the back buffer as an image file in format Format (0 .bmp, 1 .jpg, 2 .tga,
// 3 .png, 4 .dds, 5 .ppm, 6 .dib, 7 .hdr, 8 .pfm). False, with the reason in error and no file
// written, when there is no device or the file cannot be written. After a capture without the
// navigator the usual frame is drawn again.
bool SaveMapImage(bool Flag, int Format, const std::string& FileName, std::string& Error);

// The presented part of the back buffer as it is now, or a null image when there is no device.
QImage PresentedFrame();

// The extension of an FTP upload settings file; an output path ending in it is rendered beside
// it (the path + "temp") and uploaded.
inline constexpr const char* UploadSettingsExtension = ".qzupload";
bool IsUploadTarget(const std::string& OutputPath);

// What a video run needs of the main window.
class TVideoRenderHost : public TSequenceActions {
public:
  // A status line: the job's console or the video dialog's status.
  virtual void VideoStatus(const std::string& Text) = 0;
  // Gives the map the video's size in pixels (the frames are captured at that size).
  virtual void SizeMapForVideo(int Width, int Height) = 0;
  // Gives the map back what the run changed: the window's size and state, and the user's shown
  // placefiles, which the run's map file had switched off.
  virtual void RestoreMapAfterVideo() = 0;
  // Locks or frees the user's input on the map, its head bar and the layer selector, and the
  // refresh timer.
  virtual void SetMapInputEnabled(bool Enabled) = 0;
  // Opens a map file; false with the reason when it is refused.
  virtual bool OpenVideoMapFile(const std::string& FileName, std::string& Error) = 0;
  // Every layer the map file asked for has been built (or has failed).
  virtual bool VideoLayersReady() = 0;
  // Moves every loop layer one frame on, in playback order.
  virtual void AdvanceLoops() = 0;
  virtual int MpegQuantization() = 0;
  virtual int MpegMotionTolerance() = 0;
  // The run has ended; Written tells whether the video file is complete. The host uploads it
  // when the output is an upload target and ends a command-line job.
  virtual void VideoRunEnded(const TVideoConfiguration& Config, bool Written) = 0;

protected:
  ~TVideoRenderHost() = default;
};

// Which path of a configuration stops a run: an empty output path, or a source that names no
// existing file.
enum class TVideoPathFault { None, Output, Source };
TVideoPathFault VideoPathFault(const TVideoConfiguration& Config);

// Checks the configuration and starts a run; false (with the status said) when it cannot start:
// a run already active, a missing source, an empty output path, or a size the format cannot
// hold.
bool StartVideoRendering(const TVideoConfiguration& Config, TVideoRenderHost& Host);
// Ends the active run now, keeping what was rendered.
void StopVideoRendering();
bool VideoRunActive();
// The file a run writes: the output path, or the path + "temp" for an upload target.
std::string VideoOutputFile(const TVideoConfiguration& Config);

}  // namespace sq

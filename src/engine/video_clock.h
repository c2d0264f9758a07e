#pragma once
// The clock that animations, camera flights, the title overlay and the frame-rate counter read,
// and the video renderer's hooks into the frame. While a video is rendered the renderer installs
// its own clock (start tick plus 33 ms per rendered frame) and tells the engine through
// EngineHooks.IsRenderingVideo; otherwise the clock is the system tick count.

#include <cstdint>

namespace sq {

// The clock of every animation: the installed source, else the system tick count.
std::uint32_t VideoTickCount();
// True while a video rendering run is active.
bool IsRenderingVideo();
// Called after every present; appends the frame to the video being written while a run is active.
void CaptureVideoFrame();

// Installed by the video renderer for the length of a run (and by tests); null restores the
// system clock and "no capture".
using TTickSource = std::uint32_t (*)();
using TFrameCapture = void (*)();
void SetVideoTickSource(TTickSource Source);
void SetVideoFrameCapture(TFrameCapture Capture);

struct TVideoClockState {
  TTickSource TickSource = nullptr;
  TFrameCapture FrameCapture = nullptr;
};
extern TVideoClockState VideoClockState;
void ResetVideoClockState();

}  // namespace sq

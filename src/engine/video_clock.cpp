/*
 * Forwards clock reads and frame captures to the callbacks installed in the shared state, falling
 * back to the engine's tick count when no clock is installed.
 */
#include "engine/video_clock.h"

#include "engine/render.h"

namespace sq {

TVideoClockState VideoClockState;

void ResetVideoClockState() { VideoClockState = {}; }

std::uint32_t VideoTickCount() {
  return VideoClockState.TickSource ? VideoClockState.TickSource() : EngineTickCount();
}

// An unset hook counts as no video being rendered.
bool IsRenderingVideo() { return EngineHooks.IsRenderingVideo && EngineHooks.IsRenderingVideo(); }

void CaptureVideoFrame() {
  if (VideoClockState.FrameCapture && IsRenderingVideo())
    VideoClockState.FrameCapture();
}

void SetVideoTickSource(TTickSource Source) { VideoClockState.TickSource = Source; }

void SetVideoFrameCapture(TFrameCapture Capture) { VideoClockState.FrameCapture = Capture; }

}  // namespace sq

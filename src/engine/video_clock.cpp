#include "engine/video_clock.h"

#include "engine/render.h"

namespace sq {

namespace {
TTickSource tickSource = nullptr;
TFrameCapture frameCapture = nullptr;
}  // namespace

std::uint32_t VideoTickCount() { return tickSource ? tickSource() : EngineTickCount(); }

bool IsRenderingVideo() {
  return RenderState.EngineHooks.IsRenderingVideo && RenderState.EngineHooks.IsRenderingVideo();
}

void CaptureVideoFrame() {
  if (frameCapture && IsRenderingVideo())
    frameCapture();
}

void SetVideoTickSource(TTickSource Source) { tickSource = Source; }

void SetVideoFrameCapture(TFrameCapture Capture) { frameCapture = Capture; }

}  // namespace sq

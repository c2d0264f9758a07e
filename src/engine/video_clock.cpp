#include "engine/video_clock.h"

#include <chrono>

namespace sq {

namespace {
TTickSource tickSource = nullptr;
TRenderingQuery renderingQuery = nullptr;
TFrameCapture frameCapture = nullptr;
}  // namespace

std::uint32_t SystemTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint32_t VideoTickCount() { return tickSource ? tickSource() : SystemTickCount(); }

bool IsRenderingVideo() { return renderingQuery && renderingQuery(); }

void CaptureVideoFrame() {
  if (frameCapture && IsRenderingVideo())
    frameCapture();
}

void SetVideoTickSource(TTickSource source) { tickSource = source; }

void SetVideoRenderingHooks(TRenderingQuery isRendering, TFrameCapture capture) {
  renderingQuery = isRendering;
  frameCapture = capture;
}

}  // namespace sq

#pragma once
// The map engine on an off-screen surface of the given size, for benchmarks of whole frames.

#include <time.h>

#include <iostream>
#include <memory>
#include <string>

#include "engine/frame.h"
#include "engine/render.h"
#include "gfx/render_surface.h"

namespace sq {

// The surface the engine draws into, or null (with the reason on standard error) when no
// OpenGL context or device could be made.
inline std::unique_ptr<gfx::HeadlessSurface> StartHeadlessEngine(int width, int height) {
  std::string error;
  auto surface = gfx::HeadlessSurface::Create(width, height, error);
  if (!surface) {
    std::cerr << error << '\n';
    return nullptr;
  }
  InitMapEngine(*surface);
  if (!RenderState.MapDevice)
    return nullptr;
  FrameState.MainWindowReady = true;
  return surface;
}

// CPU time of the whole process in milliseconds: the calling thread and the driver's
// rasterising threads, whose share the benchmark's own CPU column (this thread) leaves out.
inline double ProcessCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace sq

#pragma once
// The map engine on an off-screen surface of the given size, for benchmarks of whole frames.

#include <time.h>

#include <cstdio>
#include <cstdlib>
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

// With SQ_BENCH_FRAME_DIR set, writes the whole back buffer as it stands to DIR/NAME.bgra (raw
// device colours, rows top first), so that the pictures of two builds can be compared byte by
// byte.
inline void WriteFrameIfAsked(const std::string& Name) {
  const char* folder = std::getenv("SQ_BENCH_FRAME_DIR");
  if (!folder || !RenderState.MapDevice)
    return;
  const gfx::Device& device = *RenderState.MapDevice;
  const auto pixels = device.ReadPixels(0, 0, device.BackBufferWidth(), device.BackBufferHeight());
  const std::string path = std::string(folder) + "/" + Name + ".bgra";
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(pixels.data(), sizeof(pixels[0]), pixels.size(), file);
    std::fclose(file);
  }
}

}  // namespace sq

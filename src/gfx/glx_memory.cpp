/*
 * Queries Mesa for video memory after confirming a current GLX context, display and extension.
 */
#include "gfx/glx_memory.h"

#include <epoxy/glx.h>

namespace sq::gfx {

std::optional<std::int64_t> GlxVideoMemoryMiB() {
  if (!glXGetCurrentContext())
    return std::nullopt;
  Display* display = glXGetCurrentDisplay();
  // Checked first because epoxy aborts when an unavailable entry point is called.
  if (!display ||
      !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer"))
    return std::nullopt;
  unsigned int mib = 0;
  if (!glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &mib))
    return std::nullopt;
  return std::int64_t(mib);
}

}  // namespace sq::gfx

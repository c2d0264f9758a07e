/*
 * Issues Mesa's partial copy once a current GLX context, display, drawable and extension are
 * confirmed.
 */
#include "gfx/glx_sub_buffer.h"

#include <epoxy/glx.h>

namespace sq::gfx {

bool GlxCopySubBuffer(int X, int Y, int Width, int Height) {
  if (!glXGetCurrentContext())
    return false;
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (!display || !drawable ||
      !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer"))
    return false;
  glXCopySubBufferMESA(display, drawable, X, Y, Width, Height);
  // The copy returns no status, so true means only that it was issued.
  return true;
}

}  // namespace sq::gfx

/*
 * Makes an OpenGL 3.3 core context through EGL with no window or EGL surface behind it. Create
 * opens the display, binds the API and creates the context in that order, returning null with a
 * reason at the first failure. It does not make the context current; that is left to MakeCurrent.
 * The size is only a pair of stored numbers.
 */
#include "gfx/render_surface.h"

#include <epoxy/egl.h>

namespace sq::gfx {

std::unique_ptr<HeadlessSurface> HeadlessSurface::Create(int ScreenWidth, int ScreenHeight,
                                                         std::string& Error) {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    Error = "EGL has no surfaceless platform";
    return nullptr;
  }
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    Error = "cannot open the surfaceless EGL display";
    return nullptr;
  }
  // From here on an early return destroys the half-built surface; the destructor copes with a
  // missing context.
  std::unique_ptr<HeadlessSurface> surface(new HeadlessSurface);
  surface->display_ = display;
  // The bound API decides what eglCreateContext makes, and EGL starts out with OpenGL ES.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    Error = "EGL cannot bind OpenGL";
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  // No config is needed, since the context is never paired with an EGL surface.
  surface->context_ = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (surface->context_ == EGL_NO_CONTEXT) {
    surface->context_ = nullptr;
    Error = "cannot create an OpenGL 3.3 core context";
    return nullptr;
  }
  surface->screenWidth_ = ScreenWidth;
  surface->screenHeight_ = ScreenHeight;
  surface->Resize(ScreenWidth, ScreenHeight);
  return surface;
}

HeadlessSurface::~HeadlessSurface() {
  if (!display_)
    return;
  if (context_) {
    // EGL only marks a current context for deletion, so it is released first.
    if (eglGetCurrentContext() == context_)
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  // The display is shared by every surfaceless context of the process, so it stays open.
}

bool HeadlessSurface::MakeCurrent() {
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

void HeadlessSurface::Resize(int Width, int Height) {
  width_ = Width;
  height_ = Height;
}

}  // namespace sq::gfx

#include "gfx/draw_throttle.h"

#include <epoxy/gl.h>

namespace sq::gfx {

DrawThrottle::~DrawThrottle() { glDeleteSync(static_cast<GLsync>(fence_)); }

void DrawThrottle::Step() {
  // A bound on the wait, so that a driver that never signals cannot stop the program: its draws
  // then only stay queued a little longer.
  constexpr GLuint64 MaxWaitNanoseconds = 5'000'000'000;
  if (auto* fence = static_cast<GLsync>(fence_)) {
    glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, MaxWaitNanoseconds);
    glDeleteSync(fence);
  }
  fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

}  // namespace sq::gfx

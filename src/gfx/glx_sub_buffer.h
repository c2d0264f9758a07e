#pragma once
// Showing part of a GLX window's back buffer (kept apart: the GLX headers bring Xlib's macros).

namespace sq::gfx {

// Copies the rectangle X, Y, Width x Height (window pixels, rows counted from the bottom) of the
// current GLX drawable's back buffer to its front buffer (GLX_MESA_copy_sub_buffer); the rest of
// the front stays as it was. False, with nothing copied, when the current context is not a GLX
// one or the extension is missing.
bool GlxCopySubBuffer(int X, int Y, int Width, int Height);

}  // namespace sq::gfx

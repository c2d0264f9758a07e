#pragma once
// Mesa's answer to "how much video memory", for a GLX context (kept apart: the GLX headers bring
// Xlib's macros).

#include <cstdint>
#include <optional>

namespace sq::gfx {

// The video memory in MiB that the current GLX context's renderer reports
// (GLX_MESA_query_renderer); nothing when the current context is not a GLX one or the renderer
// does not tell.
std::optional<std::int64_t> GlxVideoMemoryMiB();

}  // namespace sq::gfx

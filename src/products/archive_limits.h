#pragma once
// The limits of extracting a downloaded product archive: a few times the largest archive the
// services serve (shapefiles of a few megabytes), so that a small archive that would expand to
// gigabytes is refused before it fills the cache.

#include "foundations/globals.h"

namespace sq {

inline constexpr TUnzipLimits ProductArchiveLimits{1000, 64ull << 20, 128ull << 20};

}  // namespace sq

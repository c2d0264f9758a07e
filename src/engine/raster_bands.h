#pragma once
// Where on the screen an image tile can change pixels. A fragment whose texture samples are all
// fully transparent blends with alpha 0 and leaves its pixel as it was, so a tile drawn only
// inside the bands found here (through the device's scissor, which keeps the quad and so every
// sample as it was) gives the same picture as the whole tile, without shading its empty parts.

#include <vector>

#include "engine/map_texture.h"
#include "gfx/sprite.h"

namespace sq {

// The screen position of a texture's texels on an unrotated view: texel coordinate t (texel
// edges on whole numbers) lies at Origin + Scale x t on each axis, in screen coordinates with
// pixel centres on whole numbers.
struct TTexelsOnScreen {
  double OriginX = 0, ScaleX = 1, OriginY = 0, ScaleY = 1;
};

// Disjoint rectangles of the viewport (ViewportWidth x ViewportHeight pixels), in bands of rows
// top down, outside which no pixel's linear or nearest samples of the texture reach a texel of
// a block that Blocks shows.
std::vector<gfx::PixelRect> ShownRasterBands(const TTexelBlocks& Blocks,
                                             const TTexelsOnScreen& Texels, int ViewportWidth,
                                             int ViewportHeight);

}  // namespace sq

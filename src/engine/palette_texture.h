#pragma once
// The 1024 x 1 lookup texture that the data shaders sample by normalised value: the colours of a
// palette over its range (or a given range).

#include <memory>
#include <vector>

#include "foundations/colors.h"
#include "gfx/texture.h"

namespace sq {

constexpr int PaletteLookupTexels = 1024;

// The device colours of the lookup texture; texel i stands for t = i / 1023. Without Ranged the
// values 0 .. last, transparent up to the first value; with Ranged and WholePalette first ..
// last; with Ranged only RangeStart .. RangeEnd, transparent up to the first value. An empty
// palette gives transparent texels.
std::vector<TD3DColor> PaletteTexels(const TColorPalette& Palette, bool Ranged, bool WholePalette,
                                     double RangeEnd, double RangeStart);
// Texture becomes a new lookup texture on MapDevice (empty, after the out-of-memory message,
// when it cannot be made).
void PaletteToTexture(const TColorPalette& Palette, std::unique_ptr<gfx::Texture>& Texture,
                      bool Ranged, bool WholePalette, double RangeEnd, double RangeStart);

}  // namespace sq

/*
 * Turns each texel's position into a data value, looks up its palette colour and uploads the row
 * as a texture.
 */
#include "engine/palette_texture.h"

#include "engine/map_texture.h"

namespace sq {

// RangeEnd comes before RangeStart in the arguments.
std::vector<TD3DColor> PaletteTexels(const TColorPalette& Palette, bool Ranged, bool WholePalette,
                                     double RangeEnd, double RangeStart) {
  // An empty palette returns this row as it is, since front and back need an entry.
  std::vector<TD3DColor> texels(PaletteLookupTexels, 0);
  if (Palette.Entries.empty())
    return texels;
  const double first = Palette.Entries.front().Value;
  const double last = Palette.Entries.back().Value;
  const TD3DColor lastColor = QuadToD3DColor(Palette.Entries.back().Color);
  for (int i = 0; i < PaletteLookupTexels; ++i) {
    const double t = i / static_cast<double>(PaletteLookupTexels - 1);
    if (Ranged && WholePalette) {
      texels[i] = PaletteColorAt(Palette, true, first + (last - first) * t);
      continue;
    }
    // With RangeStart -10 and RangeEnd 30, texel 0 stands for -10 and texel 1023 for 30.
    const double v = Ranged ? RangeStart + (RangeEnd - RangeStart) * t : last * t;
    // A value equal to the first entry's is still transparent, while one equal to the last entry's
    // takes the last colour.
    if (first >= v)
      texels[i] = 0;
    else if (v >= last)
      texels[i] = lastColor;
    else
      texels[i] = PaletteColorAt(Palette, true, v);
  }
  return texels;
}

void PaletteToTexture(const TColorPalette& Palette, std::unique_ptr<gfx::Texture>& Texture,
                      bool Ranged, bool WholePalette, double RangeEnd, double RangeStart) {
  const std::vector<TD3DColor> texels =
      PaletteTexels(Palette, Ranged, WholePalette, RangeEnd, RangeStart);
  CreateColorTexture(Texture, texels.data(), PaletteLookupTexels, 1);
}

}  // namespace sq

/*
 * Checks how a palette becomes a row of 1024 texels under different range settings, and that a
 * palette without entries gives a wholly transparent row.
 */
#include "engine/palette_texture.h"

#include <gtest/gtest.h>

namespace sq {
namespace {

TEST(PaletteTexels, RangeModes) {
  TColorPalette palette;
  palette.Entries = {{{0, 0, 0, 255}, {}, false, 5}, {{255, 255, 255, 255}, {}, false, 50}};
  const auto plain = PaletteTexels(palette, false, false, 0, 0);
  ASSERT_EQ(plain.size(), 1024u);
  // Texel i stands for the value 50 * i / 1023, so the first entry's 5 falls at 102.3 and texels 0
  // to 102 lie below it.
  for (int i = 0; i <= 102; ++i)
    EXPECT_EQ(plain[i], 0u) << i;
  EXPECT_NE(plain[103], 0u);
  EXPECT_EQ(plain[1023], 0xFFFFFFFFu);
  EXPECT_EQ(plain[1023 / 2 + 60], PaletteColorAt(palette, true, 50.0 * 571 / 1023));

  const auto whole = PaletteTexels(palette, true, true, 0, 0);
  EXPECT_EQ(whole[0], 0xFF000000u);
  EXPECT_EQ(whole[1023], 0xFFFFFFFFu);

  const auto ranged = PaletteTexels(palette, true, false, 100, 0);
  EXPECT_EQ(ranged[0], 0u);
  EXPECT_EQ(ranged[1023], 0xFFFFFFFFu);
  EXPECT_EQ(ranged[600], 0xFFFFFFFFu);  // beyond the last value
  EXPECT_EQ(PaletteTexels({}, false, false, 0, 0), std::vector<TD3DColor>(1024, 0));
}

}  // namespace
}  // namespace sq

/*
 * Checks how colours pass between packed, triple and quad forms, how a palette turns a value into
 * a colour and back, and how tolerances are compared. The palette tests build their stops from
 * opaque quads and compare lookups in the packed form with alpha in the top byte. Lookups depend
 * on the order of the stops, on the blend flag and on a stop's own gradient flag.
 */
#include "foundations/colors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sq {
namespace {

TColorQuad Opaque(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return D3DColorToQuad(RGBAToD3DColor(R, G, B, 255));
}

// Both colours are the same and the gradient flag is off, so a test that wants a gradient must set
// the flag and the end colour itself.
TColorPaletteEntry Stop(double Value, TColorQuad Color) {
  return TColorPaletteEntry{Color, Color, false, Value};
}

TEST(ColorForms, ConversionsBetweenTheThreeForms) {
  TD3DColor red = RGBAToD3DColor(255, 0, 0, 255);
  EXPECT_EQ(red, 0xFFFF0000u);
  // The two packed forms hold red at opposite ends: below alpha in the first, in the lowest byte
  // in the second.
  EXPECT_EQ(D3DColorToColor(red), 0x000000FFu);
  EXPECT_EQ(ColorToTriple(0x000000FFu), MakeColorTriple(255, 0, 0));
  TColorTriple triple = MakeColorTriple(10, 20, 30);
  EXPECT_EQ(triple.B, 30);
  EXPECT_EQ(triple.R, 10);
  EXPECT_EQ(TripleToColor(triple), 0x001E140Au);
  EXPECT_EQ(TripleToD3DColor(128, triple), 0x800A141Eu);
  EXPECT_EQ(MakeD3DColor(128, triple), TripleToD3DColor(128, triple));
  EXPECT_EQ(D3DColorToTriple(0x800A141Eu), triple);
  EXPECT_EQ(ColorToD3DColor(0x001E140Au, 7), 0x070A141Eu);
  TColorQuad quad = D3DColorToQuad(0x11223344u);
  // The quad lists its bytes from the lowest up: blue, green, red, alpha.
  EXPECT_EQ(quad, (TColorQuad{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(QuadToD3DColor(quad), 0x11223344u);
}

class PaletteLookup : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so tests may change these stops freely.
  TColorPalette blackToWhite{{Stop(0, Opaque(0, 0, 0)), Stop(10, Opaque(255, 255, 255))}};
};

TEST_F(PaletteLookup, ColourOfAValue) {
  struct Case {
    double X;
    bool Blend;
    TD3DColor Expected;
  };
  // Halfway between the stops a channel is 127.5, which rounds to 0x80. Values outside the range
  // take the nearest end's colour, and without blending 5 keeps the lower stop's colour.
  for (Case c :
       {Case{5, true, 0xFF808080u}, Case{-1, true, 0xFF000000u}, Case{10, true, 0xFFFFFFFFu},
        Case{11, true, 0xFFFFFFFFu}, Case{5, false, 0xFF000000u}})
    EXPECT_EQ(PaletteColorAt(blackToWhite, c.Blend, c.X), c.Expected) << c.X << " " << c.Blend;
}

TEST_F(PaletteLookup, GradientBlendsToTheEndColour) {
  blackToWhite.Entries[0].Gradient = true;
  blackToWhite.Entries[0].EndColor = Opaque(255, 0, 0);
  EXPECT_EQ(PaletteColorAt(blackToWhite, true, 5), 0xFF800000u);
  // At 10 the second stop takes over, so the result is its white and not the red end colour of the
  // first.
  EXPECT_EQ(PaletteColorAt(blackToWhite, true, 10), 0xFFFFFFFFu);
}

TEST_F(PaletteLookup, NoIntervalOrNoEntriesGiveTransparentBlack) {
  // NaN fails every ordered comparison, so it matches neither an interval nor an end.
  EXPECT_EQ(PaletteColorAt(blackToWhite, true, std::nan("")), 0u);
  EXPECT_EQ(PaletteColorAt(TColorPalette{}, true, 3), 0u);
}

TEST_F(PaletteLookup, EqualStopsAreMetInTheirOrder) {
  TColorPalette p{{Stop(40, Opaque(1, 1, 1)), Stop(45, Opaque(2, 2, 2)), Stop(45, Opaque(3, 3, 3)),
                   Stop(50, Opaque(4, 4, 4))}};
  // The empty interval [45, 45) never matches, so 45 falls in the second stop's interval.
  EXPECT_EQ(PaletteColorAt(p, false, 45), QuadToD3DColor(Opaque(3, 3, 3)));
  EXPECT_EQ(PaletteColorAt(p, false, 44.9), QuadToD3DColor(Opaque(1, 1, 1)));
}

TEST_F(PaletteLookup, ValueOfAColour) {
  TColorPalette p{
      {Stop(2.5, Opaque(9, 9, 9)), Stop(3.5, Opaque(9, 9, 9)), Stop(7, Opaque(1, 2, 3))}};
  // 2.5 rounds to 2, while the later stop of the same colour, 3.5, would have given 4.
  EXPECT_EQ(PaletteValueOf(p, QuadToD3DColor(Opaque(9, 9, 9))), 2);  // halves to even, first wins
  EXPECT_EQ(PaletteValueOf(p, QuadToD3DColor(Opaque(1, 2, 3))), 7);
  // A colour that is not in the palette gives 0, the same answer as a stop at value 0.
  EXPECT_EQ(PaletteValueOf(p, 0xFF123456u), 0);
}

TEST_F(PaletteLookup, CopyAndResetEndColours) {
  blackToWhite.Entries[1].Gradient = true;
  blackToWhite.Entries[0].EndColor = Opaque(1, 2, 3);
  TColorPalette copy;
  EXPECT_EQ(CopyPalette(blackToWhite, copy), 2);
  ResetPaletteEndColors(copy);
  EXPECT_EQ(copy.Entries[0].EndColor, copy.Entries[0].Color);
  EXPECT_FALSE(copy.Entries[1].Gradient);
  EXPECT_TRUE(blackToWhite.Entries[1].Gradient);  // the source is untouched
}

TEST(Tolerance, HalfTheToleranceEachWay) {
  // Half of 5 lets a distance of 2 pass and refuses 3.
  EXPECT_TRUE(WithinTolerance(12, 10, 5));
  EXPECT_FALSE(WithinTolerance(13, 10, 5));
  EXPECT_TRUE(WithinTolerance(8, 10, 5));
  EXPECT_FALSE(WithinTolerance(7, 10, 5));
  // The lower bound is 2 - 5 = -3 and, in the next case, the upper is 250 + 10 = 260. Neither may
  // wrap round as a byte, or these matches would fail.
  EXPECT_TRUE(ByteWithinTolerance(0, 2, 10));
  EXPECT_TRUE(ByteWithinTolerance(255, 250, 20));
  EXPECT_FALSE(ByteWithinTolerance(255, 200, 20));
}

}  // namespace
}  // namespace sq

/*
 * Converts colours between the device, quad, triple and Windows forms by moving bytes, and looks
 * values up in a palette. Packing into a device colour ends in RGBAToD3DColor, so the ARGB layout
 * is written in one place. Conversions between Windows and device colours pass through a triple,
 * which has no alpha. PaletteColorAt finds the interval of a value and blends its quads before
 * packing; PaletteValueOf goes the other way by comparing packed colours.
 */
#include "foundations/colors.h"

#include <cmath>

namespace sq {

TColorTriple MakeColorTriple(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  // The struct is declared B, G, R, so the initialiser lists the arguments in reverse order.
  return TColorTriple{B, G, R};
}

TD3DColor RGBAToD3DColor(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A) {
  // Each byte is widened to 32 unsigned bits before its shift, since an alpha of 128 or more
  // shifted as an int would reach the sign bit. A 255, R 1, G 2, B 3 gives 0xFF010203.
  return (TD3DColor{A} << 24) | (TD3DColor{R} << 16) | (TD3DColor{G} << 8) | TD3DColor{B};
}

TD3DColor TripleToD3DColor(std::uint8_t Alpha, TColorTriple Triple) {
  return RGBAToD3DColor(Triple.R, Triple.G, Triple.B, Alpha);
}

TD3DColor MakeD3DColor(std::uint8_t Alpha, TColorTriple Triple) {
  return TripleToD3DColor(Alpha, Triple);
}

TColorTriple D3DColorToTriple(TD3DColor Color) {
  return MakeColorTriple(std::uint8_t(Color >> 16), std::uint8_t(Color >> 8), std::uint8_t(Color));
}

TColor TripleToColor(TColorTriple Triple) {
  return TColor{Triple.R} | (TColor{Triple.G} << 8) | (TColor{Triple.B} << 16);
}

TColorTriple ColorToTriple(TColor Color) {
  return MakeColorTriple(std::uint8_t(Color), std::uint8_t(Color >> 8), std::uint8_t(Color >> 16));
}

TD3DColor ColorToD3DColor(TColor Color, std::uint8_t Alpha) {
  return TripleToD3DColor(Alpha, ColorToTriple(Color));
}

TColor D3DColorToColor(TD3DColor Color) { return TripleToColor(D3DColorToTriple(Color)); }

TD3DColor QuadToD3DColor(TColorQuad Quad) { return RGBAToD3DColor(Quad.R, Quad.G, Quad.B, Quad.A); }

TColorQuad D3DColorToQuad(TD3DColor Color) {
  return TColorQuad{std::uint8_t(Color), std::uint8_t(Color >> 8), std::uint8_t(Color >> 16),
                    std::uint8_t(Color >> 24)};
}

namespace {

std::uint8_t BlendChannel(std::uint8_t From, std::uint8_t To, double T) {
  // nearbyint rounds halves to even in the default rounding mode.
  return std::uint8_t(int(From) + int(std::nearbyint((int(To) - int(From)) * T)));
}

TColorQuad BlendQuad(TColorQuad From, TColorQuad To, double T) {
  return TColorQuad{BlendChannel(From.B, To.B, T), BlendChannel(From.G, To.G, T),
                    BlendChannel(From.R, To.R, T), BlendChannel(From.A, To.A, T)};
}

}  // namespace

TD3DColor PaletteColorAt(const TColorPalette& Palette, bool Blend, double X) {
  const auto& e = Palette.Entries;
  if (e.empty())
    return 0;
  // Handling the last stop here leaves the search below only stops that have a successor, so found
  // + 1 is a valid index.
  if (X >= e.back().Value)
    return QuadToD3DColor(e.back().Color);
  if (X < e.front().Value)
    return QuadToD3DColor(e.front().Color);
  // Every interval is tested, so with stops out of order the last matching one wins.
  std::size_t found = e.size();
  for (std::size_t i = 0; i + 1 < e.size(); ++i)
    if (e[i].Value <= X && X < e[i + 1].Value)
      found = i;
  if (found == e.size())
    return 0;
  const TColorPaletteEntry& lo = e[found];
  if (!Blend)
    return QuadToD3DColor(lo.Color);
  const TColorPaletteEntry& hi = e[found + 1];
  // The interval test guarantees lo.Value <= X < hi.Value, so the divisor is positive. Stops at 10
  // and 20 with X 12.5 give t = 0.25.
  double t = (X - lo.Value) / (hi.Value - lo.Value);
  // A gradient stop runs towards its own EndColor, so the colour may jump at the next stop;
  // without it the blend meets the next stop's colour.
  TColorQuad target = lo.Gradient ? lo.EndColor : hi.Color;
  return QuadToD3DColor(BlendQuad(lo.Color, target, t));
}

// Alpha takes part in the comparison. A result of 0 can also mean a matching stop whose value
// rounds to 0.
std::int64_t PaletteValueOf(const TColorPalette& Palette, TD3DColor Color) {
  for (const TColorPaletteEntry& entry : Palette.Entries) {
    if (QuadToD3DColor(entry.Color) != Color)
      continue;
    double rounded = std::nearbyint(entry.Value);
    // A value beyond the integer range has no integer reading.
    if (!(std::fabs(rounded) < 9.2e18))
      return 0;
    return std::int64_t(rounded);
  }
  return 0;
}

int CopyPalette(const TColorPalette& Source, TColorPalette& Dest) {
  Dest.Entries = Source.Entries;
  return int(Dest.Entries.size());
}

void ResetPaletteEndColors(TColorPalette& Palette) {
  for (TColorPaletteEntry& entry : Palette.Entries)
    entry.EndColor = entry.Color;
  // The last stop has no interval after it to blend across.
  if (!Palette.Entries.empty())
    Palette.Entries.back().Gradient = false;
}

bool WithinTolerance(std::int32_t A, std::int32_t B, std::int32_t T) {
  // Truncation makes T 4 and T 5 accept the same range. The 64-bit sums keep B plus or minus half
  // from overflowing near the int32 limits.
  std::int64_t half = T / 2;
  return std::int64_t{B} - half <= A && A <= std::int64_t{B} + half;
}

bool ByteWithinTolerance(std::uint8_t A, std::uint8_t B, std::uint8_t T) {
  return WithinTolerance(A, B, T);
}

}  // namespace sq

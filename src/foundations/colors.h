#pragma once
// The three colour forms of the program and the value-to-colour scale of data layers.
//
// device colour: 32-bit ARGB (alpha in the top byte), what vertices and textures take;
// TColorQuad:    the same four bytes in memory order blue, green, red, alpha;
// TColorTriple:  three bytes blue, green, red, as settings, shape items and files store them;
// TColor:        a Windows colour value, red in the low byte, as controls and pickers use.

#include <cstdint>
#include <vector>

namespace sq {

using TD3DColor = std::uint32_t;
using TColor = std::uint32_t;

constexpr TD3DColor kOpaqueBlack = 0xFF000000;

struct TColorTriple {
  std::uint8_t B = 0, G = 0, R = 0;
  friend bool operator==(const TColorTriple&, const TColorTriple&) = default;
};

struct TColorQuad {
  std::uint8_t B = 0, G = 0, R = 0, A = 0;
  friend bool operator==(const TColorQuad&, const TColorQuad&) = default;
};

TColorTriple MakeColorTriple(std::uint8_t R, std::uint8_t G, std::uint8_t B);
TD3DColor RGBAToD3DColor(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A);
TD3DColor TripleToD3DColor(std::uint8_t Alpha, TColorTriple Triple);
TD3DColor MakeD3DColor(std::uint8_t Alpha, TColorTriple Triple);
TColorTriple D3DColorToTriple(TD3DColor Color);
TColor TripleToColor(TColorTriple Triple);
TColorTriple ColorToTriple(TColor Color);
TD3DColor ColorToD3DColor(TColor Color, std::uint8_t Alpha);
TColor D3DColorToColor(TD3DColor Color);
TD3DColor QuadToD3DColor(TColorQuad Quad);
TColorQuad D3DColorToQuad(TD3DColor Color);

// One stop of a palette: Value is the lower bound of the interval that runs to the next stop.
struct TColorPaletteEntry {
  TColorQuad Color;
  TColorQuad EndColor;  // used inside the interval when Gradient is set
  bool Gradient = false;
  double Value = 0;
  friend bool operator==(const TColorPaletteEntry&, const TColorPaletteEntry&) = default;
};

// Entries kept in ascending Value order by whoever builds the palette.
struct TColorPalette {
  std::vector<TColorPaletteEntry> Entries;
  friend bool operator==(const TColorPalette&, const TColorPalette&) = default;
};

// The device colour of X. Below the first stop the first colour, at or above the last stop the
// last colour; in between the stop's colour, or with Blend a channel-wise blend rounded halves
// to even. An empty palette, or an X that falls in no interval (NaN), gives transparent black.
TD3DColor PaletteColorAt(const TColorPalette& Palette, bool Blend, double X);

// The Value (rounded halves to even) of the first entry whose colour equals Color; 0 when none.
std::int64_t PaletteValueOf(const TColorPalette& Palette, TD3DColor Color);

// Dest becomes an independent copy of Source; gives the number of entries.
int CopyPalette(const TColorPalette& Source, TColorPalette& Dest);

// Every EndColor becomes its Color and the last entry blends no more.
void ResetPaletteEndColors(TColorPalette& Palette);

// True when B - T div 2 <= A <= B + T div 2 (division truncating towards zero).
bool WithinTolerance(std::int32_t A, std::int32_t B, std::int32_t T);
bool ByteWithinTolerance(std::uint8_t A, std::uint8_t B, std::uint8_t T);

}  // namespace sq

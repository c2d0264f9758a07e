#include "tools/mpeg/mpegrecon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/mpeg/mpegclones.h"
#include "tools/mpeg/mpegdat.h"

namespace sq {

namespace {

// Odd toward zero, then limited: the mismatch control of ISO/IEC 11172-2, which keeps the
// encoder's and every decoder's inverse transforms from drifting apart. Zero stays zero. Without
// branches, so that the compiler can run a block's coefficients side by side.
[[gnu::always_inline]] inline int OddAndLimited(int Value) {
  const int sign = (Value > 0) - (Value < 0);
  return std::clamp(Value - ((Value & 1) ^ 1) * sign, -2048, 2047);
}

// Basis[u][x] = C(u) / 2 × cos((2x + 1) u π / 16), C(0) = 1 / √2, otherwise 1: row u holds what
// coefficient u adds to each of the eight samples.
using TBasis = std::array<std::array<float, 8>, 8>;

const TBasis& Basis() {
  static const TBasis basis = [] {
    TBasis table{};
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        table[u][x] = static_cast<float>((u == 0 ? std::sqrt(0.5) : 1.0) / 2 *
                                         std::cos((2 * x + 1) * u * std::numbers::pi / 16));
    return table;
  }();
  return basis;
}

// Samples of the chroma plane around (X, Y) averaged as a half-sample offset asks: HalfX and
// HalfY add the next column and the next row, rounding halves up.
std::uint8_t ChromaSample(const TImageBW& Plane, int X, int Y, int HalfX, int HalfY) {
  const std::uint8_t* row = Plane.Row(Y) + X;
  const std::uint8_t* below = Plane.Row(Y + HalfY) + X;
  const int sum = row[0] + row[HalfX] + below[0] + below[HalfX];
  return static_cast<std::uint8_t>((sum + 2) >> 2);
}

void PredictChroma(const TImageBW& Plane, int X, int Y, int VectorX, int VectorY,
                   std::array<std::uint8_t, 64>& Block) {
  // The chroma vector in half samples equals the luminance vector in whole ones.
  const int left = X + (VectorX >> 1), top = Y + (VectorY >> 1);
  const int halfX = VectorX & 1, halfY = VectorY & 1;
  if (halfX == 0 && halfY == 0) {
    for (int r = 0; r < 8; ++r) {
      const std::uint8_t* row = Plane.Row(top + r) + left;
      std::copy(row, row + 8, Block.begin() + r * 8);
    }
    return;
  }
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      Block[r * 8 + c] = ChromaSample(Plane, left + c, top + r, halfX, halfY);
}

}  // namespace

SQ_MPEG_VECTOR_CLONES void DequantiseIntra(TMpegBlock& Block, int QuantizerScale) {
  Block[0] *= 8;
  for (int i = 1; i < 64; ++i)
    Block[i] = OddAndLimited(Block[i] * QuantizerScale * MpegIntraMatrix[i] / 8);
}

SQ_MPEG_VECTOR_CLONES void DequantiseNonIntra(TMpegBlock& Block, int QuantizerScale) {
  for (int& value : Block)
    value = OddAndLimited((2 * value + (value > 0) - (value < 0)) * QuantizerScale);
}

SQ_MPEG_VECTOR_CLONES void InverseDCT(TMpegBlock& Block) {
  // A block of its DC coefficient alone (flat areas, most of a map) is that coefficient ÷ 8
  // everywhere.
  if (std::all_of(Block.begin() + 1, Block.end(), [](int value) { return value == 0; })) {
    const int dc = Block[0];
    Block.fill(std::clamp((dc + (dc < 0 ? -4 : 4)) / 8, -256, 255));
    return;
  }
  const TBasis& basis = Basis();
  // Each coefficient adds its basis row to a row of samples, so that the work skips the zero
  // coefficients, which most blocks are mostly made of, and runs eight samples at a time.
  std::array<std::array<float, 8>, 8> rows{};
  std::array<bool, 8> rowUsed{};
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u)
      if (const int coefficient = Block[v * 8 + u]; coefficient != 0) {
        rowUsed[v] = true;
        for (int x = 0; x < 8; ++x)
          rows[v][x] += basis[u][x] * static_cast<float>(coefficient);
      }
  std::array<std::array<float, 8>, 8> samples{};
  for (int v = 0; v < 8; ++v)
    if (rowUsed[v])
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          samples[y][x] += basis[v][y] * rows[v][x];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Halves away from zero: the truncating conversion of the value moved half a unit out.
      const float sum = samples[y][x];
      const int rounded = static_cast<int>(sum + (sum < 0 ? -0.5f : 0.5f));
      Block[y * 8 + x] = std::clamp(rounded, -256, 255);
    }
}

void PredictMacroblock(const TMpegImage& Reference, int X, int Y, int VectorX, int VectorY,
                       TMpegPrediction& Prediction) {
  for (int r = 0; r < 16; ++r) {
    const std::uint8_t* row = Reference.Y.Row(Y + VectorY + r) + X + VectorX;
    std::copy(row, row + 16, Prediction.Y.begin() + r * 16);
  }
  PredictChroma(Reference.Cb, X / 2, Y / 2, VectorX, VectorY, Prediction.Cb);
  PredictChroma(Reference.Cr, X / 2, Y / 2, VectorX, VectorY, Prediction.Cr);
}

}  // namespace sq

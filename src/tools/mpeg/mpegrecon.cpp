#include "tools/mpeg/mpegrecon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/mpeg/mpegdat.h"

namespace sq {

namespace {

// Odd toward zero, then limited: the mismatch control of ISO/IEC 11172-2, which keeps the
// encoder's and every decoder's inverse transforms from drifting apart.
int OddAndLimited(int Value) {
  if ((Value & 1) == 0 && Value != 0)
    Value += Value > 0 ? -1 : 1;
  return std::clamp(Value, -2048, 2047);
}

// Basis[x][u] = C(u) / 2 × cos((2x + 1) u π / 16), C(0) = 1 / √2, otherwise 1.
using TBasis = std::array<std::array<double, 8>, 8>;

const TBasis& Basis() {
  static const TBasis basis = [] {
    TBasis table{};
    for (int x = 0; x < 8; ++x)
      for (int u = 0; u < 8; ++u)
        table[x][u] =
            (u == 0 ? std::sqrt(0.5) : 1.0) / 2 * std::cos((2 * x + 1) * u * std::numbers::pi / 16);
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

void DequantiseIntra(TMpegBlock& Block, int QuantizerScale) {
  Block[0] *= 8;
  for (int i = 1; i < 64; ++i)
    if (Block[i] != 0)
      Block[i] = OddAndLimited(Block[i] * QuantizerScale * MpegIntraMatrix[i] / 8);
}

void DequantiseNonIntra(TMpegBlock& Block, int QuantizerScale) {
  for (int& value : Block)
    if (value != 0)
      value = OddAndLimited((2 * value + (value > 0 ? 1 : -1)) * QuantizerScale);
}

void InverseDCT(TMpegBlock& Block) {
  const TBasis& basis = Basis();
  // Rows first; most rows of a residual block are all zero and transform to zeros.
  std::array<double, 64> rows{};
  for (int v = 0; v < 8; ++v) {
    const int* coefficients = Block.data() + v * 8;
    if (std::all_of(coefficients, coefficients + 8, [](int value) { return value == 0; }))
      continue;
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int u = 0; u < 8; ++u)
        sum += basis[x][u] * coefficients[u];
      rows[v * 8 + x] = sum;
    }
  }
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      double sum = 0;
      for (int v = 0; v < 8; ++v)
        sum += basis[y][v] * rows[v * 8 + x];
      // Halves away from zero: the truncating conversion of the value moved half a unit out.
      const int rounded = static_cast<int>(sum + (sum < 0 ? -0.5 : 0.5));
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

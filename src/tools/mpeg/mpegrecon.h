#pragma once
// What an MPEG-1 decoder does with the encoder's output: inverse quantisation, the inverse DCT and
// forward prediction from the reference picture. The encoder predicts from this reconstruction,
// never from its own source pictures, so the decoder's pictures stay as close to the source as
// the quantiser allows however long a run of predicted pictures lasts.

#include <array>
#include <cstdint>

#include "tools/mpeg/mpegimg.h"

namespace sq {

using TMpegBlock = std::array<int, 64>;

// Levels of an intra block to coefficients: the DC level × 8, the others level × Q × W ÷ 8 with
// the default intra matrix W, each made odd toward zero and limited to −2,048 … 2,047.
void DequantiseIntra(TMpegBlock& Block, int QuantizerScale);
// Levels of a predicted block to coefficients: (2 level ± 1) × Q with the flat non-intra matrix,
// made odd toward zero and limited the same way.
void DequantiseNonIntra(TMpegBlock& Block, int QuantizerScale);
// Coefficients in natural order to samples, rounded to the nearest integer and limited to
// −256 … 255, with the precision a conforming decoder's transform has.
void InverseDCT(TMpegBlock& Block);

// The prediction of one macroblock: its 16 × 16 luminance and its two 8 × 8 chroma blocks.
struct TMpegPrediction {
  std::array<std::uint8_t, 256> Y{};
  std::array<std::uint8_t, 64> Cb{};
  std::array<std::uint8_t, 64> Cr{};
};

// Predicts the macroblock at (X, Y) from Reference moved by the full-sample vector (VectorX,
// VectorY). The chroma vector is half of it, so an odd component falls between two chroma
// samples and averages them, as the decoder does.
void PredictMacroblock(const TMpegImage& Reference, int X, int Y, int VectorX, int VectorY,
                       TMpegPrediction& Prediction);

}  // namespace sq

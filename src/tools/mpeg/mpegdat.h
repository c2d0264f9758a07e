#pragma once
// The constant tables of the MPEG-1 video encoder (ISO/IEC 11172-2).

#include <array>
#include <cstdint>

namespace sq {

// A variable-length code: its Length low bits of Bits, written highest first.
struct TMpegCode {
  std::uint16_t Bits = 0;
  std::uint8_t Length = 0;
};

// Whole pictures per second of picture-rate codes 1 … 8, indexed by rate index 0 … 7.
extern const std::array<int, 8> MpegPictureRates;
// The default intra quantiser matrix, natural order.
extern const std::array<int, 64> MpegIntraMatrix;
// Natural position of each zigzag scan position 0 … 63.
extern const std::array<int, 64> MpegZigzag;
// dct_dc_size_luminance and dct_dc_size_chrominance codes by size 0 … 8 (Tables B.5a, B.5b).
extern const std::array<TMpegCode, 9> MpegDCLuminanceCodes;
extern const std::array<TMpegCode, 9> MpegDCChrominanceCodes;
// motion_code by magnitude 0 … 16, sign bit not included (Table B.4).
extern const std::array<TMpegCode, 17> MpegMotionCodes;

// dct_coeff_next code of (Run, |Level|) without its sign bit (Table B.5c), for the 79 pairs whose
// code is at most 14 bits long; nullptr for every other pair, which is escaped.
const TMpegCode* MpegACCode(int Run, int AbsLevel);

// cos(kπ/16) × 4096, rounded, k = 1 … 7.
inline constexpr int MpegC1 = 4017, MpegC2 = 3784, MpegC3 = 3406, MpegC4 = 2896, MpegC5 = 2276,
                     MpegC6 = 1567, MpegC7 = 799;

}  // namespace sq

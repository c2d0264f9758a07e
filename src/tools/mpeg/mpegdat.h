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
inline constexpr std::array<int, 8> MpegPictureRates{24, 24, 25, 30, 30, 50, 60, 60};

// The default intra quantiser matrix, natural order.
inline constexpr std::array<int, 64> MpegIntraMatrix{8,  16, 19, 22, 26, 27, 29, 34,  //
                                                     16, 16, 22, 24, 27, 29, 34, 37,  //
                                                     19, 22, 26, 27, 29, 34, 34, 38,  //
                                                     22, 22, 26, 27, 29, 34, 37, 40,  //
                                                     22, 26, 27, 29, 32, 35, 40, 48,  //
                                                     26, 27, 29, 32, 35, 40, 48, 58,  //
                                                     26, 27, 29, 34, 38, 46, 56, 69,  //
                                                     27, 29, 35, 38, 46, 56, 69, 83};

// Natural position of each zigzag scan position 0 … 63.
inline constexpr std::array<int, 64> MpegZigzag{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,   //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,  //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,  //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// dct_dc_size_luminance and dct_dc_size_chrominance codes by size 0 … 8 (Tables B.5a, B.5b).
inline constexpr std::array<TMpegCode, 9> MpegDCLuminanceCodes{
    {{0x4, 3}, {0x0, 2}, {0x1, 2}, {0x5, 3}, {0x6, 3}, {0xE, 4}, {0x1E, 5}, {0x3E, 6}, {0x7E, 7}}};

inline constexpr std::array<TMpegCode, 9> MpegDCChrominanceCodes{
    {{0x0, 2}, {0x1, 2}, {0x2, 2}, {0x6, 3}, {0xE, 4}, {0x1E, 5}, {0x3E, 6}, {0x7E, 7}, {0xFE, 8}}};

// motion_code by magnitude 0 … 16, sign bit not included (Table B.4).
inline constexpr std::array<TMpegCode, 17> MpegMotionCodes{{{0x1, 1},
                                                            {0x1, 2},
                                                            {0x1, 3},
                                                            {0x1, 4},
                                                            {0x3, 6},
                                                            {0x5, 7},
                                                            {0x4, 7},
                                                            {0x3, 7},
                                                            {0xB, 9},
                                                            {0xA, 9},
                                                            {0x9, 9},
                                                            {0x11, 10},
                                                            {0x10, 10},
                                                            {0xF, 10},
                                                            {0xE, 10},
                                                            {0xD, 10},
                                                            {0xC, 10}}};

// dct_coeff_next code of (Run, |Level|) without its sign bit (Table B.5c), for the 79 pairs whose
// code is at most 14 bits long; nullptr for every other pair, which is escaped.
const TMpegCode* MpegACCode(int Run, int AbsLevel);

// cos(kπ/16) × 4096, rounded, k = 1 … 7.
inline constexpr int MpegC1 = 4017, MpegC2 = 3784, MpegC3 = 3406, MpegC4 = 2896, MpegC5 = 2276,
                     MpegC6 = 1567, MpegC7 = 799;

}  // namespace sq

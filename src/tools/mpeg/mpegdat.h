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

// The exact picture rates of codes 1 … 8 as whole pictures per whole seconds (23.976 is
// 24,000 per 1,001), indexed by rate index 0 … 7.
struct TMpegPictureRate {
  int Pictures = 0;
  int Seconds = 0;
};
inline constexpr std::array<TMpegPictureRate, 8> MpegExactPictureRates{
    {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}}};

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

// macroblock_address_increment codes by increment 1 … 33 (Table B.1); index 0 is unused.
inline constexpr std::array<TMpegCode, 34> MpegAddressIncrementCodes{
    {{0x0, 0},   {0x1, 1},   {0x3, 3},   {0x2, 3},   {0x3, 4},   {0x2, 4},   {0x3, 5},
     {0x2, 5},   {0x7, 7},   {0x6, 7},   {0xB, 8},   {0xA, 8},   {0x9, 8},   {0x8, 8},
     {0x7, 8},   {0x6, 8},   {0x17, 10}, {0x16, 10}, {0x15, 10}, {0x14, 10}, {0x13, 10},
     {0x12, 10}, {0x23, 11}, {0x22, 11}, {0x21, 11}, {0x20, 11}, {0x1F, 11}, {0x1E, 11},
     {0x1D, 11}, {0x1C, 11}, {0x1B, 11}, {0x1A, 11}, {0x19, 11}, {0x18, 11}}};

// coded_block_pattern codes by pattern 1 … 63 (Table B.3); pattern 0 has no code in MPEG-1. Bit 5
// (32) stands for the first luminance block, down to bit 0 for the Cr block.
inline constexpr std::array<TMpegCode, 64> MpegCodedBlockPatternCodes{
    {{0x0, 0},  {0xB, 5},  {0x9, 5},  {0xD, 6},  {0xD, 4},  {0x17, 7}, {0x13, 7}, {0x1F, 8},
     {0xC, 4},  {0x16, 7}, {0x12, 7}, {0x1E, 8}, {0x13, 5}, {0x1B, 8}, {0x17, 8}, {0x13, 8},
     {0xB, 4},  {0x15, 7}, {0x11, 7}, {0x1D, 8}, {0x11, 5}, {0x19, 8}, {0x15, 8}, {0x11, 8},
     {0xF, 6},  {0xF, 8},  {0xD, 8},  {0x3, 9},  {0xF, 5},  {0xB, 8},  {0x7, 8},  {0x7, 9},
     {0xA, 4},  {0x14, 7}, {0x10, 7}, {0x1C, 8}, {0xE, 6},  {0xE, 8},  {0xC, 8},  {0x2, 9},
     {0x10, 5}, {0x18, 8}, {0x14, 8}, {0x10, 8}, {0xE, 5},  {0xA, 8},  {0x6, 8},  {0x6, 9},
     {0x12, 5}, {0x1A, 8}, {0x16, 8}, {0x12, 8}, {0xD, 5},  {0x9, 8},  {0x5, 8},  {0x5, 9},
     {0xC, 5},  {0x8, 8},  {0x4, 8},  {0x4, 9},  {0x7, 3},  {0xA, 5},  {0x8, 5},  {0xC, 6}}};

// dct_coeff_next code of (Run, |Level|) without its sign bit (Table B.5c), for the 79 pairs whose
// code is at most 14 bits long; nullptr for every other pair, which is escaped.
const TMpegCode* MpegACCode(int Run, int AbsLevel);

// cos(kπ/16) × 4096, rounded, k = 1 … 7.
inline constexpr int MpegC1 = 4017, MpegC2 = 3784, MpegC3 = 3406, MpegC4 = 2896, MpegC5 = 2276,
                     MpegC6 = 1567, MpegC7 = 799;

}  // namespace sq

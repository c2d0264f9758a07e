/*
 * Expands a compact list of run and level codes into a table indexed by both at compile time, so
 * that finding a coefficient's code takes a range check and one array access, not a search.
 * Pointers handed out lead into that constant table, so they stay valid for the whole run and are
 * not the caller's to free.
 */
#include "tools/mpeg/mpegdat.h"

namespace sq {

namespace {

struct TACEntry {
  int Run;
  int Level;
  // The length matters as much as the bits: 0x3 is 11 for (0, 1) but 011 for (1, 1).
  TMpegCode Code;
};

// Table B.5c (dct_coeff_next): the 79 (run, level) pairs with codes of 14 bits or fewer.
constexpr TACEntry ACEntries[] = {
    {0, 1, {0x3, 2}},    {0, 2, {0x4, 4}},    {0, 3, {0x5, 5}},    {0, 4, {0x6, 7}},
    {0, 5, {0x26, 8}},   {0, 6, {0x21, 8}},   {0, 7, {0xA, 10}},   {0, 8, {0x1D, 12}},
    {0, 9, {0x18, 12}},  {0, 10, {0x13, 12}}, {0, 11, {0x10, 12}}, {0, 12, {0x1A, 13}},
    {0, 13, {0x19, 13}}, {0, 14, {0x18, 13}}, {0, 15, {0x17, 13}}, {0, 16, {0x1F, 14}},
    {0, 17, {0x1E, 14}}, {0, 18, {0x1D, 14}}, {0, 19, {0x1C, 14}}, {0, 20, {0x1B, 14}},
    {0, 21, {0x1A, 14}}, {0, 22, {0x19, 14}}, {0, 23, {0x18, 14}}, {0, 24, {0x17, 14}},
    {0, 25, {0x16, 14}}, {0, 26, {0x15, 14}}, {0, 27, {0x14, 14}}, {0, 28, {0x13, 14}},
    {0, 29, {0x12, 14}}, {0, 30, {0x11, 14}}, {0, 31, {0x10, 14}}, {1, 1, {0x3, 3}},
    {1, 2, {0x6, 6}},    {1, 3, {0x25, 8}},   {1, 4, {0xC, 10}},   {1, 5, {0x1B, 12}},
    {1, 6, {0x16, 13}},  {1, 7, {0x15, 13}},  {2, 1, {0x5, 4}},    {2, 2, {0x4, 7}},
    {2, 3, {0xB, 10}},   {2, 4, {0x14, 12}},  {2, 5, {0x14, 13}},  {3, 1, {0x7, 5}},
    {3, 2, {0x24, 8}},   {3, 3, {0x1C, 12}},  {3, 4, {0x13, 13}},  {4, 1, {0x6, 5}},
    {4, 2, {0xF, 10}},   {4, 3, {0x12, 12}},  {5, 1, {0x7, 6}},    {5, 2, {0x9, 10}},
    {5, 3, {0x12, 13}},  {6, 1, {0x5, 6}},    {6, 2, {0x1E, 12}},  {7, 1, {0x4, 6}},
    {7, 2, {0x15, 12}},  {8, 1, {0x7, 7}},    {8, 2, {0x11, 12}},  {9, 1, {0x5, 7}},
    {9, 2, {0x11, 13}},  {10, 1, {0x27, 8}},  {10, 2, {0x10, 13}}, {11, 1, {0x23, 8}},
    {12, 1, {0x22, 8}},  {13, 1, {0x20, 8}},  {14, 1, {0xE, 10}},  {15, 1, {0xD, 10}},
    {16, 1, {0x8, 10}},  {17, 1, {0x1F, 12}}, {18, 1, {0x1A, 12}}, {19, 1, {0x19, 12}},
    {20, 1, {0x17, 12}}, {21, 1, {0x16, 12}}, {22, 1, {0x1F, 13}}, {23, 1, {0x1E, 13}},
    {24, 1, {0x1D, 13}}, {25, 1, {0x1C, 13}}, {26, 1, {0x1B, 13}}};

// Catches a dropped or extra row, though not a mistyped one.
static_assert(std::size(ACEntries) == 79);

// The largest run and level listed above; an entry beyond them would index outside the table and
// stop the compile-time build.
constexpr int MaxACRun = 26;
constexpr int MaxACLevel = 31;

using TACTable = std::array<std::array<TMpegCode, MaxACLevel + 1>, MaxACRun + 1>;

constexpr TACTable BuildACTable() {
  // Zeroed first, so that pairs not listed keep Length 0, which marks them as having no code.
  TACTable table{};
  for (const TACEntry& entry : ACEntries)
    table[entry.Run][entry.Level] = entry.Code;
  return table;
}

constexpr TACTable ACTable = BuildACTable();

}  // namespace

const TMpegCode* MpegACCode(int Run, int AbsLevel) {
  if (Run < 0 || Run > MaxACRun || AbsLevel < 1 || AbsLevel > MaxACLevel)
    return nullptr;
  const TMpegCode& code = ACTable[Run][AbsLevel];
  // Run 2 with level 5 gives 0x14 in 13 bits; level 6 passes the range check but has Length 0, so
  // the result is null.
  return code.Length ? &code : nullptr;
}

}  // namespace sq

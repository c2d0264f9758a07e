#pragma once
// The wind barb icon of a wind speed: one icon per 5-unit step, 37 icons.

namespace sq {

// 0 when Speed is not 0 or more (NaN included); else the smallest i in 0..36 with 5i > Speed,
// minus 1; 36 when there is none. So 0 up to 4.99, 1 from 5, ..., 35 from 175, 36 from 180.
int WindBarbIndex(double Speed);

}  // namespace sq

#pragma once
// Numbers as C's "%.Nf" writes them, without printf's cost: the converters write millions of
// them.

#include <cstddef>

namespace sq {

// "%f" of the largest double has 309 integer digits.
constexpr std::size_t kFixedBytes = 400;

// Writes Value at Out (kFixedBytes free) with Decimals decimals (1 to 6) as "%.*f" does: the
// exact value rounded to that decimal, halves to even, "-" for every negative value (also when
// it rounds to zero); returns the end.
char* WriteFixed(char* Out, double Value, int Decimals);

}  // namespace sq

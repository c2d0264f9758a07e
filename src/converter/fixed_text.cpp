#include "converter/fixed_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace sq {

// Numbers of a usual size take a shorter road: below 2^40 units of the last decimal the product
// Value × 10^Decimals is off the exact one by under 2^-13, so rounding it gives the same units
// whenever its fraction is not within a thousandth of a half. Everything else (near halves,
// huge values, NaN) goes the exact way.
char* WriteFixed(char* Out, double Value, int Decimals) {
  static constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  constexpr double kLargestFast = 1099511627776.0;  // 2^40
  const std::uint64_t unit = kPowersOfTen[Decimals];
  const double scaled = std::fabs(Value) * double(unit);
  if (!(scaled < kLargestFast) || std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-3) {
    return std::to_chars(Out, Out + kFixedBytes, Value, std::chars_format::fixed, Decimals).ptr;
  }
  const auto units = static_cast<std::uint64_t>(scaled + 0.5);
  if (std::signbit(Value)) {
    *Out++ = '-';
  }
  Out = std::to_chars(Out, Out + kFixedBytes, units / unit).ptr;
  *Out = '.';
  auto fraction = units % unit;
  for (int digit = Decimals; digit >= 1; --digit, fraction /= 10) {
    Out[digit] = static_cast<char>('0' + fraction % 10);
  }
  return Out + Decimals + 1;
}

}  // namespace sq

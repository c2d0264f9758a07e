// The converters' fixed-point numbers against C's printf, with every count of decimals they use.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "converter/fixed_text.h"

namespace {

void ExpectAsPrintf(double Value, int Decimals) {
  char written[sq::kFixedBytes];
  const std::string text(written, sq::WriteFixed(written, Value, Decimals));
  char expected[sq::kFixedBytes];
  std::snprintf(expected, sizeof expected, "%.*f", Decimals, Value);
  EXPECT_EQ(text, expected) << std::hexfloat << Value << " with " << Decimals << " decimals";
}

class FixedText : public testing::TestWithParam<int> {};

// Exact halves of the last decimal (0.125, 0.375 and 2.5 hundredths; 0.5 millionths), values a
// hair either side of a half and of a whole number, values that round to a negative zero,
// missing-value markers and values too large for the shorter road.
TEST_P(FixedText, WritesNumbersAsPrintfDoes) {
  for (const double value : {0.125,
                             0.375,
                             -0.125,
                             0.025,
                             2.675,
                             9999.0,
                             -9999.0,
                             0.0000005,
                             1.0000005,
                             std::nextafter(0.125, 1.0),
                             std::nextafter(0.125, 0.0),
                             std::nextafter(1.0, 0.0),
                             0.9999999,
                             -0.001,
                             -0.0000001,
                             -0.0,
                             0.0,
                             -179.9999995,
                             271.35,
                             3.46,
                             1099511.627776,
                             1e20,
                             1e300,
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min()}) {
    ExpectAsPrintf(value, GetParam());
  }
}

// Coordinates and field values of every size that grids use, and dyadic values, many of them
// exact halves.
TEST_P(FixedText, WritesRandomNumbersAsPrintfDoes) {
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 45);
  std::uniform_int_distribution<std::int64_t> dyadic(-(std::int64_t{1} << 40),
                                                     std::int64_t{1} << 40);
  for (int n = 0; n < 50000; ++n) {
    ExpectAsPrintf(std::ldexp(unit(random), exponent(random)), GetParam());
    ExpectAsPrintf(std::ldexp(double(dyadic(random)), -exponent(random) / 2 - 8), GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Decimals, FixedText, testing::Range(1, 7));

}  // namespace

/*
 * Checks the conversions between text and numbers, and the rounding between them. The Try forms
 * report failure by returning false, while their partners throw EConvertError for bad text or
 * EInvalidOp for a value with no integer. Two rounding rules live side by side: Round sends halves
 * to the even number, and FormatFloat sends them away from zero. The tests share no state and run
 * mostly from tables of cases.
 */
#include "foundations/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace sq {
namespace {

// Blanks on both sides are allowed, and a digit may be missing before or after the point, but not
// both. Hex, inf and nan are refused, and 1e999 is too large for a double and fails instead of
// becoming infinity.
TEST(StrToFloat, AcceptsPlainDecimalTextOnly) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5},  {" -2.25 ", true, -2.25}, {"+3", true, 3},        {".5", true, 0.5},
      {"5.", true, 5},     {"1e3", true, 1000},      {"2.5E-1", true, 0.25}, {"", false, 0},
      {"  ", false, 0},    {"abc", false, 0},        {"1,5", false, 0},      {"1.2.3", false, 0},
      {"12abc", false, 0}, {"inf", false, 0},        {"nan", false, 0},      {"1e", false, 0},
      {"-", false, 0},     {"1e999", false, 0},      {"0x10", false, 0},     {"MM", false, 0},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(TryStrToFloat(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    } else {
      EXPECT_THROW(StrToFloat(c.text), EConvertError) << c.text;
    }
  }
}

// Short decimals take a quicker path than long ones; both must give the correctly rounded value
// that the standard conversion gives, bit for bit.
TEST(StrToFloat, ShortAndLongDecimalsMatchTheStandardConversion) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937_64 random(20);
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "0.1",
                                    "-35.123456789",
                                    "999999999999999",
                                    "1e-5",
                                    "7.",
                                    ".0625",
                                    "1234567890123456",
                                    "0.30000000000000004",
                                    "-0.0",
                                    "+12.5",
                                    "00000000000000001"};
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 1 to 18 digits, so the texts fall on both sides of the 15-digit limit for
    // short decimals.
    const int digits = 1 + static_cast<int>(random() % 18);
    std::string text = random() % 2 ? "-" : "";
    for (int d = 0; d < digits; ++d)
      text += static_cast<char>('0' + random() % 10);
    // The remainder is at most digits - 1, so at least one digit stays before the point: "-123"
    // with remainder 2 becomes "-1.23".
    text.insert(text.size() - random() % digits, ".");
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    double expected = 0, value = 1;
    // std::from_chars accepts a leading minus but not a plus, so the plus is cut off for the
    // expected value.
    const std::string_view unsigned_ =
        text.front() == '+' ? std::string_view(text).substr(1) : text;
    std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), expected);
    ASSERT_TRUE(TryStrToFloat(text, value)) << text;
    // Comparing bits tells -0 from 0, which == would treat as equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected)) << text;
  }
}

// A short decimal at the start of a text ends at the first character that cannot continue it;
// a 16th digit makes it no short decimal at all.
TEST(ReadShortDecimal, ReadsTheLeadingPlainDecimal) {
  struct Case {
    const char* text;
    std::size_t used;
    double value;
  };
  // The result is the number of characters read, and 0 means no number. "1.2.3" stops at the
  // second point after 3 characters, and "1e5" yields 1 because exponents are not read here.
  // Leading blanks are not skipped.
  const Case cases[] = {
      {"-86.91684\r\n", 9, -86.91684},
      {"32.5\n7", 4, 32.5},
      {"+7.5", 4, 7.5},
      {"7.\r", 2, 7},
      {".5x", 2, 0.5},
      {"1.2.3", 3, 1.2},
      {"1e5", 1, 1},
      {"12 ", 2, 12},
      {"123456789012345", 15, 123456789012345},
      {"1234567890123456", 0, 0},
      {" 5", 0, 0},
      {"-", 0, 0},
      {".", 0, 0},
      {"", 0, 0},
      {"\r\n", 0, 0},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(ReadShortDecimal(c.text, value), c.used) << c.text;
    // When nothing is read, the caller's value must keep its old content, here -1.
    EXPECT_EQ(value, c.used ? c.value : -1) << c.text;
  }
}

TEST(StrToInt, AcceptsWholeNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    long long value;
  };
  // Leading blanks are allowed but trailing ones are not, so "12 " fails here although StrToFloat
  // takes " -2.25 ". Twenty nines do not fit in 64 bits and are refused.
  const Case cases[] = {
      {"42", true, 42},  {"  -7", true, -7},
      {"+8", true, 8},   {"007", true, 7},
      {"1.5", false, 0}, {"12 ", false, 0},
      {"", false, 0},    {"x1", false, 0},
      {"-", false, 0},   {"99999999999999999999", false, 0},
      {"--1", false, 0}, {"+-7", false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t value = 0;
    EXPECT_EQ(TryStrToInt64(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // 3000000000 is above the 32-bit limit of 2147483647, so StrToInt throws while StrToInt64
  // returns it.
  EXPECT_THROW(StrToInt("3000000000"), EConvertError);
  EXPECT_EQ(StrToInt64("3000000000"), 3000000000LL);
}

TEST(Round, HalvesGoToEven) {
  // The halves here are exact in binary, so they are true ties: 1.5 and 2.5 both give 2.
  const std::pair<double, long long> cases[] = {{0.5, 0}, {1.5, 2},  {2.5, 2}, {-2.5, -2},
                                                {2.6, 3}, {-0.4, 0}, {3.5, 4}};
  for (auto [value, expected] : cases)
    EXPECT_EQ(Round(value), expected) << value;
}

TEST(Round, RefusesValuesWithoutAnInteger) {
  EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
  EXPECT_THROW(Round(std::numeric_limits<double>::infinity()), EInvalidOp);
  // The largest 64-bit integer is about 9.22e18, so 1e19 has no result, while -9.2e18 still fits.
  EXPECT_THROW(Round(1e19), EInvalidOp);
  EXPECT_EQ(Round(-9.2e18), -9200000000000000000LL);
}

TEST(TryRound, AnswersWhereRoundWouldRaise) {
  std::int64_t rounded = 7;
  EXPECT_FALSE(TryRound(std::numeric_limits<double>::quiet_NaN(), rounded));
  EXPECT_FALSE(TryRound(1e19, rounded));
  EXPECT_EQ(rounded, 7) << "untouched on failure";
  ASSERT_TRUE(TryRound(2.5, rounded));
  EXPECT_EQ(rounded, 2);
}

TEST(FormatFloat, PatternsRoundHalvesAwayFromZero) {
  struct Case {
    const char* pattern;
    double value;
    const char* expected;
  };
  // A 0 in the pattern forces a digit and a # shows one only if needed, so 0.5 gives ".5" with
  // "#.#". The double nearest 2.675 lies slightly below it, yet "2.68" is expected, so the tie is
  // judged on the decimal digits. A result rounded to zero loses its minus sign. A comma groups
  // thousands, and letters such as mph are copied.
  const Case cases[] = {
      {"0.#", 22.3693629, "22.4"},
      {"0.#", 5, "5"},
      {"0.#", 0.05, "0.1"},
      {"0.#", -0.05, "-0.1"},
      {"0.#", 0.25, "0.3"},
      {"0.#", -0.04, "0"},
      {"#.#", 0, ""},
      {"#.#", 0.5, ".5"},
      {"#.#", 12.34, "12.3"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 29.5300, "29.53"},
      {"0.00", 0, "0.00"},
      {"0.##", 14.5065, "14.51"},
      {"0.##", 3.1, "3.1"},
      {"0.###", 0.0005, "0.001"},
      {",0.00", 1234567.891, "1,234,567.89"},
      {",0.00", 12, "12.00"},
      {"000.0", 7.25, "007.3"},
      {"00.000000", 1.5, "01.500000"},
      {"###", 99.5, "100"},
      {"0.0mph", 12.34, "12.3mph"},
      {"##.00", 0.5, ".50"},
      {"0", 0.5, "1"},
      {"0", -1.5, "-2"},
      {"0.#", 1e20, "100000000000000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
}

TEST(FloatToStr, ShortestTextOfFifteenDigits) {
  struct Case {
    double value;
    const char* expected;
  };
  // Fifteen digits hide binary noise: 0.1 + 0.2 is stored as 0.30000000000000004 and prints as
  // "0.3". Plain notation reaches down to 0.0001 and up to 15 whole digits; 0.00001 and 1e15
  // switch to an exponent, written without a plus or padding zeros.
  const Case cases[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.3"},
      {1852.00238, "1852.00238"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {-1e20, "-1E20"},
      {100, "100"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
}

}  // namespace
}  // namespace sq

/*
 * Turns text into numbers and numbers into text through std::from_chars, std::to_chars and plain
 * digit strings, so the user's locale plays no part. The Try readers accept a text only when
 * nothing but a number is left once blanks are dropped, and they write their result only on
 * success; the readers without Try wrap them and raise EConvertError instead. FloatToStr and
 * FormatFloat share ToDecimal, which rounds to 15 significant digits, and then place the point
 * within the digit string. FormatFloat first shortens that string with RoundDecimal, so halves are
 * judged on decimal digits and not on the binary value.
 */
#include "foundations/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace sq {

namespace {

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative
// and count as blanks. Tabs, line ends and the other control characters do count.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

std::string_view TrimBlanks(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front()))
    Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back()))
    Text.remove_suffix(1);
  return Text;
}

// True when Text is exactly: sign? digits ("." digits?)? | "." digits, then (e sign? digits)?
bool IsDecimalNumber(std::string_view Text) {
  // Each part advances i only over what it accepts, so the last test fails on any leftover: "1.5x"
  // stops at 3 of 4.
  std::size_t i = 0;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
    ++i;
  std::size_t mantissaDigits = 0;
  while (i < Text.size() && IsDigit(Text[i]))
    ++i, ++mantissaDigits;
  if (i < Text.size() && Text[i] == '.') {
    ++i;
    while (i < Text.size() && IsDigit(Text[i]))
      ++i, ++mantissaDigits;
  }
  // The count covers both sides of the point, so "5." and ".5" pass while "." and "+" fail.
  if (mantissaDigits == 0)
    return false;
  if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
      ++i;
    std::size_t exponentDigits = 0;
    while (i < Text.size() && IsDigit(Text[i]))
      ++i, ++exponentDigits;
    if (exponentDigits == 0)
      return false;
  }
  return i == Text.size();
}

// The decimal digits of a finite value rounded to 15 significant digits: Value = 0.Digits x
// 10^Exponent, Digits without trailing zeros ("" for zero).
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  // 12.5 is "125" with Exponent 2, and 0.05 is "5" with Exponent -1.
  int Exponent = 0;
};

TDecimal ToDecimal(double Value) {
  TDecimal result;
  // signbit also sees the minus of -0.0, so Negative can be true with no Digits; callers test
  // Digits before they write a sign.
  result.Negative = std::signbit(Value);
  if (Value == 0)
    return result;
  char buffer[64];
  // One digit before the point and 14 after it make the 15 significant ones. fabs keeps the sign
  // out, so text[0] is a digit.
  auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(Value),
                           std::chars_format::scientific, 14)
                 .ptr;
  std::string_view text(buffer, end - buffer);  // d.dddddddddddddde+XX
  std::size_t e = text.find('e');
  result.Digits = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
  // The extra 1 goes from d.ddd to 0.dddd: 1234.5 prints as 1.23450000000000e+03, which gives
  // "12345" and 3 + 1 = 4.
  result.Exponent = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
  while (!result.Digits.empty() && result.Digits.back() == '0')
    result.Digits.pop_back();
  return result;
}

// Rounds Number to Places digits after the decimal point, halves away from zero.
void RoundDecimal(TDecimal& Number, int Places) {
  // The count of leading digits that survive. 1.005 to 2 places is "1005" with Exponent 1, so keep
  // is 3, the '5' at index 3 rounds up and "101" stands for 1.01.
  int keep = Number.Exponent + Places;
  if (keep >= static_cast<int>(Number.Digits.size()))
    return;
  // The value is below a tenth of the last place and rounds to zero. A keep of 0 must go on, since
  // 0.5 to 0 places still rounds up to 1.
  if (keep < 0) {
    Number.Digits.clear();
    return;
  }
  bool up = Number.Digits[keep] >= '5';
  Number.Digits.resize(keep);
  if (up) {
    int i = keep - 1;
    // Carries through nines: 9.96 to 1 place keeps "99", both turn to '0', and the '1' put in
    // front with Exponent raised to 2 makes 10.
    while (i >= 0 && Number.Digits[i] == '9')
      Number.Digits[i--] = '0';
    if (i >= 0) {
      ++Number.Digits[i];
    } else {
      Number.Digits.insert(Number.Digits.begin(), '1');
      ++Number.Exponent;
    }
  }
  while (!Number.Digits.empty() && Number.Digits.back() == '0')
    Number.Digits.pop_back();
}

std::string NonFiniteText(double Value) {
  // NaN compares false with everything, so without this test first it would come out as "INF".
  if (std::isnan(Value))
    return "NAN";
  return Value < 0 ? "-INF" : "INF";
}

// Literal text of a pattern with its quotes removed.
std::string PatternLiteral(std::string_view Text) {
  std::string result;
  char quote = 0;
  for (char c : Text) {
    // Only the same kind of quote closes a quoted run, so the other kind inside it is copied. A
    // run that is never closed reaches to the end.
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        result += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else {
      result += c;
    }
  }
  return result;
}

std::string GroupThousands(const std::string& Digits) {
  std::string result;
  for (std::size_t i = 0; i < Digits.size(); ++i) {
    // A comma goes where a multiple of three digits is still to come: "1234567" gets one before
    // index 1 and one before index 4. The test on i keeps "123456" from starting with a comma.
    if (i > 0 && (Digits.size() - i) % 3 == 0)
      result += ',';
    result += Digits[i];
  }
  return result;
}

}  // namespace

namespace {

// Trimmed text of a decimal number to the nearest Float; false for no number or out of range.
template <class Float>
bool ParseDecimal(std::string_view Text, Float& Value) {
  // from_chars would also take "inf" and "nan", so the shape is checked first.
  if (!IsDecimalNumber(Text))
    return false;
  // from_chars reads a leading '-' but refuses a '+'.
  if (Text.front() == '+')
    Text.remove_prefix(1);
  Float parsed = 0;
  auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), parsed);
  // A number outside the range of Float, such as "1e999" for a double, sets error, and Value keeps
  // what it held.
  if (error != std::errc() || end != Text.data() + Text.size() || !std::isfinite(parsed))
    return false;
  Value = parsed;
  return true;
}

}  // namespace

// Read by Clinger's fast path: the digits and the power of ten are exact doubles, so one
// division rounds correctly and gives the value a full conversion gives.
std::size_t ReadShortDecimal(std::string_view Text, double& Value) {
  static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* at = Text.data();
  const char* const end = at + Text.size();
  const bool negative = at != end && *at == '-';
  if (at != end && (*at == '+' || *at == '-'))
    ++at;
  // Digits past the 15th make it no short decimal, so their wrap-around is never used.
  std::uint64_t digits = 0;
  const auto readDigits = [&digits, end](const char*& From) {
    const char* const start = From;
    for (; From != end && IsDigit(*From); ++From)
      digits = digits * 10 + static_cast<std::uint64_t>(*From - '0');
    return static_cast<std::size_t>(From - start);
  };
  std::size_t count = readDigits(at);
  std::size_t fraction = 0;
  if (at != end && *at == '.') {
    ++at;
    fraction = readDigits(at);
    count += fraction;
  }
  // At most 15 digits keep the integer below 10^15, which is under 2^53 and so exact in a double,
  // and keep fraction within the table of powers. Leading zeros count too.
  if (count == 0 || count > 15)
    return 0;
  // "-12.50" gives digits 1250 and fraction 2, so 1250 / 100 = 12.5 is negated and 6 characters
  // are reported.
  const double magnitude = static_cast<double>(digits) / PowersOfTen[fraction];
  Value = negative ? -magnitude : magnitude;
  return static_cast<std::size_t>(at - Text.data());
}

bool TryStrToFloat(std::string_view Text, double& Value) {
  const std::string_view text = TrimBlanks(Text);
  // Short plain decimals, the bulk of what data files hold, take the fast path.
  double value = 0;
  // Only a reading of the whole text counts: "1e5" stops after one character and goes on to
  // ParseDecimal. The empty test is needed because the 0 that reports failure would equal the size
  // of an empty text.
  if (!text.empty() && ReadShortDecimal(text, value) == text.size()) {
    Value = value;
    return true;
  }
  return ParseDecimal(text, Value);
}

bool TryStrToExtended(std::string_view Text, long double& Value) {
  return ParseDecimal(TrimBlanks(Text), Value);
}

double StrToFloat(const std::string& Text) {
  double value = 0;
  if (!TryStrToFloat(Text, value))
    throw EConvertError("'" + Text + "' is not a valid floating point value");
  return value;
}

bool TryStrToInt64(const std::string& Text, std::int64_t& Value) {
  std::string_view text = Text;
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
  // hasSign doubles as the index of the first digit. Asking for a digit there refuses "+-5", which
  // would read as -5 once the '+' is gone.
  if (text.size() <= std::size_t(hasSign) || !IsDigit(text[hasSign]))
    return false;
  if (text.front() == '+')
    text.remove_prefix(1);
  std::int64_t parsed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // A value beyond 64 bits sets error, and a leftover, even a trailing blank, leaves end short of
  // the text.
  if (error != std::errc() || end != text.data() + text.size())
    return false;
  Value = parsed;
  return true;
}

std::int64_t StrToInt64(const std::string& Text) {
  std::int64_t value = 0;
  if (!TryStrToInt64(Text, value))
    throw EConvertError("'" + Text + "' is not a valid integer value");
  return value;
}

bool TryStrToInt(const std::string& Text, int& Value) {
  std::int64_t wide = 0;
  // Reading in 64 bits first lets a number too large for int, such as 3000000000, be refused by
  // comparison before the cast.
  if (!TryStrToInt64(Text, wide) || wide < std::numeric_limits<int>::min() ||
      wide > std::numeric_limits<int>::max())
    return false;
  Value = static_cast<int>(wide);
  return true;
}

int StrToInt(const std::string& Text) {
  int value = 0;
  if (!TryStrToInt(Text, value))
    throw EConvertError("'" + Text + "' is not a valid integer value");
  return value;
}

bool TryRound(double Value, std::int64_t& Rounded) {
  const double rounded = std::nearbyint(Value);  // the default rounding mode: halves to even
  // 2^63 is exactly representable; every double below it converts without overflow.
  if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 ||
      rounded >= 9223372036854775808.0)
    return false;
  // The cast is undefined outside the 64-bit range, so the test must come first. -2^63 is itself
  // the least value and passes; 2^63 is one above the greatest and does not.
  Rounded = static_cast<std::int64_t>(rounded);
  return true;
}

bool AllDigits(std::string_view Text) {
  // all_of is true for an empty text, hence the separate test.
  return !Text.empty() && std::all_of(Text.begin(), Text.end(), IsDigit);
}

std::int64_t Round(double Value) {
  std::int64_t rounded = 0;
  if (!TryRound(Value, rounded))
    throw EInvalidOp("Invalid floating point operation");
  return rounded;
}

std::string FloatToStr(double Value) {
  if (!std::isfinite(Value))
    return NonFiniteText(Value);
  TDecimal number = ToDecimal(Value);
  if (number.Digits.empty())
    return "0";
  std::string result = number.Negative ? "-" : "";
  const std::string& d = number.Digits;
  int e = number.Exponent;
  // 0.00015 has Exponent -3 and stays plain, with three zeros after the point; 0.000015 has -4 and
  // becomes "1.5E-5". At the other end 1E15 has Exponent 16 and is the first power of ten in
  // scientific form.
  if (e > 15 || e < -3) {
    result += d[0];
    if (d.size() > 1)
      result += "." + d.substr(1);
    result += "E" + std::to_string(e - 1);
  } else if (e <= 0) {
    result += "0." + std::string(-e, '0') + d;
  } else if (e >= static_cast<int>(d.size())) {
    result += d + std::string(e - d.size(), '0');
  } else {
    result += d.substr(0, e) + "." + d.substr(e);
  }
  return result;
}

std::string FormatFloat(const std::string& Pattern, double Value) {
  if (!std::isfinite(Value))
    return NonFiniteText(Value);
  // Split the pattern into literal prefix, digit section and literal suffix.
  constexpr std::string_view placeholders = "0#.,";
  std::size_t first = Pattern.find_first_of(placeholders.data(), 0, placeholders.size());
  // With no digit section only the literal text comes back, and the number is not shown.
  if (first == std::string::npos)
    return PatternLiteral(Pattern);
  std::size_t last = first;
  while (last < Pattern.size() && placeholders.find(Pattern[last]) != std::string_view::npos)
    ++last;
  std::string_view section = std::string_view(Pattern).substr(first, last - first);
  std::size_t point = section.find('.');
  std::string_view integerPart = section.substr(0, point);
  std::string_view fractionPart =
      point == std::string_view::npos ? std::string_view() : section.substr(point + 1);

  int minIntegerDigits = 0;
  for (char c : integerPart)
    minIntegerDigits += c == '0';
  bool grouped = integerPart.find(',') != std::string_view::npos;
  int maxFraction = 0, minFraction = 0;
  // A '0' makes each place before it required as well, so "0.#0" asks for two digits at least and
  // at most.
  for (char c : fractionPart) {
    if (c == '0')
      minFraction = ++maxFraction;
    else if (c == '#')
      ++maxFraction;
  }

  TDecimal number = ToDecimal(Value);
  // Rounding comes before the digits are split, so that a carry reaches the integer part: 9.96
  // with "0.0" gives "10.0".
  RoundDecimal(number, maxFraction);
  const std::string& d = number.Digits;
  int e = number.Exponent;

  std::string integerDigits;
  // Below 1 there are no integer digits, so 0.5 gives ".5" with "#.#" and "0.5" with "0.#", where
  // the padding adds the zero.
  if (!d.empty() && e > 0)
    integerDigits =
        e >= static_cast<int>(d.size()) ? d + std::string(e - d.size(), '0') : d.substr(0, e);
  if (static_cast<int>(integerDigits.size()) < minIntegerDigits)
    integerDigits.insert(0, minIntegerDigits - integerDigits.size(), '0');
  // Grouping follows the padding, so padded zeros are grouped too: 5 with "0000," gives "0,005".
  if (grouped)
    integerDigits = GroupThousands(integerDigits);

  std::string fractionDigits;
  if (!d.empty()) {
    for (int i = 0; i < maxFraction; ++i) {
      // The index is negative for zeros between the point and the first digit: 0.05 has e = -1, so
      // place 0 gives '0' and place 1 gives '5'.
      int index = e + i;
      fractionDigits += index >= 0 && index < static_cast<int>(d.size()) ? d[index] : '0';
    }
  }
  // Drops zeros that only a '#' asked for: 1.5 with "0.##" goes from "50" to "5".
  while (static_cast<int>(fractionDigits.size()) > minFraction && !fractionDigits.empty() &&
         fractionDigits.back() == '0')
    fractionDigits.pop_back();
  if (static_cast<int>(fractionDigits.size()) < minFraction)
    fractionDigits.append(minFraction - fractionDigits.size(), '0');

  std::string digits = integerDigits;
  if (!fractionDigits.empty())
    digits += "." + fractionDigits;
  std::string result = PatternLiteral(std::string_view(Pattern).substr(0, first));
  // A value rounded away to zero loses its sign: -0.04 with "0.0" gives "0.0". The sign stands
  // after the literal prefix.
  if (number.Negative && !d.empty())
    result += '-';
  result += digits;
  result += PatternLiteral(std::string_view(Pattern).substr(last));
  return result;
}

}  // namespace sq

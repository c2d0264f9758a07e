#pragma once
// Locale-free number texts: "." is always the decimal separator, whatever the user's locale.
// Parsing raises EConvertError on text that is no number; display patterns round halves away
// from zero while Round rounds halves to even.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sq {

// Raised when a text is no number of the asked kind.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Raised when a float cannot become an integer (NaN, infinity, out of range).
class EInvalidOp : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Text to float: optional blanks around, optional sign, digits with an optional "." and an
// optional exponent ("1.5e3"). No thousands separators, no "inf" or "nan".
bool TryStrToFloat(std::string_view Text, double& Value);
// A plain decimal (optional sign, at most 15 digits with an optional ".", no exponent) at the
// start of Text, to the value TryStrToFloat gives for it; the characters read, 0 for none.
std::size_t ReadShortDecimal(std::string_view Text, double& Value);
// The same text to the nearest extended-precision value.
bool TryStrToExtended(std::string_view Text, long double& Value);
double StrToFloat(const std::string& Text);

// '0' to '9' only, whatever the locale.
inline bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// Text is one or more of '0' to '9'.
bool AllDigits(std::string_view Text);

// Text to integer: optional leading blanks, optional sign, decimal digits, nothing after.
bool TryStrToInt64(const std::string& Text, std::int64_t& Value);
std::int64_t StrToInt64(const std::string& Text);
bool TryStrToInt(const std::string& Text, int& Value);
int StrToInt(const std::string& Text);

// The nearest integer, halves to even (2.5 gives 2, 3.5 gives 4); EInvalidOp on NaN,
// infinity or a value outside the 64-bit range.
std::int64_t Round(double Value);
// Round without the exception: false (Rounded untouched) where Round raises EInvalidOp.
bool TryRound(double Value, std::int64_t& Rounded);

// The general number format: the shortest text of up to 15 significant digits, in
// scientific form ("1.5E-7", "1E20") only for very small or very large magnitudes.
std::string FloatToStr(double Value);

// A picture pattern such as "0.#", "#.#", "0.00", ",0.00", "000.0" or "0.0mph": "0" is a
// digit always shown, "#" a digit shown when significant, "," in the integer part groups
// thousands, text before and after the digits is copied. Halves round away from zero; a
// result that is all hidden digits is the empty text ("#.#" of 0).
std::string FormatFloat(const std::string& Pattern, double Value);

}  // namespace sq

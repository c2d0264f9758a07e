/*
 * Splits, trims, parses and formats text, with numbers going through from_chars and to_chars,
 * which ignore the locale. ParseInteger and ParseNumber share NumberBody and accept a text only
 * when the conversion uses up all of it; otherwise they throw with the caller's untrimmed text in
 * the message. ParseBoolean tries a number first and the two words second. TextLines relies on
 * NormalizeLineEnds closing the last line, which is why it can drop the final piece.
 */
#include "mainwindow/text_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sq {

std::vector<std::string> SplitText(std::string_view Text, std::string_view Separator) {
  std::vector<std::string> pieces;
  if (Separator.empty())
    return {std::string(Text)};
  std::size_t start = 0;
  for (;;) {
    std::size_t at = Text.find(Separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(Text.substr(start));
      return pieces;
    }
    pieces.emplace_back(Text.substr(start, at - start));
    // The search goes on behind the separator, so neighbouring and trailing separators yield empty
    // pieces: "a,,b," split at "," gives "a", "", "b" and "".
    start = at + Separator.size();
  }
}

std::string TrimText(std::string_view Text) {
  // The cast keeps bytes from 0x80 up from counting as blanks where char is signed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  auto first = std::find_if_not(Text.begin(), Text.end(), blank);
  auto last = std::find_if_not(Text.rbegin(), Text.rend(), blank).base();
  // In an all-blank text the two searches pass each other, first at the end and last at the
  // beginning, and the range must not be used.
  return first < last ? std::string(first, last) : std::string();
}

namespace {

[[noreturn]] void RaiseConversion(std::string_view Text, const char* What) {
  throw ConversionError("'" + std::string(Text) + "' is not a valid " + What);
}

// The trimmed text without one leading "+", which from_chars does not take.
std::string NumberBody(std::string_view Text) {
  std::string body = TrimText(Text);
  // "+-5" keeps its plus and is therefore refused; without it the text would pass as -5. A lone
  // "+" is kept and refused likewise.
  if (!body.empty() && body[0] == '+' && body.size() > 1 && body[1] != '-')
    body.erase(0, 1);
  return body;
}

}  // namespace

int ParseInteger(std::string_view Text) {
  std::string body = NumberBody(Text);
  int value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // Overflow shows up in error, trailing text such as the "abc" of "12abc" in end.
  if (body.empty() || error != std::errc() || end != body.data() + body.size())
    RaiseConversion(Text, "integer value");
  return value;
}

double ParseNumber(std::string_view Text) {
  std::string body = NumberBody(Text);
  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // from_chars accepts words such as "inf", so at least one digit is required.
  bool hasDigit = std::any_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!hasDigit || error != std::errc() || end != body.data() + body.size())
    RaiseConversion(Text, "floating point value");
  return value;
}

bool ParseBoolean(std::string_view Text) {
  try {
    // Any number is accepted here: "0.0" is false, "-2" is true.
    return ParseNumber(Text) != 0;
  } catch (const ConversionError&) {
  }
  std::string word = TrimText(Text);
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (word == "true")
    return true;
  if (word == "false")
    return false;
  RaiseConversion(Text, "Boolean value");
}

std::string FormatGeneral(double Value) {
  if (Value == 0)
    return "0";  // also for negative zero
  // Sign, 15 digits, point, leading zeros and exponent fit well within 40 characters, so the
  // conversion result is not tested.
  char buffer[40];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

std::string NormalizeLineEnds(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() + Text.size() / 16 + 2);
  for (std::size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // Stepping over the LF makes a CR LF pair count as one line end, not two.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
        ++i;
    } else {
      out += c;
    }
  }
  if (!out.empty() && !out.ends_with("\r\n"))
    out += "\r\n";
  return out;
}

std::vector<std::string> TextLines(std::string_view Text) {
  std::string normal = NormalizeLineEnds(Text);
  if (normal.empty())
    return {};
  std::vector<std::string> lines = SplitText(normal, "\r\n");
  lines.pop_back();
  return lines;
}

}  // namespace sq

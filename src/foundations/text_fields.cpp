/*
 * Turns text into Booleans, lines and printable text. TextLineViews does the splitting and
 * TextLines copies its views into strings, while NormalizeLineEnds scans for itself; both count CR
 * LF as one line end.
 */
#include "foundations/text_fields.h"

#include <algorithm>

#include "foundations/globals.h"
#include "foundations/numbers.h"

namespace sq {

bool StrToBool(const std::string& Text) {
  double number = 0;
  if (TryStrToFloat(Text, number))
    return number != 0;
  if (SameText(Trim(Text), "True"))
    return true;
  if (SameText(Trim(Text), "False"))
    return false;
  throw EConvertError("'" + Text + "' is not a valid Boolean value");
}

std::string NormalizeLineEnds(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() + Text.size() / 16 + 2);
  for (std::size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // Steps over the LF of a pair, which would otherwise add a second line end.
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

// The views point into the caller's text and must not outlive it.
std::vector<std::string_view> TextLineViews(std::string_view Text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < Text.size()) {
    const std::size_t end = std::min(Text.find_first_of("\r\n", start), Text.size());
    lines.push_back(Text.substr(start, end - start));
    // A pair is skipped whole, so "a\r\n\nb" gives "a", "" and "b".
    start = end + (Text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

std::vector<std::string> TextLines(std::string_view Text) {
  const std::vector<std::string_view> views = TextLineViews(Text);
  return {views.begin(), views.end()};
}

std::string EscapeControlBytes(std::string_view Text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(Text.size());
  for (const char c : Text) {
    // As unsigned, bytes from 128 up pass the test below and are kept unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      out += c;
      continue;
    }
    out += "\\x";
    // High four bits first, then the low four: byte 27 becomes "\x1B".
    out += Hex[byte >> 4];
    out += Hex[byte & 15];
  }
  return out;
}

}  // namespace sq

#include "foundations/parse.h"

#include <algorithm>

#include "foundations/globals.h"
#include "foundations/numbers.h"

namespace sq {

namespace {

bool IsAsciiLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

// The first run of digits, or "" when Text holds none.
std::string FirstDigitRun(const std::string& Text) {
  auto start = std::find_if(Text.begin(), Text.end(), IsDigit);
  return std::string(start, std::find_if_not(start, Text.end(), IsDigit));
}

// Lower case by the Windows-1252 rules: ASCII capitals, the accented capitals C0 to DE
// (but the multiplication sign D7), and S, OE, Z with caron and Y with diaeresis.
char AnsiLowerChar(char C) {
  unsigned char c = static_cast<unsigned char>(C);
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return static_cast<char>(c + 0x20);
  if (c == 0x8A || c == 0x8C || c == 0x8E)
    return static_cast<char>(c + 0x10);
  if (c == 0x9F)
    return static_cast<char>(0xFF);
  return C;
}

}  // namespace

std::string LeadingNumberText(const std::string& Text) {
  std::string digits = FirstDigitRun(Text);
  return digits.empty() ? "0" : digits;
}

std::string WindSpeedText(const std::string& WindGroup) {
  std::string digits = FirstDigitRun(WindGroup);
  return digits.empty() ? "Calm" : digits;
}

std::string WindGustText(const std::string& WindGroup) {
  std::size_t gust = WindGroup.find('G');
  std::string digits;
  if (gust != std::string::npos)
    std::copy_if(WindGroup.begin() + gust + 1, WindGroup.end(), std::back_inserter(digits),
                 IsDigit);
  return digits.empty() ? "NA" : digits;
}

std::string WindDirectionText(const std::string& WindGroup) {
  std::string direction;
  std::copy_if(WindGroup.begin(), WindGroup.end(), std::back_inserter(direction),
               [](char C) { return !IsDigit(C) && C != 'G'; });
  return UpperCase(direction) == "CALM" ? "No Direction" : direction;
}

std::string ProperCase(const std::string& Text) {
  std::string result = Text;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (i > 0 && IsAsciiLetter(Text[i - 1]))
      result[i] = AnsiLowerChar(Text[i]);
    else if (Text[i] >= 'a' && Text[i] <= 'z')
      result[i] = static_cast<char>(Text[i] - 'a' + 'A');
  }
  return result;
}

}  // namespace sq

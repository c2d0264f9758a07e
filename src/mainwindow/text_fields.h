#pragma once
// Locale-free reading and writing of the text fields of the program's own files: splitting at
// separators, trimming, numbers, Booleans and line ends.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sq {

// A text that should hold a number or a Boolean holds something else.
class ConversionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The pieces of Text between occurrences of Separator; always at least one piece, empty pieces
// kept, an empty separator gives Text itself.
std::vector<std::string> SplitText(std::string_view Text, std::string_view Separator);

// Text without the blanks and control characters at both ends.
std::string TrimText(std::string_view Text);

// A decimal 32-bit integer, blanks around it allowed; raises ConversionError otherwise.
int ParseInteger(std::string_view Text);

// A decimal number ("." separator, exponent allowed), blanks around it allowed; raises
// ConversionError otherwise (also for "nan" and "inf").
double ParseNumber(std::string_view Text);

// "0" and any other number (zero is false), or the words True and False in any case;
// raises ConversionError otherwise.
bool ParseBoolean(std::string_view Text);

// The shortest text of Value with up to 15 significant digits ("-95.7", "2.53", "40").
std::string FormatGeneral(double Value);

// Text with every line ended by CR LF, the last included: CR LF, LF and CR are all accepted as
// line ends, and an empty text stays empty.
std::string NormalizeLineEnds(std::string_view Text);

// Text split into lines at CR LF after NormalizeLineEnds; the empty piece after the final line
// end is not a line.
std::vector<std::string> TextLines(std::string_view Text);

}  // namespace sq

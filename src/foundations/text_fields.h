#pragma once
// Reading the text fields of the program's own files beyond what the shared text helpers
// give: Booleans and line ends.

#include <string>
#include <string_view>
#include <vector>

namespace sq {

// "0" and any other number (zero is false), or the words True and False in any case;
// raises EConvertError otherwise.
bool StrToBool(const std::string& Text);

// Text with every line ended by CR LF, the last included: CR LF, LF and CR are all accepted as
// line ends, and an empty text stays empty.
std::string NormalizeLineEnds(std::string_view Text);

// The lines of Text, whatever its line ends; the end of the last line makes no empty line.
std::vector<std::string> TextLines(std::string_view Text);

}  // namespace sq

#pragma once
// Reading the text fields of the program's own files beyond what the shared text helpers
// give: Booleans, line ends and control bytes.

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
// The same lines as views into Text, for a reader that needs no copy of the text.
std::vector<std::string_view> TextLineViews(std::string_view Text);

// Text with every control byte (below 32, and 127) written as "\xNN", so that text quoted from
// a file cannot move the cursor, recolour or clear a console it is printed on.
std::string EscapeControlBytes(std::string_view Text);

}  // namespace sq

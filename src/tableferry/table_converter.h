#pragma once
// Tableferry's work: a dBase table as text, one CR LF line per record in record order, the
// record's fields in column order joined by "|", each without leading or trailing blanks.

#include <string>
#include <string_view>
#include <vector>

#include "converter/converter_run.h"

namespace sq {

// Runs the program's command line (the arguments after the program name): the table and the
// output file. Any failure prints exactly "Error" and leaves no output file.
TConverterRun RunTableferry(const std::vector<std::string>& Arguments);

// Converts Table into the record text at OutputFile; throws std::runtime_error when the table
// cannot be opened, is shorter than its header says, or the output cannot be written.
void ConvertTable(const std::string& Table, const std::string& OutputFile);

// One field as written: trimmed of blanks; a "|" (the field separator) becomes "/" and a line
// break a blank, so that every record stays one line with its own number of fields.
std::string TableFieldText(std::string_view Raw);

}  // namespace sq

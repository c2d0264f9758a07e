#pragma once
// Vectorbarge's work: the vertices of every shape of a shapefile as plain text, one "Shape" line
// per shape followed by one "X Y " line per vertex, CR LF line ends.

#include <string>
#include <vector>

#include "converter/converter_run.h"

namespace sq {

// Runs the program's command line (the arguments after the program name): an optional
// "-validate", the shapefile and the output file. The output is written whole or not at all.
TConverterRun RunVectorbarge(const std::vector<std::string>& Arguments);

// Converts Shapefile into the vertex text at OutputFile; throws std::runtime_error when the
// shapefile cannot be opened, is cut short, or the output cannot be written.
void ConvertShapefile(const std::string& Shapefile, const std::string& OutputFile);

// Appends one vertex line: X and Y as C's "%f" writes them, each followed by a blank, then CR LF.
void AppendVertexLine(std::string& Text, double X, double Y);

}  // namespace sq

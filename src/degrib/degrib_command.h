#pragma once
// The degrib program: decodes GRIB2 files into the CSV, metadata, binary grid, inventory and
// point probe outputs that the grid products read.
//
//   G -C -Csv -out C [-nMet]          CSV of every point; metadata beside it as C's ".txt"
//   G -C -Met -out M [-msg n]         metadata text M
//   G -Data -out D [-Index X] [-msg n] 32-bit little-endian floats, one grid after the other
//   G -I                              inventory on standard output
//   G -P -pnt lat,lon                 value of every message at the point, on standard output
//
// G may also be given as "-in G". n counts from 1; 0 or "all" (the default) means every
// message. "-Interp n" is accepted: grids are written on their own points.

#include <string>
#include <vector>

#include "converter/converter_run.h"

namespace sq {

struct TDegribRequest {
  enum class TAction { Convert, Data, Inventory, Probe };
  TAction Action = TAction::Convert;
  std::string Input;
  std::string Output;
  std::string Index;
  int Message = 0;
  bool Csv = false;
  bool NoMetadata = false;
  double Latitude = 0;
  double Longitude = 0;
};

// Reads the command line (the arguments after the program name); throws TDegribError with the
// reason when it is not one of the forms above.
TDegribRequest ParseDegribArguments(const std::vector<std::string>& Arguments);

// Runs one command line: Console holds the inventory or probe text; output files are written
// whole or not at all; a failure exits with 1 and says why in Detail.
TConverterRun RunDegrib(const std::vector<std::string>& Arguments);

}  // namespace sq

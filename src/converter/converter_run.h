#pragma once
// What one run of a converter program prints and returns.

#include <string>

namespace sq {

// Console is the standard output the callers read ("Done", "Error", a usage text); Detail says
// why a run failed, for standard error, which no caller parses.
struct TConverterRun {
  std::string Console;
  int ExitCode = 0;
  std::string Detail;
};

// Prints a run's texts and gives its exit code: the end of each converter's main.
int FinishConverterRun(const TConverterRun& Run);

}  // namespace sq

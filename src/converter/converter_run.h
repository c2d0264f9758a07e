#pragma once
// What one run of a converter program prints and returns.

#include <functional>
#include <string>

namespace sq {

// Console is the standard output the callers read ("Done", "Error", a usage text); Detail says
// why a run failed, for standard error, which no caller parses.
struct TConverterRun {
  std::string Console;
  int ExitCode = 0;
  std::string Detail;
};

// Runs Convert: Success when it returns; when it throws, the console text "Error", exit
// status 1 and the reason in Detail.
TConverterRun RunConversion(const std::function<void()>& Convert, std::string Success);

// Prints a run's texts and gives its exit code: the end of each converter's main.
int FinishConverterRun(const TConverterRun& Run);

}  // namespace sq

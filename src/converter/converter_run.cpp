/*
 * Turns a conversion's exceptions into a plain result, then prints that result and yields the exit
 * status.
 */
#include "converter/converter_run.h"

#include <cstdio>
#include <exception>

namespace sq {

TConverterRun RunConversion(const std::function<void()>& Convert, std::string Success) {
  try {
    // Anything thrown that is not a std::exception passes through to the caller.
    Convert();
  } catch (const std::exception& error) {
    return {"Error", 1, error.what()};
  }
  return {std::move(Success), 0, {}};
}

int FinishConverterRun(const TConverterRun& Run) {
  // fputs adds no newline, so callers read exactly Console's text.
  std::fputs(Run.Console.c_str(), stdout);
  if (!Run.Detail.empty()) {
    std::fprintf(stderr, "%s\n", Run.Detail.c_str());
  }
  return Run.ExitCode;
}

}  // namespace sq

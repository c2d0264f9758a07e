#include "converter/converter_run.h"

#include <cstdio>

namespace sq {

int FinishConverterRun(const TConverterRun& Run) {
  std::fputs(Run.Console.c_str(), stdout);
  if (!Run.Detail.empty()) {
    std::fprintf(stderr, "%s\n", Run.Detail.c_str());
  }
  return Run.ExitCode;
}

}  // namespace sq

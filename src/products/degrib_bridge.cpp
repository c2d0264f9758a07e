/*
 * Runs the decoder as a child process and turns a failed start, a timeout, a non-zero status or a
 * missing output file into an EInOutError, tested in that order. The captured text is returned
 * after all four tests have passed.
 */
#include "products/degrib_bridge.h"

#include <filesystem>

#include "foundations/globals.h"
#include "products/converter_bridge.h"

namespace sq {

std::string DegribProgramPath() { return (ConverterProgramFolder() / "degrib").string(); }

std::string RunDegribProgram(const std::vector<std::string>& Arguments,
                             const std::vector<std::string>& Outputs,
                             std::chrono::milliseconds TimeLimit) {
  std::error_code error;
  for (const std::string& output : Outputs)
    std::filesystem::remove(output, error);
  std::vector<std::string> command{DegribProgramPath()};
  command.insert(command.end(), Arguments.begin(), Arguments.end());
  const TRunResult run = RunAndCapture(command, TimeLimit);
  if (!run.Started)
    throw EInOutError("Decoder failed: the program could not be started");
  if (run.TimedOut)
    throw EInOutError("Decoder failed: no result within the time limit");
  if (run.ExitCode != 0)
    throw EInOutError("Decoder failed with status " + std::to_string(run.ExitCode));
  for (const std::string& output : Outputs) {
    if (!std::filesystem::exists(output, error))
      throw EInOutError("Decoder failed: it wrote no " +
                        std::filesystem::path(output).filename().string());
  }
  return run.Output;
}

}  // namespace sq

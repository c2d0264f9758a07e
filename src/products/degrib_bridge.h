#pragma once
// Runs the GRIB2 decoder program (degrib, beside the other console programs) for the grid
// products: from an argument list, never through a shell, with a time limit. A run counts only
// when the program ended by itself with status 0 and wrote every output it was asked for; the
// outputs are removed first, so an earlier run's files are never taken for this run's.

#include <chrono>
#include <string>
#include <vector>

namespace sq {

// The decoder's time limit per run: the grid builds wait for it on the main thread.
inline constexpr std::chrono::milliseconds DegribTimeLimit{60000};

// Runs degrib with Arguments; Outputs are the files the run must write. Gives the program's
// standard output; raises EInOutError "Decoder failed: ..." when the run did not count.
std::string RunDegribProgram(const std::vector<std::string>& Arguments,
                             const std::vector<std::string>& Outputs,
                             std::chrono::milliseconds TimeLimit = DegribTimeLimit);

// The path of the degrib program.
std::string DegribProgramPath();

}  // namespace sq

#pragma once
// Runs a program (ours or a peer tool such as ogrinfo or grib_get) and collects what it printed
// and its exit status. Shared by the tests of the console programs.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace sqtest {

struct ProgramOutput {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

inline std::string ReadWholeFile(const std::filesystem::path& File) {
  std::ifstream stream(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

inline std::string ShellQuoted(const std::string& Text) {
  std::string quoted = "'";
  for (const char c : Text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Runs Arguments (the program first) with standard output and error caught in files.
inline ProgramOutput RunProgram(const std::vector<std::string>& Arguments) {
  TempDir capture;
  std::string command;
  for (const std::string& argument : Arguments) {
    command += ShellQuoted(argument) + " ";
  }
  command += "</dev/null >" + ShellQuoted((capture / "out").string()) + " 2>" +
             ShellQuoted((capture / "err").string());
  const int status = std::system(command.c_str());
  ProgramOutput output;
  output.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  output.Out = ReadWholeFile(capture / "out");
  output.Err = ReadWholeFile(capture / "err");
  return output;
}

// The parts of Text between the Separators (n separators give n + 1 parts).
inline std::vector<std::string> SplitText(const std::string& Text, const std::string& Separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = Text.find(Separator, start)) != std::string::npos;
       start = end + Separator.size()) {
    parts.push_back(Text.substr(start, end - start));
  }
  parts.push_back(Text.substr(start));
  return parts;
}

// The path of one of our programs in the build's program folder.
inline std::string OurProgram(const char* Name) {
  return (std::filesystem::path(SQ_PROGRAM_DIR) / Name).string();
}

}  // namespace sqtest

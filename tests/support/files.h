#pragma once
// Whole files as bytes, for tests that lay out a program's input files and read back what it
// wrote.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sqtest {

// The bytes of File; empty when it cannot be read.
inline std::string ReadWhole(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes Bytes to File, making its folder first.
inline void WriteFile(const std::filesystem::path& File, const std::string& Bytes) {
  std::filesystem::create_directories(File.parent_path());
  std::ofstream(File, std::ios::binary) << Bytes;
}

}  // namespace sqtest

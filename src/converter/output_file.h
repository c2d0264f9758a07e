#pragma once
// An output file that appears whole or not at all: text goes to a temporary file beside the
// target, which replaces the target only on Commit. A file never committed is removed, so a
// failed conversion leaves no partial output behind. A target that exists and is not a
// regular file (a device, a named pipe) is written to directly and never replaced.

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace sq {

class TOutputFile {
public:
  // Creates the temporary file; throws std::runtime_error when the folder is not writable.
  explicit TOutputFile(std::filesystem::path Target);
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Appends bytes; throws std::runtime_error when the disk refuses them.
  void Write(std::string_view Bytes);
  // Flushes, closes and renames the temporary file onto the target; throws on failure.
  void Commit();

private:
  int slot_ = -1;  // where the temporary file's name is kept for RemoveUnfinishedOutputs
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty when writing to the target directly
  std::FILE* file_ = nullptr;
};

// Removes the temporary file of every output file not yet committed. Safe to call from a signal
// handler, so a program that crashes inside a library still leaves no partial output.
void RemoveUnfinishedOutputs() noexcept;

}  // namespace sq

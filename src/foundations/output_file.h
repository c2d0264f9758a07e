#pragma once
// Every file the programs store goes through here, so that it appears whole or not at all: the
// bytes go to a temporary file beside the target, which replaces the target only on Commit; a
// file never committed is removed, and a failed write leaves any older file as it was.
//
// A target that exists and is not a regular file (a device such as /dev/null, a named pipe) is
// written directly instead: renaming over it would replace the device or pipe with a file.

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace sq {

class TOutputFile {
public:
  // Opens the temporary file (or the special target). Raises EInOutError when that fails.
  explicit TOutputFile(std::filesystem::path Target);
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Appends bytes; raises EInOutError when the disk refuses them.
  void Write(std::string_view Bytes);
  // The open stream, for libraries that write through a FILE* (PNG, JPEG). Errors they leave on
  // the stream make Commit fail.
  std::FILE* Stream() const { return file_; }
  // Flushes and closes the file and puts it in place of the target; raises EInOutError when any
  // of it fails (the target is then left as it was).
  void Commit();

private:
  int slot_ = -1;  // where the temporary file's name is kept for RemoveUnfinishedOutputs
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty when the target is written directly
  std::FILE* file_ = nullptr;
};

// Stores Bytes as the whole content of FileName through a TOutputFile, creating missing parent
// folders first. Raises EInOutError on failure.
void ReplaceFile(const std::filesystem::path& FileName, std::string_view Bytes);

// Removes the temporary file of every output file not yet committed. Safe to call from a signal
// handler, so a program that crashes inside a library still leaves no partial output.
void RemoveUnfinishedOutputs() noexcept;

}  // namespace sq

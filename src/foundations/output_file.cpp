#include "foundations/output_file.h"

#include "foundations/globals.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sq {

namespace {

// The names of the temporary files in use, in fixed storage that a signal handler can read.
// A slot is free (0), being filled (1) or names an unfinished file (2); any thread may take one.
constexpr int kSlots = 16;
char unfinished[kSlots][PATH_MAX];
std::atomic<int> slotState[kSlots];

int TakeSlot(const std::string& Name) {
  if (Name.size() >= PATH_MAX)
    return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    int free = 0;
    if (slotState[slot].compare_exchange_strong(free, 1)) {
      std::memcpy(unfinished[slot], Name.c_str(), Name.size() + 1);
      slotState[slot] = 2;
      return slot;
    }
  }
  return -1;  // more outputs at once than slots: only the crash clean-up misses this one
}

void ReleaseSlot(int Slot) {
  if (Slot >= 0)
    slotState[Slot] = 0;
}

[[noreturn]] void RaiseWriteError(const std::string& Action, const std::filesystem::path& File,
                                  int Error) {
  throw EInOutError(Action + " \"" + File.string() + "\": " + std::strerror(Error));
}

// True when Target exists and is something other than a regular file (following links).
bool IsSpecialFile(const std::filesystem::path& Target) {
  struct stat info {};
  return ::stat(Target.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

void RemoveUnfinishedOutputs() noexcept {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slotState[slot].load() == 2) {
      unlink(unfinished[slot]);
      slotState[slot] = 0;
    }
  }
}

TOutputFile::TOutputFile(std::filesystem::path Target) : target_(std::move(Target)) {
  if (IsSpecialFile(target_)) {
    file_ = std::fopen(target_.c_str(), "wb");
    if (file_ == nullptr)
      RaiseWriteError("Cannot open", target_, errno);
    return;
  }
  std::string pattern = target_.string() + ".XXXXXX";
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0)
    RaiseWriteError("Cannot create a file beside", target_, errno);
  fchmod(descriptor, 0644);  // mkstemp's 0600 would hide the result from other readers
  temporary_ = pattern;
  file_ = fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    close(descriptor);
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    RaiseWriteError("Cannot write", target_, error);
  }
  slot_ = TakeSlot(pattern);
}

TOutputFile::~TOutputFile() {
  ReleaseSlot(slot_);
  if (file_ == nullptr)
    return;
  std::fclose(file_);
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

void TOutputFile::Write(std::string_view Bytes) {
  if (!Bytes.empty() && std::fwrite(Bytes.data(), 1, Bytes.size(), file_) != Bytes.size())
    RaiseWriteError("Cannot write", target_, errno);
}

void TOutputFile::Commit() {
  errno = EIO;  // what a write error already flagged on the stream reports
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  int error = flushed ? 0 : errno;
  // A regular file reaches the disk before it replaces the target; a device or pipe has no disk.
  const bool synced = !flushed || temporary_.empty() || ::fsync(fileno(file_)) == 0;
  if (flushed && !synced)
    error = errno;
  const bool closed = std::fclose(file_) == 0;
  if (flushed && synced && !closed)
    error = errno;
  file_ = nullptr;
  ReleaseSlot(slot_);
  slot_ = -1;
  if (temporary_.empty()) {
    if (error != 0)
      RaiseWriteError("Cannot write", target_, error);
    return;
  }
  if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0)
    error = errno;
  if (error != 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    RaiseWriteError("Cannot write", target_, error);
  }
  temporary_.clear();
}

void ReplaceFile(const std::filesystem::path& FileName, std::string_view Bytes) {
  std::error_code ignored;
  if (FileName.has_parent_path())
    std::filesystem::create_directories(FileName.parent_path(), ignored);
  TOutputFile output(FileName);
  output.Write(Bytes);
  output.Commit();
}

}  // namespace sq

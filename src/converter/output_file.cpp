#include "converter/output_file.h"

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace sq {

namespace {

// The names of the temporary files in use, in fixed storage that a signal handler can read.
constexpr int kSlots = 8;
char unfinished[kSlots][PATH_MAX];

int TakeSlot(const std::string& Name) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (unfinished[slot][0] == '\0' && Name.size() < PATH_MAX) {
      std::memcpy(unfinished[slot], Name.c_str(), Name.size() + 1);
      return slot;
    }
  }
  return -1;
}

void ReleaseSlot(int Slot) {
  if (Slot >= 0) {
    unfinished[Slot][0] = '\0';
  }
}

}  // namespace

void RemoveUnfinishedOutputs() noexcept {
  for (auto& name : unfinished) {
    if (name[0] != '\0') {
      unlink(name);
      name[0] = '\0';
    }
  }
}

TOutputFile::TOutputFile(std::filesystem::path Target) : target_(std::move(Target)) {
  // A device or a named pipe given as the output is written to directly: renaming a file over
  // it would replace it (as root, an output of /dev/null would replace /dev/null).
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(target_, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    file_ = std::fopen(target_.c_str(), "wb");
    if (file_ == nullptr) {
      throw std::runtime_error("cannot open " + target_.string());
    }
    return;
  }
  std::string pattern = target_.string() + ".XXXXXX";
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) {
    throw std::runtime_error("cannot create " + target_.string() + ": " +
                             std::generic_category().message(errno));
  }
  fchmod(descriptor, 0644);  // mkstemp's 0600 would hide the result from other readers
  temporary_ = pattern;
  file_ = fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    close(descriptor);
    std::filesystem::remove(temporary_);
    throw std::runtime_error("cannot open " + temporary_.string());
  }
  slot_ = TakeSlot(pattern);
}

TOutputFile::~TOutputFile() {
  ReleaseSlot(slot_);
  if (file_ != nullptr) {
    std::fclose(file_);
    if (!temporary_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(temporary_, ignored);
    }
  }
}

void TOutputFile::Write(std::string_view Bytes) {
  if (std::fwrite(Bytes.data(), 1, Bytes.size(), file_) != Bytes.size()) {
    throw std::runtime_error("cannot write " + target_.string());
  }
}

void TOutputFile::Commit() {
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  std::error_code error;
  if (flushed && closed && !temporary_.empty()) {
    std::filesystem::rename(temporary_, target_, error);
  }
  ReleaseSlot(slot_);
  slot_ = -1;
  if (!flushed || !closed || error) {
    if (!temporary_.empty()) {
      std::filesystem::remove(temporary_, error);
    }
    throw std::runtime_error("cannot write " + target_.string());
  }
}

}  // namespace sq

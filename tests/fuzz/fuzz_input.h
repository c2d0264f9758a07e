#pragma once
// Fuzz inputs become files in a private folder, because the converters read files by name.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace sqfuzz {

// The folder's name in fixed storage, so that the exit handler can still read it after the
// program's other objects are gone.
inline char FolderName[4096];

inline void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(FolderName, ignored);
}

// Created on first use and removed when the process exits normally.
inline const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sqfuzz-XXXXXX").string();
    if (pattern.size() >= sizeof FolderName || mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    pattern.copy(FolderName, pattern.size());
    std::atexit(RemoveFolder);
    return std::filesystem::path(pattern);
  }();
  return folder;
}

inline void WriteFile(const std::filesystem::path& File, const std::uint8_t* Data,
                      std::size_t Size) {
  std::ofstream(File, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
}

}  // namespace sqfuzz

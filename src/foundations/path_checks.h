#pragma once
// Whether a name names a file. A name that cannot be looked up at all (a step longer than the
// file system allows, a step that is not a folder, no permission) counts as missing: a name
// taken from a command line, a map file or a download never ends the program with an exception.

#include <filesystem>

namespace sq {

// Something (a file, a folder, a device) exists under Name.
bool PathExists(const std::filesystem::path& Name) noexcept;
// A regular file exists under Name.
bool FileExists(const std::filesystem::path& Name) noexcept;
// A and B name one existing file, also through other paths, hard links or symbolic links: an
// output given as one of a program's inputs would replace what it is about to read.
bool SameFile(const std::filesystem::path& A, const std::filesystem::path& B) noexcept;

}  // namespace sq

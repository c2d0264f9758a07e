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

}  // namespace sq

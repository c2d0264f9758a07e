/*
 * Every check asks the file system through an error_code overload, so a failed lookup comes back
 * as false instead of an exception; an empty name is answered without asking.
 */
#include "foundations/path_checks.h"

#include <system_error>

namespace sq {

bool PathExists(const std::filesystem::path& Name) noexcept {
  std::error_code unreadable;
  return !Name.empty() && std::filesystem::exists(Name, unreadable);
}

bool FileExists(const std::filesystem::path& Name) noexcept {
  std::error_code unreadable;
  return !Name.empty() && std::filesystem::is_regular_file(Name, unreadable);
}

bool SameFile(const std::filesystem::path& A, const std::filesystem::path& B) noexcept {
  std::error_code missing;
  return !A.empty() && !B.empty() && std::filesystem::equivalent(A, B, missing);
}

}  // namespace sq

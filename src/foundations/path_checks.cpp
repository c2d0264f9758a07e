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

}  // namespace sq

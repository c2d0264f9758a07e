/*
 * Ties a uniquely named folder's lifetime to that of its object.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace sqtest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sqtest-XXXXXX").string();
  // mkdtemp writes the created name over the X's in pattern.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace sqtest

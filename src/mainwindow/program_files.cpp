/*
 * Builds paths under the program and per-machine folders; for reading, a file in the per-machine
 * folder takes precedence over the installed one.
 */
#include "mainwindow/program_files.h"

namespace sq {

namespace fs = std::filesystem;

TProgramFolders ProgramFolders;

fs::path InstalledFile(std::string_view RelativeName) {
  return ProgramFolders.Program / RelativeName;
}

fs::path WritableTwin(std::string_view RelativeName) {
  constexpr std::string_view dataPrefix = "data/";
  // So data/x.txt becomes x.txt directly under PerMachineData.
  if (RelativeName.starts_with(dataPrefix))
    RelativeName.remove_prefix(dataPrefix.size());
  return ProgramFolders.PerMachineData / RelativeName;
}

fs::path FileToRead(std::string_view RelativeName) {
  fs::path twin = WritableTwin(RelativeName);
  // With an error code exists does not throw; a failed check falls back to the installed file.
  std::error_code error;
  return fs::exists(twin, error) ? twin : InstalledFile(RelativeName);
}

fs::path PerMachineFile(std::string_view Name) {
  return ProgramFolders.PerMachineData / Name;
}

}  // namespace sq

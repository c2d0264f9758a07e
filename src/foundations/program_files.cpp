#include "foundations/program_files.h"

#include "foundations/globals.h"

namespace sq {

namespace fs = std::filesystem;

TProgramFolders ProgramFolders;

void InitProgramFolders() { ProgramFolders = {ProgramFolder(), PerMachineDataFolder()}; }

namespace {

// The folders, taken from the run's environment when nobody has set them, so that no file is
// ever written relative to whatever the current folder is.
const TProgramFolders& Folders() {
  if (ProgramFolders.Program.empty() && ProgramFolders.PerMachineData.empty())
    InitProgramFolders();
  return ProgramFolders;
}

}  // namespace

fs::path InstalledFile(std::string_view RelativeName) { return Folders().Program / RelativeName; }

fs::path WritableTwin(std::string_view RelativeName) {
  constexpr std::string_view dataPrefix = "data/";
  if (RelativeName.starts_with(dataPrefix))
    RelativeName.remove_prefix(dataPrefix.size());
  return Folders().PerMachineData / RelativeName;
}

fs::path FileToRead(std::string_view RelativeName) {
  fs::path twin = WritableTwin(RelativeName);
  std::error_code error;
  return fs::exists(twin, error) ? twin : InstalledFile(RelativeName);
}

fs::path PerMachineFile(std::string_view Name) { return Folders().PerMachineData / Name; }

}  // namespace sq

#pragma once
// Where the main window's files live. The program folder holds the installed, read-only copies
// ("data/settings.dat", "layers/..."); the files the program rewrites have a writable twin under
// the per-machine data folder, which is read first, with the installed file as the fallback.
// The program never writes into its program folder.

#include <filesystem>
#include <string_view>

namespace sq {

struct TProgramFolders {
  std::filesystem::path Program;         // installed data: "data/", "layers/", ...
  std::filesystem::path PerMachineData;  // ".../StormquillV2/data/"
};

// Set by InitProgramFolders at start-up (or on first use); tests set their own folders.
extern TProgramFolders ProgramFolders;

// Takes the program folder and the per-machine data folder of this run.
void InitProgramFolders();

// The installed copy of a program-relative file ("data/settings.dat").
std::filesystem::path InstalledFile(std::string_view RelativeName);

// The writable twin of a program-relative file: the per-machine data folder plus the name,
// without its leading "data/" ("data/settings.dat" -> PerMachineData/settings.dat,
// "layers/W-0-0.wlayer" -> PerMachineData/layers/W-0-0.wlayer).
std::filesystem::path WritableTwin(std::string_view RelativeName);

// The twin when it exists, else the installed copy.
std::filesystem::path FileToRead(std::string_view RelativeName);

// A file of the per-machine data folder ("home.dat", "user_palettes").
std::filesystem::path PerMachineFile(std::string_view Name);

}  // namespace sq

#pragma once
// The switches of the program's command line that shape the main window and the command-line
// job, read once while the main window is built. File arguments (settings, map and layer files,
// placefiles) are read later, by the second start-up stage.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sq {

// An unattended image ("-makegraphic") or video ("-makevideo") job.
struct TCMDRenderJob {
  std::string InputFile;  // map file of a graphic job, video configuration of a video job
  std::string OutputFile;
  int FormatIndex = 0;  // 0..8: bmp, jpg, tga, png, dds, ppm, dib, hdr, pfm
  int TimeoutSeconds = 0;
  int OutputMode = 0;  // 0 silent, 1 console, 2 and more visible
  bool Active = false;
  bool IsGraphic = false;
};

struct TStartSwitches {
  bool FullScreenStart = false;
  bool RestoreDefaults = false;
  bool StandardBackgroundEnabled = true;
  bool InvertColors = false;
  int WindowWidthOverride = -1;
  int WindowHeightOverride = -1;
  TCMDRenderJob CmdRenderJob;
};

// One pass over every argument, index 0 (the program path) included, compared case-sensitively.
// Later arguments overwrite earlier ones; a job field that is missing or no integer keeps its
// value.
void ReadStartSwitches(const std::vector<std::string>& Arguments, TStartSwitches& Switches);

// What the second start-up stage's first pass over the arguments does, in argument order: every
// "-placefile|source" whose source is a URL or an existing file (IsFile; a folder is none) is
// loaded, until the first ".qzsettings" argument, which is imported (when Exists says it is
// there: a folder of that name is then refused as no settings record) and ends the pass.
struct TFirstPassArguments {
  std::vector<std::string> Placefiles;
  std::string SettingsFile;  // "" when none is imported
};
TFirstPassArguments ReadFirstPassArguments(const std::vector<std::string>& Arguments,
                                           const std::function<bool(const std::string&)>& Exists,
                                           const std::function<bool(const std::string&)>& IsFile);

// What the second start-up stage opens after the placefile list: the first ".qzmap" argument
// unless a map file is open already (a graphic job's), then every ".wlayer" argument while no map
// file is open. Extensions are compared exactly.
struct TFileArguments {
  std::string MapFile;  // "" when none is opened
  std::vector<std::string> LayerFiles;
};
TFileArguments ReadFileArguments(const std::vector<std::string>& Arguments, bool MapOpened);

// The program works in its own folder: the file names of the arguments (files, "-placefile|"
// paths, the files of "-makegraphic;" and "-makevideo;") are made absolute against the folder
// the program was started in, before anything changes the working folder. URLs, switches and
// the program path (index 0) stay as they are.
void ResolveArgumentPaths(std::vector<std::string>& Arguments,
                          const std::filesystem::path& StartFolder);

}  // namespace sq

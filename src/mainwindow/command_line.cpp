/*
 * Turns the argument list into plain records, in separate passes that share no state.
 * ResolveArgumentPaths rewrites file names in place, so it has to run before the readers and
 * before the working folder changes; the readers then see absolute names. A job or placefile
 * argument is one string split at its separator, with field 0 being the switch itself. The readers
 * open and load nothing; where a file's presence matters, the caller's Exists and IsFile decide.
 */
#include "mainwindow/command_line.h"

#include "foundations/globals.h"
#include "foundations/numbers.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace sq {

namespace {

// Integer fields: a value that does not convert leaves the previous one in place.
void ReadInteger(const std::string& Text, int& Target) {
  int value = 0;
  if (TryStrToInt(Text, value))
    Target = value;
}

// Fields after the switch are input, output, format, timeout, output mode, width and height.
// "-makegraphic;a.qzmap;b.png;3;60;0;800;600" gives FormatIndex 3, TimeoutSeconds 60, OutputMode 0
// and an 800 by 600 window. The size goes to the window overrides in S, not into the job.
void ReadGraphicJob(const std::string& Argument, TStartSwitches& S) {
  const auto fields = Explode(";", Argument);
  TCMDRenderJob& job = S.CmdRenderJob;
  // Null marks a field past the end of the list, so a short argument leaves the remaining settings
  // as they were.
  const auto field = [&fields](std::size_t I) -> const std::string* {
    return I < fields.size() ? &fields[I] : nullptr;
  };
  if (auto f = field(1))
    job.InputFile = *f;
  if (auto f = field(2))
    job.OutputFile = *f;
  if (auto f = field(3))
    ReadInteger(*f, job.FormatIndex);
  if (auto f = field(4))
    ReadInteger(*f, job.TimeoutSeconds);
  if (auto f = field(5))
    ReadInteger(*f, job.OutputMode);
  if (auto f = field(6))
    ReadInteger(*f, S.WindowWidthOverride);
  if (auto f = field(7))
    ReadInteger(*f, S.WindowHeightOverride);
  // The switch alone activates the job, even with no fields, so the file names may still be empty
  // here.
  job.Active = true;
  job.IsGraphic = true;
}

// Field 2 is the output mode here, not an output file as in a graphic job: "-makevideo;tour.cfg;1"
// sets InputFile to tour.cfg and OutputMode to 1.
void ReadVideoJob(const std::string& Argument, TStartSwitches& S) {
  const auto fields = Explode(";", Argument);
  TCMDRenderJob& job = S.CmdRenderJob;
  if (fields.size() > 1)
    job.InputFile = fields[1];
  if (fields.size() > 2)
    ReadInteger(fields[2], job.OutputMode);
  job.Active = true;
  job.IsGraphic = false;
}

std::string Resolved(const std::string& Name, const std::filesystem::path& Folder) {
  // An empty name has to stay empty: joined to Folder it would become the folder itself and no
  // longer read as missing.
  if (Name.empty() || IsUrl(Name) || std::filesystem::path(Name).is_absolute())
    return Name;
  // Works on the text alone, so an output file need not exist yet: "maps/../a.qzmap" against
  // /home/u gives /home/u/a.qzmap.
  return (Folder / Name).lexically_normal().string();
}

// Resolves the fields From..To of a list joined by Separator, keeping the separators. With
// Trimmed, those fields are trimmed first, as their reader takes them.
std::string ResolvedFields(const std::string& Argument, const std::string& Separator,
                           std::size_t From, std::size_t To, const std::filesystem::path& Folder,
                           bool Trimmed = false) {
  TExplodeArray fields = Explode(Separator, Argument);
  std::string joined;
  // With From 1 and To 2 against /home/u, "-makegraphic;a.qzmap;b.png;3" becomes
  // "-makegraphic;/home/u/a.qzmap;/home/u/b.png;3". A To beyond the last field does no harm, as
  // the loop ends with the fields.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0)
      joined += Separator;
    const bool resolved = i >= From && i <= To;
    joined += resolved ? Resolved(Trimmed ? Trim(fields[i]) : fields[i], Folder) : fields[i];
  }
  return joined;
}

}  // namespace

void ResolveArgumentPaths(std::vector<std::string>& Arguments,
                          const std::filesystem::path& StartFolder) {
  for (std::size_t i = 1; i < Arguments.size(); ++i) {
    std::string& argument = Arguments[i];
    if (argument.starts_with("-placefile"))  // a placefile's source counts trimmed
      argument = ResolvedFields(argument, "|", 1, 1, StartFolder, true);
    else if (argument.starts_with("-makegraphic"))
      argument = ResolvedFields(argument, ";", 1, 2, StartFolder);
    else if (argument.starts_with("-makevideo"))
      argument = ResolvedFields(argument, ";", 1, 1, StartFolder);
    else if (!argument.starts_with("-"))
      argument = Resolved(argument, StartFolder);
  }
}

void ReadStartSwitches(const std::vector<std::string>& Arguments, TStartSwitches& S) {
  // Only the job's Active flag is reset; everything else in S keeps its value until an argument
  // changes it.
  S.CmdRenderJob.Active = false;
  for (const std::string& argument : Arguments) {
    if (argument == "-fullscreen") {
      S.FullScreenStart = true;
    } else if (argument == "-restoredefaults") {
      S.RestoreDefaults = true;
    } else if (argument == "-nobg") {
      S.StandardBackgroundEnabled = false;
      S.InvertColors = true;
    } else if (argument == "-invert") {
      S.InvertColors = true;
    } else if (argument.starts_with("-makegraphic")) {
      ReadGraphicJob(argument, S);
    } else if (argument.starts_with("-makevideo")) {
      ReadVideoJob(argument, S);
    } else if (argument.starts_with("-w")) {
      // Any other argument beginning with "-w" lands here: "-w1280" sets 1280, while a rest that
      // is no integer changes nothing. "-h" works the same way for the height.
      ReadInteger(argument.substr(2), S.WindowWidthOverride);
    } else if (argument.starts_with("-h")) {
      ReadInteger(argument.substr(2), S.WindowHeightOverride);
    }
  }
}

TFirstPassArguments ReadFirstPassArguments(const std::vector<std::string>& Arguments,
                                           const std::function<bool(const std::string&)>& Exists,
                                           const std::function<bool(const std::string&)>& IsFile) {
  TFirstPassArguments pass;
  for (const std::string& argument : Arguments) {
    if (argument.starts_with("-placefile")) {
      const TExplodeArray parts = Explode("|", argument);
      const std::string source = parts.size() >= 2 ? Trim(parts[1]) : std::string();
      if (!source.empty() && (IsUrl(source) || IsFile(source)))
        pass.Placefiles.push_back(source);
    }
    if (std::filesystem::path(argument).extension() == ".qzsettings") {
      if (Exists(argument))
        pass.SettingsFile = argument;
      // Ends the pass even when Exists turned the file down, so placefiles named after it are not
      // collected.
      break;
    }
  }
  return pass;
}

TFileArguments ReadFileArguments(const std::vector<std::string>& Arguments, bool MapOpened) {
  TFileArguments files;
  if (MapOpened)
    return files;
  const auto hasExtension = [](const std::string& Argument, const char* Extension) {
    return std::filesystem::path(Argument).extension() == Extension;
  };
  const auto map =
      std::find_if(Arguments.begin(), Arguments.end(),
                   [&](const std::string& Argument) { return hasExtension(Argument, ".qzmap"); });
  // A map excludes the layers: given one ".qzmap" and two ".wlayer" arguments, in whatever order,
  // only the map is returned.
  if (map != Arguments.end()) {
    files.MapFile = *map;
    return files;
  }
  std::ranges::copy_if(
      Arguments, std::back_inserter(files.LayerFiles),
      [&](const std::string& Argument) { return hasExtension(Argument, ".wlayer"); });
  return files;
}

}  // namespace sq

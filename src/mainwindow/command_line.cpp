#include "mainwindow/command_line.h"

#include "foundations/globals.h"
#include "foundations/numbers.h"

#include <filesystem>

namespace sq {

namespace {

// Integer fields: a value that does not convert leaves the previous one in place.
void ReadInteger(const std::string& text, int& target) {
  int value = 0;
  if (TryStrToInt(text, value))
    target = value;
}

void ReadGraphicJob(const std::string& argument, TStartSwitches& s) {
  const auto fields = Explode(";", argument);
  TCMDRenderJob& job = s.CmdRenderJob;
  const auto field = [&fields](std::size_t i) -> const std::string* {
    return i < fields.size() ? &fields[i] : nullptr;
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
    ReadInteger(*f, s.WindowWidthOverride);
  if (auto f = field(7))
    ReadInteger(*f, s.WindowHeightOverride);
  job.Active = true;
  job.IsGraphic = true;
}

void ReadVideoJob(const std::string& argument, TStartSwitches& s) {
  const auto fields = Explode(";", argument);
  TCMDRenderJob& job = s.CmdRenderJob;
  if (fields.size() > 1)
    job.InputFile = fields[1];
  if (fields.size() > 2)
    ReadInteger(fields[2], job.OutputMode);
  job.Active = true;
  job.IsGraphic = false;
}

}  // namespace

void ReadStartSwitches(const std::vector<std::string>& arguments, TStartSwitches& s) {
  s.CmdRenderJob.Active = false;
  for (const std::string& argument : arguments) {
    if (argument == "-fullscreen") {
      s.FullScreenStart = true;
    } else if (argument == "-restoredefaults") {
      s.RestoreDefaults = true;
    } else if (argument == "-nobg") {
      s.StandardBackgroundEnabled = false;
      s.InvertColors = true;
    } else if (argument == "-invert") {
      s.InvertColors = true;
    } else if (argument.starts_with("-makegraphic")) {
      ReadGraphicJob(argument, s);
    } else if (argument.starts_with("-makevideo")) {
      ReadVideoJob(argument, s);
    } else if (argument.starts_with("-w")) {
      ReadInteger(argument.substr(2), s.WindowWidthOverride);
    } else if (argument.starts_with("-h")) {
      ReadInteger(argument.substr(2), s.WindowHeightOverride);
    }
  }
}

TFirstPassArguments ReadFirstPassArguments(
    const std::vector<std::string>& arguments,
    const std::function<bool(const std::string&)>& fileExists) {
  TFirstPassArguments pass;
  for (const std::string& argument : arguments) {
    if (argument.starts_with("-placefile")) {
      const TExplodeArray parts = Explode("|", argument);
      const std::string source = parts.size() >= 2 ? Trim(parts[1]) : std::string();
      if (!source.empty() && (IsUrl(source) || fileExists(source)))
        pass.Placefiles.push_back(source);
    }
    if (std::filesystem::path(argument).extension() == ".qzsettings") {
      if (fileExists(argument))
        pass.SettingsFile = argument;
      break;
    }
  }
  return pass;
}

}  // namespace sq

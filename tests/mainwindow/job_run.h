#pragma once
// A command-line job of the real program with no display at all, as a script or a scheduled
// task would run it, and the colours of the image it wrote.

#include "support/temp_dir.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QProcessEnvironment>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sqtest {

struct JobRun {
  int exitCode = -1;
  std::string console;
  std::string errors;  // what the job wrote to standard error
};

// Home: the user's home folder of the run, the test's own one when empty; the per-user
// folders (configuration, cache, data) then default to places under it. Environment: further
// variables of the run; moreArguments follow the job's argument.
inline JobRun RunJob(const TempDir& dir, const std::string& jobArgument,
                     const std::string& serviceBase = "http://127.0.0.1:1",
                     const std::string& home = "",
                     const std::vector<std::pair<std::string, std::string>>& environment = {},
                     const std::vector<std::string>& moreArguments = {}) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STORMQUILL_SERVICE_BASE", QString::fromStdString(serviceBase));
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  if (!home.empty()) {
    // The user folders named outright as well: some libraries take the home folder from the
    // user record, not from HOME, but follow these.
    env.insert("HOME", QString::fromStdString(home));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/.config"));
    env.insert("XDG_CACHE_HOME", QString::fromStdString(home + "/.cache"));
    env.insert("XDG_DATA_HOME", QString::fromStdString(home + "/.local/share"));
    env.remove("MESA_SHADER_CACHE_DIR");
  }
  env.insert("STORMQUILL_DATA", QString::fromStdString((dir / "data").string() + "/"));
  for (const auto& [name, value] : environment)
    env.insert(QString::fromStdString(name), QString::fromStdString(value));
  program.setProcessEnvironment(env);
  QStringList arguments{QString::fromStdString(jobArgument)};
  for (const std::string& argument : moreArguments)
    arguments << QString::fromStdString(argument);
  program.start(SQ_PROGRAM_DIR "/Stormquill", arguments);
  if (!program.waitForFinished(60000))
    return {};
  return {program.exitCode(), program.readAllStandardOutput().toStdString(),
          program.readAllStandardError().toStdString()};
}

// The share of the image's pixels that are exactly the given colour.
inline double ColourFraction(const std::string& file, const QString& colour) {
  QProcess convert;
  convert.start("convert", {QString::fromStdString(file), "-fill", "black", "+opaque", colour,
                            "-fill", "white", "-opaque", colour, "-format", "%[fx:mean]", "info:"});
  convert.waitForFinished(20000);
  return convert.readAllStandardOutput().toDouble();
}

// The most frequent colour (alpha dropped) of the image's pixels in Box: the ground under a
// few outlines and labels.
inline QRgb MostFrequentColour(const QImage& image, const QRect& Box) {
  std::map<QRgb, int> counts;
  for (int y = Box.top(); y <= Box.bottom(); ++y)
    for (int x = Box.left(); x <= Box.right(); ++x)
      ++counts[image.pixel(x, y) & 0xFFFFFF];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

}  // namespace sqtest

#pragma once
// A command-line job of the real program with no display at all, as a script or a scheduled
// task would run it, and the colours of the image it wrote.

#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <string>
#include <vector>

namespace sqtest {

struct JobRun {
  int exitCode = -1;
  std::string console;
};

// Home: the user's home folder of the run, the test's own one when empty; the per-user
// folders (configuration, cache, data) then default to places under it.
// More: further arguments after the job's.
inline JobRun RunJob(const TempDir& dir, const std::string& jobArgument,
                     const std::string& serviceBase = "http://127.0.0.1:1",
                     const std::string& home = "", const std::vector<std::string>& more = {}) {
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
  program.setProcessEnvironment(env);
  QStringList arguments{QString::fromStdString(jobArgument)};
  for (const std::string& argument : more)
    arguments << QString::fromStdString(argument);
  program.start(SQ_PROGRAM_DIR "/Stormquill", arguments);
  if (!program.waitForFinished(60000))
    return {};
  return {program.exitCode(), program.readAllStandardOutput().toStdString()};
}

// The share of the image's pixels that are exactly the given colour.
inline double ColourFraction(const std::string& file, const QString& colour) {
  QProcess convert;
  convert.start("convert", {QString::fromStdString(file), "-fill", "black", "+opaque", colour,
                            "-fill", "white", "-opaque", colour, "-format", "%[fx:mean]", "info:"});
  convert.waitForFinished(20000);
  return convert.readAllStandardOutput().toDouble();
}

}  // namespace sqtest

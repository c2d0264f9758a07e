// Frames per second of a 1280 x 720 headless "-makevideo" job (frame render, read-back and
// MPEG-1 encoding): each iteration runs the job over an empty map for 1 s and for 3 s of video
// (30 and 90 frames); the difference of the two times is the cost of 60 frames, free of the
// program's start-up and close. One iteration (about 40 s on a loaded machine) keeps the run
// under a minute.

#include <QElapsedTimer>
#include <QProcess>

#include <fstream>

#include "../program_bench.h"
#include "tools/video_configuration.h"

namespace {

constexpr int FramesPerSecond = 30;

double JobSeconds(int lengthSeconds) {
  const std::filesystem::path folder = sqbench::ScratchFolder();
  std::ofstream(folder / "empty.qzmap").close();
  sq::TVideoConfiguration config;
  config.Width = 1280;
  config.Height = 720;
  config.MapLengthSeconds = lengthSeconds;
  config.SourcePath = (folder / "empty.qzmap").string();
  config.OutputPath = (folder / "empty.mpeg").string();
  const auto configFile = folder / "bench.qzvideoconfig";
  sq::SaveVideoConfiguration(configFile, config);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STORMQUILL_DATA", QString::fromStdString((folder / "data/").string()));
  env.insert("STORMQUILL_SERVICE_BASE", "http://127.0.0.1:1");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  QProcess job;
  job.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  job.start(QString::fromStdString((sqbench::ProgramFolder() / "Stormquill").string()),
            {QString::fromStdString("-makevideo;" + configFile.string() + ";0")});
  if (!job.waitForFinished(120000) || job.exitCode() != 0)
    return -1;
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void BM_VideoJobFrames(benchmark::State& state) {
  double frameSeconds = 0;
  for (auto _ : state) {
    const double shortJob = JobSeconds(1);
    const double longJob = JobSeconds(3);
    if (shortJob < 0 || longJob < 0) {
      state.SkipWithError("the video job failed");
      return;
    }
    if (longJob <= shortJob) {  // start-up time varied more than the 60 frames cost
      state.SkipWithError("the start-up time varied too much: run on a quieter machine");
      return;
    }
    frameSeconds += longJob - shortJob;
  }
  const double frames = 2.0 * FramesPerSecond * static_cast<double>(state.iterations());
  state.counters["frames_per_second"] = frames / frameSeconds;
}
BENCHMARK(BM_VideoJobFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// Start-up of the whole program, a fresh process each iteration, side by side in one run:
// - an empty 1920 x 1080 headless image job (no display), with the standard background and
//   with "-nobg", the floor that the background adds to;
// - the main window on an X display (run the benchmark under xvfb-run) from launch until its
//   first map frame is on the screen, with the processor time the program used until then
//   ("cpu_ms").
// Each reports the peak resident memory of the program ("peak_MB", the largest of the runs).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "../program_bench.h"

namespace {

const std::string kProgram = (sqbench::ProgramFolder() / "Stormquill").string();

QProcessEnvironment ProgramEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STORMQUILL_DATA",
             QString::fromStdString((sqbench::ScratchFolder() / "data/").string()));
  env.insert("STORMQUILL_SERVICE_BASE", "http://127.0.0.1:1");
  return env;
}

// One headless job per iteration; the peak memory comes from GNU time's report.
void RunEmptyJob(benchmark::State& state, const QStringList& switches) {
  const std::filesystem::path folder = sqbench::ScratchFolder();
  std::ofstream(folder / "empty.qzmap").close();
  const QString report = QString::fromStdString((folder / "time.txt").string());
  QStringList arguments = {"-f", "%M", "-o", report, QString::fromStdString(kProgram)};
  arguments += switches;
  arguments += QString::fromStdString("-makegraphic;" + (folder / "empty.qzmap").string() + ";" +
                                      (folder / "empty.png").string() + ";3;30;0;1920;1080");
  QProcessEnvironment env = ProgramEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  double peakKb = 0;
  for (auto _ : state) {
    QProcess job;
    job.setProcessEnvironment(env);
    job.start("/usr/bin/time", arguments);
    if (!job.waitForFinished(120000) || job.exitCode() != 0) {
      state.SkipWithError("the job failed");
      return;
    }
    double kb = 0;
    std::ifstream(report.toStdString()) >> kb;
    peakKb = std::max(peakKb, kb);
  }
  state.counters["peak_MB"] = peakKb / 1024;
}

void BM_EmptyJob(benchmark::State& state) { RunEmptyJob(state, {}); }
BENCHMARK(BM_EmptyJob)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_EmptyJobWithoutBackground(benchmark::State& state) { RunEmptyJob(state, {"-nobg"}); }
BENCHMARK(BM_EmptyJobWithoutBackground)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// A few screen pixels inside the map panel, away from the layer selector and the splash window.
QImage MapSample() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen->geometry();
  return screen->grabWindow(0, area.width() * 3 / 4, area.height() * 3 / 4, 4, 4)
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// User plus system seconds the process has used so far.
double ProcessorSeconds(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  double ticks = 0;
  // Fields 14 and 15 are the user and system clock ticks; the name (field 2) has no spaces here.
  for (int index = 1; index <= 15 && stat >> field; ++index)
    if (index >= 14)
      ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double PeakResidentMb(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  double kb = 0;
  while (status >> key)
    if (key == "VmHWM:" && status >> kb)
      break;
  return kb / 1024;
}

// Starts the window program and returns when Done says its screen pixels are there (or after
// the time limit); the process is left running for the caller to read and end.
bool LaunchUntil(QProcess& program, const std::function<bool(const QImage&)>& done, int limitMs) {
  program.setProcessEnvironment(ProgramEnvironment());
  program.start(QString::fromStdString(kProgram), {});
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < limitMs) {
    if (done(MapSample()))
      return true;
    QThread::msleep(5);
  }
  return false;
}

void EndProgram(QProcess& program) {
  program.terminate();
  if (!program.waitForFinished(30000))
    program.kill();
  program.waitForFinished(5000);
}

void BM_WindowToFirstMapFrame(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  int argc = 1;
  char name[] = "startup_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  // What the map shows at rest at that place: one untimed start that waits for it to settle.
  const QImage blank = MapSample();
  QImage atRest;
  {
    QProcess program;
    LaunchUntil(
        program, [&](const QImage& sample) { return sample != blank; }, 60000);
    QThread::msleep(4000);
    atRest = MapSample();
    EndProgram(program);
  }
  double peakMb = 0, cpuSeconds = 0;
  for (auto _ : state) {
    QProcess program;
    QElapsedTimer clock;
    clock.start();
    const bool drawn = LaunchUntil(
        program, [&](const QImage& sample) { return sample == atRest; }, 60000);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    cpuSeconds += ProcessorSeconds(program.processId());
    peakMb = std::max(peakMb, PeakResidentMb(program.processId()));
    EndProgram(program);
    if (!drawn) {
      state.SkipWithError("the map frame did not appear");
      return;
    }
  }
  state.counters["peak_MB"] = peakMb;
  // The program's processor time up to its first map frame, which other programs on the machine
  // disturb less than the real time.
  state.counters["cpu_ms"] =
      benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowToFirstMapFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

// Stormquill: the program entry.

#include "foundations/globals.h"
#include "foundations/output_file.h"
#include "foundations/termination.h"
#include "gfx/font.h"
#include "gfx/program.h"
#include "mainwindow/command_line.h"
#include "mainwindow/map.h"
#include "mainwindow/map_utils.h"
#include "net/http_client.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// SIGTERM and SIGINT close the main window through the event loop, so that a session logout or
// a script ends the program as orderly as the window's close button does. Long work that keeps
// the event loop waiting sees the termination request and stops early; should the program still
// run TerminationGraceSeconds later (an orderly close waits for download threads), an alarm ends
// it with the status of a process ended by SIGTERM, removing first the temporary files of the
// outputs still being written (a download, an image) that the orderly close would have removed.
int signalPipe[2] = {-1, -1};
constexpr unsigned TerminationGraceSeconds = 15;
volatile std::sig_atomic_t terminationSignalled = 0;

void EndAfterGrace(int) {
  // Only write() is safe here; the caller learns why the program ended with no further word.
  constexpr char reason[] =
      "Error: The program did not close in time after its termination request and was ended\n";
  [[maybe_unused]] const auto written = write(STDERR_FILENO, reason, sizeof reason - 1);
  sq::RemoveUnfinishedOutputs();
  _exit(128 + SIGTERM);
}

void ForwardSignal(int) {
  sq::RequestTermination();
  if (!terminationSignalled) {
    terminationSignalled = 1;
    alarm(TerminationGraceSeconds);
  }
  const char byte = 1;
  [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

// The handler only writes into a socket, so a signal during start-up waits there until the main
// window exists and its event loop reads it.
void InstallSignalPipe() {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
    return;
  struct sigaction action {};
  action.sa_handler = ForwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  struct sigaction grace {};
  grace.sa_handler = EndAfterGrace;
  sigemptyset(&grace.sa_mask);
  sigaction(SIGALRM, &grace, nullptr);
}

void CloseOnSignal(QApplication& App) {
  if (signalPipe[0] < 0)
    return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &App);
  QObject::connect(notifier, &QSocketNotifier::activated, &App, [] {
    char byte;
    [[maybe_unused]] const auto bytes = read(signalPipe[0], &byte, 1);
    // A box waiting for its answer would keep the program open after its window has closed.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isModal() && window->isVisible())
        window->close();
    if (sq::FrmMap)
      sq::FrmMap->close();
    else
      QApplication::quit();
  });
}

// A hidden command-line job must also run where no display exists at all (a server, a cron job):
// Qt then runs on its off-screen platform and the map renders into an off-screen surface.
void UseOffscreenPlatformForHiddenJob(const sq::TStartSwitches& Switches) {
  const bool hiddenJob = Switches.CmdRenderJob.Active && Switches.CmdRenderJob.OutputMode < 2;
  const bool hasDisplay =
      qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
  if (hiddenJob && !hasDisplay)
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Mesa keeps compiled shaders in the user's cache folder. A command-line job writes nothing but
// its output and the program's own data folder, so its shader cache lives in the data folder,
// beside the linked programs the job keeps.
void KeepJobShaderCacheInDataFolder(const sq::TStartSwitches& Switches) {
  if (!Switches.CmdRenderJob.Active)
    return;
  if (!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DIR"))
    qputenv("MESA_SHADER_CACHE_DIR",
            QByteArray::fromStdString(sq::PerMachineDataFolder() + "shader_cache"));
  sq::gfx::KeepProgramBinariesIn(sq::PerMachineDataFolder() + "shader_cache/programs");
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv, argv + argc);
  std::error_code noFolder;
  sq::ResolveArgumentPaths(arguments, std::filesystem::current_path(noFolder));
  sq::TStartSwitches switches;
  sq::ReadStartSwitches(arguments, switches);
  UseOffscreenPlatformForHiddenJob(switches);
  KeepJobShaderCacheInDataFolder(switches);
  sq::gfx::InstallFaceAliases();  // before Qt reads fontconfig for its widgets
  QApplication app(argc, argv);
  // No display name: on X11 Qt would append it to every window title, which then no longer fits
  // the program's small fixed-size windows ("Select Storm", "Loop Settings: Radar Loop").
  QApplication::setApplicationName("Stormquill");
  InstallSignalPipe();
  sq::SetTransferLimits(sq::TransferLimitsFromEnvironment());

  sq::TFrmMapUtils mapUtils;
  sq::TFrmMap window(std::move(arguments));
  window.show();
  CloseOnSignal(app);
  const int status = QApplication::exec();
  // A command-line job's window has closed in order (downloads ended, output written): its caller
  // waits for the exit status, not for the windows, the graphics driver and the caches to be
  // taken down piece by piece.
  if (switches.CmdRenderJob.Active) {
    std::cout.flush();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();  // the checked build still looks for leaks the fast exit would skip
#endif
    std::_Exit(status);
  }
  return status;
}

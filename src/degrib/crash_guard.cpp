#include "degrib/crash_guard.h"

#include <csignal>
#include <cstring>

#include <eccodes.h>
#include <unistd.h>

#include "foundations/output_file.h"

namespace sq {

namespace {

// Only async-signal-safe calls from here on: write, unlink and _exit.
void WriteError(const char* Text) {
  if (write(STDERR_FILENO, Text, std::strlen(Text)) < 0) {
    return;  // nothing more can be done about a closed standard error
  }
}

[[noreturn]] void FailCleanly() {
  RemoveUnfinishedOutputs();
  _exit(1);
}

void OnEccodesAssertion(const char* Message) {
  WriteError("degrib: ecCodes cannot decode this file (");
  WriteError(Message);
  WriteError(")\n");
  FailCleanly();
}

void OnFatalSignal(int) {
  WriteError("degrib: the decoder crashed on this file\n");
  FailCleanly();
}

}  // namespace

void InstallDecoderCrashGuard() {
  codes_set_codes_assertion_failed_proc(OnEccodesAssertion);
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace sq

#include "products/responsive_wait.h"

#include "products/main_thread_call.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace sq {

TResponsiveWaitState ResponsiveWaitState;

void ResetResponsiveWaitState() { ResponsiveWaitState = {}; }

namespace {

// The calls held back by the waits, handed to the event loop once the outermost has ended: they
// run when events are next processed, normally once the caller of that wait has finished its step.
void ReleaseCallsAfterWaits() {
  for (auto& call : std::exchange(ResponsiveWaitState.CallsAfterWaits, {}))
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(call));
}

}  // namespace

void SetResponsiveWaits(bool Enabled) { ResponsiveWaitState.ResponsiveWaits = Enabled; }

void RunWhileResponsive(const std::function<void()>& Work) {
  if (!ResponsiveWaitState.ResponsiveWaits || !IsMainThread()) {
    Work();
    return;
  }
  QEventLoop loop;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      Work();
    } catch (...) {
      error = std::current_exception();
    }
    // Queued, so that a quit that comes before the loop runs is not lost.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  ++ResponsiveWaitState.WaitDepth;
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  if (--ResponsiveWaitState.WaitDepth == 0)
    ReleaseCallsAfterWaits();
  if (error)
    std::rethrow_exception(error);
}

bool IsWaitingResponsively() { return ResponsiveWaitState.WaitDepth > 0; }

void AfterResponsiveWaits(std::function<void()> Call) {
  if (ResponsiveWaitState.WaitDepth == 0)
    Call();
  else
    ResponsiveWaitState.CallsAfterWaits.push_back(std::move(Call));
}

}  // namespace sq

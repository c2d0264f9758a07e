#include "products/main_thread_call.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace sq {

namespace {

enum class TCallState { Waiting, Running, Done, Dropped };

struct TPendingCall {
  const std::function<void()>* Call = nullptr;  // the waiting worker's; valid while it waits
  TCallState State = TCallState::Waiting;
  std::exception_ptr Error;
};

// The pending calls and their states, guarded by one lock with one condition: hand-overs are
// few and short. They live until the process ends, so that threads joined during static
// destruction can still use them. The calls travel through this queue rather than inside Qt's
// events, so that every hand-over is ordered by this lock.
std::mutex& CallLock = *new std::mutex;
std::condition_variable& CallChanged = *new std::condition_variable;
std::deque<std::shared_ptr<TPendingCall>>& PendingCalls =
    *new std::deque<std::shared_ptr<TPendingCall>>;
bool Closing = false;

void RunPendingCalls() {
  for (;;) {
    std::shared_ptr<TPendingCall> pending;
    {
      std::lock_guard lock(CallLock);
      if (PendingCalls.empty())
        return;
      pending = std::move(PendingCalls.front());
      PendingCalls.pop_front();
      if (pending->State != TCallState::Waiting)
        continue;
      pending->State = TCallState::Running;
    }
    std::exception_ptr error;
    try {
      (*pending->Call)();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(CallLock);
      pending->Error = error;
      pending->State = TCallState::Done;
    }
    CallChanged.notify_all();
  }
}

// Lives in the main thread and runs the pending calls when woken. The wake-up event carries
// nothing and is not looked at.
class TMainThreadWaker final : public QObject {
public:
  static constexpr QEvent::Type WakeEvent = QEvent::Type(QEvent::User + 0x5157);

protected:
  void customEvent(QEvent*) override { RunPendingCalls(); }
};

// The waker of the application object's thread; created on first use, never freed.
TMainThreadWaker* Waker(QCoreApplication& App) {
  static TMainThreadWaker* waker = [&App] {
    auto* created = new TMainThreadWaker;
    created->moveToThread(App.thread());
    return created;
  }();
  return waker;
}

}  // namespace

bool IsMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool RunOnMainThread(const std::function<void()>& Call, const std::atomic<bool>* Cancel) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
    return false;
  if (QThread::currentThread() == app->thread()) {
    Call();
    return true;
  }
  auto pending = std::make_shared<TPendingCall>();
  pending->Call = &Call;
  // Made before the call is queued, so that the main thread's taking of the call (under the
  // lock) orders it before Qt frees the event.
  auto wake = std::make_unique<QEvent>(TMainThreadWaker::WakeEvent);
  {
    std::lock_guard lock(CallLock);
    if (Closing || (Cancel && Cancel->load()))
      return false;
    PendingCalls.push_back(pending);
  }
  QCoreApplication::postEvent(Waker(*app), wake.release());

  std::unique_lock lock(CallLock);
  CallChanged.wait(lock, [&] {
    return pending->State == TCallState::Done ||
           (pending->State == TCallState::Waiting && (Closing || (Cancel && Cancel->load())));
  });
  if (pending->State != TCallState::Done) {
    pending->State = TCallState::Dropped;  // the main thread skips it; call is never touched again
    return false;
  }
  if (pending->Error)
    std::rethrow_exception(pending->Error);
  return true;
}

void WakeMainThreadWaiters() {
  // Taking the lock orders the waker's flag change before the waiters' next look at it.
  { std::lock_guard lock(CallLock); }
  CallChanged.notify_all();
}

void CloseMainThreadCalls() {
  {
    std::lock_guard lock(CallLock);
    Closing = true;
  }
  CallChanged.notify_all();
}

void ReopenMainThreadCalls() {
  std::lock_guard lock(CallLock);
  Closing = false;
}

}  // namespace sq

#include "products/main_thread_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace sq {

namespace {

enum class TCallState { Waiting, Running, Done, Dropped };

struct TPendingCall {
  std::function<void()> Call;
  TCallState State = TCallState::Waiting;
  std::exception_ptr Error;
};

// One lock and one condition for every pending call: hand-overs are few and short. Both live
// until the process ends, so that threads joined during static destruction can still use them.
std::mutex& CallLock = *new std::mutex;
std::condition_variable& CallChanged = *new std::condition_variable;
bool Closing = false;

void RunPending(const std::shared_ptr<TPendingCall>& pending) {
  {
    std::lock_guard lock(CallLock);
    if (pending->State != TCallState::Waiting)
      return;
    pending->State = TCallState::Running;
  }
  std::exception_ptr error;
  try {
    pending->Call();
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

}  // namespace

bool IsMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool RunOnMainThread(const std::function<void()>& call, const std::atomic<bool>* cancel) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
    return false;
  if (QThread::currentThread() == app->thread()) {
    call();
    return true;
  }
  auto pending = std::make_shared<TPendingCall>();
  pending->Call = call;
  {
    std::lock_guard lock(CallLock);
    if (Closing || (cancel && cancel->load()))
      return false;
  }
  // The queued functor keeps its own reference: a call dropped by the worker may still be
  // delivered later and then does nothing.
  QMetaObject::invokeMethod(app, [pending] { RunPending(pending); }, Qt::QueuedConnection);

  std::unique_lock lock(CallLock);
  CallChanged.wait(lock, [&] {
    return pending->State == TCallState::Done ||
           (pending->State == TCallState::Waiting && (Closing || (cancel && cancel->load())));
  });
  if (pending->State != TCallState::Done) {
    pending->State = TCallState::Dropped;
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

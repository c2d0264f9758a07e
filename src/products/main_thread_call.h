#pragma once
// The hand-over from worker threads to the main (Qt application) thread: a call that the worker
// waits for, as the download, loader and imagery threads need for everything that touches
// windows, catalogue items or layers. A worker never waits on a main thread that is closing:
// once its cancel flag is set (or the program is closing) a call that has not started yet is
// dropped and the worker goes on.

#include <atomic>
#include <functional>

namespace sq {

// True on the thread that runs the Qt application's event loop.
bool IsMainThread();

// Runs call on the main thread and waits until it has run. On the main thread it runs at once.
// Returns false, without running call, when there is no application object, when the program is
// closing, or when *cancel becomes set before the main thread takes the call. An exception thrown
// by call reaches the caller.
bool RunOnMainThread(const std::function<void()>& Call, const std::atomic<bool>* Cancel = nullptr);

// Wakes every worker waiting in RunOnMainThread so that it looks at its cancel flag again.
void WakeMainThreadWaiters();

// From now on RunOnMainThread drops every call that has not started; for program end.
void CloseMainThreadCalls();

// Takes calls again after CloseMainThreadCalls (a new application object in tests).
void ReopenMainThreadCalls();

}  // namespace sq

#pragma once
// A gate that a local server's answers wait at until the case opens it: how a case holds a
// download open for as long as it needs to.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace sqtest {

// The handler holds its own reference: an answer still waking up, or a late request, after the
// case has ended and before the server stops, never touches the case's stack.
struct TAnswerGate {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Asked = false, Open = false;

  // Notes the request and waits until the gate opens, or at most Limit.
  void WaitUntilOpen(std::chrono::milliseconds Limit = std::chrono::seconds(60)) {
    std::unique_lock lock(Lock);
    Asked = true;
    Changed.notify_all();
    Changed.wait_for(lock, Limit, [this] { return Open; });
  }
  void Release() {
    std::lock_guard lock(Lock);
    Open = true;
    Changed.notify_all();
  }
  bool WasAsked() {
    std::lock_guard lock(Lock);
    return Asked;
  }
};

// Opens the gate when it goes, however the case ends, so that a held request is let go and the
// server stops at once.
struct TReleaseAtEnd {
  std::shared_ptr<TAnswerGate> Gate;
  ~TReleaseAtEnd() { Gate->Release(); }
};

}  // namespace sqtest

#pragma once
// Work that the main thread must wait for, such as a synchronous download, without freezing the
// window: the work runs on a worker thread while the main thread waits in a local event loop
// that keeps painting, running timers and answering the window system. Mouse and key input waits
// until the work has ended, so that no click starts another load or closes the window meanwhile.

#include <functional>
#include <vector>

namespace sq {

// Main thread only.
struct TResponsiveWaitState {
  bool ResponsiveWaits = false;                        // see SetResponsiveWaits
  int WaitDepth = 0;                                   // nested waits in progress
  std::vector<std::function<void()>> CallsAfterWaits;  // held back until the outermost ends
};
extern TResponsiveWaitState ResponsiveWaitState;
void ResetResponsiveWaitState();

// Whether waits on the main thread keep the window responsive (the interactive program turns
// this on; a hidden command-line job leaves it off and its work runs inline, as before).
void SetResponsiveWaits(bool Enabled);

// Runs Work and returns when it has ended. On the main thread, with responsive waits on, Work
// runs on a worker thread while the main thread waits as described above; otherwise it runs at
// once on the calling thread. An exception thrown by Work reaches the caller.
void RunWhileResponsive(const std::function<void()>& Work);

// True while the main thread waits in RunWhileResponsive.
bool IsWaitingResponsively();

// Runs Call on the main thread once no wait of RunWhileResponsive is in progress: at once when
// none is, otherwise from the event loop after the outermost wait has returned to its caller.
void AfterResponsiveWaits(std::function<void()> Call);

}  // namespace sq

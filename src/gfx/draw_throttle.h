#pragma once
// A bound on the draws waiting in the driver during a long run of them. A software rasteriser
// keeps every queued triangle's setup in memory until it has filled its pixels; given a frame of
// ten thousand texts and icons at once, it queues well over a hundred megabytes of them. Stepped
// at intervals through the run, the throttle keeps at most two intervals' draws queued while
// still letting the rasteriser fill one interval as the next is prepared. Main thread, with the
// device's context current for the throttle's whole life.

namespace sq::gfx {

class DrawThrottle {
public:
  DrawThrottle() = default;
  ~DrawThrottle();
  DrawThrottle(const DrawThrottle&) = delete;
  DrawThrottle& operator=(const DrawThrottle&) = delete;

  // Waits until the draws handed over before the previous step are done, then hands over those
  // made since.
  void Step();

private:
  void* fence_ = nullptr;  // the GLsync behind the draws of the previous step; null before
};

}  // namespace sq::gfx

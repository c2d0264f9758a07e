#pragma once
// Layer animations: the frame position of an animated layer as a function of the video clock
// (frame delay, dwell on the final frame, rock, pause at a frame, following another animation by
// valid time), and the pulse of the highlighted counties of a selected advisory.

#include <cstdint>
#include <string>
#include <vector>

namespace sq {

class TMapAnimation {
public:
  enum : std::uint8_t { Running = 0, Paused = 1, Stopped = 2 };

  TMapAnimation() = default;
  virtual ~TMapAnimation() = default;
  TMapAnimation(const TMapAnimation&) = delete;
  TMapAnimation& operator=(const TMapAnimation&) = delete;

  virtual void Start() = 0;
  // Frame < 0: hold the position reached now.
  virtual void Pause(std::int64_t Frame) = 0;
  virtual void Stop() = 0;

  std::int64_t GetStartTick() const { return StartTick; }
  std::uint8_t GetState() const { return State; }

  std::int64_t StartTick = 0;     // clock value at which the current cycle began, ms
  std::int64_t PausedFrame = -1;  // frame held while paused; negative: none
  std::uint8_t State = Paused;
};

// Drives the frame of an animated layer. Positions count down: a cycle starts at FrameCount - 1
// and ends at 0, where the dwell holds it.
class TMapLayerAnimation final : public TMapAnimation {
public:
  TMapLayerAnimation(std::uint32_t FrameCount, std::string Name);

  void Start() override;
  void Pause(std::int64_t Frame) override;
  void Stop() override;

  void EnableRock() { Rock = true; }
  void DisableRock() { Rock = false; }
  void SetFrameDelay(std::uint32_t Milliseconds) { Delay = Milliseconds; }
  void SetDwell(std::uint32_t Milliseconds) { Dwell = Milliseconds; }
  // Follows the animation held at that place (the owning layer's animation field); null unlinks.
  void SetMaster(TMapLayerAnimation* const* Place) { Master = Place; }
  void SetTimeBase(std::uint32_t AYear, std::uint32_t AMonth, std::uint32_t ADay,
                   std::uint32_t AStartTime, std::uint32_t ABaseFrameInterval,
                   std::uint32_t AFrameInterval);
  // False only when a master is linked and its current valid time lies outside this loop.
  bool FrameInRange() const;
  // The master animation currently linked, or null.
  const TMapLayerAnimation* LinkedMaster() const { return Master ? *Master : nullptr; }

  TMapLayerAnimation* const* Master = nullptr;
  std::string Name;
  std::uint32_t Delay = 500;
  std::uint32_t FrameCount = 0;
  std::uint32_t Dwell = 1000;
  std::uint32_t Year = 0, Month = 0, Day = 0;
  std::uint32_t StartTime = 0;          // in units of BaseFrameInterval after midnight
  std::uint32_t BaseFrameInterval = 0;  // minutes
  std::uint32_t FrameInterval = 0;      // in units of BaseFrameInterval
  std::int64_t PauseTick = 0;
  bool Rock = false;
  bool Continuous = false;
};

// The current frame position (fractional). Scale multiplies the frame count and divides the
// delay; callers outside this unit pass 1.
double GetAnimationFrame(const TMapLayerAnimation& Animation, std::uint32_t Scale);

// The pulsing highlight of the counties of a selected advisory; timed by the system tick count.
class TMapCountyPulseAnimation final : public TMapAnimation {
public:
  void Start() override;
  void Pause(std::int64_t Frame) override;
  void Stop() override;

  std::uint32_t Period = 0;             // ms; its creator sets 750
  std::vector<std::uint32_t> Counties;  // indexes of the shape objects that pulse

  // The opacity (0..Period) of a pulsing object at that tick: a triangle wave of 2 x Period.
  std::int32_t PulseOpacity(std::uint32_t Tick) const;
};

}  // namespace sq

/*
 * Computes frame positions for looping map layers, and the opacity of a county pulse, from tick
 * counts. Positions count down: a loop begins at its highest position and ends at 0.
 * GetAnimationFrame takes the position from the loop's own clock or, for a linked loop, from the
 * time its master currently shows, which relies on the time bases set on both. Start, Pause and
 * Stop only record state and ticks; positions are worked out on request.
 */
#include "engine/animation.h"

#include <cmath>
#include <utility>

#include "engine/render.h"
#include "engine/video_clock.h"

namespace sq {

namespace {

// A chain of linked loops longer than this is taken to be a cycle (A follows B follows A) and
// is cut there, so a bad link can never recurse without end.
constexpr int MaxMasterDepth = 16;

// Days since 1970-01-01 of a civil date; an invalid date (month or day 0, as before a time base
// is set) counts as day 0 so two unset dates compare equal.
std::int64_t DayNumber(std::uint32_t Year, std::uint32_t Month, std::uint32_t Day) {
  if (Month < 1 || Month > 12 || Day < 1 || Day > 31)
    return 0;
  // Years are counted from March, which puts the leap day last; January 1970 therefore belongs to
  // year 1969, and 1970-01-01 comes out as 4 * 146097 + 135080 - 719468 = 0.
  const std::int64_t y = static_cast<std::int64_t>(Year) - (Month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t m = Month;
  const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + Day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Scale divides each frame into that many steps without changing the loop's duration. With 4
// frames, Delay 100, Dwell 200 and Scale 1, a cycle lasts 600 ticks: 250 ticks in, l is 2.5 and
// the position 0.5.
double OwnFramePosition(const TMapLayerAnimation& A, std::uint32_t Scale) {
  const double s = Scale < 1 ? 1 : Scale;
  const double frames = s * A.FrameCount;
  const double per = A.Delay / s;
  if (A.State == TMapAnimation::Stopped)
    return frames - 1;

  std::uint64_t elapsed;
  if (A.State == TMapAnimation::Paused) {
    if (A.PausedFrame >= 0)
      return static_cast<double>(A.PausedFrame) * s;
    const std::int64_t held = A.PauseTick - A.StartTick;
    elapsed = held > 0 ? static_cast<std::uint64_t>(held) : 0;
  } else {
    // Subtracting in 32 bits keeps the elapsed time right when the tick count wraps past zero.
    elapsed =
        static_cast<std::uint32_t>(VideoTickCount() - static_cast<std::uint32_t>(A.StartTick));
  }

  const auto cycle = static_cast<std::uint64_t>(std::nearbyint(frames * per + A.Dwell));
  bool odd = false;
  if (cycle > 0 && elapsed > cycle) {
    odd = (elapsed / cycle) % 2 == 1;
    elapsed %= cycle;
  }
  // A delay of 0 gives the frames no time: the final position holds.
  double l = per > 0 ? static_cast<double>(elapsed) / per : frames - 1;
  // Holds the last frame during the dwell: at 450 ticks of that 600-tick cycle, l is cut from 4.5
  // to 3.
  if (l + 1 > frames)
    l = frames - 1;
  // Every second cycle runs backwards when rocking.
  if (odd && A.Rock)
    l = (frames - 1) - l;
  return (frames - 1) - l;
}

double FramePosition(const TMapLayerAnimation& A, std::uint32_t Scale, int Depth);

// The position of this loop's frame at the master's current valid time.
double FollowMaster(const TMapLayerAnimation& A, const TMapLayerAnimation& M, int Depth) {
  // Asks for thousandths of a frame so that the master's time moves smoothly between its frames.
  const double p = FramePosition(M, 1000, Depth + 1);
  const double framesSinceFirst = (M.FrameCount * 1000.0 - p) / 1000.0;
  // Minutes from midnight of the master's start day: 3 frames of 5 minutes after a start at minute
  // 720 give 735. Rounding drops the stray thousandth present at the first frame.
  const double masterMinutes =
      std::nearbyint(framesSinceFirst * M.BaseFrameInterval * M.FrameInterval) +
      static_cast<double>(M.StartTime) * M.BaseFrameInterval;
  const double ownMinutes = static_cast<double>(A.StartTime) * A.BaseFrameInterval;
  const double dayMinutes =
      static_cast<double>(DayNumber(M.Year, M.Month, M.Day) - DayNumber(A.Year, A.Month, A.Day)) *
      1440.0;
  const double d = dayMinutes + masterMinutes - ownMinutes;
  const double spacing = static_cast<double>(A.BaseFrameInterval) * A.FrameInterval;
  // With 12 frames 5 minutes apart, a master 20 minutes past this loop's start gives 8, and one 70
  // minutes past gives -2, which FrameInRange rejects. A master earlier than the start gives a
  // negative d, rejected likewise.
  if (d > 0 && spacing > 0)
    return A.FrameCount - d / spacing;
  return d;
}

double FramePosition(const TMapLayerAnimation& A, std::uint32_t Scale, int Depth) {
  const TMapLayerAnimation* master = A.LinkedMaster();
  // A loop linked to itself, or reached at the depth limit, runs on its own clock.
  if (master && master != &A && Depth < MaxMasterDepth)
    return FollowMaster(A, *master, Depth);
  return OwnFramePosition(A, Scale);
}

}  // namespace

TMapLayerAnimation::TMapLayerAnimation(std::uint32_t AFrameCount, std::string AName)
    : Name(std::move(AName)), FrameCount(AFrameCount) {
  PausedFrame = 0;
  State = Stopped;
}

void TMapLayerAnimation::Start() {
  const std::int64_t clock = VideoTickCount();
  if (State == Paused) {
    // Moves the start forward by the length of the pause, so the loop continues from the elapsed
    // time it had.
    StartTick = clock - (PauseTick - StartTick);
    // A held frame overrides that: with 4 frames, Delay 100 and PausedFrame 2, the elapsed time
    // becomes 202. A loop already running keeps its StartTick.
    if (PausedFrame >= 0)
      StartTick = clock - (static_cast<std::int64_t>(FrameCount) - PausedFrame) * Delay - 2;
  } else if (State == Stopped) {
    StartTick = clock;
  }
  State = Running;
}

// A Frame of 0 or more is shown while paused; a negative one holds the position reached at this
// tick.
void TMapLayerAnimation::Pause(std::int64_t Frame) {
  PausedFrame = Frame;
  PauseTick = VideoTickCount();
  State = Paused;
}

void TMapLayerAnimation::Stop() { State = Stopped; }

// AStartTime counts units of ABaseFrameInterval minutes, so 144 with an interval of 5 means minute
// 720; frames lie ABaseFrameInterval * AFrameInterval minutes apart.
void TMapLayerAnimation::SetTimeBase(std::uint32_t AYear, std::uint32_t AMonth, std::uint32_t ADay,
                                     std::uint32_t AStartTime, std::uint32_t ABaseFrameInterval,
                                     std::uint32_t AFrameInterval) {
  Year = AYear;
  Month = AMonth;
  Day = ADay;
  StartTime = AStartTime;
  BaseFrameInterval = ABaseFrameInterval;
  FrameInterval = AFrameInterval;
}

bool TMapLayerAnimation::FrameInRange() const {
  if (!LinkedMaster())
    return true;
  const double p = GetAnimationFrame(*this, 1);
  return p >= 0 && p < FrameCount;
}

double GetAnimationFrame(const TMapLayerAnimation& Animation, std::uint32_t Scale) {
  return FramePosition(Animation, Scale, 0);
}

void TMapCountyPulseAnimation::Start() {
  StartTick = EngineTickCount();
  State = Running;
}

void TMapCountyPulseAnimation::Pause(std::int64_t) { State = Paused; }

void TMapCountyPulseAnimation::Stop() { State = Stopped; }

// Rises from 0 to Period and falls back: with Period 100, 30 ticks give 30, 130 give 70 and 200
// give 0. Tick must come from the clock Start reads, EngineTickCount.
std::int32_t TMapCountyPulseAnimation::PulseOpacity(std::uint32_t Tick) const {
  if (Period == 0)
    return 0;
  const std::uint32_t elapsed = Tick - static_cast<std::uint32_t>(StartTick);
  const auto t = static_cast<std::int32_t>(elapsed % (2 * Period));
  const auto period = static_cast<std::int32_t>(Period);
  return t <= period ? t : 2 * period - t;
}

}  // namespace sq

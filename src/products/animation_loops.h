#pragma once
// The animation loops of the loop category: radar, satellite, precipitation and echo-top
// archives, the surface analysis and one local radar. Each loop fetches its frames into its own
// folder of the cache in one batch, turns them into one animated layer whose animation gets a
// row on the loop strip, and shows either the latest frames or frames from a chosen start.
//
// A frame that cannot be fetched or read repeats its neighbour, so a loop keeps its length;
// a loop with no frame at all fails like any product.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/globals.h"
#include "products/catalogue_item.h"

namespace sq {

constexpr int AnimationLoopCategory = 9;
constexpr int RadarArchiveLoop = 0;
constexpr int SurfaceAnalysisLoop = 4;
constexpr int LocalRadarLoop = 8;
// No loop holds more frames than this, whatever its settings or the index page say: a bound
// far above what the services list, against a listing that would exhaust memory.
constexpr int MaxLoopFrames = 250;

struct TAnimationLoopsState {
  // The frame times of each loop's last request, kept for the build that follows it.
  std::array<std::vector<TDateTime>, 9> PendingFrameTimes;
};
extern TAnimationLoopsState AnimationLoopsState;
void ResetAnimationLoopsState();

// The path of one archive frame on its service and the time it shows (UTC; 0 when the service's
// names carry no time).
struct TLoopFrame {
  std::string Path;
  TDateTime Time = 0;
};

// Four digits, hours then minutes, of half-hour slot Slot mod 48 at minute 15 or 45
// (slot 27: "1345").
std::string SatelliteArchiveTime(int Slot);
// Four digits of five-minute slot Slot mod 288 (slot 13: "0105").
std::string RadarArchiveTime(int Slot);

// Satellite archive frame of channel 0 "ir", 1 "vis" or 2 "wv". Fixed: the frame FrameIndex x
// Step half hours after StartSlot of the day Date; latest: FrameIndex + 2 steps before the half
// hour of NowUtc.
TLoopFrame SatelliteArchiveFrame(int Channel, bool Fixed, int FrameIndex, int Step, TDateTime Date,
                                 int StartSlot, TDateTime NowUtc);
// Radar composite archive frame, in five-minute steps the same way (latest: FrameIndex steps
// before the five minutes of NowUtc).
TLoopFrame RadarArchiveFrame(bool Fixed, int FrameIndex, int Step, TDateTime Date, int StartSlot,
                             TDateTime NowUtc);
// The coded surface analysis of frame k, 3 k hours old: "/discussions/codsus" + "00", "03", ...
// + "_hr".
std::string AnalysisLoopPath(int Frame);

// The frame files that a local radar's index page lists, oldest first: quoted names of the form
// site + "_" + yyyymmdd + "_" + hhmm + "_" + code + ".gif" (Site is the three-letter site, Code
// the product code); anything else on the page is ignored.
std::vector<std::string> LocalRadarFrameNames(std::string_view Page, const std::string& Site,
                                              const std::string& Code);
// The UTC time in a frame name of that form; 0 when it holds none.
TDateTime LocalRadarFrameTime(const std::string& Name);

// The loop's folder in the cache and its download marker: present while the frames of a
// fixed start lie complete on disk.
std::string LoopFolder(const TWeatherProductCategoryItem& Item);
std::string LoopMarkerFile(const TWeatherProductCategoryItem& Item);

// Registers the request and build phases of the nine loops with product assembly.
void RegisterAnimationLoops();

}  // namespace sq

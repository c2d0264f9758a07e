#pragma once
// The model grid probe: armed from a forecast grid item's layer menu, its selector button or the
// P key, the next left click on the map asks degrib ("-P -pnt lat,lon") for the grid's value at
// that point and shows it with its valid time. Loops probe the frame shown and, when they blend
// frames, interpolate between the two frames around the animation's position.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundations/globals.h"

namespace sq {

// Arms (On) or disarms the probe for the catalogue item.
void SetDataProbe(int Category, int Item, bool On);

// What the probe needs of an item's layer and files.
struct TProbeSubject {
  int Item = 0;  // 0 NDFD, 1 GFS, 2 NAM, 3 RAP
  bool SingleGrid = false;
  bool Animated = false;  // the layer has an animation
  bool Continuous = false;
  double FramePosition = 0;  // the animation's frame position
  int ProbeBase = 0;
  TDateTime DataTime = 0;
  std::vector<TDateTime> FrameTimes;
  bool RawText = false;
};

// Runs the probe program on a model cache file ("model/gfs/grid3.bin"); none when the file does
// not exist.
using TProbeRunner = std::function<std::optional<std::string>(const std::string& File)>;

// The message of a probe at the position text Where ("35.468°N 97.516°W"); none when nothing is
// shown (missing file, too few lines or fields, no data).
std::optional<std::string> ModelProbeMessage(const TProbeSubject& Subject, const std::string& Where,
                                             const TProbeRunner& Run);

// The probe step of a left button release at screen point (X, Y): shows the value when the
// armed item has a grid there, and disarms the probe unless P is held.
void ProbeModelGrid(int X, int Y);

struct TModelProbeState {
  bool DataProbeActive = false;
  int DataProbeCategory = 0;
  int DataProbeItem = 0;
  // True while the P key is held (the probe stays armed).
  bool ProbeKeyHeld = false;
  // Called when a probe click disarmed the probe, so that its menu entry reads "&Probe Data" again.
  std::function<void(int Category, int Item)> DataProbeDisarmed;
};
extern TModelProbeState ModelProbeState;
// Back to the state of a fresh start.
void ResetModelProbeState();

}  // namespace sq

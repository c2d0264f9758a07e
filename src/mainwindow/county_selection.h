#pragma once
// The pulse of the counties of the advisories selected in the advisory list: the selection the
// list writes and the CountySelect timer's tick that turns it into the pulsing county objects.
// Main thread only.

#include <string>
#include <vector>

namespace sq {

class TMapShapeLayer;

struct TCountySelectionState {
  // The feed ids of the selected advisories: a list rebuilt under the rows keeps naming the same
  // advisories.
  std::vector<std::string> SelectedAdvisories;
  bool CountySelectionChanged = false;
  bool CountySelectionUpdating = false;
};
extern TCountySelectionState CountySelectionState;
// Back to the state of a fresh start.
void ResetCountySelectionState();

// One tick of CountySelect before its frame: starts the pulse animation once the county layer
// exists, and after a selection change makes the objects of the selected advisories' counties
// pulse. Counties is the county advisory layer, or null.
void CountySelectTick(TMapShapeLayer* Counties);

}  // namespace sq

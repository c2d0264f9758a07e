/*
 * Holds the list of active tropical systems and the user's selection in one global state.
 * SetActiveCyclones replaces the list and finds the selected system again by its code, while
 * SelectActiveCycloneIndex sets index and code together. ReadCycloneIndexes only builds a list
 * from two files and leaves the state alone.
 */
#include "products/active_cyclones.h"

#include <algorithm>

#include "foundations/globals.h"

namespace sq {

TActiveCyclonesState ActiveCyclonesState;

void ResetActiveCyclonesState() { ActiveCyclonesState = {}; }

void SetActiveCyclones(std::vector<TActiveCyclone> List) {
  ActiveCyclonesState.ActiveCyclones = std::move(List);
  ActiveCyclonesState.ActiveCyclonesKnown = true;
  // If the selected system moves from place 2 to place 0, the index becomes 0; the first match
  // counts.
  const auto found = std::find_if(
      ActiveCyclonesState.ActiveCyclones.begin(), ActiveCyclonesState.ActiveCyclones.end(),
      [](const TActiveCyclone& C) { return C.Code == ActiveCyclonesState.SelectedCode; });
  if (found != ActiveCyclonesState.ActiveCyclones.end())
    ActiveCyclonesState.ActiveCycloneIndex =
        int(found - ActiveCyclonesState.ActiveCyclones.begin());
  else if (ActiveCyclonesState.ActiveCyclones.empty())
    ActiveCyclonesState.ActiveCycloneIndex =
        -1;  // the code stays: the system is selected again when it returns
  else
    SelectActiveCycloneIndex(0);
}

// An index outside the list clears the code as well, unlike an empty list in SetActiveCyclones,
// which keeps it.
void SelectActiveCycloneIndex(int Index) {
  const bool valid = Index >= 0 && std::size_t(Index) < ActiveCyclonesState.ActiveCyclones.size();
  ActiveCyclonesState.ActiveCycloneIndex = valid ? Index : -1;
  ActiveCyclonesState.SelectedCode =
      valid ? ActiveCyclonesState.ActiveCyclones[std::size_t(Index)].Code : std::string();
}

// The pointer leads into the list itself, so it must not be kept across SetActiveCyclones or a
// reset.
const TActiveCyclone* SelectedActiveCyclone() {
  return ActiveCyclonesState.ActiveCycloneIndex >= 0 &&
                 std::size_t(ActiveCyclonesState.ActiveCycloneIndex) <
                     ActiveCyclonesState.ActiveCyclones.size()
             ? &ActiveCyclonesState
                    .ActiveCyclones[std::size_t(ActiveCyclonesState.ActiveCycloneIndex)]
             : nullptr;
}

std::vector<TActiveCyclone> ReadCycloneIndexes(const std::string& AtlanticFile,
                                               const std::string& PacificFile) {
  std::vector<TActiveCyclone> list = ParseCycloneIndex(ReadTextFile(AtlanticFile), true);
  for (TActiveCyclone& cyclone : ParseCycloneIndex(ReadTextFile(PacificFile), false))
    list.push_back(std::move(cyclone));
  return list;
}

}  // namespace sq

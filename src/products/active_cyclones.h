#pragma once
// The active tropical systems the tropical products draw, and the one the user selected. The
// list comes from the two advisory indexes that the main window's status cycle fetches, or
// from the debug override; the selection follows its system by storm code when a refresh
// reorders or shortens the list. Main thread only.

#include <string>
#include <vector>

#include "products/tropical_feeds.h"

namespace sq {

struct TActiveCyclonesState {
  std::vector<TActiveCyclone> ActiveCyclones;
  // Index of the selected system in ActiveCyclones; -1 none. Written only through
  // SelectActiveCycloneIndex and SetActiveCyclones, which keep the selected code with it.
  int ActiveCycloneIndex = -1;
  // The list has been filled (from the indexes or the override) at least once in this run.
  bool ActiveCyclonesKnown = false;
  std::string SelectedCode;  // the code of the selected system, found again in a new list
};
extern TActiveCyclonesState ActiveCyclonesState;
// Back to the state of a fresh start.
void ResetActiveCyclonesState();

// Replaces the list. The selected system keeps its selection at its new place; when it is gone
// the first system is selected. An empty list selects nothing until the system returns.
void SetActiveCyclones(std::vector<TActiveCyclone> List);
// Selects entry Index (-1 or any index outside the list: no system).
void SelectActiveCycloneIndex(int Index);
// The selected system, or nullptr.
const TActiveCyclone* SelectedActiveCyclone();

// The systems of the Atlantic index followed by those of the eastern Pacific index (files
// that do not exist give none).
std::vector<TActiveCyclone> ReadCycloneIndexes(const std::string& AtlanticFile,
                                               const std::string& PacificFile);

}  // namespace sq

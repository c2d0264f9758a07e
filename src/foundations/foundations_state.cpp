/*
 * Runs four reset functions, then clears the program folders, drops the active world file pointer
 * without freeing it and publishes a default view snapshot.
 */
#include "foundations/foundations_state.h"

#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/palettes.h"
#include "foundations/program_files.h"
#include "foundations/termination.h"

namespace sq {

void ResetFoundationsState() {
  ResetGlobalsState();
  ResetMapDataState();
  ResetPalettesState();
  ResetTermination();
  ProgramFolders = {};  // taken from the environment on first use
  SetActiveWorldFile(nullptr, 0, 0);
  PublishViewSnapshot({});
}

}  // namespace sq

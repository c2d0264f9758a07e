#include "foundations/foundations_state.h"

#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "foundations/map_data.h"
#include "foundations/palettes.h"
#include "foundations/termination.h"

namespace sq {

void ResetFoundationsState() {
  ResetGlobalsState();
  ResetMapDataState();
  ResetPalettesState();
  ResetTermination();
  SetActiveWorldFile(nullptr, 0, 0);
  PublishViewSnapshot({});
}

}  // namespace sq

#pragma once
// What the observation products take from the main window: its settings reader, the air
// temperature and wind speed palettes, the plot and label fonts, the map icons, and the
// surface-observation account of the program's settings.

#include "products/observation_products.h"

namespace sq {

struct TObservationProductLinksState {
  // Point-sprite handles of the river gauge and earthquake icons, set when the map icons load
  // (-1: none); the fire icon is the storm report icon "FireIcon".
  int RiverGaugeSprite = -1, EarthquakeSprite = -1;
};
extern TObservationProductLinksState ObservationProductLinksState;
// Back to the state of a fresh start.
void ResetObservationProductLinksState();

TObservationProductLinks MainWindowObservationProductLinks();

}  // namespace sq

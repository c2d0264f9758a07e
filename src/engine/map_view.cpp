/*
 * Holds the one shared map view and restores its defaults.
 */
#include "engine/map_view.h"

namespace sq {

TMapView MapView;

void ResetMapView() { MapView = {}; }

}  // namespace sq
